// Gene annotation.  Every variant gets the names of the genes whose range
// holds it, in file order and joined by ",", or with --annorange also of
// the genes within that many base pairs, followed by the signed distance
// ("(-500bp)" before the start, "(+2Kbp)" after the end); "<NA>" when no
// gene qualifies.  The annotator is built and run once per process.
#include "analyses/annot.h"
#include "global/common.h"
#include "global/option.h"
#include "input/stream.h"
#include "utils/chrom.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace PRAXEL {

static cAnnotAnalysis* Cp_annot = NULL;

cAnnotAnalysis::cAnnotAnalysis(cIO* Cp_inpIO) : cAnalysis(Cp_inpIO)
{
	int32_t N_chr = getChrLayout().N_chr;
	Xa_genes.resize(N_chr > 0 ? (size_t)N_chr : 0);
	if (OPTION()->isAssigned("annogene")) _loadAnnoGene(OPT_STRING(annogene));
}

/* The next blank- or tab-separated token, NULL at the end of the line */
static char* annoTok(char** Sp)
{
	char* p = *Sp;
	while (*p == ' ' || *p == '\t') p++;
	if (!*p || *p == '\r' || *p == '\n') { *Sp = p; return NULL; }
	char* S_t = p;
	while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') p++;
	if (*p) *p++ = '\0';
	*Sp = p;
	return S_t;
}

/* Lines whose chromosome is not one of the species are left out (they
 * could never match a variant); the count is reported */
void cAnnotAnalysis::_loadAnnoGene(const char* S_path)
{
	cStrFile C_f(S_path, "Gene annotation file");
	char S_buf[2048];
	int N_line = 0, N_ent = 0, N_skip = 0;
	while (C_f.gets(S_buf, sizeof(S_buf))) {
		N_line++;
		char* p = S_buf;
		char* S_chr = annoTok(&p);
		char* S_s = S_chr ? annoTok(&p) : NULL;
		if (!S_s) __halt_format("_loadAnnoGene", INVL_ANNOGENE_FORMAT, N_line, 4, 1);
		char* S_e = annoTok(&p);
		if (!S_e) __halt_format("_loadAnnoGene", INVL_ANNOGENE_FORMAT, N_line, 4, 2);
		while (*p == ' ' || *p == '\t') p++;
		if (!*p || *p == '\r' || *p == '\n') __halt_format("_loadAnnoGene", INVL_ANNOGENE_FORMAT, N_line, 4, 3);
		char* S_n = p;
		size_t N_len = strlen(S_n);
		while (N_len && (S_n[N_len - 1] == ' ' || S_n[N_len - 1] == '\t' || S_n[N_len - 1] == '\r' ||
			S_n[N_len - 1] == '\n')) N_len--;
		int N_chr = getChr(S_chr);
		if (N_chr < 1 || (size_t)N_chr > Xa_genes.size()) { N_skip++; continue; }
		xAnnoGene X_g;
		X_g.N_start = (uint32_t)strtoul(S_s, NULL, 10);
		X_g.N_end = (uint32_t)strtoul(S_e, NULL, 10);
		X_g.S_name.assign(S_n, N_len);
		Xa_genes[N_chr - 1].push_back(std::move(X_g));
		N_ent++;
	}
	if (N_skip)
		LOGwarn("_loadAnnoGene", "[%d] annotation entries with an unknown chromosome are left out\n", N_skip);
	LOGnote("_loadAnnoGene", "[%d] annotation entries loaded\n", N_ent);
}

/* Distance with its unit */
static std::string distText(uint32_t N_d)
{
	char S[32];
	if (N_d < 1000) snprintf(S, sizeof(S), "%ubp", N_d);
	else if (N_d < 1000000) snprintf(S, sizeof(S), "%dKbp", (int)floor(N_d / 1000.0 + 0.5));
	else snprintf(S, sizeof(S), "%dMbp", (int)floor(N_d / 1000000.0 + 0.5));
	return S;
}

void cAnnotAnalysis::anno(xVariant& X_v)
{
	int32_t c = X_v.N_chr;
	if (c < 1 || (size_t)c > Xa_genes.size()) { X_v.S_anno = "<NA>"; return; }
	bool B_range = OPTION()->isAssigned("annorange");
	uint32_t r = B_range ? (uint32_t)OPT_NUMBER(annorange) : 0;
	uint32_t x = X_v.N_pos;
	std::string S_out;
	for (const xAnnoGene& X_g : Xa_genes[c - 1]) {
		std::string S_one;
		if (X_g.N_start <= x && x <= X_g.N_end) S_one = X_g.S_name;
		else if (B_range) {
			int32_t L = r > X_g.N_start ? 0 : (int32_t)(X_g.N_start - r);
			if ((int32_t)x >= L && (uint64_t)x <= (uint64_t)X_g.N_end + r) {
				if (x < X_g.N_start) S_one = X_g.S_name + "(-" + distText(X_g.N_start - x) + ")";
				else S_one = X_g.S_name + "(+" + distText(x - X_g.N_end) + ")";
			} else continue;
		} else continue;
		if (!S_out.empty()) S_out += ",";
		S_out += S_one;
	}
	X_v.S_anno = S_out.empty() ? "<NA>" : S_out;
}

void cAnnotAnalysis::run()
{
	for (xVariant& X_v : Cp_IO->getVariant()) anno(X_v);
}

cAnalysis* qzAnnot(cIO* Cp_IO)
{
	if (Cp_annot) return Cp_annot;
	if (!Cp_IO) __halt_format("qzAnnot", SYST_NULL_IO);
	Cp_annot = new cAnnotAnalysis(Cp_IO);
	Cp_annot->run();
	return Cp_annot;
}

void ANNOclear()
{
	delete Cp_annot;
	Cp_annot = NULL;
}

} // namespace PRAXEL
