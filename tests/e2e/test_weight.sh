# Side inputs of the finalisation: --weight files, --variantvar files,
# --blup adjustment and --est estimate files (through --phenostdize).
. "$(dirname "$0")/lib.sh"
FX=$DATA/plink
names() { awk '{print $2}' "$FX/fx.bim"; }

# --weight: every variant once plus unknown names
{ names | awk '{print $1, NR / 10}'; printf 'nosuch 3\n'; } >w.txt
run w --bed "$FX/fx.bed" --weight w.txt --out w
expect_rc w 0
expect_has w.err "18 lines retrieved from weight definiton file"
names | sed 1d | awk '{print $1, 1}' >w1.txt
run w1 --bed "$FX/fx.bed" --weight w1.txt --out w1
expect_rc w1 1
expect_has w1.err "# of matched weights in the file[16] is not match with the number of variants in current dataset[17]"
# a variant named twice does not stand in for a missing one
{ names | sed 1d | awk '{print $1, 1}'; names | sed -n 2p | awk '{print $1, 2}'; } >w2.txt
run w2 --bed "$FX/fx.bed" --weight w2.txt --out w2
expect_rc w2 1
expect_has w2.err "matched weights in the file[16]"
{ names | awk '{print $1, 1}'; printf 'rs1\n'; } >w3.txt
run w3 --bed "$FX/fx.bed" --weight w3.txt --out w3
expect_rc w3 1
expect_has w3.err "Invalid line formatting in line 18"

# --variantvar: headers checked over all files
printf 'S1 S2\nrs1 1 2\n' >vv1.txt
printf 'S3\nrs2 4\n' >vv2.txt
printf 'S1\n' >vv3.txt
run vv --bed "$FX/fx.bed" --variantvar vv1.txt,vv2.txt --out vv
expect_rc vv 0
run vvd --bed "$FX/fx.bed" --variantvar vv1.txt,vv3.txt --out vvd
expect_rc vvd 1
expect_has vvd.err "Header [S1] in variant variable file [vv3.txt] is duplicated!"
: >vve.txt
run vve --bed "$FX/fx.bed" --variantvar vve.txt --out vve
expect_rc vve 1
expect_has vve.err "Given variant variable file [vve.txt] is invalid!"

# --blup: y - (u + v); samples without a BLUP line lose their phenotype
awk 'BEGIN {print "FID IID Q"} {print $1, $2, NR}' "$FX/fx.fam" >q.txt
printf 'FID IID BLUP_Q PRED_Q\nF1 P1 0.5 0.25\nF1 M1 1 1\n' >b.txt
run b --bed "$FX/fx.bed" --sampvar q.txt --pname Q --blup b.txt --makepheno --out b
expect_rc b 0
expect_has b.err "BLUP for [1] phenotypes with [2] samples retrieved"
expect_has b.err "samples were additionally excluded"
expect_has b.pheno.mat $'F1\tP1\t0.25'
expect_has b.pheno.mat $'F1\tM1\t0'
expect_has b.pheno.mat $'F1\tC1\t-9'
printf 'FID IID BLUP_Q\nF1 P1 0.5\n' >bo.txt
run bo --bed "$FX/fx.bed" --sampvar q.txt --pname Q --blup bo.txt --out bo
expect_has bo.err "# of BLUP fields[1] cannot be odd"
printf 'FID IID BLUP_X PRED_X\n' >bx.txt
run bx --bed "$FX/fx.bed" --sampvar q.txt --pname Q --blup bx.txt --out bx
expect_has bx.err "BLUP column [BLUP_X] failed to matching, is there proper phenotype?"
printf 'FID IID BLUP_Q PRED_Q\nF9 P1 1 1\n' >bf.txt
run bf --bed "$FX/fx.bed" --sampvar q.txt --pname Q --blup bf.txt --out bf
# P1 of family F9 is no sample of the dataset (P1 of F1 is another one)
expect_has bf.err "F9::P1 is not exist in the data"

# --est with --phenostdize: the first estimate is the variance (f = 1)
printf 'ESTNAME Q\nESTMETHOD REML\nsig2 4\nsig2g 1\nlogL 0\nVs 0\nVg 0\nh2 0\nVh 0\nVt 0\nbeta_0 1\nVar(beta_0) 0\n' >e.est
run e --bed "$FX/fx.bed" --sampvar q.txt --pname Q --phenostdize --est e.est --makepheno --out e
expect_rc e 0
expect_has e.err "Phenotype [Q] standardized by s.d.[2] from --est"
expect_has e.pheno.mat $'F1\tC2\t2'
{ cat e.est; printf 'extra 1\n'; } >e2.est
run e2 --bed "$FX/fx.bed" --sampvar q.txt --pname Q --phenostdize --est e2.est --out e2
expect_has e2.err "Too much number of estimates were found [10 expected], maybe the covariates are different? [extra]"
head -n 11 e.est >e3.est
run e3 --bed "$FX/fx.bed" --sampvar q.txt --pname Q --phenostdize --est e3.est --out e3
expect_has e3.err "Too less number of estimates were retrieved [10 expected, 9 retrieved]"
printf 'NAME Q\n' >e4.est
run e4 --bed "$FX/fx.bed" --sampvar q.txt --pname Q --phenostdize --est e4.est --out e4
expect_has e4.err "Invalid poly.est, must start with 'ESTNAME'!"
finish
