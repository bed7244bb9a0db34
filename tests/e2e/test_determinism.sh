# Every analysis that runs on the pool writes the same result files with
# --thread 1 and --thread 8, byte for byte, and two runs with the same --seed
# write the same files.  One row per analysis: a name and its options on a
# fixture; the run at 8 threads is done twice (same seed), the files of all
# three runs are compared (logs excepted: they hold times and the command
# line).  No row asks for a time column (--time), so no column is masked.
. "$(dirname "$0")/lib.sh"

# name | options (word-split; $DATA expanded) | printed result line
rows() {
	cat <<EOF
freq|--bed $DATA/plink/rnd.bed --freq all --hwe all --inbreed --miss --mistest
makebed|--bed $DATA/plink/rnd_sm.bed --makebed --maketped --makeraw
grm|--bed $DATA/rel/miss.bed --makecor
ibs|--bed $DATA/rel/miss.bed --ibs --makecor
ktau|--bed $DATA/rel/grm.bed --empktau --makecor
pca|--bed $DATA/pca/pop.bed --pca --npc 4 --mds
ppp|--bed $DATA/ppp/ped.bed --makeweight
boost|--bed $DATA/boost/miss.bed --boost --quickepi --thrboost 8
marker|--bed $DATA/marker/cc.bed --trend --fisher --ld --ldbin 9 --prunepw 20,5,0.5
mdr|--bed $DATA/mdr/mx.bed --mdr --order 2 --cv 3 --top 8
mdrperm|--bed $DATA/mdr/mx.bed --gmdr --order 2 --sampvar $DATA/mdr/mx.traits --cname C1 --nperm 9 --seed 3 --top 5
regr|--bed $DATA/regr/fx500.bed --sampvar $DATA/regr/fx500.txt --pname Y --cname C1,C2 --regression
regrlog|--bed $DATA/regr/fx500.bed --sampvar $DATA/regr/fx500.txt --pname B --cname C1 --regression --adjust --pvalrange [0,0.8]
genetest|--bed $DATA/gene/small.bed --set $DATA/gene/small_genes.txt --genetest --prevalence 0.4 --indep --noweight --nperm 500 --kbac --kbacalpha 1 --wsum --seed 7
skat|--bed $DATA/skat/gene/gene.bed --sampvar $DATA/skat/gene/traits.txt --set $DATA/skat/gene/genes.txt --pname Q --cname AGE --cor $DATA/skat/gene/kin.txt --skat --skato --betaweight 1,25
qtest|--bed $DATA/qtest/qt.bed --sampvar $DATA/qtest/qt.txt --pname Y --cname C1 --set $DATA/qtest/qt.set --qtest --geneset $DATA/qtest/qt.gs --noweight
tdt|--bed $DATA/tdt/fxc.bed --tdt
sdt|--bed $DATA/tdt/fx.bed --sampvar $DATA/tdt/fx.traits --pname D1,D2 --tdt --sdt --remna
score|--bed $DATA/plink/rnd.bed --scoretest --kinship
gemma|--bed $DATA/gemma/fx.bed --sampvar $DATA/gemma/fx.pheno --pname Y --cname C1,C2 --cor $DATA/gemma/fx.cXX.txt.gz --gemma
tridge|--bed $DATA/tridge/tr.bed --tridge|Cross-validation chose
rvtdt|--ped $DATA/rvtdt/multi.ped --set $DATA/rvtdt/genes_multi.txt --rvtdt --fbskat --seed 5
powercalc|--bed $DATA/powercalc/ped.bed --kinship --powercalc --prevalence 0.3 --heri 0.5 --beta 0.10938274465795067 --nperm 20 --seed 5
quintar|--bed $DATA/pathway/pw.bed --sampvar $DATA/pathway/traits.txt --set $DATA/pathway/genes.txt --geneset $DATA/pathway/sets.txt --seed 3 --pname Y,LDL --cname AGE --quintar --cv 3 --nperm 19
gesca|--bed $DATA/pathway/pw.bed --sampvar $DATA/pathway/traits.txt --set $DATA/pathway/genes.txt --geneset $DATA/pathway/sets.txt --seed 3 --pname Y --gesca --prolambda 1 --nperm 5
mfqls|--bed $DATA/fqls/mfam.bed --sampvar $DATA/fqls/mtraits.txt --pname AFF --prevalence 0.1 --kinship --fastmqls
fqls|--bed $DATA/fqls/fam.bed --sampvar $DATA/fqls/traits.txt --pname AFF --prevalence 0.1 --heri 0.5 --kinship --fqls --mqls
EOF
}

while IFS='|' read -r name args line; do
	[ -z "$name" ] && continue
	for r in t1 t8 t8b; do
		t=${r#t}; t=${t%b}
		mkdir -p "$name.$r"
		# shellcheck disable=SC2086
		run "$name.$r/run" $args --thread "$t" --out "$name.$r/o"
	done
	if [ "$(cat "$name.t1/run.rc")" != 0 ]; then
		fail "$name: --thread 1 ended with status $(cat "$name.t1/run.rc"): $(plain "$name.t1/run.err" | grep -m1 -A3 HALTED | tail -1)"
		continue
	fi
	n=0
	if [ -n "$line" ]; then
		for r in t1 t8 t8b; do plain "$name.$r/run.err" | grep -F -- "$line" >"$name.$r/o.printed"; done
		[ -s "$name.t1/o.printed" ] || fail "$name: no line [$line]"
	fi
	for f in "$name.t1"/o.*; do
		b=$(basename "$f")
		case "$b" in *.log) continue ;; esac
		n=$((n + 1))
		cmp -s "$f" "$name.t8/$b" || fail "$name: $b differs between --thread 1 and --thread 8"
		cmp -s "$name.t8/$b" "$name.t8b/$b" || fail "$name: $b differs between two runs with the same seed"
	done
	for f in "$name.t8"/o.*; do
		[ -e "$name.t1/$(basename "$f")" ] || fail "$name: $(basename "$f") written only with --thread 8"
	done
	[ "$n" -ge 1 ] || fail "$name: no result file written"
done < <(rows)
finish
