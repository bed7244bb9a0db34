// BOOST pair screen, log-linear fit and quick epistasis test (see
// analyses/boost.h).
#include "analyses/boost.h"
#include "analyses/ldpack.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/option.h"
#include "global/worker.h"
#include "utils/chrom.h"
#include "utils/numfmt.h"
#include "output/exporter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>

namespace PRAXEL {

static uint64_t N_qepiRoundPairs = 0;

void setEpiRoundPairs(uint64_t N_pairs)
{
	N_qepiRoundPairs = N_pairs;
}

std::vector<double> boostKlnK(uint32_t N_max)
{
	std::vector<double> R(N_max + 2, 0.0);
	for (uint32_t k = 2; k <= N_max + 1; k++) R[k] = k * std::log((double)k);
	return R;
}

double boostMarginal(const uint32_t* Na_m)
{
	double N = 0, Na_y[2] = { 0, 0 }, R = 0;
	for (int g = 0; g < 3; g++) {
		Na_y[0] += Na_m[g];
		Na_y[1] += Na_m[3 + g];
	}
	N = Na_y[0] + Na_y[1];
	if (!(N > 0)) return 0;
	for (int g = 0; g < 3; g++) {
		double t = (double)Na_m[g] + Na_m[3 + g];
		for (int y = 0; y < 2; y++) {
			double c = Na_m[3 * y + g];
			if (c > 0) R += c * std::log(c * N / (t * Na_y[y]));
		}
	}
	return 2 * R;
}

/* Two-way margins of a table */
struct xMargins {
	uint32_t	ij[9], ik[6], jk[6], i[3], j[3], k[2], N;
};

static inline void margins(const uint32_t* n, xMargins& M)
{
	std::memset(&M, 0, sizeof(M));
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 3; j++)
			for (int k = 0; k < 2; k++) {
				uint32_t c = n[(3 * i + j) * 2 + k];
				M.ij[3 * i + j] += c;
				M.ik[2 * i + k] += c;
				M.jk[2 * j + k] += c;
			}
	for (int i = 0; i < 3; i++) M.i[i] = M.ik[2 * i] + M.ik[2 * i + 1];
	for (int j = 0; j < 3; j++) M.j[j] = M.jk[2 * j] + M.jk[2 * j + 1];
	M.k[0] = M.ik[0] + M.ik[2] + M.ik[4];
	M.k[1] = M.ik[1] + M.ik[3] + M.ik[5];
	M.N = M.k[0] + M.k[1];
}

double boostScreen(const uint32_t* n, const double* L)
{
	xMargins M;
	margins(n, M);
	if (!M.N) return -KORVAN_INF;
	/* With p = n / N and the approximation q = (n_ij / n_j)(n_jk / n_k)
	 * (n_ik / n_i): 2N (sum p ln p - sum p ln q + ln sum q), where every
	 * sum of n ln(margin) is a sum of k ln k over that margin */
	double R_nlnn = 0;
	for (int c = 0; c < BOOST_CELLS; c++) R_nlnn += L[n[c]];
	double R_nlnq = 0;
	for (int c = 0; c < 9; c++) R_nlnq += L[M.ij[c]];
	for (int c = 0; c < 6; c++) R_nlnq += L[M.ik[c]] + L[M.jk[c]];
	for (int c = 0; c < 3; c++) R_nlnq -= L[M.i[c]] + L[M.j[c]];
	R_nlnq -= L[M.k[0]] + L[M.k[1]];
	double Ra_ii[3], Ra_ij[3], Ra_ik[2];
	for (int c = 0; c < 3; c++) {
		Ra_ii[c] = M.i[c] ? 1.0 / M.i[c] : 0;
		Ra_ij[c] = M.j[c] ? 1.0 / M.j[c] : 0;
	}
	for (int c = 0; c < 2; c++) Ra_ik[c] = M.k[c] ? 1.0 / M.k[c] : 0;
	double R_eta = 0;
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 3; j++) {
			double R_a = (double)M.ij[3 * i + j] * Ra_ij[j] * Ra_ii[i];
			for (int k = 0; k < 2; k++)
				R_eta += R_a * (double)M.jk[2 * j + k] * M.ik[2 * i + k] * Ra_ik[k];
		}
	return 2 * (R_nlnn - L[M.N] - R_nlnq) + 2.0 * M.N * std::log(R_eta);
}

double boostLogLinear(const uint32_t* n)
{
	xMargins M;
	margins(n, M);
	if (!M.N) return KORVAN_NAN;
	double mu[BOOST_CELLS], mu0[BOOST_CELLS];
	for (int c = 0; c < BOOST_CELLS; c++) {
		mu[c] = 1;
		mu0[c] = 0;
	}
	double R_diff = BOOST_CELLS;
	while (R_diff > 0.001) {
		std::memcpy(mu0, mu, sizeof(mu));
		/* Genotype-pair margin */
		for (int c = 0; c < 9; c++) {
			double s = mu[2 * c] + mu[2 * c + 1];
			double f = s > 0 ? M.ij[c] / s : 0;
			mu[2 * c] *= f;
			mu[2 * c + 1] *= f;
		}
		/* First variant by status */
		for (int i = 0; i < 3; i++)
			for (int k = 0; k < 2; k++) {
				double s = 0;
				for (int j = 0; j < 3; j++) s += mu[(3 * i + j) * 2 + k];
				double f = s > 0 ? M.ik[2 * i + k] / s : 0;
				for (int j = 0; j < 3; j++) mu[(3 * i + j) * 2 + k] *= f;
			}
		/* Second variant by status */
		for (int j = 0; j < 3; j++)
			for (int k = 0; k < 2; k++) {
				double s = 0;
				for (int i = 0; i < 3; i++) s += mu[(3 * i + j) * 2 + k];
				double f = s > 0 ? M.jk[2 * j + k] / s : 0;
				for (int i = 0; i < 3; i++) mu[(3 * i + j) * 2 + k] *= f;
			}
		R_diff = 0;
		for (int c = 0; c < BOOST_CELLS; c++) R_diff += std::fabs(mu[c] - mu0[c]);
	}
	double S = M.N, s = 0, R_eta = 0;
	for (int c = 0; c < BOOST_CELLS; c++) {
		double p = n[c] / S, f = mu[c] / S;
		if (p > 0) s += p * std::log(p);
		if (f > 0) {
			R_eta += f;
			s -= p * std::log(f);
		}
	}
	return 2 * S * (s + std::log(R_eta));
}

double boostOddsZ(const uint32_t* n)
{
	double Ra_lor[2], Ra_v[2];
	for (int y = 0; y < 2; y++) {
		uint64_t A11 = 0, A12 = 0, A21 = 0, A22 = 0;
		for (int i = 0; i < 3; i++)
			for (int j = 0; j < 3; j++) {
				uint64_t c = n[(3 * i + j) * 2 + y];
				A11 += (2 - i) * (2 - j) * c;
				A12 += (2 - i) * j * c;
				A21 += i * (2 - j) * c;
				A22 += i * j * c;
			}
		if (!A11 || !A12 || !A21 || !A22) return KORVAN_NAN;
		Ra_lor[y] = std::log((double)A11 * (double)A22 / ((double)A12 * (double)A21));
		Ra_v[y] = 1.0 / A11 + 1.0 / A12 + 1.0 / A21 + 1.0 / A22;
	}
	return (Ra_lor[0] - Ra_lor[1]) / std::sqrt(Ra_v[0] + Ra_v[1]);
}

/* The pair's 18 cells from the case and control planes */
static inline void pairCells(const cLdPack& P_case, const cLdPack& P_ctrl, uint32_t a, uint32_t b,
	uint32_t* n)
{
	xPairTable X_t;
	P_case.table(a, b, X_t);
	for (int c = 0; c < 9; c++) n[2 * c] = X_t.n[c / 3][c % 3];
	P_ctrl.table(a, b, X_t);
	for (int c = 0; c < 9; c++) n[2 * c + 1] = X_t.n[c / 3][c % 3];
}

/* ---- the pair screen on the pool ---- */

struct xKept {
	uint32_t	a, b;
	double		R_stat;
};

/* Quick-test tallies of one thread (or the joined ones) */
struct xQepiTally {
	std::vector<uint32_t>	Na_total, Na_sig, Na_best;
	std::vector<double>		Ra_best;
	void reset(uint32_t V) {
		Na_total.assign(V, 0);
		Na_sig.assign(V, 0);
		Na_best.assign(V, 0);
		Ra_best.assign(V, 0.0);
	}
	/* A z of partner w for variant v; ties keep the earlier partner */
	void best(uint32_t v, uint32_t w, double z) {
		if (z > Ra_best[v] || std::isnan(Ra_best[v])) {
			Ra_best[v] = z;
			Na_best[v] = w;
		}
	}
};

struct xBoostThread {
	std::vector<xKept>	Xa_kept;
	cRowText			Sa_rows[2];	/* the rows of a round, two rounds in turn */
	xQepiTally			X_q;
};

struct xBoostJob {
	const cLdPack*				Cp_case;
	const cLdPack*				Cp_ctrl;
	const double*				Ra_klk;
	const std::vector<std::string>*	Sa_key;	/* "CHR\tNAME\tPOS" of each variant */
	const std::vector<char>*	Ba_first;	/* screened as a first variant */
	std::vector<uint32_t>		Na_bound;	/* first variants of the ranges */
	std::vector<xBoostThread>	Xa_thr;
	uint32_t					V;
	double						R_thr;
	bool						B_qepi;
	uint64_t					N_pairs;	/* pairs to screen, for progress */
	std::atomic<uint64_t>		N_done;		/* pairs started, for progress */
	int							N_set;		/* the texts this round fills */
};

/* A round of "qepi.res" rows to write, in thread order */
struct xQepiWrite {
	cExporter*					Cp_q;
	std::vector<xBoostThread>*	Xp_thr;
	int							N_set;
};

static void* qepiWriteRound(void* Vp)
{
	xQepiWrite& W = *(xQepiWrite*)Vp;
	for (xBoostThread& T : *W.Xp_thr) {
		cRowText& S = T.Sa_rows[W.N_set];
		if (!S.empty()) W.Cp_q->write(S.data(), (uint32_t)S.size());
		S.clear();
	}
	return NULL;
}

/* Row count above which the quick epistasis test warns about its output
 * size */
static const uint64_t BOOST_ROWS_WARN = 100000000ull;

static void boostRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xBoostJob& X = *(xBoostJob*)Vp;
	xBoostThread& T = X.Xa_thr[N_thr];
	uint32_t n[BOOST_CELLS];
	for (uint32_t a = X.Na_bound[N_s]; a < X.Na_bound[N_e]; a++) {
		if (!(*X.Ba_first)[a]) continue;
		/* Progress within a round, from one thread, every 64 variants */
		uint64_t N_now = X.N_done.fetch_add(X.V - 1 - a, std::memory_order_relaxed) + (X.V - 1 - a);
		if (N_thr == 0 && a % 64 == 0)
			__notice(0, NULL, "[%llu/%llu] variant pairs screened...\r", (unsigned long long)N_now,
				(unsigned long long)X.N_pairs);
		for (uint32_t b = a + 1; b < X.V; b++) {
			pairCells(*X.Cp_case, *X.Cp_ctrl, a, b, n);
			if (X.B_qepi) {
				double z = std::fabs(boostOddsZ(n));
				if (!std::isnan(z)) {
					T.X_q.Na_total[a]++;
					T.X_q.Na_total[b]++;
					if (z >= 0.01) {
						T.X_q.Na_sig[a]++;
						T.X_q.Na_sig[b]++;
						const std::string& S_a = (*X.Sa_key)[a];
						const std::string& S_b = (*X.Sa_key)[b];
						/* the row written in place at the end of the thread's
						 * text */
						cRowText& S_rows = T.Sa_rows[X.N_set];
						char* p = S_rows.room(S_a.size() + S_b.size() + 2 * NUMFMT_REAL + 68);
						p = cRowText::put(p, S_a);
						*p++ = '\t';
						p = cRowText::put(p, S_b);
						*p++ = '\t';
						p = fmtRealNARoom(p, z);
						*p++ = '\t';
						p = fmtRealNARoom(p, std::erfc(z * M_SQRT1_2));
						*p++ = '\n';
						S_rows.commit(p);
					}
					T.X_q.best(a, b, z);
					T.X_q.best(b, a, z);
				}
			}
			double R_t = boostScreen(n, X.Ra_klk);
			if (R_t > X.R_thr) T.Xa_kept.push_back({ a, b, R_t });
		}
	}
}

struct xFitJob {
	const cLdPack*	Cp_case;
	const cLdPack*	Cp_ctrl;
	xKept*			Xa_kept;
	double*			Ra_z;
};

static void fitRange(int, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xFitJob& X = *(xFitJob*)Vp;
	uint32_t n[BOOST_CELLS];
	for (uint32_t j = N_s; j < N_e; j++) {
		pairCells(*X.Cp_case, *X.Cp_ctrl, X.Xa_kept[j].a, X.Xa_kept[j].b, n);
		X.Xa_kept[j].R_stat = boostLogLinear(n);
		X.Ra_z[j] = boostOddsZ(n);
	}
}

cBoostAnalysis::cBoostAnalysis(cIO* Cp_inpIO) : cAnalysis(Cp_inpIO) {}

void cBoostAnalysis::run()
{
	const char* S_fn = "cBoostAnalysis::run";
	cOption* Cp_o = OPTION();
	uint32_t S = Cp_IO->sizeSample(), V = Cp_IO->sizeVariant();
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	bool B_anno = Cp_o->isAssigned("annogene");
	bool B_indel = OPT_ENABLED(indel) != 0;
	bool B_qepi = OPT_ENABLED(quickepi) != 0;

	/* Status of the first phenotype: -9 neither, 0 control, else case.
	 * Only the first phenotype is analysed, so only it is checked */
	if (!Cp_IO->sizePheno()) __halt("cBoostAnalysis", "[%d]th phenotype have no case or no control!", 0);
	/* A quantitative phenotype has no cases and controls to tabulate: every
	 * value but 0 would count as a case */
	if (Cp_IO->getIsContPheno() && Cp_IO->getIsContPheno()[0]) {
		const std::vector<_xPheno>& Xa_p = Cp_IO->getPhenoInfo();
		__halt("cBoostAnalysis", "%s needs a dichotomous phenotype, but the first phenotype [%s] is continuous",
			B_qepi && !Cp_o->isAssigned("boost") ? "--quickepi" : "--boost", Xa_p.empty() ? "PHENOTYPE" :
			Xa_p[0].S_name.c_str());
	}
	const double* Ra_y = Cp_IO->getPhenotypes()[0];
	std::vector<char> Ba_case(S + 1, 0), Ba_ctrl(S + 1, 0);
	uint32_t N_case = 0, N_ctrl = 0;
	for (uint32_t i = 0; i < S; i++) {
		if (Ra_y[i] == KORVAN_NA_REAL) continue;
		if (Ra_y[i] == 0) Ba_ctrl[i] = 1, N_ctrl++;
		else Ba_case[i] = 1, N_case++;
	}
	if (!N_case || !N_ctrl) __halt("cBoostAnalysis", "[%d]th phenotype have no case or no control!", 0);
	cLdPack P_case(Cp_IO, Ba_case.data()), P_ctrl(Cp_IO, Ba_ctrl.data());
	std::vector<double> Ra_klk = boostKlnK(N_case + N_ctrl);

	/* Marginal statistics over each variant's own complete table */
	std::vector<double> Ra_marg(V + 1, 0.0);
	std::string S_head = B_anno ? "CHR\tVARIANT\tPOS\tALT\tANNOT" : "CHR\tVARIANT\tPOS\tALT";
	{
		cExporter* Cp_m = cExporter::summon("boost.marginal.res");
		Cp_m->put((S_head + "\tASSOC\n").c_str());
		std::string S_row;
		for (uint32_t v = 0; v < V; v++) {
			const cLdPack* Pa[2] = { &P_case, &P_ctrl };
			uint32_t Na_m[6];
			for (int y = 0; y < 2; y++) {
				Na_m[3 * y + 1] = Pa[y]->count1(v);
				Na_m[3 * y + 2] = Pa[y]->count2(v);
				Na_m[3 * y] = Pa[y]->count(v) - Na_m[3 * y + 1] - Na_m[3 * y + 2];
			}
			Ra_marg[v] = boostMarginal(Na_m);
			S_row.clear();
			appendVariantCols(S_row, Xa_v[v], B_anno, B_indel);
			appendf(S_row, "\t%g\n", Ra_marg[v]);
			Cp_m->put(S_row.c_str());
		}
		delete Cp_m;
	}
	double R_thr = Cp_o->isAssigned("thrboost") ? OPT_REAL(thrboost) : std::atof(Cp_o->getDefVal("thrboost"));

	cExporter* Cp_q = nullptr;
	xQepiTally X_q;
	if (B_qepi) {
		X_q.reset(V);
		Cp_q = cExporter::summon("qepi.res");
		Cp_q->put("CHR1\tVARIANT1\tPOS1\tCHR2\tVARIANT2\tPOS2\tSTAT_QEPI\tP_QEPI\n");
		LOGoutput(S_fn, "Quick epistasis result is exported to [%s.qepi.res]\n", OPT_STRING(out));
	}
	__notice(1, S_fn, "[GxG] Combination calculation [%d choose 2] combinations...\n", (int)V);

	/* A variant without a minor allele over all samples starts no pair */
	_xMaf* Xa_maf = Cp_IO->getMAF();
	std::vector<char> Ba_first(V + 1, 0);
	for (uint32_t v = 0; v < V; v++)
		Ba_first[v] = Xa_maf && std::min(Xa_maf[v].N_mac, Xa_maf[v].N_allele - Xa_maf[v].N_mac) > 0;
	/* Pairs to screen; the quick epistasis test writes a row for nearly
	 * every one, so its size is announced before the run */
	uint64_t N_pairs = 0;
	for (uint32_t v = 0; v + 1 < V; v++)
		if (Ba_first[v]) N_pairs += V - 1 - v;
	if (B_qepi) {
		__notice(1, S_fn, "Up to [%llu] rows will be written to qepi.res\n", (unsigned long long)N_pairs);
		if (N_pairs > BOOST_ROWS_WARN)
			LOGwarn(S_fn, "[%llu] rows is a very large output for the quick epistasis test\n",
				(unsigned long long)N_pairs);
	}
	uint64_t N_screened = 0;

	xBoostJob X;
	X.Cp_case = &P_case;
	X.Cp_ctrl = &P_ctrl;
	X.Ra_klk = Ra_klk.data();
	std::vector<std::string> Sa_key(B_qepi ? V : 0);
	for (uint32_t v = 0; v < Sa_key.size(); v++) {
		/* room for 31 characters: a key that short goes into a row as two
		 * 16-byte blocks (cRowText::put) */
		Sa_key[v].reserve(31);
		appendf(Sa_key[v], "%s\t%s\t%d", getChrName2(Xa_v[v].N_chr), Xa_v[v].S_name.c_str(), (int)Xa_v[v].N_pos);
	}
	X.Sa_key = &Sa_key;
	X.Ba_first = &Ba_first;
	X.V = V;
	X.R_thr = R_thr;
	X.B_qepi = B_qepi;
	X.N_pairs = N_pairs;
	X.N_done.store(0);
	X.N_set = 0;
	/* An uncompressed table's rows of a round are written by a thread of
	 * their own while the pool screens the next round into the other
	 * texts (the rounds are written in order, one at a time) */
	bool B_behind = B_qepi && !OPT_ENABLED(gz);
	xQepiWrite X_w = { Cp_q, &X.Xa_thr, 0 };
	pthread_t H_writer;
	bool B_writing = false;
	auto join = [&]() {
		if (B_writing && pthread_join(H_writer, NULL))
			__halt(S_fn, "Failed to wait for the writing thread");
		B_writing = false;
	};
	int N_thr = std::max(1, WORKER()->getThreadCount());
	X.Xa_thr.resize(N_thr);
	for (auto& T : X.Xa_thr) if (B_qepi) T.X_q.reset(V);
	std::vector<xKept> Xa_kept;
	/* Rounds of about N_round pairs (bounding the text held for
	 * "qepi.res": two rounds while one is written), each cut into ranges of
	 * about equal pair counts */
	const uint64_t N_round = N_qepiRoundPairs ? N_qepiRoundPairs : B_qepi ? (1u << 18) : (1u << 26);
	for (uint32_t A0 = 0; V >= 2 && A0 < V - 1;) {
		uint64_t N_p = 0;
		uint32_t A1 = A0;
		while (A1 < V - 1 && N_p < N_round) N_p += V - 1 - A1++;
		uint32_t N_rng = std::min<uint32_t>(A1 - A0, 16 * (uint32_t)N_thr);
		X.Na_bound.assign(1, A0);
		uint64_t N_acc = 0, N_next = 1;
		for (uint32_t a = A0; a < A1; a++) {
			N_acc += V - 1 - a;
			if (N_acc * N_rng >= N_next * N_p && X.Na_bound.size() < N_rng) {
				X.Na_bound.push_back(a + 1);
				N_next++;
			}
		}
		if (X.Na_bound.back() != A1) X.Na_bound.push_back(A1);
		runRanges((uint32_t)X.Na_bound.size() - 1, boostRange, &X);
		if (B_qepi) {
			join();
			X_w.N_set = X.N_set;
			if (!B_behind || pthread_create(&H_writer, NULL, qepiWriteRound, &X_w)) qepiWriteRound(&X_w);
			else B_writing = true;
			X.N_set ^= 1;
		}
		/* Join in range order: the screening order */
		for (auto& T : X.Xa_thr) {
			Xa_kept.insert(Xa_kept.end(), T.Xa_kept.begin(), T.Xa_kept.end());
			T.Xa_kept.clear();
			if (!B_qepi) continue;
			for (uint32_t v = 0; v < V; v++) {
				X_q.Na_total[v] += T.X_q.Na_total[v];
				X_q.Na_sig[v] += T.X_q.Na_sig[v];
				if (T.X_q.Ra_best[v] != 0) X_q.best(v, T.X_q.Na_best[v], T.X_q.Ra_best[v]);
			}
			T.X_q.reset(V);
		}
		for (uint32_t a = A0; a < A1; a++)
			if (Ba_first[a]) N_screened += V - 1 - a;
		A0 = A1;
		__notice(0, NULL, "[%llu/%llu] variant pairs screened...\r", (unsigned long long)N_screened,
			(unsigned long long)N_pairs);
	}
	join();
	__notice(1, S_fn, "Combination [%d/%d]...\n", (int)V, (int)V);

	if (B_qepi) {
		LOGoutput(S_fn, "Summary of quick epistasis test is exported to [%s.qepi.summary.res]\n", OPT_STRING(out));
		cExporter* Cp_s = cExporter::summon("qepi.summary.res");
		Cp_s->put((S_head + "\tNSIG\tNTOTAL\tPROP\tBESTCHISQ\tBESTCHR\tBESTSNP\n").c_str());
		std::string S_row;
		for (uint32_t v = 0; v < V; v++) {
			S_row.clear();
			appendVariantCols(S_row, Xa_v[v], B_anno, B_indel);
			appendf(S_row, "\t%d\t%d\t", (int)X_q.Na_sig[v], (int)X_q.Na_total[v]);
			if (X_q.Na_total[v]) appendf(S_row, "%g", (double)X_q.Na_sig[v] / X_q.Na_total[v]);
			else S_row += "NA";
			double R_b = X_q.Ra_best[v];
			if (R_b == 0 || std::isnan(R_b)) S_row += "\tNA\tNA\tNA\n";
			else {
				const xVariant& X_p = Xa_v[X_q.Na_best[v]];
				appendf(S_row, "\t%g\t%s\t%s\n", R_b, getChrName2(X_p.N_chr), X_p.S_name.c_str());
			}
			Cp_s->put(S_row.c_str());
		}
		delete Cp_s;
	}

	uint64_t K = Xa_kept.size();
	if (K) {
		__notice(1, S_fn, "[GxG] p-value computation for [%llu] chosen combinations...\n", (unsigned long long)K);
		std::vector<double> Ra_z(K, 0.0);
		xFitJob X_f = { &P_case, &P_ctrl, Xa_kept.data(), Ra_z.data() };
		/* Fitted in slices so that runRanges' 32-bit counts hold */
		const uint64_t N_slice = 1u << 24;
		for (uint64_t j0 = 0; j0 < K; j0 += N_slice) {
			X_f.Xa_kept = Xa_kept.data() + j0;
			X_f.Ra_z = Ra_z.data() + j0;
			runRanges((uint32_t)std::min(N_slice, K - j0), fitRange, &X_f);
			__notice(0, "_comp2", "iteration [%llu/%llu]\r", (unsigned long long)std::min(K, j0 + N_slice),
				(unsigned long long)K);
		}
		cExporter* Cp_i = cExporter::summon("boost.interaction.res");
		Cp_i->put("RANK\tCHR1\tSNP1\tPOS1\tCHR2\tSNP2\tPOS2\tMARGIN1\tMARGIN2\tINTERACTION\tZSTAT\n");
		std::string S_row;
		for (uint64_t j = 0; j < K; j++) {
			const xKept& P = Xa_kept[j];
			if (!(P.R_stat > R_thr)) continue;
			const xVariant& Xa = Xa_v[P.a];
			const xVariant& Xb = Xa_v[P.b];
			S_row.clear();
			appendf(S_row, "%llu\t%s\t%s\t%d\t", (unsigned long long)j, getChrName2(Xa.N_chr), Xa.S_name.c_str(),
				(int)Xa.N_pos);
			appendf(S_row, "%s\t%s\t%d\t%g\t%g\t%g\t", getChrName2(Xb.N_chr), Xb.S_name.c_str(), (int)Xb.N_pos,
				Ra_marg[P.a], Ra_marg[P.b], P.R_stat);
			/* A pair without some allele pair has no z but keeps its row */
			if (std::isnan(Ra_z[j])) S_row += "NA\n";
			else appendf(S_row, "%g\n", Ra_z[j]);
			Cp_i->put(S_row.c_str());
		}
		delete Cp_i;
	}
	if (Cp_q) delete Cp_q;
}

} // namespace PRAXEL
