#!/usr/bin/env bash
# Family and relatedness single-variant tests against their peers, on
# seeded filesets:
#  - korvan --tdt and --sdt on N_TRIOS trios (bench/make_trios.py) against
#    plink1.9 --tdt on one thread (plink's TDT has no threads); korvan on
#    one thread and on THREADS threads;
#  - korvan --qls (main thread by design) under --indep on a simulated
#    case-control fileset (plink1.9 --simulate) against plink2 --glm
#    --threads 1 on the same data.  The relatedness inverse is not part of
#    the --indep run; the load alone (a run without a test) is printed so
#    that each test's own cost is the difference.
#
# Usage: bash bench/run_tdt.sh [threads=4] [reps=3] [trios=1667] [variants=100000] [qls samples=5000]
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-4}
REPS=${2:-3}
NTRIO=${3:-1667}
NVRT=${4:-100000}
NQLS=${5:-5000}

WORK=${BENCH_DIR:-build/bench_tdt}
. bench/lib.sh
bench_prepare
bench_prepare_plink2
if [ ! -f "$WORK/trio.bed" ] || [ "$(cat "$WORK/trio.size" 2>/dev/null)" != "$NTRIO $NVRT" ]; then
	/usr/bin/python3 bench/make_trios.py "$WORK/trio" "$NTRIO" "$NVRT"
	echo "$NTRIO $NVRT" >"$WORK/trio.size"
fi
bench_simulate "$NQLS" "$NVRT"

K=./build/korvan
read -r PT _ < <(best plink1.9 --bfile "$WORK/trio" --tdt --threads 1 --out "$WORK/p_tdt")
read -r KL1 _ < <(best $K --bed "$WORK/trio.bed" --thread 1 --out "$WORK/k_load")
read -r KLn _ < <(best $K --bed "$WORK/trio.bed" --thread "$THREADS" --out "$WORK/k_load")
read -r KT1 _ < <(best $K --bed "$WORK/trio.bed" --tdt --thread 1 --out "$WORK/k_tdt1")
read -r KTn _ < <(best $K --bed "$WORK/trio.bed" --tdt --thread "$THREADS" --out "$WORK/k_tdtn")
read -r KS1 _ < <(best $K --bed "$WORK/trio.bed" --sdt --thread 1 --out "$WORK/k_sdt1")
read -r KSn _ < <(best $K --bed "$WORK/trio.bed" --sdt --thread "$THREADS" --out "$WORK/k_sdtn")
cmp -s "$WORK/k_tdt1.tdt.res" "$WORK/k_tdtn.tdt.res" || echo "WARNING: TDT tables differ between thread counts"

read -r P2 _ < <(best plink2 --bfile "$WORK/sim" --glm allow-no-covars --threads 1 --out "$WORK/p_glm")
read -r KQ _ < <(best $K --bed "$WORK/sim.bed" --qls --indep --thread 1 --out "$WORK/k_qls")
read -r KQL _ < <(best $K --bed "$WORK/sim.bed" --thread 1 --out "$WORK/k_qload")

echo "trios: $NTRIO ($((3 * NTRIO)) samples) x $NVRT variants; qls: $NQLS samples x $NVRT variants; best of $REPS runs"
peer_versions
printf "plink1.9 --tdt (1 thread)        : %6.2f s\n" "$PT"
printf "korvan --tdt   1 thread          : %6.2f s (load %.2f s)  ratio %s\n" "$KT1" "$KL1" "$(ratio "$KT1" "$PT")"
printf "korvan --tdt   %2d threads        : %6.2f s (load %.2f s)  ratio %s\n" "$THREADS" "$KTn" "$KLn" "$(ratio "$KTn" "$PT")"
printf "korvan --sdt   1 thread          : %6.2f s  ratio %s\n" "$KS1" "$(ratio "$KS1" "$PT")"
printf "korvan --sdt   %2d threads        : %6.2f s  ratio %s\n" "$THREADS" "$KSn" "$(ratio "$KSn" "$PT")"
printf "plink2 --glm --threads 1         : %6.2f s\n" "$P2"
printf "korvan --qls --indep (main)      : %6.2f s (load %.2f s, loop %.2f s)  ratio %s\n" "$KQ" "$KQL" \
	"$(awk -v a="$KQ" -v b="$KQL" 'BEGIN { printf "%.2f", a - b }')" "$(ratio "$KQ" "$P2")"
