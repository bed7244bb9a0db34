#!/bin/bash
# Makes the BOOST / quick epistasis fixtures and their peer outputs:
#   sim.*       plink1.9 --simulate, 1,000 samples x 200 variants
#   miss.*      the same with 5% of genotypes and phenotypes missing (numpy)
#   *.boost.ref plink1.9 --fast-epistasis boost --epi1 1 (all pairs)
#   *.noueki.ref plink1.9 --fast-epistasis no-ueki --epi1 1, and its
#               .epi.cc.summary
#   *.assoc.ref R: G statistic of each variant's 3 x 2 table
# Run once with plink1.9, R and /usr/bin/python3 (numpy); the tests read
# only the committed outputs.
set -eu
cd "$(dirname "$0")"
rm -f sim-temporary.simfreq sim.log
T=$(mktemp -d); trap 'rm -rf "$T"' EXIT
printf '100 null 0.05 0.5 1 1\n100 disease 0.05 0.5 1.5 1.5\n' > "$T/sim.txt"
plink1.9 --simulate "$T/sim.txt" --simulate-ncases 500 --simulate-ncontrols 500 --seed 34 \
	--make-bed --out sim >/dev/null
/usr/bin/python3 - <<'PY'
import numpy as np
rng = np.random.default_rng(34)
fam = [l.split() for l in open('sim.fam')]
n = len(fam)
with open('sim.bed', 'rb') as f: raw = np.frombuffer(f.read(), np.uint8)
nb = (n + 3) // 4
body = raw[3:].reshape(-1, nb).copy()
for v in range(body.shape[0]):
    for i in range(n):
        if rng.random() < 0.05:
            body[v, i // 4] = (body[v, i // 4] & ~(3 << (2 * (i % 4)))) | (1 << (2 * (i % 4)))
with open('miss.bed', 'wb') as f: f.write(raw[:3].tobytes() + body.tobytes())
with open('miss.fam', 'w') as f:
    for r in fam:
        if rng.random() < 0.05: r[5] = '-9'
        f.write(' '.join(r) + '\n')
PY
cp sim.bim miss.bim
for d in sim miss; do
	plink1.9 --bfile $d --fast-epistasis boost --epi1 1 --allow-no-sex --out "$T/$d.b" >/dev/null
	awk 'NR>1{print $2"\t"$4"\t"$5"\t"$6}' "$T/$d.b.epi.cc" > $d.boost.ref
	plink1.9 --bfile $d --fast-epistasis no-ueki --epi1 1 --epi2 0.01 --allow-no-sex --out "$T/$d.q" >/dev/null
	awk 'NR>1{print $2"\t"$4"\t"$5}' "$T/$d.q.epi.cc" > $d.noueki.ref
	awk 'NR>1{print $2"\t"$4"\t"$6"\t"$8}' "$T/$d.q.epi.cc.summary" > $d.summary.ref
	plink1.9 --bfile $d --recode A --allow-no-sex --out "$T/$d" >/dev/null
	cat > "$T/assoc.R" <<RS
d <- read.table('$T/$d.raw', header=TRUE)
y <- d\$PHENOTYPE - 1
y[d\$PHENOTYPE == -9] <- NA
g <- d[, 7:ncol(d)]
for (j in 1:ncol(g)) {
	k <- !is.na(y) & !is.na(g[, j])
	f <- glm(y[k] ~ factor(g[k, j]), family=binomial)
	cat(sub('_[A-Za-z]\$', '', names(g)[j]), sprintf('%.10g', f\$null.deviance - f\$deviance), '\n', sep='\t')
}
RS
	Rscript "$T/assoc.R" > $d.assoc.ref
done
plink1.9 --version | head -1 > versions.txt
R --version | head -1 >> versions.txt
rm -f sim-temporary.simfreq sim.log sim.nosex
