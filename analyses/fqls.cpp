// Family QLS and MQLS tests (see analyses/fqls.h).
#include "analyses/fqls.h"
#include "analyses/emai.h"
#include "analyses/pddt.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_sexchr.h"
#include "global/io_block.h"
#include "global/option.h"
#include "global/worker.h"
#include "output/export_common.h"
#include "output/exporter.h"
#include "utils/chol.h"
#include "utils/chrom.h"
#include "utils/inverse.h"
#include "utils/matrices/sym.h"
#include "utils/memmgr.h"
#include "utils/numfmt.h"
#include "utils/pvalue.h"
#include "utils/stat.h"
#include "utils/timer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace PRAXEL {

static const char* S_fn = "cFamQlsAnalysis::run";

/* One field of a comma-separated list: its whole text a number that F_ok
 * accepts, else the halt with S_fmt naming the field */
template <typename tOk>
static double listValue(const std::string& S_v, tOk F_ok, const char* S_fmt)
{
	char* Sp_end = NULL;
	double R = strtod(S_v.c_str(), &Sp_end);
	if (S_v.empty() || *Sp_end || !F_ok(R)) __halt(S_fn, S_fmt, S_v.c_str());
	return R;
}

/* Every field of the comma-separated list S, checked as listValue does */
template <typename tOk>
static std::vector<double> valueList(const char* S, tOk F_ok, const char* S_fmt)
{
	std::vector<double> Ra;
	for (const char* p = S;; ) {
		const char* e = strchr(p, ',');
		Ra.push_back(listValue(e ? std::string(p, e - p) : std::string(p), F_ok, S_fmt));
		if (!e) return Ra;
		p = e + 1;
	}
}

static bool isPrevalence(double R) { return R > 0.0 && R < 1.0; }
static bool isHeri(double R) { return R >= 0.0 && R <= 1.0; }
static const char* S_badPrev = "Invalid prevalence [%s] : should be a number in (0, 1)";
static const char* S_badHeri = "Invalid --heri [%s], must lie in [0,1]";

std::vector<double> getPrevalenceList()
{
	if (!OPTION()->isAssigned("prevalence") || !OPT_STRING(prevalence)) return {};
	return valueList(OPT_STRING(prevalence), isPrevalence, S_badPrev);
}

double getHeri()
{
	const char* S = OPT_STRING(heri);
	if (!S) return 0.0;
	const char* e = strchr(S, ',');
	return listValue(e ? std::string(S, e - S) : std::string(S), isHeri, S_badHeri);
}

std::vector<double> getHeriList()
{
	if (!OPTION()->isAssigned("heri") || !OPT_STRING(heri) || !OPT_STRING(heri)[0]) return {};
	return valueList(OPT_STRING(heri), isHeri, S_badHeri);
}

/* Number of values of the --heri list (0 when not given) */
static int heriCount()
{
	return (int)getHeriList().size();
}

/*
 * Adjusted and MQLS phenotypes
 */

void prevAdjPheno(cIO* Cp_IO, const double* Ra_y, const std::vector<double>& Ra_prev, double* Ra_adj, double* Ra_mq)
{
	uint32_t N = Cp_IO->sizeSample();
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	for (uint32_t i = 0; i < N; i++) {
		double y = Ra_y[i], K = Ra_prev[0];
		if (Ra_prev.size() == 2) {
			int8_t N_sex = Xa_s[i]->N_sex;
			bool B_need = !(y == 1.0) && !(y == 0.0 && !Ra_mq);
			if (N_sex == 1) K = Ra_prev[0];
			else if (N_sex == 2) K = Ra_prev[1];
			else if (B_need) __halt("genAdjPheno", "Missing sex found, two-prevalence assignment");
		}
		if (y == 0.0) {
			Ra_adj[i] = 0.0;
			if (Ra_mq) Ra_mq[i] = -K / (1.0 - K);
		} else if (y == 1.0) {
			Ra_adj[i] = 1.0;
			if (Ra_mq) Ra_mq[i] = 1.0;
		} else {
			Ra_adj[i] = K;
			if (Ra_mq) Ra_mq[i] = 0.0;
		}
	}
}

double* genAdjPheno(cIO* Cp_IO, cEmAiAnalysisV2* Cp_fit, const std::vector<double>& Ra_prev, double** Rp_mqls)
{
	uint32_t N = Cp_IO->sizeSample();
	double* Ra_adj = _sseEmptyVec(N ? N : 1);
	double* Ra_mq = Rp_mqls ? _sseEmptyVec(N ? N : 1) : NULL;
	if (Rp_mqls) *Rp_mqls = Ra_mq;
	if (!N || !Cp_IO->sizePheno()) return Ra_adj;
	const double* Ra_y = Cp_IO->getPhenotypes()[0];
	if (Ra_prev.empty()) {
		if (!Cp_fit) __halt("genAdjPheno", "SYSERR: No appropriate object found for adjusting phenotype");
		/* the fit covers the samples none of whose phenotypes and
		 * covariates is missing, in data order */
		double** Ra_phe = Cp_IO->getPhenotypes();
		double** Ra_cov = Cp_IO->getCovariates();
		uint32_t N_p = Cp_IO->sizePheno(), N_c = Ra_cov ? Cp_IO->sizeCovar() : 0, k = 0;
		uint32_t N_fit = Cp_fit->sizeSample();
		for (uint32_t i = 0; i < N; i++) {
			bool B_ana = true;
			for (uint32_t p = 0; p < N_p && B_ana; p++) B_ana = !isMissingReal(Ra_phe[p][i]);
			for (uint32_t c = 0; c < N_c && B_ana; c++) B_ana = !isMissingReal(Ra_cov[c][i]);
			/* not covered by the fit (missing phenotype or covariate): 0 */
			double R_v = 0.0;
			if (B_ana) {
				if (k < N_fit) R_v = Ra_y[i] - (Cp_fit->Ra_blup[0][k] + Cp_fit->Ra_pred[0][k]);
				k++;
			}
			Ra_adj[i] = R_v;
			if (Ra_mq) Ra_mq[i] = R_v;
		}
		return Ra_adj;
	}
	if (Ra_prev.size() > 2)
		__halt_format("genAdjPheno", INVL_NPREV_NPHENO, (int)Ra_prev.size(), (int)Cp_IO->sizePheno());
	prevAdjPheno(Cp_IO, Ra_y, Ra_prev, Ra_adj, Ra_mq);
	return Ra_adj;
}

/*
 * Family traversal
 */

std::vector<uint32_t> famMembers(xFamily& X_f, bool B_proband)
{
	std::vector<uint32_t> Na_out;
	std::map<std::string, xSample*> Xm_layer, Xm_next;
	std::vector<xSample*> Xa_seen;
	for (xSample* Xp : X_f.Xp_founders) Xm_layer.emplace(Xp->S_IID, Xp);
	/* visit marks are kept locally: the traversal leaves the samples as
	 * it found them */
	std::map<xSample*, char> Xm_done;
	while (!Xm_layer.empty()) {
		Xm_next.clear();
		for (auto& X_e : Xm_layer) {
			xSample* Xp = X_e.second;
			if (Xm_done.count(Xp)) continue;
			Xm_done[Xp] = 1;
			if (Xp->N_idx != -1 && (!B_proband || Xp->B_isProband)) Na_out.push_back((uint32_t)Xp->N_idx);
			for (xSample* Xp_c : Xp->Xp_childs)
				if (!Xm_done.count(Xp_c)) Xm_next.emplace(Xp_c->S_IID, Xp_c);
		}
		Xm_layer = std::move(Xm_next);
	}
	return Na_out;
}

/*
 * Small dense helpers (family-sized matrices, row-major)
 */

namespace {

typedef std::vector<double> vec;

/* h2 R[a][b] (+1 on the diagonal when B_diag and a == b); no R: 0 off the
 * diagonal */
inline double liabCov(double** Ra_R, uint32_t a, uint32_t b, double R_h2, bool B_same)
{
	double r = Ra_R ? Ra_R[a][b] : (B_same ? 1.0 : 0.0);
	return R_h2 * r + (B_same ? 1.0 : 0.0);
}

} // namespace

/* Liability thresholds of the members: P(Z > t) = K1 for everyone, or with
 * two prevalences K1 for sex code 1 and K2 for any other (the
 * multi-phenotype rule) */
struct xThreshold {
	double	R_t1, R_t2;
	bool	B_two;
	const std::vector<xSample*>*	Xp_s;
	double	of(uint32_t i) const { return B_two && (*Xp_s)[i]->N_sex != 1 ? R_t2 : R_t1; }
};

/* The rules that differ between the one-phenotype and the multi-phenotype
 * family phenotypes */
struct xFamRule {
	xThreshold	X_thr;
	bool		B_multi;
	double		R_K1, R_K2;		/* R_K2 NaN: one prevalence */
	const char*	S_unhandled;	/* halt text for a status other than 0/1 */
};

static xProbandStat probandStat(const uint32_t* Na_idx, uint32_t m, const double* Ra_y, double R_h2,
	const xThreshold& X_thr, double** Ra_R, const char* S_unhandled)
{
	for (uint32_t i = 0; i < m; i++)
		if (!(Ra_y[Na_idx[i]] == 0.0 || Ra_y[Na_idx[i]] == 1.0)) __halt("_getProbandStat", "%s", S_unhandled);
	/* S = h2 R + I = L L'; u = L^-1 t (each member's own threshold); each
	 * whitened liability is truncated at its threshold in turn.  One
	 * member follows the same rule (its S is h2 R_ii + 1), so that a
	 * member's heritability is not lost */
	vec L(m * m);
	for (uint32_t a = 0; a < m; a++)
		for (uint32_t b = 0; b < m; b++) L[a * m + b] = liabCov(Ra_R, Na_idx[a], Na_idx[b], R_h2, a == b);
	if (m) chol(L.data(), m);
	vec u(m), lam(m), v(m);
	for (uint32_t i = 0; i < m; i++) u[i] = X_thr.of(Na_idx[i]);
	cholForward(xRows(L.data(), m), m, u.data());
	for (uint32_t i = 0; i < m; i++) {
		double R_d = dnorm(u[i], 0, 1, 0);
		lam[i] = Ra_y[Na_idx[i]] == 1.0 ? R_d / pnorm(u[i], 0, 1, 0, 0) : -R_d / pnorm(u[i], 0, 1, 1, 0);
		v[i] = 1.0 - lam[i] * lam[i] + lam[i] * u[i];
	}
	xProbandStat X;
	X.Ra_mean.assign(m, 0.0);
	X.Ra_cov.assign(m * m, 0.0);
	for (uint32_t i = 0; i < m; i++) {
		double s = 0;
		for (uint32_t k = 0; k <= i; k++) s += L[i * m + k] * lam[k];
		X.Ra_mean[i] = s;
		for (uint32_t j = 0; j <= i; j++) {
			double c = 0;
			for (uint32_t k = 0; k <= j; k++) c += L[i * m + k] * v[k] * L[j * m + k];
			X.Ra_cov[i * m + j] = X.Ra_cov[j * m + i] = c;
		}
	}
	return X;
}

xProbandStat getProbandStat(const uint32_t* Na_idx, uint32_t m, const double* Ra_y, double R_h2, double R_t,
	double** Ra_R)
{
	xThreshold X_thr = { R_t, R_t, false, NULL };
	return probandStat(Na_idx, m, Ra_y, R_h2, X_thr, Ra_R,
		"SYSERR: Continuous phenotype cannot be handled with this method");
}

/* Given the conditioning moments (mu, V) of a set O with liability
 * covariance M, the mean and total variance of a member with covariance c
 * to O and own variance s: mu = c'M^-1 mu_O, var = s - c'(M^-1 - M^-1 V
 * M^-1)c (the conditioning removes variance and the spread of the
 * conditioning liabilities gives part of it back).  An empty O: (0, s) */
static void condMoments(const vec& Mi, const xProbandStat& X_o, const vec& c, double s, uint32_t q,
	double* Rp_mu, double* Rp_var)
{
	vec a(q, 0.0);	/* M^-1 c */
	for (uint32_t i = 0; i < q; i++)
		for (uint32_t j = 0; j < q; j++) a[i] += Mi[i * q + j] * c[j];
	double mu = 0, ca = 0, aVa = 0;
	for (uint32_t i = 0; i < q; i++) {
		mu += a[i] * X_o.Ra_mean[i];
		ca += c[i] * a[i];
		for (uint32_t j = 0; j < q; j++) aVa += a[i] * X_o.Ra_cov[i * q + j] * a[j];
	}
	*Rp_mu = mu;
	*Rp_var = s - (ca - aVa);
}

static double prevBySex(cIO* Cp_IO, const xFamRule& X_r, uint32_t i)
{
	if (std::isnan(X_r.R_K2)) return X_r.R_K1;
	int N_sex = Cp_IO->getSample()[i]->N_sex;
	if (N_sex == 1) return X_r.R_K1;
	if (N_sex == 2) return X_r.R_K2;
	__halt("_buildFamI", "Invalid sex value[%d] for two-prevalence", N_sex);
}

static void buildFamI(cIO* Cp_IO, const std::vector<uint32_t>& Na_mem, const double* Ra_adj, double** Ra_R,
	double* Ra_out, const double* Ra_y, double R_h2, const xFamRule& X_r)
{
	uint32_t n = (uint32_t)Na_mem.size(), N_phe = 0;
	for (uint32_t i : Na_mem) N_phe += !isMissingReal(Ra_y[i]);
	/* one member (either rule), or at most one phenotyped member (the
	 * one-phenotype rule): adj - K */
	if (n < 2 || (!X_r.B_multi && N_phe <= 1)) {
		for (uint32_t i : Na_mem) Ra_out[i] = Ra_adj[i] - prevBySex(Cp_IO, X_r, i);
		return;
	}
	std::vector<uint32_t> O;
	for (uint32_t a = 0; a < n; a++) {
		uint32_t i = Na_mem[a];
		O.clear();
		for (uint32_t b = 0; b < n; b++)
			if (b != a && !isMissingReal(Ra_y[Na_mem[b]])) O.push_back(Na_mem[b]);
		uint32_t q = (uint32_t)O.size();
		vec M(q * q), c(q);
		for (uint32_t x = 0; x < q; x++) {
			c[x] = liabCov(Ra_R, i, O[x], R_h2, false);
			for (uint32_t z = 0; z < q; z++) M[x * q + z] = liabCov(Ra_R, O[x], O[z], R_h2, x == z);
		}
		double s = liabCov(Ra_R, i, i, R_h2, true), mu = 0, var = s;
		if (q) {
			xProbandStat X_o = probandStat(O.data(), q, Ra_y, R_h2, X_r.X_thr, Ra_R, X_r.S_unhandled);
			vec Mi(q * q), Y(q * q);
			chol(M.data(), q);
			cholInverse(xRows(M.data(), q), q, xRows(Y.data(), q), xRows(Mi.data(), q));
			condMoments(Mi, X_o, c, s, q, &mu, &var);
		}
		Ra_out[i] = Ra_adj[i] - pnorm((X_r.X_thr.of(i) - mu) / sqrt(var), 0, 1, 0, 0);
	}
}

static void buildFamII(cIO* Cp_IO, const xFamily& X_f, const std::vector<uint32_t>& Na_mem,
	const std::vector<uint32_t>& Na_pro, const double* Ra_adj, double** Ra_R, double* Ra_out, const double* Ra_y,
	double R_h2, const xFamRule& X_r)
{
	/* the multi-phenotype rule conditions a family without proband on
	 * nothing */
	if (Na_pro.empty() && !X_r.B_multi)
		__halt("_buildFamII", "Family [%s] does not have proband information!", X_f.S_FID.c_str());
	uint32_t p = (uint32_t)Na_pro.size();
	vec SP(p * p), SPi;
	xProbandStat X_p;
	if (p) {
		for (uint32_t x = 0; x < p; x++)
			for (uint32_t z = 0; z < p; z++) SP[x * p + z] = liabCov(Ra_R, Na_pro[x], Na_pro[z], R_h2, x == z);
		vec Y(p * p);
		SPi.resize(p * p);
		chol(SP.data(), p);
		cholInverse(xRows(SP.data(), p), p, xRows(Y.data(), p), xRows(SPi.data(), p));
		X_p = probandStat(Na_pro.data(), p, Ra_y, R_h2, X_r.X_thr, Ra_R, X_r.S_unhandled);
	}
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	vec c(p);
	for (uint32_t k : Na_mem) {
		bool B_pro = std::find(Na_pro.begin(), Na_pro.end(), k) != Na_pro.end();
		if (isMissingReal(Ra_y[k])) { Ra_out[k] = 0.0; continue; }
		if (B_pro) {
			/* one phenotype: K1 whatever the sex; several: the member's own */
			double K = X_r.B_multi && !std::isnan(X_r.R_K2) && Xa_s[k]->N_sex != 1 ? X_r.R_K2 : X_r.R_K1;
			Ra_out[k] = Ra_adj[k] - K;
			continue;
		}
		for (uint32_t x = 0; x < p; x++) c[x] = liabCov(Ra_R, k, Na_pro[x], R_h2, false);
		double s = liabCov(Ra_R, k, k, R_h2, true), mu = 0, var = s;
		if (p) condMoments(SPi, X_p, c, s, p, &mu, &var);
		Ra_out[k] = Ra_adj[k] - pnorm((X_r.X_thr.of(k) - mu) / sqrt(var), 0, 1, 0, 0);
	}
}

void genFqlsPheno(cIO* Cp_IO, const double* Ra_adj, double** Ra_R, double* Ra_t1, double* Ra_t2)
{
	uint32_t N = Cp_IO->sizeSample();
	bool B_pro = Cp_IO->isProbandAvail() != 0;
	char* Ba_cont = Cp_IO->getIsContPheno();
	if (!Cp_IO->sizePheno() || (Ba_cont && Ba_cont[0])) {
		for (uint32_t i = 0; i < N; i++) {
			if (Ra_t1) Ra_t1[i] = Ra_adj[i];
			if (Ra_t2 && B_pro) Ra_t2[i] = Ra_adj[i];
		}
		return;
	}
	std::vector<double> Ra_prev = getPrevalenceList();
	double R_h2 = getHeri();
	double R_t = Ra_prev.empty() ? 0.0 : qnorm(Ra_prev[0], 0, 1, 0, 0);
	/* every liability computation of the one-phenotype rule takes the
	 * threshold of the first prevalence */
	xFamRule X_r = { { R_t, R_t, false, &Cp_IO->getSample() }, false, Ra_prev.empty() ? KORVAN_NAN : Ra_prev[0],
		Ra_prev.size() == 2 ? Ra_prev[1] : KORVAN_NAN, "SYSERR: Continuous phenotype cannot be handled with this method" };
	const double* Ra_y = Cp_IO->getPhenotypes()[0];
	for (auto& X_e : Cp_IO->getFamilyData()) {
		xFamily& X_f = X_e.second;
		if (OPT_ENABLED(verbose)) __notice(0, "genFqlsPheno", "Checking family %s\n", X_f.S_FID.c_str());
		std::vector<uint32_t> Na_mem = famMembers(X_f, false);
		if (Na_mem.empty()) continue;
		if (Ra_prev.empty() && (Ra_t1 || (B_pro && Ra_t2))) __halt("_buildFamI", "--prevalence is required");
		if (B_pro && Ra_t2)
			buildFamII(Cp_IO, X_f, Na_mem, famMembers(X_f, true), Ra_adj, Ra_R, Ra_t2, Ra_y, R_h2, X_r);
		if (Ra_t1) buildFamI(Cp_IO, Na_mem, Ra_adj, Ra_R, Ra_t1, Ra_y, R_h2, X_r);
	}
}

void famPhenoMulti(cIO* Cp_IO, xFamily& X_f, const std::vector<uint32_t>& Na_mem, const double* Ra_adj,
	double** Ra_R, const double* Ra_y, double R_h2, double R_K1, double R_K2, double* Ra_t1, double* Ra_t2)
{
	if (Na_mem.empty()) return;
	bool B_two = !std::isnan(R_K2);
	xFamRule X_r = { { qnorm(R_K1, 0, 1, 0, 0), B_two ? qnorm(R_K2, 0, 1, 0, 0) : 0.0, B_two, &Cp_IO->getSample() },
		true, R_K1, R_K2, "Unhandled here, implement is needed" };
	if (Ra_t2) buildFamII(Cp_IO, X_f, Na_mem, famMembers(X_f, true), Ra_adj, Ra_R, Ra_t2, Ra_y, R_h2, X_r);
	if (Ra_t1) buildFamI(Cp_IO, Na_mem, Ra_adj, Ra_R, Ra_t1, Ra_y, R_h2, X_r);
}

/*
 * The statistic
 */

double fqlsStat(const double* Ra_w, uint32_t n, const double* Ra_g, const double* Ra_y, double R_sumY, double R_yZy)
{
	double b = 0, gy = 0;
	for (uint32_t i = 0; i < n; i++) {
		b += Ra_w[i] * Ra_g[i];
		gy += Ra_g[i] * Ra_y[i];
	}
	if (!(b > 0.0)) return KORVAN_NAN;
	double R_v = R_yZy * b * (1.0 - b / 2.0), R_sd = sqrt(R_v);
	if (!(R_sd > 0.0) || std::isnan(R_sd)) return KORVAN_NAN;
	return (gy - b * R_sumY) / R_sd;
}

void formatTestTime(char* S_buf, double R_ms, bool B_blank)
{
	if (B_blank) { cTimer::format(S_buf, R_ms, true); return; }
	if (R_ms < 1000.0) snprintf(S_buf, 64, "%gmsec.", R_ms);
	else if (R_ms < 60000.0) snprintf(S_buf, 64, "%gsec.", R_ms / 1000.0);
	else {
		int N_min = (int)floor(R_ms / 60000.0);
		snprintf(S_buf, 64, "%dmin.%gsec.", N_min, (R_ms - 60000.0 * N_min) / 1000.0);
	}
}

/*
 * The analysis
 */

cFamQlsAnalysis::cFamQlsAnalysis(cIO* Cp_inpIO, cPPPAnalysisV2* Cp_inpPPP, cFamStrAnalysis* Cp_inpFamStr, cAnalysis* Cp_inpCorr, cEmAiAnalysisV2* Cp_inpFit)
	: cAnalysis(Cp_inpIO), Cp_anaCorr(Cp_inpCorr), Cp_anaFamStr(Cp_inpFamStr), Cp_anaFit(Cp_inpFit), Cp_anaPPP(Cp_inpPPP)
{
	const char* S_c = "cFamQlsAnalysis";
	static const char* Sa_pair[4][2] = { { "mqls", "fastmqls" }, { "fqls", "fastfqls" }, { "mqls", "fastfqls" },
		{ "fqls", "fastmqls" } };
	bool B_on[4] = { OPT_ENABLED(mqls) != 0, OPT_ENABLED(fqls) != 0, OPT_ENABLED(fastmqls) != 0,
		OPT_ENABLED(fastfqls) != 0 };
	bool Ba_p[4][2] = { { B_on[0], B_on[2] }, { B_on[1], B_on[3] }, { B_on[0], B_on[3] }, { B_on[1], B_on[2] } };
	for (int k = 0; k < 4; k++)
		if (Ba_p[k][0] && Ba_p[k][1])
			__halt_format(S_c, CANT_EXCL_OPT, (std::string("--") + Sa_pair[k][0]).c_str(),
				(std::string("--") + Sa_pair[k][1]).c_str());
	B_fqls = (B_on[1] || B_on[3]) ? 1 : 0;
	char* Ba_cont = Cp_IO->getIsContPheno();
	bool B_dich = Cp_IO->sizePheno() && !(Ba_cont && Ba_cont[0]);
	bool B_mq = B_on[0] || B_on[2];
	if (B_fqls && B_dich && (!OPTION()->isAssigned("prevalence") || !OPTION()->isAssigned("heri")))
		__halt_format(S_c, CANT_OPT_W_SOMESTATE, "--fqls with binary phenotype", "requires both --prevalence & --heri");
	if (Cp_anaFit) {
		if (Cp_IO->sizePheno() > 1)
			__halt_format(S_c, CANT_DO_W_SOMEOPT, "Multiple phenotype", "--fqls with continuous phenotype");
		if (B_mq) __halt_format(S_c, CANT_OPT_W_SOMESTATE, "--mqls", "without prevalence");
	} else {
		if (OPTION()->isAssigned("blup")) __halt_format(S_c, CANT_FQLS_W_BLUP);
		OPTION()->assertOption("prevalence");
	}
	if (B_mq && Cp_IO->sizePheno() > 1) __halt_format(S_c, CANT_OPT_W_SOMESTATE, "--mqls", "multiple phenotype");
	/* Several phenotypes have no working FQLS path here: refuse them before
	 * a result file is opened, rather than write rows of NA */
	if (B_fqls && Cp_IO->sizePheno() > 1)
		__halt_format(S_c, CANT_DO_W_SOMEOPT, "Multiple phenotype", "--fqls");
}

/* w = K^-1 1 / (1'K^-1 1) from the rows of K^-1; returns 1'K^-1 1 */
double invWeights(double** Ra_inv, uint32_t n, std::vector<double>& Ra_w)
{
	Ra_w.assign(n, 0.0);
	double R_tot = 0;
	for (uint32_t a = 0; a < n; a++) {
		double s = 0;
		for (uint32_t b = 0; b < n; b++) s += Ra_inv[a][b];
		Ra_w[a] = s;
		R_tot += s;
	}
	for (uint32_t a = 0; a < n; a++) Ra_w[a] /= R_tot;
	return R_tot;
}

namespace {

/* Phenotype vectors tested: MQLS, type I, type II */
enum { PH_MQLS = 0, PH_T1, PH_T2, PH_N };

struct xFqlsRes {
	int32_t	N_cnt;
	double	R_stat[PH_N];
	double	R_ms;
};

struct xFqlsShare {
	cIO*			Cp_IO;
	bool			B_exact;
	bool			B_kinship;
	bool			B_time;
	bool			Ba_use[PH_N];
	const double*	Ra_ph[PH_N];	/* N each */
	double			Ra_sum[PH_N];
	double			Ra_yZy[PH_N];
	/* the same with the variance of the calls as coded on X and Y (a
	 * male's 0/2 calls, no Y in another sample; made when the dataset has
	 * such variants) and the per-sample scales s of quadZScaled */
	double			Ra_yZyX[PH_N], Ra_yZyY[PH_N];
	std::vector<double>	Ra_sX, Ra_sY, Ra_sMT;
	double**		Ra_K;			/* N x N full rows */
	const double*	Ra_w;
	_xMaf*			Xa_maf;
	double**		Ra_imp;
	float**			Fa_dos;
	xFqlsRes*		Xa_res;
	std::atomic<uint32_t>	N_done;
	uint32_t		N_vrt;
	/* K is zero between the families of the dataset (pedigree kinship):
	 * exact mode inverts K_oo family block by family block.  The samples
	 * in sample-list order with their family slot */
	bool			B_block;
	uint32_t		N_fam;
	std::vector<uint32_t>	Na_listIdx, Na_listFam;
	/* per family: its size and the inverse of its whole block (every
	 * member genotyped), by list position */
	std::vector<uint32_t>	Na_famSize;
	std::vector<uint32_t>	Na_famOf;	/* per data index */
	std::vector<std::vector<double>>	Ra_famInv;
};

/* K_oo^-1 of the genotyped samples o (compact index a = position in o)
 * held as its family blocks: the blocks are those of cIO::getFamInv (the
 * members in sample-list order, the same inverse routine), and every sum
 * over a row runs over the family's members in compact order, so that
 * the values equal those of the full matrix of zeros and blocks */
struct xBlockInv {
	std::vector<std::vector<uint32_t>>	Na_mem;		/* per family: compact indices, list order */
	std::vector<std::vector<uint32_t>>	Na_sort;	/* the same ascending */
	std::vector<std::vector<double>>	Ra_inv;		/* per family: k x k, by list position */
	std::vector<uint32_t>	Na_fam, Na_pos;			/* per compact index */
	std::vector<int32_t>	Na_cpt;					/* per data index: compact or -1 */

	void build(const xFqlsShare& X, const std::vector<uint32_t>& Na_o, bool B_cache = true)
	{
		uint32_t N = X.Cp_IO->sizeSample(), n = (uint32_t)Na_o.size();
		Na_cpt.assign(N, -1);
		for (uint32_t a = 0; a < n; a++) Na_cpt[Na_o[a]] = (int32_t)a;
		Na_mem.resize(X.N_fam);
		Na_sort.resize(X.N_fam);
		Ra_inv.resize(X.N_fam);
		for (auto& V : Na_mem) V.clear();
		for (size_t k = 0; k < X.Na_listIdx.size(); k++) {
			int32_t a = Na_cpt[X.Na_listIdx[k]];
			if (a >= 0) Na_mem[X.Na_listFam[k]].push_back((uint32_t)a);
		}
		Na_fam.assign(n, 0);
		Na_pos.assign(n, 0);
		for (uint32_t f = 0; f < X.N_fam; f++) {
			const std::vector<uint32_t>& Na_r = Na_mem[f];
			uint32_t N_k = (uint32_t)Na_r.size();
			Na_sort[f] = Na_r;
			std::sort(Na_sort[f].begin(), Na_sort[f].end());
			if (!N_k) continue;
			for (uint32_t a = 0; a < N_k; a++) {
				Na_fam[Na_r[a]] = f;
				Na_pos[Na_r[a]] = a;
			}
			/* a family with every member genotyped: its block is the same
			 * for every variant */
			if (B_cache && N_k == X.Na_famSize[f]) {
				Ra_inv[f] = X.Ra_famInv[f];
				continue;
			}
			cSymMatrix M_b(N_k);
			double** Ra_b = M_b.get();
			for (uint32_t a = 0; a < N_k; a++) {
				for (uint32_t b = 0; b <= a; b++) {
					uint32_t i = Na_o[Na_r[a]], j = Na_o[Na_r[b]];
					Ra_b[a][b] = X.Ra_K[std::max(i, j)][std::min(i, j)];
				}
			}
			cSymMatrix* Mp_inv = M_b.inv();
			if (!Mp_inv->row()) {
				delete Mp_inv;
				__halt("getFamInv", "Failed to get an inverse of sample relatedness for FID [%s]",
					X.Cp_IO->getSample()[Na_o[Na_r[0]]]->S_FIID.c_str());
			}
			double** Ra_i = Mp_inv->get();
			Ra_inv[f].assign((size_t)N_k * N_k, 0.0);
			for (uint32_t a = 0; a < N_k; a++)
				for (uint32_t b = 0; b <= a; b++)
					Ra_inv[f][(size_t)a * N_k + b] = Ra_inv[f][(size_t)b * N_k + a] = Ra_i[a][b];
			delete Mp_inv;
		}
	}
	/* sum over b of K_oo^-1[a][b] v[b] (v NULL: ones) */
	double rowDot(uint32_t a, const double* v) const
	{
		uint32_t f = Na_fam[a], N_k = (uint32_t)Na_mem[f].size();
		const double* Ra_r = Ra_inv[f].data() + (size_t)Na_pos[a] * N_k;
		double s = 0;
		for (uint32_t b : Na_sort[f]) s += v ? Ra_r[Na_pos[b]] * v[b] : Ra_r[Na_pos[b]];
		return s;
	}
	/* y'K_oo y - (1'y)^2 / t, K read within the families only */
	double quadZ(double** Ra_K, const std::vector<uint32_t>& Na_o, const double* Ra_y, double R_tot) const
	{
		double q = 0, s = 0;
		for (uint32_t a = 0; a < (uint32_t)Na_o.size(); a++) {
			const double* Ra_k = Ra_K[Na_o[a]];
			double r = 0;
			for (uint32_t b : Na_sort[Na_fam[a]]) r += Ra_k[Na_o[b]] * Ra_y[b];
			q += r * Ra_y[a];
			s += Ra_y[a];
		}
		return q - s * s / R_tot;
	}
};


/* y'Ay - (1'y)^2 / t over the listed samples (all when Na_o is NULL), A
 * the full rows of K */
double quadZ(double** Ra_K, const uint32_t* Na_o, uint32_t n, const double* Ra_y, double R_tot)
{
	double q = 0, s = 0;
	for (uint32_t a = 0; a < n; a++) {
		const double* Ra_r = Ra_K[Na_o ? Na_o[a] : a];
		double r = 0;
		if (Na_o) for (uint32_t b = 0; b < n; b++) r += Ra_r[Na_o[b]] * Ra_y[b];
		else for (uint32_t b = 0; b < n; b++) r += Ra_r[b] * Ra_y[b];
		q += r * Ra_y[a];
		s += Ra_y[a];
	}
	return q - s * s / R_tot;
}

/* z'Kz with z_a = (y_a - w_a 1'y) s_a over the listed samples (all when
 * Na_o is NULL; when some s_a is 0, y_a - w_a 1'y is first centred on its
 * mean over the samples with s_a > 0), K the full rows: u'Ku = y'Ky -
 * (1'y)^2 / t of quadZ when every s_a is 1.  A sample whose calls are coded 0/2 (a male on X
 * and Y, everyone on MT) has variance 4 f (1 - f), twice a diploid
 * call's: s = sqrt(2); a sample that carries no Y has s = 0 */
static double quadZScaled(double** Ra_K, const uint32_t* Na_o, uint32_t n, const double* Ra_y, const double* Ra_w,
	double R_sumY, const double* Ra_s)
{
	std::vector<double> z(n);
	for (uint32_t a = 0; a < n; a++) z[a] = Ra_y[a] - Ra_w[a] * R_sumY;
	/* a sample with s = 0 (no Y) holds the carriers' mean call, so the
	 * score is that of the carriers' residuals centred on their mean */
	double R_m = 0;
	uint32_t n_c = 0;
	for (uint32_t a = 0; a < n; a++)
		if (Ra_s[Na_o ? Na_o[a] : a] > 0.0) R_m += z[a], n_c++;
	R_m = n_c < n && n_c ? R_m / n_c : 0.0;
	for (uint32_t a = 0; a < n; a++) {
		double R_s = Ra_s[Na_o ? Na_o[a] : a];
		z[a] = R_s > 0.0 ? (z[a] - R_m) * R_s : 0.0;
	}
	double q = 0;
	for (uint32_t a = 0; a < n; a++) {
		if (z[a] == 0.0) continue;
		const double* Ra_r = Ra_K[Na_o ? Na_o[a] : a];
		double r = 0;
		if (Na_o) for (uint32_t b = 0; b < n; b++) r += Ra_r[Na_o[b]] * z[b];
		else for (uint32_t b = 0; b < n; b++) r += Ra_r[b] * z[b];
		q += r * z[a];
	}
	return q;
}

/* Whether K is zero between the families of the dataset and every sample
 * with data belongs to one; then the samples in sample-list order and
 * their family slots (families in key order, as cIO::getFamInv walks
 * them) */
bool blockByFamily(cIO* Cp_IO, double** Ra_K, uint32_t& N_fam, std::vector<uint32_t>& Na_idx,
	std::vector<uint32_t>& Na_fam)
{
	uint32_t N = Cp_IO->sizeSample();
	std::map<std::string, uint32_t> Xm_slot;
	for (auto& X_f : Cp_IO->getFamilyData()) Xm_slot.emplace(X_f.first, (uint32_t)Xm_slot.size());
	N_fam = (uint32_t)Xm_slot.size();
	std::vector<int64_t> Na_of(N, -1);
	Na_idx.clear();
	Na_fam.clear();
	for (xSample* Xp : Cp_IO->getSample()) {
		if (Xp->N_idx < 0 || (uint32_t)Xp->N_idx >= N) continue;
		auto X_it = Xm_slot.find(Xp->S_FIID);
		if (X_it == Xm_slot.end() || Na_of[Xp->N_idx] != -1) return false;
		Na_of[Xp->N_idx] = X_it->second;
		Na_idx.push_back((uint32_t)Xp->N_idx);
		Na_fam.push_back(X_it->second);
	}
	for (uint32_t i = 0; i < N; i++) {
		if (Na_of[i] < 0) return false;
		for (uint32_t j = 0; j < N; j++)
			if (Na_of[i] != Na_of[j] && Ra_K[i][j] != 0.0) return false;
	}
	return true;
}

void fqlsRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xFqlsShare& X = *(xFqlsShare*)Vp;
	cIO* Cp_IO = X.Cp_IO;
	uint32_t N = Cp_IO->sizeSample();
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	int N_xChr = OPTION()->N_maxAutoChr + 1;
	bool B_codes = Cp_IO->hasGenotypes() && !X.Ra_imp && !X.Fa_dos;
	std::vector<double> Ra_g(N), Ra_go, Ra_wo, Ra_yo[PH_N], Ra_r;
	std::vector<uint32_t> Na_o, Na_m;
	std::vector<char> Ba_flag(N);
	/* the males, the only samples that carry Y */
	std::vector<uint8_t> Ba_male(N);
	for (uint32_t i = 0; i < N; i++) Ba_male[i] = carriesClass(2, Xa_s[i]->N_sex) ? 1 : 0;
	cVariantBlock C_b(Cp_IO, KORVAN_VBLOCK);
	xBlockInv C_blk;
	cTimer C_t;
	for (uint32_t v0 = N_s; v0 < N_e; v0 += C_b.capacity()) {
		uint32_t N_b = std::min(C_b.capacity(), N_e - v0);
		if (B_codes) C_b.load(v0, N_b);
		for (uint32_t k = 0; k < N_b; k++) {
			uint32_t v = v0 + k;
			if (X.B_time) C_t.start();
			xFqlsRes& X_r = X.Xa_res[v];
			X_r.N_cnt = 0;
			for (int p = 0; p < PH_N; p++) X_r.R_stat[p] = KORVAN_NAN;
			/* the genotype vector: codes with a missing one replaced by 2 x
			 * the all-sample frequency (on X too: a male's calls are coded
			 * 0/2); imputed values; or dosages with a missing dosage 0.  On
			 * Y every sample but a male takes the males' mean, so it adds
			 * nothing to the statistic (and is no missing call) */
			Na_o.clear();
			Na_m.clear();
			const bool B_y = getChrName2(Xa_v[v].N_chr)[0] == 'Y' && Xa_v[v].N_chr != N_xChr;
			const int N_kind = chrKindOf(Xa_v[v].N_chr);
			if (X.Ra_imp) {
				for (uint32_t i = 0; i < N; i++) Ra_g[i] = X.Ra_imp[v][i];
			} else if (X.Fa_dos) {
				for (uint32_t i = 0; i < N; i++) {
					float F = X.Fa_dos[i][v];
					Ra_g[i] = F == -9.0f ? 0.0 : F;
				}
			} else if (B_codes) {
				const uint8_t* Na_g = C_b.codes(k);
				double R_f = X.Xa_maf[v].R_allMaf;
				for (uint32_t i = 0; i < N; i++) {
					uint8_t c = Na_g[i];
					if (B_y && !Ba_male[i]) {
						Ra_g[i] = 0.0;
						Na_o.push_back(i);
					} else if (c == KORVAN_MISGENO) {
						Ra_g[i] = 2.0 * R_f;
						Na_m.push_back(i);
					} else {
						Ra_g[i] = c;
						Na_o.push_back(i);
					}
				}
			} else std::fill(Ra_g.begin(), Ra_g.end(), 0.0);
			if (B_y) maleMeanOnY(Ra_g.data(), Ba_male.data(), N);
			uint32_t N_mis = (uint32_t)Na_m.size();
			X_r.N_cnt = (int32_t)N_mis;
			/* the same genotype in every sample with a call (or every
			 * value, for imputed genotypes and dosages) is collinear with
			 * the mean the statistic removes: no test */
			bool B_var = false;
			if (B_codes) {
				for (size_t a = 1; a < Na_o.size() && !B_var; a++) B_var = Ra_g[Na_o[a]] != Ra_g[Na_o[0]];
			} else {
				double R_g0 = KORVAN_NAN;
				for (uint32_t i = 0; i < N && !B_var; i++) {
					if (X.Fa_dos && X.Fa_dos[i][v] == -9.0f) continue;
					if (std::isnan(R_g0)) R_g0 = Ra_g[i];
					else B_var = Ra_g[i] != R_g0;
				}
			}
			if (!B_var) {
				/* nothing to test */
			} else if (!X.B_exact || !N_mis) {
				/* the variance of the calls as coded: on X and Y a male's
				 * 0/2 calls, on MT everyone's */
				for (int p = 0; p < PH_N; p++)
					if (X.Ba_use[p]) {
						double R_q = N_kind == CHRK_X ? X.Ra_yZyX[p] : (N_kind == CHRK_Y ? X.Ra_yZyY[p] :
							(N_kind == CHRK_MT ? 2.0 * X.Ra_yZy[p] : X.Ra_yZy[p]));
						X_r.R_stat[p] = fqlsStat(X.Ra_w, N, Ra_g.data(), X.Ra_ph[p], X.Ra_sum[p], R_q);
					}
			} else if (!Na_o.empty()) {
				/* exact mode: the genotyped samples only, K_oo^-1 of them */
				uint32_t n = (uint32_t)Na_o.size();
				double** Ra_inv = NULL;
				if (X.B_block) C_blk.build(X, Na_o);
				else if (X.B_kinship) {
					/* K is block-diagonal by family: its family blocks give
					 * the same inverse at a fraction of the cost */
					for (uint32_t i = 0; i < N; i++) Ba_flag[i] = 1;
					for (uint32_t i : Na_o) Ba_flag[i] = 0;
					Ra_inv = Cp_IO->getFamInv(Ba_flag.data(), X.Ra_K, 1);
				} else {
					double** Ra_oo = _sseMatrix(n, n);
					for (uint32_t a = 0; a < n; a++)
						for (uint32_t b = 0; b < n; b++) Ra_oo[a][b] = X.Ra_K[Na_o[a]][Na_o[b]];
					/* per-variant inverse on a worker: not through the pool */
					Ra_inv = invSymMat(Ra_oo, n, 0);
					deallocMatrix(Ra_oo, n, (void*)1);
				}
				if (Ra_inv || X.B_block) {
					double R_tot;
					if (X.B_block) {
						Ra_wo.assign(n, 0.0);
						R_tot = 0;
						for (uint32_t a = 0; a < n; a++) R_tot += Ra_wo[a] = C_blk.rowDot(a, NULL);
						for (uint32_t a = 0; a < n; a++) Ra_wo[a] /= R_tot;
					} else R_tot = invWeights(Ra_inv, n, Ra_wo);
					Ra_go.resize(n);
					for (uint32_t a = 0; a < n; a++) Ra_go[a] = Ra_g[Na_o[a]];
					for (int p = 0; p < PH_N; p++) {
						if (!X.Ba_use[p]) continue;
						std::vector<double>& Ra_y = Ra_yo[p];
						Ra_y.resize(n);
						for (uint32_t a = 0; a < n; a++) Ra_y[a] = X.Ra_ph[p][Na_o[a]];
						if (p == PH_MQLS) {
							/* fold the ungenotyped: y_o + K_oo^-1 K_om y_m */
							Ra_r.assign(n, 0.0);
							if (X.B_block) {
								/* K_om is zero between families: each missing
								 * sample reaches its own family only (the sums
								 * keep their order over the missing) */
								for (uint32_t i : Na_m)
									for (uint32_t a : C_blk.Na_sort[X.Na_famOf[i]])
										Ra_r[a] += X.Ra_K[Na_o[a]][i] * X.Ra_ph[p][i];
							} else
								for (uint32_t a = 0; a < n; a++) {
									const double* Ra_k = X.Ra_K[Na_o[a]];
									double s = 0;
									for (uint32_t i : Na_m) s += Ra_k[i] * X.Ra_ph[p][i];
									Ra_r[a] = s;
								}
							for (uint32_t a = 0; a < n; a++) {
								double s = 0;
								if (X.B_block) s = C_blk.rowDot(a, Ra_r.data());
								else for (uint32_t b = 0; b < n; b++) s += Ra_inv[a][b] * Ra_r[b];
								Ra_y[a] += s;
							}
						}
						double R_sum = 0;
						for (uint32_t a = 0; a < n; a++) R_sum += Ra_y[a];
						double R_q = N_kind != CHRK_DIPLOID ? quadZScaled(X.Ra_K, Na_o.data(), n, Ra_y.data(),
								Ra_wo.data(), R_sum, N_kind == CHRK_X ? X.Ra_sX.data() :
								(N_kind == CHRK_Y ? X.Ra_sY.data() : X.Ra_sMT.data()))
							: X.B_block ? C_blk.quadZ(X.Ra_K, Na_o, Ra_y.data(), R_tot)
							: quadZ(X.Ra_K, Na_o.data(), n, Ra_y.data(), R_tot);
						X_r.R_stat[p] = fqlsStat(Ra_wo.data(), n, Ra_go.data(), Ra_y.data(), R_sum, R_q);
					}
					if (Ra_inv) deallocMatrix(Ra_inv, n, (void*)1);
				}
			}
			if (X.B_time) X_r.R_ms = C_t.get();
			uint32_t N_d = ++X.N_done;
			if (N_thr == 0 && v % 10 == 0)
				__notice(0, "cFamQlsAnalysis::run", "%d/%d markers tested...\r", (int)N_d, (int)X.N_vrt);
		}
	}
}

/* What the rows of the table are made of */
struct xFqlsRows {
	const std::vector<xVariant>*	Xa_v;
	const xFqlsRes*					Xa_res;
	const bool*						Ba_use;		/* per statistic */
	bool							B_time, B_blank, B_remna, B_anno, B_indel;
};

/* Variant v's row (writeRowsOnPool), or nothing when --remna leaves it out
 * (no statistic) */
static bool fqlsRow(uint32_t v, std::string& S, void* Vp)
{
	const xFqlsRows& X = *(const xFqlsRows*)Vp;
	const xFqlsRes& X_r = X.Xa_res[v];
	if (X.B_remna) {
		bool B_any = false;
		for (int p = 0; p < PH_N; p++) B_any |= X.Ba_use[p] && !std::isnan(X_r.R_stat[p]);
		if (!B_any) return false;
	}
	const xVariant& V = (*X.Xa_v)[v];
	const size_t N_at = S.size();
	S.resize(N_at + variantKeyRoom(V, X.B_anno, X.B_indel) + 64 + 16 + PH_N * (NUMFMT_REAL + 64 + 2) + 1);
	char* p0 = &S[N_at];
	char* p = putVariantKey(p0, V, X.B_anno, X.B_indel);
	if (X.B_time) {
		*p++ = '\t';
		char S_tm[64];
		formatTestTime(S_tm, X_r.R_ms, X.B_blank);
		size_t N_tm = strlen(S_tm);
		memcpy(p, S_tm, N_tm);
		p += N_tm;
	}
	*p++ = '\t';
	p = fmtInt(p, (int)X_r.N_cnt);
	for (int k = 0; k < PH_N; k++) {
		if (!X.Ba_use[k]) continue;
		double R_s = X_r.R_stat[k];
		if (std::isnan(R_s)) { memcpy(p, "\tNA\tNA", 6); p += 6; }
		else {
			/* "%g" of the statistic; the p-value cell below the smallest
			 * double from its logarithm */
			*p++ = '\t';
			p = fmtG(p, R_s);
			*p++ = '\t';
			p += pvalText(p, 64, PVnorm2Cell(R_s));
		}
	}
	*p++ = '\n';
	S.resize(N_at + (size_t)(p - p0));
	return true;
}


} // namespace

void cFamQlsAnalysis::run()
{
	if (OPT_ENABLED(avail)) LOGwarn(S_fn, "--avail option no more effective with MQLS/FQLS\n");
	uint32_t N = Cp_IO->sizeSample(), N_v = Cp_IO->sizeVariant();
	if (!N) {
		__notice(1, S_fn, "No sample in analysis, cannot perform\n");
		return;
	}
	bool B_mqE = OPT_ENABLED(mqls) != 0, B_fqE = OPT_ENABLED(fqls) != 0;
	bool B_mqF = OPT_ENABLED(fastmqls) != 0, B_fqF = OPT_ENABLED(fastfqls) != 0;
	bool B_exact = B_mqE && B_fqE, B_mq = B_mqE || B_mqF;
	bool B_pro = B_fqls && Cp_IO->isProbandAvail();
	if (!B_exact) LOGnote(S_fn, "MQLS/FQLS runs with fast mode, variants will be imputed\n");
	const char* S_name = (B_fqE && B_mqE) ? "fqls.mqls.res" : (B_fqF && B_mqF) ? "fast.fqls.mqls.res"
		: B_mqF ? "fast.mqls.res" : B_fqF ? "fast.fqls.res" : B_fqE ? "fqls.res" : "mqls.res";
	if (B_fqls && heriCount() != (int)Cp_IO->sizePheno())
		__halt(S_fn, "Given number of --heri[%d] is not match with phenotypes[%d]", heriCount(), (int)Cp_IO->sizePheno());

	/* K, K^-1, w and 1'K^-1 1 */
	if (!Cp_anaCorr) __halt_format(S_fn, SYST_NULL_INPUT, "relatedness");
	double** Ra_K = getFullCorMat(Cp_anaCorr);
	bool B_kin = OPT_ENABLED(kinship) && !OPTION()->isAssigned("cor");
	double** Ra_Ki;
	if (OPT_ENABLED(kinship)) Ra_Ki = Cp_IO->getFamInv(NULL, Ra_K, 1);
	else Ra_Ki = invSymMat(Ra_K, N);
	if (!Ra_Ki) __halt(S_fn, "Failed to get an inverse of sample relatedness");
	std::vector<double> Ra_w;
	double R_tot = invWeights(Ra_Ki, N, Ra_w);
	deallocMatrix(Ra_Ki, N, (void*)1);

	/* the phenotype vectors */
	std::vector<double> Ra_prev = getPrevalenceList();
	if (OPTION()->isAssigned("prevalence") && Ra_prev.size() > 2)
		__halt_format(S_fn, INVL_NPREV_NPHENO, (int)Ra_prev.size(), (int)Cp_IO->sizePheno());
	double* Ra_mq = NULL;
	double* Ra_adj = genAdjPheno(Cp_IO, Cp_anaFit, Ra_prev, &Ra_mq);
	double* Ra_t1 = NULL;
	double* Ra_t2 = NULL;
	if (B_fqls) {
		Ra_t1 = _sseEmptyVec(N);
		Ra_t2 = B_pro ? _sseEmptyVec(N) : NULL;
		/* the family relatedness: K under --kinship alone or --fqlsnopddt,
		 * else the pedigree kinship */
		cPDDTAnalysis* Cp_pddt = NULL;
		double** Ra_Kf = Ra_K;
		if (!B_kin && !OPT_ENABLED(fqlsnopddt)) {
			Cp_pddt = new cPDDTAnalysis(Cp_IO);
			Cp_pddt->run();
			Ra_Kf = Cp_pddt->getPDDT();
		}
		genFqlsPheno(Cp_IO, Ra_adj, Ra_Kf, Ra_t1, Ra_t2);
		delete Cp_pddt;
	}
	if (OPT_ENABLED(verbose)) __notice(0, S_fn, "Family traversing end\n");

	xFqlsShare X;
	X.Cp_IO = Cp_IO;
	X.B_exact = B_exact;
	X.B_kinship = OPT_ENABLED(kinship) != 0;
	X.B_time = OPT_ENABLED(time) != 0;
	X.Ba_use[PH_MQLS] = B_mq;
	X.Ba_use[PH_T1] = B_fqls;
	X.Ba_use[PH_T2] = B_pro;
	X.Ra_ph[PH_MQLS] = Ra_mq;
	X.Ra_ph[PH_T1] = Ra_t1;
	X.Ra_ph[PH_T2] = Ra_t2;
	/* 1'y and y'Zy are fixed per phenotype vector: formed once */
	for (int p = 0; p < PH_N; p++) {
		X.Ra_sum[p] = X.Ra_yZy[p] = 0;
		if (!X.Ba_use[p]) continue;
		for (uint32_t i = 0; i < N; i++) X.Ra_sum[p] += X.Ra_ph[p][i];
		X.Ra_yZy[p] = quadZ(Ra_K, NULL, N, X.Ra_ph[p], R_tot);
	}
	{
		bool B_x = false, B_y = false;
		for (const xVariant& X_v : Cp_IO->getVariant()) {
			int k = chrKindOf(X_v.N_chr);
			B_x |= k == CHRK_X;
			B_y |= k == CHRK_Y;
		}
		std::vector<xSample*>& Xa_s = Cp_IO->getSample();
		X.Ra_sX.assign(N, 1.0);
		X.Ra_sY.assign(N, 0.0);
		X.Ra_sMT.assign(N, M_SQRT2);
		for (uint32_t i = 0; i < N; i++)
			if (Xa_s[i]->N_sex == 1) X.Ra_sX[i] = X.Ra_sY[i] = M_SQRT2;
		for (int p = 0; p < PH_N; p++) {
			X.Ra_yZyX[p] = X.Ra_yZyY[p] = 0;
			if (!X.Ba_use[p]) continue;
			if (B_x) X.Ra_yZyX[p] = quadZScaled(Ra_K, NULL, N, X.Ra_ph[p], Ra_w.data(), X.Ra_sum[p], X.Ra_sX.data());
			if (B_y) X.Ra_yZyY[p] = quadZScaled(Ra_K, NULL, N, X.Ra_ph[p], Ra_w.data(), X.Ra_sum[p], X.Ra_sY.data());
		}
	}
	X.Ra_K = Ra_K;
	X.B_block = X.B_exact && X.B_kinship && blockByFamily(Cp_IO, Ra_K, X.N_fam, X.Na_listIdx, X.Na_listFam);
	if (X.B_block) {
		/* the whole family blocks, once */
		X.Na_famSize.assign(X.N_fam, 0);
		X.Na_famOf.assign(N, 0);
		for (size_t k = 0; k < X.Na_listFam.size(); k++) {
			X.Na_famSize[X.Na_listFam[k]]++;
			X.Na_famOf[X.Na_listIdx[k]] = X.Na_listFam[k];
		}
		std::vector<uint32_t> Na_all(N);
		for (uint32_t i = 0; i < N; i++) Na_all[i] = i;
		xBlockInv C_all;
		C_all.build(X, Na_all, false);
		X.Ra_famInv.swap(C_all.Ra_inv);
	}
	X.Ra_w = Ra_w.data();
	X.Xa_maf = Cp_IO->getMAF();
	X.Ra_imp = Cp_IO->getImputeGeno();
	X.Fa_dos = OPTION()->isAssigned("dosage") ? Cp_IO->getDosage() : NULL;
	std::vector<xFqlsRes> Xa_res(N_v ? N_v : 1);
	X.Xa_res = Xa_res.data();
	X.N_done = 0;
	X.N_vrt = N_v;
	cTimer C_run;
	C_run.start();
	if (N_v) runRanges(N_v, fqlsRange, &X);

	/* rows in variant order */
	std::string S_file = S_name;
	cExporter* Cp_out = cExporter::summon(S_file.c_str(), 0, EXPORT_DEFAULT);
	writeVariantKeyHeader(Cp_out);
	if (X.B_time) Cp_out->put("\tTIME");
	Cp_out->put(B_exact ? "\tNMISSING" : "\tNIMP");
	if (B_mq) Cp_out->put("\tMqlsStat\tMqlsPval");
	if (B_fqls) Cp_out->put("\tFqlsStat\tFqlsPval");
	if (B_pro) Cp_out->put("\tFqlsStatProband\tFqlsPvalProband");
	Cp_out->put("\n");
	xFqlsRows X_rows = { &Cp_IO->getVariant(), Xa_res.data(), X.Ba_use, X.B_time, usePool(),
		OPT_ENABLED(remna) != 0, OPTION()->isAssigned("annogene"), OPT_ENABLED(indel) != 0 };
	writeRowsOnPool(Cp_out, N_v, fqlsRow, &X_rows);
	delete Cp_out;
	__notice(1, S_fn, "[%s] %d variants successfully tested\n", C_run.getReadable(), (int)N_v);
	free(Ra_adj);
	free(Ra_mq);
	free(Ra_t1);
	free(Ra_t2);
}

} // namespace PRAXEL
