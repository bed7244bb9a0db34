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
#  - gene level (genes.txt) with folds, permutations and --pvalrange:
#    byte-equal to the reference restricted to pairs within genes;
#  - hierarchical MDR in the all mode on hm, where the strict minP rule
#    decides a finding: byte-equal to the independent hmdr_ref.py;
#  - NaN rows (no counted sample) rank last and are written NA;
#  - one and four threads give identical files; on the wide fixture (4,005
#    pairs, many chunks of the search) the files at 1, 3 and 7 threads and
#    the permutation p-values at 1 and 5 threads equal the reference;
#  - the option checks, the refusals of counts below 1 and --mdrthr, which
#    keeps the rows whose value as written lies in its range.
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
gcv|mx|--mdr --order 2 --genemdr --set $T/genes.txt --cv 3 --top 8 --verbose --thread 4|mdr.cv0.res mdr.cv1.res mdr.cv2.res mdr.cv.res
gperm|mx|--mdr --order 2 --genemdr --set $T/genes.txt --nperm 19 --seed 5 --top 10|mdr.res
gpr|mx|--mdr --order 2 --genemdr --set $T/genes.txt --nperm 19 --seed 5 --pvalrange [0,0.23]|mdr.res
hmin|hm|--mdr --order 2 --top 4 --hmdr 5 --hmdrall 1,1 --verbose|hmdr.res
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

# many chunks of combinations, offered in order whatever the thread count
for n in 1 3 7; do
	run wcv$n --bed "$T/wide" --mdr --order 2 --cv 5 --top 40 --thread $n --out wcv$n
	for k in 0 1 2 3 4; do same wcv$n.mdr.cv$k.res "$T/ref_wcv.mdr.cv$k.res"; done
	same wcv$n.mdr.cv.res "$T/ref_wcv.mdr.cv.res"
done
for n in 1 5; do
	run wperm$n --bed "$T/wide" --mdr --order 2 --nperm 3 --seed 9 --top 25 --thread $n --out wperm$n
	same wperm$n.mdr.res "$T/ref_wperm.mdr.res"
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
# --genemdr: pairs within each gene only, values as in the all-pairs run
printf 'GA v0 v1 v2\nGB v5 v6 v7\n' > genes.txt
run gm --bed "$T/mx" --mdr --order 2 --genemdr --set genes.txt --out gm
expect_rc gm 0
expect_has gm.err "Gene-level MDR analysis is now performed"
grep -P '^(SNP1|v0\tv[12]|v1\tv2|v5\tv[67]|v6\tv7)\t' "$T/ref_plain.mdr.res" > gm.want
same gm.mdr.res gm.want
run gm0 --bed "$T/mx" --mdr --genemdr --out gm0
expect_rc gm0 1
# gene level with folds: fold files only with --verbose, the consistency
# table always
run gcvq --bed "$T/mx" --mdr --order 2 --genemdr --set $T/genes.txt --cv 3 --top 8 --out gcvq
expect_nofile gcvq.mdr.cv0.res
same gcvq.mdr.cv.res "$T/ref_gcv.mdr.cv.res"

# strict minP (hm, reference hmdr_ref.py): in the second level h0,h1,h2,h5
# has the value 0.9375 = minP[4] and is dropped; the fixture decides the
# rule (a >= rule gives a different file)
cmp -s "$T/ref_hmin.hmdr.res" "$T/ref_hminge.hmdr.res" && fail "hm does not tell > from >= in minP"
expect_has hmin.err "minP for order [4] is [0.9375]"
expect_has hmin.err "[10] entries were filtered by minP"

# Hierarchical MDR, from prior lists on the balanced fixture (b1 x b4
# planted; all-sample values of the triples from the reference ref_bal3)
B=$T/bal
v124=$(awk -F'\t' '$1=="b1" && $2=="b2" && $3=="b4" { print $4 }' "$T/ref_bal3.mdr.res")
printf 'b1 b2 0.70\nb2\tb4 0.65\nb0 zz 0.9\nzz b3 0.9\n' > prior
# all mode, merges only: {b1,b2} merged with {b2,b4} is {b1,b2,b4}; one
# warning for the absent name
run hm --bed "$B" --mdr --hmdr 3 --order 2 --top 2 --hmdrprior prior --hmdrall 1,0 --out hm
expect_rc hm 0
expect_has hm.err "[2] of HMDR prior results loaded and updated"
[ "$(grep -c 'Failed to find variant \[zz\] in the final dataset' hm.err)" = 1 ] || fail "absent prior name warned once"
[ "$(cat hm.hmdr.res)" = "$(printf 'COMBIN\tBAL_ACC\nb1,b2,b4\t%s' "$v124")" ] || fail "merge finding: $(cat hm.hmdr.res)"
expect_nofile hm.mdr.res
# the merge survives only when it beats its base
printf 'b1 b2 0.999\nb2 b4 0.65\n' > prior2
run hm2 --bed "$B" --mdr --hmdr 3 --order 2 --top 2 --hmdrprior prior2 --hmdrall 1,0 --out hm2
expect_has hm2.err "Failed to find better interaction scores, cannot perform HMDR"
[ "$(cat hm2.hmdr.res)" = $'COMBIN\tBAL_ACC' ] || fail "a merge not better than its base was kept"
# --hmdrall 0,2: no merge, so the extension pools are discarded
run hm3 --bed "$B" --mdr --hmdr 3 --order 2 --top 2 --hmdrprior prior --hmdrall 0,2 --out hm3
expect_has hm3.err "Failed to find better interaction scores, cannot perform HMDR"
# --top 1: a single entry is never searched: the file holds its header
run hm4 --bed "$B" --mdr --hmdr 3 --order 2 --top 1 --out hm4
expect_rc hm4 0
[ "$(cat hm4.hmdr.res)" = $'COMBIN\tBAL_ACC' ] || fail "--top 1 hierarchical file"
# single mode from the search with folds: the planted pair grows; the
# consistency table is still written after the warning or the last level
for n in 1 4; do
	run hs$n --bed "$B" --mdr --hmdr 3 --order 2 --cv 5 --top 3 --thread $n --out hs$n
	expect_rc hs$n 0
done
expect_file hs1.mdr.cv.res
expect_has hs1.hmdr.res $'COMBIN\tBAL_ACC'
for f in hmdr.res mdr.cv.res mdr.cv0.res; do cmp -s hs1.$f hs4.$f || fail "$f differs between one and four threads"; done
run few --bed "$T/nan" --mdr --cv 30 --top 3 --out few
expect_rc few 1
expect_has few.err "# of cross-validation [30] cannot exceed the number of case[20] or control[20]!"
# --mdrthr keeps every row whose written value lies in the range, the
# range's own printed ends included (the values are 32-bit floats, several
# just below the six-digit text they are written as)
M=$DATA/mdr
for t in 0.528184 0.529906 0.545455 0.53089; do
	run thr_$t --bed "$M/mx" --mdr --order 2 --mdrthr "[$t,1]" --out thr_$t
	exp=$(awk -v t=$t 'NR > 1 && $3 + 0 >= t + 0' "$M/ref_plain.mdr.res" | cut -f1,2 | tr '\t\n' '-,')
	got=$(awk 'NR > 1' thr_$t.mdr.res | cut -f1,2 | tr '\t\n' '-,')
	[ "$got" = "$exp" ] || fail "--mdrthr [$t,1]: rows [$got], expected [$exp]"
done
run thrx --bed "$M/mx" --mdr --order 2 --mdrthr "(0.545455,1]" --out thrx
[ "$(awk 'NR > 1 && $3 == 0.545455' thrx.mdr.res | wc -l)" = 0 ] || fail "--mdrthr open end kept 0.545455"
# the consistency table passes over the same rows in every fold
run thrcv --bed "$M/mx" --mdr --order 2 --cv 5 --top 10 --mdrthr "[0.6,1]" --out thrcv
for f in 0 1 2 3 4; do
	exp=$(awk 'NR > 1 && $3 + 0 >= 0.6' "$M/ref_cv.mdr.cv$f.res" | wc -l)
	got=$(awk 'NR > 1' thrcv.mdr.cv$f.res | wc -l)
	[ "$got" = "$exp" ] || fail "--mdrthr fold $f: $got rows, expected $exp"
done
finish
