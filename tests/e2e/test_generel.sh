# Gene tests under the relatedness matrix, on the gene fixture of
# tests/data/skat/gene with missing phenotypes and covariates (the analysed
# samples a subset of the matrix's rows): the kernel tests of a continuous
# trait (the projection P), of the binary one and RODVELX (Phi^-1 itself)
# give the same bytes on 1 and 4 threads, and the run whose null fit is
# weighted by --sampleweight of 1s (the fit's eigenbasis is then not the
# relatedness', so the tests read the matrix's rows) gives the table of the
# run without it, which may take the fit's eigenbasis instead, to the six
# printed digits.
. "$(dirname "$0")/lib.sh"
G="$DATA/skat/gene"
awk 'NR == 1 { print $0 " ONE"; next }
	{ if (NR % 17 == 0) $4 = -9; if (NR % 23 == 0) $5 = -9; print $0 " 1" }' "$G/traits.txt" >tr.txt
BASE=(--bed "$G/gene" --sampvar tr.txt --set "$G/genes.txt" --cor "$G/kin.txt" --genetest)

# close <a> <b>: the same cells, numbers within 1e-5 of the larger magnitude
# (a last printed digit may round the other way), other text equal
close() {
	awk -F'\t' 'function a(x) { return x < 0 ? -x : x }
		FNR == NR { for (i = 1; i <= NF; i++) v[FNR, i] = $i; nf[FNR] = NF; n = FNR; next }
		{
			m++
			if (NF != nf[FNR]) { print "line " FNR ": " NF " vs " nf[FNR] " cells"; bad++; next }
			for (i = 1; i <= NF; i++) {
				x = v[FNR, i]; y = $i
				if (x == y) continue
				if (x ~ /^-?[0-9.]+(e[-+]?[0-9]+)?$/ && y ~ /^-?[0-9.]+(e[-+]?[0-9]+)?$/ &&
					a(x - y) <= 1e-5 * (a(x) > a(y) ? a(x) : a(y))) continue
				print "line " FNR " cell " i ": " x " vs " y; bad++
			}
		}
		END { exit bad > 0 || m != n || n < 2 }' "$1" "$2" || fail "$1 and $2 differ"
}

while IFS='|' read -r name opts; do
	[ -z "$name" ] && continue
	# shellcheck disable=SC2086
	run "$name" "${BASE[@]}" $opts --seed 5 --thread 1 --out "$name"
	# shellcheck disable=SC2086
	run "${name}4" "${BASE[@]}" $opts --seed 5 --thread 4 --out "${name}4"
	# shellcheck disable=SC2086
	run "${name}w" "${BASE[@]}" $opts --seed 5 --thread 4 --sampleweight ONE --out "${name}w"
	for r in "$name" "${name}4" "${name}w"; do expect_rc "$r" 0; done
	expect_file "$name.gene.res"
	cmp -s "$name.gene.res" "${name}4.gene.res" || fail "$name: --thread 4 changes gene.res"
	expect_lacks "${name}w.err" "taken from the null model's eigendecomposition"
	close "${name}w.gene.res" "$name.gene.res"
	[ "$(awk -F'\t' 'NR == 2 { print $3 }' "$name.gene.res")" -lt 200 ] || fail "$name: no sample left out"
done <<'EOF'
cont|--pname Q --cname AGE --skat --skato --famvt --pedgene --makerodvel
bin|--pname B --cname AGE --rodvel --pedcmc --pedgene
rvx|--pname B --cname AGE --rodvelx
EOF

finish
