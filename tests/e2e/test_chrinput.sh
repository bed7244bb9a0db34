# Chromosome texts as files from the field hold them, and inputs that are no
# regular file (tests/data/chrom, made by make_fixture.py; oracle_plink.sh
# keeps PLINK 1.9's answers):
#  - every --chr form selects what PLINK 1.9 selects, from a .bim and from a
#    VCF: unplaced variants (0) and contigs, also those whose names begin
#    with a chromosome's number or letter (17_random, Y_random, MT_random,
#    chrM_x, Mito), are never selected;
#  - every export writes the chromosome codes PLINK 1.9 gives the variants
#    when it reads our .bed back (0 for unplaced variants and contigs);
#  - a .bed, a VCF (plain and BGZF) and the configuration file given as a
#    FIFO or a device are read, or refused with a message, never waited on;
#  - messages that name the file and the reason.
. "$(dirname "$0")/lib.sh"
C=$DATA/chrom
B="--bed $C/chrom"

# trun <name> <args...>: run, never longer than 20 s (a run that waits on a
# FIFO is ended and fails its expectations with status 124)
trun() {
	local name=$1; shift
	timeout 20 "$KORVAN" "$@" >"$name.out" 2>"$name.err" </dev/null
	echo $? >"$name.rc"
}
# feed <file> <fifo>: writes the file into the FIFO in the background; the
# writer gives up after 20 s when nobody opens the FIFO
feed() { timeout 20 sh -c 'cat "$1" >"$2"' sh "$1" "$2" & }

# --- --chr against PLINK 1.9 -------------------------------------------------
# plink_chr.txt: input|--chr value|variants PLINK 1.9 keeps (--allow-extra-chr)
while IFS='|' read -r inp sel want; do
	name=chr_${inp}_$(echo "$sel" | tr ',-' 'c_')
	case $inp in bed) in_args=$B ;; vcf) in_args="--vcf $C/chrom.vcf" ;; esac
	# shellcheck disable=SC2086
	run "$name" $in_args --chr "$sel" --makebed --out "$name"
	expect_rc "$name" 0
	got=$(cut -d' ' -f2 "$name.bim" 2>/dev/null | tr '\n' ' ' | sed 's/ $//')
	[ "$got" = "$want" ] || fail "$inp --chr $sel: kept [$got], PLINK 1.9 keeps [$want]"
done <"$C/plink_chr.txt"
# a contig is no chromosome a selection can name
run chrcontig $B --chr Y_random --makebed --out chrcontig
expect_rc chrcontig 1
[ "$(halt_msg chrcontig.err)" = "[Y_random] is invalid chromosome definition" ] ||
	fail "--chr Y_random: $(halt_msg chrcontig.err)"

# --- Exports: the chromosome codes PLINK 1.9 reads back ----------------------
# readback.bim: "code<TAB>variant" as PLINK 1.9 reads our .bed back; each
# export's chromosome column must give the same (names X, Y, XY, MT as
# their codes), for the .bed and for the VCF read as input
codes() { awk 'BEGIN { c["X"] = 23; c["Y"] = 24; c["XY"] = 25; c["MT"] = 26 }
	{ if ($1 in c) $1 = c[$1]; print $1 "\t" $2 }' | LC_ALL=C sort; }
LC_ALL=C sort "$C/readback.bim" >want.codes
for inp in bed vcf; do
	case $inp in bed) in_args=$B ;; vcf) in_args="--vcf $C/chrom.vcf" ;; esac
	# shellcheck disable=SC2086
	run "x$inp" $in_args --makebed --makeped --maketped --out "x$inp"
	# shellcheck disable=SC2086
	run "l$inp" $in_args --makelgen --out "l$inp"
	# shellcheck disable=SC2086
	run "m$inp" $in_args --makemerlin --out "m$inp"
	# shellcheck disable=SC2086
	run "v$inp" $in_args --makevcf --out "v$inp"
	# shellcheck disable=SC2086
	run "s$inp" $in_args --makebed --split --out "s$inp"
	for r in "x$inp" "l$inp" "m$inp" "v$inp" "s$inp"; do expect_rc "$r" 0; done
	for f in "x$inp.bim" "x$inp.map" "x$inp.tped" "l$inp.map" "m$inp.map" "v$inp.vcf" "s$inp.chrUn.bim"; do
		case $f in
		*.vcf) grep -v '^#' "$f" | awk '{ print $1, $3 }' | codes >got.codes ;;
		m*.map) tail -n +2 "$f" | codes >got.codes ;;
		s*) cat s$inp.chr*.bim | codes >got.codes ;;
		*) codes <"$f" >got.codes ;;
		esac
		cmp -s got.codes want.codes || fail "$inp -> $f: chromosome codes $(diff got.codes want.codes | grep '^<' | head -3 | tr '\n' ' ')"
	done
	# the VCF names each chromosome it holds in a contig line, 0 among them
	expect_has "v$inp.vcf" "##contig=<ID=0>"
	expect_lacks "v$inp.vcf" "##contig=<ID=Un>"
	# unplaced variants and contigs go to the chrUn set of --split, the Y
	# contig not to chrY
	[ "$(cut -d' ' -f2 "s$inp.chrUn.bim" | tr '\n' ' ')" = "v6 v7 v19 v20 v21 v22 v23 v24 v25 v26 v27 v28 " ] ||
		fail "$inp --split: chrUn holds $(cut -d' ' -f2 "s$inp.chrUn.bim" | tr '\n' ' ')"
	[ "$(cut -d' ' -f2 "s$inp.chrY.bim" | tr '\n' ' ')" = "v11 v12 " ] || fail "$inp --split: chrY holds $(cut -d' ' -f2 "s$inp.chrY.bim" | tr '\n' ' ')"
done
# the genotypes are the input's
cmp -s xbed.bed "$C/chrom.bed" || fail ".bed export of the .bed differs from it"
# what PLINK 1.9 and plink2 said when they read these exports back
for f in "bfile k" "file k" "tfile k" "lfile l" "vcf v.vcf"; do
	expect_has "$C/peer_readback.txt" "plink1.9 --$f: 28 variants, the chromosome codes of readback.bim, same genotypes"
done
expect_has "$C/peer_readback.txt" "plink2 --bgen b.bgen ref-first: 28 variants, the chromosome codes of readback.bim, same genotypes"
expect_has "$C/peer_readback.txt" "plink2 --gen g.gen ref-first: 28 variants, all on chromosome 0, same genotypes"

# --- Inputs that are no regular file -----------------------------------------
# A .bed FIFO is read once through its stream: the same fileset as the file
mkfifo fifo.bed && cp "$C/chrom.bim" fifo.bim && cp "$C/chrom.fam" fifo.fam || exit 1
feed "$C/chrom.bed" fifo.bed
trun fifobed --bed fifo.bed --makebed --out fifobed
expect_rc fifobed 0
cmp -s fifobed.bed "$C/chrom.bed" || fail "FIFO .bed: the exported .bed differs from the input"
# A VCF FIFO, plain and BGZF-compressed, reads as the file does
run vgz --vcf "$C/chrom.vcf" --makevcf --gz --out vgz
run vfile --vcf "$C/chrom.vcf" --freq --out vfile
for v in "$C/chrom.vcf" vgz.vcf.gz; do
	name=fifovcf$(basename "$v" | tr -dc a-z)
	rm -f fifo.vcf && mkfifo fifo.vcf || exit 1
	feed "$v" fifo.vcf
	trun "$name" --vcf fifo.vcf --freq --out "$name"
	expect_rc "$name" 0
	cmp -s "$name.founders.maf" vfile.founders.maf || fail "$name: frequencies differ from the file's"
done
# Readers that read their file twice refuse a FIFO before reading it (the
# writer is never opened, so it is ended here); a gzip one too, naming it
gzip -c "$C/chrom.bim" >gz.bim
for k in plain gz; do
	rm -f fifo2.bim && mkfifo fifo2.bim || exit 1
	case $k in plain) feed "$C/chrom.bim" fifo2.bim ;; gz) feed gz.bim fifo2.bim ;; esac
	trun "fifobim$k" --bed "$C/chrom.bed" --bim fifo2.bim --fam "$C/chrom.fam" --freq --out "fifobim$k"
	expect_rc "fifobim$k" 1
	[ "$(halt_msg "fifobim$k.err")" = "Input from [fifo2.bim] does not support rewind()" ] ||
		fail "fifobim$k: $(halt_msg "fifobim$k.err")"
	# a reader that did not open the FIFO leaves its writer waiting: open it
	timeout 5 cat fifo2.bim >/dev/null
done
# The configuration file beside the executable: a FIFO and a link to
# /dev/zero are refused at once, a file beyond 1 MiB too
for k in fifo zero big; do
	mkdir "cnf$k" && cp "$KORVAN" "cnf$k/korvan" || exit 1
	case $k in
	fifo) mkfifo "cnf$k/KORVAN.cnf" ;;
	zero) ln -s /dev/zero "cnf$k/KORVAN.cnf" ;;
	big) head -c 1100000 /dev/zero | tr '\0' '\n' >"cnf$k/KORVAN.cnf" ;;
	esac
	timeout 20 "cnf$k/korvan" $B --freq --out "cnf$k/o" >"cnf$k.out" 2>"cnf$k.err" </dev/null
	echo $? >"cnf$k.rc"
	expect_rc "cnf$k" 1
done
[ "$(halt_msg cnffifo.err)" = "Configuration file [$PWD/cnffifo/KORVAN.cnf] is not a regular file (a FIFO, a device or a folder), it is not read: replace it by a text file of options or remove it" ] ||
	fail "cnf FIFO: $(halt_msg cnffifo.err)"
[ "$(halt_msg cnfzero.err)" = "Configuration file [$PWD/cnfzero/KORVAN.cnf] is not a regular file (a FIFO, a device or a folder), it is not read: replace it by a text file of options or remove it" ] ||
	fail "cnf /dev/zero: $(halt_msg cnfzero.err)"
[ "$(halt_msg cnfbig.err)" = "Configuration file [$PWD/cnfbig/KORVAN.cnf] holds [1100000] bytes, more than the [1048576] a file of options may hold" ] ||
	fail "cnf of 1.1 MB: $(halt_msg cnfbig.err)"
# an options file without line ends is read only to its bound; one of
# zeros stops at its first block
trun runaszero --runas /dev/zero --out runaszero
expect_rc runaszero 1
[ "$(halt_msg runaszero.err)" = "[Option] file [/dev/zero] have invalid data [a zero byte, which no text line holds] in line [1]" ] ||
	fail "--runas /dev/zero: $(halt_msg runaszero.err)"
yes x | tr -d '\n' | head -c 5000000 >noeol.opt
trun runasnoeol --runas noeol.opt --out runasnoeol
expect_rc runasnoeol 1
[ "$(halt_msg runasnoeol.err)" = "Line [1] of [noeol.opt] is longer than [4194304] bytes: not a text file of lines" ] ||
	fail "--runas without line ends: $(halt_msg runasnoeol.err)"

# --- Messages that name the file and the reason --------------------------------
: >empty.fam
mkdir alist
LONG=$(printf '%0100000d' 0)
NAME300=$(printf 'n%.0s' $(seq 300))
while IFS='|' read -r name msg; do
	case $name in
	emptyfam) trun "$name" $B --fam empty.fam --freq --out "$name" ;;
	dirselvar) trun "$name" $B --selvariant alist --freq --out "$name" ;;
	dirremsamp) trun "$name" $B --remsamp alist --freq --out "$name" ;;
	dirincrange) trun "$name" $B --incrange alist --freq --out "$name" ;;
	longout) trun "$name" $B --freq --out "$LONG" ;;
	longname) trun "$name" $B --freq --out "$NAME300" ;;
	esac
	expect_rc "$name" 1
	got=$(halt_msg "$name.err")
	[ "$got" = "$msg" ] || fail "$name: message [$(echo "$got" | cut -c1-300)], expected [$msg]"
done <<EOF
emptyfam|[FAM file] file [empty.fam] holds no sample (no sample line), there is nothing to analyse
dirselvar|[Variant inclusion list file] [alist] is a folder, not a list file: give a list file, or the list itself with its items joined by commas
dirremsamp|[Sample removal list file] [alist] is a folder, not a list file: give a list file, or the list itself with its items joined by commas
dirincrange|[Variant selection range list file] [alist] is a folder, not a list file: give a list file, or the list itself with its items joined by commas
longout|Output prefix [$(printf '%0100d' 0)...] is too long: it has [100000] characters, a path of an output may have at most [4091] (a file name of it at most [255])
longname|Failed to open log file [$NAME300.log]: File name too long
EOF
wait
finish
