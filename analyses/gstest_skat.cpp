// Kernel tests of the gene-level analysis: SKAT (--skat), SKAT-O (--skato)
// on a continuous phenotype, the family rare-variant method RODVEL
// (--rodvel, the score-covariance form of SKAT-O) with its variant
// summaries (--makerodvel), and its X-chromosome form RODVELX (--rodvelx).
//
// Every SKAT-O route is solved in variant space (analyses/skat.h): the
// continuous route takes t = G_w' P y and M = G_w' P G_w, with P G_w formed
// by adding the rows of P for the non-zero genotypes only when at most one
// genotype in 16 is not 0 (rare variants have few carriers, so a gene costs
// about N times its non-zero genotypes), else as one matrix product of P
// with the weighted genotypes of a batch of 16 genes read ahead (P read
// once per batch); the score-covariance route takes t = W u / sqrt(s) and M = W J W, J the
// genotype covariance.  Nothing of sample-space size is formed per gene.
//
// The multi-phenotype forms of RODVEL take the scores of the P phenotypes
// F S' (F the centred phenotypes, S the genotypes): the homogeneous form
// (--mfhom) sums them over the phenotypes, t = W S F'1 / sqrt(1'Sigma 1),
// M = W J W; the heterogeneous form (--mfhet) keeps them apart, t of m P
// values (variant j, phenotype k at j P + k) weighted by their variant's
// weight, M = (W J W) (x) Sigma, Sigma = Y (Phi - c 11') Y'.
//
// Runs on the main thread, after the gene-level set-up, with the products
// P G_w and Phi^-1 G split by samples over the worker pool (the table is the
// same for every thread count); the state lives in xKernelState, owned by
// the analysis object.
#include "analyses/gstest.h"
#include "analyses/emai.h"
#include "analyses/skat.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/settings_genetest.h"
#include "global/worker.h"
#include "output/exporter.h"
#include "utils/davies.h"
#include "utils/eigen.h"
#include "utils/filesafe.h"
#include "utils/gemm.h"
#include "utils/memmgr.h"
#include "utils/pvalue.h"
#include "utils/stat.h"
#include "utils/thrprod.h"
#include "utils/util.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace PRAXEL {

/* State of the kernel tests for one run */
struct xKernelState {
	bool		B_skat, B_skato, B_rodvel, B_rodvelx, B_makerodvel;
	bool		B_cont;				/* continuous SKAT-O route */
	bool		B_mfhom, B_mfhet;	/* multi-phenotype routes */
	double*		Ra_rho;				/* the rho grid */
	uint32_t	N_rho;
	cExporter*	Cp_fail;			/* "gene.fail.lst", opened on first use */
	/* RODVELX, gene-independent parts */
	int			N_divAsked;			/* --rodvelxndiv, its default when not given */
	double		R_femaleD;			/* --rodvelxd, its default when not given */
	uint32_t	N_div;
	std::vector<double>	Ra_div;			/* division values */
	std::vector<double>	Ra_w;			/* sex weights, N */
	std::vector<double>	Ra_phiInvW;		/* Phi^-1 w, N */
	double		R_invWPhiW;
	std::vector<uint32_t>	Na_founder;	/* founder positions */
	std::vector<double>	Ra_freqW;		/* frequency weights (founders or N) */
	double		R_freqNorm;
	std::vector<double>	Ra_r;			/* n_d x N: y_k' (I - w (w'Phi^-1) / w'Phi^-1 w) */
	std::vector<double>	Ra_s;			/* s_k = sqrt(1 / q_k) */
	std::vector<double>	Ra_v;			/* n_d x n_d: (y_a' S y_b) s_a s_b */
	/* The current gene's columns: SKAT (or RODVELX), SKAT-O and summaries */
	std::string	S_cols, S_colsO;
	/* The continuous route's P G_w' of the genes of one batch read ahead
	 * (N x N_bCols, sample-major): gene Xa_bGene[b] at columns Na_bCol[b] */
	std::vector<const xGeneData*>	Xa_bGene;
	std::vector<uint32_t>	Na_bCol;
	uint32_t			N_bCols;
	std::vector<double>	Ra_bPg;
	xKernelState() : B_skat(false), B_skato(false), B_rodvel(false), B_rodvelx(false),
		B_makerodvel(false), B_cont(false), B_mfhom(false), B_mfhet(false), Ra_rho(NULL), N_rho(0), Cp_fail(NULL), N_divAsked(0),
		R_femaleD(0), N_div(0),
		R_invWPhiW(0), R_freqNorm(0), N_bCols(0) {}
	~xKernelState() {
		free(Ra_rho);
		delete Cp_fail;
	}
};

namespace {

const char* const S_fnK = "cGSTestAnalysis";

void putNumK(std::string& S, double v)
{
	if (std::isfinite(v)) appendf(S, "\t%g", v);
	else S += "\tNA";
}

/* Q_ab = y_a' (Phi y_b) - c s_a s_b for the D rows y (N values each), their
 * products with Phi and the sums s (D x D row-major) */
std::vector<double> crossQuad(const double* Ra_y, const double* Ra_py, const double* Ra_s, double R_c, uint32_t D,
	uint32_t N)
{
	std::vector<double> Ra_q((size_t)D * D);
	for (uint32_t a = 0; a < D; a++)
		for (uint32_t b = 0; b < D; b++) {
			const double* ya = Ra_y + (size_t)a * N;
			const double* pyb = Ra_py + (size_t)b * N;
			double s = 0;
			for (uint32_t j = 0; j < N; j++) s += ya[j] * pyb[j];
			Ra_q[(size_t)a * D + b] = s - R_c * Ra_s[a] * Ra_s[b];
		}
	return Ra_q;
}

/* Shared data of the pooled product below; the distributor reads the
 * leading record (the sample range to split in Na_dim[0][0]) */
struct xRowsJob {
	xThrMatJob		X_mat;
	const double*	Ra_A;
	double*			Ra_B;
	uint32_t		N;
	/* the non-zero entries of X by sample: sample Na_row[k] carries the
	 * entries Na_ent[k] .. Na_ent[k + 1] - 1 of (variant, value) */
	std::vector<uint32_t>	Na_row, Na_ent, Na_var;
	std::vector<double>		Ra_val;
};

/* Columns [i0, i1) of every row of B: each sample's row of A is read once
 * for all the variants it carries; each thread adds the same terms in the
 * same order (samples ascending) to its own elements, so B does not
 * depend on the split */
int thrRowsTimes(int, void* Vp_shared, void* Vp_data, void*)
{
	const xRowsJob& X = *(const xRowsJob*)Vp_shared;
	const xThrRowBlock& B = *(const xThrRowBlock*)Vp_data;
	uint32_t N = X.N, i0 = B.N_start, i1 = B.N_end;
	for (size_t k = 0; k < X.Na_row.size(); k++) {
		const double* a = X.Ra_A + (size_t)X.Na_row[k] * N;
		for (uint32_t e = X.Na_ent[k]; e < X.Na_ent[k + 1]; e++) {
			double g = X.Ra_val[e];
			double* b = X.Ra_B + (size_t)X.Na_var[e] * N;
			for (uint32_t i = i0; i < i1; i++) b[i] += g * a[i];
		}
	}
	return 0;
}

/* B = A X' for the symmetric N x N row-major A and the m x N rows X: row u
 * of B is the sum of the rows of A at the non-zero entries of x_u, so the
 * cost is N times the samples that carry some variant (rare variants have
 * few carriers); the samples are split over the worker pool (a null A
 * stands for the identity) */
void symTimesRows(const double* Ra_A, uint32_t N, const double* Ra_X, uint32_t m, std::vector<double>& Ra_B)
{
	Ra_B.assign((size_t)m * N, 0.0);
	if (!Ra_A) {
		std::memcpy(Ra_B.data(), Ra_X, sizeof(double) * (size_t)m * N);
		return;
	}
	xRowsJob X;
	std::memset(&X.X_mat, 0, sizeof(X.X_mat));
	X.X_mat.Na_dim[0][0] = N;
	X.Ra_A = Ra_A;
	X.Ra_B = Ra_B.data();
	X.N = N;
	X.Na_ent.push_back(0);
	for (uint32_t j = 0; j < N; j++) {
		bool B_any = false;
		for (uint32_t u = 0; u < m; u++) {
			double g = Ra_X[(size_t)u * N + j];
			if (g == 0) continue;
			X.Na_var.push_back(u);
			X.Ra_val.push_back(g);
			B_any = true;
		}
		if (B_any) {
			X.Na_row.push_back(j);
			X.Na_ent.push_back((uint32_t)X.Na_var.size());
		}
	}
	WORKER()->run(thrRowsTimes, forAllRow_array_equal, &X, NULL, sizeof(xThrRowBlock));
}

/* Whether B = A X' is formed densely, as one matrix product over every
 * sample, rather than from the rows of the carriers: when more than one
 * genotype in 16 is not 0 (the product's kernel runs many times faster
 * per term than the additions of rows) */
bool denseRows(const double* Ra_X, uint32_t m, uint32_t N)
{
	size_t N_nz = 0, N_all = (size_t)m * N;
	for (size_t k = 0; k < N_all; k++) N_nz += Ra_X[k] != 0;
	return N_nz * 16 > N_all;
}

/* Row covariance (divisor N - 1) of the m x N rows X, full m x m rows */
double** rowCov(const double* Ra_X, uint32_t m, uint32_t N)
{
	std::vector<double> Ra_mean(m, 0.0);
	for (uint32_t u = 0; u < m; u++) {
		const double* x = Ra_X + (size_t)u * N;
		double s = 0;
		for (uint32_t j = 0; j < N; j++) s += x[j];
		Ra_mean[u] = s / N;
	}
	double** C = _sseMatrix(m, m);
	for (uint32_t u = 0; u < m; u++)
		for (uint32_t v = 0; v <= u; v++) {
			const double* a = Ra_X + (size_t)u * N;
			const double* b = Ra_X + (size_t)v * N;
			double s = 0;
			for (uint32_t j = 0; j < N; j++) s += (a[j] - Ra_mean[u]) * (b[j] - Ra_mean[v]);
			C[u][v] = C[v][u] = s / (double)(N - 1);
		}
	return C;
}

/* Descending eigenvalues of the full symmetric m x m rows (new aligned) */
double* symEigen(double** Ra_C, uint32_t m)
{
	double** S = _sseSymMat(m);
	for (uint32_t u = 0; u < m; u++)
		for (uint32_t v = 0; v <= u; v++) S[u][v] = Ra_C[u][v];
	double* e = EIGENDECOMPOSITION(S, (int)m);
	deallocMatrix(S, m, (void*)1);
	return e;
}

} // namespace

uint32_t cGSTestAnalysis::_skatBatchSize() const
{
	return Xp_kernel && Xp_kernel->B_cont && !Cp_P.empty() ? 16 : 1;
}

/* The weighted genotypes G_w of a gene, row u at u N */
static void weightedRows(const xGeneData& X_g, double* Ra_gw)
{
	uint32_t N = X_g.N;
	for (uint32_t u = 0; u < X_g.size(); u++) {
		const double* g = X_g.row(u);
		double* gw = Ra_gw + (size_t)u * N;
		for (uint32_t j = 0; j < N; j++) gw[j] = g[j] * X_g.Ra_w[u];
	}
}

void cGSTestAnalysis::_skatBatch(const xGeneData* Xa_g, uint32_t N_g)
{
	xKernelState& X = *Xp_kernel;
	X.Xa_bGene.clear();
	X.Na_bCol.clear();
	X.N_bCols = 0;
	if (!X.B_cont || Cp_P.empty()) return;
	uint32_t N = N_gsSamp;
	/* the genes that take the dense product (a gene of one variant has no
	 * SKAT-O) */
	std::vector<double> Ra_gw;
	for (uint32_t b = 0; b < N_g; b++) {
		const xGeneData& X_g = Xa_g[b];
		uint32_t K = X_g.size();
		if (K < 2 || !denseRows(X_g.Ra_G.data(), K, N)) continue;
		X.Xa_bGene.push_back(&X_g);
		X.Na_bCol.push_back(X.N_bCols);
		X.N_bCols += K;
	}
	uint32_t C = X.N_bCols;
	if (!C) return;
	Ra_gw.resize((size_t)C * N);
	std::vector<double*> Ra_rows(C), Ra_p(N), Ra_o(N);
	for (size_t b = 0; b < X.Xa_bGene.size(); b++)
		weightedRows(*X.Xa_bGene[b], Ra_gw.data() + (size_t)X.Na_bCol[b] * N);
	for (uint32_t c = 0; c < C; c++) Ra_rows[c] = Ra_gw.data() + (size_t)c * N;
	X.Ra_bPg.assign((size_t)N * C, 0.0);
	for (uint32_t i = 0; i < N; i++) {
		Ra_p[i] = Cp_P.data() + (size_t)i * N;
		Ra_o[i] = X.Ra_bPg.data() + (size_t)i * C;
	}
	/* P G_w' of the whole batch: P read once for all its genes */
	xGemmArg Y = { Ra_p.data(), 'n', Ra_rows.data(), 't', N, C, N, Ra_o.data(), false };
	poolRowsProduct(Y);
}

bool cGSTestAnalysis::_skatRequested() const
{
	return X_set.B_skat || X_set.B_skato || X_set.B_rodvel || X_set.B_rodvelx || X_set.B_mfhom || X_set.B_mfhet ||
		X_set.B_makerodvel;
}

void cGSTestAnalysis::_skatSetup()
{
	Xp_kernel = std::make_shared<xKernelState>();
	xKernelState& X = *Xp_kernel;
	/* the homogeneous form first when both are given */
	bool B_mf = Cp_IO->sizePheno() > 1;
	/* the multi-phenotype forms are no request on one phenotype */
	if (!B_mf && X_set.B_mfhom) __halt_format(S_fnK, CANT_OPT_W_SOMESTATE, "--mfhom", "one phenotype");
	if (!B_mf && X_set.B_mfhet) __halt_format(S_fnK, CANT_OPT_W_SOMESTATE, "--mfhet", "one phenotype");
	X.B_mfhom = B_mf && X_set.B_mfhom;
	X.B_mfhet = B_mf && !X.B_mfhom && X_set.B_mfhet;
	X.B_rodvel = X_set.B_rodvel;
	X.B_rodvelx = X_set.B_rodvelx;
	if (X.B_rodvelx) {
		/* X: the first extra chromosome after the autosomes */
		int N_x = X_set.N_maxAutoChr + 1;
		if (!Cp_IO->isChrSelected(N_x))
			__halt_format(S_fnK, CANT_OPT_W_SOMESTATE, "--rodvelx", "X chromosome is excluded");
		__output("NOTE", 32, 1, S_fnK, "RODVELX will be performed\n");
		if (!X_set.B_x2)
			__output("WARNING", 31, 1, S_fnK, "--rodvel is running without --x2, might be incorrect\n");
		X.N_divAsked = X_set.N_rodvelxDiv;
		X.R_femaleD = X_set.R_rodvelxD;
	}
	/* RODVEL, the SKAT-O form of a binary trait, switched SKAT-O on in
	 * the settings (B_skatoOn) */
	X.B_skat = X_set.B_skat;
	X.B_skato = B_skatoOn;
	X.B_makerodvel = X.B_skato && X_set.B_makerodvel;
	X.B_cont = X.B_skato && !X.B_rodvel && !X.B_rodvelx && !X.B_mfhom && !X.B_mfhet;
}

void cGSTestAnalysis::_makeMultiPheno()
{
	uint32_t N = N_gsSamp, P = N_mfPheno;
	M_mfCentred.resize((size_t)P * N);
	V_mfColSum.assign(N, 0.0);
	/* F = Y - (Y 1) c Phi^-1 1; Sigma_ab = y_a' Phi y_b - c (1'y_a)(1'y_b) */
	std::vector<double> Ra_sum(P), Ra_py((size_t)P * N);
	_phiTimes(M_mfPheno.data(), P, Ra_py.data());
	for (uint32_t k = 0; k < P; k++) {
		const double* y = M_mfPheno.data() + (size_t)k * N;
		double s = 0;
		for (uint32_t j = 0; j < N; j++) s += y[j];
		Ra_sum[k] = s;
		double* f = M_mfCentred.data() + (size_t)k * N;
		for (uint32_t j = 0; j < N; j++) {
			f[j] = y[j] - s * V_phiInvOneScaled[j];
			V_mfColSum[j] += f[j];
		}
	}
	S_mfQuad = crossQuad(M_mfPheno.data(), Ra_py.data(), Ra_sum.data(), R_invOnePhiOne, P, N);
	R_mfQuadSum = 0;
	for (double v : S_mfQuad) R_mfQuadSum += v;
}

void cGSTestAnalysis::_skatPrepare()
{
	if (!Xp_kernel) return;
	xKernelState& X = *Xp_kernel;
	uint32_t N = N_gsSamp;
	if (X.B_skato) X.Ra_rho = getOptimalRhos(X_set.X_rhoGrid, X.N_rho);
	/* The continuous route projects with the null model's P */
	if (X.B_cont && Cp_P.empty()) _makeProjection();
	if (!X.B_rodvelx) return;

	/* RODVELX: sex weights, founders, w'Phi^-1 w, frequency weights */
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	X.Ra_w.resize(N);
	std::vector<uint32_t> Na_female;
	std::vector<double> Ra_fv, Ra_fd;
	for (uint32_t j = 0; j < N; j++) {
		const xSample* Xp = Xa_s[Na_ana[j]];
		bool B_f = Xp->N_sex == 2;
		X.Ra_w[j] = B_f ? 2.0 : 1.0;
		if (B_f) Na_female.push_back(j);
		if (!Xp->Xp_pat && !Xp->Xp_mat) {
			X.Na_founder.push_back(j);
			Ra_fv.push_back(B_f ? 2.0 * X.R_femaleD : 1.0);
			Ra_fd.push_back(phiDiag(j));
		}
	}
	X.Ra_phiInvW.assign(N, 0.0);
	_phiInvTimes(X.Ra_w.data(), 1, X.Ra_phiInvW.data());
	double R_wPw = 0;
	for (uint32_t j = 0; j < N; j++) R_wPw += X.Ra_w[j] * X.Ra_phiInvW[j];
	X.R_invWPhiW = 1.0 / R_wPw;
	const char* S_freq = X_set.S_freq.c_str();
	if (!strcmp(S_freq, "founder")) {
		double R_n = 0;
		for (size_t k = 0; k < Ra_fv.size(); k++) {
			X.Ra_freqW.push_back(Ra_fv[k] / Ra_fd[k]);
			R_n += Ra_fv[k] * Ra_fv[k] / Ra_fd[k];
		}
		X.R_freqNorm = 1.0 / R_n;
	} else {
		X.Ra_freqW = X.Ra_phiInvW;
		X.R_freqNorm = X.R_invWPhiW;
		X.Na_founder.clear();
	}

	/* Divisions: y_k, q_k = y_k' S y_k with S = Phi - w w' / (w'Phi^-1 w),
	 * r_k = y_k - (y_k'w / w'Phi^-1 w) Phi^-1 w, and the cross terms */
	double* Ra_d = rodvelxDivisions((uint32_t)X.N_divAsked);
	X.N_div = (uint32_t)X.N_divAsked;
	X.Ra_div.assign(Ra_d, Ra_d + X.N_div);
	free(Ra_d);
	uint32_t D = X.N_div;
	std::vector<double> Ra_y((size_t)D * N), Ra_py((size_t)D * N);
	X.Ra_r.resize((size_t)D * N);
	X.Ra_s.resize(D);
	X.Ra_v.resize((size_t)D * D);
	std::vector<double> Ra_wy(D);
	for (uint32_t k = 0; k < D; k++) {
		double* y = Ra_y.data() + (size_t)k * N;
		for (uint32_t j = 0; j < N; j++) y[j] = Cp_Y[j];
		for (uint32_t j : Na_female) y[j] *= X.Ra_div[k];
	}
	_phiTimes(Ra_y.data(), D, Ra_py.data());
	for (uint32_t k = 0; k < D; k++) {
		const double* y = Ra_y.data() + (size_t)k * N;
		double R_wy = 0;
		for (uint32_t j = 0; j < N; j++) R_wy += X.Ra_w[j] * y[j];
		Ra_wy[k] = R_wy;
		double* r = X.Ra_r.data() + (size_t)k * N;
		for (uint32_t j = 0; j < N; j++) r[j] = y[j] - R_wy * X.R_invWPhiW * X.Ra_phiInvW[j];
	}
	std::vector<double> Ra_q = crossQuad(Ra_y.data(), Ra_py.data(), Ra_wy.data(), X.R_invWPhiW, D, N);
	for (uint32_t k = 0; k < D; k++) X.Ra_s[k] = std::sqrt(1.0 / Ra_q[(size_t)k * D + k]);
	for (uint32_t a = 0; a < D; a++)
		for (uint32_t b = 0; b < D; b++)
			X.Ra_v[(size_t)a * D + b] = a == b ? 1.0 : Ra_q[(size_t)a * D + b] * X.Ra_s[a] * X.Ra_s[b];
}

void cGSTestAnalysis::_skatHeader(std::string& S_hdr) const
{
	if (!Xp_kernel) return;
	const xKernelState& X = *Xp_kernel;
	if (X.B_rodvelx) {
		for (uint32_t k = 0; k < X.N_div; k++) {
			double d = X.Ra_div[k];
			appendf(S_hdr, "P_RODVELXB_%g\tP_RODVELXC_%g\tP_RODVELXO_%g\t", d, d, d);
		}
		S_hdr += "P_RODVEL_R1\tP_RODVEL_R2";
		return;
	}
	if (X.B_skat) S_hdr += "\tSTAT_SKAT\tP_SKAT\tSKATliu";
}

void cGSTestAnalysis::_skatoHeader(std::string& S_hdr) const
{
	if (!Xp_kernel || Xp_kernel->B_rodvelx) return;
	const xKernelState& X = *Xp_kernel;
	if (X.B_skato) {
		if (X.B_rodvel)
			S_hdr += "\tP_RODVELC\tSTAT_RODVELC\tcAlphaDf\tP_RODVELB\tSTAT_RODVELB\tBurden_df\tRHO_RODVELO\tP_RODVELO";
		else
			S_hdr += "\tP_CALPHA\tSTAT_CALPHA\tcAlphaDf\tP_BURDEN\tSTAT_BURDEN\tBurden_df\tRHO_SKATO\tP_SKATO";
	}
	/* tabs between the names, as between the values of a row */
	if (X.B_makerodvel) S_hdr += "\tFV_VARIANTS\tFV_MACS\tFV_STATS\tFV_COVAR";
}

void cGSTestAnalysis::_skatCompute(const xGeneData& X_g)
{
	/* Without a kernel test the genes may run on the pool, and this
	 * per-gene text, shared by all genes, is neither formed nor read */
	if (!Xp_kernel || !(Xp_kernel->B_skat || Xp_kernel->B_skato)) return;
	xKernelState& X = *Xp_kernel;
	X.S_cols.clear();
	X.S_colsO.clear();
	_skatCols(X_g, X.S_cols);
	_skatoCols(X_g, X.S_colsO);
}

void cGSTestAnalysis::_skatGene(const xGeneData&, std::string& S_row)
{
	if (Xp_kernel) S_row += Xp_kernel->S_cols;
}

void cGSTestAnalysis::_skatoGene(const xGeneData&, std::string& S_row)
{
	if (Xp_kernel) S_row += Xp_kernel->S_colsO;
}

void cGSTestAnalysis::_skatCols(const xGeneData& X_g, std::string& S_row)
{
	xKernelState& X = *Xp_kernel;
	if (X.B_rodvelx) {
		_rodvelxGene(X_g, S_row);
		return;
	}
	if (!X.B_skat) return;
	uint32_t N = X_g.N, K = X_g.size();

	/* d = (g - ghat) w, ghat = sum_j g_j (c Phi^-1 1)_j with missing
	 * genotypes counted as 0; S_u = d'Y; Q = sum S_u^2 */
	std::vector<double> Ra_d((size_t)K * N);
	double Q = 0;
	for (uint32_t u = 0; u < K; u++) {
		const double* g = X_g.row(u);
		const uint8_t* Ba_m = X_g.Ba_miss.data() + (size_t)u * N;
		double R_gh = 0;
		for (uint32_t j = 0; j < N; j++)
			if (!Ba_m[j]) R_gh += g[j] * V_phiInvOneScaled[j];
		double* d = Ra_d.data() + (size_t)u * N;
		double S_u = 0;
		for (uint32_t j = 0; j < N; j++) {
			d[j] = (g[j] - R_gh) * X_g.Ra_w[u];
			S_u += d[j] * Cp_Y[j];
		}
		Q += S_u * S_u;
	}
	char B_liu = 0;
	double p = _getSKAT(*X_g.Sp_name, Ra_d, K, N, Q, &B_liu);
	putNumK(S_row, Q);
	putNumK(S_row, p);
	appendf(S_row, "\t%d", (int)B_liu);
}

double cGSTestAnalysis::_getSKAT(const std::string& S_gene, const std::vector<double>& Ra_M, uint32_t K, uint32_t N,
	double R_Q, char* Bp_liu)
{
	double** C = rowCov(Ra_M.data(), K, N);
	double* Ra_l = symEigen(C, K);
	deallocMatrix(C, K, (void*)1);
	if (X_set.B_verbose) {
		/* the gene name becomes part of a file name */
		assertSafeNameComponent(S_fnK, "Gene name", S_gene.c_str(), "--verbose");
		std::string S_name = "gs.EValue." + S_gene;
		cExporter* Cp_e = cExporter::summon(S_name.c_str());
		std::string S;
		for (uint32_t k = 0; k < K; k++) appendf(S, "%g\t", Ra_l[k]);
		S += "\n";
		Cp_e->put(S.c_str());
		delete Cp_e;
	}
	double p = skatPvalue(R_Q / R_yQy, Ra_l, K, Bp_liu);
	free(Ra_l);
	return p;
}

void cGSTestAnalysis::_skatoCols(const xGeneData& X_g, std::string& S_row)
{
	if (Xp_kernel->B_rodvelx) return;
	xKernelState& X = *Xp_kernel;
	uint32_t N = X_g.N, K = X_g.size();
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	if (X.B_skato) {
		if (K == 1) {
			if (!X.Cp_fail) {
				X.Cp_fail = cExporter::summon("gene.fail.lst");
				__output("OUTPUT", 36, 1, S_fnK, "List of genes including only one variant is exported to "
					"[%s.gene.fail.lst], since SKAT-o test cannot be performed on the genes\n", X_set.S_out.c_str());
			}
			std::string S_l = *X_g.Sp_name + "\n";
			X.Cp_fail->put(S_l.c_str());
			for (int k = 0; k < 8; k++) S_row += "\tNA";
		} else {
			double R_best = KORVAN_NAN, R_p = KORVAN_NAN;
			_xLiuCov** Xa = _getSKATo(X_g, &R_best, &R_p);
			const _xLiuCov* X0 = Xa[0];
			const _xLiuCov* X1 = Xa[X.N_rho - 1];
			putNumK(S_row, X0->pval);
			putNumK(S_row, X0->stat);
			putNumK(S_row, X0->df);
			putNumK(S_row, X1->pval);
			putNumK(S_row, X1->stat);
			putNumK(S_row, X1->df);
			putNumK(S_row, R_best);
			putNumK(S_row, R_p);
			releaseLiuRecords(Xa, X.N_rho);
		}
	}
	if (X.B_makerodvel) {
		/* names, minor-allele counts, scores u = G (Y - (1'Y) c Phi^-1 1) and
		 * the lower triangle of their covariance.  With genotypes of
		 * covariance J Phi across the samples, Var(u) = J r'Phi r for
		 * r = Y - (1'Y) c Phi^-1 1, and r'Phi r = Y'Phi Y - c (1'Y)^2 is the
		 * phenotype's quadratic form: the covariance written is that form
		 * times the genotype covariance, on the scale of the scores, so that
		 * summed scores and summed covariances of several studies stay
		 * matched */
		_xMaf* Xa_m = Cp_IO->getMAF();
		std::string S_n, S_c, S_s, S_v;
		for (uint32_t u = 0; u < K; u++) {
			const char* S_sep = u ? "," : "";
			appendf(S_n, "%s%s", S_sep, Xa_v[X_g.Na_vrt[u]].S_name.c_str());
			appendf(S_c, "%s%d", S_sep, (int)Xa_m[X_g.Na_vrt[u]].N_mac);
			const double* g = X_g.row(u);
			double s = 0;
			for (uint32_t j = 0; j < N; j++) s += g[j] * V_yCentred[j];
			appendf(S_s, "%s%g", S_sep, s);
		}
		double** C = rowCov(X_g.Ra_G.data(), K, N);
		for (uint32_t u = 0; u < K; u++)
			for (uint32_t v = 0; v <= u; v++) appendf(S_v, "%s%g", u || v ? "," : "", R_yQy * C[u][v]);
		deallocMatrix(C, K, (void*)1);
		S_row += "\t" + S_n + "\t" + S_c + "\t" + S_s + "\t" + S_v;
	}
}

_xLiuCov** cGSTestAnalysis::_getSKATo(const xGeneData& X_g, double* Rp_best, double* Rp_p)
{
	xKernelState& X = *Xp_kernel;
	if (X.B_mfhet) return _getSKAToMulti(X_g, Rp_best, Rp_p);
	uint32_t N = X_g.N, K = X_g.size();
	std::vector<double> Ra_t(K);
	double** M = _sseMatrix(K, K);
	if (X.B_cont) {
		/* t = G_w' yP, M = G_w' P G_w */
		std::vector<double> Ra_gw((size_t)K * N), Ra_pg;
		weightedRows(X_g, Ra_gw.data());
		for (uint32_t u = 0; u < K; u++) {
			const double* gw = Ra_gw.data() + (size_t)u * N;
			double s = 0;
			for (uint32_t j = 0; j < N; j++) s += gw[j] * Ra_yP[j];
			Ra_t[u] = s;
		}
		/* P G_w: from the batch's product (columns C0.., sample-major), or
		 * the rows of P at the carriers */
		const double* Ra_bp = NULL;
		uint32_t N_c0 = 0, N_str = X.N_bCols;
		for (size_t b = 0; b < X.Xa_bGene.size() && !Ra_bp; b++)
			if (X.Xa_bGene[b] == &X_g) {
				Ra_bp = X.Ra_bPg.data();
				N_c0 = X.Na_bCol[b];
			}
		if (!Ra_bp) {
			symTimesRows(Cp_P.data(), N, Ra_gw.data(), K, Ra_pg);
			for (uint32_t u = 0; u < K; u++)
				for (uint32_t v = 0; v <= u; v++) {
					const double* a = Ra_gw.data() + (size_t)u * N;
					const double* b = Ra_pg.data() + (size_t)v * N;
					double s = 0;
					for (uint32_t j = 0; j < N; j++) s += a[j] * b[j];
					M[u][v] = s;
				}
		} else {
			for (uint32_t u = 0; u < K; u++)
				for (uint32_t v = 0; v <= u; v++) M[u][v] = 0;
			for (uint32_t j = 0; j < N; j++) {
				const double* b = Ra_bp + (size_t)j * N_str + N_c0;
				for (uint32_t u = 0; u < K; u++) {
					double a = Ra_gw[(size_t)u * N + j];
					double* m = M[u];
					for (uint32_t v = 0; v <= u; v++) m[v] += a * b[v];
				}
			}
		}
		for (uint32_t u = 0; u < K; u++)
			for (uint32_t v = u + 1; v < K; v++) M[u][v] = M[v][u];
	} else {
		/* u_j = sum_i U_i g_ij, U = Y - (1'Y) Phi^-1 1 / 1'Phi^-1 1; weighted
		 * and scaled by the statistic's scale s: t = W u / sqrt(s); M = W J W
		 * with J the genotype covariance
		 * (--mfhom: the centred phenotypes summed, scaled by 1'Sigma 1) */
		const double* Ra_u = X.B_mfhom ? V_mfColSum.data() : V_yCentred.data();
		double R_rs = 1.0 / std::sqrt(X.B_mfhom ? R_mfQuadSum : R_skatoScale);
		for (uint32_t u = 0; u < K; u++) {
			const double* g = X_g.row(u);
			double s = 0;
			for (uint32_t j = 0; j < N; j++) s += g[j] * Ra_u[j];
			Ra_t[u] = s * X_g.Ra_w[u] * R_rs;
		}
		double** J = rowCov(X_g.Ra_G.data(), K, N);
		for (uint32_t u = 0; u < K; u++)
			for (uint32_t v = 0; v < K; v++) M[u][v] = X_g.Ra_w[u] * J[u][v] * X_g.Ra_w[v];
		deallocMatrix(J, K, (void*)1);
	}
	_xLiuCov** Xa = skatoVariantSpace(Ra_t.data(), M, NULL, K, X.Ra_rho, X.N_rho, Rp_best, Rp_p);
	deallocMatrix(M, K, (void*)1);
	return Xa;
}

_xLiuCov** cGSTestAnalysis::_getSKAToMulti(const xGeneData& X_g, double* Rp_best, double* Rp_p)
{
	xKernelState& X = *Xp_kernel;
	uint32_t N = X_g.N, K = X_g.size(), P = N_mfPheno;
	double** J = rowCov(X_g.Ra_G.data(), K, N);
	_xLiuCov** Xa;
	{
		/* t_{jP+k} = w_j f_k'g_j, M = (W J W) (x) Sigma */
		uint32_t D = K * P;
		std::vector<double> Ra_t(D);
		double** M = _sseMatrix(D, D);
		for (uint32_t u = 0; u < K; u++) {
			const double* g = X_g.row(u);
			for (uint32_t k = 0; k < P; k++) {
				const double* f = M_mfCentred.data() + (size_t)k * N;
				double s = 0;
				for (uint32_t j = 0; j < N; j++) s += g[j] * f[j];
				Ra_t[(size_t)u * P + k] = s * X_g.Ra_w[u];
			}
		}
		for (uint32_t u = 0; u < K; u++)
			for (uint32_t v = 0; v < K; v++) {
				double R_j = X_g.Ra_w[u] * J[u][v] * X_g.Ra_w[v];
				for (uint32_t a = 0; a < P; a++)
					for (uint32_t b = 0; b < P; b++) M[u * P + a][v * P + b] = R_j * S_mfQuad[(size_t)a * P + b];
			}
		Xa = skatoVariantSpace(Ra_t.data(), M, NULL, D, X.Ra_rho, X.N_rho, Rp_best, Rp_p);
		deallocMatrix(M, D, (void*)1);
	}
	deallocMatrix(J, K, (void*)1);
	return Xa;
}

void cGSTestAnalysis::_rodvelxGene(const xGeneData& X_g, std::string& S_row)
{
	xKernelState& X = *Xp_kernel;
	uint32_t N = X_g.N, K = X_g.size(), D = X.N_div;

	/* Weights: Beta(1, 25) density at the weighted frequency estimate */
	std::vector<double> Ra_wt(K);
	for (uint32_t u = 0; u < K; u++) {
		const double* g = X_g.row(u);
		double s = 0;
		if (X.Na_founder.empty() && X.Ra_freqW.size() == N)
			for (uint32_t j = 0; j < N; j++) s += g[j] * X.Ra_freqW[j];
		else
			for (size_t k = 0; k < X.Na_founder.size(); k++) s += g[X.Na_founder[k]] * X.Ra_freqW[k];
		Ra_wt[u] = dbeta(s * X.R_freqNorm, 1, 25, 0);
	}

	/* C = (G Phi^-1 G' - bb' / w'Phi^-1 w) / (N - 1), b = G Phi^-1 w; M = D C D */
	std::vector<double> Ra_a;
	symTimesRows(B_idtPhi ? NULL : M_phiInv.data(), N, X_g.Ra_G.data(), K, Ra_a);
	std::vector<double> Ra_b(K, 0.0);
	for (uint32_t u = 0; u < K; u++) {
		const double* g = X_g.row(u);
		double s = 0;
		for (uint32_t j = 0; j < N; j++) s += g[j] * X.Ra_phiInvW[j];
		Ra_b[u] = s;
	}
	double** C = _sseMatrix(K, K);
	double** M = _sseMatrix(K, K);
	for (uint32_t u = 0; u < K; u++)
		for (uint32_t v = 0; v <= u; v++) {
			const double* a = Ra_a.data() + (size_t)u * N;
			const double* g = X_g.row(v);
			double s = 0;
			for (uint32_t j = 0; j < N; j++) s += a[j] * g[j];
			C[u][v] = C[v][u] = (s - X.R_invWPhiW * Ra_b[u] * Ra_b[v]) / (double)(N - 1);
		}
	double R_sumM = 0, R_tr2 = 0, R_sumM2 = 0;
	for (uint32_t u = 0; u < K; u++)
		for (uint32_t v = 0; v < K; v++) {
			M[u][v] = Ra_wt[u] * C[u][v] * Ra_wt[v];
			R_sumM += M[u][v];
		}
	for (uint32_t u = 0; u < K; u++)
		for (uint32_t v = 0; v < K; v++) {
			double s = 0;
			for (uint32_t k = 0; k < K; k++) s += M[u][k] * M[v][k];
			R_sumM2 += s;
			if (u == v) R_tr2 += s;
		}
	double* Ra_l = symEigen(M, K);

	/* Per division: t = s_k D G r_k, kernel and burden statistics, SKAT-O */
	std::vector<double> Ra_p(2 * D), Ra_t(K);
	std::string S_vals;
	for (uint32_t k = 0; k < D; k++) {
		const double* r = X.Ra_r.data() + (size_t)k * N;
		double R_qc = 0, R_sum = 0;
		for (uint32_t u = 0; u < K; u++) {
			const double* g = X_g.row(u);
			double s = 0;
			for (uint32_t j = 0; j < N; j++) s += g[j] * r[j];
			Ra_t[u] = X.Ra_s[k] * Ra_wt[u] * s;
			R_qc += Ra_t[u] * Ra_t[u];
			R_sum += Ra_t[u];
		}
		double R_qb = R_sum * R_sum;
		double R_best, R_po;
		_xLiuCov** Xa = skatoVariantSpace(Ra_t.data(), M, NULL, K, X.Ra_rho, X.N_rho, &R_best, &R_po);
		releaseLiuRecords(Xa, X.N_rho);
		double R_pb = PVchisq(R_qb / R_sumM, 1);
		/* Davies, with the Liu value when it fails, as for SKAT */
		char B_liu;
		double R_pc = skatPvalue(R_qc, Ra_l, K, &B_liu);
		Ra_p[2 * k] = R_pc;
		Ra_p[2 * k + 1] = R_pb;
		appendf(S_vals, "%s", k ? "\t" : "");
		std::string S_t;
		for (double v : { R_pb, R_pc, R_po }) {
			if (!S_t.empty()) S_t += "\t";
			if (std::isfinite(v)) appendf(S_t, "%g", v);
			else S_t += "NA";
		}
		S_vals += S_t;
	}

	/* Correlations of the 2 n_d statistics and their combination */
	uint32_t N_p = 2 * D;
	double** Ra_c = _sseMatrix(N_p, N_p);
	for (uint32_t i = 0; i < N_p; i++)
		for (uint32_t j = 0; j <= i; j++) {
			double v = X.Ra_v[(size_t)(i / 2) * D + j / 2];
			bool B_ki = !(i & 1), B_kj = !(j & 1);
			double c;
			if (B_ki && B_kj) c = v * R_tr2;
			else if (!B_ki && !B_kj) c = v * R_sumM * R_sumM;
			else c = v * R_sumM2;
			Ra_c[i][j] = Ra_c[j][i] = c;
		}
	double** Ra_r = _sseMatrix(N_p, N_p);
	for (uint32_t i = 0; i < N_p; i++)
		for (uint32_t j = 0; j < N_p; j++)
			Ra_r[i][j] = i == j ? 1.0 : Ra_c[i][j] / std::sqrt(Ra_c[i][i] * Ra_c[j][j]);
	double R_1, R_2;
	brownCombine(Ra_p.data(), Ra_r, N_p, &R_1, &R_2);
	S_row += S_vals;
	putNumK(S_row, R_1);
	putNumK(S_row, R_2);

	deallocMatrix(Ra_c, N_p, (void*)1);
	deallocMatrix(Ra_r, N_p, (void*)1);
	deallocMatrix(C, K, (void*)1);
	deallocMatrix(M, K, (void*)1);
	free(Ra_l);
}

} // namespace PRAXEL
