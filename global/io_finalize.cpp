// The finalisation pipeline: turns a freshly loaded dataset into the
// dataset that exports and analyses see.
//
// The steps run in one fixed order (genotype and allele updates, masking,
// annotation, Mendelian-error, frequency and Hardy-Weinberg filters, gene
// regions, sample weights, phenotype files, variant variables, phenotype
// filters and names, missingness test, consistency checks, complete flags,
// twins, the unmatched sample-list report, the resize, and the phenotype
// preparation after it).  Until the resize nothing is removed, only marked,
// so every step indexes the reader's layout.  The quality-control steps
// are in io_qc.cpp, the side inputs in io_weight.cpp and the phenotype
// preparation in io_phenoprep.cpp.
#include "global/io.h"
#include "global/common.h"
#include "global/io_block.h"
#include "global/io_packed.h"
#include "global/io_sexchr.h"
#include "global/option.h"
#include "global/worker.h"
#include "utils/instream.h"
#include "utils/outsink.h"
#include "utils/util.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace PRAXEL {

/* qzAnnot: analyses/annot.cpp */

/* _md: global/io_qc.cpp */

/* _hwe and _mistest: global/io_qc.cpp */

/* _loadVariantVar: global/io_weight.cpp */

/* The genotypes kept packed and not made into the matrix: the ones the
 * rewrites of --updgeno and --nageno write into, as fields */
xPackedGeno* cIO::_packedForWrite()
{
	if (!Xp_packed || peekGenotype()) return NULL;
	if (WORKER()->running() || Xp_packed->N_users.load())
		__halt("_packedForWrite", "SYSERR: genotypes rewritten while the packed ones are read");
	Xp_packed = packedWritable(Xp_packed);
	return Xp_packed;
}

/* The rows of the samples 4 k .. 4 k + 3 of an --updgeno file written into
 * the packed fields: per variant its byte of the four samples, each field
 * a row gave replaced (a row gives the first Na_len[r] variants) */
static void updGenoGroup(xPackedGeno& X_p, uint32_t k, const std::vector<std::vector<uint8_t>>& Na_rows,
	const uint32_t* Na_len, uint32_t N_rows)
{
	uint32_t N_max = 0;
	for (uint32_t r = 0; r < N_rows; r++) N_max = std::max(N_max, Na_len[r]);
	uint8_t* Na_b = X_p.Na_own + k;
	for (uint32_t j = 0; j < N_max; j++) {
		bool B_sw = X_p.Ba_swap[j] != 0;
		uint8_t& N_byte = Na_b[(size_t)j * X_p.N_blk];
		for (uint32_t r = 0; r < N_rows; r++) {
			if (j >= Na_len[r]) continue;
			uint32_t N_sh = 2 * r;
			N_byte = (uint8_t)((N_byte & ~(3u << N_sh)) | ((uint32_t)packedFieldOf(Na_rows[r][j], B_sw) << N_sh));
		}
	}
}

/* Step 1: --updgeno */
void cIO::_updGeno()
{
	const char* S_path = OPT_STRING(updgeno);
	cInFile C_f(S_path, "Genotype alternate file");
	char* S_buf = NULL;
	uint32_t N_cap = 0;
	uint32_t N_line = 0;
	/* Packed genotypes take the calls four rows at a time (the samples of
	 * one byte of each variant); the matrix takes them in its rows */
	xPackedGeno* Xp_w = _packedForWrite();
	uint8_t** Na_g = Xp_w ? NULL : _genoForWrite();
	std::vector<std::vector<uint8_t>> Na_grp(Xp_w ? 4 : 0, std::vector<uint8_t>(Xp_w ? N_variant : 0));
	uint32_t Na_len[4] = { 0, 0, 0, 0 };
	while (C_f.gets(&S_buf, &N_cap)) {
		N_line++;
		if (N_line > N_sample)
			__halt("_updGeno", "Genotype alternate file [%s] has more lines than samples [%d]", S_path,
				(int)N_sample);
		uint8_t* Na_row = Na_g ? Na_g[N_line - 1] : Xp_w ? Na_grp[(N_line - 1) % 4].data() : NULL;
		char* p = S_buf;
		uint32_t j = 0;
		while (*p) {
			while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
			if (!*p) break;
			char* Sp_e = NULL;
			long N_v = strtol(p, &Sp_e, 10);
			if (Sp_e == p || (*Sp_e && *Sp_e != ' ' && *Sp_e != '\t' && *Sp_e != '\r' && *Sp_e != '\n')
				|| (N_v != 0 && N_v != 1 && N_v != 2 && N_v != -9))
				__halt("_updGeno", "Genotype alternate file [%s] line [%d] has invalid genotype at column [%d]",
					S_path, (int)N_line, (int)j + 1);
			if (j >= N_variant)
				__halt("_updGeno", "Genotype alternate file [%s] line [%d] has more genotypes than variants [%d]",
					S_path, (int)N_line, (int)N_variant);
			if (Na_row) Na_row[j] = (uint8_t)(N_v & 0xff);
			j++;
			p = Sp_e;
		}
		if (Xp_w) {
			Na_len[(N_line - 1) % 4] = j;
			if (N_line % 4 == 0) updGenoGroup(*Xp_w, (N_line - 1) / 4, Na_grp, Na_len, 4);
		}
	}
	if (Xp_w && N_line % 4) updGenoGroup(*Xp_w, (N_line - 1) / 4, Na_grp, Na_len, N_line % 4);
	free(S_buf);
	_recountMissing();
	__notice(1, "_finalize", "Genotype successfully updated to [%s]\n", S_path);
}

/* The missing calls of every sample and variant, and in all, counted again
 * after the calls were rewritten: the counts the reader took (the
 * missingness tables, the genotyping rate and the full-genotype shortcut
 * of the analyses read them) would otherwise describe the file's calls
 * whenever no resize counts them anew.  A sample is incomplete, as the
 * reader marks it, when one of its calls is missing */
void cIO::_recountMissing()
{
	if (!N_sample || !N_variant) return;
	std::vector<uint32_t> Na_vm(N_variant, 0), Na_sm(N_sample, 0);
	if (Xp_packed && !peekGenotype()) {
		std::vector<uint32_t> Na_c(4 * (size_t)N_variant);
		packedVariantCountsAll(*Xp_packed, Na_c.data());
		for (uint32_t j = 0; j < N_variant; j++) Na_vm[j] = Na_c[4 * (size_t)j + 3];
		packedKeepAllCounts(*Xp_packed, Na_c.data());
		Na_c.assign(4 * (size_t)N_sample, 0);
		packedSampleCounts(*Xp_packed, NULL, Na_c.data());
		for (uint32_t i = 0; i < N_sample; i++) Na_sm[i] = Na_c[4 * (size_t)i + 3];
	} else {
		uint8_t** Na_g = getGenotype();
		if (!Na_g) return;
		uint32_t* Np_vm = Na_vm.data();
		for (uint32_t i = 0; i < N_sample; i++) {
			const uint8_t* Na_r = Na_g[i];
			uint32_t N_m = 0;
			for (uint32_t j = 0; j < N_variant; j++) {
				uint32_t N_is = Na_r[j] == KORVAN_MISGENO;
				N_m += N_is;
				Np_vm[j] += N_is;
			}
			Na_sm[i] = N_m;
		}
	}
	N_missGeno = 0;
	for (uint32_t j = 0; j < N_variant; j++) Xa_vrt[j].N_nmiss = Na_vm[j];
	for (uint32_t i = 0; i < N_sample; i++) {
		xSample* Xp_s = Xa_sample[i];
		Xp_s->N_missGeno = Na_sm[i];
		Xp_s->B_isComplete = Na_sm[i] ? -1 : 0;
		N_missGeno += Na_sm[i];
	}
}

/* Step 2: --updallele */
void cIO::_updAllele()
{
	const char* S_path = OPT_STRING(updallele);
	cInFile C_f(S_path, "Allele update information");
	struct xUpd { std::string o1, o2, n1, n2; };
	std::map<std::string, xUpd> Xm_upd;
	bool B_indel = OPT_ENABLED(indel) != 0;
	char S_buf[1024];
	int N_line = 0;
	while (C_f.gets(S_buf, sizeof(S_buf))) {
		N_line++;
		char* Sa_w[5];
		char* p = S_buf;
		int N_w = 0;
		while (p && N_w < 5) {
			Sa_w[N_w] = cutField(p, &p);
			if (!Sa_w[N_w][0]) break;
			N_w++;
		}
		bool B_bad = N_w < 5;
		if (!B_bad && !B_indel)
			for (int k = 1; k < 5; k++) if (strlen(Sa_w[k]) != 1) B_bad = true;
		if (B_bad)
			__halt_format("_finalize", INVL_FILE_INVALID_DESC, "allele update information", S_path,
				"number of columns", "rsid\torig_al1\torig_al2\tupd_al1\tupd_al2", N_line);
		Xm_upd.emplace(Sa_w[0], xUpd{ Sa_w[1], Sa_w[2], Sa_w[3], Sa_w[4] });
	}
	int N_cnt = 0;
	for (xVariant& X_v : Xa_vrt) {
		auto X_it = Xm_upd.find(X_v.S_name);
		if (X_it == Xm_upd.end()) continue;
		N_cnt++;
		const xUpd& X_u = X_it->second;
		if (B_indel) {
			if (X_v.S_indel1 == X_u.o1) X_v.S_indel1 = X_u.n1;
			else if (X_v.S_indel2 == X_u.o1) X_v.S_indel2 = X_u.n1;
			if (X_v.S_indel1 == X_u.o2) X_v.S_indel1 = X_u.n2;
			else if (X_v.S_indel2 == X_u.o2) X_v.S_indel2 = X_u.n2;
		} else {
			if (X_v.al1 == X_u.o1[0]) X_v.al1 = X_u.n1[0];
			else if (X_v.al2 == X_u.o1[0]) X_v.al2 = X_u.n1[0];
			if (X_v.al1 == X_u.o2[0]) X_v.al1 = X_u.n2[0];
			else if (X_v.al2 == X_u.o2[0]) X_v.al2 = X_u.n2[0];
		}
	}
	__notice(1, "_finalize", "--updallele updated [%d] variants\n", N_cnt);
}

/* Step 3: --nageno */
void cIO::_naGeno()
{
	double R_v = OPT_REAL(nageno);
	double R_n = R_v < 1 ? (double)N_sample * N_variant * R_v : R_v;
	/* (a count no integer holds draws as many as one can) */
	long long N_n = R_n < 9.2e18 ? (long long)R_n : LLONG_MAX;
	__notice(1, "_finalize", "[%lld] genotypes are masked to NA by --nageno\n", N_n);
	if (!N_sample || !N_variant) return;
	if (xPackedGeno* Xp_w = _packedForWrite()) {
		_naGenoPacked(*Xp_w, N_n);
		return;
	}
	uint8_t** Na_g = _genoForWrite();
	if (!Na_g) return;
	/* Once every genotype is masked further draws change nothing: the
	 * draws stop there, however many were asked for */
	uint64_t N_left = 0;
	for (uint32_t s = 0; s < N_sample; s++)
		for (uint32_t j = 0; j < N_variant; j++) N_left += Na_g[s][j] != KORVAN_MISGENO;
	for (long long k = 0; k < N_n && N_left; k++) {
		uint32_t s = (uint32_t)rand() % N_sample;
		uint32_t j = (uint32_t)rand() % N_variant;
		if (Na_g[s][j] != KORVAN_MISGENO) {
			N_missGeno++;
			Xa_vrt[j].N_nmiss++;
			Xa_sample[s]->N_missGeno++;
			Xa_sample[s]->B_isComplete = -1;
			N_left--;
		}
		Na_g[s][j] = KORVAN_MISGENO;
	}
}

/* --nageno on packed genotypes: the same draws, each masked call written
 * into its field (01) */
void cIO::_naGenoPacked(xPackedGeno& X_p, long long N_n)
{
	std::vector<uint32_t> Na_c(4 * (size_t)N_variant);
	packedVariantCountsAll(X_p, Na_c.data());
	uint64_t N_left = (uint64_t)N_sample * N_variant;
	for (uint32_t j = 0; j < N_variant; j++) N_left -= Na_c[4 * (size_t)j + 3];
	for (long long k = 0; k < N_n && N_left; k++) {
		uint32_t s = (uint32_t)rand() % N_sample;
		uint32_t j = (uint32_t)rand() % N_variant;
		uint8_t& N_byte = X_p.Na_own[(size_t)j * X_p.N_blk + s / 4];
		uint32_t N_sh = 2 * (s % 4);
		if (((N_byte >> N_sh) & 3u) != 1u) {
			N_missGeno++;
			Xa_vrt[j].N_nmiss++;
			Xa_sample[s]->N_missGeno++;
			Xa_sample[s]->B_isComplete = -1;
			N_left--;
		}
		N_byte = (uint8_t)((N_byte & ~(3u << N_sh)) | (1u << N_sh));
	}
}

/* Step 8 */
void cIO::_filGeneRegion()
{
	qzAnnot(this);
	for (uint32_t j = 0; j < N_variant; j++) {
		bool B_genic = !Xa_vrt[j].S_anno.empty() && Xa_vrt[j].S_anno != "<NA>";
		if (OPT_ENABLED(filgenic) ? B_genic : !B_genic) _markVariant(j, FILT_GENEREGION);
	}
}

/* Step 9: --sampleweight */
void cIO::_loadSampleWeight()
{
	const char* S_path = OPT_STRING(sampleweight);
	cInFile C_f(S_path, "Sample weighting file", 1);
	if (C_f.isFailed()) {
		if (OPTION()->isAssigned("sampvar")) {
			__notice(1, "_finalize", "--sampvar [%s] seems not a file, maybe in the sample variable file?\n",
				S_path);
			return;
		}
		__halt("_finalize", "INvalid sample weighting value [%s]", S_path);
	}
	LOGnote("_finalize", "Retrieving sample weight from file [%s]\n", S_path);
	double R_fill = KORVAN_NA_REAL;
	V_sampWeight.init(N_sample, NULL, &R_fill);
	double* Ra_w = V_sampWeight.get();
	char S_buf[4096];
	int N_line = 0;
	while (C_f.gets(S_buf, sizeof(S_buf))) {
		N_line++;
		char* p = S_buf;
		char* S_fid = cutField(p, &p);
		if (!p) __halt("_finalize", "Sample weighting file [%s] line [%d] has too few columns", S_path, N_line);
		char* S_iid = cutField(p, &p);
		if (!p) __halt("_finalize", "Sample weighting file [%s] line [%d] has too few columns", S_path, N_line);
		char* S_w = cutField(p, &p);
		xSample* Xp_s = findSample(S_fid, S_iid);
		if (!Xp_s) continue;
		char* Sp_e = NULL;
		double R_w = qz_str2dbl(S_w, &Sp_e);
		if (*Sp_e) __halt("_finalize", "Invalid weight value [%s] in line [%d]", S_w, N_line);
		/* A weight beyond any real number was read as 1e308 by the capped
		 * conversion; it is no value */
		if (fabs(R_w) > 1e300 && !std::isfinite(strtod(S_w, NULL)))
			__halt("_finalize", "Invalid weight value [%s] in line [%d]", S_w, N_line);
		if (R_w == 0) __halt("_finalize", "Sample weight of [%s::%s] cannot be zero", S_fid, S_iid);
		/* A precision weight below 0 makes the sample's variance negative
		 * (for every analysis that reads the weights, not only the null model) */
		if (R_w < 0)
			__halt("_finalize", "Sample [%s::%s] have invalid sample weight [%s], it must be a positive number", S_fid,
				S_iid, S_w);
		if (Xp_s->N_idx >= 0) Ra_w[Xp_s->N_idx] = 1.0 / R_w;
	}
	for (uint32_t i = 0; i < N_sample; i++)
		if (Ra_w[i] == KORVAN_NA_REAL)
			__halt("_finalize", "Sample [%s::%s] does not have sample weight!", Xa_sample[i]->S_FIID.c_str(),
				Xa_sample[i]->S_IID.c_str());
	LOGnote("_finalize", "Sample weights successfully loaded\n");
}

/* Step 12 */
void cIO::_filPhenotype()
{
	if (!N_pheno || !Ra_pheno) return;
	int N_case = OPTION()->N_phenoCase, N_ctrl = OPTION()->N_phenoCtrl;
	for (uint32_t i = 0; i < N_sample; i++) {
		if (Ba_filtSamp[i]) continue;
		double R_v = Ra_pheno[0][i];
		bool B_rem = false;
		if (OPT_ENABLED(filmispheno) && R_v == KORVAN_NA_REAL) B_rem = true;
		else if (!Ba_isContPheno[0]) {
			if (OPT_ENABLED(filcase) && R_v == N_case) B_rem = true;
			else if (OPT_ENABLED(filcontrol) && R_v == N_ctrl) B_rem = true;
		}
		if (B_rem) {
			Ba_filtSamp[i] = 1;
			N_filtSample++;
		}
	}
}

/* Step 13 */
void cIO::_namePhenotypes()
{
	for (uint32_t p = 0; p < N_pheno; p++) {
		_xPheno X_p;
		if (N_pheno == 1) X_p.S_name = "PHENOTYPE";
		else X_p.S_name = "PHENOTYPE" + std::to_string(p + 1);
		X_p.N_idx = (int32_t)p;
		Xa_phenoInfo.push_back(X_p);
	}
}

/* Step 15 */
void cIO::_checkConsistency()
{
	if (OPTION()->isAssigned("filsample") && OPTION()->isAssigned("incsample"))
		__halt_format("_finalize", CANT_EXCL_OPT, "--filsample", "--incsample");
	if (N_pheno > 1 && (OPT_ENABLED(filcase) || OPT_ENABLED(filcontrol)))
		__halt_format("_finalize", CANT_OPT_W_SOMESTATE, "--filcase/--filcontrol",
			"multiple phenotype assignment");
	if (N_sampVarSample && N_sampVarSample != N_sample) {
		for (uint32_t p = 0; p < N_pheno; p++)
			for (uint32_t i = 0; i < N_sample; i++)
				if (std::isnan(Ra_pheno[p][i]))
					__notice(1, "_finalize", "Sample [%s::%s] have incomplete phenotype data\n",
						Xa_sample[i]->S_FIID.c_str(), Xa_sample[i]->S_IID.c_str());
		__halt("_finalize", "# of samples in alternative phenotype file[%d] is not same with dataset[%d]!",
			(int)N_sampVarSample, (int)N_sample);
	}
	if (N_sampListMode && Sh_sampList.count("__LIST__"))
		for (const std::string& S_e : Sh_sampList)
			if (S_e != "__LIST__")
				__halt("_finalize", "Sample filtering keyword [%s] looks invalid (stopped by [%s])",
					OPTION()->isAssigned("remsamp") ? OPT_STRING(remsamp) : OPT_STRING(selsamp),
					S_e.c_str());
}

/* Step 16 */
void cIO::_setComplete()
{
	for (xSample* Xp_s : Xa_sample) {
		if (Xp_s->B_isComplete != 0 && Xp_s->B_isComplete != -1)
			__halt("_finalize", "Missingness of sample [%s:%s] have invalid value [%d]",
				Xp_s->S_FIID.c_str(), Xp_s->S_IID.c_str(), (int)Xp_s->B_isComplete);
		Xp_s->B_isComplete = Xp_s->B_isComplete == 0 ? 1 : 0;
	}
}

/* Step 18 */
void cIO::_reportSampList()
{
	cSink* Cp_f = NULL;
	int N_cnt = 0;
	for (const std::string& S_e : Sh_sampList) {
		if (S_e == "__LIST__") continue;
		if (!Cp_f) {
			Cp_f = openSink("samplist.miss.lst");
			Cp_f->put("IID\n");
			LOGoutput("_finalize", "Samples in sample list but not in dataset are exported to [%s.samplist.miss.lst]\n",
				OPT_STRING(out));
		}
		/* the first few by name, every one in the list file */
		if (N_cnt < 9)
			__notice(1, "_finalize", "Sample [%s] listed in sample list, but not exists in dataset\n", S_e.c_str());
		Cp_f->fmt("%s\n", S_e.c_str());
		N_cnt++;
	}
	if (Cp_f) {
		__notice(1, "_finalize", "[%d] samples from sample list are missing in dataset\n", N_cnt);
		delete Cp_f;
	}
}

/* Step 20, the phenotype preparation: global/io_phenoprep.cpp */

/* One line for what the sample and family lists did, in place of a line
 * per matched sample (those are printed under --verbose) */
void cIO::_reportSampListHits()
{
	if (!N_sampListMode) return;
	const std::pair<const char*, const char*> Xa_opt[] = { { "remsamp", OPT_STRING(remsamp) },
		{ "remfam", OPT_STRING(remfam) }, { "selsamp", OPT_STRING(selsamp) }, { "selfam", OPT_STRING(selfam) } };
	std::string S_lists;
	for (const auto& X_o : Xa_opt) {
		const char* S_o = X_o.first;
		if (!OPTION()->isAssigned(S_o) || !X_o.second) continue;
		std::string S_v = X_o.second;
		if (S_v.size() > 60) S_v = S_v.substr(0, 57) + "...";
		if (!S_lists.empty()) S_lists += ", ";
		S_lists += std::string("--") + S_o + " [" + S_v + "]";
	}
	if (N_sampListMode == 1)
		__notice(1, "_finalize", "[%u] samples matched the removal list of %s and were removed\n",
			N_sampListHit, S_lists.c_str());
	else
		__notice(1, "_finalize", "[%u] samples matched the selection list of %s and were kept, "
			"the others were removed\n", N_sampListHit, S_lists.c_str());
	/* An inline IID names one sample, the first read with it: the samples
	 * of other families sharing the IID are easily thought named too */
	std::vector<std::string> Sa_iid;
	for (const auto& X_u : Xm_sampListIIDUse)
		if (!X_u.second.Sa_leftFid.empty()) Sa_iid.push_back(X_u.first);
	std::sort(Sa_iid.begin(), Sa_iid.end());
	const char* S_opt = OPTION()->isAssigned("remsamp") ? "--remsamp" : "--selsamp";
	uint32_t N_more = 0, N_moreLeft = 0;
	for (const std::string& S_i : Sa_iid) {
		const xIIDUse& X_u = Xm_sampListIIDUse[S_i];
		/* a few by name, the rest in one line */
		if (&S_i - Sa_iid.data() >= 10) {
			N_more++;
			N_moreLeft += (uint32_t)X_u.Sa_leftFid.size();
			continue;
		}
		LOGwarn("_finalize", "IID [%s] of the inline %s list named one sample, the first read with it "
			"(family [%s]); [%u] samples of other families with this IID were left alone and %s (a list file "
			"of FID and IID lines names each sample)\n", S_i.c_str(), S_opt, X_u.S_fid.c_str(), (uint32_t)X_u.Sa_leftFid.size(),
			N_sampListMode == 1 ? "kept" : "not selected");
	}
	if (N_more)
		LOGwarn("_finalize", "[%u] more IIDs of the inline %s list likewise, leaving [%u] samples of other "
			"families alone\n", N_more, S_opt, N_moreLeft);
}

void cIO::_finalize()
{
	bool B_sampvarPname = OPTION()->isAssigned("sampvar") && OPTION()->isAssigned("pname");
	_reportSampListHits();
	/* The reader's own selections (--selsamp, --remsamp, ...) left no
	 * sample: the steps below have nothing to count (the consistency checks
	 * first, they name a list entry that matched nothing) */
	if (!N_sample) {
		_checkConsistency();
		__halt_format("_finalize", NULL_SAMPLE);
	}
	/* Parents the data lack on both sides: their children are founders
	 * from here on, before anything counts founders */
	_clearAbsentParents();
	if (OPTION()->isAssigned("updgeno")) _updGeno();
	if (OPTION()->isAssigned("updallele")) _updAllele();
	if (OPTION()->isAssigned("nageno") && strcmp(getFormat(), "sim.fam")) _naGeno();
	/* 4 */
	if (OPTION()->isAssigned("annogene")) qzAnnot(this);
	/* 6.  The counted allele of every variant is fixed here, before the
	 * first file that names alleles (the Mendelian error tables, frequency
	 * and Hardy-Weinberg tables, the list of removed variants, exports,
	 * analyses), whether or not a frequency option asks for the table.  The
	 * founders' frequencies do not depend on the Mendelian filters below,
	 * which only mark samples and variants, and the Mendelian errors do not
	 * depend on which allele is counted */
	if (N_variant && !OPTION()->isAssigned("expression")) getMAF();
	_md();
	_freq();
	_hwe();
	/* 8 */
	if (OPT_ENABLED(filgenic) || OPT_ENABLED(filintergenic)) _filGeneRegion();
	if (OPTION()->isAssigned("sampleweight")) _loadSampleWeight();
	if (OPTION()->isAssigned("sampvar")) loadSampVar(this);
	if (OPTION()->isAssigned("variantvar")) {
		std::vector<std::string> Sa_names;
		_loadVariantVar(Sa_names);
	}
	if (!B_sampvarPname) {
		if (OPT_ENABLED(filcase) || OPT_ENABLED(filcontrol) || OPT_ENABLED(filmispheno)) _filPhenotype();
		_namePhenotypes();
	}
	_mistest();
	_checkConsistency();
	_setComplete();
	_buildTwin();
	_reportSampList();
	/* 19 */
	static const char* Sa_trig[] = { "sortvariant", "sortsample", "sampresize", "nasamp", "randnasamp",
		"sortiid", "sortpos", "sampleorder", "variantorder" };
	bool B_resize = N_filtSample || N_filtVariant;
	for (const char* S : Sa_trig) if (OPTION()->isAssigned(S)) B_resize = true;
	/* Variants the input held before any selection (the reader's own
	 * choices, such as --chr, included when it records them) */
	uint32_t N_vrtRead = N_variant > N_variantOrig ? N_variant : N_variantOrig;
	_reportFilterCounts();
	if (B_resize) {
		if (N_variant) {
			long long N_ok = 0, N_tot = 0;
			genotypingCalls(this, N_ok, N_tot);
			__notice(1, "_finalize", "Pre-resize genotyping rate : %.2f%% [%lld/%lld]\n",
				N_tot ? 100.0 * (1.0 - (double)(N_tot - N_ok) / (double)N_tot) : KORVAN_NAN, N_ok, N_tot);
		} else
			LOGwarn("_finalize", "No variant found in the dataset\n");
		_resizeData();
	} else if (!N_variant)
		LOGwarn("_finalize", "No variant found in the dataset\n");
	/* A selection that leaves nothing stops here, before any analysis or
	 * export: an empty result written with success would hide the mistake.
	 * The readers stop on a file without any variant themselves, naming
	 * it; an input that reaches this point without one stops here */
	if (!N_sample) __halt_format("_finalize", NULL_SAMPLE);
	if (!N_variant && N_vrtRead)
		__halt("_finalize", "No variant left to analysis in dataset (all [%u] variants were "
			"removed by the selections and filters)", N_vrtRead);
	if (!N_variant) __halt("_finalize", "No variant found in the dataset, there is nothing to analyse");
	/* 20 */
	_prepPhenotypes();
}

} // namespace PRAXEL
