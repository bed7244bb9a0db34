# What a run tells a user of PLINK or GEMMA on its console, beside its tables:
#  - files: every file a run writes is named by exactly one [OUTPUT] line
#    (by its name, or with "***" for a part of it), across the analyses,
#    the quality-control tables and the exports;
#  - left out: an analysis that leaves samples out for a missing value
#    says how many, per phenotype and per covariate, before its count of
#    analysed samples;
#  - progress: with standard error on a file, a long loop (the MDR
#    combinations, a counter; the eigendecomposition and the per-variant
#    tests of --gemma, steps) writes whole lines with the share done, no
#    carriage return, nothing of it in the log, and the tables are those
#    of a quiet run;
#  - the null model of --gemma: vg, ve, the restricted log-likelihood and
#    the PVE against GEMMA's log of gemma -lmm 1 under its own matrix
#    (tests/data/gemmanull, make_gemma.sh: 4 samples lack Y, one QCOV2;
#    the matrix is centred over all 100 samples, not the analysed ones),
#    and the ML log-likelihood where every sample is analysed;
#  - --inbreed --x on a fileset without X says that no X variant was read.
. "$(dirname "$0")/lib.sh"
N=$DATA/gemmanull
P=$DATA/pca/pop
NX=(--bed "$N/nx" --sampvar "$N/nx.pheno")

# --- every file named once
# name | arguments (the run writes into folder <name>/)
while IFS='|' read -r name args; do
	[ -z "$name" ] && continue
	mkdir "$name"
	# shellcheck disable=SC2086
	run "$name/r" $args --out "$name/r"
	expect_rc "$name/r" 0
	plain "$name/r.err" | grep -F '[OUTPUT]' >"$name.named"
	for f in "$name"/r.*; do
		case $f in *.out | *.err | *.rc) continue ;; esac
		# the [OUTPUT] lines that name f, by name or by a pattern
		n=$(awk -v f="$f" '
			# whether f matches t, where "***" stands for any text
			function glob(t, f,    k, n, p, at) {
				n = split(t, p, "\\*\\*\\*")
				if (n == 1) return t == f
				if (substr(f, 1, length(p[1])) != p[1]) return 0
				at = length(p[1]) + 1
				for (k = 2; k < n; k++) {
					if (!(i = index(substr(f, at), p[k]))) return 0
					at += i - 1 + length(p[k])
				}
				return length(f) - at + 1 >= length(p[n]) && substr(f, length(f) - length(p[n]) + 1) == p[n]
			}
			{ s = $0; hit = 0
				while (match(s, /\[[^][]*\]/)) {
					if (glob(substr(s, RSTART + 1, RLENGTH - 2), f)) hit = 1
					s = substr(s, RSTART + RLENGTH)
				}
				n += hit } END { print n + 0 }' "$name.named")
		[ "$n" = 1 ] || fail "$name: [$f] is named by $n [OUTPUT] lines"
	done
done <<CASES
pca|--bed $P --pca --mds
freqs|--bed $P --freq all --hwe all --miss --inbreed
mdr|--bed $DATA/mdr/mx --mdr --order 2 --cv 3 --top 10 --thread 4
regr|${NX[*]} --pname YF --cname QCOV1 --regression
gemma|${NX[*]} --pname Y --cor $N/nx.cXX.txt.gz --gemma
makecor|--bed $N/nx --makecor
bed|--bed $N/nx --makebed --split
vcf|--bed $N/nx --makevcf
ld|--bed $N/nx --ld --ldbin 5
CASES

# --- the samples a missing value leaves out, before the analysed count
# name | arguments | line | the count line after it
while IFS='|' read -r name args line after; do
	[ -z "$name" ] && continue
	# shellcheck disable=SC2086
	run $name "${NX[@]}" $args --out $name
	expect_rc $name 0
	plain $name.err >$name.txt
	expect_has $name.txt "$line"
	a=$(grep -nF -- "$line" $name.txt | head -1 | cut -d: -f1)
	b=$(grep -nF -- "$after" $name.txt | head -1 | cut -d: -f1)
	[ -n "$a" ] && [ -n "$b" ] && [ "$a" -lt "$b" ] || fail "$name: the left-out line is not before [$after]"
	expect_has $name.log "$line"
done <<CASES
regr|--pname YF --cname QCOV1,QCOV2 --regression|[cRegrAnalysis] [1] of [100] samples are left out for a missing value: [1] lack covariate [QCOV2]|99 samples will be included in regression analysis
gemma|--pname Y --cname QCOV1,QCOV2 --cor $N/nx.cXX.txt.gz --gemma|[cFemmaAnalysis] [5] of [100] samples are left out for a missing value: [4] lack phenotype [Y], [1] lack covariate [QCOV2]|[95] samples used in GEMMA
score|--pname Y --cname QCOV2 --scoretest|[cTestScoreAnalysis] [5] of [100] samples are left out for a missing value: [4] lack phenotype [Y], [1] lack covariate [QCOV2]|Target is resized to 100->95 samples
CASES
# every sample complete: no such line
run comp "${NX[@]}" --pname YF --cname QCOV1 --regression --out comp
expect_rc comp 0
expect_lacks comp.err "left out for a missing value"

# --- progress off a terminal: a fileset of 2,000 samples (cases and
# controls alternate) and 1,500 variants made by --sim
run sim --sim --nsim 2000 --szvar 1500 --seed 5 --makebed --out s0
expect_rc sim 0
awk '{ $6 = 1 + (NR % 2); print }' s0.fam >s.fam
mv s0.bed s.bed
mv s0.bim s.bim
# name | arguments | the line of a tenth (extended regular expression) | result file
while IFS='|' read -r name args want res; do
	[ -z "$name" ] && continue
	# shellcheck disable=SC2086
	run $name --bed s $args --thread 1 --out $name
	expect_rc $name 0
	# the progress lines kept as console (.out): their counts and times
	# change from run to run, so a comparison of two builds leaves them out
	plain $name.err | grep -E -- "$want" >$name.lines.out || fail "$name: no progress line [$want]"
	! grep -q $'\r' $name.err || fail "$name: a carriage return on standard error"
	! grep -q $'\r' $name.log || fail "$name: a carriage return in the log"
	! grep -qE -- "$want" $name.log || fail "$name: progress in the log"
	# quiet: no progress, the same table
	# shellcheck disable=SC2086
	run q$name --bed s $args --thread 1 --quiet --out q$name
	expect_rc q$name 0
	! grep -qE -- "$want" q$name.err || fail "$name: progress under --quiet"
	cmp -s $name.$res q$name.$res || fail "$name: the table differs from the quiet run's"
done <<'CASES'
mdr|--mdr --order 2|^\[[0-9]+/1124250\] combinations searched\.\.\. \([0-9]+\.[0-9]%(, about [^)]* left)?\)$|mdr.res
gemma|--gemma|^\[EIGENDECOMPOSITION\] [0-9]+\.[0-9]% done|gemma.res
CASES
# the lines come at tenths: at most one a tenth, in order
grep -oE '^\[[0-9]+/1124250\]' mdr.lines.out | tr -dc '0-9/\n' | awk -F/ '{ t = int($1 * 10 / $2)
	if (NR > 1 && t <= last) bad++; last = t } END { exit bad || NR < 1 }' || fail "mdr: more than one line a tenth"

# --- the null model of --gemma against GEMMA's log
# value <case> <GEMMA's label>: the figure of that line of gemma_null.txt
value() { awk -F' = ' -v c="$1" -v l="$2" '$1 ~ ("^" c "\t## " l) { print $2 }' "$N/gemma_null.txt"; }
# name | arguments
while IFS='|' read -r name args; do
	[ -z "$name" ] && continue
	# shellcheck disable=SC2086
	run n$name "${NX[@]}" $args --cor "$N/nx.cXX.txt.gz" --gemma --out n$name
	expect_rc n$name 0
	plain n$name.err >n$name.txt
	line=$(grep -F '[cFemmaAnalysis] Null model (REML): ' n$name.txt)
	[ -n "$line" ] || { fail "n$name: no null-model line"; continue; }
	grep -qF "$line" n$name.log || fail "n$name: the null-model line is not in the log"
	# ours: lambda, logL, vg, ve, pve in that order
	ours=$(echo "$line" | grep -oE '(lambda|logL|vg|ve|pve) \[[^]]*\]' | tr -d '[]' | awk '{ printf "%s=%s ", $1, $2 }')
	n=$(grep -oE '\[[0-9]+\] samples used in GEMMA' n$name.txt | tr -dc 0-9)
	[ "$n" = "$(value $name 'number of analyzed individuals')" ] || fail "n$name: $n samples, GEMMA analyses $(value $name 'number of analyzed')"
	for pair in "logL|REMLE log-likelihood" "vg|vg estimate" "ve|ve estimate" "pve|pve estimate"; do
		k=${pair%%|*}
		want=$(value $name "${pair#*|}")
		got=$(echo "$ours" | tr ' ' '\n' | awk -F= -v k="$k" '$1 == k { print $2 }')
		awk -v a="$got" -v b="$want" 'BEGIN { d = a - b; if (d < 0) d = -d; m = b < 0 ? -b : b
			exit !(a != "" && d <= 2e-5 * m + 2e-6) }' || fail "n$name: $k [$got], GEMMA's [$want]"
	done
	if [ "$name" = full ]; then
		# every sample analysed: the matrix is centred over them, the ML fits agree
		ml=$(grep -oE 'Null lambda \(ML\) \[[^]]*\], logL \[[^]]*\]' n$name.txt | sed 's/.*logL \[//; s/\]//')
		want=$(value full 'MLE log-likelihood')
		awk -v a="$ml" -v b="$want" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(a != "" && d <= 2e-5 * -b) }' ||
			fail "nfull: ML logL [$ml], GEMMA's [$want]"
	fi
done <<'CASES'
cov|--pname Y --cname QCOV1,QCOV2
y|--pname Y
full|--pname YF
CASES

# --- --inbreed --x without an X variant
run ibx --bed "$P" --inbreed --x --out ibx
expect_rc ibx 0
plain ibx.err >ibx.txt
expect_has ibx.txt "[_finalize] [WARNING] --inbreed --x: no X variant was read (none of the [3000] variants lies after the autosomes: X, Y, XY or MT), so every F of [ibx.inbreed.coef.res] is NA"
expect_has ibx.txt "result(s) hold nothing"
# with X variants: no such warning
run ibxx --bed "$DATA/xinbreed/x.bed" --inbreed --x --out ibxx
expect_rc ibxx 0
expect_lacks ibxx.err "no X variant was read"
finish
