# Option values that size an allocation beyond the machine's memory are
# refused before anything of it is allocated, naming the option, its value
# and the amounts (a failed allocation would end in a message that names
# neither, or with a count that overflowed).
. "$(dirname "$0")/lib.sh"

MDR="--bed $DATA/mdr/mx.bed --order 2"
PW="--bed $DATA/powercalc/ped.bed --kinship --powercalc --prevalence 0.3 --heri 0.5 --beta 0.1 --rhopheno 0.5 --rho 0.9"

# name | arguments | the option as the message names it | what it is for
while IFS='|' read -r name args opt what; do
	[ -z "$name" ] && continue
	# shellcheck disable=SC2086
	run "$name" $args --out "$name"
	expect_rc "$name" 1
	got=$(halt_msg "$name.err")
	case "$got" in
	"Option [$opt] needs ["*"] of memory for $what, more than this machine has ["*"]") ;;
	*) fail "$name: message [$got]" ;;
	esac
	[ -z "$(find . -maxdepth 1 -name "$name.*" ! -name "$name.log" ! -name "$name.out" ! -name "$name.err" ! -name "$name.rc")" ] ||
		fail "$name: wrote $(find . -maxdepth 1 -name "$name.*")"
done <<EOF2
top|$MDR --mdr --cv 3 --top 2000000000|--top 2000000000|the result buffers
mdrperm|$MDR --gmdr --sampvar $DATA/mdr/mx.traits --cname C1 --nperm 2000000000 --top 5|--nperm 2000000000|the permuted phenotypes
nsim|--sim indep --nsim 2000000000 --szvar 1000000 --makebed|--nsim 2000000000|the genotypes of [2000000000] samples at [1000000] variants
trios|--sim trio --nsim 200000000 --szvar 1000000 --makebed|--nsim 200000000|the genotypes of [600000000] samples at [1000000] variants
szvar|--sim --szvar 2000000000 --makebed|--szvar 2000000000|the genotypes of [1] samples at [2000000000] variants
npheno|$PW --npheno 2000000000|--npheno 2000000000|the simulated phenotypes
nsamp|$PW --nsamp 2000000000 --npheno 3|--nsamp 2000000000|the simulated phenotypes
randpheno|--bed $DATA/plink/fx --randpheno 1000000000|--randpheno 1000000000|the phenotype matrix
EOF2
# values within the machine's memory run as before
run topok $MDR --mdr --cv 3 --top 8 --out topok
expect_rc topok 0
run simok --sim trio --nsim 2 --szvar 10 --makebed --out simok
expect_rc simok 0
expect_file simok.bed

finish
