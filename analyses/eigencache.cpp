// Eigendecomposition cache (analyses/eigencache.h).
#include "analyses/eigencache.h"
#include "global/common.h"
#include "global/option.h"
#include "input/loader.h"
#include "output/exporter.h"
#include "utils/eigen.h"
#include "utils/matwriter.h"
#include "utils/memmgr.h"
#include "utils/reshape.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace PRAXEL {

static const uint64_t N_fnvBasis = 0xcbf29ce484222325ULL;

static uint64_t fnv1a(uint64_t N_h, const void* Vp, size_t N_len)
{
	const unsigned char* Cp = (const unsigned char*)Vp;
	for (size_t i = 0; i < N_len; i++) {
		N_h ^= Cp[i];
		N_h *= 0x100000001b3ULL;
	}
	return N_h;
}

std::string eigenFingerprint(double** Ra_sym, uint32_t N_sz, const std::vector<std::string>* Sa_ids)
{
	/* Every value of the lower triangle by its bits; -0 and 0 alike */
	uint64_t N_m = N_fnvBasis;
	for (uint32_t i = 0; i < N_sz; i++)
		for (uint32_t j = 0; j <= i; j++) {
			double R_v = Ra_sym[i][j] == 0 ? 0.0 : Ra_sym[i][j];
			N_m = fnv1a(N_m, &R_v, sizeof(R_v));
		}
	char S_buf[128];
	snprintf(S_buf, sizeof(S_buf), "order\t%u\nmatrix\t%016llx\n", N_sz, (unsigned long long)N_m);
	std::string S_fp = S_buf;
	if (Sa_ids) {
		uint64_t N_s = N_fnvBasis;
		for (const std::string& S : *Sa_ids) N_s = fnv1a(N_s, S.c_str(), S.size() + 1);
		snprintf(S_buf, sizeof(S_buf), "samples\t%016llx\n", (unsigned long long)N_s);
	} else
		snprintf(S_buf, sizeof(S_buf), "samples\tNA\n");
	return S_fp + S_buf;
}

static bool canOpen(const std::string& S_path)
{
	FILE* H = fopen(S_path.c_str(), "r");
	if (!H) return false;
	fclose(H);
	return true;
}

/* The fingerprint lines of a cache, without its comment lines; false when
 * the file cannot be read */
static bool readFingerprint(const std::string& S_path, std::string& S_out)
{
	FILE* H = fopen(S_path.c_str(), "r");
	if (!H) return false;
	char S_line[256];
	S_out.clear();
	while (fgets(S_line, sizeof(S_line), H))
		if (S_line[0] != '#') S_out += S_line;
	fclose(H);
	return true;
}

/* The cache under S_pre when it exists, has the shape of an n x n
 * decomposition and was made from this matrix; a cache of the right shape
 * made from other data stops the run */
static bool loadCache(const char* S_pre, const std::string& S_fp, uint32_t N_sz, double*** Rp_vec, double** Rp_val)
{
	std::string S_vec = std::string(S_pre) + ".eigen.vect", S_val = std::string(S_pre) + ".eigen.val";
	if (!canOpen(S_vec) || !canOpen(S_val)) return false;
	uint32_t N_vr = 0, N_vc = 0, N_er = 0, N_ec = 0;
	double** Ra_vec = makeMatrixSSE(S_vec.c_str(), &N_vr, &N_vc);
	double** Ra_val = makeMatrixSSE(S_val.c_str(), &N_er, &N_ec);
	if (N_vr != N_sz || N_vc != N_sz || N_er != 1 || N_ec != N_sz) {
		deallocMatrix(Ra_vec, N_vr, (void*)1);
		deallocMatrix(Ra_val, N_er, (void*)1);
		return false;
	}
	std::string S_fpPath = std::string(S_pre) + ".eigen.fp", S_have;
	if (!readFingerprint(S_fpPath, S_have))
		__halt("getEigenPhi", "Cached eigendecomposition [%s.eigen.vect] has no fingerprint [%s], so it cannot be "
			"told apart from one of other data; make it again with --makeev", S_pre, S_fpPath.c_str());
	if (S_have != S_fp)
		__halt("getEigenPhi", "Cached eigendecomposition [%s.eigen.vect] was made from another relatedness matrix "
			"or other samples [%s]; make it again with --makeev or leave out --ev", S_pre, S_fpPath.c_str());
	__notice(1, "getEigenPhi", "Cached eigendecomposition [%s.eigen.vect] and [%s.eigen.val] loaded\n", S_pre, S_pre);
	*Rp_vec = Ra_vec;
	double* Ra_e = _sseVector(N_sz ? N_sz : 1);
	memcpy(Ra_e, Ra_val[0], sizeof(double) * N_sz);
	deallocMatrix(Ra_val, N_er, (void*)1);
	*Rp_val = Ra_e;
	return true;
}

void warnNegativeEigen(const double* Ra_raw, uint32_t N_sz)
{
	/* once a run: every model of the run decomposes the same matrix */
	static bool B_said = false;
	/* a matrix of this run (the GCTA diagonal of the empirical one can
	 * leave small negative eigenvalues by construction) is not judged */
	if (B_said || !Ra_raw || !N_sz || !OPTION()->isAssigned("cor")) return;
	double R_max = 0.0, R_min = 0.0;
	for (uint32_t i = 0; i < N_sz; i++) {
		if (fabs(Ra_raw[i]) > R_max) R_max = fabs(Ra_raw[i]);
		if (Ra_raw[i] < R_min) R_min = Ra_raw[i];
	}
	/* rounding leaves eigenvalues of a semi-definite matrix a little below
	 * 0: only those beyond it count */
	double R_tol = R_max * 1e-10;
	uint32_t N_neg = 0;
	for (uint32_t i = 0; i < N_sz; i++) if (Ra_raw[i] < -R_tol) N_neg++;
	if (!N_neg) return;
	B_said = true;
	LOGwarn("getEigenPhi", "The relatedness matrix given with --cor [%s] has [%u] negative eigenvalues over the "
		"[%u] samples of the model (the least [%g]): it is no covariance matrix; they are taken as 0, so the "
		"model uses the nearest positive semi-definite matrix instead (docs/relatedness.md)\n", OPT_STRING(cor),
		N_neg, N_sz, R_min);
}

void getEigenPhi(double** Ra_sym, uint32_t N_sz, double*** Rp_vec, double** Rp_val, const uint32_t* Na_fam,
	const std::vector<std::string>* Sa_ids, bool B_spend, double** Rp_raw)
{
	if (Rp_raw) *Rp_raw = NULL;
	const char* S_pre = NULL;
	if (OPTION()->isAssigned("ev")) S_pre = OPT_STRING(ev);
	else if (OPT_ENABLED(makeev)) S_pre = OPT_STRING(out);
	std::string S_fp = eigenFingerprint(Ra_sym, N_sz, Sa_ids);
	if (S_pre && loadCache(S_pre, S_fp, N_sz, Rp_vec, Rp_val)) {
		if (B_spend) deallocMatrix(Ra_sym, N_sz, (void*)1);
		return;
	}

	double** Ra_vec = NULL;
	double* Ra_val = NULL;
	/* The eigenvalues before their cut to 0, for the caller or for the
	 * warning on negative ones alone */
	double* Ra_ownRaw = NULL;
	double** Rp_r = Rp_raw ? Rp_raw : &Ra_ownRaw;
	if (Na_fam) {
		Ra_val = famEIGENDECOMPOSITION(Ra_sym, N_sz, Na_fam, &Ra_vec, 0);
		if (B_spend) deallocMatrix(Ra_sym, N_sz, (void*)1);
	} else if (B_spend) {
		Ra_val = eigenDecompSpent(Ra_sym, (int)N_sz, &Ra_vec, Rp_r);
		if (!Ra_val)
			__halt("EIGENDECOMPOSITION", "Eigendecomposition failed of dimension [%d] matrix", (int)N_sz);
	} else
		Ra_val = eigenDecompRaw(Ra_sym, (int)N_sz, &Ra_vec, Rp_r);
	warnNegativeEigen(*Rp_r, N_sz);
	free(Ra_ownRaw);
	*Rp_vec = Ra_vec;
	*Rp_val = Ra_val;
	if (!OPT_ENABLED(makeev)) return;

	/* A fingerprint left by an earlier cache goes first, so that a run
	 * stopped while writing leaves a cache that is refused, not taken */
	std::string S_fpPath = std::string(OPT_STRING(out)) + ".eigen.fp";
	unlink(S_fpPath.c_str());
	exportMatrix(cExporter::summon("eigen.vect"), Ra_vec, N_sz, N_sz, NULL, NULL, 16, NULL);
	double* Ra_row[1] = { Ra_val };
	exportMatrix(cExporter::summon("eigen.val"), Ra_row, 1, N_sz, NULL, NULL, 16, NULL);
	cExporter* Cp_fp = cExporter::summon("eigen.fp", 0, EXPORT_TEXT);
	Cp_fp->put("# Matrix the eigendecomposition cache was made from\n");
	Cp_fp->put(S_fp.c_str());
	delete Cp_fp;
}

} // namespace PRAXEL
