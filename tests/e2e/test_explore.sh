# The explore shell (--explore): commands read from piped standard input,
# output on standard output, errors on the screen and in the log; the run
# goes on with the analyses after "exit" or the end of input.
. "$(dirname "$0")/lib.sh"
FX=$DATA/plink/fx

# shell <name> <commands>: runs the shell on the pedigree fixture
shell() {
	local name=$1; shift
	printf '%s\n' "$@" | "$KORVAN" --bed "$FX" --explore --out "$name" >"$name.out" 2>"$name.err"
	echo $? >"$name.rc"
	plain "$name.err" >"$name.msg"
}

# Sizes, listing by position, the fall-through from the two-number rows to
# the search rows, leftover tokens, and the end of input without exit
shell a 'sz extra words' 'ls 1 5' 'ls 0 5' 'lm 3' 'ls C' 'lf F6' 'lm 16 5'
expect_rc a 0
expect_has a.msg "Welcome to the interactive shell of KORVAN."
printf 'N_FAMILY\t6\nN_FOUNDER\t9\nN_SAMPLE\t12\nN_VARIANT\t17\n' >a.want
head -4 a.out | cmp -s - a.want || fail "sz output"
sed -n 5,9p a.out | cut -f1 | tr '\n' ' ' | grep -qx '00000001 00000002 00000003 00000004 00000005 ' \
	|| fail "ls 1 5 positions"
expect_has a.msg "[ERROR] No match with parameter [0]"
grep -qx $'00000002\trs3' a.out || fail "lm 3 searched the names"
grep -qx $'00000004\trs13' a.out || fail "lm 3 found rs13"
grep -qx $'00000002\tC1' a.out || fail "ls C lists C1 with its data index"
grep -qx $'00000011\tB2' a.out || fail "lf F6 lists B2"
[ "$(grep -c $'^0000001[67]\t' a.out)" = 2 ] || fail "lm 16 5 stops at the last variant"
# the analyses still ran
expect_has a.msg "9 founders found"
expect_has a.log "Welcome to the interactive shell of KORVAN."

# Help: all rows, the detail of both lm rows, the same twice, extra words
shell h 'help' 'help lm' 'help LM extra' 'help nosuch'
expect_rc h 0
[ "$(grep -c $'^\t' h.out)" = 15 ] || fail "help lists 15 rows"
grep -qx $'\t  lm - Show variant names by index' h.out || fail "help row format"
[ "$(grep -c '^\[Positive integer\] count$' h.out)" = 2 ] || fail "help lm, twice the same"
[ "$(grep -c '^\[String with no whitespace\] expression$' h.out)" = 2 ] || fail "help lm second row"
expect_has h.msg "[MESSAGE] Unused part[extra] will be ignored"
expect_has h.msg "[ERROR] Command [nosuch] does not exist"

# Errors never end the shell; exit in capitals ends it, a blank before
# exit makes a command word; nothing after exit is read
shell e 'dmi 0' 'dmi 99' 'lm 0 5' 'ls 99 1' 'dmn nosuch' 'dsn nosuch' 'si QQQ' 'lm (' 'foo' ' exit' 'EXIT' 'sz'
expect_rc e 0
for m in "Command [dmi] requires [Positive integer] type for [1]th argument, but [0] is inappropriate!" \
	"Dataset have only [17] variants, so requested index[99] is invalid!" \
	"No match with parameter [99]" \
	"Variant [nosuch] does not exist in the final dataset" \
	"Sample [nosuch] does not exist in the final dataset" \
	"No match with parameter [QQQ]" "Parameter [(] is error by [" \
	"Command [foo] does not exist" "Command [exit] does not exist"; do
	expect_has e.msg "[ERROR] $m"
done
expect_lacks e.out "N_FAMILY"
expect_has e.msg "9 founders found"

# Sample information: two matches, sex texts, the phenotype line
shell s 'si ^C'
grep -q '^INDIVIDUAL_ID C1$' s.out && grep -q '^INDIVIDUAL_ID C2$' s.out || fail "si ^C blocks"
grep -q '^SEX           FEMALE$' s.out || fail "si sex"
grep -qx '    PHENOTYPE 1' s.out || fail "si phenotype line"

# Genotypes of every variant against PLINK 1.9's additive codes
# (tests/data/explore/fx.raw, made by make_plink_raw.sh): equal for every
# sample, or 2 minus them for every sample where the two programs count
# the other allele of the variant
RAW=$DATA/explore/fx.raw
cmds=()
while read -r chr name rest; do cmds+=("dmn $name"); done <"$FX.bim"
shell g "${cmds[@]}"
awk -v RAW="$RAW" '
	BEGIN { FS = " "; getline hdr < RAW; n = split(hdr, h, " ")
		for (i = 7; i <= n; i++) { v = h[i]; sub(/_[^_]*$/, "", v); col[v] = i }
		while ((getline line < RAW) > 0) { split(line, f, " "); for (i = 7; i <= n; i++) g[f[2], i] = f[i] } }
	/^ *IID\tADDITIVE$/ { k++; next }
	/\t/ && k { split($0, p, "\t"); iid = p[1]; gsub(/ /, "", iid); val = p[2] == "<NA>" ? "NA" : p[2]
		if (p[1] ~ /^NUM_/) next
		seen++; w = g[iid, 6 + k]
		if (w != val) same[k] = 1
		if (w == "NA" ? val != "NA" : (val == "NA" || 2 - w != val)) other[k] = 1 }
	END { for (i = 1; i <= k; i++) if (same[i] && other[i]) { bad++; print "variant " i " differs" }
		if (!seen || bad) exit 1 }' g.out || fail "genotypes differ from PLINK"
[ "$(grep -c 'IID	ADDITIVE' g.out)" = 17 ] || fail "17 variant queries"

# The restricted forms leave out major homozygotes; NUM_0 is 0
shell r 'dmna rs1' 'dsia 1'
awk -F'\t' '/^NUM_0/ { if ($2 != 0) exit 1 }' r.out || fail "restricted NUM_0"
! grep -v '^NUM_' r.out | grep -qP '^ *\S+\t0$' || fail "a 0 genotype in a restricted listing"
grep -q $'^ *VARIANT\tP1$' r.out || fail "sample query header"

# A dataset of dosages holds no genotype calls: each genotype query says so
# and the shell goes on to the next command
printf '%s\n' 'dmna v1' 'dmi 1' 'dsia 1' 'dsn S1' 'sz' 'exit' |
	"$KORVAN" --dosage "$DATA/nocalls/fx.dose" --explore --out d >d.out 2>d.err
echo $? >d.rc
expect_rc d 0
plain d.err >d.msg
[ "$(grep -c 'The dataset holds no genotype calls, so there are no genotypes to show' d.msg)" = 4 ] \
	|| fail "the four genotype queries of a dosage dataset"
grep -qx $'N_VARIANT\t16' d.out || fail "the shell went on after the queries"

finish
