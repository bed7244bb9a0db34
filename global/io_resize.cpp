// Resizing the dataset to its kept samples and variants.
//
// Applies the removal rules that act at this point (window filter,
// --sampresize), writes the removed-variant report, chooses the samples to
// nullify, and rebuilds the genotype, phenotype, founder and covariate
// storage and the variant list in the chosen order.  The genotype rows are
// rebuilt in place, on the pool, so no second matrix is ever held.
// The removal marks (Ba_filtSamp, Ba_filtVrt) keep their pre-resize
// indexing.
#include "global/io.h"
#include "global/common.h"
#include "global/io_block.h"
#include "global/io_packed.h"
#include "global/option.h"
#include "global/worker.h"
#include "utils/outsink.h"
#include "utils/chrom.h"
#include "utils/memmgr.h"
#include "utils/timer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace PRAXEL {

static const char* reasonText(int N_code)
{
	switch (N_code) {
	case FILT_MENDEL:		return "\tMENDELIAN_ERROR\n";
	case FILT_MISTEST:		return "\tMISSING_TEST\n";
	case FILT_GENEREGION:	return "\tGENE_REGION\n";
	case FILT_HWE:			return "\tHWE_TEST\n";
	case FILT_MAC:			return "\tMINORALLELE_CNT\n";
	case FILT_GENORATE:		return "\tGENOTYPE_RATE\n";
	case FILT_MAF:			return "\tMINORALLELE_FREQ\n";
	case FILT_WINDOW:		return "\tFILTER_WINDOW\n";
	default:				return "\tUNKNOWN\n";
	}
}

/* The count each filter removed, one line a filter, as the log of a
 * filter step reads ("--filhwe: 179 variants removed").  The filters are
 * judged on the dataset as loaded, and a variant that fails several is
 * counted under the first that marked it, in the order Mendelian errors,
 * MAF, MAC, genotyping rate, Hardy-Weinberg, gene region, missingness test
 * (the REASON of --filtreport); --window reports its own count.  Called
 * whether or not the dataset is resized: a reader that leaves out the
 * samples of --filgind itself (dosage) resizes nothing */
void cIO::_reportFilterCounts()
{
	static const struct { char N_code; const char* S_fil; const char* S_inc; } Xa_f[] = {
		{ FILT_MENDEL, NULL, NULL }, { FILT_MAF, "filmaf", "incmaf" }, { FILT_MAC, "filmac", "incmac" },
		{ FILT_GENORATE, "filgvar", "incgvar" }, { FILT_HWE, "filhwe", "inchwe" },
		{ FILT_GENEREGION, NULL, NULL }, { FILT_MISTEST, "filmistest", "incmistest" },
	};
	uint32_t Na_cnt[256] = { 0 };
	for (size_t j = 0; j < Xa_vrt.size(); j++) Na_cnt[(unsigned char)Ba_filtVrt[j]]++;
	/* a filter given says what it removed, also when that is nothing */
	for (const auto& X : Xa_f) {
		uint32_t N = Na_cnt[(unsigned char)X.N_code];
		bool B_given;
		if (X.N_code == FILT_MENDEL)
			B_given = OPTION()->isAssigned("filmendelvar") || OPTION()->isAssigned("incmendelvar");
		else if (X.N_code == FILT_GENEREGION)
			B_given = OPT_ENABLED(filgenic) || OPT_ENABLED(filintergenic);
		else
			B_given = OPTION()->isAssigned(X.S_fil) || OPTION()->isAssigned(X.S_inc);
		if (!N && !B_given) continue;
		std::string S_opt;
		if (X.N_code == FILT_MENDEL) S_opt = "the Mendelian-error filters (--filmendel*/--incmendel*)";
		else if (X.N_code == FILT_GENEREGION) S_opt = OPT_ENABLED(filgenic) ? "--filgenic" : "--filintergenic";
		else S_opt = std::string("--") + (OPTION()->isAssigned(X.S_fil) ? X.S_fil : X.S_inc);
		__notice(1, "_finalize", "%s: %u variants removed\n", S_opt.c_str(), N);
	}
	if (N_filtGind || OPTION()->isAssigned("filgind") || OPTION()->isAssigned("incgind"))
		__notice(1, "_finalize", "%s: %u samples removed\n", OPTION()->isAssigned("filgind") ?
			"--filgind" : "--incgind", N_filtGind);
}

/* Window filter: a kept variant near a removed one of the same chromosome
 * is removed too.  The window is +/- the --window value in base pairs.  The
 * removed positions are sorted per chromosome and each kept variant looks up
 * the first one at or above its position minus the window: memory grows with
 * the number of removed variants only, never with the window's width */
static uint32_t windowFilter(std::vector<xVariant>& Xa_vrt, std::vector<char>& Ba_filt,
	int N_window, uint32_t& N_filtVariant)
{
	if (N_window <= 0) return 0;
	/* chromosome -> positions of its removed variants, ascending */
	std::unordered_map<int, std::vector<int64_t>> Xm_removed;
	cTimer C_t;
	C_t.start();
	for (size_t j = 0; j < Xa_vrt.size(); j++) {
		if (!Ba_filt[j] || Xa_vrt[j].N_chr <= 0) continue;
		Xm_removed[Xa_vrt[j].N_chr].push_back((int64_t)Xa_vrt[j].N_pos);
	}
	for (auto& X_c : Xm_removed) std::sort(X_c.second.begin(), X_c.second.end());
	__verbose(0, "_resizeData", "Indexing took [%s]\n", C_t.getReadable());
	uint32_t N_marked = 0;
	std::vector<char> Ba_orig(Ba_filt);
	for (size_t j = 0; j < Xa_vrt.size(); j++) {
		if (Ba_orig[j] || Xa_vrt[j].N_chr <= 0) continue;
		auto X_it = Xm_removed.find(Xa_vrt[j].N_chr);
		if (X_it == Xm_removed.end()) continue;
		int64_t N_p = Xa_vrt[j].N_pos;
		const std::vector<int64_t>& Na_r = X_it->second;
		auto X_near = std::lower_bound(Na_r.begin(), Na_r.end(), N_p - N_window);
		if (X_near != Na_r.end() && *X_near <= N_p + N_window) {
			Ba_filt[j] = FILT_WINDOW;
			N_filtVariant++;
			N_marked++;
		}
	}
	return N_marked;
}

/* Rows of the genotype rebuild: the kept rows in their new order, each
 * compacted to the kept columns in place (or gathered through a scratch row
 * when the variants are reordered), or set missing when nullified; their
 * missing genotypes counted per row and per kept variant */
struct xResizeRows {
	const std::vector<uint32_t>*	Na_cols;
	bool							B_identity, B_increasing;
	uint32_t						kV;
	std::vector<uint8_t*>			Na_rows;
	std::vector<char>				Ba_na;
	std::vector<uint32_t>			Na_rowMiss;
	std::vector<std::vector<uint32_t>>	Na_vMiss;	/* per thread */
};

static void resizeRows(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xResizeRows& X = *(xResizeRows*)Vp;
	uint32_t kV = X.kV;
	std::vector<uint32_t>& Na_vm = X.Na_vMiss[N_thr];
	Na_vm.assign(kV, 0);
	std::vector<uint8_t> Na_tmp(X.B_increasing ? 0 : kV + 1);
	for (uint32_t i = N_s; i < N_e; i++) {
		uint8_t* Na_row = X.Na_rows[i];
		if (X.Ba_na[i]) {
			memset(Na_row, KORVAN_MISGENO, kV);
			for (uint32_t j = 0; j < kV; j++) Na_vm[j]++;
			X.Na_rowMiss[i] = kV;
			continue;
		}
		if (!X.B_identity) {
			uint32_t N_got = 0;
			if (X.B_increasing)
				for (uint32_t j : *X.Na_cols) Na_row[N_got++] = Na_row[j];
			else {
				for (uint32_t j : *X.Na_cols) Na_tmp[N_got++] = Na_row[j];
				memcpy(Na_row, Na_tmp.data(), N_got);
			}
		}
		uint32_t N_m = 0;
		for (uint32_t j = 0; j < kV; j++) {
			uint32_t N_is = Na_row[j] == KORVAN_MISGENO;
			N_m += N_is;
			Na_vm[j] += N_is;
		}
		X.Na_rowMiss[i] = N_m;
	}
}

void cIO::_resizeData()
{
	/* Order option conflicts */
	static const char* Sa_pairs[][2] = {
		{ "sortiid", "sortsample" }, { "sortpos", "sortvariant" }, { "sortiid", "sampleorder" },
		{ "sortsample", "sampleorder" }, { "sortpos", "variantorder" },
		{ "sortvariant", "variantorder" },
	};
	for (auto& Sa_p : Sa_pairs)
		if (OPTION()->isAssigned(Sa_p[0]) && OPTION()->isAssigned(Sa_p[1])) {
			std::string S_a = std::string("--") + Sa_p[0], S_b = std::string("--") + Sa_p[1];
			__halt_format("_resizeData", CANT_EXCL_OPT, S_a.c_str(), S_b.c_str());
		}

	/* Window filter */
	if (OPTION()->isAssigned("window")) {
		uint32_t N_w = windowFilter(Xa_vrt, Ba_filtVrt, OPT_NUMBER(window), N_filtVariant);
		if (N_w) LOGnote("_resizeData", "[%d] variants were filtered by --window\n", (int)N_w);
	}

	/* Removed-variant report */
	if (OPT_ENABLED(filtreport)) {
		bool B_anno = OPTION()->isAssigned("annogene");
		bool B_indel = OPT_ENABLED(indel) != 0;
		cSink* Cp_f = openSink("filt.variant.lst");
		Cp_f->put(B_anno ? "CHR\tVARIANT\tPOS\tALT\tANNOT" : "CHR\tVARIANT\tPOS\tALT");
		Cp_f->put("\tREASON\n");
		for (size_t j = 0; j < Xa_vrt.size(); j++) {
			if (!Ba_filtVrt[j]) continue;
			xVariant& X_v = Xa_vrt[j];
			const char* S_chr = getChrName2(X_v.N_chr);
			const char* S_an = X_v.S_anno.empty() ? "<NA>" : X_v.S_anno.c_str();
			if (B_indel) {
				const char* S_alt = X_v.S_indel2.empty() ? "<NA>" : X_v.S_indel2.c_str();
				if (B_anno) Cp_f->fmt("%s\t%s\t%d\t%s\t%s", S_chr, X_v.S_name.c_str(), (int)X_v.N_pos, S_alt, S_an);
				else Cp_f->fmt("%s\t%s\t%d\t%s", S_chr, X_v.S_name.c_str(), (int)X_v.N_pos, S_alt);
			} else if (X_v.al2) {
				if (B_anno) Cp_f->fmt("%s\t%s\t%d\t%c\t%s", S_chr, X_v.S_name.c_str(), (int)X_v.N_pos, X_v.al2, S_an);
				else Cp_f->fmt("%s\t%s\t%d\t%c", S_chr, X_v.S_name.c_str(), (int)X_v.N_pos, X_v.al2);
			} else {
				if (B_anno) Cp_f->fmt("%s\t%s\t%d\t<NA>\t%s", S_chr, X_v.S_name.c_str(), (int)X_v.N_pos, S_an);
				else Cp_f->fmt("%s\t%s\t%d\t<NA>", S_chr, X_v.S_name.c_str(), (int)X_v.N_pos);
			}
			Cp_f->put(reasonText(Ba_filtVrt[j]));
		}
		delete Cp_f;
	}

	/* Random sample reduction */
	if (OPTION()->isAssigned("sampresize")) {
		double R_v = OPT_REAL(sampresize);
		uint32_t N_n = R_v >= 1 ? (uint32_t)R_v : (uint32_t)llround(N_sample * R_v);
		uint32_t N_m = N_sample - N_filtSample;
		if (N_n < N_m) {
			for (uint32_t k = 0; k < N_m - N_n; k++) {
				uint32_t s;
				do s = (uint32_t)rand() % N_sample; while (Ba_filtSamp[s]);
				Ba_filtSamp[s] = 1;
				N_filtSample++;
			}
			__notice(1, "_resizeData", "Samples reduced from [%d] samples to [%d] samples\n", (int)N_m, (int)N_n);
		} else
			LOGwarn("_resizeData", "Desired reduced sample size[%d] is larger than the number of remained samples[%d]\n",
				(int)N_n, (int)N_m);
	}

	__notice(1, "_resizeData", "Post-filtering step, %d variants and %d samples should be removed from analysis\n",
		(int)N_filtVariant, (int)N_filtSample);
	uint32_t kS = N_sample - N_filtSample;
	uint32_t kV = N_variant - N_filtVariant;

	cTimer C_t;
	C_t.start();
	B_mafDone = 0;
	/* A matrix made from packed genotypes is the one rebuilt */
	if (Na_data && Xp_packed) _genoForWrite();
	uint8_t** Na_new = new uint8_t*[kS ? kS : 1];
	int32_t* Na_sOrd = _setSampOrder();
	int32_t* Na_vOrd = _setVrtOrder();

	/* Random nullification */
	if (OPTION()->isAssigned("randnasamp")) {
		if (OPTION()->isAssigned("nasamp"))
			__halt_format("_resizeData", CANT_EXCL_OPT, "--nasamp", "--randnasamp");
		double R_v = OPT_REAL(randnasamp);
		uint32_t N_n = R_v < 1 ? (uint32_t)(N_sample * R_v + 0.5) : (uint32_t)R_v;
		__notice(1, "_resizeData", "[%d] samples randomly nullified\n", (int)N_n);
		bool B_inl = Sh_sampList.count("__LIST__") != 0;
		for (uint32_t k = 0; k < N_n && N_sample; k++) {
			xSample* Xp_s;
			for (;;) {
				Xp_s = Xa_sample[(uint32_t)rand() % N_sample];
				if (N_sampListMode != 1) break;
				std::string S_key = B_inl ? Xp_s->S_IID : Xp_s->S_FIID + "," + Xp_s->S_IID;
				if (!Sh_sampList.count(S_key)) break;
			}
			Sh_sampNA.insert(Xp_s->S_FIID + "," + Xp_s->S_IID);
		}
	}

	/* Kept variant columns in their new order */
	std::vector<uint32_t> Na_cols;
	Na_cols.reserve(kV);
	for (uint32_t k = 0; k < N_variant; k++) {
		uint32_t j = Na_vOrd ? (uint32_t)Na_vOrd[k] : k;
		if (!Ba_filtVrt[j]) Na_cols.push_back(j);
	}
	bool B_identity = !Na_vOrd && Na_cols.size() == N_variant;

	/* Genotype rebuild.  Each kept row is rebuilt in its own place in the
	 * genotype block (the kept columns never lie to the right of where they
	 * are written), so no second matrix is ever held; a variant order
	 * gathers through one scratch row per thread.  The sample bookkeeping
	 * runs first, in order; the rows are then rebuilt and their missing
	 * genotypes counted on the pool, each thread over its own rows and its
	 * own per-variant counters, summed in thread order */
	N_missGeno = 0;
	bool B_naInl = Sh_sampNA.count("__LIST__") != 0;
	std::vector<xSample*> Xa_newSamp;
	Xa_newSamp.reserve(kS);
	uint32_t N_built = 0;
	std::vector<int32_t> Na_pkSamp;	/* packed: old row of each new one, -1 nullified */
	xResizeRows X_rows;
	X_rows.Na_cols = &Na_cols;
	X_rows.B_identity = B_identity;
	X_rows.B_increasing = !Na_vOrd;
	X_rows.kV = kV;
	for (uint32_t k = 0; k < N_sample; k++) {
		uint32_t s = Na_sOrd ? (uint32_t)Na_sOrd[k] : k;
		xSample* Xp_s = Xa_sample[s];
		if (Ba_filtSamp[s]) {
			Xp_s->B_isMissing = 1;
			Xp_s->N_idx = -1;
			continue;
		}
		Xp_s->N_idx = (int32_t)N_built;
		if (Na_data || Xp_packed) {
			bool B_na = (B_naInl && Sh_sampNA.count(Xp_s->S_IID)) ||
				Sh_sampNA.count(Xp_s->S_FIID + "," + Xp_s->S_IID);
			if (B_na)
				__verbose(1, "_resizeData", "Sample [%s::%s] nullified\n", Xp_s->S_FIID.c_str(),
					Xp_s->S_IID.c_str());
			if (Xp_packed) Na_pkSamp.push_back(B_na ? -1 : (int32_t)s);
			else {
				X_rows.Na_rows.push_back(Na_data[s]);
				X_rows.Ba_na.push_back(B_na ? 1 : 0);
				Na_new[N_built] = Na_data[s];
			}
		}
		N_built++;
		Xa_newSamp.push_back(Xp_s);
	}
	std::vector<uint32_t> Na_vMiss(kV, 0);
	if (Na_data && N_built) {
		if (!B_identity && Na_cols.size() != kV) {
			if (Na_sOrd) __halt("_resizeData", "SYSERR: Na_data reconstruction have bug, # of variants unmatch");
			__halt("_resizeData", "SYSERR: Na_data reconstruction have bug, # of variants unmatch ([%d] gathered, [%d] expected)",
				(int)Na_cols.size(), (int)kV);
		}
		int N_thr = WORKER()->getThreadCount() > 1 ? WORKER()->getThreadCount() : 1;
		X_rows.Na_vMiss.assign(N_thr, std::vector<uint32_t>());
		X_rows.Na_rowMiss.assign(N_built, 0);
		runRanges(N_built, resizeRows, &X_rows);
		for (const std::vector<uint32_t>& Na_t : X_rows.Na_vMiss)
			for (size_t j = 0; j < Na_t.size(); j++) Na_vMiss[j] += Na_t[j];
		for (uint32_t i = 0; i < N_built; i++) {
			N_missGeno += X_rows.Na_rowMiss[i];
			Xa_newSamp[i]->N_missGeno = X_rows.Na_rowMiss[i];
		}
	}
	if (Xp_packed && N_built) {
		/* Packed genotypes: the kept rows and variants repacked in their
		 * new order into a store of their own, the old one released; the
		 * missing counts counted from it */
		if (Na_cols.size() != kV)
			__halt("_resizeData", "SYSERR: packed genotype reconstruction gathered [%d] variants, [%d] expected",
				(int)Na_cols.size(), (int)kV);
		bool B_sameSamp = N_built == Xp_packed->N_samp;
		for (uint32_t i = 0; B_sameSamp && i < N_built; i++) B_sameSamp = Na_pkSamp[i] == (int32_t)i;
		std::vector<uint32_t> Na_vc(4 * (size_t)kV), Na_sc(4 * (size_t)N_built, 0);
		if (B_sameSamp) {
			/* The same samples in their order: the kept variants become a
			 * view of the bytes where they lie (no copy; a mapped .bed stays
			 * the store), their counts kept from the load following them */
			packedSelectVariants(*Xp_packed, Na_cols.data(), kV);
			if (Xp_packed->Na_allFld.empty()) {
				packedVariantCountsAll(*Xp_packed, Na_vc.data());
				packedKeepAllCounts(*Xp_packed, Na_vc.data());
			} else packedVariantCounts(*Xp_packed, NULL, 0, kV, Na_vc.data());
			/* the samples' missing calls, counted only when there are some */
			bool B_miss = false;
			for (uint32_t j = 0; j < kV && !B_miss; j++) B_miss = Na_vc[4 * (size_t)j + 3] != 0;
			if (B_miss) packedSampleCounts(*Xp_packed, NULL, Na_sc.data());
		} else {
			xPackedGeno* Xp_new = packedSubset(*Xp_packed, Na_pkSamp.data(), N_built, Na_cols.data(), kV,
				Xp_packed->Vp_map != NULL);
			delete Xp_packed;
			Xp_packed = Xp_new;
			packedVariantCountsAll(*Xp_packed, Na_vc.data());
			packedKeepAllCounts(*Xp_packed, Na_vc.data());
			packedSampleCounts(*Xp_packed, NULL, Na_sc.data());
		}
		for (uint32_t j = 0; j < kV; j++) Na_vMiss[j] = Na_vc[4 * (size_t)j + 3];
		for (uint32_t i = 0; i < N_built; i++) {
			N_missGeno += Na_sc[4 * (size_t)i + 3];
			Xa_newSamp[i]->N_missGeno = Na_sc[4 * (size_t)i + 3];
		}
	}
	if (N_built != kS)
		__halt("_resizeData", "SYSERR: Na_data reconstruction have bug [Expected %d, retrieved %d]", (int)kS,
			(int)N_built);
	/* The block stays; only the row pointers change */
	if (Na_data) {
		delete[] Na_data;
		Na_data = Na_new;
	} else
		delete[] Na_new;
	for (uint32_t i = 0; i < kS; i++)
		if (Xa_newSamp[i]->N_idx != (int32_t)i)
			__halt("_resizeData", "SYSERR: Sample [%s:%s] have invalid data index %d (Expected %d)",
				Xa_newSamp[i]->S_FIID.c_str(), Xa_newSamp[i]->S_IID.c_str(), Xa_newSamp[i]->N_idx, (int)i);
	__notice(1, "_resizeData", "Data reconstructed, %s taken\n", C_t.getReadable());

	/* Old data index of every kept sample, in the new order */
	std::vector<uint32_t> Na_oldIdx;
	Na_oldIdx.reserve(kS);
	for (uint32_t k = 0; k < N_sample; k++) {
		uint32_t s = Na_sOrd ? (uint32_t)Na_sOrd[k] : k;
		if (!Ba_filtSamp[s]) Na_oldIdx.push_back(s);
	}

	/* Phenotypes */
	C_t.start();
	if (Ra_pheno) {
		double** Ra_new = _sseMatrix(N_pheno, kS);
		int N_case = OPTION()->N_phenoCase, N_ctrl = OPTION()->N_phenoCtrl;
		for (uint32_t p = 0; p < N_pheno; p++) {
			char B_cont = 0;
			for (uint32_t i = 0; i < kS; i++) {
				double R_v = Ra_pheno[p][Na_oldIdx[i]];
				Ra_new[p][i] = R_v;
				if (R_v != KORVAN_NA_REAL && R_v != N_case && R_v != N_ctrl) B_cont = 1;
			}
			if (Ba_isContPheno) Ba_isContPheno[p] = B_cont;
		}
		deallocMatrix(Ra_pheno, N_pheno, (void*)1);
		Ra_pheno = Ra_new;
	}
	__notice(1, "_resizeData", "Phenotype reconstructed, %s taken\n", C_t.getReadable());

	/* Founders */
	C_t.start();
	char* Ba_newF = (char*)calloc(kS ? kS : 1, 1);
	N_founder = 0;
	for (uint32_t i = 0; i < kS; i++) {
		Ba_newF[i] = Ba_isFounder ? Ba_isFounder[Na_oldIdx[i]] : 0;
		if (Ba_newF[i]) N_founder++;
	}
	if (Ba_isFounder) free(Ba_isFounder);
	Ba_isFounder = Ba_newF;
	__notice(1, "_resizeData", "Founder information reconstructed, %s taken\n", C_t.getReadable());
	__notice(1, "_resizeData", "Final number of founders is %d\n", (int)N_founder);

	/* Covariates (the GxE rows follow them) */
	if (N_covar && Ra_cov) {
		C_t.start();
		double** Ra_new = _sseMatrix(N_covar, kS);
		for (uint32_t c = 0; c < N_covar; c++)
			for (uint32_t i = 0; i < kS; i++) Ra_new[c][i] = Ra_cov[c][Na_oldIdx[i]];
		deallocMatrix(Ra_cov, N_covar, (void*)1);
		Ra_cov = Ra_new;
		if (Ra_gxe)
			for (uint32_t g = 0; g < N_gxe && g < Ia_gxeIdx.size(); g++) Ra_gxe[g] = Ra_cov[Ia_gxeIdx[g]];
		__notice(1, "_resizeData", "Covariate reconstructed, %s taken\n", C_t.getReadable());
	}

	/* Sample weights (a weight file or column, read by sample before the
	 * resize): each kept sample keeps its own weight in its new place; the
	 * weights of the removed samples are dropped */
	if (V_sampWeight.size() == N_sample && N_sample) {
		cVector V_new(kS);
		double* Ra_o = V_sampWeight.get();
		double* Ra_n = V_new.get();
		for (uint32_t i = 0; i < kS; i++) Ra_n[i] = Ra_o[Na_oldIdx[i]];
		V_sampWeight = std::move(V_new);
		if (N_sample != kS)
			LOGnote("_resizeData", "[%d] sample weights of the removed samples were dropped, each kept sample "
				"keeps its own weight\n", (int)(N_sample - kS));
	}

	/* Variants */
	C_t.start();
	if (Na_vOrd) {
		std::vector<xVariant> Xa_newV;
		Xa_newV.reserve(kV);
		for (uint32_t j : Na_cols) Xa_newV.push_back(std::move(Xa_vrt[j]));
		Xa_vrt.swap(Xa_newV);
	} else {
		/* kept in their order: moved forward in place, so that the records
		 * (the largest per-variant memory) are never held twice */
		for (uint32_t k = 0; k < (uint32_t)Na_cols.size(); k++)
			if (Na_cols[k] != k) Xa_vrt[k] = std::move(Xa_vrt[Na_cols[k]]);
		Xa_vrt.erase(Xa_vrt.begin() + (long)std::min<size_t>(Na_cols.size(), Xa_vrt.size()), Xa_vrt.end());
	}
	if (Na_data || Xp_packed)
		for (uint32_t j = 0; j < kV && j < Xa_vrt.size(); j++) Xa_vrt[j].N_nmiss = Na_vMiss[j];
	if (Xa_vrt.size() != kV) __halt("_resizeData", "SYSERR: Xa_vrt reconstruction have bug");
	/* Dosage rows (dosage and expression inputs): the kept samples and
	 * columns in the new order, each row rebuilt in place */
	if (Fa_dosage) {
		float** Fa_new = new float*[kS ? kS : 1];
		std::vector<float> Ra_tmp(kV);
		for (uint32_t i = 0; i < kS; i++) {
			float* Ra_row = Fa_dosage[Na_oldIdx[i]];
			for (uint32_t k = 0; k < kV; k++) Ra_tmp[k] = Ra_row[Na_cols[k]];
			if (kV) memcpy(Ra_row, Ra_tmp.data(), kV * sizeof(float));
			Fa_new[i] = Ra_row;
			Fa_dosage[Na_oldIdx[i]] = NULL;
		}
		for (uint32_t s = 0; s < N_sample; s++) free(Fa_dosage[s]);
		delete[] Fa_dosage;
		Fa_dosage = Fa_new;
	}
	Xa_sample.swap(Xa_newSamp);
	if (Xa_sample.size() != kS) __halt("_resizeData", "SYSERR: Xa_sample reconstruction have bug");
	N_sample = kS;
	N_variant = kV;
	delete[] Na_sOrd;
	delete[] Na_vOrd;
	__notice(1, "_resizeData", "Post-filtering step complete, data have %d variants and %d samples\n",
		(int)N_variant, (int)N_sample);
}

} // namespace PRAXEL
