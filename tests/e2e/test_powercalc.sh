# Power calculations: the multi-phenotype form without a dataset, checked
# against a dense numpy covariance (tests/data/powercalc/make_multi.py).
. "$(dirname "$0")/lib.sh"
P=$DATA/powercalc
MULTI="--powercalc --npheno 3 --prevalence 0.3 --heri 0.5 --rho 0.2 --rhopheno 0.1"

# The range form: a header and one row per sample size
run m $MULTI --nsamp [100,102] --out m
expect_rc m 0
expect_file m.power.multi.res
[ "$(head -1 m.power.multi.res)" = "$(printf 'SAMPSIZE\tPHENOSIZE\tNONCEN_PARAM\tPOWER')" ] || fail "range header"
[ "$(cut -f1 m.power.multi.res | tail -n +2 | tr '\n' ' ')" = "100 101 102 " ] || fail "range rows"

# Noncentrality and power against numpy/scipy (6 significant digits)
while IFS=$'\t' read -r n np p h rho rp ncp pw; do
	run r --powercalc --npheno "$np" --nsamp "$n" --prevalence "$p" --heri "$h" --rho "$rho" --rhopheno "$rp" --noshuffle --out r
	expect_rc r 0
	awk -F'\t' -v nc="$ncp" -v pw="$pw" -v n="$n" '
		function off(a, b) { return (a - b) / (b == 0 ? 1 : b) }
		$1 == "sample_size" { ok += $2 == n }
		$1 == "noncen_param" { d = off($2, nc); ok += d < 1e-5 && d > -1e-5 }
		$1 == "Power" { d = off($2, pw); ok += d < 1e-5 && d > -1e-5 }
		END { exit ok != 3 }' r.power.multi.res || fail "n=$n P=$np rho=$rho rhopheno=$rp vs numpy"
done < "$P/multi_ref.tsv"

# The two peers of the power column agree (scipy ncx2 and R pchisq)
paste <(cut -f8 "$P/multi_ref.tsv") <(head -5 "$P/r_power.tsv" | cut -f2) | awk -F'\t' '
	{ d = ($1 - $2) / $2; if (d > 1e-8 || d < -1e-8) bad++ } END { exit bad + 0 }' || fail "scipy and R powers differ"

# Shuffled draws give every sample one genotype: V is exchangeable, so each
# draw has the sorted draw's power
run s $MULTI --nsamp 100 --nperm 7 --out s
run u $MULTI --nsamp 100 --noshuffle --out u
expect_has s.power.multi.res "num_perm	7"
[ "$(grep Power s.power.multi.res)" = "$(grep Power u.power.multi.res)" ] || fail "shuffled draws differ from --noshuffle"

# Refusals: [name] [expected message] [arguments...]
refuse() {
	local name=$1 msg=$2; shift 2
	run "$name" "$@" --out "$name"
	expect_rc "$name" 1
	expect_has "$name.err" "$msg"
	expect_nofile "$name.power.multi.res"
	expect_nofile "$name.power2.single.res"
	expect_nofile "$name.power.single.res"
}
refuse e1 "Power calculation requires appropriate option" --powercalc
refuse e2 "Invalid range given, range check is required" $MULTI --nsamp "(100,101)"
refuse e3 "Power calculation requires exact value or range" $MULTI --nsamp ">100"
refuse e4 "--noshuffle and --nperm cannot concurrently assigned" $MULTI --nsamp 100 --noshuffle --nperm 3
refuse e5 "not positive definite" --powercalc --npheno 5 --prevalence 0.3 --heri 0.5 --rho 0.2 --rhopheno 0.1 --nsamp 100
refuse e6 "must lie strictly between 0 and 1" --powercalc --npheno 3 --prevalence 0 --heri 0.5 --rho 0.2 --rhopheno 0.1 --nsamp 100
refuse e7 "must lie strictly between 0 and 1" --powercalc --npheno 3 --prevalence 1 --heri 0.5 --rho 0.2 --rhopheno 0.1 --nsamp 100
refuse e8 "Option [--nperm] requires range" $MULTI --nsamp 100 --nperm 0
refuse e9 "must be at least 2" $MULTI --nsamp 1
refuse e10 "Invalid --heri" --powercalc --npheno 3 --prevalence 0.3 --heri 1.5 --rho 0.2 --rhopheno 0.1 --nsamp 100
refuse e11 "Power calculation for single phenotype requires dataset" --powercalc --npheno 1 --nsamp 100 --prevalence 0.3 --heri 0.5

# --powercalc2 on the pedigree and unrelated fixtures against numpy
while IFS=$'\t' read -r set p h ncp pw; do
	case $set in \#*) continue ;; esac
	run q --bed "$P/$set" --kinship --powercalc2 --prevalence "$p" --heri "$h" --noshuffle --out q
	expect_rc q 0
	awk -F'\t' -v nc="$ncp" -v pw="$pw" '
		function off(a, b) { return (a - b) / b }
		$1 == "noncen_param" { d = off($2, nc); ok += d < 1e-5 && d > -1e-5 }
		$1 == "Power" { d = off($2, pw); ok += d < 1e-5 && d > -1e-5 }
		END { exit ok != 2 }' q.power2.single.res || fail "--powercalc2 $set p=$p h=$h vs numpy"
done < "$P/pow2_ref.tsv"
# Unrelated samples: (0.005/0.99)(n - 1), n = 40
grep -q "noncen_param	0.19697$" q.power2.single.res || fail "unrelated closed form"
# Resampled blocks may be larger than the dataset
run q5 --bed "$P/ped" --kinship --powercalc2 --prevalence 0.3 --heri 0.5 --nsamp 50 --out q5
expect_rc q5 0
expect_has q5.power2.single.res "sample_size	50"

# --powercalc on the pedigree: the mean noncentrality of 2,000 dropped
# variants lies within 3 SE of the expectation of --powercalc2 (the seed
# is fixed: unseeded, a run in 370 would fall outside by chance)
B=0.10938274465795067
run g --bed "$P/ped" --kinship --powercalc --prevalence 0.3 --heri 0.5 --beta $B --nperm 2000 --seed 1 --out g
expect_rc g 0
expect_has g.power.single.res "sample_size	15"
expect_has g.power.single.res "power_gwas	"
E=$(awk -F'\t' '$1 == "ped" && $2 == 0.3 { print $4 }' "$P/pow2_ref.tsv")
awk -F'\t' -v e="$E" '{ for (i = 1; i <= NF; i++) if ($i != "") { s += $i; ss += $i * $i; n++ } }
	END { m = s / n; se = sqrt((ss - n * m * m) / (n - 1) / n); d = m - e; if (d < 0) d = -d; exit !(n == 2000 && d < 3 * se) }' \
	g.power.single.nc.res || fail "mean noncentrality of dropped variants"

# The same draws for any thread count (the inverse of V is threaded)
for t in 1 4; do run t$t --bed "$P/ped" --kinship --powercalc --prevalence 0.3 --heri 0.5 --beta $B --nperm 20 --thread $t --seed 5 --out t$t; done
cmp -s t1.power.single.nc.res t4.power.single.nc.res || fail "--thread 1 and --thread 4 differ"

refuse s1 "Negative sig^2(g) induced, too low h^2[0.01] or too high beta[1]" --bed "$P/ped" --kinship --powercalc --prevalence 0.3 --heri 0.01 --beta 1
refuse s2 "--npheno cannot be used when correlation matrix is given" --bed "$P/ped" --kinship --powercalc --npheno 1 --prevalence 0.3 --heri 0.5
refuse s3 "Not implemented" --bed "$P/ped" --kinship --powercalc2 --npheno 2 --nsamp 100 --prevalence 0.3 --heri 0.5
refuse s4 "which --noshuffle requires" --bed "$P/ped" --kinship --powercalc2 --noshuffle --nsamp 20 --prevalence 0.3 --heri 0.5
refuse s5 "must be at least 2" --bed "$P/ped" --kinship --powercalc2 --nsamp 1 --prevalence 0.3 --heri 0.5
refuse s6 "Too low MAF requested" --bed "$P/ped" --kinship --powercalc --prevalence 0.01 --heri 0.5

finish
