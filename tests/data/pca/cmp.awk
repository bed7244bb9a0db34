# awk -v K=10 -f cmp.awk A B: per component c, the correlation of column
# 2+c of A and B (joined by line) and the largest difference after matching
# the sign; prints "c corr maxdiff scale"
FNR == 1 { next }
NR == FNR { for (c = 1; c <= K; c++) a[FNR, c] = $(2 + c); n = FNR; next }
{ for (c = 1; c <= K; c++) b[FNR, c] = $(2 + c) }
END {
	for (c = 1; c <= K; c++) {
		sa = sb = saa = sbb = sab = 0; m = n - 1
		for (i = 2; i <= n; i++) { x = a[i, c]; y = b[i, c]; sa += x; sb += y; saa += x*x; sbb += y*y; sab += x*y }
		r = (sab - sa*sb/m) / sqrt((saa - sa*sa/m) * (sbb - sb*sb/m))
		s = (sab < 0) ? -1 : 1; d = 0; sc = 0
		for (i = 2; i <= n; i++) { e = a[i, c] - s*b[i, c]; if (e < 0) e = -e; if (e > d) d = e; v = a[i,c]; if (v<0) v=-v; if (v > sc) sc = v }
		if (r < 0) r = -r
		printf "%d %.9f %.3g %.3g\n", c, r, d, sc
	}
}
