# Phenotypes and covariates from sample-variable files on a small binary
# fileset, and the sample matrices and lists of the final dataset, compared
# with the files that tests/data/sampvar/make_fixture.py derives.
. "$(dirname "$0")/lib.sh"
SV=$DATA/sampvar
EX=$SV/expect

same() { cmp -s "$1" "$2" || { fail "$1 differs from $2"; diff "$1" "$2" | head -20; }; }

# --- The full load and every writer -------------------------------------------
run full --bed "$SV/sv.bed" --sampvar "$SV/traits.txt,$SV/traits2.csv" --pname QT,DISEASE \
	--cname BMI,SITE,AGE --makepheno --makecov --listsample --listfounder --listvariant \
	--famsummary --verbose --out full
expect_rc full 0
for f in pheno.mat covar.mat final.cov sample.lst founder.lst variant.lst structure.fam; do
	same "full.$f" "$EX/$f"
done
plain full.err >full.txt
expect_has full.txt "Covariate [SITE] have type [FACTOR] with 3 levels (Baseline east)"
expect_has full.txt "Binary phenotype [DISEASE] have [3] cases, [3] controls, and [2] missings"
expect_has full.txt "Covariates with final dataset are exported to [full.covar.mat]"
expect_has full.txt "Multiple phenotypes assigned, only the first phenotype [QT] is exported in sample list"
expect_has full.txt "Family structure summary is exported to [full.structure.fam]"
expect_has full.log "Sample [X9::NOPE] in [$SV/traits.txt] is not exists in the dataset"

# the same under --gz: the files are gzip-compressed with the same text
run gz --bed "$SV/sv.bed" --sampvar "$SV/traits.txt,$SV/traits2.csv" --pname QT,DISEASE \
	--cname BMI,SITE,AGE --makepheno --makecov --gz --out gz
expect_rc gz 0
for f in pheno.mat covar.mat; do
	gzip -dc "gz.$f" >"gz.$f.txt" 2>/dev/null || fail "gz.$f is not gzip"
	same "gz.$f.txt" "$EX/$f"
done

# --makeflag nofid: the phenotype matrix starts with the IID
run nofid --bed "$SV/sv.bed" --sampvar "$SV/traits.txt,$SV/traits2.csv" --pname QT,DISEASE \
	--makepheno --makeflag nofid --out nofid
expect_rc nofid 0
cut -f2- "$EX/pheno.mat" | sed '1s/^IID/IID/' >nofid.expect
same nofid.pheno.mat nofid.expect

# without --sampvar: the fileset's own phenotype; --makecov warns, no file
run bare --bed "$SV/sv.bed" --makecov --makepheno --listsample --out bare
expect_rc bare 0
expect_nofile bare.covar.mat
plain bare.err >bare.txt
expect_has bare.txt "No covariates found, --makecov have NO effect"
printf 'FID\tIID\tPHENOTYPE\nF1\tP1\t0\nF1\tM1\t0\nF1\tC1\t1\nF1\tC2\t1\nF2\tD1\t1\nF2\tD2\t-9\nF3\tE1\t0\nF3\tE2\t1\n' >bare.expect
same bare.pheno.mat bare.expect
head -2 bare.sample.lst >bare.head
printf 'FID\tIID\tPAT\tMAT\tSEX\tPHENOTYPE\nF1 P1 0 0 1 0\n' >bare.head.expect
same bare.head bare.head.expect

# --- Filters through the resize --------------------------------------------------
# --filcase on DISEASE drops M1, C1, E1; the matrices keep the other five
run filt --bed "$SV/sv.bed" --sampvar "$SV/traits.txt,$SV/traits2.csv" --pname DISEASE \
	--cname AGE --filcase --makepheno --makecov --out filt
expect_rc filt 0
printf 'FID\tIID\tDISEASE\nF1\tP1\t0\nF1\tC2\t0\nF2\tD1\t-9\nF2\tD2\t0\nF3\tE2\t-9\n' >filt.pheno.expect
same filt.pheno.mat filt.pheno.expect
printf 'FID\tIID\tAGE\nF1\tP1\t40\nF1\tC2\t10\nF2\tD1\t55\nF2\tD2\t57\nF3\tE2\t35\n' >filt.cov.expect
same filt.covar.mat filt.cov.expect

# --incsample on a covariate of the second file, --mispheno
run inc --bed "$SV/sv.bed" --sampvar "$SV/traits.txt,$SV/traits2.csv" --pname QT --incsample "AGE > 30" \
	--makepheno --out inc
expect_rc inc 0
printf 'FID\tIID\tQT\nF1\tP1\t1.5\nF1\tM1\t2.25\nF2\tD1\t3\nF2\tD2\t-1.25\nF3\tE1\t0.75\nF3\tE2\t-9\n' >inc.expect
same inc.pheno.mat inc.expect

# --- Failures ---------------------------------------------------------------------
# E2 has no line in traits.txt: the list is written, then the run stops
run lack --bed "$SV/sv.bed" --sampvar "$SV/traits.txt" --pname QT --out lack
expect_rc lack 1
printf 'F3\tE2\n' >lack.expect
same lack.sampvar.missing.lst lack.expect
plain lack.err >lack.txt
expect_has lack.txt "Sample [F3::E2] does not exists in sample variable file"
expect_has lack.txt "[1] samples are lacked in sample variable file"

# text in a real covariate column: the message and where it was read
awk '$2 == "C2" { $5 = "heavy" } { print }' "$SV/traits.txt" >bad.txt
grep -q heavy bad.txt || fail "bad.txt not made"
run bad --bed "$SV/sv.bed" --sampvar "bad.txt,$SV/traits2.csv" --cname BMI --out bad
expect_rc bad 1
plain bad.err >bad.out
expect_has bad.out "Covariate [BMI] recognized as real number, but factor-like [heavy] found for sample [F1::C2]"
expect_has bad.out "Value [heavy] read from sample variable file [bad.txt], data line [4], column [BMI]"
# the same value as a phenotype
run badp --bed "$SV/sv.bed" --sampvar "bad.txt,$SV/traits2.csv" --pname BMI --out badp
expect_rc badp 1
plain badp.err >badp.out
expect_has badp.out "Phenotype [BMI] have invalid value [heavy]"

finish
