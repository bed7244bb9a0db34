// Times one run_QUINTAR fit and one do_GeSCA fit on the data written by
// bench/pathfit_numpy.py (raw float64: genes x samples, then the phenotype),
// single-threaded, best of 7, from the seeded start the numpy peer also uses.
// Usage: bench_pathfit data.bin samples pathways genes-per-pathway
#include "analyses/gesca.h"
#include "analyses/quintar.h"
#include "global/common.h"
#include "global/option.h"
#include "utils/random.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace PRAXEL;

int main(int argc, char** argv)
{
	connectUtils();
	if (argc < 5) return 2;
	const uint32_t N = atoi(argv[2]), K = atoi(argv[3]), Gp = atoi(argv[4]), G = K * Gp;
	std::vector<double> V((size_t)(G + 1) * N);
	FILE* H = fopen(argv[1], "rb");
	if (!H || fread(V.data(), sizeof(double), V.size(), H) != V.size()) return 3;
	fclose(H);
	cStdMatrix X(G, N), Y(1, N), Z(G + 1, N);
	for (uint32_t g = 0; g <= G; g++)
		for (uint32_t i = 0; i < N; i++) {
			double v = V[(size_t)g * N + i];
			Z[g][i] = v;
			if (g < G) X[g][i] = v;
			else Y[0][i] = v;
		}
	vvInt32 pw(K);
	vStr names;
	mPathwayGenes map;
	for (uint32_t p = 0; p < K; p++) {
		names.push_back("P" + std::to_string(p));
		for (uint32_t j = 0; j < Gp; j++) {
			pw[p].push_back(p * Gp + j);
			map[names[p]].push_back("g");
		}
	}
	OPTION()->R_prothr = 1e-4;	/* the default of --prothr */
	vvInt32 link(1, std::vector<int32_t>(K, 1));
	/* GeSCA: pathway components, the phenotype component, paths to it */
	const uint32_t n = K + 1;
	cStdMatrix W0(n, G + 1), B0(n, n), C0(0, n);
	std::vector<std::vector<int>> wpat(n), cpat;
	std::vector<int> bpat;
	for (uint32_t p = 0; p < K; p++) {
		for (int32_t g : pw[p]) { W0[p][g] = 99; wpat[p].push_back(g); }
		B0[K][p] = 99;
		bpat.push_back(K * n + p);
	}
	W0[K][G] = 1.0;
	double R_q = 1e30, R_g = 1e30;
	int N_it = 0;
	unsigned N_sw = 0;
	std::vector<double> Ra_coef(K), Ra_w(G);
	for (int r = 0; r < 7; r++) {
		cKorvanRandom::changeSeed(7);
		auto t0 = std::chrono::steady_clock::now();
		double R_dev;
		N_it = run_QUINTAR(1.0, 1.0, X, Y, link, N, { 1 }, G, names, map, pw, Ra_coef.data(),
			Ra_w.data(), &R_dev, 200);
		auto t1 = std::chrono::steady_clock::now();
		cKorvanRandom::changeSeed(7);
		_xGeSCAres X_res;
		N_sw = do_GeSCA(1, 1, 1.0, 1.0, Z, W0, B0, C0, wpat, bpat, cpat, &X_res, G + 1, n);
		auto t2 = std::chrono::steady_clock::now();
		R_q = std::min(R_q, std::chrono::duration<double, std::milli>(t1 - t0).count());
		R_g = std::min(R_g, std::chrono::duration<double, std::milli>(t2 - t1).count());
	}
	printf("quintar %.3f %d\ngesca %.3f %u\n", R_q, N_it, R_g, N_sw);
	return 0;
}
