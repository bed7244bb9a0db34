# The question wizard (--interactive) on piped answers: the questions go to
# standard output, the answers become options and the run goes on with
# them; the end of input stops the run with status 1.
. "$(dirname "$0")/lib.sh"
FX=$DATA/plink/fx

# wiz <name> <answers> <args...>
wiz() {
	local name=$1 answers=$2; shift 2
	printf '%s' "$answers" | "$KORVAN" --interactive "$@" >"$name.out" 2>"$name.err"
	echo $? >"$name.rc"
}

# BED fileset (a wrong path first), no covariates, a MAF filter, the
# missingness lists, the score test
wiz a "3
nosuch
$FX
n
y
1
2
n
<0.05
1
12
9
" --out a --miss
expect_rc a 0
expect_has a.out "*** Enter the type of data you will use"
expect_has a.out " 3 : BED file format"
expect_has a.err "Given path [nosuch] is not valid, re-enter path"
expect_has a.err "Data file loaded [12 sample(s)/"
expect_file a.variant.miss.lst
expect_has a.err "successfully complete"

# The same run without the wizard gives the same variant table
run b --bed "$FX" --filmaf "<0.05" --out b --miss
expect_rc b 0
# (the MAF filter takes rs16, without a minor allele, and rs10 on Y, whose
# males' calls carry none)
expect_has a.err "[12 sample(s)/15 variant(s)]"
cmp -s a.variant.miss.lst b.variant.miss.lst || fail "wizard run differs from the typed options"

# The analysis menu offers the gene-gene and the export dialogues (items 10
# and 11): quick epistasis and a binary export from the wizard, as typed
wiz gx "3
$FX
n
n
10
3
11
2
9
" --out gx
expect_rc gx 0
expect_has gx.out " 10 : Gene-gene interaction analysis"
expect_has gx.out " 11 : Export the dataset in another format"
expect_has gx.out "*** Select GxG test to perform"
expect_has gx.out "*** Select the format of recode"
expect_file gx.qepi.res
expect_file gx.bed
run gy --bed "$FX" --quickepi --makebed --out gy
cmp -s gx.qepi.res gy.qepi.res || fail "wizard quick epistasis differs from the typed options"
cmp -s gx.bed gy.bed || fail "wizard export differs from the typed options"

# End of input: status 1, no dataset read
wiz eof "3
" --out eof
expect_rc eof 1
expect_lacks eof.err "Data file loaded"

# An option typed and chosen again
wiz dup "3
$FX
" --bed "$FX" --out dup
expect_rc dup 1
expect_has dup.err "Option [--bed] allocated twice, check the command line!"

finish
