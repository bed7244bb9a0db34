// Meta-analysis of result files (see input/meta.h).
#include "analyses/meta.h"
#include "analyses/skat.h"
#include "global/analysis.h"
#include "global/common.h"
#include "global/option.h"
#include "input/stream.h"
#include "output/tableexport.h"
#include "utils/eigen.h"
#include "utils/memmgr.h"
#include "utils/pvalue.h"
#include "utils/stat.h"
#include "utils/util.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace PRAXEL {

namespace {

const uint32_t META_MAXSTUDY = 16;
const double R_NaN = std::numeric_limits<double>::quiet_NaN();

/* One field of a line: start and length */
struct xField { const char* Sp; uint32_t N_len; };

/* Cuts a line into fields at runs of blanks and tabs; a carriage return, a
 * line feed or the end of the text ends the line */
void cutFields(const char* S_line, std::vector<xField>& Xa_f)
{
	Xa_f.clear();
	const char* p = S_line;
	for (;;) {
		while (*p == ' ' || *p == '\t') p++;
		if (!*p || *p == '\r' || *p == '\n') return;
		const char* s = p;
		while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') p++;
		Xa_f.push_back({ s, (uint32_t)(p - s) });
	}
}

/* The field at position N_pos, or false when the line is shorter */
bool fieldAt(const char* S_line, uint32_t N_pos, xField& X_out)
{
	const char* p = S_line;
	for (uint32_t i = 0; ; i++) {
		while (*p == ' ' || *p == '\t') p++;
		if (!*p || *p == '\r' || *p == '\n') return false;
		const char* s = p;
		while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') p++;
		if (i == N_pos) { X_out = { s, (uint32_t)(p - s) }; return true; }
	}
}

/* A field as a number: NaN when it holds no digits ("NA", "nan", "-",
 * empty), the missing value of the result tables; false for a field that
 * begins as a number and holds more ("0.5x", "1e-3;"), which would read as
 * its leading part, and for a number beyond any double */
bool fieldReal(const xField& X_f, double& R_out)
{
	R_out = R_NaN;
	if (!X_f.N_len) return true;
	/* a number's text fits the buffer; a longer field is no number, but is
	 * read whole all the same to tell a malformed one from a missing one */
	char Sa_short[64];
	std::string S_long;
	const char* S_buf = Sa_short;
	if (X_f.N_len < sizeof(Sa_short)) {
		memcpy(Sa_short, X_f.Sp, X_f.N_len);
		Sa_short[X_f.N_len] = '\0';
	} else {
		S_long.assign(X_f.Sp, X_f.N_len);
		S_buf = S_long.c_str();
	}
	char* Sp_end = NULL;
	double R = qz_str2dbl(S_buf, &Sp_end);
	if (Sp_end == S_buf) return true;
	/* a field with digits only past a sign or a point is no number either */
	bool B_digit = false;
	for (const char* q = S_buf; q < Sp_end; q++) if (*q >= '0' && *q <= '9') { B_digit = true; break; }
	if (!B_digit) return true;
	/* beyond any double ("1e999"): the conversion would cap it */
	if (*Sp_end || !std::isfinite(strtod(S_buf, NULL))) return false;
	R_out = R;
	return true;
}

/* A value field of a study's line: a number, or NaN for a missing value;
 * a malformed one stops the run naming the file and line */
double studyReal(const xField& X_f, const std::string& S_col, const cStrFile& C_in, const std::string& S_file)
{
	double R;
	if (!fieldReal(X_f, R))
		__halt("cMetaIO", "Value [%s] of column [%s] at line [%d] of file [%s] is not a number",
			std::string(X_f.Sp, X_f.N_len).c_str(), S_col.c_str(), (int)C_in.lineNo(), S_file.c_str());
	return R;
}

/* A p-value in [0, 1], or a p-value cell holding the logarithm of one
 * below the smallest double (utils/pvalue.h) */
inline bool validP(double R_p) { return (R_p >= 0.0 && R_p <= 1.0) || pvalIsLog(R_p); }

/* A study's p-value as a cell: its text read on the log scale below the
 * smallest double; a value outside [0, 1] is no p-value (NaN).  The field
 * reader caps decimal exponents at 308 (1e-400 reads 1e-308), so a value
 * near that bound is read again from its text */
double studyPval(const xField& X_f, const std::string& S_col, const cStrFile& C_in, const std::string& S_file)
{
	double R = studyReal(X_f, S_col, C_in, S_file);
	if (!(R >= 0.0 && R <= 1.0)) return R_NaN;
	if (R >= 1e-290 || X_f.N_len >= 64) return R;
	char S_t[64];
	memcpy(S_t, X_f.Sp, X_f.N_len);
	S_t[X_f.N_len] = '\0';
	return pvalFromText(S_t, strtod(S_t, NULL));
}

/* One target's census entry: studies that report it, the last study seen,
 * its row among the complete targets (NO_ROW when incomplete) */
const uint32_t NO_ROW = 0xFFFFFFFFu;
struct xEntry { uint32_t N_cnt; int32_t N_last; uint32_t N_idx; };

/* The target values seen, by open addressing over one text arena: a
 * look-up costs a probe of the slot array and one comparison in the arena,
 * where a node-based map costs a chain of scattered nodes */
class cTargetIndex
{
	std::string				S_arena;
	std::vector<uint64_t>	Na_off;		/* offset << 16 | length (< 65536) */
	std::vector<uint32_t>	Na_slot;	/* entry + 1, 0 empty */
	std::vector<uint32_t>	Na_hash;
	uint32_t				N_mask;
	static uint32_t	_hash(const char* p, uint32_t n) {
		uint64_t h = 1469598103934665603ull;
		for (uint32_t i = 0; i < n; i++) { h ^= (uint8_t)p[i]; h *= 1099511628211ull; }
		return (uint32_t)(h ^ (h >> 32));
	}
	void	_grow() {
		uint32_t N_cap = (N_mask + 1) * 2;
		std::vector<uint32_t> Na_new(N_cap, 0);
		for (uint32_t e = 0; e < Na_off.size(); e++) {
			uint32_t q = Na_hash[e] & (N_cap - 1);
			while (Na_new[q]) q = (q + 1) & (N_cap - 1);
			Na_new[q] = e + 1;
		}
		Na_slot.swap(Na_new);
		N_mask = N_cap - 1;
	}
public:
	std::vector<xEntry>		Xa_entry;
	cTargetIndex() : Na_slot(1024, 0), N_mask(1023) {}
	uint32_t		size() const { return (uint32_t)Xa_entry.size(); }
	std::string_view	key(uint32_t e) const {
		return std::string_view(S_arena.data() + (Na_off[e] >> 16), (size_t)(Na_off[e] & 0xFFFF));
	}
	/* The entry of a value, or NO_ROW when it was never seen; with
	 * B_insert a new entry is made for it (Bp_new set) */
	uint32_t	find(const char* p, uint32_t n, bool B_insert = false, bool* Bp_new = NULL) {
		uint32_t h = _hash(p, n), q = h & N_mask;
		for (; Na_slot[q]; q = (q + 1) & N_mask) {
			uint32_t e = Na_slot[q] - 1;
			if (Na_hash[e] == h && (Na_off[e] & 0xFFFF) == n && !memcmp(S_arena.data() + (Na_off[e] >> 16), p, n))
				return e;
		}
		if (!B_insert) return NO_ROW;
		uint32_t e = (uint32_t)Xa_entry.size();
		Na_off.push_back(((uint64_t)S_arena.size() << 16) | n);
		S_arena.append(p, n);
		Na_hash.push_back(h);
		Xa_entry.push_back(xEntry{ 0, -1, NO_ROW });
		Na_slot[q] = e + 1;
		if (Bp_new) *Bp_new = true;
		if (2 * (uint64_t)Xa_entry.size() > N_mask) _grow();
		return e;
	}
};

/* A comma-separated list field cut into its elements */
void cutList(const xField& X_f, std::vector<xField>& Xa_out)
{
	Xa_out.clear();
	const char* p = X_f.Sp, * e = X_f.Sp + X_f.N_len;
	for (;;) {
		const char* q = p;
		while (q < e && *q != ',') q++;
		Xa_out.push_back({ p, (uint32_t)(q - p) });
		if (q >= e) return;
		p = q + 1;
	}
}

/* One study's score data of one gene */
struct xStudyScores {
	std::unordered_map<std::string, uint32_t>	Xm_pos;
	std::vector<double>	Ra_S;
	std::vector<double>	Ra_C;	/* n x n full rows */
	uint32_t			N_n;
};

/* Score-level combination: the studies' score data of every complete gene
 * summed over the variants every study lists; "meta.res" with the burden,
 * variance-component and optimal p-values */
void metaRodvel(std::vector<std::unique_ptr<cStrFile>>& Ca_in, const std::vector<std::string>& Sv_path,
	std::vector<std::map<std::string, uint32_t>>& Xa_cols, const std::string& S_target,
	cTargetIndex& C_idx, const std::vector<uint32_t>& Na_keys, char*& S_buf, uint32_t& N_bufSz)
{
	const char* S_fn = "cMetaIO";
	uint32_t N_study = (uint32_t)Ca_in.size();
	std::vector<std::vector<xStudyScores>> Xa_gene(Na_keys.size());
	std::vector<xField> Xa_f, Xa_v, Xa_s, Xa_c;
	std::string S_key;
	for (uint32_t i = 0; i < N_study; i++) {
		uint32_t N_t = Xa_cols[i][S_target], N_pv = Xa_cols[i]["FV_VARIANTS"],
			N_ps = Xa_cols[i]["FV_STATS"], N_pc = Xa_cols[i]["FV_COVAR"];
		while (Ca_in[i]->gets(&S_buf, &N_bufSz)) {
			cutFields(S_buf, Xa_f);
			if (Xa_f.size() <= N_t) continue;
			uint32_t N_e = C_idx.find(Xa_f[N_t].Sp, Xa_f[N_t].N_len);
			if (N_e == NO_ROW || C_idx.Xa_entry[N_e].N_idx == NO_ROW) continue;
			S_key.assign(Xa_f[N_t].Sp, Xa_f[N_t].N_len);
			int N_line = (int)Ca_in[i]->lineNo();
			const char* S_file = Sv_path[i].c_str();
			if (Xa_f.size() <= std::max(N_pv, std::max(N_ps, N_pc)))
				__halt(S_fn, "Gene [%s] at line [%d] of file [%s] lacks a score-data field", S_key.c_str(), N_line, S_file);
			xStudyScores X_s;
			cutList(Xa_f[N_pv], Xa_v);
			cutList(Xa_f[N_ps], Xa_s);
			cutList(Xa_f[N_pc], Xa_c);
			X_s.N_n = (uint32_t)Xa_s.size();
			size_t N_tri = (size_t)X_s.N_n * (X_s.N_n + 1) / 2;
			if (Xa_v.size() != X_s.N_n || Xa_c.size() != N_tri)
				__halt(S_fn, "Gene [%s] at line [%d] of file [%s] lists [%d] variants, [%d] scores and [%d] covariances ([%d] expected)",
					S_key.c_str(), N_line, S_file, (int)Xa_v.size(), (int)X_s.N_n, (int)Xa_c.size(), (int)N_tri);
			for (uint32_t j = 0; j < X_s.N_n; j++)
				if (!X_s.Xm_pos.emplace(std::string(Xa_v[j].Sp, Xa_v[j].N_len), j).second)
					__halt(S_fn, "Gene [%s] at line [%d] of file [%s] lists variant [%s] twice", S_key.c_str(), N_line,
						S_file, std::string(Xa_v[j].Sp, Xa_v[j].N_len).c_str());
			X_s.Ra_S.resize(X_s.N_n);
			for (uint32_t j = 0; j < X_s.N_n; j++) {
				if (!fieldReal(Xa_s[j], X_s.Ra_S[j]) || std::isnan(X_s.Ra_S[j]))
					__halt(S_fn, "Gene [%s] at line [%d] of file [%s] holds a score that is no number", S_key.c_str(), N_line, S_file);
			}
			X_s.Ra_C.resize((size_t)X_s.N_n * X_s.N_n);
			size_t N_c = 0;
			for (uint32_t a = 0; a < X_s.N_n; a++)
				for (uint32_t b = 0; b <= a; b++) {
					double R;
					if (!fieldReal(Xa_c[N_c++], R) || std::isnan(R))
						__halt(S_fn, "Gene [%s] at line [%d] of file [%s] holds a covariance that is no number", S_key.c_str(), N_line, S_file);
					X_s.Ra_C[(size_t)a * X_s.N_n + b] = X_s.Ra_C[(size_t)b * X_s.N_n + a] = R;
				}
			Xa_gene[C_idx.Xa_entry[N_e].N_idx].push_back(std::move(X_s));
		}
	}
	cTableExporter C_out("meta.res", "sppp", "RODVEL meta analysis result", 0, 4,
		"TARGET", "P_METARODVEL_BURDEN", "P_METARODVEL_VARCOMP", "P_METARODVEL_OPTIMAL");
	for (size_t k = 0; k < Na_keys.size(); k++) {
		std::vector<xStudyScores>& Xa_st = Xa_gene[k];
		/* the variants every study lists, in byte order */
		std::vector<std::string> Sv_common;
		for (auto& X_p : Xa_st[0].Xm_pos) {
			bool B_all = true;
			for (uint32_t f = 1; f < Xa_st.size() && B_all; f++) B_all = Xa_st[f].Xm_pos.count(X_p.first) > 0;
			if (B_all) Sv_common.push_back(X_p.first);
		}
		std::sort(Sv_common.begin(), Sv_common.end());
		uint32_t m = (uint32_t)Sv_common.size();
		std::vector<double> U(m, 0.0), V((size_t)m * m, 0.0);
		std::vector<uint32_t> Na_p(m);
		for (auto& X_s : Xa_st) {
			for (uint32_t e = 0; e < m; e++) Na_p[e] = X_s.Xm_pos[Sv_common[e]];
			for (uint32_t e = 0; e < m; e++) {
				U[e] += X_s.Ra_S[Na_p[e]];
				for (uint32_t h = 0; h < m; h++) V[(size_t)e * m + h] += X_s.Ra_C[(size_t)Na_p[e] * X_s.N_n + Na_p[h]];
			}
		}
		double Ra_p[3];
		metaRodvelGene(U, V, m, Ra_p);
		std::string S_gene(C_idx.key(Na_keys[k]));
		C_out.write(4, S_gene.c_str(), Ra_p[0], Ra_p[1], Ra_p[2]);
		std::vector<xStudyScores>().swap(Xa_st);
	}
}

} // namespace

void metaRodvelGene(const std::vector<double>& U, const std::vector<double>& V, uint32_t m, double* Ra_p)
{
	Ra_p[0] = Ra_p[1] = Ra_p[2] = R_NaN;
	if (!m) return;
	/* burden: (sum U)^2 / 1'V1 on 1 df */
	double B = 0.0, sB = 0.0, Q = 0.0;
	for (uint32_t e = 0; e < m; e++) {
		B += U[e];
		Q += U[e] * U[e];
		for (uint32_t h = 0; h < m; h++) sB += V[(size_t)e * m + h];
	}
	if (sB > 0.0 && std::isfinite(sB)) Ra_p[0] = PVchisqCell(B * B / sB, 1.0);
	if (m == 1) {
		/* one variant: the variance component is the burden test, and
		 * there is nothing to optimise */
		Ra_p[1] = Ra_p[0];
		return;
	}
	for (double v : V) if (!std::isfinite(v)) return;
	/* variance component: sum U^2 against the eigenvalues of V */
	double** Ra_S = _sseSymMat(m);
	for (uint32_t e = 0; e < m; e++) for (uint32_t h = 0; h <= e; h++) Ra_S[e][h] = V[(size_t)e * m + h];
	char B_ok = 0;
	double* Ra_l = EIGENDECOMPOSITION(Ra_S, (int)m, &B_ok, NULL, 0, 0);
	deallocMatrix(Ra_S, m, (void*)1);
	if (Ra_l) {
		char B_liu = 0;
		Ra_p[1] = skatPvalue(Q, Ra_l, m, &B_liu);
		free(Ra_l);
	}
	/* optimal: SKAT-O over the rho grid with every weight 1 */
	uint32_t N_rho = 0;
	double* Ra_rho = getOptimalRhos(readRhoGridSettings(), N_rho);
	double** Ra_M = _sseMatrix(m, m);
	for (uint32_t e = 0; e < m; e++) for (uint32_t h = 0; h < m; h++) Ra_M[e][h] = V[(size_t)e * m + h];
	double R_best = R_NaN, R_p = R_NaN;
	_xLiuCov** Xa_rec = skatoVariantSpace(U.data(), Ra_M, NULL, m, Ra_rho, N_rho, &R_best, &R_p);
	releaseLiuRecords(Xa_rec, N_rho);
	deallocMatrix(Ra_M, m, (void*)1);
	free(Ra_rho);
	Ra_p[2] = R_p;
}

cIO* newMetaIO(const char* S_list, char B_flag)
{
	return new cMetaIO(S_list, B_flag);
}

double metaFisher(const double* Ra_p, uint32_t N_study)
{
	double R_x = 0.0;
	uint32_t N_ok = 0;
	bool B_zero = false;
	for (uint32_t i = 0; i < N_study; i++) {
		if (!validP(Ra_p[i])) continue;
		N_ok++;
		if (Ra_p[i] == 0.0) B_zero = true;
		else R_x -= 2.0 * pvalLog(Ra_p[i]);
	}
	if (!N_ok) return R_NaN;
	if (B_zero) return 0.0;
	return PVchisqCell(R_x, 2.0 * N_ok);
}

double metaStouffer(const double* Ra_p, const double* Ra_w, uint32_t N_study)
{
	double R_num = 0.0, R_den = 0.0;
	uint32_t N_ok = 0;
	for (uint32_t i = 0; i < N_study; i++) {
		if (!validP(Ra_p[i]) || !std::isfinite(Ra_w[i]) || Ra_w[i] <= 0.0) continue;
		/* the upper-tail quantile keeps its precision below 1e-16, where
		 * the lower-tail one at 1 - p would be infinite */
		double R_z = pvalIsLog(Ra_p[i]) ? qnorm(Ra_p[i], 0.0, 1.0, 0, 1) : qnorm(Ra_p[i], 0.0, 1.0, 0, 0);
		R_num += Ra_w[i] * R_z;
		R_den += Ra_w[i] * Ra_w[i];
		N_ok++;
	}
	if (!N_ok) return R_NaN;
	return PVnormCell(R_num / sqrt(R_den));
}

cMetaIO::cMetaIO(const char* S_list, char /*B_flag*/) : cIO()
{
	const char* S_fn = "cMetaIO";

	/* Study list */
	uint32_t N_study = 0;
	char** Sa_path = loadStringValues(S_list, &N_study);
	if (!N_study) __halt(S_fn, "No meta-analysis result was assigned!");
	if (N_study > META_MAXSTUDY)
		__halt(S_fn, "Too many meta-analysis results [%d found, %d maximum] were assigned!",
			(int)N_study, (int)META_MAXSTUDY);
	std::vector<std::string> Sv_path(Sa_path, Sa_path + N_study);
	freeStringValues(Sa_path, N_study);

	/* Opening, every study before any is read */
	std::vector<std::unique_ptr<cStrFile>> Ca_in(N_study);
	for (uint32_t i = 0; i < N_study; i++) {
		char S_desc[64];
		snprintf(S_desc, sizeof(S_desc), "[%d]th meta-analysis result", (int)i + 1);
		Ca_in[i].reset(new cStrFile(Sv_path[i].c_str(), S_desc));
	}

	/* Lines of any length through one growing buffer */
	char* S_buf = NULL;
	uint32_t N_bufSz = 0;
	std::vector<xField> Xa_f;

	/* Headers: column maps and the column census */
	std::vector<std::map<std::string, uint32_t>> Xa_cols(N_study);
	std::map<std::string, uint32_t> Xm_census;
	for (uint32_t i = 0; i < N_study; i++) {
		if (!Ca_in[i]->gets(&S_buf, &N_bufSz)) Xa_f.clear();
		else cutFields(S_buf, Xa_f);
		if (Xa_f.empty()) __halt(S_fn, "[%d]th meta-analysis result is empty!", (int)i + 1);
		for (uint32_t j = 0; j < Xa_f.size(); j++) {
			std::string S_name(Xa_f[j].Sp, Xa_f[j].N_len);
			if (!Xa_cols[i].emplace(S_name, j).second)
				__halt(S_fn, "Column [%s] appeared twice in file [%s]", S_name.c_str(), Sv_path[i].c_str());
			Xm_census[S_name]++;
		}
	}

	/* Roles among the columns every study has */
	bool B_rodvel = OPT_ENABLED(rodvel);
	std::string S_target, S_weight;
	bool B_geneTarget = false;
	std::vector<std::string> Sv_pcol;
	uint32_t N_fv = 0;
	for (auto& X_c : Xm_census) {
		if (X_c.second != N_study) continue;
		const std::string& S = X_c.first;
		if (S == "SNP" || S == "VARIANT" || S == "GENE") {
			if (!S_target.empty())
				__halt(S_fn, "Target column [%s] already exists but [%s] additionally found",
					S_target.c_str(), S.c_str());
			S_target = S;
			B_geneTarget = S == "GENE";
			__notice(1, S_fn, B_geneTarget ? "Gene column [%s] found\n" : "Variant column [%s] found\n", S.c_str());
		} else if (S == "SE" || S == "WEIGHT") {
			if (!S_weight.empty())
				__halt(S_fn, "Weight column [%s] already exists but [%s] additionally found",
					S_weight.c_str(), S.c_str());
			S_weight = S;
		} else if (!B_rodvel && S.compare(0, 2, "P_") == 0) {
			Sv_pcol.push_back(S);
			__notice(1, S_fn, "p-value column of [%s] found\n", S.c_str());
		} else if (S == "P") {
			Sv_pcol.push_back(S);
			__notice(1, S_fn, "p-value column [%s] found\n", S.c_str());
		} else if (S == "FV_VARIANTS" || S == "FV_COVAR" || S == "FV_STATS")
			N_fv++;
	}
	/* The census walk is in byte order and "P" sorts before every "P_"
	 * name, so the list is in byte order already */

	/* Checks */
	if (S_target.empty()) __halt(S_fn, "Meta-analysis target column not found automatically!");
	LOGnote(S_fn, "Meta-analysis for [%d] tests against [%d] studies will be performed\n",
		(int)Sv_pcol.size(), (int)N_study);
	if (B_rodvel) {
		if (N_fv != 3) __halt(S_fn, "Meta-RODVEL assigned but either FV_VARIANTS/FV_COVAR/FV_STATS is missing!");
		if (!B_geneTarget) __halt(S_fn, "Meta-RODVEL requires GENE field!");
	}
	if (!B_rodvel && Sv_pcol.empty()) __halt(S_fn, "Meta-analysis p-value column not found automatically!");
	bool B_weight = !S_weight.empty() && !B_rodvel;
	bool B_invSE = S_weight == "SE";
	if (B_weight) LOGnote(S_fn, "Stouffer's Z-score method is also performed\n");

	/* First pass: entry census.  A target counts once per study; a second
	 * line of the same target in one study halts (it would pass as complete
	 * with another study's values unset) */
	cTargetIndex C_idx;
	/* the entry of every data line, so that the second pass looks nothing up */
	std::vector<std::vector<uint32_t>> Na_lineEntry(N_study);
	for (uint32_t i = 0; i < N_study; i++) {
		uint32_t N_t = Xa_cols[i][S_target];
		xField X_t;
		while (Ca_in[i]->gets(&S_buf, &N_bufSz)) {
			/* a blank line holds no entry */
			const char* p = S_buf;
			while (*p == ' ' || *p == '\t') p++;
			if (!*p || *p == '\r' || *p == '\n') continue;
			if (!fieldAt(S_buf, N_t, X_t))
				__halt(S_fn, "Line [%d] in file [%s] have incomplete data!",
					(int)Ca_in[i]->lineNo(), Sv_path[i].c_str());
			if (X_t.N_len > 0xFFFF)
				__halt(S_fn, "Line [%d] in file [%s] has a target value of more than 65535 bytes",
					(int)Ca_in[i]->lineNo(), Sv_path[i].c_str());
			uint32_t N_e = C_idx.find(X_t.Sp, X_t.N_len, true);
			xEntry& X_e = C_idx.Xa_entry[N_e];
			if (X_e.N_last == (int32_t)i)
				__halt(S_fn, "Target [%s] appears more than once in file [%s], at line [%d]",
					std::string(X_t.Sp, X_t.N_len).c_str(), Sv_path[i].c_str(), (int)Ca_in[i]->lineNo());
			X_e.N_cnt++;
			X_e.N_last = (int32_t)i;
			Na_lineEntry[i].push_back(N_e);
		}
		__notice(1, S_fn, "[%d] entries found in file [%s]\n", (int)Na_lineEntry[i].size(), Sv_path[i].c_str());
	}

	/* Completeness; complete targets in byte order */
	__notice(1, S_fn, "[%d] unique entries found\n", (int)C_idx.size());
	std::vector<uint32_t> Na_keys;
	for (uint32_t e = 0; e < C_idx.size(); e++) if (C_idx.Xa_entry[e].N_cnt == N_study) Na_keys.push_back(e);
	if (Na_keys.empty()) __halt(S_fn, "No complete entry found, cannot perform meta-analysis!");
	__notice(1, S_fn, "[%d] complete entries found\n", (int)Na_keys.size());
	/* A target some study lacks is left out of the table: said with the
	 * count and, per study, how many of the targets it lacks */
	if (Na_keys.size() < C_idx.size()) {
		std::string S_per;
		for (uint32_t i = 0; i < N_study; i++) {
			size_t N_lack = C_idx.size() - Na_lineEntry[i].size();
			S_per += (i ? ", " : "") + std::string("[") + Sv_path[i] + "] lacks [" + std::to_string(N_lack) + "]";
		}
		LOGwarn(S_fn, "[%u] of the [%u] targets are left out of the meta-analysis: each is missing from at least "
			"one study (%s)\n", (unsigned)(C_idx.size() - Na_keys.size()), (unsigned)C_idx.size(), S_per.c_str());
	}
	std::sort(Na_keys.begin(), Na_keys.end(),
		[&C_idx](uint32_t a, uint32_t b) { return C_idx.key(a) < C_idx.key(b); });
	for (uint32_t k = 0; k < Na_keys.size(); k++) C_idx.Xa_entry[Na_keys[k]].N_idx = k;

	/* Second pass set-up */
	for (uint32_t i = 0; i < N_study; i++) {
		Ca_in[i]->rewind();
		Ca_in[i]->gets(&S_buf, &N_bufSz);
	}
	if (B_rodvel) {
		metaRodvel(Ca_in, Sv_path, Xa_cols, S_target, C_idx, Na_keys, S_buf, N_bufSz);
		free(S_buf);
		for (auto& C : Ca_in) C->close();
		return;
	}

	/* Collection: per target, column and study one p-value; per target and
	 * study one weight; a field that is missing stays NaN */
	size_t N_tgt = Na_keys.size(), N_pc = Sv_pcol.size();
	std::vector<double> Ra_p(N_tgt * N_pc * N_study, R_NaN);
	std::vector<double> Ra_w(B_weight ? N_tgt * N_study : 0, R_NaN);
	for (uint32_t i = 0; i < N_study; i++) {
		std::vector<uint32_t> Na_pos(N_pc);
		for (size_t j = 0; j < N_pc; j++) Na_pos[j] = Xa_cols[i][Sv_pcol[j]];
		uint32_t N_wpos = B_weight ? Xa_cols[i][S_weight] : 0;
		size_t N_line = 0;
		while (Ca_in[i]->gets(&S_buf, &N_bufSz)) {
			cutFields(S_buf, Xa_f);
			if (Xa_f.empty()) continue;
			if (N_line >= Na_lineEntry[i].size())
				__halt(S_fn, "File [%s] changed while it was read", Sv_path[i].c_str());
			size_t N_k = C_idx.Xa_entry[Na_lineEntry[i][N_line++]].N_idx;
			if (N_k == NO_ROW) continue;
			for (size_t j = 0; j < N_pc; j++)
				if (Na_pos[j] < Xa_f.size())
					Ra_p[(N_k * N_pc + j) * N_study + i] = studyPval(Xa_f[Na_pos[j]], Sv_pcol[j], *Ca_in[i],
						Sv_path[i]);
			if (B_weight && N_wpos < Xa_f.size()) {
				double R_w = studyReal(Xa_f[N_wpos], S_weight, *Ca_in[i], Sv_path[i]);
				Ra_w[N_k * N_study + i] = B_invSE ? 1.0 / R_w : R_w;
			}
		}
	}
	free(S_buf);
	for (auto& C : Ca_in) C->close();

	/* Table */
	std::vector<std::string> Sv_names{ "TARGET" };
	std::string S_types = "s";
	for (auto& S : Sv_pcol) {
		Sv_names.push_back("P_FISHER_" + S);
		S_types += 'p';
		if (B_weight) { Sv_names.push_back("P_STOUFFER_" + S); S_types += 'p'; }
	}
	{
		/* the table announces "Meta-analysis result is exported to [%s.meta.res]" */
		cTableExporter C_out("meta.res", S_types.c_str(), "Meta-analysis result", 0, Sv_names);
		for (size_t k = 0; k < N_tgt; k++) {
			std::string S_k(C_idx.key(Na_keys[k]));
			C_out.put(1, S_k.c_str());
			for (size_t j = 0; j < N_pc; j++) {
				const double* Rp = &Ra_p[(k * N_pc + j) * N_study];
				C_out.put(1, metaFisher(Rp, N_study));
				if (B_weight) C_out.put(1, metaStouffer(Rp, &Ra_w[k * N_study], N_study));
			}
			C_out.next();
		}
	}
}

} // namespace PRAXEL
