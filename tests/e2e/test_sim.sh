#!/bin/bash
# Pedigree and trio simulation: templates, replication, the gene-dropping
# order, MAF sources, --nageno, the checks, and the statistics of a larger
# simulation (checked once by tests/data/sim/check_sim.py: founder
# frequencies, Mendelian consistency, transmission ratios, heritability;
# here the same data are made again and compared by digest).
source "$(dirname "$0")/lib.sh"
S=$DATA/sim

# Templates: (command suffix, expected samples, founders, level line 1, 2)
while IFS='|' read -r name args nsamp nfnd lv1 lv2; do
	run $name ${args//DATA/$DATA} --verbose --makeped --out $name
	expect_rc $name 0
	[ "$(wc -l <$name.ped)" = "$nsamp" ] || fail "$name: $(wc -l <$name.ped) samples, expected $nsamp"
	expect_has $name.err "$nfnd founders found"
	if [ -n "$lv1" ]; then
		[ "$(sed -n 1p $name.simfam.prop.seq)" = "$(printf "$lv1")" ] || fail "$name: level 1 $(sed -n 1p $name.simfam.prop.seq)"
	fi
	if [ -n "$lv2" ]; then
		[ "$(sed -n 2p $name.simfam.prop.seq)" = "$(printf "$lv2")" ] || fail "$name: level 2 $(sed -n 2p $name.simfam.prop.seq)"
	fi
done <<'CASES'
trio2|--sim trio --nsim 2 --szvar 10|6|4|Level[1]\tSAMP3_1\tSAMP3_2|
ext|--sim extended --szvar 10|10|4|Level[1]\tSAMP3\tSAMP6|Level[2]\tSAMP10\tSAMP7\tSAMP8\tSAMP9
single|--sim --szvar 20|1|1||
single3|--sim indep --nsim 3 --szvar 20|3|3||
fam|--sim --fam DATA/pca/fam.fam --szvar 50|11|7|Level[1]\tA3\tB3\tC3|Level[2]\tB5
CASES
expect_has trio2.ped "FAM_2 SAMP3_2 SAMP1_2 SAMP2_2 1 -9"
expect_has single.ped "FAM SAMP 0 0 1 -9"
expect_has single3.ped "FAM_3 SAMP_3 0 0 1 -9"
# A child takes one allele of each parent: every trio of the templates is
# Mendel-consistent
for name in trio2 ext fam; do
	run m$name --ped $name.ped --map $name.map --mendel --out m$name
	expect_rc m$name 0
	awk 'NR > 1 && $2 != 0 { bad = 1 } END { exit bad }' m$name.mendel.family.res || fail "$name: Mendelian errors"
done
# The single founder of the default template gets the only MAF one sample
# allows (1/2) and is heterozygous at every variant
awk '{ for (c = 7; c <= NF; c += 2) if ($c == $(c + 1)) bad = 1 } END { exit bad }' single.ped || fail "single: homozygous call"

# --nageno: a proportion, a count, a count above N x V, an invalid value
while IFS='|' read -r name val rc want; do
	run $name --sim --nsim 10 --szvar 100 --nageno $val --out $name
	expect_rc $name $rc
	expect_has $name.err "$want"
done <<'CASES'
na1|0.1|0|[100] genotypes are marked as missing
na2|250|0|[250] genotypes are marked as missing
na3|5000|0|Too large number of missing[5000] assigned, adjusted to [1000]
na4|1.5|1|Invalid value of --nageno [1.5]
CASES
expect_has na1.err "Export complete simulated data to [na1.sim.ori.res]"
[ "$(tr '\t' '\n' <na1.sim.ori.res | grep -c '^[012]$')" = 1000 ] || fail "sim.ori.res is not the complete data"
run na1m --sim --nsim 10 --szvar 100 --nageno 0.1 --miss --out na1m
awk 'NR > 1 { s += $3 } END { exit s != 100 }' na1m.sample.miss.lst || fail "--nageno 0.1: not 100 genotypes missing"

# MAF sources: a range (10 samples: (0,0.1] becomes [0.05,0.1]), a file
# of the wrong length, a background list with frequencies folded and too
# small ones dropped
run mr --sim --nsim 10 --szvar 200 --mafvar "(0,0.1]" --out mr
expect_rc mr 0
expect_has mr.err "Simulated MAFs will ranged within [0.05,0.1]"
printf '0.1\n0.2\n' >two.txt
run mf --sim --nsim 10 --szvar 3 --mafvar two.txt --out mf
expect_rc mf 1
expect_has mf.err "Number of MAFs [2] in file [two.txt] does not match with --szvar [3]"
printf '0.9\n0.01\n0.3\n' >bg.txt
run bg --sim --nsim 10 --szvar 5 --simfreq bg.txt --out bg
expect_rc bg 0
expect_has bg.err "[1] MAFs dropped due to the lowest possible MAF [0.05]"
expect_has bg.err "[5] MAFs chosen from [2] background MAFs"

# Start-up checks
while IFS='|' read -r name args want; do
	run $name $args --out $name
	expect_rc $name 1
	expect_has $name.err "$want"
done <<'CASES'
e1|--sim --trio --szvar 5|Mutually exclusive options detected, use "--sim (no argument) / indep / trio / extended" instead of --extfam / --trio
e2|--sim twins --szvar 5|Value of --sim must be one of (no argument) / indep / trio / extended
e3|--sim trio|Option [szvar] is essential in order to continue, but not assigned
CASES

# --nsig traits: --randpheno T makes T traits and the finalisation keeps
# them (the first is the same trait a single-trait run makes); the options
# the traits need are required
for t in 1 2; do
	run tr$t --sim trio --nsim 50 --szvar 20 --nsig 1 --sigmaf 0.2 --heri 0.5 --randpheno $t --makepheno --seed 3 --out tr$t
	expect_rc tr$t 0
done
[ "$(sed 1d tr2.pheno.mat | cut -f1-3)" = "$(sed 1d tr1.pheno.mat | cut -f1-3)" ] || fail "--randpheno 2 replaced the simulated trait"
[ "$(head -1 tr2.pheno.mat | awk '{ print NF }')" = 4 ] || fail "--randpheno 2: not two traits"
run tr0 --sim trio --nsim 50 --szvar 20 --nsig 1 --sigmaf 0.2 --randpheno 1 --out tr0
expect_rc tr0 1
expect_has tr0.err "Option [heri] is essential in order to continue, but not assigned"
run tr9 --sim trio --nsim 50 --szvar 20 --nsig 1 --sigmaf 0.2 --heri 0.001 --randpheno 1 --out tr9
expect_rc tr9 1
expect_has tr9.err "is below what the [1] significant variant(s) explain"

# --simtrio: 15 samples with their own records, the first 10 founders
run st --simtrio --nsim 5 --szvar 3 --makeped --out st
expect_rc st 0
[ "$(wc -l <st.ped)" = 15 ] || fail "--simtrio: not 15 samples"
expect_has st.err "10 founders found"
expect_has st.ped "TRIO5 TRIO5_C TRIO5_F TRIO5_M"

# The larger simulation: the same data for any thread count, the data
# check_sim.py examined, no Mendelian error, and the trait's heritability
# (asked 0.6) by parent-offspring regression within 4 standard errors
for t in 1 4; do
	run big$t --sim extended --nsim 400 --szvar 300 --nsig 2 --sigmaf 0.3 --heri 0.6 --randpheno 1 --mafvar $S/mafs.txt \
		--seed 42 --makebed --thread $t --out big$t
	expect_rc big$t 0
done
cmp -s big1.bed big4.bed || fail "--thread 1 and 4 simulate different genotypes"
cmp -s big1.fam big4.fam || fail "--thread 1 and 4 simulate different traits"
[ "$(md5sum <big1.bed | cut -d' ' -f1)" = "$(cat $S/sim.bed.md5)" ] || fail "simulated genotypes differ from the checked ones"
run bigm --bed big1 --mendel --out bigm
awk 'NR > 1 && $2 != 0 { bad = 1 } END { exit bad }' bigm.mendel.family.res || fail "Mendelian errors in the simulation"
awk 'NR == FNR { y[$1 SUBSEP $2] = $6; next }
	$3 != "0" { x = (y[$1 SUBSEP $3] + y[$1 SUBSEP $4]) / 2; c = y[$1 SUBSEP $2]; n++; sx += x; sy += c; sxx += x * x; sxy += x * c }
	END { b = (sxy - sx * sy / n) / (sxx - sx * sx / n); if (b < 0.6 - 4 * 0.026 || b > 0.6 + 4 * 0.026) { print b; exit 1 } }' \
	big1.fam big1.fam || fail "heritability off"
finish
