// Reader of VCF text files; see input/vcf.h for what it guarantees.
//
// The fixed columns of every record (site filters, allele check) are read
// on the main thread in file order.  The sample columns of the records that
// pass are copied into a block; when the block is full the pool parses it,
// each thread a contiguous range of its records, each record into its own
// row of the block's genotype buffer, and reports a fault as a code instead
// of halting.  The main thread then takes the records in file order: the
// first fault halts with its line, a tri-allelic site is reported and
// dropped, every other record is appended.  The outcome does not depend on
// the thread count.
#include "input/vcf.h"
#include "input/plink.h"
#include "input/plinktext.h"
#include "input/stream.h"
#include "global/common.h"
#include "global/option.h"
#include "global/io_block.h"
#include "global/io_sexchr.h"
#include "utils/chrom.h"
#include "utils/logic.h"
#include "utils/memmgr.h"
#include "utils/util.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <algorithm>
#include <unordered_map>

namespace PRAXEL {

/* ------------------------------------------------------------ helpers */

std::vector<std::string> loadVCFalleles(const char* S_alt, const char* S_ref)
{
	std::vector<std::string> Sa_out;
	if (!S_alt || !*S_alt) return Sa_out;
	size_t N_ref = strlen(S_ref);
	const char* p = S_alt;
	for (;;) {
		const char* e = strchr(p, ',');
		std::string S_a(p, e ? (size_t)(e - p) : strlen(p));
		bool B_dup = N_ref > 1 ? !strcasecmp(S_a.c_str(), S_ref) : (S_a.size() == 1 && S_a[0] == S_ref[0]);
		if (B_dup)
			__verbose(0, "loadVCFalleles", "ALT allele [%s] is duplicated with REF allele [%s]\n", S_a.c_str(), S_ref);
		else
			Sa_out.push_back(S_a);
		if (!e) break;
		p = e + 1;
	}
	return Sa_out;
}

void _parseFormatField(const char* S_fmt, _xVCFfield& X_f)
{
	int32_t N_pos = 1;
	for (const char* p = S_fmt; *p; N_pos++) {
		if (p[0] == 'G' && p[1] == 'T') X_f.N_gt = N_pos;
		else if (p[0] == 'G' && p[1] == 'Q') X_f.N_gq = N_pos;
		else if (p[0] == 'D' && p[1] == 'P') X_f.N_dp = N_pos;
		const char* e = strchr(p, ':');
		if (!e) break;
		p = e + 1;
	}
}

void famPhenoValue(const char* S_ph, const char* S_path, uint32_t N_line, double& R_out,
	char& B_cont, uint32_t& N_zero)
{
	int N_case = OPTION()->N_phenoCase, N_ctrl = OPTION()->N_phenoCtrl;
	const char* S_mis = OPT_STRING(mispheno) ? OPT_STRING(mispheno) : "-9";
	char* Sp_end = NULL;
	double R_v = qz_str2dbl(S_ph, &Sp_end);
	/* the missing texts first: "." and "-" would convert to 0 */
	if (isMissingPhenoText(S_ph, S_mis)) R_out = KORVAN_NA_REAL;
	else if (*S_ph && !*Sp_end && (R_v == N_case || R_v == N_ctrl)) R_out = R_v;
	else if (!*S_ph || *Sp_end || !isFiniteReal(S_ph))
		__halt_format("famPhenoValue", INVL_FILE_INVALID_DESC, "FAM file", S_path, "phenotype", S_ph, (int)N_line);
	else {
		R_out = R_v;
		B_cont = 1;
		if (!strcmp(S_ph, "0")) N_zero++;
	}
}

[[noreturn]] void cVcfIO::_badLine(const char* S_what, uint32_t N_line)
{
	__halt_format("cVcfIO", INVL_FILE_INVALID, "VCF file", S_path.c_str(), S_what, (int)N_line);
}

/* ------------------------------------------------------------ blocks */

/* Outcome of one record's sample columns */
enum {
	GR_OK = 0, GR_TRIALLELIC, GR_FEWCOLS, GR_MORECOLS, GR_LACK, GR_BADGT, GR_HAPLOID, GR_TOOLARGE,
	GR_NONLOGICAL,
};

/* Allele-code meaning: copies of the counted allele, or one of these */
const int8_t AC_TRI = -1;		/* the allele makes the site tri-allelic */
const int8_t AC_BAD = -2;		/* no such allele in the record */

struct xVcfRec {
	size_t		N_off;			/* its sample text in the block */
	uint32_t	N_line;
	uint32_t	N_vrt;			/* its variant in Xa_pend */
	_xVCFfield	X_fmt;
	int8_t		Na_code[10];	/* per allele digit */
	char		B_haploid;		/* haploid calls allowed */
	/* outcome */
	int			N_res;
	int32_t		N_col;			/* 1-based column of the fault */
	int32_t		N_val;
	char		S_gt[24];		/* the faulty text */
};

struct xVcfBlock {
	std::vector<char>		Sa_text;
	std::vector<xVcfRec>	Xa_rec;
	std::vector<xVariant>	Xa_pend;
	std::vector<uint8_t>	Na_rows;	/* one row of N_samp bytes a record */
	const int32_t*			Na_colRow;
	uint32_t				N_cols;
	uint32_t				N_samp;
	const _xOperation*		Xp_geno;	/* --filgeno or --incgeno, or NULL */
	bool					B_filGeno;
	char					B_phasedOnly;
	char					B_unphasedOnly;
};

static const size_t N_BLOCKREC = 512;
static const size_t N_BLOCKTEXT = (size_t)48 << 20;

static inline bool isWS(char C) { return C == ' ' || C == '\t'; }
static inline bool isElemEnd(char C) { return !C || C == ':' || C == ' ' || C == '\t'; }

static void setFault(xVcfRec& X_r, int N_res, int32_t N_col, const char* S_gt, size_t N_len)
{
	X_r.N_res = N_res;
	X_r.N_col = N_col;
	if (N_len >= sizeof(X_r.S_gt)) N_len = sizeof(X_r.S_gt) - 1;
	memcpy(X_r.S_gt, S_gt, N_len);
	X_r.S_gt[N_len] = '\0';
}

/* Value of a FORMAT element (its 1-based position) of one column, as an
 * operand; NA when the column has no such element */
static _xOperand* elemOperand(const char* S_col, int32_t N_pos)
{
	if (N_pos <= 0) return X_NA;
	const char* p = S_col;
	for (int32_t k = 1; k < N_pos; k++) {
		while (!isElemEnd(*p)) p++;
		if (*p != ':') return X_NA;
		p++;
	}
	const char* e = p;
	while (!isElemEnd(*e)) e++;
	char S_buf[128];
	size_t N = (size_t)(e - p);
	if (N >= sizeof(S_buf)) N = sizeof(S_buf) - 1;
	memcpy(S_buf, p, N);
	S_buf[N] = '\0';
	return str2op(S_buf);
}

/* Symbol of an allele character: digits 0 to 9, '.' 10, anything else 11 */
struct xAlleleSym {
	uint8_t	Na[256];
	xAlleleSym() {
		memset(Na, 11, sizeof(Na));
		for (int d = 0; d < 10; d++) Na['0' + d] = (uint8_t)d;
		Na[(unsigned char)'.'] = 10;
	}
};
static const xAlleleSym X_sym;

/* The common record: GT first, diploid calls, no call filter.  Returns
 * false at anything else (a haploid or malformed call, a tri-allelic site,
 * a short or long record), which the general parse then reads and reports */
static bool parseFast(const xVcfBlock& X_b, const xVcfRec& X_r, uint8_t* Na_row, const char* p)
{
	const uint8_t N_FB = 255;
	uint8_t Na_pair[12][12];
	for (int i = 0; i < 12; i++)
		for (int j = 0; j < 12; j++) {
			int8_t a = i < 10 ? X_r.Na_code[i] : 0, b = j < 10 ? X_r.Na_code[j] : 0;
			if (i == 11 || j == 11 || (i < 10 && a < 0) || (j < 10 && b < 0)) Na_pair[i][j] = N_FB;
			else if (i == 10 || j == 10) Na_pair[i][j] = KORVAN_MISGENO;
			else Na_pair[i][j] = (uint8_t)(a + b);
		}
	const int32_t* Na_colRow = X_b.Na_colRow;
	for (uint32_t c = 0; c < X_b.N_cols; c++) {
		while (*p == '\t' || *p == ' ') p++;
		if (!*p || (p[1] != '/' && p[1] != '|')) return false;
		uint8_t N_g = Na_pair[X_sym.Na[(unsigned char)p[0]]][X_sym.Na[(unsigned char)p[2]]];
		if (N_g == N_FB) return false;
		char t = p[3];
		if (t == ':') {
			p += 4;
			while (*p && *p != '\t' && *p != ' ') p++;
		} else if (!t || t == '\t' || t == ' ') p += 3;
		else return false;
		int32_t r = Na_colRow[c];
		if (r >= 0) Na_row[r] = N_g;
	}
	while (*p == '\t' || *p == ' ') p++;
	return !*p;
}

/* Parses the sample columns of one record into its row */
static void parseRecord(xVcfBlock& X_b, xVcfRec& X_r, uint8_t* Na_row)
{
	const char* p = X_b.Sa_text.data() + X_r.N_off;
	if (X_r.X_fmt.N_gt == 1 && !X_b.Xp_geno && !X_b.B_phasedOnly && !X_b.B_unphasedOnly &&
		parseFast(X_b, X_r, Na_row, p)) {
		X_r.N_res = GR_OK;
		return;
	}
	int32_t N_gtPos = X_r.X_fmt.N_gt;
	_xOperation* Xp_cl = X_b.Xp_geno ? X_b.Xp_geno->clone() : NULL;
	X_r.N_res = GR_OK;
	bool B_tri = false;
	uint32_t c = 0;
	for (; c < X_b.N_cols; c++) {
		while (isWS(*p)) p++;
		if (!*p) {
			X_r.N_res = GR_FEWCOLS;
			X_r.N_col = (int32_t)c;
			break;
		}
		const char* S_col = p;
		while (*p && !isWS(*p)) p++;
		int32_t N_row = X_b.Na_colRow[c];
		if (N_row < 0) continue;
		bool B_miss = false;
		if (Xp_cl) {
			Xp_cl->assign("GQ", elemOperand(S_col, X_r.X_fmt.N_gq));
			Xp_cl->assign("DP", elemOperand(S_col, X_r.X_fmt.N_dp));
			_xOperand* Xp_res = understand(Xp_cl, true);
			/* A missing GQ or DP gives no verdict: the call stays */
			if (Xp_res->N_type != OPD_LOGICAL && Xp_res->N_type != OPD_NA) {
				remOperand(Xp_res);
				X_r.N_res = GR_NONLOGICAL;
				break;
			}
			bool B_true = Xp_res->N_type == OPD_LOGICAL && Xp_res->B_val != 0;
			bool B_verdict = Xp_res->N_type == OPD_LOGICAL;
			remOperand(Xp_res);
			if (B_verdict && B_true == X_b.B_filGeno) B_miss = true;
		}
		/* The GT element */
		const char* q = S_col;
		for (int32_t k = 1; k < N_gtPos; k++) {
			while (!isElemEnd(*q)) q++;
			if (*q != ':') { q = NULL; break; }
			q++;
		}
		if (!q) { setFault(X_r, GR_LACK, (int32_t)c + 1, "", 0); break; }
		const char* e = q;
		while (!isElemEnd(*e)) e++;
		size_t N_len = (size_t)(e - q);
		uint8_t N_g;
		if (N_len == 3 && (q[1] == '/' || q[1] == '|')) {
			/* Diploid call */
			char a = q[0], b = q[2];
			if ((a != '.' && !isdigit((unsigned char)a)) || (b != '.' && !isdigit((unsigned char)b))) {
				setFault(X_r, GR_BADGT, (int32_t)c + 1, q, N_len);
				break;
			}
			bool B_phased = q[1] == '|';
			if ((X_b.B_unphasedOnly && B_phased) || (X_b.B_phasedOnly && !B_phased)) B_miss = true;
			int8_t N_a = a == '.' ? 0 : X_r.Na_code[a - '0'];
			int8_t N_b = b == '.' ? 0 : X_r.Na_code[b - '0'];
			if (N_a == AC_BAD || N_b == AC_BAD) {
				X_r.N_val = N_a == AC_BAD ? a - '0' : b - '0';
				setFault(X_r, GR_TOOLARGE, (int32_t)c + 1, q, N_len);
				break;
			}
			if (N_a == AC_TRI || N_b == AC_TRI) { B_tri = true; break; }
			N_g = (a == '.' || b == '.' || B_miss) ? KORVAN_MISGENO : (uint8_t)(N_a + N_b);
		} else if (N_len == 1) {
			/* Haploid call: stored as a homozygous code */
			char a = q[0];
			if (a != '.' && !isdigit((unsigned char)a)) {
				setFault(X_r, GR_BADGT, (int32_t)c + 1, q, N_len);
				break;
			}
			if (!X_r.B_haploid) { X_r.N_res = GR_HAPLOID; X_r.N_col = (int32_t)c + 1; break; }
			int8_t N_a = a == '.' ? 0 : X_r.Na_code[a - '0'];
			if (N_a == AC_BAD) {
				X_r.N_val = a - '0';
				setFault(X_r, GR_TOOLARGE, (int32_t)c + 1, q, N_len);
				break;
			}
			if (N_a == AC_TRI) { B_tri = true; break; }
			N_g = (a == '.' || B_miss) ? KORVAN_MISGENO : (uint8_t)(2 * N_a);
		} else {
			setFault(X_r, GR_BADGT, (int32_t)c + 1, q, N_len);
			break;
		}
		Na_row[N_row] = N_g;
	}
	if (X_r.N_res == GR_OK && B_tri) X_r.N_res = GR_TRIALLELIC;
	if (X_r.N_res == GR_OK) {
		while (isWS(*p)) p++;
		if (*p) {
			X_r.N_res = GR_MORECOLS;
			X_r.N_col = (int32_t)c;
		}
	}
	if (Xp_cl) remOperation(Xp_cl, true);
}

/* The records [N_s, N_e) of a block, each into its own row */
static void thrVcfBlock(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp_data)
{
	(void)N_thr;
	xVcfBlock* Xp = (xVcfBlock*)Vp_data;
	for (uint32_t r = N_s; r < N_e; r++)
		parseRecord(*Xp, Xp->Xa_rec[r], Xp->Na_rows.data() + (size_t)r * Xp->N_samp);
}

/* ------------------------------------------------------------ loading */

cVcfIO::cVcfIO(const char* S_inPath, char B_inDry, const xReaderArgs* Xp_args) : cFamColumnsIO()
{
	_takeReaderArgs(Xp_args);
	N_state = 0;
	N_gtPos = -1;
	B_bcf = 0;
	N_bcfVer = 0;
	N_cols = 0;
	B_dry = B_inDry;
	init(S_inPath);
}

/* First pass over the alternative FAM: every line registered, its
 * phenotype text kept for the sample's data row */
void cFamColumnsIO::_loadAltFam()
{
	S_famPath = X_comp.S_fam;
	cStrFile C_fam(S_famPath.c_str(), "Alternative FAM file");
	cPlinkLines C_rd(C_fam);
	size_t N_need = (X_pedCols.B_nofid || OPTION()->isAssigned("sepid") ? 1 : 2) +
		(X_pedCols.B_noparent ? 0 : 2) + (X_pedCols.B_nosex ? 0 : 1);
	uint32_t N_lines = 0;
	bool B_firstPheno = false;
	char* S_ln;
	while ((S_ln = C_rd.next())) {
		N_lines++;
		if (isBlankLine(S_ln))
			__halt_format("_loadAltFam", INVL_FILE_INVALID, "FAM file", S_famPath.c_str(), "empty line", (int)N_lines);
		if (plinkCountFields(S_ln, N_need) < N_need)
			__halt_format("_loadAltFam", INVL_FILE_INVALID, "FAM file", S_famPath.c_str(), "too few columns",
				(int)N_lines);
		/* The phenotype is the field after the pedigree columns */
		const char* p = S_ln;
		plinkSkipFields(p, N_need);
		std::string S_ph;
		plinkTakeField(p, S_ph);
		/* every line has a phenotype column, or none has (as line 1) */
		if (N_lines == 1) B_firstPheno = !S_ph.empty();
		else if (!X_pedCols.B_nopheno && S_ph.empty() == B_firstPheno)
			__halt_format("_loadAltFam", INVL_FILE_INVALID, "FAM file", S_famPath.c_str(), B_firstPheno ?
				"no phenotype column, which line 1 has" : "a phenotype column, which line 1 has not", (int)N_lines);
		xSample* Xp_s = _loadRealTimeFamData(S_ln, N_lines - 1, S_famPath.c_str(), N_lines);
		Xm_famPheno[Xp_s] = S_ph;
		Xm_byIID[Xp_s->S_IID].push_back(Xp_s);
		Xm_byJoin[Xp_s->S_FIID + "_" + Xp_s->S_IID].push_back(Xp_s);
	}
	N_sampOrig = N_lines;
}

xSample* cFamColumnsIO::_famColumn(const char* S_id, const char* S_data)
{
	auto X_it = Xm_byIID.find(S_id);
	std::vector<xSample*>* Xp_hits = X_it != Xm_byIID.end() ? &X_it->second : NULL;
	if (!Xp_hits) {
		auto X_j = Xm_byJoin.find(S_id);
		if (X_j != Xm_byJoin.end()) Xp_hits = &X_j->second;
	}
	if (!Xp_hits) return NULL;
	if (Xp_hits->size() > 1)
		__halt("_famColumn",
			"Sample [%s] of %s matches [%d] samples of the alternative FAM file [%s] (families [%s] and [%s])",
			S_id, S_data, (int)Xp_hits->size(), S_famPath.c_str(), (*Xp_hits)[0]->S_FIID.c_str(),
			(*Xp_hits)[1]->S_FIID.c_str());
	return (*Xp_hits)[0];
}

void cFamColumnsIO::_leaveUnmatched(const std::map<const xSample*, uint32_t>& Xm_used)
{
	uint32_t N_noCol = 0;
	for (auto& X_e : Xm_famPheno) {
		xSample* Xp = const_cast<xSample*>(X_e.first);
		if (Xm_used.count(Xp)) continue;
		if (!Xp->B_isMissing) N_noCol++;
		Xp->B_isMissing = 1;
		Xp->N_idx = -1;
	}
	if (N_noCol)
		__notice(1, "_leaveUnmatched", "[%d] samples of the alternative FAM file [%s] have no column in the data, they are left out\n",
			(int)N_noCol, S_famPath.c_str());
}

void cVcfIO::init(const char* S_inPath)
{
	if (!S_inPath) __halt("init", "SYSERR: NULL file name given");
	S_path = S_inPath;
	B_filQ = OPTION()->isAssigned("filqual");
	B_incQ = OPTION()->isAssigned("incqual");
	B_filV = OPTION()->isAssigned("filvariant");
	B_incV = OPTION()->isAssigned("incvariant");
	B_filM = OPTION()->isAssigned("filmaf");
	B_incM = OPTION()->isAssigned("incmaf");
	B_vcfqc = OPT_ENABLED(vcfqc) != 0;
	B_indel = OPT_ENABLED(indel) != 0;
	B_snvOnly = OPT_ENABLED(snvonly) != 0;
	B_indelOnly = OPT_ENABLED(indelonly) != 0;
	cStrFile C_in(S_inPath, "VCF file");
	/* A binary VCF is refused by its signature */
	if (strcmp(S_inPath, ".")) {
		unsigned char Na_sig[5] = { 0, 0, 0, 0, 0 };
		int64_t N_got = C_in.read(Na_sig, 5);
		if (N_got >= 3 && !memcmp(Na_sig, "BCF", 3)) {
			B_bcf = 1;
			/* The version bytes are binary (2, 2); digits are read too */
			uint8_t N_maj = Na_sig[3] >= '0' ? (uint8_t)(Na_sig[3] - '0') : Na_sig[3];
			uint8_t N_min = Na_sig[4] >= '0' ? (uint8_t)(Na_sig[4] - '0') : Na_sig[4];
			N_bcfVer = (uint8_t)((N_maj << 4) | (N_min & 15));
			LOGnote("init", "[%s] identified as BCF version %d.%d\n", S_inPath, (int)((int8_t)N_bcfVer >> 4),
				(int)(N_bcfVer & 15));
			/* a user's choice of format, not a fault of the program */
			__halt("init", "[%s] is a BCF file: BCF is not read; convert it with bcftools view -Oz "
				"(bcftools view -Oz -o FILE.vcf.gz %s) and give the .vcf.gz to --vcf", S_inPath, S_inPath);
		}
		C_in.rewind();
	}

	if (X_comp.B_fam) {
		_loadAltFam();
		__notice(1, "init", "Binstatus [%d], [%d] samples found from alternative FAM file\n", (int)B_bcf, (int)N_sampOrig);
	} else {
		LOGwarn("init", "Alternative FAM file is not assigned, sex and family-related option will be ignored\n");
		if (OPT_ENABLED(filnosex)) __notice(1, NULL, "    --nosex ignored\n");
		if (OPT_ENABLED(filmale)) __notice(1, NULL, "    --filmale ignored\n");
		if (OPT_ENABLED(filfemale)) __notice(1, NULL, "    --filfemale ignored\n");
		if (OPTION()->isAssigned("remfam")) __notice(1, NULL, "    --remfam ignored\n");
		if (OPTION()->isAssigned("selfam")) __notice(1, NULL, "    --selfam ignored\n");
	}

	cPlinkLines C_rd(C_in);
	uint32_t N_line = 0;
	uint32_t N_read = 0;		/* records read */
	uint32_t N_hdrLine = 0;		/* the #CHROM line */
	bool B_any = false;

	xVcfBlock X_b;
	X_b.Xp_geno = OPTION()->isAssigned("filgeno") ? &OPT_EXPR(filgeno) :
		OPTION()->isAssigned("incgeno") ? &OPT_EXPR(incgeno) : NULL;
	X_b.B_filGeno = OPTION()->isAssigned("filgeno");
	X_b.B_phasedOnly = OPT_ENABLED(phasedonly);
	X_b.B_unphasedOnly = OPT_ENABLED(unphasedonly);
	/* grows to a block's text as records come (offsets, not pointers, lead
	 * into it); a full block's size up front would cost a small file the
	 * mapping of 49 MB on every read */
	X_b.Sa_text.reserve((size_t)1 << 20);

	char* S_ln;
	while ((S_ln = C_rd.next())) {
		N_line++;
		B_any = true;
		if (N_state < 2) {
			if (procVcfLine(S_ln, N_line) == 2) {
				N_hdrLine = N_line;
				/* Samples known: the data rows and the pedigree */
				N_cols = (uint32_t)Na_colRow.size();
				if (X_comp.B_fam) _placeFamSamples();
				else {
					_initMemories(1);
					N_founder = N_sample;
					for (uint32_t i = 0; i < N_sample; i++) Ba_isFounder[i] = 1;
				}
				X_b.Na_colRow = Na_colRow.data();
				X_b.N_cols = N_cols;
				X_b.N_samp = N_sample;
				Ba_filtVrt.clear();
			}
			continue;
		}
		/* A record */
		if (isBlankLine(S_ln)) {
			if (plinkRestBlank(C_rd)) break;
			_procBlock(X_b);
			_badLine("empty line", N_line);
		}
		xVariant X_v;
		char* Sp_fmt = NULL;
		int8_t Na_code[10];
		bool B_geno = _procRecordSite(S_ln, N_line, X_v, &Sp_fmt, Na_code);
		N_read++;
		if (B_geno) {
			xVcfRec X_r;
			memset((void*)&X_r, 0, sizeof(X_r));
			X_r.N_line = N_line;
			X_r.N_vrt = (uint32_t)X_b.Xa_pend.size();
			/* FORMAT: the GT position, then the sample text */
			char* Sp_next = NULL;
			char* S_fmt = cutField(Sp_fmt, &Sp_next);
			_parseFormatField(S_fmt, X_r.X_fmt);
			memcpy(X_r.Na_code, Na_code, sizeof(Na_code));
			const char* S_cn = getChrName2(X_v.N_chr);
			X_r.B_haploid = S_cn[0] == 'M' || S_cn[0] == 'Y' || S_cn[0] == 'X';
			X_r.N_off = X_b.Sa_text.size();
			if (Sp_next) X_b.Sa_text.insert(X_b.Sa_text.end(), Sp_next, Sp_next + strlen(Sp_next));
			X_b.Sa_text.push_back('\0');
			X_b.Xa_rec.push_back(X_r);
			X_b.Xa_pend.push_back(std::move(X_v));
			if (X_b.Xa_rec.size() >= N_BLOCKREC || X_b.Sa_text.size() >= N_BLOCKTEXT) _procBlock(X_b);
		} else X_v.giveBackTexts();
		if (N_read % 1000 == 0) __notice(0, NULL, "[%d] variants scanned\r", (int)N_read);
	}
	_procBlock(X_b);
	if (!B_any) __halt_format("init", INVL_FILE_INVALID, "VCF file", S_path.c_str(), "no content", 1);
	if (N_state < 2)
		__halt_format("init", INVL_FILE_INVALID, "VCF file", S_path.c_str(), "no #CHROM header line", (int)N_line);
	reportUnplaced("cVcfIO", X_unplaced);
	if (!N_read) {
		char S_why[64];
		snprintf(S_why, sizeof(S_why), "no record follows its header line [%u]", (unsigned)N_hdrLine);
		haltNoVariant("init", "VCF file", S_path.c_str(), S_why);
	}
	N_variantOrig = N_read;
	C_in.close();
	_finishLoad();
}

int cVcfIO::procVcfLine(char* S_line, uint32_t N_line)
{
	if (N_state == 1) {
		_procVcfLine_header(S_line, N_line);
		N_state = 2;
		return 2;
	}
	if (S_line[0] != '#') __halt_format("procVcfLine", INVL_VCFMETA, (int)N_line, "Does not begin with sharp(#)");
	size_t N = strlen(S_line);
	while (N && (S_line[N - 1] == ' ' || S_line[N - 1] == '\t')) S_line[--N] = '\0';
	if (S_line[1] == 'C') {
		if (OPT_ENABLED(verbose)) {
			for (auto& X_e : Xm_info) __notice(0, NULL, "INFO index %d : %s\n", (int)X_e.second, X_e.first.c_str());
			for (auto& X_e : Xm_contig)
				__notice(0, NULL, "CONTIG index %d : %s\n", (int)X_e.second, X_e.first.c_str());
		}
		N_state = 1;
		return procVcfLine(S_line, N_line);
	}
	if (S_line[1] != '#') __halt_format("procVcfLine", INVL_VCFMETA, (int)N_line, "Does not begin with double sharp(##)");
	_procVcfLine_meta(S_line + 2, N_line);
	return 0;
}

void cVcfIO::_procVcfLine_meta(char* S_text, uint32_t N_line)
{
	/* KEY=<NAME=TEXT,...> */
	char* S_eq = strstr(S_text, "=<");
	if (S_eq) {
		std::string S_key(S_text, (size_t)(S_eq - S_text));
		const char* S_val = S_eq + 2;
		const char* S_end = strchr(S_val, '>');
		std::map<std::string, std::string> Xm_items;
		if (S_end) {
			std::string S_v(S_val, (size_t)(S_end - S_val));
			size_t N_st = 0;
			while (N_st <= S_v.size()) {
				size_t N_c = S_v.find(',', N_st);
				std::string S_it = S_v.substr(N_st, N_c == std::string::npos ? std::string::npos : N_c - N_st);
				size_t N_e = S_it.find('=');
				if (N_e != std::string::npos) Xm_items[S_it.substr(0, N_e)] = S_it.substr(N_e + 1);
				if (N_c == std::string::npos) break;
				N_st = N_c + 1;
			}
			bool B_info = !strcasecmp(S_key.c_str(), "INFO"), B_contig = !strcasecmp(S_key.c_str(), "contig");
			if (B_info || B_contig) {
				auto X_id = Xm_items.find("ID");
				if (X_id == Xm_items.end())
					__halt("_procVcfLine_meta", B_info ? "INFO field at line [%d] does not have its ID" :
						"CONTIG field at line [%d] does not have its ID", (int)N_line);
				std::map<std::string, uint32_t>& Xm = B_info ? Xm_info : Xm_contig;
				Xm[X_id->second] = 0;
				Xm[X_id->second] = (uint32_t)Xm.size() + 1;
			}
		}
	}
	Sa_meta.push_back(S_text);
}

void cVcfIO::_procVcfLine_header(char* S_line, uint32_t N_line)
{
	(void)N_line;
	static const char* Sa_mand[8] = { "#CHROM", "POS", "ID", "REF", "ALT", "QUAL", "FILTER", "INFO" };
	char* p = S_line;
	for (int i = 0; i < 8; i++) {
		while (isWS(*p)) p++;
		char* S_f = p;
		while (*p && !isWS(*p)) p++;
		if (*p) *p++ = '\0';
		if (strcasecmp(S_f, Sa_mand[i]))
			__halt_format("_procVcfLine_header", INVL_VCFMANDTRY_COLNAME, i + 1, Sa_mand[i], S_f);
	}
	bool B_fam = X_comp.B_fam;
	Ba_filtSamp.clear();
	while (isWS(*p)) p++;
	uint32_t N_left = 0;
	if (*p) {
		char* S_f = p;
		while (*p && !isWS(*p)) p++;
		if (*p) *p++ = '\0';
		if (strcasecmp(S_f, "FORMAT")) __halt("_procVcfLine_header", "Invalid VCF format, FORMAT field expected, got [%s]", S_f);
	}
	std::unordered_map<std::string, uint32_t> Xm_seen;
	std::map<const xSample*, uint32_t> Xm_used;
	bool B_sel = N_sampListMode != 0;
	uint32_t N_col = 0;
	for (;;) {
		while (isWS(*p)) p++;
		if (!*p) break;
		char* S_id = p;
		while (*p && !isWS(*p)) p++;
		if (*p) *p++ = '\0';
		N_col++;
		/* A sample named twice would leave one of its columns without a
		 * sample record */
		auto X_dup = Xm_seen.emplace(S_id, N_col);
		if (!X_dup.second)
			__halt("_procVcfLine_header", "VCF file [%s] names sample [%s] twice in its header (columns [%d] and [%d])",
				S_path.c_str(), S_id, (int)X_dup.first->second, (int)N_col);
		xSample* Xp_s = NULL;
		bool B_out = false;
		if (B_fam) {
			std::string S_what = "VCF file [" + S_path + "]";
			xSample* Xp_hit = _famColumn(S_id, S_what.c_str());
			if (!Xp_hit) {
				__notice(1, "_procVcfLine_header", "[%s] exist in data, but not exist in alternative FAM file, will ignored\n",
					S_id);
				B_out = true;
			} else {
				Xp_s = Xp_hit;
				auto X_u = Xm_used.emplace(Xp_s, N_col);
				if (!X_u.second)
					__halt("_procVcfLine_header",
						"Columns [%d] and [%d] of VCF file [%s] are the same sample [%s:%s] of the alternative FAM file",
						(int)X_u.first->second, (int)N_col, S_path.c_str(), Xp_s->S_FIID.c_str(), Xp_s->S_IID.c_str());
				__verbose(0, NULL, "Sample [%s::%s] found in VCF file\n", Xp_s->S_FIID.c_str(), Xp_s->S_IID.c_str());
				/* Left out by the selections or sex filters of the FAM pass */
				if (Xp_s->B_isMissing) B_out = true;
			}
		} else {
			std::string S_key = sampleKey(S_id, S_id);
			auto X_r = Xm_sampleReg.emplace(S_key, xSample(S_id, S_id, 0));
			if (!X_r.second)
				__halt("_procVcfLine_header", "VCF file [%s] names sample [%s] twice in its header", S_path.c_str(), S_id);
			Xp_s = &X_r.first->second;
			Xp_s->N_oriIdx = (int32_t)(N_col - 1);
			if (B_sel && isSampleFiltered(S_id, S_id, N_left > 5)) B_out = true;
			xFamily& X_f = Xm_family[S_id];
			X_f.S_FID = S_id;
			X_f.N_size = 1;
			X_f.Xp_founders.push_back(Xp_s);
		}
		if (B_out) {
			Ba_filtSamp.push_back(1);
			N_left++;
			Na_colRow.push_back(-1);
			if (Xp_s) { Xp_s->N_idx = -1; Xp_s->B_isMissing = 1; }
			continue;
		}
		Ba_filtSamp.push_back(0);
		Xp_s->B_isAssigned = 1;
		Xp_s->B_isMissing = 0;
		Xp_s->N_idx = (int32_t)Xa_sample.size();
		Na_colRow.push_back(Xp_s->N_idx);
		Xa_sample.push_back(Xp_s);
	}
	N_sampOrig = (uint32_t)Ba_filtSamp.size();
	__notice(1, "_procVcfLine_header", "%d samples found in header, %d filtered\n", (int)N_sampOrig, (int)N_left);
	N_sample = (uint32_t)Xa_sample.size();
	if (N_sampOrig - N_left != N_sample)
		__halt("_procVcfLine_header", "SYSERR: VCF header loading error N_sampOrig [%d] N_filtSamp [%d] N_sample [%d]",
			(int)N_sampOrig, (int)N_left, (int)N_sample);
	if (B_fam) {
		if (N_col && Xm_used.empty())
			__halt("_procVcfLine_header", "None of the [%d] samples of VCF file [%s] is in the alternative FAM file [%s]",
				(int)N_col, S_path.c_str(), S_famPath.c_str());
		_leaveUnmatched(Xm_used);
	}
	N_variant = 0;
}

/* With an alternative FAM: founders and the first phenotype of the kept
 * samples, matched by identifier (not by line order) */
void cFamColumnsIO::_placeFamSamples()
{
	_initMemories(1);
	N_founder = 0;
	uint32_t N_zero = 0;
	bool B_noCol = false;
	/* FAM line number of each sample, for messages */
	for (uint32_t j = 0; j < N_sample; j++) {
		xSample* Xp_s = Xa_sample[j];
		if (!Xp_s->Xp_pat && !Xp_s->Xp_mat) { Ba_isFounder[j] = 1; N_founder++; }
		else Ba_isFounder[j] = 0;
		double& R_p = Ra_pheno[0][j];
		if (X_pedCols.B_nopheno) { R_p = KORVAN_NA_REAL; continue; }
		const std::string& S_ph = Xm_famPheno[Xp_s];
		if (S_ph.empty()) {
			if (!B_noCol)
				LOGwarn("_placeFamSamples",
					"No phenotype column found, the phenotype will be NA unless alternative phenotype is provided!\n");
			B_noCol = true;
			R_p = KORVAN_NA_REAL;
			continue;
		}
		famPhenoValue(S_ph.c_str(), S_famPath.c_str(), (uint32_t)Xp_s->N_oriIdx + 1, R_p, Ba_isContPheno[0], N_zero);
		if ((j + 1) % 100 == 0) __notice(0, NULL, "%d samples retrieved\r", (int)j + 1);
	}
	if (N_zero) {
		LOGwarn("_placeFamSamples", "This file could be coded 0/1 but not assumed that. Please check it!\n");
		__notice(1, NULL, "        ( 0 found %d times )\n", (int)N_zero);
	}
}

bool cVcfIO::_procRecordSite(char* S_line, uint32_t N_line, xVariant& X_v, char** Sp_fmt,
	int8_t* Na_code)
{
	std::vector<char*> Sa_f;
	Sa_f.reserve(9);
	/* CHROM .. INFO, and FORMAT when present; the rest stays whole */
	char* p = S_line;
	for (int i = 0; i < 9; i++) {
		while (isWS(*p)) p++;
		if (!*p) break;
		Sa_f.push_back(p);
		while (*p && !isWS(*p)) p++;
		if (i == 8) break;		/* FORMAT: cut by the caller */
		if (*p) *p++ = '\0';
	}
	if (Sa_f.size() < 8) _badLine("fewer than eight columns", N_line);
	bool B_out = false;

	/* Site */
	X_v.N_chr = readChromText("cVcfIO", "VCF file", S_path.c_str(), Sa_f[0], N_line, X_unplaced);
	const char* S_pos = Sa_f[1];
	bool B_ok = *S_pos != '\0';
	for (const char* q = S_pos; *q; q++) if (!isdigit((unsigned char)*q)) B_ok = false;
	long long N_p = B_ok ? strtoll(S_pos, NULL, 10) : -1;
	if (!B_ok || N_p > UINT32_MAX)
		__halt_format("cVcfIO", INVL_FILE_INVALID_DESC, "VCF file", S_path.c_str(), "position", S_pos, (int)N_line);
	X_v.N_pos = (uint32_t)N_p;
	if (!strcmp(Sa_f[2], ".")) {
		char S_nm[64];
		snprintf(S_nm, sizeof(S_nm), "%s:%u", getChrName2(X_v.N_chr), X_v.N_pos);
		X_v.S_name = S_nm;
	} else
		X_v.S_name = Sa_f[2];
	if (_filterVariantPosition(X_v)) B_out = true;

	/* REF and ALT */
	const char* S_ref = Sa_f[3];
	bool B_snv = true;
	if (strlen(S_ref) > 1) {
		if (B_indel) { X_v.S_indel1 = S_ref; B_snv = false; }
		else if (B_snvOnly) { B_out = true; B_snv = false; }
		else __halt_format("cVcfIO", CANT_GETINDEL_WO_INDEL, (int)N_line);
	} else if (B_indel) X_v.S_indel1 = S_ref;
	else X_v.al1 = S_ref[0];
	/* "." is no ALT allele at all */
	const char* S_altText = strcmp(Sa_f[4], ".") ? Sa_f[4] : "";
	std::vector<std::string> Sa_alt = loadVCFalleles(S_altText, S_ref);
	size_t n = Sa_alt.size();
	if (n == 0 || n > 2) { B_out = true; B_snv = false; }
	else {
		bool B_long = false;
		for (const std::string& S : Sa_alt) if (S.size() > 1) B_long = true;
		if (B_long || B_indel) {
			if (B_long && !B_indel) {
				if (B_snvOnly) { B_out = true; B_snv = false; }
				else __halt_format("cVcfIO", CANT_GETINDEL_WO_INDEL, (int)N_line);
			} else {
				if (n == 1) X_v.setIndels(X_v.S_indel1.str(), Sa_alt[0]);
				else X_v.setIndels(Sa_alt[0], Sa_alt[1]);
				if (B_long) B_snv = false;
			}
		} else {
			if (n == 1) X_v.al2 = Sa_alt[0][0];
			else { X_v.al1 = Sa_alt[0][0]; X_v.al2 = Sa_alt[1][0]; }
		}
	}
	/* Allele letters */
	if (Na_acgt && !B_out && (Sh_vrtSubset.empty() || Sh_vrtSubset.count(X_v.S_name))) {
		if (B_indel) {
			for (int k = 0; k < 2; k++) {
				std::string S_t = k ? X_v.S_indel2.str() : X_v.S_indel1.str();
				for (char& C : S_t) {
					char C_t = (unsigned char)C < 128 ? Na_acgt[(unsigned char)C] : 0;
					if (!C_t) __halt("code2acgt", !k ? "Character [%c] in 1st indel on variant [%s] is not in --acgt" :
						"Character [%c] in 2nd indel on variant [%s] is not in --acgt", C, X_v.S_name.c_str());
					C = C_t;
				}
				if (k) X_v.S_indel2 = S_t;
				else X_v.S_indel1 = S_t;
			}
		} else {
			for (char* Cp : { &X_v.al1, &X_v.al2 }) {
				if (!*Cp) continue;
				char C_t = (unsigned char)*Cp < 128 ? Na_acgt[(unsigned char)*Cp] : 0;
				if (!C_t) __halt("code2acgt", Cp == &X_v.al1 ? "1st allele [code %d] in variant [%s] is not in --acgt" :
					"2nd allele [code %d] in variant [%s] is not in --acgt", (int)(unsigned char)*Cp, X_v.S_name.c_str());
				*Cp = C_t;
			}
		}
	}
	if (B_indelOnly && B_snv) B_out = true;
	if (B_snvOnly && !B_snv) B_out = true;

	/* QUAL: a real number or "." (read as 0); another text is refused
	 * whether or not a QUAL filter reads it */
	const char* S_q = Sa_f[5];
	double R_q = 0;
	if (strcmp(S_q, ".")) {
		char* Sp_e = NULL;
		R_q = qz_str2dbl(S_q, &Sp_e);
		if (Sp_e == S_q || *Sp_e)
			__halt_format("cVcfIO", INVL_FILE_INVALID_DESC, "VCF file", S_path.c_str(), "QUAL", S_q, (int)N_line);
	}
	if (B_filQ || B_incQ) {
		if (B_filQ) { if (isInRange(OPT_RANGE(filqual), R_q)) B_out = true; }
		else if (!isInRange(OPT_RANGE(incqual), R_q)) B_out = true;
	}
	/* FILTER */
	if (B_vcfqc && strcasecmp(Sa_f[6], "PASS")) B_out = true;

	/* INFO */
	if (B_filV || B_incV || B_filM || B_incM) {
		/* KEY=VALUE and bare KEY items; the first of a KEY counts */
		std::vector<std::pair<std::string, _xOperand*>> Xa_items;
		const char* q = Sa_f[7];
		while (*q) {
			const char* e = strchr(q, ';');
			std::string S_it(q, e ? (size_t)(e - q) : strlen(q));
			size_t N_eq = S_it.find('=');
			std::string S_k = S_it.substr(0, N_eq);
			bool B_have = false;
			for (auto& X : Xa_items) if (X.first == S_k) B_have = true;
			if (!B_have && !S_k.empty())
				Xa_items.emplace_back(S_k, N_eq == std::string::npos ? X_NA : str2op(S_it.c_str() + N_eq + 1));
			if (!e) break;
			q = e + 1;
		}
		if (B_filM || B_incM) {
			for (auto& X : Xa_items) {
				if (X.first != "AF") continue;
				/* An AF that is not one number (several values, ".")
				 * gives no frequency: the record passes */
				if (X.second->N_type != OPD_NUMERIC) break;
				double f = X.second->R_val;
				if (f > 0.5) f = 1 - f;
				if (B_filM) { if (isInRange(OPT_RANGE(filmaf), f)) B_out = true; }
				else if (!isInRange(OPT_RANGE(incmaf), f)) B_out = true;
				break;
			}
		}
		if (B_filV || B_incV) {
			_xOperation* Xp_cl = (B_filV ? OPT_EXPR(filvariant) : OPT_EXPR(incvariant)).clone();
			for (auto& X : Xa_items) Xp_cl->assign(X.first.c_str(), X.second->N_type == OPD_NA ? X_NA : X.second->clone());
			_xOperand* Xp_res = understand(Xp_cl, true);
			if (Xp_res->N_type != OPD_LOGICAL)
				__halt("cVcfIO", "Option --%s have non-logical statement!", B_filV ? "filvariant" : "incvariant");
			bool B_true = Xp_res->B_val != 0;
			remOperand(Xp_res);
			remOperation(Xp_cl, true);
			if (B_filV ? B_true : !B_true) B_out = true;
		}
		for (auto& X : Xa_items) if (X.second != X_NA) remOperand(X.second);
	}

	/* FORMAT */
	if (Sa_f.size() < 9) return false;
	_xVCFfield X_f = { 0, 0, 0 };
	{
		char* e = Sa_f[8];
		while (*e && !isWS(*e)) e++;
		char C_s = *e;
		*e = '\0';
		_parseFormatField(Sa_f[8], X_f);
		*e = C_s;
	}
	if (!X_f.N_gt) { N_gtPos = -1; return false; }
	N_gtPos = X_f.N_gt - 1;
	if (B_out) return false;
	*Sp_fmt = Sa_f[8];
	/* Allele digits: with one kept ALT allele, REF and the ALT copies of
	 * REF count 0 and the ALT allele 1; with two, they count 0 and 1 and
	 * REF (or a copy of it) makes the site tri-allelic; a digit beyond the
	 * ALT alleles names no allele */
	for (int d = 0; d < 10; d++) Na_code[d] = AC_BAD;
	Na_code[0] = n == 2 ? AC_TRI : 0;
	int d = 1, k = 0;
	for (const char* a = S_altText; *a && d < 10; d++) {
		const char* e = strchr(a, ',');
		size_t N_l = e ? (size_t)(e - a) : strlen(a);
		bool B_dup = strlen(S_ref) > 1 ? (N_l == strlen(S_ref) && !strncasecmp(a, S_ref, N_l)) :
			(N_l == 1 && a[0] == S_ref[0]);
		if (B_dup) Na_code[d] = n == 2 ? AC_TRI : 0;
		else Na_code[d] = n == 2 ? (int8_t)k++ : 1;
		if (!e) break;
		a = e + 1;
	}
	return true;
}

/* Parses the pending block on the pool and appends its records in order */
void cVcfIO::_procBlock(xVcfBlock& X_b)
{
	size_t N_rec = X_b.Xa_rec.size();
	if (!N_rec) return;
	X_b.Na_rows.assign(N_rec * X_b.N_samp, 0);
	runRanges((uint32_t)N_rec, thrVcfBlock, &X_b);
	for (size_t r = 0; r < N_rec; r++) {
		xVcfRec& X_r = X_b.Xa_rec[r];
		xVariant& X_v = X_b.Xa_pend[X_r.N_vrt];
		switch (X_r.N_res) {
		case GR_OK: break;
		case GR_FEWCOLS:
		{
			/* the frame names the file and the line of the row */
			char S_where[1024];
			snprintf(S_where, sizeof(S_where), "VCF file [%s] line [%d], [%d] sample columns where the header has [%d]",
				S_path.c_str(), (int)X_r.N_line, (int)X_r.N_col, (int)N_cols);
			haltContext(S_where);
			__halt_format("cVcfIO", INVL_NSAMPLEOFSNP, X_v.S_name.c_str(), (int)N_sample, (int)X_r.N_col);
		}
		case GR_MORECOLS:
		{
			char S_what[64];
			snprintf(S_what, sizeof(S_what), "more than the %d of the header", (int)N_cols);
			__halt_format("cVcfIO", INVL_FILE_INVALID_DESC, "VCF file", S_path.c_str(), "sample columns", S_what,
				(int)X_r.N_line);
		}
		case GR_LACK:
			__halt_format("cVcfIO", INVL_PEDCONTENTS, (int)X_r.N_line, S_path.c_str());
		case GR_BADGT:
			__notice(1, "cVcfIO", "Sample column [%d] has genotype [%s]\n", (int)X_r.N_col, X_r.S_gt);
			__halt_format("cVcfIO", INVL_FILE_INVALID_DESC, "VCF file", S_path.c_str(), "genotype", X_r.S_gt,
				(int)X_r.N_line);
		case GR_HAPLOID:
			__halt("cVcfIO", "Variant [%s] (chr %s, pos %d) is non-haploid but contains haploid genotype!",
				X_v.S_name.c_str(), getChrName2(X_v.N_chr), (int)X_v.N_pos);
		case GR_TOOLARGE:
			__notice(1, "cVcfIO", "VCF file [%s] line [%d] sample column [%d] has genotype [%s]\n", S_path.c_str(),
				(int)X_r.N_line, (int)X_r.N_col, X_r.S_gt);
			__halt("cVcfIO", "Too large allele value [%d]", (int)X_r.N_val);
		case GR_NONLOGICAL:
			__halt("cVcfIO", "Option --%s have non-logical statement!", X_b.B_filGeno ? "filgeno" : "incgeno");
		case GR_TRIALLELIC:
			if (N_noticeCnt[1] < 100)
				__notice(1, "cVcfIO", "Variant [%s] (chr %s, pos %d) is identified as tri-allelic!\n", X_v.S_name.c_str(),
					getChrName2(X_v.N_chr), (int)X_v.N_pos);
			else if (N_noticeCnt[1] == 100)
				LOGnote("cVcfIO", "Number of filtered variants is now more than 100, rest are omitted\n");
			N_noticeCnt[1]++;
			continue;
		}
		/* Appended: its genotypes and missing counts */
		const uint8_t* Na_row = X_b.Na_rows.data() + r * X_b.N_samp;
		uint32_t N_miss = 0;
		for (uint32_t i = 0; i < X_b.N_samp; i++) N_miss += Na_row[i] == KORVAN_MISGENO;
		X_v.N_nmiss = N_miss;
		if (N_miss) {
			for (uint32_t i = 0; i < X_b.N_samp; i++)
				if (Na_row[i] == KORVAN_MISGENO) {
					Xa_sample[i]->N_missGeno++;
					Xa_sample[i]->B_isComplete = -1;
				}
			N_missGeno += N_miss;
		}
		if (Xa_vgeno.empty() || Xa_vgeno.back().size() + X_b.N_samp > Xa_vgeno.back().capacity()) {
			Xa_vgeno.emplace_back();
			Xa_vgeno.back().reserve(std::max<size_t>((size_t)1 << 24, X_b.N_samp));
		}
		std::vector<uint8_t>& Na_chunk = Xa_vgeno.back();
		Na_chunk.insert(Na_chunk.end(), Na_row, Na_row + X_b.N_samp);
		Na_vrow.push_back(Na_chunk.data() + Na_chunk.size() - X_b.N_samp);
		Xa_vrt.push_back(std::move(X_v));
		N_variant++;
	}
	X_b.Xa_rec.clear();
	X_b.Xa_pend.clear();
	X_b.Sa_text.clear();
}

/* Transpose of the variant-major rows into the sample-major matrix: each
 * thread fills its own range of sample rows, in tiles */
struct xVcfTrans {
	const uint8_t* const*	Na_vrow;
	uint8_t**				Na_data;
	uint32_t				N_vrt;
};

/* The sample rows [N_s, N_e), in tiles */
static void thrVcfTrans(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp_data)
{
	(void)N_thr;
	const xVcfTrans& X = *(const xVcfTrans*)Vp_data;
	const uint32_t T = 64;
	for (uint32_t i0 = N_s; i0 < N_e; i0 += T) {
		uint32_t i1 = std::min(N_e, i0 + T);
		for (uint32_t j0 = 0; j0 < X.N_vrt; j0 += T) {
			uint32_t j1 = std::min(X.N_vrt, j0 + T);
			for (uint32_t i = i0; i < i1; i++) {
				uint8_t* Na_out = X.Na_data[i];
				for (uint32_t j = j0; j < j1; j++) Na_out[j] = X.Na_vrow[j][i];
			}
		}
	}
}

void cVcfIO::_finishLoad()
{
	_allocGenoMatrix(N_sample, N_variant);
	xVcfTrans X_t = { Na_vrow.data(), Na_data, N_variant };
	if (N_sample && N_variant) runRanges(N_sample, thrVcfTrans, &X_t);
	std::vector<const uint8_t*>().swap(Na_vrow);
	std::vector<std::vector<uint8_t>>().swap(Xa_vgeno);
	Ba_filtSamp.assign(N_sample, 0);
	Ba_filtVrt.assign(N_variant, 0);
	N_noticeCnt[0] = N_noticeCnt[1] = 0;
	__notice(1, "cVcfIO", "[%d/%d] variants and [%d/%d] samples loaded\n", (int)N_variant, (int)N_variantOrig,
		(int)N_sample, (int)N_sampOrig);
	_registMissingFounder();
	for (xSample* Xp_s : Xa_sample) if (Xp_s->B_isComplete != -1) Xp_s->B_isComplete = 0;
	/* The genotyping-rate filters on the samples, as for every other input:
	 * flagged here, removed by the finalisation.  Y is no part of the calls
	 * of a sample that is not male.  A sample whose every call is missing
	 * stays unless a range removes it */
	if (OPTION()->isAssigned("filgind") || OPTION()->isAssigned("incgind")) {
		std::vector<uint32_t> Na_y;
		uint32_t N_y = nonmaleYMissing(this, Na_y), N_out = 0;
		for (uint32_t i = 0; i < N_sample; i++) {
			bool B_noY = N_y && Xa_sample[i]->N_sex != 1;
			uint32_t N_m = Xa_sample[i]->N_missGeno - (B_noY ? std::min(Xa_sample[i]->N_missGeno, Na_y[i]) : 0);
			if (sampleRateExcluded(N_m, N_variant - (B_noY ? N_y : 0), false)) {
				Ba_filtSamp[i] = 1;
				N_filtSample++;
				N_filtGind++;
				N_out++;
			}
		}
		__notice(1, "cVcfIO", "%d samples filtered by genotyping rate filtering\n", (int)N_out);
	}
	if (X_pedCols.B_nopheno && Ra_pheno) {
		deallocMatrix(Ra_pheno, N_pheno, (void*)1);
		Ra_pheno = NULL;
		N_pheno = 0;
	}
}

} // namespace PRAXEL
