// Times the GeSCA permutation run (observed fit + --nperm permutations) and
// one default two-penalty QUINTAR penalty search (--cv 5) on the data
// written by bench/pathfit_numpy.py, with the given thread count.
// Usage: bench_pathperm data.bin samples pathways genes-per-pathway threads nperm
#include "analyses/pathway_perm.h"
#include "global/common.h"
#include "global/option.h"
#include "global/worker.h"
#include "input/permute.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace PRAXEL;

// Reads a gene matrix and a phenotype from a raw file, cuts the genes into equal consecutive
// pathways and prints the wall time in seconds of two pathway computations run one after the
// other. Options, thread pool and seeds are set before the first clock reading, so setup stays out
// of both times. Output of the run is directed to a temporary directory that is removed at the
// end. Too few arguments return 2, an unopened or short file 3.
int main(int argc, char** argv)
{
	connectUtils();
	if (argc < 7) return 2;
	const uint32_t N = atoi(argv[2]), K = atoi(argv[3]), Gp = atoi(argv[4]), G = K * Gp;
	const int N_thr = atoi(argv[5]);
	const uint32_t N_perm = atoi(argv[6]);
	std::vector<double> V((size_t)(G + 1) * N);
	FILE* H = fopen(argv[1], "rb");
	if (!H || fread(V.data(), sizeof(double), V.size(), H) != V.size()) return 3;
	fclose(H);
	cStdMatrix X(G, N), Y(1, N), S(G, K);
	for (uint32_t g = 0; g <= G; g++)
		for (uint32_t i = 0; i < N; i++) {
			double v = V[(size_t)g * N + i];
			if (g < G) X[g][i] = v;
			else Y[0][i] = v;
		}
	vvInt32 pw(K);
	vStr pwNames, genes, latent, manifest;
	mPathwayGenes map;
	std::vector<std::vector<int>> wpat(K);
	for (uint32_t g = 0; g < G; g++) genes.push_back("g" + std::to_string(g));
	for (uint32_t p = 0; p < K; p++) {
		pwNames.push_back("P" + std::to_string(p));
		for (uint32_t j = 0; j < Gp; j++) {
			// Pathways do not overlap: with 5 genes each, gene 3 of pathway 2 is row 13. pw, wpat,
			// S and map all hold this one membership and must change together.
			uint32_t g = p * Gp + j;
			pw[p].push_back(g);
			wpat[p].push_back(g);
			S[g][p] = 99;
			map[pwNames[p]].push_back(genes[g]);
		}
	}
	latent = pwNames;
	manifest = genes;
	char S_tmpl[] = "/tmp/korvan_bench_ppXXXXXX";
	std::string S_out = std::string(mkdtemp(S_tmpl)) + "/res";
	// The option keeps a pointer into S_out's buffer, so the string must stay alive and unmodified
	// while the runs use it.
	OPTION()->S_out = &S_out[0];
	OPTION()->R_prothr = 1e-4;
	OPTION()->N_promaxiter = 100;
	OPTION()->N_seed = 7;
	OPTION()->assign("cv", "5", 1);
	OPTION()->N_cv = 5;
	if (N_thr > 1) WORKER()->init(N_thr);
	OPTION()->N_thread = N_thr > 1 ? WORKER()->getThreadCount() : 1;
	shareUtilSettings();
	srand(7);

	// Built before t0, so constructing the permuter is not timed.
	cSimplePermuter C_perm(Y[0], N, NULL, 0, N_perm);
	std::vector<int> gg;
	auto t0 = std::chrono::steady_clock::now();
	gescaPermRun(NULL, &C_perm, 1, N_perm, Y, X, S, latent, wpat, gg, 1.0, 1.0, manifest);
	auto t1 = std::chrono::steady_clock::now();
	vvInt32 link(1, std::vector<int32_t>(K, 1));
	double g = 0, p = 0;
	optLambda_QUINTAR(NULL, X, Y, link, { 1 }, G, genes, pwNames, map, pw, &g, &p);
	auto t2 = std::chrono::steady_clock::now();
	printf("gesca_perm %.3f\nquintar_search %.3f\n",
		std::chrono::duration<double>(t1 - t0).count(),
		std::chrono::duration<double>(t2 - t1).count());
	// Dropping the last 4 characters removes "/res" and leaves the directory that mkdtemp made.
	std::string S_cmd = "rm -rf '" + S_out.substr(0, S_out.size() - 4) + "'";
	if (system(S_cmd.c_str())) {}
	WORKER()->clear();
	return 0;
}
