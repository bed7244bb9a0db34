# The README's tour: every command of it, as written there, runs on the
# shipped example data and writes the files the README names.  The commands
# are taken from README.md itself (the `$K ...` spans and the shell block of
# the tour), so the README cannot drift from what the program does.
. "$(dirname "$0")/lib.sh"
ROOT=$(cd "$DATA/../.." && pwd)
# Under the sanitizers the tour takes minutes; the analyses it runs have
# their own tests there
if [ -n "${ASAN_OPTIONS:-}${TSAN_OPTIONS:-}" ]; then echo "ok (skipped under a sanitizer)"; exit 0; fi
mkdir -p build
ln -s "$KORVAN" build/korvan
ln -s "$ROOT/examples" examples
python3 - "$ROOT/README.md" >tour.sh <<'PY'
import re, sys
s = open(sys.argv[1]).read()
tour = s[s.index("## A tour of the typical runs"):]
tour = tour[:tour.index("\n## ", 5)]
blocks = re.findall(r"```sh\n(.*?)```", tour, re.S)
cmds = [c.replace("\n", " ") for c in re.findall(r"`(\$K [^`]*)`", tour, re.S)]
print("set -e")
print(blocks[0])
print("\n".join(cmds))
for b in blocks[1:]:
    print(b)
PY
[ "$(grep -c '^\$K ' tour.sh)" -ge 15 ] || fail "tour commands found in the README: $(grep -c '^\$K ' tour.sh)"
bash tour.sh >tour.out 2>&1 || fail "a tour command failed: $(grep -B2 -A4 HALTED tour.out | head -12)"
# every file the tour names exists and starts with the columns it names
for f in qc.founders.maf qc.founders.hwe qc.variant.miss.lst qc.sample.miss.lst clean.bed clean.bim clean.fam \
	cleanvcf.vcf.gz rel.empi.cor pca.pca.res score.poly.est.res score.scoretest.res regr.linear.regr.res \
	gxg.linear.regr.res lmm.gemma.res gene.gene.res tdt.tdt.res prune.prune.in.lst prune.prune.out.lst \
	mdr.mdr.res study1.linear.regr.res study2.linear.regr.res meta.meta.res; do
	expect_file "out/$f"
done
head -1 out/score.scoretest.res | grep -q 'NMISS	STAT_RAO	P_RAO' || fail "score test columns: $(head -1 out/score.scoretest.res)"
head -1 out/gxg.linear.regr.res | grep -q '^GENE1	.*VARIANT1	.*GENE2	.*VARIANT2	.*BETA	SE	STAT	P_REGR' || fail "gxg columns: $(head -1 out/gxg.linear.regr.res)"
head -1 out/gene.gene.res | grep -q 'RHO_SKATO	P_SKATO' || fail "SKAT-O columns: $(head -1 out/gene.gene.res)"
head -1 out/meta.meta.res | grep -q '^TARGET	.*P_FISHER_P_REGR' || fail "meta columns: $(head -1 out/meta.meta.res)"
head -1 out/mdr.mdr.res | grep -q '^SNP1	SNP2	BAL_ACC' || fail "MDR columns: $(head -1 out/mdr.mdr.res)"
head -1 out/pca.pca.res | grep -q '^FID	IID	PC1	.*PC10$' || fail "PCA columns: $(head -1 out/pca.pca.res)"
finish
