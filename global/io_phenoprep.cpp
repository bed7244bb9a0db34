// Phenotype preparation and the closing reports of the finalisation, run
// after the resize: single-value check, random masking, simulated
// phenotypes, recoding of dichotomous rows to 1/0/-9, standardisation,
// sample and missingness lists, inbreeding coefficients, variants turned
// into covariates, rank-based inverse normal transformation and the
// closing summary.
#include "global/io.h"
#include "global/common.h"
#include "global/io_packed.h"
#include "global/io_sexchr.h"
#include "global/option.h"
#include "utils/instream.h"
#include "utils/outsink.h"
#include "utils/chrom.h"
#include "utils/memmgr.h"
#include "utils/sort.h"
#include "utils/stat.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace PRAXEL {

/* Variants of the --variant2cov value: a file of names (first column) or a
 * comma-separated list */
static std::vector<std::string> variant2covNames(const char* S_val)
{
	std::vector<std::string> Sa_names;
	// The value is first tried as a file name. If it can't be opened it is split at commas
	// instead, so an existing file whose name equals the value wins over the list reading.
	cInFile C_f(S_val, "Covariate variants list", 1);
	if (C_f.isFailed()) {
		const char* p = S_val;
		while (1) {
			const char* e = strchr(p, ',');
			// The last piece has no comma after it and runs to the end of the string. An empty
			// piece is kept as an empty name: "a,,b" gives three entries, and the caller then
			// looks up each of them.
			Sa_names.emplace_back(p, e ? (size_t)(e - p) : strlen(p));
			if (!e) break;
			p = e + 1;
		}
		return Sa_names;
	}
	char S_buf[512];
	while (C_f.gets(S_buf, sizeof(S_buf))) {
		char* p = S_buf;
		while (*p == ' ' || *p == '\t') p++;
		char* e = p;
		while (*e && *e != ' ' && *e != '\t' && *e != '\r' && *e != '\n') e++;
		// A line with no name on it ends the list, so names after a blank line are not read.
		// Further columns on a line are ignored.
		if (e == p) break;
		Sa_names.emplace_back(p, (size_t)(e - p));
	}
	return Sa_names;
}

// Works in place on Ra_pheno, and the order of the steps matters. Recoding comes before the
// summary, which halts on a dichotomous value other than 1, 0 or missing. Standardisation comes
// after the summary because dividing by the s.d. would turn those 1s into other numbers. The
// inverse normal step runs last on the phenotypes, so it ranks whatever values the earlier steps
// left.
void cIO::_prepPhenotypes()
{
	int N_case = OPTION()->N_phenoCase, N_ctrl = OPTION()->N_phenoCtrl;
	// Falls back to an empty name because N_pheno can exceed the entries of Xa_phenoInfo, for
	// instance after --randpheno has set a new count.
	auto phName = [&](uint32_t p) { return p < Xa_phenoInfo.size() ? Xa_phenoInfo[p].S_name.c_str() : ""; };

	/* Single-value check */
	bool B_oneValue = false;
	for (uint32_t p = 0; p < N_pheno; p++) {
		double R_ref = KORVAN_NA_REAL;
		bool B_one = true, B_any = false;
		for (uint32_t i = 0; i < N_sample; i++) {
			double R_v = Ra_pheno[p][i];
			if (R_v == KORVAN_NA_REAL) continue;
			// The first non-missing value becomes the reference and the first different one ends
			// the scan. A row with missing values only leaves B_any false and so raises no warning
			// here.
			if (!B_any) { R_ref = R_v; B_any = true; }
			else if (R_v != R_ref) { B_one = false; break; }
		}
		if (B_any && B_one) {
			LOGwarn("_finalize", "Phenotype [%s] consists of single value [%g], cannot continue!\n", phName(p), R_ref);
			B_oneValue = true;
		}
	}
	/* The run goes on: exports and summaries need no variation of the
	 * phenotype, a test of it does */
	if (B_oneValue) {
		LOGwarn("_finalize", "At least one of phenotype have problem, please check it!\n");
		LOGwarn("_finalize", "The run goes on: exports and summaries are written, a test of a phenotype "
			"of one value has nothing to compare and gives no result\n");
	}

	/* --napheno */
	if (OPTION()->isAssigned("napheno")) {
		double R_v = OPT_REAL(napheno);
		// Below 1 the value is a fraction of all cells, otherwise a count: with 100 samples and 2
		// phenotypes, 0.25 gives 50 draws, while 1 gives a single draw, not every cell.
		long long N_n = R_v < 1 ? (long long)((double)N_sample * N_pheno * R_v) : (long long)R_v;
		__notice(1, "_finalize", "[%d] phenotypes are masked to NA by --napheno\n", (int)N_n);
		// Guards the modulo operations below against division by zero. Cells are drawn with
		// replacement, so the same one can be hit twice and fewer than N_n distinct cells may end
		// up missing.
		if (N_sample && N_pheno)
			for (long long k = 0; k < N_n; k++) {
				uint32_t s = (uint32_t)rand() % N_sample;
				uint32_t p = (uint32_t)rand() % N_pheno;
				Ra_pheno[p][s] = KORVAN_NA_REAL;
			}
	}

	/* Variant identifiers against the reference positions */
	if (OPT_ENABLED(markercheck)) _checkMarkers();

	/* Simulated phenotypes */
	bool B_recode = true;
	// Simulation runs after the masking and writes every sample of the rows it fills, so cells
	// masked there by --napheno get a value again.
	if (OPT_ENABLED(randbinpheno)) {
		__notice(1, "_finalize", "Generate random binary phenotype...\n");
		// The draw follows the input coding, 0/1 with --1case and 1/2 without, because the values
		// still pass through the recoding below like values that were read.
		bool B_1case = OPT_ENABLED(1case) != 0;
		if (N_pheno)
			for (uint32_t i = 0; i < N_sample; i++)
				Ra_pheno[0][i] = B_1case ? (double)(rand() % 2) : (double)(rand() % 2 + 1);
	} else if (OPTION()->isAssigned("randpheno") &&
		!(!strcmp(getFormat(), "sim.fam") && OPTION()->isAssigned("nsig") && OPT_NUMBER(nsig) > 0)) {
		/* (the pedigree simulator's --nsig traits are the phenotypes) */
		int N_k = OPT_NUMBER(randpheno);
		__notice(1, "_finalize", "Generate [%d] random continuous phenotype...\n", N_k);
		// Replaces the phenotype count, so every later loop runs over the simulated rows. A
		// negative request is treated as 0.
		N_pheno = (uint32_t)(N_k > 0 ? N_k : 0);
		if (!N_pheno) B_recode = false;
		for (uint32_t l = 0; l < N_pheno; l++) {
			for (uint32_t i = 0; i < N_sample; i++) {
				int r = rand();
				// The remainder is 0 to 2147483644, so u runs from 1/2147483647 to
				// 2147483645/2147483647. It never reaches 0 or 1, where qnorm would be infinite.
				double u = ((double)(r % 2147483645) + 1.0) / 2147483647.0;
				Ra_pheno[l][i] = qnorm(u, 0, 1, 1, 0);
			}
			Ba_isContPheno[l] = 1;
		}
	}

	/* Recoding of dichotomous rows to 1/0/-9 */
	for (uint32_t p = 0; B_recode && p < N_pheno; p++) {
		if (Ba_isContPheno[p]) continue;
		for (uint32_t i = 0; i < N_sample; i++) {
			double& R_v = Ra_pheno[p][i];
			// The else matters: with case code 2 and control code 1, a case turns from 2 into 1,
			// and a second independent test would then take that 1 for a control and make it 0.
			// Values matching neither code, missing ones included, stay as they are.
			if (R_v == N_case) R_v = 1;
			else if (R_v == N_ctrl) R_v = 0;
		}
	}

	/* Sample status list */
	if (OPT_ENABLED(verbose)) {
		LOGoutput("_finalize", "Sample imported status is exported to [%s.stat.sample.lst]\n", OPT_STRING(out));
		cSink* Cp_f = openSink("stat.sample.lst");
		Cp_f->put("IDX\tFILEIDX\tFID\tIID\tPHENO\n");
		for (auto& X_e : Xm_sampleReg) {
			xSample& X_s = X_e.second;
			// N_idx is the sample's position in the Ra_pheno rows. A negative one has no column
			// there, so the sample is listed with NA for both index and phenotype. The phenotype
			// shown is the first one, after recoding.
			if (X_s.N_idx >= 0)
				Cp_f->fmt("%d\t%d\t%s\t%s\t%g\n", X_s.N_idx, X_s.N_oriIdx, X_s.S_FIID.c_str(),
					X_s.S_IID.c_str(), N_pheno ? Ra_pheno[0][X_s.N_idx] : KORVAN_NA_REAL);
			else
				Cp_f->fmt("NA\t%d\t%s\t%s\tNA\n", X_s.N_oriIdx, X_s.S_FIID.c_str(), X_s.S_IID.c_str());
		}
		delete Cp_f;
	}

	/* Phenotype summary */
	std::vector<char> Ba_misPh(N_sample, 0), Ba_misSex(N_sample, 0);
	// True when the case and control codes are themselves 0 and 1. The warning below about a 0/1
	// trait read as continuous is then pointless and is held back.
	bool B_01codes = (N_case == 0 || N_case == 1) && (N_ctrl == 0 || N_ctrl == 1);
	for (uint32_t p = 0; p < N_pheno; p++) {
		int N_ca = 0, N_co = 0, N_mi = 0, N_0 = 0, N_1 = 0;
		for (uint32_t i = 0; i < N_sample; i++) {
			double R_v = Ra_pheno[p][i];
			if (Xa_sample[i]->N_sex == -9) Ba_misSex[i] = 1;
			if (R_v == KORVAN_NA_REAL) { N_mi++; Ba_misPh[i] = 1; continue; }
			// Continuous rows only count exact zeros and ones. With 10 samples, 4 zeros, 5 ones
			// and 1 missing add up to 10, so the row holds nothing else and looks like a
			// case/control trait.
			if (Ba_isContPheno[p]) {
				N_0 += R_v == 0;
				N_1 += R_v == 1;
				continue;
			}
			// Relies on the recoding above: any value of a dichotomous row that was neither the
			// case code nor the control code, and is not already 1 or 0, stops the run here.
			if (R_v == 1) N_ca++;
			else if (R_v == 0) N_co++;
			else __halt("_finalize", "Invalid phenotype value [%g] found", R_v);
		}
		if (Ba_isContPheno[p]) {
			if (N_mi) __notice(1, "_finalize", "Continuous phenotype [%s] have [%d] missings\n", phName(p), N_mi);
			/* 0/1 coding of a case/control trait, read as a quantity */
			if (!B_01codes && N_0 && N_1 && N_0 + N_1 + N_mi == (int)N_sample)
				LOGwarn("_finalize", "Phenotype [%s] holds only the values 0 and 1 and is read as continuous "
					"(the case and control codes are [%d] and [%d]), so it gets the tests of a quantitative "
					"trait such as linear regression; give --1case if 1 means case and 0 control\n",
					phName(p), N_case, N_ctrl);
		} else
			__notice(1, "_finalize", "Binary phenotype [%s] have [%d] cases, [%d] controls, and [%d] missings\n",
				phName(p), N_ca, N_co, N_mi);
	}

	/* --phenostdize.  A row with fewer than two values or with a single
	 * value has no usable standard deviation, nor has a first estimate that
	 * is not positive: the row is left as it is, with a warning */
	if (OPT_ENABLED(phenostdize) && OPTION()->isAssigned("est")) {
		__notice(1, "_finalize", "--est found, --phenostdize performs standardization using this file\n");
		double** Ra_est = _sseMatrix(N_pheno ? N_pheno : 1, 4 * N_covar + 20);
		loadEstimates(OPT_STRING(est), Ra_est, N_pheno, N_covar + 1);
		for (uint32_t p = 0; p < N_pheno; p++) {
			// The first column of each estimate row is taken as a variance, so 4 gives an s.d. of
			// 2.
			double R_s = sqrt(Ra_est[p][0]);
			// Written as a negation so that NaN, the root of a negative estimate, is caught
			// together with 0.
			if (!(R_s > 0)) {
				LOGwarn("_finalize", "Phenotype [%s] has s.d. [%g] from --est, not standardized\n", phName(p), R_s);
				continue;
			}
			__notice(1, "_finalize", "Phenotype [%s] standardized by s.d.[%g] from --est\n", phName(p), R_s);
			for (uint32_t i = 0; i < N_sample; i++)
				if (Ra_pheno[p][i] != KORVAN_NA_REAL) Ra_pheno[p][i] /= R_s;
		}
		deallocMatrix(Ra_est, N_pheno ? N_pheno : 1, (void*)1);
	} else if (OPT_ENABLED(phenostdize))
		for (uint32_t p = 0; p < N_pheno; p++) {
			double R_sum = 0, R_ss = 0;
			uint32_t N_n = 0;
			for (uint32_t i = 0; i < N_sample; i++)
				if (Ra_pheno[p][i] != KORVAN_NA_REAL) { R_sum += Ra_pheno[p][i]; N_n++; }
			if (N_n < 2) {
				LOGwarn("_finalize", "Phenotype [%s] has [%d] non-missing values, not standardized\n",
					phName(p), (int)N_n);
				continue;
			}
			double R_m = R_sum / N_n;
			for (uint32_t i = 0; i < N_sample; i++)
				if (Ra_pheno[p][i] != KORVAN_NA_REAL) R_ss += (Ra_pheno[p][i] - R_m) * (Ra_pheno[p][i] - R_m);
			// Sample s.d. with N-1 in the denominator. The values are scaled but not centred: 2,
			// 4, 6 have mean 4 and squared deviations summing to 8, so the s.d. is 2 and the row
			// becomes 1, 2, 3.
			double R_s = sqrt(R_ss / (N_n - 1));
			if (!(R_s > 0)) {
				LOGwarn("_finalize", "Phenotype [%s] has s.d. 0, not standardized\n", phName(p));
				continue;
			}
			__notice(1, "_finalize", "Phenotype [%s] standardized by s.d.[%g] from [%d] samples\n", phName(p),
				R_s, (int)N_n);
			for (uint32_t i = 0; i < N_sample; i++)
				if (Ra_pheno[p][i] != KORVAN_NA_REAL) Ra_pheno[p][i] /= R_s;
		}

	/* Lists of missing phenotypes and missing sex; sex codes that are no
	 * code of the options are said first */
	_reportSexCodes();
	// Pass 0 writes the samples missing at least one phenotype, pass 1 those missing sex. Both use
	// the flags set in the summary loop.
	for (int N_which = 0; N_which < 2; N_which++) {
		std::vector<char>& Ba_m = N_which ? Ba_misSex : Ba_misPh;
		int N_cnt = 0;
		for (char c : Ba_m) N_cnt += c ? 1 : 0;
		// With nothing to list, no file is created.
		if (!N_cnt) continue;
		const char* S_suf = N_which ? "miss.sex.lst" : "miss.pheno.lst";
		cSink* Cp_f = openSink(S_suf);
		Cp_f->put("FID\tIID\n");
		for (uint32_t i = 0; i < N_sample; i++)
			if (Ba_m[i]) Cp_f->fmt("%s\t%s\n", Xa_sample[i]->S_FIID.c_str(), Xa_sample[i]->S_IID.c_str());
		__notice(1, "_finalize", N_which ? "Found that [%d] samples having sex missing\n" :
			"Found that [%d] samples having at least one missing phenotype\n", N_cnt);
		LOGoutput("_finalize", "List of them exported to [%s.%s]\n", OPT_STRING(out), S_suf);
		/* complete after the line that names it */
		delete Cp_f;
	}

	if (OPTION()->isAssigned("blup")) _loadBlup();
	if (OPTION()->isAssigned("weight")) _loadVariantWeight();

	/* Inbreeding coefficients */
	if (OPT_ENABLED(inbreed)) {
		cSink* Cp_f = openSink("inbreed.coef.res");
		LOGoutput("_finalize", "Sample-wise inbreeding coefficient F is exported to [%s.inbreed.coef.res]\n",
			OPT_STRING(out));
		Cp_f->put("FID\tIID\tOBSHOM\tEXPHOM\tMAC\tF\n");
		/* A table over no variant holds zeros and NA only: say why */
		{
			int32_t N_auto = getChrLayout().N_auto;
			uint32_t N_on = 0;
			// With --x this counts codes above the last autosome, otherwise codes from 1 up to it.
			// With 22 autosomes, code 23 counts only under --x, 22 only without it, and 0 in
			// neither case.
			for (const xVariant& X_v : Xa_vrt)
				N_on += OPT_ENABLED(x) ? X_v.N_chr > N_auto : X_v.N_chr >= 1 && X_v.N_chr <= N_auto;
			if (!N_on && OPT_ENABLED(x))
				warnEmptyResult("_finalize", "--inbreed --x: no X variant was read (none of the [%u] variants "
					"lies after the autosomes: X, Y, XY or MT), so every F of [%s.inbreed.coef.res] is NA\n",
					(unsigned)Xa_vrt.size(), OPT_STRING(out));
			else if (!N_on)
				warnEmptyResult("_finalize", "--inbreed: no autosomal variant was read (none of the [%u] "
					"variants), so every F of [%s.inbreed.coef.res] is NA; --x computes F over X\n",
					(unsigned)Xa_vrt.size(), OPT_STRING(out));
		}
		_xMaf* Xa_m = getMAF();
		bool B_remna = OPT_ENABLED(remna) != 0;
		std::vector<double> Ra_O(N_sample), Ra_E(N_sample), Ra_N(N_sample), Ra_F(N_sample);
		/* with --x, X's and Y's frequencies count a male's call once */
		std::vector<double> Ra_cp;
		// Without --x the vector stays empty and is still passed on to _inbreedAll.
		if (OPT_ENABLED(x)) sexChrCopies(this, Xa_m, Ra_cp);
		_inbreedAll(N_sample, Xa_vrt, Xa_m, Na_data, Ra_O.data(), Ra_E.data(), Ra_N.data(), Ra_F.data(),
			Xp_packed, &Ra_cp);
		for (uint32_t i = 0; i < N_sample; i++) {
			double O = Ra_O[i], E = Ra_E[i], N = Ra_N[i], F = Ra_F[i];
			const char* S_f = Xa_sample[i]->S_FIID.c_str();
			const char* S_i = Xa_sample[i]->S_IID.c_str();
			// F is NaN when it could not be computed. Such a sample is written with NA, or left
			// out of the table altogether under --remna.
			if (!std::isnan(F)) Cp_f->fmt("%s\t%s\t%g\t%g\t%g\t%g\n", S_f, S_i, O, E, N, F);
			else if (!B_remna) Cp_f->fmt("%s\t%s\t%g\t%g\t%g\tNA\n", S_f, S_i, O, E, N);
		}
		delete Cp_f;
	}

	/* Variants as covariates */
	if (OPTION()->isAssigned("variant2cov")) {
		std::vector<std::string> Sa_names = variant2covNames(OPT_STRING(variant2cov));
		int32_t N_codes = getChrLayout().N_chr;
		// One name table per chromosome code, with slot 0 taking every variant whose code lies
		// outside 1 to N_codes.
		std::vector<std::map<std::string, uint32_t>> Xa_tab((size_t)N_codes + 1);
		for (uint32_t j = 0; j < N_variant; j++) {
			int32_t c = Xa_vrt[j].N_chr;
			size_t t = c >= 1 && c <= N_codes ? (size_t)c : 0;
			// emplace keeps the first entry, so of equal names on one chromosome the lowest
			// variant index is used.
			Xa_tab[t].emplace(Xa_vrt[j].S_name, j);
		}
		std::vector<uint32_t> Na_idx;
		for (const std::string& S_n : Sa_names) {
			bool B_found = false;
			for (auto& X_t : Xa_tab) {
				auto X_it = X_t.find(S_n);
				// Slots are searched upwards from 0 and the first hit wins: a name on chromosome 2
				// at index 5 and on chromosome 1 at index 9 resolves to 9. A name given twice in
				// the list yields two covariate rows.
				if (X_it != X_t.end()) { Na_idx.push_back(X_it->second); B_found = true; break; }
			}
			if (!B_found) __halt("_finalize", "Variant [%s] in --variant2cov is not exists in the dataset",
				S_n.c_str());
		}
		// The new rows follow the existing covariates, so the row numbers of those do not change.
		uint32_t N_new = N_covar + (uint32_t)Na_idx.size();
		double** Ra_new = _sseMatrix(N_new, N_sample ? N_sample : 1);
		/* Each variant's codes from the matrix rows, or, on packed
		 * genotypes, decoded from its fields (a few variants: the matrix
		 * is not made for them) */
		uint8_t** Na_g = peekGenotype();
		std::vector<uint8_t> Na_col;
		if (!Na_g && Xp_packed) {
			if (Xp_packed->N_samp != N_sample || Xp_packed->N_vrt != N_variant)
				__halt("_finalize", "SYSERR: packed genotypes of [%u] samples and [%u] variants, the dataset has "
					"[%u] and [%u]", Xp_packed->N_samp, Xp_packed->N_vrt, N_sample, N_variant);
			// The length is rounded up to a multiple of four, so 5 samples get a buffer of 8. Only
			// the first N_sample entries are read below.
			Na_col.resize(((size_t)N_sample + 3) / 4 * 4);
		}
		for (uint32_t r = 0; r < N_covar; r++)
			memcpy(Ra_new[r], Ra_cov[r], sizeof(double) * N_sample);
		for (size_t k = 0; k < Na_idx.size(); k++) {
			uint32_t j = Na_idx[k];
			_xCovar X_c;
			X_c.N_type = 1;
			X_c.N_level = 0;
			X_c.S_name = "VARIANT_" + Xa_vrt[j].S_name;
			X_c.N_colIdx = -1;
			// Matches the row filled just below, which keeps Xa_covInfo and Ra_cov in the same
			// order.
			X_c.N_rowIdx = (int32_t)(N_covar + k);
			Xa_covInfo.push_back(X_c);
			double* Ra_r = Ra_new[N_covar + k];
			if (!Na_col.empty()) packedDecode(*Xp_packed, j, Na_col.data());
			for (uint32_t i = 0; i < N_sample; i++) {
				// The matrix is indexed by sample and then variant, while the decoded buffer holds
				// this one variant for all samples. With neither source the covariate is missing
				// for everybody.
				uint8_t g = Na_g ? Na_g[i][j] : !Na_col.empty() ? Na_col[i] : KORVAN_MISGENO;
				Ra_r[i] = g == KORVAN_MISGENO ? KORVAN_NA_REAL : (double)g;
			}
		}
		// The old matrix may go only now that its rows are copied, and N_covar must still hold the
		// old row count for this call. It is raised two lines further down.
		if (Ra_cov) deallocMatrix(Ra_cov, N_covar, (void*)1);
		Ra_cov = Ra_new;
		N_covar = N_new;
		// Every covariate row needs its description entry. A mismatch would let later code pair
		// names with the wrong rows, so the run stops.
		if (Xa_covInfo.size() != N_covar)
			__halt("chgCovInfo", "SYSERR : New covariates size[%d] should be equal to requested covariates size[%d]",
				(int)Xa_covInfo.size(), (int)N_covar);
	}

	/* The samples the run keeps and their families: the family table also
	 * holds the members the selections and filters removed */
	std::set<std::string> Sh_fid;
	// The set keeps each family ID once, so its size is the number of distinct families among the
	// kept samples.
	for (const xSample* Xp_s : Xa_sample) Sh_fid.insert(Xp_s->S_FIID);
	__notice(1, "_finalize", "%d family read\n", (int)Sh_fid.size());
	__notice(1, "_finalize", "%d[?] individuals read\n", (int)Xa_sample.size());

	/* Rank-based inverse normal transformation; ties take consecutive
	 * ranks in data order */
	if (OPT_ENABLED(invnorm)) {
		// All rows are checked before the first one is transformed.
		for (uint32_t p = 0; p < N_pheno; p++)
			if (!Ba_isContPheno[p])
				__halt("_finalize", "[%d]th phenotype is dichotomous, --invnorm cannot be applied!", (int)p + 1);
		for (uint32_t p = 0; p < N_pheno; p++) {
			uint32_t N_n = 0;
			xRealSort* Xa_s = buildRealSort(Ra_pheno[p], N_sample, &N_n);
			/* a stable order for ties: by value, then data position */
			qsort(Xa_s, N_n, sizeof(xRealSort), [](const void* a, const void* b) -> int {
				const xRealSort* x = (const xRealSort*)a;
				const xRealSort* y = (const xRealSort*)b;
				int c = sort_real(a, b);
				if (c) return c;
				return x->i < y->i ? -1 : (x->i > y->i ? 1 : 0);
			});
			// The rank is shifted by a half so that the probability stays inside 0 and 1 and qnorm
			// stays finite. Four values get 0.125, 0.375, 0.625 and 0.875, symmetric around the
			// median. Tied values receive different scores, since each takes its own rank.
			for (uint32_t r = 0; r < N_n; r++)
				Ra_pheno[p][Xa_s[r].i] = qnorm((r + 0.5) / N_n, 0, 1, 1, 0);
			// The array from buildRealSort belongs to the caller and is released once per
			// phenotype.
			delete[] Xa_s;
		}
	}

	if (N_sample && N_variant) {
		long long N_ok = 0, N_tot = 0;
		// Fills both counters by reference: calls made and calls possible.
		genotypingCalls(this, N_ok, N_tot);
		// One minus the missing share: 950 of 1000 calls print as 95.00%. With a total of 0 the
		// rate is NaN, which avoids the division.
		__notice(1, "_finalize", "Total genotyping rate : %.2f%% [%lld/%lld]\n",
			N_tot ? 100.0 * (1.0 - (double)(N_tot - N_ok) / (double)N_tot) : KORVAN_NAN, N_ok, N_tot);
	} else
		__notice(1, "_finalize", "No genotype detected\n");

	Sh_vrtSubset.clear();

	// An empty weight vector means no weights and passes. Otherwise there must be one weight for
	// each sample still in the dataset.
	if (V_sampWeight.size() && V_sampWeight.size() != N_sample)
		__halt("_finalize", "Sample weight #[%d] is not match with final sample size[%d]",
			(int)V_sampWeight.size(), (int)N_sample);

	// The flag is only raised here. With any missing genotype it keeps the value it had.
	if (!N_missGeno) {
		__notice(1, "_finalize", "This dataset have full genotypes, so analysis speed will be boosted!\n");
		B_fullGeno = 1;
	}
}

} // namespace PRAXEL
