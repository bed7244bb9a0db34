# Gene-level tests run together, or with an option two of them read: each
# combination runs and writes what its analyses write alone, or stops with
# the message the option itself gives.
#  - the kernel forms that switch SKAT-O on (--rodvel, --rodvelx, --mfhom,
#    --mfhet) beside --skato or beside each other: the tables of the form
#    alone (the multi-phenotype forms keep their values under the RODVEL
#    column names);
#  - the case-control statistics (--kbac, --pedcmc, --wsum) on a continuous
#    trait taken through --rodvel: the option's own refusal;
#  - FB-SKAT before the gene tests and --makeweight, with one weight option:
#    each table as in the runs of each step alone; two weight options are
#    refused by FB-SKAT as by the other readers of the weights.
. "$(dirname "$0")/lib.sh"
G=$DATA/skat/gene
R=$DATA/rvtdt
BASE=(--bed "$G/gene" --sampvar "$G/traits.txt" --set "$G/genes.txt" --cor "$G/kin.txt")
TRIO=(--ped "$R/multi.ped" --set "$R/genes_multi.txt" --nperm 100 --seed 5)

# no_false_halt <name>: the run ended without a duplicate or one-weighting stop
no_false_halt() {
	expect_lacks "$1.err" "allocated twice"
	expect_lacks "$1.err" "Only one weight-related option"
	expect_lacks "$1.err" "No control nor case sample"
}
# same_file <a> <b>: byte-identical
same_file() {
	[ -f "$1" ] && [ -f "$2" ] || { fail "missing $1 or $2"; return; }
	cmp -s "$1" "$2" || fail "$1 differs from $2: $(diff "$1" "$2" | head -4)"
}
# same_rows <a> <b>: the same table below the header
same_rows() {
	[ -f "$1" ] && [ -f "$2" ] || { fail "missing $1 or $2"; return; }
	cmp -s <(tail -n +2 "$1") <(tail -n +2 "$2") || fail "rows of $1 differ from $2"
}

# --- SKAT-O switched on by a form and given (or switched on twice) --------
# name | phenotypes | options of the combined run | options of the form alone | compare
while IFS='|' read -r name ph opts alone how; do
	[ -n "$name" ] || continue
	# shellcheck disable=SC2086
	run "$name" "${BASE[@]}" --pname "$ph" $opts --out "$name"
	# shellcheck disable=SC2086
	run "$name.1" "${BASE[@]}" --pname "$ph" $alone --out "$name.1"
	expect_rc "$name" 0
	expect_rc "$name.1" 0
	no_false_halt "$name"
	if [ "$how" = file ]; then same_file "$name.gene.res" "$name.1.gene.res"
	else same_rows "$name.gene.res" "$name.1.gene.res"; fi
done <<'EOF'
rvso|Q|--genetest --rodvel --skato|--genetest --rodvel|file
rvsonogt|Q|--rodvel --skato|--genetest --rodvel|file
rxso|Q|--genetest --rodvelx --skato|--genetest --rodvelx|file
mfhomrv|Q,AGE|--genetest --mfhom --rodvel|--genetest --mfhom|rows
mfhetrv|Q,AGE|--genetest --mfhet --rodvel|--genetest --mfhet|rows
EOF
# the multi-phenotype forms are RODVEL's: its names head their columns
for n in mfhomrv mfhetrv; do
	head -1 "$n.gene.res" 2>/dev/null | grep -q $'\tP_RODVELC\t.*\tP_RODVELO$' || fail "$n: RODVEL column names"
done

# --- Case-control statistics on a continuous trait through --rodvel -------
for stat in kbac pedcmc wsum; do
	for form in rodvel rodvelx; do
		run "cc$stat$form" "${BASE[@]}" --pname Q --genetest --$form --$stat --out "cc$stat$form"
		expect_rc "cc$stat$form" 1
		[ "$(halt_msg "cc$stat$form.err")" = "[--$stat] option is not allowed when [continuous phenotype]" ] \
			|| fail "cc$stat$form: $(halt_msg "cc$stat$form.err")"
		expect_nofile "cc$stat$form.gene.res"
	done
done
# a dichotomous trait still counts its cases and controls under --rodvel
run ccbin "${BASE[@]}" --pname B --genetest --rodvel --kbac --pedcmc --wsum --out ccbin
expect_rc ccbin 0
head -1 ccbin.gene.res 2>/dev/null | grep -q $'\tP_KBAC' || fail "ccbin: no KBAC column"

# --- FB-SKAT, the gene tests and --makeweight under one weight option -----
awk '{ printf "%s %.3f\n", $2, 1 + NR / 8 }' "$R/multi.map" >w.txt
# name | weight option | the later step (genetest or makeweight)
while IFS='|' read -r name w later; do
	[ -n "$name" ] || continue
	# shellcheck disable=SC2086
	run "$name" "${TRIO[@]}" --fbskat --$later $w --out "$name"
	# shellcheck disable=SC2086
	run "$name.fb" "${TRIO[@]}" --fbskat $w --out "$name.fb"
	# shellcheck disable=SC2086
	run "$name.later" "${TRIO[@]}" --$later $w --out "$name.later"
	expect_rc "$name" 0
	no_false_halt "$name"
	same_file "$name.fbskat.res" "$name.fb.fbskat.res"
	if [ "$later" = genetest ]; then same_file "$name.gene.res" "$name.later.gene.res"
	else same_file "$name.weight.lst" "$name.later.weight.lst"; fi
done <<'EOF'
fgno|--noweight|genetest
fgmaf|--mafweight|genetest
fgfile|--weight w.txt|genetest
fgbeta|--betaweight 1,5|genetest
fmmaf|--mafweight|makeweight
fmfile|--weight w.txt|makeweight
fmno|--noweight|makeweight
EOF
# FB-SKAT's own weights follow the option: each table differs from the
# default's, and weight 1 from a file is --noweight
run fbdef "${TRIO[@]}" --fbskat --out fbdef
for n in fgno fgmaf fgfile fgbeta; do
	cmp -s "$n.fbskat.res" fbdef.fbskat.res && fail "$n: FB-SKAT ignores the weight option"
done
awk '{ print $2, 1 }' "$R/multi.map" >ones.txt
run fbones "${TRIO[@]}" --fbskat --weight ones.txt --out fbones
same_file fbones.fbskat.res fgno.fbskat.res

# two weight options: FB-SKAT refuses them with the other readers' message
while IFS='|' read -r name w msg; do
	[ -n "$name" ] || continue
	for step in fbskat genetest makeweight; do
		# shellcheck disable=SC2086
		run "$name.$step" "${TRIO[@]}" --$step $w --out "$name.$step"
		expect_rc "$name.$step" 1
		[ "$(halt_msg "$name.$step.err")" = "$msg" ] || fail "$name.$step: $(halt_msg "$name.$step.err")"
	done
	expect_nofile "$name.fbskat.fbskat.res"
done <<'EOF'
twonb|--noweight --betaweight 1,5|Only one weight-related option can be applied! [--noweight--betaweightassigned]
twomf|--mafweight --weight w.txt|Only one weight-related option can be applied! [--mafweight--weightassigned]
EOF

finish
