# Helpers of the VCF, dosage and merge tests (sourced after lib.sh).

# bedcalls <prefix>: "CHR POS FID:IID ALLELES" per variant and sample of a
# binary fileset, sorted, the two alleles in sorted order ("--" missing)
bedcalls() {
	od -An -v -tu1 "$1.bed" | awk -v fam="$1.fam" -v bim="$1.bim" '
		BEGIN {
			while ((getline l < fam) > 0) { split(l, f, /[ \t]+/); n++; iid[n] = f[1] ":" f[2] }
			while ((getline l < bim) > 0) { split(l, f, /[ \t]+/); m++; ch[m] = f[1]; ps[m] = f[4]; a1[m] = f[5]; a2[m] = f[6] }
			bpv = int((n + 3) / 4)
		}
		{ for (i = 1; i <= NF; i++) { k++; if (k > 3) byte[k - 4] = $i } }
		END {
			for (v = 1; v <= m; v++) for (s = 1; s <= n; s++) {
				b = byte[(v - 1) * bpv + int((s - 1) / 4)]
				c = int(b / (4 ^ ((s - 1) % 4))) % 4
				if (c == 1) g = "--"
				else {
					x = c == 0 ? a1[v] : a2[v]; y = c == 3 ? a2[v] : a1[v]
					g = x < y ? x y : y x
				}
				print ch[v], ps[v], iid[s], g
			}
		}' | sort
}
