// Variant density and Ts/Tv windows (see analyses/window.h).
#include "analyses/window.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/option.h"
#include "output/tableexport.h"
#include "utils/chrom.h"

#include <cmath>
#include <string>

namespace PRAXEL {

// Counts variants in fixed-width bins of base-pair position and writes the counts, and on request
// the ratio of transitions to transversions, as comma-separated cells with one row per chromosome.
// The constructor checks the width, finds the largest usable position of each chromosome and
// allocates zeroed bins from it. run() passes over the same variants again, adds them to their
// bins and writes the tables, so both passes must skip the same records. The bins are not reset at
// the start of run(), so one object serves one run.
int substitutionKind(char a, char b)
{
	auto base = [](char c) { return c == 'A' || c == 'C' || c == 'G' || c == 'T'; };
	if (!base(a) || !base(b) || a == b) return 0;
	bool B_ts = (a == 'A' && b == 'G') || (a == 'G' && b == 'A') || (a == 'C' && b == 'T') ||
		(a == 'T' && b == 'C');
	return B_ts ? 1 : 2;
}

/* A position the bins can take: a position read as negative has none */
static bool validPos(uint32_t N_pos) { return (int32_t)N_pos >= 0; }

cWindowAnalysis::cWindowAnalysis(cIO* Cp_inpIO) : cAnalysis(Cp_inpIO), N_szBin(0), B_tstv(false)
{
	const char* S_fn = "cWindowAnalysis";
	cOption* Cp_o = OPTION();
	bool B_dens = Cp_o->isAssigned("density");
	B_tstv = Cp_o->isAssigned("tstv");
	if (!B_dens && !B_tstv) __halt(S_fn, "--density or --tstv required but not assigned");
	// With both options given the --density width wins, and the ratio tables use those same bins.
	int64_t N_w = B_dens ? OPT_NUMBER(density) : OPT_NUMBER(tstv);
	if (N_w > 1000000000) __halt(S_fn, "Too large window size[%d] given, should not over [%d]", (int)N_w, 1000000000);
	if (N_w < 1) __halt(S_fn, "Invalid window size [%d], should be positive", (int)N_w);
	N_szBin = (uint32_t)N_w;
	int N_chr = getChrLayout().N_chr;
	Na_maxPos.assign(N_chr, 0);
	for (const xVariant& X_v : Cp_IO->getVariant())
		if (X_v.N_chr >= 1 && X_v.N_chr <= N_chr && validPos(X_v.N_pos) && X_v.N_pos > Na_maxPos[X_v.N_chr - 1])
			Na_maxPos[X_v.N_chr - 1] = X_v.N_pos;
	Na_nBin.assign(N_chr, 0);
	Na_dens.assign(N_chr, {});
	if (B_tstv) { Na_ts.assign(N_chr, {}); Na_tv.assign(N_chr, {}); }
	for (int c = 0; c < N_chr; c++) {
		// Rounding and then adding one leaves room for the largest position, since the truncated
		// quotient in run() cannot exceed the rounded one. With width 1000 a largest position of
		// 2600 gives 3 + 1 = 4 bins, though its variant falls in bin 2; a chromosome without
		// variants still gets one bin.
		Na_nBin[c] = (uint32_t)((double)Na_maxPos[c] / N_szBin + 0.5) + 1;
		Na_dens[c].assign(Na_nBin[c], 0);
		if (B_tstv) { Na_ts[c].assign(Na_nBin[c], 0); Na_tv[c].assign(Na_nBin[c], 0); }
	}
}

static void ratioText(std::string& S, uint32_t N_ts, uint32_t N_tv)
{
	if (!N_tv) S += "NA";
	else appendf(S, "%g", (double)N_ts / N_tv);
}

void cWindowAnalysis::run()
{
	const char* S_fn = "cWindowAnalysis::run";
	int N_chr = (int)Na_nBin.size();
	uint32_t N_neg = 0;
	for (const xVariant& X_v : Cp_IO->getVariant()) {
		// A chromosome code outside the layout is dropped silently; only negative positions reach
		// the warning.
		if (X_v.N_chr < 1 || X_v.N_chr > N_chr) continue;
		if (!validPos(X_v.N_pos)) { N_neg++; continue; }
		int c = X_v.N_chr - 1;
		uint32_t N_bin = (uint32_t)((double)X_v.N_pos / N_szBin);
		if (N_bin >= Na_nBin[c]) __halt(S_fn, "Invalid range");
		// The count comes before the substitution test, so density also takes in variants that are
		// neither transition nor transversion.
		Na_dens[c][N_bin]++;
		bool B_single = X_v.S_indel1.empty() || X_v.S_indel2.empty();
		if (B_tstv && B_single) {
			int k = substitutionKind(X_v.al1, X_v.al2);
			if (k == 1) Na_ts[c][N_bin]++;
			else if (k == 2) Na_tv[c][N_bin]++;
		}
	}
	if (N_neg) LOGwarn(S_fn, "[%d] variants with a negative position are not counted\n", (int)N_neg);
	cTableExporter C_d("density.variant.lst", "suuus", "Variant density by physical position", 0, 5, "CHR",
		"SZBIN", "SZCHR", "NBIN", "DENSITY");
	cTableExporter* Cp_tv = NULL;
	cTableExporter* Cp_tc = NULL;
	if (B_tstv) {
		Cp_tv = new cTableExporter("tstv.variant.lst", "suuus", "Ts/Tv ratio by physical position", 0, 5, "CHR",
			"SZBIN", "SZCHR", "NBIN", "TSTV");
		Cp_tc = new cTableExporter("tstv.chr.lst", "suuur", "Ts/Tv ratio for chromosome", 0, 5, "CHR", "SZBIN",
			"SZCHR", "NBIN", "TSTV");
	}
	std::string S;
	for (int c = 0; c < N_chr; c++) {
		const char* S_chr = getChrName2(c + 1);
		S.clear();
		for (uint32_t b = 0; b < Na_nBin[c]; b++) appendf(S, b ? ",%u" : "%u", Na_dens[c][b]);
		C_d.write(5, S_chr, N_szBin, Na_maxPos[c], Na_nBin[c], S.c_str());
		if (!B_tstv) continue;
		S.clear();
		uint32_t N_ts = 0, N_tv = 0;
		for (uint32_t b = 0; b < Na_nBin[c]; b++) {
			if (b) S += ',';
			ratioText(S, Na_ts[c][b], Na_tv[c][b]);
			N_ts += Na_ts[c][b];
			N_tv += Na_tv[c][b];
		}
		Cp_tv->write(5, S_chr, N_szBin, Na_maxPos[c], Na_nBin[c], S.c_str());
		// The chromosome ratio pools the counts and is not the mean of the bin ratios: bins of 3/1
		// and 1/3 give 4/4 = 1.
		Cp_tc->write(5, S_chr, N_szBin, Na_maxPos[c], Na_nBin[c], N_tv ? (double)N_ts / N_tv : KORVAN_NAN);
	}
	delete Cp_tv;
	delete Cp_tc;
}

} // namespace PRAXEL
