# Sourced by the BLAS benchmarks: installs the build dependencies, Google
# Benchmark and OpenBLAS when missing, and prints the processor's vector
# features (the kernel kind follows from them).
bash "$ROOT/scripts/deps.sh"
need=()
for p in libbenchmark-dev libopenblas-dev; do
	dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
	SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
	$SUDO apt-get update && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${need[@]}" </dev/null
fi
export KORVAN_CPU_FEATURES="$(grep -m1 '^flags' /proc/cpuinfo | tr ' ' '\n' | grep -x -E 'sse2|avx|avx2|fma|avx512f' | tr '\n' ' ')"
echo "processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores"
echo "vector features: $KORVAN_CPU_FEATURES"
