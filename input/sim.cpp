// Simulated pedigree and trio datasets (see input/sim.h).
#include "input/sim.h"
#include "global/common.h"
#include "global/io_block.h"
#include "global/option.h"
#include "input/stream.h"
#include "utils/outsink.h"
#include "utils/matwriter.h"
#include "utils/random.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace PRAXEL {

namespace {

/* xoshiro256** seeded through splitmix64 from the run seed and a stream
 * number (the variant, or a trait): each stream its own sequence */
struct xSimRng {
	uint64_t s[4];
	xSimRng(uint64_t N_seed, uint64_t N_stream) {
		// The multiplication binds before the xor, so the state depends on seed and stream alone.
		// Drawing variant j therefore gives the same numbers whichever thread handles it.
		uint64_t x = N_seed * 0x9E3779B97F4A7C15ULL ^ (N_stream + 0x632BE59BD9B4E019ULL);
		// The four counter values differ and the mixing is one-to-one, so the four words differ
		// too. They can never all be zero, the one state from which xoshiro cannot leave.
		for (int i = 0; i < 4; i++) {
			x += 0x9E3779B97F4A7C15ULL;
			uint64_t z = x;
			z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
			z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
			s[i] = z ^ (z >> 31);
		}
	}
	// k must lie in 1 to 63, because k = 0 would shift by 64 bits, which is undefined; the callers
	// pass 7 and 45.
	static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
	uint64_t next() {
		// Both the result and t are taken from the old s[1], before the xors below change it.
		uint64_t r = rotl(s[1] * 5, 7) * 9, t = s[1] << 17;
		s[2] ^= s[0]; s[3] ^= s[1]; s[1] ^= s[2]; s[0] ^= s[3];
		s[2] ^= t; s[3] = rotl(s[3], 45);
		return r;
	}
	/* [0, 1) */
	double unif() { return (double)(next() >> 11) * (1.0 / 9007199254740992.0); }
	// Box-Muller transform using the cosine half only, so each call consumes two draws. Taking 1 -
	// unif() puts u in (0, 1], which keeps log away from zero.
	double normal() {
		double u = 1.0 - unif(), v = unif();
		return sqrt(-2.0 * log(u)) * cos(2.0 * M_PI * v);
	}
	// Genotype as the count of two independently drawn alleles, each present with probability p:
	// 0, 1 or 2.
	int binom2(double p) { return (unif() < p) + (unif() < p); }
};

/* Built-in pedigree templates */
const char* Sa_tplSingle[] = { "FAM\tSAMP\t0\t0\t1\t-9" };
const char* Sa_tplTrio[] = { "FAM\tSAMP1\t0\t0\t1\t-9", "FAM\tSAMP2\t0\t0\t2\t-9", "FAM\tSAMP3\tSAMP1\tSAMP2\t1\t-9" };
// Three generations: the couples 1-2 and 4-5 have the children 3 and 6, who are the parents of 7
// to 10. The line counts in _readPedigree must match the lengths of these arrays.
const char* Sa_tplExt[] = { "FAM\tSAMP1\t0\t0\t1\t-9", "FAM\tSAMP2\t0\t0\t2\t-9", "FAM\tSAMP3\tSAMP1\tSAMP2\t1\t-9",
	"FAM\tSAMP4\t0\t0\t1\t-9", "FAM\tSAMP5\t0\t0\t2\t-9", "FAM\tSAMP6\tSAMP4\tSAMP5\t2\t-9",
	"FAM\tSAMP7\tSAMP3\tSAMP6\t1\t-9", "FAM\tSAMP8\tSAMP3\tSAMP6\t2\t-9", "FAM\tSAMP9\tSAMP3\tSAMP6\t1\t-9",
	"FAM\tSAMP10\tSAMP3\tSAMP6\t2\t-9" };

/* Blank- or tab-separated fields of a line */
std::vector<std::string> splitFields(const std::string& S)
{
	std::vector<std::string> Sa;
	size_t i = 0;
	while (i < S.size()) {
		while (i < S.size() && (S[i] == ' ' || S[i] == '\t')) i++;
		size_t j = i;
		while (j < S.size() && S[j] != ' ' && S[j] != '\t') j++;
		// Trailing blanks leave j equal to i, so no empty field is added and a blank line gives an
		// empty vector; callers use that to skip such lines.
		if (j > i) Sa.push_back(S.substr(i, j - i));
		i = j;
	}
	return Sa;
}

/* Every line of a text file, line ends cut */
std::vector<std::string> readLines(cStrFile& C_f)
{
	std::vector<std::string> Sa;
	char* S_buf = NULL;
	uint32_t N_cap = 0;
	// The same buffer is handed to every gets call, so each line is copied into a string and the
	// buffer is freed once, after the loop.
	while (char* S = C_f.gets(&S_buf, &N_cap)) {
		size_t N = strlen(S);
		while (N && (S[N - 1] == '\n' || S[N - 1] == '\r')) S[--N] = '\0';
		Sa.push_back(S);
	}
	free(S_buf);
	return Sa;
}

} // namespace

/*
 * Gene-dropping order
 */

std::vector<std::vector<int>> _buildPropagatePath(cIO* Cp_IO, uint32_t** Nap_pat, uint32_t** Nap_mat,
	std::map<std::string, int>* Xp_names, char B_sim)
{
	// Founders form level 0. Each family is then swept repeatedly, and a sample is placed once
	// both parents stand in earlier levels, so walking the levels in order always meets parents
	// before children. Levels are shared by all families and hold sample indices.
	std::map<std::string, xSample>& Xm_reg = Cp_IO->getSampleReg();
	std::map<std::string, xFamily>& Xm_fam = Cp_IO->getFamilyData();
	uint32_t N_reg = (uint32_t)Xm_reg.size();
	// Indexed by sample and owned by the caller, who releases them with delete[]. Founders keep
	// the initial 0, which does not mean sample 0, so entries are meaningful only for samples in
	// level 1 and above.
	uint32_t* Na_pat = new uint32_t[N_reg ? N_reg : 1]();
	uint32_t* Na_mat = new uint32_t[N_reg ? N_reg : 1]();
	*Nap_pat = Na_pat;
	*Nap_mat = Na_mat;
	// Level 0 exists even without any family, so callers can read it unconditionally.
	std::vector<std::vector<int>> Xa_lv(1);

	/* Indices, in registry order */
	std::vector<xSample*> Xa_byIdx(N_reg, (xSample*)NULL);
	std::map<std::string, std::vector<xSample*>> Xm_members;
	int N_next = (int)Cp_IO->sizeSample();
	// The sample's own index wins over the name map; -1 means that neither knows the sample.
	auto H_index = [&](xSample& X_s) -> int {
		if (X_s.N_idx >= 0) return X_s.N_idx;
		if (Xp_names) {
			auto X_e = Xp_names->find(X_s.S_IID);
			if (X_e != Xp_names->end()) return X_e->second;
		}
		return -1;
	};
	for (auto& X_e : Xm_reg) {
		xSample& X_s = X_e.second;
		int N_i;
		if (X_s.N_idx >= 0) {
			N_i = X_s.N_idx;
			if (Xp_names && !Xp_names->count(X_s.S_IID)) (*Xp_names)[X_s.S_IID] = N_i;
		} else if (B_sim)
			continue;
		else {
			auto X_n = Xp_names ? Xp_names->find(X_s.S_IID) : std::map<std::string, int>::iterator();
			if (Xp_names && X_n != Xp_names->end()) N_i = X_n->second;
			else {
				// Samples without an index are numbered on from the current sample count, and the
				// number is recorded in the map so that H_index finds it later.
				N_i = N_next++;
				if (Xp_names) (*Xp_names)[X_s.S_IID] = N_i;
			}
		}
		// An index must be below the registry size and belong to one sample only, as it addresses
		// both the parent arrays and Xa_byIdx.
		if (N_i < 0 || (uint32_t)N_i >= N_reg || Xa_byIdx[N_i])
			__halt("_buildPropagatePath", "SYSERR : Duplicated N_idx[%d] found", N_i);
		Xa_byIdx[N_i] = &X_s;
		Xm_members[X_s.S_FIID].push_back(&X_s);
	}

	for (auto& X_f : Xm_fam) {
		xFamily& X_fam = X_f.second;
		X_fam.setUnvisited();
		std::vector<xSample*>& Xa_m = Xm_members[X_f.first];
		for (xSample* Xp : Xa_m) Xp->N_visit = 0;
		for (xSample* Xp_f : X_fam.Xp_founders) {
			if (Xp_f->N_visit == 1) continue;
			int N_i = H_index(*Xp_f);
			if (N_i < 0) {
				if (B_sim && OPT_ENABLED(usemf)) __halt("_buildPropagatePath", "SYSERR : Should not be NULL");
				if (B_sim) continue;
			}
			Xp_f->N_visit = 1;
			Xa_lv[0].push_back(N_i);
			if (OPT_ENABLED(verbose))
				__notice(0, "_buildPropagatePath", "Step %d : %s [%d]\n", 0, Xp_f->S_IID.c_str(), N_i);
		}
		// N_visit is 0 for a sample not yet placed, 1 for a founder and L for one placed in pass
		// L, which is stored in Xa_lv[L - 1]. simVariants checks this same offset.
		for (uint16_t L = 2;; L++) {
			bool B_any = false;
			for (xSample* Xp : Xa_m) {
				if (Xp->N_visit) continue;
				if (B_sim && (Xp->B_isMissing || Xp->N_idx < 0)) {
					Xp->N_visit = L;
					B_any = true;
					continue;
				}
				if (!Xp->Xp_pat || !Xp->Xp_mat)
					__halt("_buildPropagatePath", "Sample [%s::%s] have non-full parent [%s father, %s mother], which is not permitted!",
						Xp->S_FIID.c_str(), Xp->S_IID.c_str(), Xp->Xp_pat ? "HAVE" : "NO", Xp->Xp_mat ? "HAVE" : "NO");
				if (B_sim && (Xp->Xp_pat->N_idx < 0 || Xp->Xp_mat->N_idx < 0))
					__halt("_buildPropagatePath", "At least one parent of sample [%s::%s] is missing, no missing founder is allowed in --simfam!",
						Xp->S_FIID.c_str(), Xp->S_IID.c_str());
				uint16_t N_vp = Xp->Xp_pat->N_visit, N_vm = Xp->Xp_mat->N_visit;
				// A parent placed in this very pass has N_visit equal to L and does not count yet,
				// so no level holds both a parent and its child. In the ten-sample template, pass
				// 2 places SAMP3 and SAMP6, pass 3 places SAMP7 to SAMP10, and pass 4 places
				// nothing and ends the loop.
				if (!N_vp || N_vp >= L || !N_vm || N_vm >= L) continue;
				int N_i = H_index(*Xp);
				if (N_i < 0) __halt("_buildPropagatePath", "SYSERR: Non-mapped sample [%s]", Xp->S_IID.c_str());
				Na_pat[N_i] = (uint32_t)H_index(*Xp->Xp_pat);
				Na_mat[N_i] = (uint32_t)H_index(*Xp->Xp_mat);
				if (Xa_lv.size() < L) Xa_lv.resize(L);
				Xa_lv[L - 1].push_back(N_i);
				Xp->N_visit = L;
				B_any = true;
				if (OPT_ENABLED(verbose))
					__notice(0, "_buildPropagatePath", "Step %d : %s [%d,%d]\n", (int)L, Xp->S_IID.c_str(), (int)N_vp, (int)N_vm);
			}
			if (!B_any) break;
		}
		// A sample still unplaced after a pass without progress has a parent that was never
		// reached, for instance because the pedigree runs in a circle.
		for (xSample* Xp : Xa_m)
			if (!Xp->N_visit)
				__halt("_buildPropagatePath", "[%s::%s] is orphan, cannot continue simulation", Xp->S_FIID.c_str(), Xp->S_IID.c_str());
	}
	return Xa_lv;
}

/*
 * Shared steps
 */

void cSimIO::_registerLines()
{
	for (size_t j = 0; j < Sa_lines.size(); j++) {
		// The loader takes a writable char pointer, so it gets a terminated copy and Sa_lines
		// stays as it was.
		std::vector<char> Sa_buf(Sa_lines[j].begin(), Sa_lines[j].end());
		Sa_buf.push_back('\0');
		xSample* Xp = _loadRealTimeFamData(Sa_buf.data(), (uint32_t)j);
		// Sa_keys runs parallel to Sa_lines; _placeLines relies on this to find the record of line
		// j.
		Sa_keys.push_back(sampleKey(Xp->S_FIID, Xp->S_IID));
		N_sampOrig++;
	}
}

void cSimIO::_placeLines()
{
	// Indices follow line order and skip dropped samples, so that Xa_sample[N_idx] is the sample
	// itself. If the second of three lines is filtered, the three get 0, -1 and 1.
	uint32_t N_j = 0;
	N_founder = 0;
	for (size_t j = 0; j < Sa_lines.size(); j++) {
		auto X_it = Xm_sampleReg.find(Sa_keys[j]);
		if (X_it == Xm_sampleReg.end()) continue;
		xSample* Xp = &X_it->second;
		if (Ba_filtSamp[j] || Xp->B_isMissing) {
			Xp->N_idx = -1;
			continue;
		}
		// A founder is a sample with neither parent linked; one linked parent is enough to make it
		// a non-founder here.
		bool B_f = !Xp->Xp_pat && !Xp->Xp_mat;
		if (Ba_isFounder && N_j < N_sample) Ba_isFounder[N_j] = B_f;
		if (B_f) N_founder++;
		Xp->N_idx = (int32_t)N_j++;
		Xa_sample.push_back(Xp);
		if (N_j % 100 == 0) __notice(0, NULL, "%d samples retrieved\r", (int)N_j);
	}
}

void cSimIO::_makeVariants(uint32_t N_vrt)
{
	Xa_vrt.clear();
	Xa_vrt.resize(N_vrt);
	for (uint32_t j = 0; j < N_vrt; j++) {
		xVariant& X_v = Xa_vrt[j];
		X_v.N_chr = 1;
		X_v.S_name = "SNP" + std::to_string(j + 1);
		X_v.al1 = '1';
		X_v.al2 = '2';
		X_v.N_pos = j + 1;
		// NaN marks the test value as not computed, where 0 would read as a real p-value.
		X_v.R_hweP = KORVAN_NAN;
		X_v.R_gDist = 0;
	}
	if (!Ba_chrSeen.empty()) Ba_chrSeen[0] = 1;
	N_variant = N_variantOrig = N_vrt;
	Ba_filtVrt.assign(N_vrt, 0);
}

/*
 * Pedigree simulation
 */

/* Memory of N samples at V simulated variants (a genotype row and the
 * sample's record each, and a record per variant), checked before anything
 * of them is made; the option named is --nsim when it multiplies the
 * samples more than --szvar does (more samples than variants), else --szvar */
static void _checkSimSize(const char* S_fn, unsigned long long N, uint32_t V)
{
	unsigned long long N_need = N * (genoRowSize(V) + 256) + (unsigned long long)V * 128;
	char S_what[96];
	snprintf(S_what, sizeof(S_what), "the genotypes of [%llu] samples at [%u] variants", N, V);
	if (OPTION()->isAssigned("nsim") && OPT_NUMBER(nsim) > 0 && N >= V)
		checkOptionMemory(S_fn, "--nsim", (unsigned long long)OPT_NUMBER(nsim), N_need, S_what);
	else checkOptionMemory(S_fn, "--szvar", V, N_need, S_what);
}

void cSimFamIO::_readPedigree(const char* S_path)
{
	// The base lines come from the file if a path is given, otherwise from a template. Without a
	// --sim value the choice falls to the single-sample template, even if trio or extfam is
	// enabled.
	std::vector<std::string> Sa_base;
	if (S_path && S_path[0]) {
		cStrFile C_f(S_path, "Pedigree base file");
		for (std::string& S : readLines(C_f)) if (!splitFields(S).empty()) Sa_base.push_back(S);
	} else {
		const char** Sa_t = NULL;
		size_t N_t = 0;
		const char* S_sim = OPT_STRING(sim) ? OPT_STRING(sim) : "indep";
		if (OPT_ENABLED(indep) || !strcmp(S_sim, "indep")) { Sa_t = Sa_tplSingle; N_t = 1; }
		else if (OPT_ENABLED(trio)) { Sa_t = Sa_tplTrio; N_t = 3; }
		else if (OPT_ENABLED(extfam)) { Sa_t = Sa_tplExt; N_t = 10; }
		for (size_t i = 0; i < N_t; i++) Sa_base.push_back(Sa_t[i]);
	}
	/* --nsim k: k copies, every name of copy r ending in "_r" */
	int N_k = OPTION()->isAssigned("nsim") ? OPT_NUMBER(nsim) : 0;
	// The size is checked on the multiplied sample count before any copy is built; a missing
	// --nsim counts as one copy.
	_checkSimSize("cSimFamIO", (unsigned long long)Sa_base.size() * (N_k < 1 ? 1 : N_k),
		OPTION()->isAssigned("szvar") && OPT_NUMBER(szvar) > 0 ? (uint32_t)OPT_NUMBER(szvar) : 0);
	if (N_k < 1) {
		Sa_lines = Sa_base;
		return;
	}
	if (OPTION()->isAssigned("sepid"))
		__halt_format("cSimFamIO", CANT_EXCL_OPT, "--nsim", "--sepid");
	const char* S_mis = OPTION()->isAssigned("misparent") && OPT_STRING(misparent) ? OPT_STRING(misparent) : "0";
	bool B_fid = !X_pedCols.B_nofid, B_par = !X_pedCols.B_noparent;
	for (int r = 1; r <= N_k; r++) {
		std::string S_suf = "_" + std::to_string(r);
		for (const std::string& S : Sa_base) {
			std::vector<std::string> Sa_f = splitFields(S);
			size_t N_id = B_fid ? 2 : 1, N_end = N_id + (B_par ? 2 : 0);
			// Names and parents get the suffix, while later columns such as sex stay. Copy 2 of
			// "FAM SAMP3 SAMP1 SAMP2 1 -9" becomes "FAM_2 SAMP3_2 SAMP1_2 SAMP2_2 1 -9". The
			// missing-parent text must stay bare, since "0_2" would name a parent and the founder
			// would be lost.
			for (size_t c = 0; c < N_end && c < Sa_f.size(); c++)
				if (c < N_id || Sa_f[c] != S_mis) Sa_f[c] += S_suf;
			std::string S_out;
			for (size_t c = 0; c < Sa_f.size(); c++) S_out += (c ? "\t" : "") + Sa_f[c];
			Sa_lines.push_back(S_out);
		}
	}
}

void cSimFamIO::_chooseMAF()
{
	uint32_t V = N_variant, N = N_sample;
	// The frequency of a single allele copy among all N samples: 0.01 for 50 samples.
	double R_low = 1.0 / (2.0 * N);
	Ra_maf.assign(V, 0.0);
	if (OPTION()->isAssigned("simfreq")) {
		cStrFile C_f(OPT_STRING(simfreq), "Frequency background file for MAF values");
		std::vector<double> Ra_bg;
		uint32_t N_drop = 0;
		for (std::string& S : readLines(C_f)) {
			std::vector<std::string> Sa_f = splitFields(S);
			if (Sa_f.empty()) continue;
			char* Sp_end = NULL;
			double R_v = strtod(Sa_f[0].c_str(), &Sp_end);
			// The whole field must be a number, and the negated range test also rejects NaN.
			if (*Sp_end || !(R_v >= 0.0 && R_v <= 1.0))
				__halt("cSimFamIO", "Invalid MAF [%s] in file [%s]", Sa_f[0].c_str(), OPT_STRING(simfreq));
			// Frequencies are folded to the minor allele, so 0.8 becomes 0.2. A value equal to
			// R_low is dropped along with the smaller ones.
			if (R_v > 0.5) R_v = 1.0 - R_v;
			if (R_v > R_low) Ra_bg.push_back(R_v);
			else N_drop++;
		}
		if (N_drop) LOGwarn("cSimFamIO", "[%d] MAFs dropped due to the lowest possible MAF [%g]\n", (int)N_drop, R_low);
		if (Ra_bg.empty()) __halt("cSimFamIO", "No available MAFs found in [%s]", OPT_STRING(simfreq));
		// Drawn with replacement, so a short background list can serve many variants and a value
		// may repeat.
		for (uint32_t j = 0; j < V; j++) Ra_maf[j] = Ra_bg[(size_t)rand() % Ra_bg.size()];
		__notice(1, "cSimFamIO", "[%d] MAFs chosen from [%d] background MAFs\n", (int)V, (int)Ra_bg.size());
	} else if (OPTION()->isAssigned("mafvar")) {
		const char* S_mv = OPT_STRING(mafvar);
		// The value is tried as a file name first and read as a range only if opening fails, so an
		// existing file with that name takes precedence.
		cStrFile C_f(S_mv, "MAF values file for SNVs simulated", 1);
		if (!C_f.isFailed()) {
			uint32_t N_l = 0, N_got = 0;
			for (std::string& S : readLines(C_f)) {
				N_l++;
				std::vector<std::string> Sa_f = splitFields(S);
				if (Sa_f.empty()) continue;
				char* Sp_end = NULL;
				double R_v = strtod(Sa_f[0].c_str(), &Sp_end);
				if (*Sp_end || !(R_v > 0.0 && R_v <= 0.5))
					__halt("cSimFamIO", "Invalid MAF range [%g] assigned at line [%d] of file [%s]", R_v, (int)N_l, S_mv);
				// Surplus values are counted but not stored, which lets the check after the loop
				// report the true number.
				if (N_got < V) Ra_maf[N_got] = R_v;
				N_got++;
			}
			if (N_got != V)
				__halt("cSimFamIO", "Number of MAFs [%d] in file [%s] does not match with --szvar [%d]", (int)N_got, S_mv, (int)V);
		} else {
			xOption X_o;
			memset(&X_o, 0, sizeof(X_o));
			X_o.S_longName = "--mafvar";
			OPTION()->procRange(&X_o, S_mv);
			xOptRange X_r = X_o.X_range;
			double R_lo = X_r.R_s, R_hi = X_r.R_e;
			/* An open end takes the widest value; an excluded end moves
			 * inwards by the smallest frequency step */
			if (std::isinf(R_hi)) R_hi = 0.5;
			else if (!X_r.B_includeH) R_hi -= R_low;
			if (std::isinf(R_lo)) R_lo = 0.0;
			else if (!X_r.B_includeL) R_lo += R_low;
			if (!(R_lo > 0.0 && R_lo <= 0.5 && R_hi > 0.0 && R_hi <= 0.5 && R_lo <= R_hi))
				__halt("cSimFamIO", "Invalid MAF range from --mafvar!");
			for (uint32_t j = 0; j < V; j++) Ra_maf[j] = randInRange(R_lo, R_hi);
			__notice(1, "cSimFamIO", "Simulated MAFs will ranged within [%g,%g]\n", R_lo, R_hi);
		}
	} else {
		/* A multiple of 1/(2N) below 0.5; a single sample takes 1/2 */
		uint32_t N_span = N > 1 ? N - 1 : 1;
		// With 10 samples N_span is 9, so the numerator runs from 1 to 9 and the frequency from
		// 0.05 to 0.45.
		for (uint32_t j = 0; j < V; j++) Ra_maf[j] = (double)(1 + (uint32_t)rand() % N_span) / (2.0 * N);
	}
}

namespace {

// What the worker threads share. The pointers are borrowed from the cSimFamIO object; workers read
// the pedigree and frequencies and write only column j of Na_data and entry j of Xa_maf for their
// own variants.
struct xSimJob {
	cSimFamIO*	Cp_io;
	uint8_t**	Na_data;
	_xMaf*		Xa_maf;
	const std::vector<std::vector<int>>*	Xp_lv;
	const uint32_t*	Na_pat;
	const uint32_t*	Na_mat;
	const double*	Ra_maf;
	uint32_t	N_samp;
	uint32_t	N_sig;
	double		R_sigMaf;
	uint64_t	N_seed;
	std::vector<xSample*>*	Xp_samp;
};

/* Draws the variants [s, e) */
void simVariants(int N_thr, uint32_t s, uint32_t e, void* Vp)
{
	(void)N_thr;
	xSimJob& X = *(xSimJob*)Vp;
	const std::vector<std::vector<int>>& Xa_lv = *X.Xp_lv;
	// Scratch genotypes of one variant, indexed by sample and reused for each variant of the
	// range.
	std::vector<uint8_t> Na_g(X.N_samp ? X.N_samp : 1, 0);
	uint32_t N_F = (uint32_t)Xa_lv[0].size();
	for (uint32_t j = s; j < e; j++) {
		xSimRng H_r(X.N_seed, j);
		double p = j < X.N_sig ? X.R_sigMaf : X.Ra_maf[j];
		uint32_t N_fc = 0, N_ac = 0;
		// A variant is redrawn until the counted allele makes up at most half of the founder
		// alleles and occurs at least once. With four founders, 5 copies of 8 are rejected and 4
		// are accepted. Tries continue the same random stream, so each one differs, and the limit
		// stops a frequency that hardly ever passes.
		for (uint32_t N_try = 1;; N_try++) {
			if (N_try > 1000) __halt("genMarker", "SYSERR : Too much tries in --simfam, maybe error?");
			N_fc = 0;
			for (int i : Xa_lv[0]) {
				int g = H_r.binom2(p);
				Na_g[i] = (uint8_t)g;
				N_fc += g;
			}
			if (N_F && (double)N_fc / (2.0 * N_F) > 0.5) continue;
			N_ac = N_fc;
			// Levels are taken in ascending order because transmit needs the genotypes of both
			// parents from this same try.
			for (size_t k = 1; k < Xa_lv.size(); k++)
				for (int i : Xa_lv[k]) {
					xSample* Xp = (*X.Xp_samp)[i];
					if (Xp->N_visit != k + 1)
						__halt("genMarker", "SYSERR: Sample [%s] leveled as [%d] but visited at level [%d]",
							Xp->S_IID.c_str(), (int)Xp->N_visit, (int)k + 1);
					double u1 = H_r.unif(), u2 = H_r.unif();
					// Both parental genotypes packed into 0 to 8 for the error message; father 1
					// and mother 2 give 5.
					int N_key = 3 * Na_g[X.Na_pat[i]] + Na_g[X.Na_mat[i]];
					int g = transmit(Na_g[X.Na_pat[i]], Na_g[X.Na_mat[i]], u1, u2);
					if (g < 0) __halt("genMarker", "SYSERR : Errornous transmission value [%d]", N_key);
					Na_g[i] = (uint8_t)g;
					N_ac += g;
				}
			if (N_ac > 0) break;
		}
		// Only the accepted try reaches the matrix, whose rows are samples and columns variants.
		for (uint32_t i = 0; i < X.N_samp; i++) X.Na_data[i][j] = Na_g[i];
		_xMaf& X_m = X.Xa_maf[j];
		// R_maf and N_fmac come from founders alone, R_allMaf and N_mac from everyone. For a trio
		// with father 1, mother 0 and child 1, R_maf is 1/4 and R_allMaf is 2/6.
		X_m.R_maf = N_F ? (double)N_fc / (2.0 * N_F) : 0.0;
		X_m.N_fmac = N_fc;
		X_m.R_allMaf = X.N_samp ? (double)N_ac / (2.0 * X.N_samp) : 0.0;
		X_m.N_allele = 2 * X.N_samp;
		X_m.N_mac = N_ac;
		X_m.B_flipped = 0;
	}
}

} // namespace

void cSimFamIO::_simulate()
{
	xSimJob X;
	X.Cp_io = this;
	X.Na_data = Na_data;
	X.Xa_maf = Xa_maf;
	X.Xp_lv = &Xa_levels;
	X.Na_pat = Na_pat;
	X.Na_mat = Na_mat;
	X.Ra_maf = Ra_maf.data();
	X.N_samp = N_sample;
	X.N_sig = OPTION()->isAssigned("nsig") ? (uint32_t)std::max(0, OPT_NUMBER(nsig)) : 0;
	X.R_sigMaf = OPT_REAL(sigmaf);
	// The cast through 32 bits keeps a negative seed from being sign-extended: -1 becomes
	// 4294967295. _simTraits uses the same cast.
	X.N_seed = (uint64_t)(uint32_t)OPT_NUMBER(seed);
	X.Xp_samp = &Xa_sample;
	/* Blocks of variants, so the notices show progress */
	for (uint32_t j = 0; j < N_variant; j += 4096) {
		uint32_t N_e = std::min(N_variant, j + 4096);
		// runRanges counts from 0, so the block start travels along and is added back. With 10000
		// variants the last block starts at 8192 and covers 1808. The lambda captures nothing and
		// gets its data through Vp.
		struct xBlk { xSimJob* Xp; uint32_t N_0; } X_b = { &X, j };
		runRanges(N_e - j, [](int N_thr, uint32_t s, uint32_t e, void* Vp) {
			xBlk& B = *(xBlk*)Vp;
			simVariants(N_thr, B.N_0 + s, B.N_0 + e, B.Xp);
		}, &X_b);
		__notice(0, "cSimFamIO", "[%d/%d] variants simulated...\r", (int)N_e, (int)N_variant);
	}
}

/* Traits of --nsig: associated variants, polygenic and independent parts */
void cSimFamIO::_simTraits()
{
	// Runs after _simulate because the first S columns of Na_data are the associated variants.
	uint32_t S = (uint32_t)OPT_NUMBER(nsig), N = N_sample;
	if (S > N_variant) __halt("cSimFamIO", "--nsig [%d] exceeds --szvar [%d]", (int)S, (int)N_variant);
	double p = OPT_REAL(sigmaf);
	if (!(p > 0.0 && p < 1.0)) __halt("cSimFamIO", "Invalid --sigmaf [%g], must lie in (0,1)", p);
	char* Sp_end = NULL;
	double h = strtod(OPT_STRING(heri), &Sp_end);
	if (*Sp_end || !(h >= 0.0 && h <= 1.0)) __halt("cSimFamIO", "Invalid --heri [%s], must lie in [0,1]", OPT_STRING(heri));
	// The default makes the variance of one variant, 2 * beta^2 * p * (1 - p), equal to 0.01 /
	// 1.99, about 0.005025, whatever p is.
	double beta = OPTION()->isAssigned("beta") ? OPT_REAL(beta) : sqrt(0.005 / (1.99 * p * (1.0 - p)));
	__notice(1, "cSimFamIO", "Desired beta is [%g]\n", beta);
	// v is the variance explained by one associated variant and h2 the part of h left to the
	// polygenic term. With h = 0.5, S = 10 and the default beta, h2 is about 0.44975; adding S * v
	// and the residual 1 - h gives a total variance of 1.
	double v = 2.0 * beta * beta * p * (1.0 - p), h2 = h - S * v;
	if (h2 < 0.0)
		__halt("cSimFamIO", "Heritability [%g] is below what the [%d] significant variant(s) explain [%g], lower --beta or raise --heri",
			h, (int)S, S * v);
	__notice(1, "cSimFamIO", "[%d] variants will be simulated with [%d] significant variant(s)\n", (int)N_variant, (int)S);

	/* Inbreeding coefficient of each sample: the kinship of its parents,
	 * by the recursion over the gene-dropping order */
	std::vector<int> Na_lv(N, 0);
	for (size_t k = 0; k < Xa_levels.size(); k++) for (int i : Xa_levels[k]) Na_lv[i] = (int)k;
	std::map<std::pair<int, int>, double> Xm_phi;
	std::vector<char> Ba_fnd(N, 1);
	for (size_t k = 1; k < Xa_levels.size(); k++) for (int i : Xa_levels[k]) Ba_fnd[i] = 0;
	// Kinship of two samples, expanding one of them into its parents until founders are reached.
	// Two full siblings of unrelated founders get 0.25, and a sample with itself gets 0.5 when not
	// inbred.
	std::function<double(int, int)> H_phi = [&](int a, int b) -> double {
		if (a == b) return Ba_fnd[a] ? 0.5 : 0.5 * (1.0 + H_phi((int)Na_pat[a], (int)Na_mat[a]));
		// The deeper sample is the one expanded, since the parent rule fails for an ancestor of
		// the other. The tie on index gives each pair a single key in Xm_phi.
		if (Na_lv[a] < Na_lv[b] || (Na_lv[a] == Na_lv[b] && a < b)) std::swap(a, b);
		// The founder a is at level 0, and b is no deeper, so both are distinct founders and count
		// as unrelated.
		if (Ba_fnd[a]) return 0.0;
		auto X_k = std::make_pair(a, b);
		auto X_e = Xm_phi.find(X_k);
		if (X_e != Xm_phi.end()) return X_e->second;
		double R = 0.5 * (H_phi((int)Na_pat[a], b) + H_phi((int)Na_mat[a], b));
		Xm_phi[X_k] = R;
		return R;
	};
	std::vector<double> Ra_F(N, 0.0);
	for (size_t k = 1; k < Xa_levels.size(); k++)
		for (int i : Xa_levels[k]) Ra_F[i] = H_phi((int)Na_pat[i], (int)Na_mat[i]);

	for (uint32_t l = 0; l < N_pheno; l++) {
		// Variants use stream numbers below 2^32, so setting the high word keeps trait streams
		// apart from them.
		xSimRng H_r((uint64_t)(uint32_t)OPT_NUMBER(seed), 0xFFFFFFFF00000000ULL + l);
		std::vector<double> Ra_u(N, 0.0);
		for (int i : Xa_levels[0]) Ra_u[i] = sqrt(h2) * H_r.normal();
		for (size_t k = 1; k < Xa_levels.size(); k++)
			for (int i : Xa_levels[k]) {
				// Variance of the deviation from the parental mean. For parents that are not
				// inbred it is h2 / 2, which together with h2 / 4 from each unrelated parent keeps
				// the child at h2; inbred parents lower it.
				double R_var = 0.5 * h2 * (1.0 - 0.5 * (Ra_F[Na_pat[i]] + Ra_F[Na_mat[i]]));
				Ra_u[i] = 0.5 * (Ra_u[Na_pat[i]] + Ra_u[Na_mat[i]]) + sqrt(R_var > 0.0 ? R_var : 0.0) * H_r.normal();
			}
		for (uint32_t i = 0; i < N; i++) {
			double y = Ra_u[i] + sqrt(1.0 - h) * H_r.normal();
			// Subtracting 2p, the expected genotype, centres each effect so that it does not shift
			// the trait mean.
			for (uint32_t s = 0; s < S; s++) y += beta * ((double)Na_data[i][s] - 2.0 * p);
			Ra_pheno[l][i] = y;
		}
		Ba_isContPheno[l] = 1;
	}
}

void cSimFamIO::_blank()
{
	double x = OPT_REAL(nageno);
	uint64_t N_tot = (uint64_t)N_sample * N_variant;
	LOGoutput("cSimFamIO", "Export complete simulated data to [%s.sim.ori.res]\n", OPT_STRING(out));
	// The full matrix is written before any genotype is blanked, since the loop below overwrites
	// the originals.
	exportMatrix(openSink("sim.ori.res"), (int8_t**)Na_data, N_sample, N_variant);
	uint64_t N_n;
	// Below 1 the value is a proportion, from 1 up a count: 0.1 of 5000 genotypes blanks 500,
	// while 1 blanks a single genotype.
	if (x > 0.0 && x < 1.0) N_n = (uint64_t)(x * (double)N_tot);
	else if (x >= 1.0 && x == floor(x)) {
		N_n = (uint64_t)x;
		// The cap is needed for the loop below to end, as it must find N_n distinct cells.
		if (N_n > N_tot) {
			LOGwarn("cSimFamIO", "Too large number of missing[%g] assigned, adjusted to [%g]\n", x, (double)N_tot);
			N_n = N_tot;
		}
	} else
		__halt("cSimFamIO", "Invalid value of --nageno [%g]", x);
	__notice(1, "cSimFamIO", "[%lld] genotypes are marked as missing\n", (long long)N_n);
	for (uint64_t k = 0; k < N_n;) {
		uint32_t j = (uint32_t)rand() % N_variant, i = (uint32_t)rand() % N_sample;
		// k advances only on a cell not yet missing, so exactly N_n are blanked; retries grow
		// frequent as N_n nears the total.
		if (Na_data[i][j] == KORVAN_MISGENO) continue;
		if (k % 1000 == 0) __notice(0, "cSimFamIO", "[%lld] genotypes remained...\r", (long long)k);
		Na_data[i][j] = KORVAN_MISGENO;
		// The dataset, variant and sample counters must move together with each blanked cell.
		N_missGeno++;
		Xa_vrt[j].N_nmiss++;
		Xa_sample[i]->N_missGeno++;
		Xa_sample[i]->B_isComplete = -1;
		k++;
	}
}

cSimFamIO::cSimFamIO(const char* S_path, char B_inDry) : Na_pat(NULL), Na_mat(NULL)
{
	B_dry = B_inDry;
	if (B_dry) __halt("cSimFamIO", "Simulation cannot be [[DRY]]");
	OPTION()->assertOption("szvar");
	if (OPT_NUMBER(szvar) < 1) __halt("cSimFamIO", "Invalid --szvar [%d], at least one variant is needed", OPT_NUMBER(szvar));
	uint32_t V = (uint32_t)OPT_NUMBER(szvar);

	/* Pedigree lines: registered, then placed in line order */
	_readPedigree(S_path);
	_registerLines();
	_registMissingFounder();
	_initMemories(1);
	_placeLines();

	/* --usemf: founders without data become samples */
	if (OPT_ENABLED(usemf)) {
		uint32_t N_new = 0;
		for (auto& X_f : Xm_family) {
			X_f.second.setUnvisited();
			for (xSample* Xp_f : X_f.second.Xp_founders) {
				if (Xp_f->N_idx >= 0) continue;
				Xp_f->B_isMissing = 0;
				// New founders go behind the samples already placed, so existing indices stay
				// valid.
				Xp_f->N_idx = (int32_t)Xa_sample.size();
				Xa_sample.push_back(Xp_f);
				N_founder++;
				N_new++;
			}
		}
		__notice(1, "cSimFamIO", "%d missing founders inserted newly\n", (int)N_new);
		N_sample = (uint32_t)Xa_sample.size();
	}
	uint32_t N_listed = 0;
	for (auto& X_f : Xm_family) N_listed += (uint32_t)X_f.second.Xp_founders.size();
	// The totals differ when a founder listed by a family has no sample index; its genotype could
	// not be drawn or passed on.
	if (N_founder != N_listed)
		__halt("cSimFamIO", "Pedigree file [%s] contains missing founders (expected [%d] but got [%d]), redo this with --usemf or --filmf",
			S_path && S_path[0] ? S_path : "(template)", (int)N_founder, (int)N_listed);
	if (!N_sample) __halt("cSimFamIO", "No sample is left to simulate");
	if (OPT_ENABLED(verbose))
		for (auto& X_f : Xm_family) {
			__notice(0, "cSimFamIO", "Family [%s]\n", X_f.first.c_str());
			for (xSample* Xp : X_f.second.Xp_founders)
				__notice(0, "cSimFamIO", "Founder [%s::%s] idx %d\n", Xp->S_FIID.c_str(), Xp->S_IID.c_str(), Xp->N_idx);
		}

	/* Gene-dropping order */
	Xa_levels = _buildPropagatePath(this, &Na_pat, &Na_mat, NULL, 1);
	if (OPT_ENABLED(verbose)) {
		cSink* Cp_e = openSink("simfam.prop.seq");
		for (size_t i = 1; i < Xa_levels.size(); i++) {
			Cp_e->fmt("Level[%d]", (int)i);
			for (int N_i : Xa_levels[i]) Cp_e->fmt("\t%s", Xa_sample[N_i]->S_IID.c_str());
			Cp_e->put("\n");
		}
		delete Cp_e;
	}

	/* Buffers with genotypes; the founder flags of the family founders */
	N_variant = V;
	_initMemories(0);
	// _placeLines flagged only founders that had a line, so the flags are set from the family
	// lists, which include those added by --usemf.
	for (auto& X_f : Xm_family)
		for (xSample* Xp_f : X_f.second.Xp_founders)
			if (Xp_f->N_idx >= 0 && (uint32_t)Xp_f->N_idx < N_sample) Ba_isFounder[Xp_f->N_idx] = 1;

	_chooseMAF();
	_makeVariants(V);
	if (OPT_ENABLED(verbose)) __notice(0, "cSimFamIO", "Variant info made\n");
	if (Xa_maf) free(Xa_maf);
	Xa_maf = (_xMaf*)calloc(V, sizeof(_xMaf));
	if (!Xa_maf) __halt_format("cSimFamIO", FAIL_MEMALLOC_W_SYSMSG, (int)V, KORVAN_SRCNAME, __LINE__, strerror(errno));
	bool B_sig = OPTION()->isAssigned("nsig") && OPT_NUMBER(nsig) > 0;
	// Checked before the drawing starts, so that a missing option does not surface only after a
	// long simulation.
	if (B_sig) {
		OPTION()->assertOption("sigmaf");
		OPTION()->assertOption("heri");
		OPTION()->assertOption("randpheno");
	}
	_simulate();
	if (B_sig) _simTraits();

	// simVariants has already filled Xa_maf, so the frequencies count as computed.
	B_mafDone = 1;
	B_alleleFixed = 1;
	// The flags so far ran over pedigree lines. From here they run over the samples kept, none of
	// which is filtered.
	Ba_filtSamp.assign(N_sample, 0);
	N_filtSample = 0;
	__notice(1, "cSimFamIO", "Simulation data generated, [%d] samples with [%d] variants\n", (int)N_sample, (int)V);
	N_sampOrig = N_sample;
	// Blanking comes last because the traits and frequencies are built from complete genotypes; a
	// missing code would enter the trait sums as a number.
	if (OPTION()->isAssigned("nageno")) _blank();
}

cSimFamIO::~cSimFamIO()
{
	delete[] Na_pat;
	delete[] Na_mat;
}

/*
 * Unrelated trios of random genotypes
 */

cSimTrioIO::cSimTrioIO(uint32_t T, uint32_t V)
{
	if (!T) __halt("cSimTrioIO", "Invalid --nsim [%d], at least one trio is needed", (int)T);
	// The 3ULL makes the product 64 bits wide, so a large T does not wrap.
	_checkSimSize("cSimTrioIO", 3ULL * T, V);
	/* The sample records: founders (father, mother of each trio) first, then
	 * the children, so that sample i is a founder when i < 2T */
	for (uint32_t t = 1; t <= T; t++) {
		std::string S_f = "TRIO" + std::to_string(t);
		Sa_lines.push_back(S_f + "\t" + S_f + "_F\t0\t0\t1\t-9");
		Sa_lines.push_back(S_f + "\t" + S_f + "_M\t0\t0\t2\t-9");
	}
	// For T = 2 the order is TRIO1_F, TRIO1_M, TRIO2_F, TRIO2_M, TRIO1_C, TRIO2_C, which puts the
	// child of trio t at index 2T + t - 1. Odd trios get a child of sex 1, even ones sex 2.
	for (uint32_t t = 1; t <= T; t++) {
		std::string S_f = "TRIO" + std::to_string(t);
		Sa_lines.push_back(S_f + "\t" + S_f + "_C\t" + S_f + "_F\t" + S_f + "_M\t" + (t % 2 ? "1" : "2") + "\t-9");
	}
	_registerLines();
	_registMissingFounder();
	N_variant = V;
	_initMemories(0);
	_placeLines();
	_makeVariants(V);
	// The first phenotype is a two-class trait coded 1 or 2, drawn without regard to the
	// genotypes.
	Ba_isContPheno[0] = 0;
	for (uint32_t i = 0; i < N_sample; i++) Ra_pheno[0][i] = 1 + (rand() % 2);
	// Each genotype is 0, 1 or 2 at random, for children as for parents, so a child may carry one
	// that its parents could not have passed on.
	for (uint32_t i = 0; i < N_sample; i++)
		for (uint32_t j = 0; j < V; j++) Na_data[i][j] = (uint8_t)(rand() % 3);
	Ba_filtSamp.assign(N_sample, 0);
	N_sampOrig = N_sample;
	__notice(1, "cSimTrioIO", "Simulation data generated, [%d] samples with [%d] variants\n", (int)N_sample, (int)V);
}

} // namespace PRAXEL
