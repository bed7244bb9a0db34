# Multifactor dimensionality reduction on the fixtures of tests/data/mdr
# (make_fixture.py; references from the independent numpy script
# mdr_ref.py through make_refs.sh, numpy version in numpy_version.txt):
#  - plain, order 3, folds (every fold file and the consistency table),
#    permutation p-values, fuzzy, generalized (dichotomous with folds,
#    continuous with a covariate, permuted with a covariate): byte-equal
#    to the reference;
#  - the balanced fixture: the value equals the published balanced accuracy
#    (threshold = the training case/control ratio) and the planted pair is
#    first in all five folds (CVC 5);
#  - NaN rows (no counted sample) rank last and are written NA;
#  - one and four threads give identical files;
#  - the option checks, the refusals of counts below 1 and --mdrthr.
. "$(dirname "$0")/lib.sh"
T=$DATA/mdr

same() { cmp -s "$1" "$2" || fail "$1 differs from $2: $(diff "$1" "$2" | head -4)"; }

# name | input | options | reference files (suffixes)
while IFS='|' read -r name in opts files; do
	[ -z "$name" ] && continue
	run $name --bed "$T/$in" $opts --out $name
	expect_rc $name 0
	for f in $files; do same $name.$f "$T/ref_$name.$f"; done
done <<EOF2
plain|mx|--mdr --order 2|mdr.res
o3|mx|--mdr --order 3 --top 20 --thread 4|mdr.res
cv|mx|--mdr --order 2 --cv 5 --top 10 --thread 4|mdr.cv0.res mdr.cv1.res mdr.cv2.res mdr.cv3.res mdr.cv4.res mdr.cv.res
perm|mx|--mdr --order 2 --nperm 19 --seed 7 --top 8 --thread 3|mdr.res
fz|mx|--fuzzymdr --order 2|mdr.res
fzcv|mx|--fuzzymdr --mdr --order 2 --cv 3 --top 5|mdr.cv0.res mdr.cv1.res mdr.cv2.res mdr.cv.res
gd|mx|--gmdr --order 2 --cv 3 --top 6|mdr.cv0.res mdr.cv1.res mdr.cv2.res mdr.cv.res
gq|mx|--gmdr --order 2 --sampvar $T/mx.traits --pname Q --cname C1|mdr.res
gc|mx|--gmdr --order 2 --sampvar $T/mx.traits --cname C1 --nperm 9 --seed 3 --top 5 --thread 4|mdr.res
bal|bal|--mdr --order 2 --cv 5 --top 1|mdr.cv0.res mdr.cv1.res mdr.cv2.res mdr.cv3.res mdr.cv4.res mdr.cv.res
EOF2
expect_has fzcv.err "MDR analysis cannot concurrently performed with Fuzzy MDR analysis, MDR analysis will not performed"
expect_has gd.err "Generalized MDR is now performed (order 2)"
# the published definition gives the same values on the balanced folds
for k in 0 1 2 3 4; do same bal.mdr.cv$k.res "$T/ref_balpub.mdr.cv$k.res"; done
expect_has bal.mdr.cv.res $'b1\tb4\t5\t'

# NaN rows: last in a top buffer, NA in the files, also as p-values
run nan --bed "$T/nan" --mdr --order 1 --out nan
expect_has nan.mdr.res $'n0\tNA'
run nant --bed "$T/nan" --mdr --order 1 --top 3 --out nant
[ "$(cut -f1 nant.mdr.res | tr '\n' ' ')" = "SNP1 n2 n1 n3 " ] || fail "NaN row kept in a top buffer: $(cat nant.mdr.res)"
run nanp --bed "$T/nan" --mdr --order 1 --top 4 --nperm 9 --out nanp
[ "$(tail -1 nanp.mdr.res)" = $'n0\tNA' ] || fail "NaN p-value: $(cat nanp.mdr.res)"

# one and four threads
for n in 1 4; do run th$n --bed "$T/mx" --gmdr --order 2 --cv 4 --top 30 --thread $n --out th$n; done
for f in mdr.cv0.res mdr.cv3.res mdr.cv.res; do
	expect_file th1.$f
	cmp -s th1.$f th4.$f || fail "$f differs between one and four threads"
done

# --mdrthr filters the written rows only
run thr --bed "$T/mx" --mdr --order 2 --mdrthr "[0.6,1]" --out thr
[ "$(awk 'NR>1' thr.mdr.res | cut -f1,2 | tr '\t\n' ', ')" = "v3,v7 " ] || fail "--mdrthr rows: $(cat thr.mdr.res)"

# checks: options | message
while IFS='|' read -r name opts msg; do
	[ -z "$name" ] && continue
	run $name --bed "$T/mx" $opts --out $name
	expect_rc $name 1
	expect_has $name.err "$msg"
done <<EOF2
e1|--mdr --cv 5|--top should be defined to use --cv in MDR
e2|--mdr --cv 5 --loocv --top 3|[--cv] option and [--loocv] option are mutually exclusive!
e3|--mdr --cv 2 --top 3 --nperm 5|[--cv] option and [--nperm] option are mutually exclusive!
e4|--gmdr --fuzzymdr|[--fuzzymdr] option and [--gmdr] option are mutually exclusive!
e5|--mdr --cv 0 --top 3|Option [--cv] requires range (0, inf), but the parameter is [0]
e6|--mdr --top 0|Option [--top] requires range (0, inf), but the parameter is [0]
e7|--mdr --order 0|Option [--order] requires range (0, inf), but the parameter is [0]
e8|--mdr --nperm -1|Option [--nperm] requires range (0, inf), but the parameter is [-1]
e9|--mdr --sampvar $T/mx.traits --pname Q|MDR analysis for continuous phenotype requires --gmdr
e10|--gmdr --hmdr 3|[--hmdr] option and [--gmdr] option are mutually exclusive!
EOF2
run few --bed "$T/nan" --mdr --cv 30 --top 3 --out few
expect_rc few 1
expect_has few.err "# of cross-validation [30] cannot exceed the number of case[20] or control[20]!"
finish
