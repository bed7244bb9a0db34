// Pairwise LD (see analyses/ld.h).
#include "analyses/ld.h"
#include "analyses/ldpack.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/option.h"
#include "global/variantmap.h"
#include "global/worker.h"
#include "input/stream.h"
#include "output/tableexport.h"
#include "utils/chrom.h"
#include "utils/numfmt.h"
#include "utils/util.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <pthread.h>
#include <string>

namespace PRAXEL {

static size_t N_ldRoundPairs = 0;

void setLdRoundPairs(size_t N_pairs)
{
	N_ldRoundPairs = N_pairs;
}

/* Row count above which an LD run warns about its output size */
static const uint64_t LD_ROWS_WARN = 100000000ull;

double calcR(const cLdPack& C_pack, uint32_t a, uint32_t b)
{
	xPairTable X_t;
	C_pack.table(a, b, X_t);
	return tableR(X_t);
}

double calcDp(const cLdPack& C_pack, uint32_t a, uint32_t b, char* Bp_conv)
{
	if (a == b) {
		if (Bp_conv) *Bp_conv = 1;
		return 1.0;
	}
	xPairTable X_t;
	C_pack.table(a, b, X_t);
	return tableDprime(X_t, Bp_conv);
}

cLdAnalysis::cLdAnalysis(cIO* Cp_inpIO, cVariantMap* Cp_inpvrtMap) : cAnalysis(Cp_inpIO),
	Cp_vrtMap(Cp_inpvrtMap)
{
	cOption* Cp_o = OPTION();
	if (Cp_o->isAssigned("ldbin") && Cp_o->isAssigned("ldsize"))
		__halt_format("cLdAnalysis", CANT_EXCL_OPT, "--ldbin", "--ldsize");
	if (Cp_o->isAssigned("ldvar")) _makeList();
	_makeWindows();
}

/* --ldvar: a file of names (first token of each line, up to the first line
 * without one), or, when no such file opens, the value as a comma list */
void cLdAnalysis::_makeList()
{
	const char* S_val = OPT_STRING(ldvar);
	std::vector<std::string> Sa_names;
	cStrFile C_f(S_val, "LD computing variants list", 1);
	if (C_f.isFailed()) {
		uint32_t N = 0;
		char** Sa = loadStringValues(S_val, &N);
		Sa_names.assign(Sa, Sa + N);
		freeStringValues(Sa, N);
	} else {
		char* S_buf = NULL;
		uint32_t N_cap = 0;
		while (C_f.gets(&S_buf, &N_cap)) {
			const char* p = S_buf;
			while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
			const char* q = p;
			while (*q && *q != ' ' && *q != '\t' && *q != '\r' && *q != '\n') q++;
			if (q == p) break;
			Sa_names.push_back(std::string(p, q - p));
		}
		free(S_buf);
		C_f.close();
	}
	/* Names by chromosome slot, first occurrence kept; slot 0 first */
	int N_chr = getChrLayout().N_chr;
	std::vector<std::map<std::string, uint32_t>> Xa_slot(N_chr + 1);
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	for (uint32_t j = 0; j < Cp_IO->sizeVariant(); j++) {
		int c = Xa_v[j].N_chr;
		Xa_slot[c >= 1 && c <= N_chr ? c : 0].emplace(Xa_v[j].S_name, j);
	}
	for (const std::string& S : Sa_names) {
		bool B_found = false;
		for (auto& M : Xa_slot) {
			auto it = M.find(S);
			if (it != M.end()) { Na_listed.push_back(it->second); B_found = true; break; }
		}
		if (!B_found) __halt("cLdAnalysis", "Variant [%s] is not exists in the dataset\n", S.c_str());
	}
}

void cLdAnalysis::_makeWindows()
{
	cOption* Cp_o = OPTION();
	bool B_bin = Cp_o->isAssigned("ldbin"), B_size = Cp_o->isAssigned("ldsize");
	if (!B_bin && !B_size) {
		__notice(1, "cLdAnalysis", "All-pairwise LD is computed\n");
		return;
	}
	int64_t B = B_bin ? OPT_NUMBER(ldbin) : 0, L = B_size ? OPT_NUMBER(ldsize) : 0;
	if ((B_bin && B < 1) || (B_size && L < 1))
		__halt("cLdAnalysis", "%s must be a positive number, [%d] given", B_bin ? "--ldbin" : "--ldsize",
			(int)(B_bin ? B : L));
	uint32_t* Na_cnt = NULL;
	uint32_t** Na_map = Cp_vrtMap->getVariantPosMap(&Na_cnt);
	uint32_t N_slot = Cp_vrtMap->sizeSlot();
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	uint32_t N_vrt = Cp_IO->sizeVariant();
	Pa_wList.assign(N_vrt, NULL);
	Na_wFrom.assign(N_vrt, 0);
	Na_wTo.assign(N_vrt, 0);
	/* Along each slot's position-ordered list: a variant's own entry is
	 * where the walk finds it (taken only in the slot of its chromosome),
	 * and with --ldsize its window's last member only moves forward */
	auto slotOf = [N_slot](int c) { return c >= 1 && (uint32_t)c < N_slot ? (uint32_t)c : 0u; };
	for (uint32_t s = 0; s < N_slot; s++) {
		const uint32_t* Na_s = Na_map[s];
		int64_t n = Na_cnt[s], b = 0;
		for (int64_t f = 0; f < n; f++) {
			uint32_t v = Na_s[f];
			if (v >= N_vrt || slotOf(Xa_v[v].N_chr) != s || Pa_wList[v]) continue;
			int64_t N_pos = Xa_v[v].N_pos;
			/* the window's last member: B entries on, or the last one
			 * closer than L in position */
			if (B_bin) b = std::min<int64_t>(f + B, n - 1);
			else {
				b = std::max(b, f);
				while (b + 1 < n && (int64_t)Xa_v[Na_s[b + 1]].N_pos - N_pos < L) b++;
			}
			Pa_wList[v] = Na_s;
			Na_wFrom[v] = (uint32_t)f;
			Na_wTo[v] = (uint32_t)(b + 1);
		}
	}
	for (uint32_t v = 0; v < N_vrt; v++)
		if (!Pa_wList[v]) __halt("cLdAnalysis", "SYSERR : Can't find given pos [%d]", (int)Xa_v[v].N_pos);
	if (B_bin) __notice(1, "cLdAnalysis", "Block-wise LD [bin size %d] is computed\n", (int)B);
	else __notice(1, "cLdAnalysis", "Block-wise LD [bin range +-%d] is computed\n", (int)L);
}

struct xLdJob {
	const cLdPack*		Cp_pack;
	const uint32_t*		Na_a;
	const uint32_t*		Na_b;
	double*				Ra_r;		/* the values, for the forms written after a round (the
									 * tabular table's rows hold them as text) */
	double*				Ra_dp;
	bool				B_r;
	/* Tabular table: each thread's rows as text (its ranges are contiguous
	 * and in thread order, so the texts joined in thread order are the
	 * rows in pair order); null for the other forms */
	cRowText*			Sa_text;
	const std::vector<xVariant>*	Xa_v;
	bool				B_remna;
};

static void ldRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xLdJob& X = *(xLdJob*)Vp;
	cRowText* Sp = X.Sa_text ? &X.Sa_text[N_thr] : NULL;
	for (uint32_t k = N_s; k < N_e; k++) {
		uint32_t a = X.Na_a[k], b = X.Na_b[k];
		xPairTable X_t;
		X.Cp_pack->table(a, b, X_t);
		double R_r = KORVAN_NAN, R_dp;
		if (X.B_r) R_dp = tableRDprime(X_t, &R_r, a != b);
		else R_dp = a == b ? 1.0 : tableDprime(X_t);
		if (!Sp) {
			X.Ra_r[k] = R_r;
			X.Ra_dp[k] = R_dp;
			continue;
		}
		/* the row as the table writes it: texts as they are, reals "%g"
		 * or NA */
		if (X.B_remna && (X.B_r ? std::isnan(R_r) && std::isnan(R_dp) : std::isnan(R_dp))) continue;
		const std::string& S_a = (*X.Xa_v)[a].S_name;
		const std::string& S_b = (*X.Xa_v)[b].S_name;
		/* the row written in place at the end of the thread's text */
		char* p = Sp->room(S_a.size() + S_b.size() + 3 * NUMFMT_REAL + 68);
		p = cRowText::put(p, S_a);
		*p++ = '\t';
		p = cRowText::put(p, S_b);
		if (X.B_r) {
			*p++ = '\t';
			p = fmtRealNARoom(p, R_r);
			*p++ = '\t';
			p = fmtRealNARoom(p, R_r * R_r);
		}
		*p++ = '\t';
		p = fmtRealNARoom(p, R_dp);
		if (!X.B_r) {
			*p++ = '\t';
			p = fmtRealNARoom(p, R_dp * R_dp);
		}
		*p++ = '\n';
		Sp->commit(p);
	}
}

/* A round of table texts to write, in thread order */
struct xLdWrite {
	cTableExporter*				Cp_t;
	std::vector<cRowText>*		Sp_texts;
};

static void* ldWriteRound(void* Vp)
{
	xLdWrite& X = *(xLdWrite*)Vp;
	for (cRowText& S : *X.Sp_texts) {
		X.Cp_t->putTabular(S.data(), S.size());
		S.clear();
	}
	return NULL;
}

void cLdAnalysis::run()
{
	if (!OPT_ENABLED(ld) && !OPT_ENABLED(ldcor)) return;
	bool B_cor = OPT_ENABLED(ldcor) != 0;
	cTableExporter* Cp_t = B_cor ?
		new cTableExporter("ld.res", "ssrr", "Result of LD estimation", 0, 4, "SNP1", "SNP2", "LD", "LD2") :
		new cTableExporter("ld.res", "ssrrr", "Result of LD estimation", 0, 5, "SNP1", "SNP2", "r", "r2",
			"Dprime");
	cLdPack C_pack(Cp_IO, OPT_ENABLED(founderonly) ? Cp_IO->getIsFounder() : NULL);
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	bool B_list = !Na_listed.empty() || OPTION()->isAssigned("ldvar");
	uint32_t n = B_list ? (uint32_t)Na_listed.size() : Cp_IO->sizeVariant();
	bool B_win = !Pa_wList.empty();
	bool B_remna = OPT_ENABLED(remna) != 0;
	/* Pairs a round (2^17): two rounds of texts are held while one is written */
	const size_t N_chunk = N_ldRoundPairs ? N_ldRoundPairs : (size_t)1 << 17;
	std::vector<uint32_t> Na_a, Na_b;
	std::vector<double> Ra_r, Ra_dp;
	Na_a.reserve(N_chunk + 4096);
	Na_b.reserve(N_chunk + 4096);
	/* Rows to come (before --remna drops any), announced up front since an
	 * all-pairs run grows quadratically with the variant count */
	uint64_t N_total = 0;
	if (B_win)
		for (uint32_t i = 0; i < n; i++) {
			uint32_t a = B_list ? Na_listed[i] : i;
			N_total += Na_wTo[a] - Na_wFrom[a];
		}
	else
		N_total = (uint64_t)n * (n + 1) / 2;
	__notice(1, "cLdAnalysis", "[%llu] variant pairs will be written to ld.res\n", (unsigned long long)N_total);
	if (N_total > LD_ROWS_WARN)
		LOGwarn("cLdAnalysis", "[%llu] rows is a very large output; --ldbin or --ldsize limits LD to nearby "
			"variants\n", (unsigned long long)N_total);
	uint64_t N_done = 0;
	/* The tabular form is formatted on the pool, one text per thread.  An
	 * uncompressed table's texts of a round are written by a thread of
	 * their own while the pool computes the next round into the other set
	 * of texts (the rounds are written in order, one at a time) */
	bool B_tab = Cp_t->isTabular();
	bool B_behind = B_tab && !OPT_ENABLED(gz);
	size_t N_thr = B_tab ? (size_t)std::max(1, WORKER()->getThreadCount()) : 0;
	std::vector<cRowText> Sa_text[2] = { std::vector<cRowText>(N_thr), std::vector<cRowText>(N_thr) };
	/* each thread's text of a round at once, about 64 bytes a row */
	uint64_t N_roundRows = std::min<uint64_t>(N_total, N_chunk + 4096);
	for (std::vector<cRowText>& Sa : Sa_text)
		for (cRowText& S : Sa) S.reserve((size_t)(N_roundRows / std::max<size_t>(1, N_thr) + 1) * 64);
	int N_set = 0;
	xLdWrite X_w = { Cp_t, NULL };
	pthread_t H_writer;
	bool B_writing = false;
	auto join = [&]() {
		if (B_writing && pthread_join(H_writer, NULL))
			__halt("cLdAnalysis", "Failed to wait for the writing thread");
		B_writing = false;
	};
	auto flush = [&]() {
		size_t N = Na_a.size();
		if (!N) return;
		if (!B_tab) {
			Ra_r.resize(N);
			Ra_dp.resize(N);
		}
		xLdJob X = { &C_pack, Na_a.data(), Na_b.data(), Ra_r.data(), Ra_dp.data(), !B_cor,
			B_tab ? Sa_text[N_set].data() : NULL, &Xa_v, B_remna };
		runRanges((uint32_t)N, ldRange, &X);
		if (B_tab) {
			join();
			X_w.Sp_texts = &Sa_text[N_set];
			if (B_behind && !pthread_create(&H_writer, NULL, ldWriteRound, &X_w)) B_writing = true;
			else ldWriteRound(&X_w);
			N_set ^= 1;
		} else
			for (size_t k = 0; k < N; k++) {
				const char* S_a = Xa_v[Na_a[k]].S_name.c_str();
				const char* S_b = Xa_v[Na_b[k]].S_name.c_str();
				if (B_cor) {
					if (B_remna && std::isnan(Ra_dp[k])) continue;
					Cp_t->write(4, S_a, S_b, Ra_dp[k], Ra_dp[k] * Ra_dp[k]);
				} else {
					if (B_remna && std::isnan(Ra_r[k]) && std::isnan(Ra_dp[k])) continue;
					Cp_t->write(5, S_a, S_b, Ra_r[k], Ra_r[k] * Ra_r[k], Ra_dp[k]);
				}
			}
		Na_a.clear();
		Na_b.clear();
		N_done += N;
		__notice(0, NULL, "[%llu/%llu] variant pairs computed...\r", (unsigned long long)N_done,
			(unsigned long long)N_total);
	};
	for (uint32_t i = 0; i < n; i++) {
		uint32_t a = B_list ? Na_listed[i] : i;
		if (B_win) {
			/* The window's members from the variant itself onward */
			const uint32_t* Na_w = Pa_wList[a];
			for (uint32_t k = Na_wFrom[a]; k < Na_wTo[a]; k++) {
				Na_a.push_back(a);
				Na_b.push_back(Na_w[k]);
			}
		} else
			for (uint32_t j = i; j < n; j++) {
				Na_a.push_back(a);
				Na_b.push_back(B_list ? Na_listed[j] : j);
				if (Na_a.size() >= N_chunk) flush();
			}
		if (Na_a.size() >= N_chunk) flush();
	}
	flush();
	join();
	__notice(1, NULL, "%llu/%llu variant pairs computed\n", (unsigned long long)N_done, (unsigned long long)N_total);
	delete Cp_t;
}

} // namespace PRAXEL
