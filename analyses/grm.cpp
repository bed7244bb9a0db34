// GRM check against the pedigree kinship (see grm.h).
#include "analyses/grm.h"
#include "analyses/pddt.h"
#include "global/common.h"
#include "global/io.h"
#include "global/option.h"
#include "input/stream.h"
#include "output/exporter.h"
#include "utils/stat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace PRAXEL {

// Tests genomic relationship values against pedigree kinship and counts, for each sample, the
// conflicting pairs in which it is the later member. The constructor insists on a kinship
// analysis; run() takes its matrix, fills one xGrmCheck with the alpha and the standard deviation,
// then reads the input in one of three forms. Each form feeds xGrmCheck::pair(), and the counts
// are ranked and written to samples.grm once reading has ended. The settings must be complete
// before the first pair, because pair() uses them as they stand.
cGRMAnalysis::cGRMAnalysis(cIO* Cp_inpIO, cPDDTAnalysis* Cp_inpPDDT) : cAnalysis(Cp_inpIO), Cp_anaPDDT(Cp_inpPDDT)
{
	if (!Cp_anaPDDT) __halt("cGRMAnalysis", "SYSERR: Kinship coefficient instance should exist!");
}

namespace {

struct xGrmCheck {
	cIO*			Cp_IO;
	double**		Ra_kin;
	double			R_alpha;
	double			R_sd;		/* 1 / sqrt(V - 3) */
	cExporter*		Cp_detail;
	std::vector<uint32_t>	Na_conf;	/* conflicts, counted at the later sample */

	/* One pair of 1-based positions i >= j with genomic value g */
	void pair(uint32_t i, uint32_t j, double g)
	{
		// The file's positions index the sample vector and the conflict counts, while the kinship
		// matrix is indexed by each sample's N_idx, so the two must not be interchanged.
		std::vector<xSample*>& Xa_s = Cp_IO->getSample();
		xSample* Xp_i = Xa_s[i - 1];
		xSample* Xp_j = Xa_s[j - 1];
		if (Xp_i->S_FIID != Xp_j->S_FIID || i == j) return;
		/* The kinship matrix holds 2 x kinship, the scale of a GRM */
		double E = Ra_kin[Xp_i->N_idx][Xp_j->N_idx];
		double z = 0.5 * log((1.0 + g) / (1.0 - g));
		// With alpha 0 and a finite z, an infinite q turns the bounds into -1 and 1. With V = 103
		// (R_sd 0.1), alpha 0.025 and g = 0.5, z is 0.549 and q 0.196, giving bounds of about 0.34
		// and 0.63: E = 0.5 passes, E = 0.25 is a conflict.
		double q = R_alpha > 0 ? qnorm(R_alpha, 0.0, R_sd, 0, 0) : KORVAN_INF;
		double LB = 1.0 - 2.0 / (exp(2.0 * (z - q)) + 1.0);
		double UB = 1.0 - 2.0 / (exp(2.0 * (z + q)) + 1.0);
		if (!(E > UB || E < LB)) return;
		if (Cp_detail)
			Cp_detail->fmt("%s\t%d\t%s\t%d\t%g\t%g\t%g\t%g\t%g\t%g\n", Xp_i->S_IID.c_str(), (int)(i - 1),
				Xp_j->S_IID.c_str(), (int)(j - 1), g, z, q, LB, UB, E);
		Na_conf[i - 1]++;
	}
};

// Moves *Sp past the number only on success, so repeated calls walk along a line and a false
// return marks its end or a field that is not a number.
bool numField(char** Sp, double* Rp)
{
	char* p = *Sp;
	while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
	char* e = NULL;
	*Rp = strtod(p, &e);
	if (e == p) return false;
	*Sp = e;
	return true;
}

} // namespace

void cGRMAnalysis::run()
{
	const char* S_fn = "cGRMAnalysis::run";
	const char* S_path = OPT_STRING(grm);
	uint32_t N = Cp_IO->sizeSample();
	if (N != Cp_IO->getSample().size())
		__halt(S_fn, "# of sample [%d] is not match with sample information length [%d]", (int)N,
			(int)Cp_IO->getSample().size());
	xGrmCheck X;
	X.Cp_IO = Cp_IO;
	X.Ra_kin = Cp_anaPDDT->getPDDT();
	X.R_alpha = OPTION()->isAssigned("grmalpha") ? OPT_REAL(grmalpha) : 0.0;
	uint32_t V = Cp_IO->sizeVariant();
	X.R_sd = 1.0 / sqrt((double)V - 3.0);
	X.Na_conf.assign(N, 0);

	cExporter* Cp_comp = cExporter::summon("comp.grm", 0, EXPORT_DEFAULT);
	X.Cp_detail = NULL;
	if (OPT_ENABLED(verbose)) {
		X.Cp_detail = cExporter::summon("detail.grm", 0, EXPORT_DEFAULT);
		X.Cp_detail->put("IND1\tIDX1\tIND2\tIDX2\tCORR\ttt1\ttt2\tLB\tUB\tKINSHIP\n");
	}
	__notice(1, S_fn, "GRM alpha %g\n", X.R_alpha);

	std::string S_p = S_path;
	uint32_t N_last = 0;
	if (S_p.size() >= 4 && S_p.compare(S_p.size() - 4, 4, ".grm") == 0) {
		/* GCTA binary: the lower triangle row by row */
		std::string S_bin = S_p + ".bin";
		cStrFile C_b(S_bin.c_str(), "GRM file", 1, 1);
		if (C_b.isFailed()) __halt(S_fn, "Can't open GRM matrix input");
		__notice(1, S_fn, "GRM file is the binary form [%s]\n", S_bin.c_str());
		std::vector<float> Fa_v(N + 1);
		for (uint32_t i = 1; i <= N; i++) {
			// Row i holds exactly i floats, so N = 3 needs 1 + 2 + 3 = 6. A short read leaves
			// N_last at the last complete row, and the size check after reading then halts.
			if (C_b.read(Fa_v.data(), i) != (int64_t)i) break;
			for (uint32_t j = 1; j <= i; j++) X.pair(i, j, Fa_v[j - 1]);
			N_last = i;
		}
	} else {
		cStrFile C_f(S_path, "GRM file", 1);
		if (C_f.isFailed()) __halt(S_fn, "Can't open GRM matrix input");
		if (C_f.isGzip()) __notice(1, S_fn, "GRM file is gzip-compressed\n");
		char* S_buf = NULL;
		uint32_t N_bsz = 0;
		uint32_t N_line = 0;
		int N_form = -1;	/* 0 the pair list, 1 a square matrix */
		while (C_f.gets(&S_buf, &N_bsz)) {
			N_line++;
			char* p = S_buf;
			if (N_form < 0) {
				/* A square matrix has one field per sample on every line */
				uint32_t N_fld = 0;
				double R_d;
				char* q = S_buf;
				while (numField(&q, &R_d)) N_fld++;
				// Decided once, on the first line. Four fields mean the pair list even when N is
				// 4, since both forms would look alike there.
				N_form = (N_fld == N && N_fld != 4) ? 1 : 0;
				if (N_line == 1 && N_fld == 0) N_form = 0;
			}
			if (N_form == 1) {
				uint32_t i = N_line;
				if (i > N) __halt(S_fn, "Data error in line %d on GRM matrix", (int)N_line);
				double g;
				// Only the first i fields of row i are read; the upper triangle is ignored.
				for (uint32_t j = 1; j <= i; j++) {
					if (!numField(&p, &g)) __halt(S_fn, "Data error in line %d on GRM matrix", (int)N_line);
					X.pair(i, j, g);
				}
				N_last = i;
				continue;
			}
			double R_i, R_j, R_n, g;
			if (!numField(&p, &R_i) || !numField(&p, &R_j))
				__halt(S_fn, "Data error in line %d on GRM matrix", (int)N_line);
			long i = (long)R_i, j = (long)R_j;
			if (i < 1 || j < 1 || j > i || (uint32_t)i > N)
				__halt(S_fn, "Data error in line %d on GRM matrix", (int)N_line);
			// Recorded before the family filter, so that a last row pairing different families
			// still counts towards the size check.
			N_last = (uint32_t)i;
			std::vector<xSample*>& Xa_s = Cp_IO->getSample();
			if (Xa_s[i - 1]->S_FIID != Xa_s[j - 1]->S_FIID) continue;
			if (!numField(&p, &R_n) || !numField(&p, &g))
				__halt(S_fn, "Data error in line %d on GRM matrix", (int)N_line);
			X.pair((uint32_t)i, (uint32_t)j, g);
		}
		free(S_buf);
	}
	// For the pair list this compares the first index of the last line, so the rows must end with
	// sample N.
	if (N_last != N) __halt(S_fn, "Input matrix is maybe invalid, size not match");
	if (X.Cp_detail) X.Cp_detail->close();

	Cp_comp->put("FID\tIID\tIDX\tCONFLICT_WITH\tCONF_IDX\tRELATION\tCORR\tKINCOEF\n");

	/* Samples in at least two conflicts, most first, ties in sample order */
	std::vector<uint32_t> Na_ord(N);
	for (uint32_t r = 0; r < N; r++) Na_ord[r] = r;
	std::stable_sort(Na_ord.begin(), Na_ord.end(), [&](uint32_t a, uint32_t b) { return X.Na_conf[a] > X.Na_conf[b]; });
	cExporter* Cp_s = cExporter::summon("samples.grm", 0, EXPORT_DEFAULT);
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	for (uint32_t r : Na_ord)
		if (X.Na_conf[r] >= 2)
			Cp_s->fmt("%s\t%s\t%d\n", Xa_s[r]->S_FIID.c_str(), Xa_s[r]->S_IID.c_str(), (int)X.Na_conf[r]);
	Cp_s->close();
	Cp_comp->close();
	delete Cp_s;
	delete X.Cp_detail;
	delete Cp_comp;
}

} // namespace PRAXEL
