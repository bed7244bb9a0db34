# The relatedness matrix handed to its last reader: a step that reads it
# last takes it (no copy beside its own n x n work), a step that a later
# one follows keeps it.  One run of the exact mixed model, the score test
# and SKAT-O under the matrix (each of the first two must leave the matrix
# to the next) gives the tables of the three runs of one analysis each
# (where each analysis takes the matrix), byte for byte; and a loaded
# matrix (--cor) is taken the same way.
. "$(dirname "$0")/lib.sh"
EX=$(cd "$DATA/../../examples" && pwd)
P=(--bed "$EX/pop" --sampvar "$EX/pop.pheno.txt,$EX/pop.cov.txt" --pname BMI --cname AGE,PC1 --thread 2)
G=(--set "$EX/pop.genes.txt")
run all "${P[@]}" "${G[@]}" --gemma --scoretest --genetest --skato --out all
expect_rc all 0
run gemma "${P[@]}" --gemma --out gemma
run score "${P[@]}" --scoretest --out score
run genes "${P[@]}" "${G[@]}" --genetest --skato --out genes
for r in gemma score genes; do expect_rc $r 0; done
cmp -s all.gemma.res gemma.gemma.res || fail "gemma.res of the joint run differs from the run of --gemma alone"
cmp -s all.scoretest.res score.scoretest.res || fail "scoretest.res of the joint run differs"
cmp -s all.poly.est.res score.poly.est.res || fail "poly.est.res of the joint run differs"
cmp -s all.gene.res genes.gene.res || fail "gene.res of the joint run differs"
# a loaded matrix: the score test takes it as well and gives the same table
run mk --bed "$EX/pop" --makecor --out mk
expect_rc mk 0
run cor "${P[@]}" --cor mk.empi.cor --scoretest --out cor
expect_rc cor 0
cmp -s cor.scoretest.res score.scoretest.res || fail "scoretest.res under --cor of the written matrix differs"
# a sample left out by a missing covariate: the taken matrix is restricted
awk 'NR == 1 || NR != 5' "$EX/pop.cov.txt" >cov.less.txt
Q=(--bed "$EX/pop" --sampvar "$EX/pop.pheno.txt,cov.less.txt" --pname BMI --cname AGE,PC1 --thread 2)
run lessall "${Q[@]}" --gemma --scoretest --out lessall
run lessg "${Q[@]}" --gemma --out lessg
run lesss "${Q[@]}" --scoretest --out lesss
for r in lessall lessg lesss; do expect_rc $r 0; done
cmp -s lessall.gemma.res lessg.gemma.res || fail "gemma.res with a sample left out differs"
cmp -s lessall.scoretest.res lesss.scoretest.res || fail "scoretest.res with a sample left out differs"
finish
