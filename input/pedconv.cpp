// Allele coding detection and additive conversion of the PED and LGEN
// readers.
//
// The readers keep every genotype as a 16-bit allele pair (first allele in
// the high byte) and mark each allele character they meet.  From the set of
// characters met, the coding of the whole file (1/2/3/4, 0/1, A/C/G/T with
// or without D/I) and its missing character are decided; then one job on
// the worker pool turns each variant's pairs into its two alleles (allele 1
// the more frequent) and additive codes counting allele 2.
//
// Guarantees: the result does not depend on the thread count; a fault found
// by a thread (a third allele, a half-missing genotype) is reported for the
// first faulty variant in file order, through the fatal-error routine, once
// the job has ended.  Cost: each thread walks its variants in tiles of 64,
// reading 64 consecutive pairs of every sample row and writing 64
// consecutive codes, so both the pair store and the genotype matrix are
// read and written in whole cache lines.
#include "input/plink.h"
#include "input/plinktext.h"
#include "global/common.h"
#include "global/option.h"
#include "global/io_dist.h"
#include "global/worker.h"
#include "utils/outsink.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace PRAXEL {

/* A fault found while converting one variant */
struct xConvFault {
	int64_t		N_vrt;		/* variant index, -1 none */
	uint32_t	N_samp;		/* sample row */
	int			N_kind;		/* third allele first in its pair, 2 second,
							 * 3 one allele missing */
	unsigned char	Ca_al[3];
	uint32_t	Na_cnt[3];
	uint32_t	N_alleles;
};

/* Per-thread results of the job */
struct xConvThread {
	uint64_t				N_miss;
	std::vector<uint32_t>	Na_sampMiss;
	xConvFault				X_fault;
};

struct xConvRes {
	uint16_t**	Na_pairs;
	unsigned char C_mis;	/* missing character, 0 for none */
	std::vector<xConvThread>	Xa_thr;
};

static const uint32_t N_CONVTILE = 64;

int calcMAFv2(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	cPlinkIO* Cp_IO = static_cast<cPlinkIO*>((cIO*)Vp_shared);
	const uint32_t* Np = (const uint32_t*)Vp_data;
	xConvRes& X_r = *(xConvRes*)Vp_res;
	xConvThread& X_t = X_r.Xa_thr[N_idx];
	const uint32_t N = Cp_IO->N_sample;
	if (Cp_IO->Xa_sample.size() < N)
		__halt("calcMAFv2", "SYSERR: Sample size should be %d, but insufficient", (int)N);
	uint16_t** Na_pairs = X_r.Na_pairs;
	uint8_t** Na_data = Cp_IO->Na_data;
	const unsigned char C_mis = X_r.C_mis;
	std::vector<xVariant>& Xa_v = Cp_IO->Xa_vrt;

	unsigned char Ca_al[N_CONVTILE][2];
	uint32_t Na_cnt[N_CONVTILE][2];
	uint8_t Na_nal[N_CONVTILE];
	uint8_t Ba_skip[N_CONVTILE];
	uint8_t Na_a2[N_CONVTILE];
	uint32_t Na_vMiss[N_CONVTILE];
	xConvFault Xa_f[N_CONVTILE];

	for (uint32_t t0 = Np[0]; t0 < Np[1]; t0 += N_CONVTILE) {
		uint32_t T = Np[1] - t0 < N_CONVTILE ? Np[1] - t0 : N_CONVTILE;
		bool B_fault = false;
		for (uint32_t t = 0; t < T; t++) {
			Na_nal[t] = 0;
			Na_cnt[t][0] = Na_cnt[t][1] = 0;
			Ca_al[t][0] = Ca_al[t][1] = 0;
			/* A variant already marked multi-allelic stays as it is */
			Ba_skip[t] = Xa_v[t0 + t].B_multi ? 1 : 0;
			Na_vMiss[t] = 0;
			Xa_f[t].N_vrt = -1;
		}
		/* Alleles and their counts, numbered in the order first met */
		for (uint32_t i = 0; i < N; i++) {
			const uint16_t* Na_row = Na_pairs[i] + t0;
			for (uint32_t t = 0; t < T; t++) {
				if (Ba_skip[t]) continue;
				uint16_t N_c = Na_row[t];
				unsigned char C[2] = { (unsigned char)(N_c >> 8), (unsigned char)N_c };
				/* A cell of 0 was never listed (LGEN): missing */
				if (!N_c) continue;
				bool B_m0 = C[0] == C_mis && C_mis, B_m1 = C[1] == C_mis && C_mis;
				if (B_m0 || B_m1) {
					if (B_m0 != B_m1) {
						Xa_f[t] = xConvFault{ (int64_t)(t0 + t), i, 3, { C[0], C[1], 0 }, { 0, 0, 0 }, 0 };
						Ba_skip[t] = 1;
						B_fault = true;
					}
					continue;
				}
				for (int k = 0; k < 2; k++) {
					unsigned char A = C[k];
					if (Na_nal[t] > 0 && A == Ca_al[t][0]) Na_cnt[t][0]++;
					else if (Na_nal[t] > 1 && A == Ca_al[t][1]) Na_cnt[t][1]++;
					else if (Na_nal[t] < 2) {
						Ca_al[t][Na_nal[t]] = A;
						Na_cnt[t][Na_nal[t]] = 1;
						Na_nal[t]++;
					} else {
						Xa_f[t] = xConvFault{ (int64_t)(t0 + t), i, k + 1,
							{ Ca_al[t][0], Ca_al[t][1], A },
							{ Na_cnt[t][0], Na_cnt[t][1], 1 }, 3 };
						Ba_skip[t] = 1;
						B_fault = true;
						break;
					}
				}
			}
		}
		if (B_fault) {
			for (uint32_t t = 0; t < T; t++)
				if (Xa_f[t].N_vrt >= 0) { X_t.X_fault = Xa_f[t]; break; }
			return 0;
		}
		/* Allele 1 the more frequent; on equal counts the allele met first
		 * (so that allele 2, the counted one, is the allele met second) */
		for (uint32_t t = 0; t < T; t++) {
			if (Ba_skip[t]) continue;
			xVariant& X_v = Xa_v[t0 + t];
			if (Na_nal[t] == 2) {
				bool B_swap = Na_cnt[t][1] > Na_cnt[t][0];
				X_v.al1 = (char)Ca_al[t][B_swap ? 1 : 0];
				X_v.al2 = (char)Ca_al[t][B_swap ? 0 : 1];
			} else {
				X_v.al1 = Na_nal[t] ? (char)Ca_al[t][0] : 0;
				X_v.al2 = 0;
			}
			Na_a2[t] = (uint8_t)X_v.al2;
		}
		/* Codes: the copies of allele 2 */
		for (uint32_t i = 0; i < N; i++) {
			const uint16_t* Na_row = Na_pairs[i] + t0;
			uint8_t* Na_out = Na_data[i] + t0;
			uint32_t N_sm = 0;
			for (uint32_t t = 0; t < T; t++) {
				if (Ba_skip[t]) { Na_out[t] = KORVAN_MISGENO; continue; }
				uint16_t N_c = Na_row[t];
				unsigned char C0 = (unsigned char)(N_c >> 8), C1 = (unsigned char)N_c;
				if (!N_c || (C_mis && (C0 == C_mis || C1 == C_mis))) {
					Na_out[t] = KORVAN_MISGENO;
					Na_vMiss[t]++;
					N_sm++;
					continue;
				}
				uint8_t A2 = Na_a2[t];
				Na_out[t] = A2 ? (uint8_t)((C0 == A2) + (C1 == A2)) : 0;
			}
			X_t.Na_sampMiss[i] += N_sm;
			X_t.N_miss += N_sm;
		}
		for (uint32_t t = 0; t < T; t++)
			if (!Ba_skip[t]) Xa_v[t0 + t].N_nmiss += Na_vMiss[t];
	}
	return 0;
}

/* Translation of one allele letter through the --acgt table */
static char acgtOf(const char* Na_tbl, char C, const char* S_msg, const std::string& S_name)
{
	char C_t = (unsigned char)C < 128 ? Na_tbl[(unsigned char)C] : 0;
	if (!C_t) __halt("code2acgt", S_msg, (int)(unsigned char)C, S_name.c_str());
	return C_t;
}

void cPlinkIO::_loadPED_asAdditive(char* Ba_seen)
{
	/* Ba_seen: 256 flags of the upper-cased characters met, then 256 of
	 * the characters as written */
	const char* S_fn = "_loadPED_asAdditive";
	const char* S_path = S_txtPath.c_str();
	bool B_indel = OPT_ENABLED(indel) != 0;
	auto has = [Ba_seen](char C) { return Ba_seen[(unsigned char)C] != 0; };

	/* Coding detection */
	const char* S_coding;
	const char* S_allowed;
	const char* S_notice;
	char C_mis = '-';
	bool B_twoMis = false;
	const char* S_twoMis = "at least 2 of 0/3/N";
	if (has('1') && (has('2') || has('3'))) {
		S_coding = "1/2/3/4";
		S_allowed = "01234N";
		S_notice = " ::: PED file, 1234 coding, Missing char %c :::\n";
		C_mis = has('0') ? '0' : has('N') ? 'N' : '-';
		B_twoMis = has('0') && has('N');
		S_twoMis = "both of 0/N";
	} else if (has('1')) {
		S_coding = "1/2/3/4";
		S_allowed = "01234N";
		S_notice = " ::: PED file, 0/1 coding, Missing char %c :::\n";
		C_mis = has('N') ? 'N' : '-';
	} else {
		bool B_di = has('D') || has('I');
		S_coding = B_di ? "A/C/G/T & D/I" : "A/C/G/T";
		S_allowed = B_di ? "0ACDGINT" : "0ACGNT";
		S_notice = B_di ? " ::: PED file, ACGT & DI coding, Missing char %c :::\n" :
			" ::: PED file, ACGT coding, Missing char %c :::\n";
		C_mis = has('0') ? '0' : has('N') ? 'N' : '-';
		B_twoMis = has('0') && has('N');
	}
	if (B_indel) {
		/* The pairs hold the codes of the allele texts, whose characters are
		 * free: only the missing pair matters */
		C_mis = '0';
	} else {
		/* Alleles are read without regard to case: a file that tells two
		 * alleles apart by case alone would lose one of them */
		for (int C = 'A'; C <= 'Z'; C++)
			if (Ba_seen[256 + C] && Ba_seen[256 + C + 32])
				__halt(S_fn, "%s file [%s] holds the allele [%c] both in upper and in lower case [%c], which cannot be told apart",
					X_type == FT_LGEN ? "LGEN" : "PED", S_path, (char)C, (char)(C + 32));
		for (int C = 1; C < 256; C++) {
			if (!Ba_seen[C] || (C < 128 && strchr(S_allowed, C))) continue;
			__halt_format(S_fn, INVL_PEDCHAR, S_path, S_coding, "non-permitted characters", (char)C);
		}
		if (B_twoMis)
			__halt_format(S_fn, INVL_PEDMISCHAR, S_path, S_coding, "multiple missing characters", S_twoMis);
	}
	C_misAllele = C_mis;
	__notice(1, S_fn, S_notice, C_mis);

	/* The conversion job */
	int N_thr = WORKER()->getThreadCount();
	if (N_thr < 1) N_thr = 1;
	xConvRes X_res;
	X_res.Na_pairs = Na_pairs;
	X_res.C_mis = C_mis == '-' ? 0 : (unsigned char)C_mis;
	X_res.Xa_thr.resize(N_thr);
	for (xConvThread& X_t : X_res.Xa_thr) {
		X_t.N_miss = 0;
		X_t.Na_sampMiss.assign(N_sample, 0);
		X_t.X_fault.N_vrt = -1;
	}
	WORKER()->run(calcMAFv2, forAllVariant_equal, (cIO*)this, &X_res, 3 * sizeof(uint32_t));

	/* A fault: the first faulty variant in file order (threads hold
	 * consecutive chunks) */
	for (const xConvThread& X_t : X_res.Xa_thr) {
		const xConvFault& F = X_t.X_fault;
		if (F.N_vrt < 0) continue;
		const xVariant& X_v = Xa_vrt[(size_t)F.N_vrt];
		const xSample* Xp_s = Xa_sample[F.N_samp];
		uint64_t N_line = _pairLine(F.N_samp, (uint32_t)F.N_vrt);
		plinkWhere(S_fn, X_type == FT_LGEN ? "LGEN file" : "PED file", S_path, N_line);
		if (F.N_kind == 3)
			__halt_format(S_fn, CANT_ONEALLELE_MISSING, X_v.S_name.c_str(), (int)N_line);
		if (F.N_kind == 1)
			__halt(S_fn, "Variant [%s] have more than two [%d] alleles! [ %c %c %c ] at sample [%s]",
				X_v.S_name.c_str(), (int)F.N_alleles, F.Ca_al[0], F.Ca_al[1], F.Ca_al[2],
				Xp_s->S_IID.c_str());
		__halt(S_fn, "Variant [%s] have more than two [%d] alleles at variant of sample [%s]! [ %c(%d) %c(%d) %c(%d) ]",
			X_v.S_name.c_str(), (int)F.N_alleles, Xp_s->S_IID.c_str(), F.Ca_al[0], (int)F.Na_cnt[0],
			F.Ca_al[1], (int)F.Na_cnt[1], F.Ca_al[2], (int)F.Na_cnt[2]);
	}
	__notice(0, NULL, "%d variants converted\r", (int)N_variant);

	/* Missing counts, summed in thread order */
	N_missGeno = 0;
	for (const xConvThread& X_t : X_res.Xa_thr) N_missGeno += X_t.N_miss;
	for (uint32_t i = 0; i < N_sample; i++) {
		uint32_t N_m = 0;
		for (const xConvThread& X_t : X_res.Xa_thr) N_m += X_t.Na_sampMiss[i];
		Xa_sample[i]->N_missGeno = N_m;
		if (N_m) Xa_sample[i]->B_isComplete = -1;
	}
	/* No missing genotype at all */
	if (!N_missGeno) B_fullGeno = 1;

	/* Allele texts under --indel: the codes stand for the registered texts,
	 * which now follow the conversion's order */
	if (B_indel) {
		for (xVariant& X_v : Xa_vrt) {
			if (X_v.B_multi) continue;
			std::string S_1 = X_v.al1 == '2' ? X_v.S_indel2.str() : X_v.al1 == '1' ? X_v.S_indel1.str() : "";
			std::string S_2 = X_v.al2 == '2' ? X_v.S_indel2.str() : X_v.al2 == '1' ? X_v.S_indel1.str() : "";
			X_v.S_indel1 = S_1;
			X_v.S_indel2 = S_2;
			if (X_v.al1) X_v.al1 = '1';
			if (X_v.al2) X_v.al2 = '2';
		}
	}
	/* --acgt translation, after the codes were given */
	if (Na_acgt && !B_indel) {
		for (xVariant& X_v : Xa_vrt) {
			if (X_v.B_multi) continue;
			if (!Sh_vrtSubset.empty() && !Sh_vrtSubset.count(X_v.S_name)) continue;
			if (X_v.al1)
				X_v.al1 = acgtOf(Na_acgt, X_v.al1, "1st allele [code %d] in variant [%s] is not in --acgt",
					X_v.S_name);
			if (X_v.al2)
				X_v.al2 = acgtOf(Na_acgt, X_v.al2, "2nd allele [code %d] in variant [%s] is not in --acgt",
					X_v.S_name);
		}
	}
}

uint64_t cPlinkIO::_pairLine(uint32_t N_samp, uint32_t N_vrt)
{
	if (X_type != FT_LGEN) return (uint64_t)N_txtLine0 + (uint64_t)Xa_sample[N_samp]->N_oriIdx + 1;
	/* The last line that listed the pair wrote it */
	for (size_t k = Na_lgenCand.size(); k >= 3; k -= 3)
		if (Na_lgenCand[k - 3] == N_samp && Na_lgenCand[k - 2] == N_vrt) return Na_lgenCand[k - 1];
	return 0;
}

uint16_t* plinkAllocPairs(uint32_t N_samp, uint32_t N_vrt, std::vector<uint16_t*>& Na_rows, const char* S_fn)
{
	size_t N_cells = (size_t)N_samp * N_vrt;
	uint16_t* Na_block = (uint16_t*)calloc(N_cells ? N_cells : 1, sizeof(uint16_t));
	if (!Na_block)
		__halt_format(S_fn, FAIL_MEMALLOC, (int)(N_cells * 2 > INT32_MAX ? INT32_MAX : N_cells * 2),
			KORVAN_SRCNAME, __LINE__);
	Na_rows.assign(N_samp + 1, NULL);
	for (uint32_t i = 0; i < N_samp; i++) Na_rows[i] = Na_block + (size_t)i * N_vrt;
	return Na_block;
}

void cPlinkIO::_convertPairs(char* Ba_seen, const char* S_exclFile, bool B_ped)
{
	if (OPT_ENABLED(indel)) {
		/* The texts decide the multi-allelic mark; --snvonly and
		 * --indelonly add to it after the last genotype */
		for (xVariant& X_v : Xa_vrt) {
			bool B_snv = X_v.S_indel1.size() <= 1 && X_v.S_indel2.size() <= 1 &&
				X_v.S_indel1 != "-" && X_v.S_indel2 != "-";
			if ((OPT_ENABLED(snvonly) && !B_snv) || (OPT_ENABLED(indelonly) && B_snv)) X_v.B_multi = 1;
		}
	}
	_loadPED_asAdditive(Ba_seen);
	Na_pairs = NULL;
	_excludeMultiAllelic(S_exclFile, B_ped);
	/* The genotyping-rate test on the counts of the conversion */
	for (uint32_t i = 0; i < N_sample; i++)
		if (!Ba_filtSamp[i]) _sampleTest(Xa_sample[i], i, Xa_sample[i]->N_missGeno);
}

void cPlinkIO::_excludeMultiAllelic(const char* S_file, bool B_ped)
{
	uint32_t N_cnt = 0;
	cSink* Cp_out = NULL;
	for (uint32_t v = 0; v < N_variant; v++) {
		if (!Xa_vrt[v].B_multi) continue;
		if (!Cp_out) Cp_out = openSink(S_file, 0, SINK_TEXT);
		Cp_out->fmt("%s\n", Xa_vrt[v].S_name.c_str());
		_markVariant(v, FILT_THIRDALLELE);
		N_cnt++;
	}
	delete Cp_out;
	if (!N_cnt) return;
	if (B_ped)
		LOGoutput("_loadPED", "[%d] variants will be excluded because they have more than two alleles, the list is exported to [%s.allelic.excl.lst]\n",
			(int)N_cnt, OPT_STRING(out));
	else
		__notice(1, "_loadLGEN", "[%d] variants will be excluded because they have more than two alleles\n",
			(int)N_cnt);
}

} // namespace PRAXEL
