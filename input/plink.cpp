// Reader of the PLINK binary fileset (.bed/.bim/.fam).
//
// Guarantees: every malformed line of the .bim or .fam ends the run with an
// error naming the file and the line (a .bim ends at its first empty line;
// a chromosome the species does not know stays unplaced, with one warning
// for all such variants); a .bed whose magic, mode or size does not agree
// with the .bim and .fam ends it with an error naming the file, the
// expected and the found size.  Excluded samples and variants never
// enter memory.  Cost: one pass over each text file (two over the .fam),
// and one pass over the .bed in chunks of up to 16 MiB, decoded by the
// pool threads straight from the mapped file when it is a plain regular
// file (read into a buffer otherwise: standard input, gzip); variant-major
// blocks are transposed in tiles of 64 variants so that each sample row is
// written one whole cache line at a time.
#include "input/plink.h"
#include "global/common.h"
#include "global/option.h"
#include "global/io_block.h"
#include "global/io_packed.h"
#include "global/io_sexchr.h"
#include "global/worker.h"
#include "input/plinktext.h"
#include "input/stream.h"
#include "utils/chrom.h"
#include "utils/memmgr.h"
#include "utils/sysutil.h"
#include "utils/util.h"

#include <cctype>
#include <cmath>
#include <emmintrin.h>
#include <immintrin.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PRAXEL {

cPlinkIO::cPlinkIO(const char* S_path, _xFileType X_inpType, char B_inDry, const xReaderArgs* Xp_args) : cIO()
{
	X_type = X_inpType;
	B_dry = B_inDry;
	_takeReaderArgs(Xp_args);
	init(S_path);
}

void cPlinkIO::init(const char* S_path)
{
	switch (X_type) {
	case FT_BED:	_loadBED(S_path); break;
	case FT_PED:	_loadPED(S_path); break;
	case FT_LGEN:	_loadLGEN(S_path); break;
	case FT_TPED:	_loadTPED(S_path); break;
	default:
		__halt("init", "SYSERR: Unexpected filetype in PLINK I/O");
	}
}

/* Whole lines of any length from a stream, in one buffer reused for every
 * line; the line end (CR, LF) is cut off */
class cLineReader
{
	cStrFile&	C_f;
	char*		S_buf;
	uint32_t	N_cap;
public:
	explicit cLineReader(cStrFile& C_in) : C_f(C_in), S_buf(NULL), N_cap(0) {}
	~cLineReader() { free(S_buf); }
	cLineReader(const cLineReader&) = delete;
	cLineReader& operator=(const cLineReader&) = delete;
	/* The next line (modifiable until the next call), NULL at the end; a
	 * line holding a zero byte is refused */
	char* next(size_t* Np_len = NULL) {
		char* S = C_f.gets(&S_buf, &N_cap);
		if (!S) return NULL;
		size_t N = strlen(S);
		if (N != C_f.lastLength()) plinkZeroByte(C_f);
		while (N && (S[N - 1] == '\n' || S[N - 1] == '\r')) S[--N] = '\0';
		if (Np_len) *Np_len = N;
		return S;
	}
};

/* Reads one whole line of any length into S_line (without the line end);
 * false at the end of input */
static bool readLine(cLineReader& C_r, std::string& S_line)
{
	char* S = C_r.next();
	if (!S) { S_line.clear(); return false; }
	S_line.assign(S);
	return true;
}

/* Splits a line into its blank-separated fields, in place; with N_max,
 * the N_max-th field is the rest of the line (trailing blanks cut) */
static size_t splitFields(char* p, std::vector<char*>& Sa_f, size_t N_max = 0)
{
	Sa_f.clear();
	for (;;) {
		while (*p == ' ' || *p == '\t') p++;
		if (!*p) break;
		Sa_f.push_back(p);
		if (N_max && Sa_f.size() == N_max) {
			char* Sp_e = p + strlen(p);
			while (Sp_e > p && (Sp_e[-1] == ' ' || Sp_e[-1] == '\t')) *--Sp_e = '\0';
			break;
		}
		while (*p && *p != ' ' && *p != '\t') p++;
		if (!*p) break;
		*p++ = '\0';
	}
	return Sa_f.size();
}

static bool isBlank(const char* S)
{
	for (; *S; S++) if (*S != ' ' && *S != '\t') return false;
	return true;
}

/* Number of blank-separated fields of a line */
static size_t countFields(const char* p)
{
	size_t N = 0;
	for (;;) {
		while (*p == ' ' || *p == '\t') p++;
		if (!*p) return N;
		N++;
		while (*p && *p != ' ' && *p != '\t') p++;
	}
}

char* loadFIDIID(char* S_line, std::string& S_FID, std::string& S_IID, bool B_nofid)
{
	char* Sp_next = S_line;
	bool B_sepid = OPTION()->isAssigned("sepid");
	if (!B_nofid && !B_sepid) {
		S_FID = cutField(Sp_next, &Sp_next);
		S_IID = cutField(Sp_next, &Sp_next);
	} else {
		char* S_id = cutField(Sp_next, &Sp_next);
		if (B_sepid) {
			const char* S_sep = OPT_STRING(sepid);
			char* Sp = strstr(S_id, S_sep);
			if (!Sp) __halt("loadFIDIID", "IID [%s] does not have valid separator [%s]", S_id, S_sep);
			S_FID.assign(S_id, Sp - S_id);
			S_IID = Sp + strlen(S_sep);
		} else
			S_IID = S_id;
	}
	if (B_nofid || OPT_ENABLED(ignorefid)) S_FID = S_IID;
	return Sp_next;
}

/* ---------------------------------------------------------------- BIM */

static void haltLine(const char* S_func, const char* S_kind, const char* S_path,
	const char* S_what, int N_line)
{
	__halt_format(S_func, INVL_FILE_INVALID, S_kind, S_path, S_what, N_line);
}

static char translate(const char* Na_tbl, char C, const char* S_msg, const char* S_name)
{
	char C_t = (unsigned char)C < 128 ? Na_tbl[(unsigned char)C] : 0;
	if (!C_t) __halt("code2acgt", S_msg, (int)(unsigned char)C, S_name);
	return C_t;
}

template <class T>
static void translateText(const char* Na_tbl, T& S_a, const char* S_msg, const char* S_name)
{
	std::string S_t = S_a;
	for (char& C : S_t) {
		char C_t = (unsigned char)C < 128 ? Na_tbl[(unsigned char)C] : 0;
		if (!C_t) __halt("code2acgt", S_msg, C, S_name);
		C = C_t;
	}
	S_a = S_t;
}

/* ------------------------------------------------- BIM on the pool */

/* The .bim of a plain regular file is mapped and read in blocks of whole
 * lines; the pool threads read a part of the block each, deciding every
 * field of a line (chromosome code, distance, position, selections,
 * alleles), and the calling thread then stores the records in file order.
 * Any line the threads cannot take as it is (a fault, the empty line that
 * ends the file, a zero byte, a text only the serial reader explains)
 * stops the pool's reading: the file is then read again from the top by
 * the serial reader, which names the fault exactly as it always has */
static const size_t N_BIMBLOCK = (size_t)8 << 20;

/* Test hooks: the pool's reading off (every .bim read by the serial
 * reader), and a block size of their own (parts then cut from blocks of
 * any size) */
static bool B_bimPool = true;
static size_t N_bimBlock = 0;
static bool B_bimPoolTaken = false;

void setBimPoolRead(bool B_on, size_t N_block)
{
	B_bimPool = B_on;
	N_bimBlock = N_block;
}

bool bimPoolReadTaken() { return B_bimPoolTaken; }

static bool isRegularPath(const char* S_path);

/* One line, decided; its texts are spans of the block (offsets from the
 * block's first byte) */
struct xBimLine {
	double		R_gDist;
	uint32_t	N_name, N_nameLen;
	uint32_t	N_a5, N_a6;		/* --indel: the fifth and sixth columns */
	uint16_t	N_a5Len, N_a6Len;
	int32_t		N_chr;
	uint32_t	N_pos;
	char		al1, al2;
	uint8_t		B_flags;
};
enum : uint8_t {
	BIML_EXCL	= 1,	/* left out */
	BIML_SWAP	= 2,	/* the only allele is in the fifth column */
	BIML_SEEN	= 4,	/* kept by the position filter: its chromosome is seen */
	BIML_TRANS	= 8,	/* --indel texts to translate through --acgt */
	BIML_ALLELE	= 16,	/* --indel: allele columns given */
};

/* A part of a block and what its thread made of it */
struct xBimPart {
	const char*	p0;
	const char*	p1;
	std::vector<xBimLine>	Xa;
	xUnplaced	X_un;		/* line numbers within the part */
	xNegPos		X_neg;
	int			B_alleles;
	bool		B_fault;
	xVariant	X_probe;	/* the position filter's view of a line */
};

struct xBimJob {
	const cIO*	Cp;
	std::vector<xBimPart>*	Xa_part;
	const char*	Sp_blk;		/* the block's first byte */
	size_t		N_need;
	bool		B_noGdist, B_noPos, B_indel, B_auto, B_sex, B_snv, B_indelOnly, B_name;
	int			N_autoCnt;
	const char*	Na_acgt;
	const strSet*	Sh_sub;
	/* fresh memory of the variant list, made present in parts beside the
	 * first block's (one part a thread) */
	char*		Sp_pop;
	size_t		N_pop;
};

/* A field copied with its end (a buffer of 64 bytes), false when longer */
static inline bool fieldText(const char* p, const char* e, char* S_buf)
{
	size_t N = (size_t)(e - p);
	if (N >= 64) return false;
	memcpy(S_buf, p, N);
	S_buf[N] = '\0';
	return true;
}

/* One line [S, E) (its line end left out) of a part into X, as the serial
 * reader reads it; false: the serial reader must read the file */
static bool bimLine(const xBimJob& J, xBimPart& P, const char* S, const char* E, uint64_t N_line,
	xBimLine& X)
{
	while (E > S && E[-1] == '\r') E--;
	if (E == S || *S == '\r') return false;
	/* the fields as splitFields cuts them: the last wanted one is the
	 * rest of the line, its trailing blanks cut */
	const char* Sa_f[8];
	const char* Sa_e[8];
	size_t N_f = 0, N_max = J.N_need + 2;
	for (const char* p = S;;) {
		while (p < E && (*p == ' ' || *p == '\t')) p++;
		if (p == E) break;
		Sa_f[N_f] = p;
		if (N_f + 1 == N_max) {
			const char* q = E;
			while (q > p && (q[-1] == ' ' || q[-1] == '\t')) q--;
			Sa_e[N_f++] = q;
			break;
		}
		while (p < E && *p != ' ' && *p != '\t') p++;
		Sa_e[N_f++] = p;
	}
	if (N_f < J.N_need) return false;
	char S_buf[64];
	size_t N_col = 0;
	bool B_excl = false;
	int N_chr;
	if (!fieldText(Sa_f[N_col], Sa_e[N_col], S_buf) || !tryChromText(S_buf, N_line, P.X_un, N_chr)) return false;
	N_col++;
	if (J.B_auto && (N_chr == -1 || N_chr > J.N_autoCnt)) B_excl = true;
	if (J.B_sex && (N_chr == -1 || N_chr <= J.N_autoCnt)) B_excl = true;
	X.N_chr = N_chr;
	const char* S_name = Sa_f[N_col];
	size_t N_nameLen = (size_t)(Sa_e[N_col] - S_name);
	if (N_nameLen > UINT32_MAX) return false;
	X.N_name = (uint32_t)(S_name - J.Sp_blk);
	X.N_nameLen = (uint32_t)N_nameLen;
	N_col++;
	/* the name as a text only where a list asks for it */
	if (J.B_name) P.X_probe.S_name.assign(S_name, N_nameLen);
	X.R_gDist = 0;
	if (!J.B_noGdist) {
		if (!fieldText(Sa_f[N_col], Sa_e[N_col], S_buf) || !readTextGdist(S_buf, &X.R_gDist)) return false;
		N_col++;
	}
	X.N_pos = 0;
	if (!J.B_noPos) {
		if (!fieldText(Sa_f[N_col], Sa_e[N_col], S_buf)) return false;
		int64_t N_p = readTextPos(S_buf);
		if (N_p == -2) return false;
		if (N_p == -1) {
			if (!P.X_neg.N_cnt++) P.X_neg.S_first.assign(S_name, N_nameLen);
			B_excl = true;
		} else X.N_pos = (uint32_t)N_p;
		N_col++;
	}
	uint8_t B_fl = 0;
	if (!B_excl) {
		P.X_probe.N_chr = X.N_chr;
		P.X_probe.N_pos = X.N_pos;
		P.X_probe.R_gDist = X.R_gDist;
		if (J.Cp->_variantPositionOut(P.X_probe)) B_excl = true;
		else B_fl |= BIML_SEEN;
	}
	X.al1 = X.al2 = 0;
	X.N_a5 = X.N_a6 = 0;
	X.N_a5Len = X.N_a6Len = 0;
	if (N_f == N_col + 1) return false;
	bool B_has = N_f >= N_col + 2;
	if (P.B_alleles < 0) P.B_alleles = B_has;
	else if (B_has != (P.B_alleles == 1)) return false;
	bool B_trans = J.Na_acgt && (J.Sh_sub->empty() || J.Sh_sub->count(P.X_probe.S_name));
	/* the probe's name and distance were this thread's last stores */
	P.X_probe.giveBackTexts();
	auto H_tr = [&](char C) -> char { return (unsigned char)C < 128 ? J.Na_acgt[(unsigned char)C] : 0; };
	if (B_has) {
		const char* S_a5 = Sa_f[N_col];
		const char* S_a6 = Sa_f[N_col + 1];
		size_t N_5 = (size_t)(Sa_e[N_col] - S_a5), N_6 = (size_t)(Sa_e[N_col + 1] - S_a6);
		if (!J.B_indel) {
			if (N_5 != 1 || N_6 != 1) return false;
			char C5 = S_a5[0], C6 = S_a6[0];
			if (C5 == '0') { X.al1 = C6 == '0' ? 0 : C6; X.al2 = 0; }
			else if (C6 == '0') { X.al1 = C5; X.al2 = 0; B_fl |= BIML_SWAP; }
			else { X.al1 = C6; X.al2 = C5; }
			if (B_trans && !B_excl) {
				if (X.al1 && !(X.al1 = H_tr(X.al1))) return false;
				if (X.al2 && !(X.al2 = H_tr(X.al2))) return false;
			}
		} else {
			/* an allele text never holds a blank */
			if (memchr(S_a6, ' ', N_6) || memchr(S_a6, '\t', N_6) || N_5 > UINT16_MAX || N_6 > UINT16_MAX)
				return false;
			B_fl |= BIML_ALLELE;
			X.N_a5 = (uint32_t)(S_a5 - J.Sp_blk);
			X.N_a6 = (uint32_t)(S_a6 - J.Sp_blk);
			X.N_a5Len = (uint16_t)N_5;
			X.N_a6Len = (uint16_t)N_6;
			/* the texts as they will be (translated), for the SNV test */
			char C5 = N_5 == 1 ? S_a5[0] : 0, C6 = N_6 == 1 ? S_a6[0] : 0;
			if (B_trans && !B_excl) {
				for (size_t i = 0; i < N_5; i++) if (!H_tr(S_a5[i])) return false;
				for (size_t i = 0; i < N_6; i++) if (!H_tr(S_a6[i])) return false;
				B_fl |= BIML_TRANS;
				if (C5) C5 = H_tr(C5);
				if (C6) C6 = H_tr(C6);
			}
			bool B_snv = N_5 == 1 && N_6 == 1 && C5 != '-' && C6 != '-';
			if (J.B_snv && !B_snv) B_excl = true;
			if (J.B_indelOnly && B_snv) B_excl = true;
		}
	} else {
		if (J.Na_acgt) return false;
		if (!J.B_indel) { X.al1 = '1'; X.al2 = '2'; }
	}
	if (B_excl) B_fl |= BIML_EXCL;
	X.B_flags = B_fl;
	return true;
}

static void bimPartRange(int, uint32_t N_s, uint32_t N_e, void* Vp)
{
	const xBimJob& J = *(const xBimJob*)Vp;
	for (uint32_t k = N_s; k < N_e; k++) {
		xBimPart& P = (*J.Xa_part)[k];
		if (J.N_pop) {
			size_t N_n = J.Xa_part->size();
			size_t N_a = J.N_pop * k / N_n, N_b = J.N_pop * (k + 1) / N_n;
			populatePages(J.Sp_pop + N_a, N_b - N_a);
		}
		P.Xa.clear();
		/* (about the lines a part of simulated or imputed names holds) */
		P.Xa.reserve((size_t)(P.p1 - P.p0) / 20 + 16);
		P.X_un = xUnplaced();
		P.X_neg = xNegPos();
		P.B_alleles = -1;
		P.B_fault = false;
		uint64_t N_line = 0;
		for (const char* S = P.p0; S < P.p1;) {
			const char* E = (const char*)memchr(S, '\n', (size_t)(P.p1 - S));
			if (!E) E = P.p1;
			xBimLine& X = P.Xa.emplace_back();
			if (!bimLine(J, P, S, E, ++N_line, X)) { P.B_fault = true; break; }
			S = E + 1;
		}
	}
}

bool cPlinkIO::_loadBED_BIMpool(const char* S_path, uint32_t& N_lines, uint32_t& N_kept, int& B_alleles,
	xUnplaced& X_unplaced, xNegPos& X_negPos)
{
	B_bimPoolTaken = false;
	/* the serial reader alone: a stream or compressed file, a random
	 * subset (drawn in line order), a regex list (its matcher keeps
	 * state) */
	if (!B_bimPool || !isRegularPath(S_path) || (OPTION()->isAssigned("varresize") && OPT_REAL(varresize) > 0) ||
		(N_vrtListMode && OPT_ENABLED(regex)))
		return false;
	int N_fd = ::open(S_path, O_RDONLY | O_CLOEXEC);
	if (N_fd < 0) return false;
	struct stat X_st;
	if (fstat(N_fd, &X_st) || !S_ISREG(X_st.st_mode) || X_st.st_size < 2) {
		::close(N_fd);
		return false;
	}
	size_t N_size = (size_t)X_st.st_size;
	void* Vp_map = mmap(NULL, N_size, PROT_READ, MAP_PRIVATE, N_fd, 0);
	::close(N_fd);
	if (Vp_map == MAP_FAILED) return false;
	const char* Sp_file = (const char*)Vp_map;
	if ((uint8_t)Sp_file[0] == 0x1f && (uint8_t)Sp_file[1] == 0x8b) {
		munmap(Vp_map, N_size);
		return false;
	}
#ifdef MADV_SEQUENTIAL
	madvise(Vp_map, N_size, MADV_SEQUENTIAL);
#endif
	xBimJob J;
	J.Cp = this;
	J.B_noGdist = OPTION()->isAssigned("nogdist");
	J.B_noPos = OPTION()->isAssigned("nopos");
	J.N_need = 2 + (J.B_noGdist ? 0 : 1) + (J.B_noPos ? 0 : 1);
	J.B_indel = OPT_ENABLED(indel) != 0;
	J.B_auto = OPT_ENABLED(autoonly) != 0;
	J.B_sex = OPT_ENABLED(sexonly) != 0;
	J.B_snv = OPT_ENABLED(snvonly) != 0;
	J.B_indelOnly = OPT_ENABLED(indelonly) != 0;
	J.N_autoCnt = getChrLayout().N_auto;
	J.Na_acgt = Na_acgt;
	J.Sh_sub = &Sh_vrtSubset;
	J.B_name = N_vrtListMode != 0 || (Na_acgt && !Sh_vrtSubset.empty());
	int N_thr = WORKER()->getThreadCount() > 1 ? WORKER()->getThreadCount() : 1;
	std::vector<xBimPart> Xa_part(N_thr);
	J.Xa_part = &Xa_part;

	/* the chromosomes seen so far, put back should the serial reader
	 * read the file again */
	std::vector<char> Ba_seen0(Ba_chrSeen);
	/* and the arena's place, where the texts of the records stored here
	 * are given back from should it */
	xArenaMark X_arena0 = arenaMark();
	const size_t N_block = N_bimBlock ? N_bimBlock : N_BIMBLOCK;
	const size_t N_pg = (size_t)sysconf(_SC_PAGESIZE);
	size_t N_done = 0;
	bool B_ok = true;
	N_lines = N_kept = 0;
	for (size_t N_at = 0; B_ok && N_at < N_size;) {
		/* the block: whole lines from N_at on, the file's last line whole
		 * with or without its line end; offsets of 32 bits within it */
		const char* p0 = Sp_file + N_at;
		size_t N_use = std::min(N_block, N_size - N_at);
		if (N_at + N_use < N_size) {
			const char* Sp_nl = (const char*)memchr(p0 + N_use - 1, '\n', N_size - N_at - N_use + 1);
			N_use = Sp_nl ? (size_t)(Sp_nl - p0) + 1 : N_size - N_at;
		}
		if (N_use > UINT32_MAX || memchr(p0, '\0', N_use)) { B_ok = false; break; }
		J.Sp_blk = p0;
		/* the parts, each ending after a line end (small blocks in one) */
		uint32_t N_p = N_use < ((size_t)256 << 10) && !N_bimBlock ? 1 : (uint32_t)N_thr;
		const char* Sp = p0;
		const char* Sp_end = p0 + N_use;
		for (uint32_t k = 0; k < N_p; k++) {
			const char* q = k + 1 == N_p ? Sp_end : p0 + N_use * (k + 1) / N_p;
			if (q < Sp) q = Sp;
			if (q < Sp_end && q > p0 && q[-1] != '\n') {
				const char* Sp_nl = (const char*)memchr(q, '\n', (size_t)(Sp_end - q));
				q = Sp_nl ? Sp_nl + 1 : Sp_end;
			}
			Xa_part[k].p0 = Sp;
			Xa_part[k].p1 = q;
			Sp = q;
		}
		/* (the first block of several: the list's capacity past its
		 * records, which the records of every block then fill) */
		J.N_pop = 0;
		if (N_p > 1 && N_p == Xa_part.size() && !N_at) {
			J.Sp_pop = (char*)(Xa_vrt.data() + Xa_vrt.size());
			J.N_pop = (Xa_vrt.capacity() - Xa_vrt.size()) * sizeof(xVariant);
		}
		if (N_p > 1) runRanges(N_p, bimPartRange, &J);
		else bimPartRange(0, 0, 1, &J);
		/* the records, in file order */
		for (uint32_t k = 0; k < N_p && B_ok; k++) {
			xBimPart& P = Xa_part[k];
			if (P.B_fault) { B_ok = false; break; }
			if (P.B_alleles >= 0) {
				if (B_alleles < 0) B_alleles = P.B_alleles;
				else if (B_alleles != P.B_alleles) { B_ok = false; break; }
			}
			if (P.X_un.N_cnt) {
				if (!X_unplaced.N_cnt) {
					X_unplaced.S_first = P.X_un.S_first;
					X_unplaced.N_line = N_lines + P.X_un.N_line;
				}
				X_unplaced.N_cnt += P.X_un.N_cnt;
			}
			if (P.X_neg.N_cnt) {
				if (!X_negPos.N_cnt) X_negPos.S_first = P.X_neg.S_first;
				X_negPos.N_cnt += P.X_neg.N_cnt;
			}
			for (const xBimLine& L : P.Xa) {
				N_lines++;
				if (L.B_flags & BIML_SEEN) _markChrSeen(L.N_chr);
				if (L.B_flags & BIML_EXCL) {
					Ba_filtVrt.push_back(1);
					continue;
				}
				xVariant& X_v = Xa_vrt.emplace_back();
				X_v.N_chr = L.N_chr;
				X_v.S_name.assign(p0 + L.N_name, L.N_nameLen);
				X_v.R_gDist = L.R_gDist;
				X_v.N_pos = L.N_pos;
				X_v.al1 = L.al1;
				X_v.al2 = L.al2;
				if (J.B_indel) {
					/* both allele texts stored at once (one extras record) */
					if (!(L.B_flags & BIML_ALLELE)) X_v.setIndels("1", 1, "2", 1);
					else if (L.B_flags & BIML_TRANS) {
						std::string S_i1(p0 + L.N_a6, L.N_a6Len), S_i2(p0 + L.N_a5, L.N_a5Len);
						translateText(Na_acgt, S_i1, "Character [%c] in 1st indel on variant [%s] is not in --acgt",
							X_v.S_name.c_str());
						translateText(Na_acgt, S_i2, "Character [%c] in 2nd indel on variant [%s] is not in --acgt",
							X_v.S_name.c_str());
						X_v.setIndels(S_i1, S_i2);
					} else X_v.setIndels(p0 + L.N_a6, L.N_a6Len, p0 + L.N_a5, L.N_a5Len);
				}
				N_kept++;
				Ba_filtVrt.push_back(0);
				Ba_swapCode.push_back((L.B_flags & BIML_SWAP) ? 1 : 0);
			}
		}
		N_at += N_use;
		/* the pages read give their place back (the file stays cached) */
		size_t N_to = N_at / N_pg * N_pg;
		if (N_to > N_done) {
			madvise((void*)(Sp_file + N_done), N_to - N_done, MADV_DONTNEED);
			N_done = N_to;
		}
	}
	munmap(Vp_map, N_size);
	B_bimPoolTaken = B_ok;
	if (B_ok) return true;
	/* back to where the serial reader starts */
	Xa_vrt.clear();
	arenaRewind(X_arena0);
	Ba_filtVrt.clear();
	Ba_swapCode.clear();
	Ba_chrSeen = Ba_seen0;
	X_unplaced = xUnplaced();
	X_negPos = xNegPos();
	B_alleles = -1;
	N_lines = N_kept = 0;
	return false;
}

void cPlinkIO::_loadBED_BIM(const char* S_path)
{
	refuseUnrewindable(S_path);
	cStrFile C_bim(S_path, "BIM file");
	cLineReader C_rd(C_bim);
	std::string S_line;
	uint32_t N_lines = 0, N_kept = 0;
	std::vector<char> Ba_chosen;

	/* --varresize: a random subset of the lines (to the first empty one) */
	if (OPTION()->isAssigned("varresize") && OPT_REAL(varresize) > 0) {
		while (readLine(C_rd, S_line) && !S_line.empty()) N_lines++;
		C_bim.rewind();
		double R_x = OPT_REAL(varresize);
		uint32_t N_want = R_x >= 1 ? (uint32_t)R_x : (uint32_t)(R_x * N_lines + 0.5);
		if (N_want >= N_lines) {
			__notice(1, "_loadBED_BIM", "Dataset will not be resized, [%d] variants wanted from [%d]\n",
				(int)N_want, (int)N_lines);
		} else {
			Ba_chosen.assign(N_lines, 0);
			for (uint32_t k = 0; k < N_want; k++) {
				uint32_t N_d;
				do N_d = (uint32_t)rand() % N_lines; while (Ba_chosen[N_d]);
				Ba_chosen[N_d] = 1;
			}
		}
		N_lines = 0;
	}

	/* The variant list is sized once: growing it line by line would touch
	 * twice its memory */
	if (strcmp(S_path, ".")) {
		/* The line ends counted over the raw bytes (at least the number
		 * of lines the reader gives) */
		uint32_t N_cnt = 1;
		/* (a small buffer: each fresh 4 KiB page of it would cost a fault) */
		char Sa_blk[(size_t)32 << 10];
		int64_t N_got;
		while ((N_got = C_bim.read(Sa_blk, sizeof(Sa_blk))) > 0)
			for (const char* p = Sa_blk, *e = p + N_got; (p = (const char*)memchr(p, '\n', e - p)); p++)
				N_cnt++;
		C_bim.rewind();
		hugeReserve(Xa_vrt, N_cnt);
		Ba_filtVrt.reserve(N_cnt);
		Ba_swapCode.reserve(N_cnt);
	}

	int N_autoCnt = getChrLayout().N_auto;
	bool B_indel = OPT_ENABLED(indel) != 0;
	bool B_noGdist = OPTION()->isAssigned("nogdist");
	bool B_noPos = OPTION()->isAssigned("nopos");
	std::vector<char*> Sa_f;
	size_t N_need = 2 + (B_noGdist ? 0 : 1) + (B_noPos ? 0 : 1);
	/* Whether the file has allele columns, decided by its first line: a
	 * line without them in a file that has them (or the other way round)
	 * is a cut or damaged line, not a variant named "1"/"2" */
	int B_alleles = -1;
	/* Variants whose chromosome text names no chromosome of the species */
	xUnplaced X_unplaced;
	xNegPos X_negPos;
	char* S_ln;
	size_t N_len = 0;
	bool B_pool = _loadBED_BIMpool(S_path, N_lines, N_kept, B_alleles, X_unplaced, X_negPos);
	while (!B_pool && (S_ln = C_rd.next(&N_len))) {
		/* The file ends at its first empty line (or one that begins with
		 * CR); should variants follow it, the .bed size check says so */
		if (!N_len || S_ln[0] == '\r') {
			uint32_t N_after = 0;
			while ((S_ln = C_rd.next(&N_len))) if (N_len && !isBlank(S_ln)) N_after++;
			if (N_after)
				LOGwarn("_loadBED_BIM", "BIM file [%s] ends at its empty line [%d], the [%d] lines after it are not read\n",
					S_path, (int)N_lines + 1, (int)N_after);
			break;
		}
		N_lines++;
		if (isBlank(S_ln)) haltLine("_loadBED_BIM", "BIM file", S_path, "empty line", (int)N_lines);
		/* The sixth field is the rest of the line, whole */
		size_t N_f = splitFields(S_ln, Sa_f, N_need + 2);
		if (N_f < N_need)
			haltLine("_loadBED_BIM", "BIM file", S_path, "too few columns", (int)N_lines);
		size_t N_col = 0;
		/* The record is made in place at the end of the list (its memory
		 * reserved above is touched once) and taken back when excluded */
		xVariant& X_v = Xa_vrt.emplace_back();
		bool B_excl = false;

		/* Chromosome: a text the species does not know stays unplaced (-1),
		 * one that can name no chromosome at all is refused */
		X_v.N_chr = readChromText("_loadBED_BIM", "BIM file", S_path, Sa_f[N_col++], N_lines, X_unplaced);
		if (OPT_ENABLED(autoonly) && (X_v.N_chr == -1 || X_v.N_chr > N_autoCnt)) B_excl = true;
		if (OPT_ENABLED(sexonly) && (X_v.N_chr == -1 || X_v.N_chr <= N_autoCnt)) B_excl = true;
		/* Name */
		X_v.S_name = Sa_f[N_col++];
		if (!Ba_chosen.empty() && !Ba_chosen[N_lines - 1]) B_excl = true;
		/* Genetic distance: a real number, nothing else */
		if (!B_noGdist) {
			X_v.R_gDist = parseTextGdist("_loadBED_BIM", "BIM file", S_path, Sa_f[N_col++], N_lines);
		}
		/* Position: decimal digits, at most 2^31-1; a negative one leaves
		 * the variant out */
		if (!B_noPos) {
			int64_t N_p = parseTextPos("_loadBED_BIM", "BIM file", S_path, Sa_f[N_col++], X_v.S_name,
				N_lines, X_negPos);
			if (N_p < 0) B_excl = true;
			else X_v.N_pos = (uint32_t)N_p;
		}
		/* Range, distance, name-list and chromosome selections */
		if (!B_excl && _filterVariantPosition(X_v)) B_excl = true;

		/* Alleles: the fifth column, and the rest of the line as the sixth */
		char B_swap = 0;
		if (N_f == N_col + 1)
			haltLine("_loadBED_BIM", "BIM file", S_path, "only one allele column", (int)N_lines);
		bool B_has = N_f >= N_col + 2;
		if (B_alleles < 0) B_alleles = B_has;
		else if (B_has != (B_alleles == 1))
			haltLine("_loadBED_BIM", "BIM file", S_path,
				B_has ? "allele columns, which line 1 does not have" : "no allele columns, which line 1 has",
				(int)N_lines);
		bool B_trans = Na_acgt && (Sh_vrtSubset.empty() || Sh_vrtSubset.count(X_v.S_name));
		if (B_has) {
			const char* S_a5 = Sa_f[N_col];
			/* Sixth column and whatever follows it on the line */
			const char* S_a6 = Sa_f[N_col + 1];
			if (!B_indel) {
				if (S_a5[0] == '\0' || S_a5[1] != '\0' || S_a6[0] == '\0' || S_a6[1] != '\0') {
					__notice(1, "_loadBED_BIM", "Allele longer than one character in BIM file [%s]\n",
						S_path);
					__halt_format("_loadBED_BIM", CANT_GETINDEL_WO_INDEL, (int)N_lines);
				}
				char C5 = S_a5[0], C6 = S_a6[0];
				if (C5 == '0') { X_v.al1 = C6 == '0' ? 0 : C6; X_v.al2 = 0; }
				else if (C6 == '0') { X_v.al1 = C5; X_v.al2 = 0; B_swap = 1; }
				else { X_v.al1 = C6; X_v.al2 = C5; }
				if (B_trans && !B_excl) {
					if (X_v.al1)
						X_v.al1 = translate(Na_acgt, X_v.al1,
							"1st allele [code %d] in variant [%s] is not in --acgt", X_v.S_name.c_str());
					if (X_v.al2)
						X_v.al2 = translate(Na_acgt, X_v.al2,
							"2nd allele [code %d] in variant [%s] is not in --acgt", X_v.S_name.c_str());
				}
			} else {
				/* An allele text never holds a blank: a seventh column is
				 * not part of the second allele */
				if (strpbrk(S_a6, " \t"))
					haltLine("_loadBED_BIM", "BIM file", S_path, "more than six columns", (int)N_lines);
				/* The counted (second) allele is the fifth column, as for
				 * letters, so that the genotype codes stay consistent */
				X_v.setIndels(S_a6, S_a5);
				if (B_trans && !B_excl) {
					translateText(Na_acgt, X_v.S_indel1,
						"Character [%c] in 1st indel on variant [%s] is not in --acgt", X_v.S_name.c_str());
					translateText(Na_acgt, X_v.S_indel2,
						"Character [%c] in 2nd indel on variant [%s] is not in --acgt", X_v.S_name.c_str());
				}
				bool B_snv = X_v.S_indel1.size() == 1 && X_v.S_indel2.size() == 1 &&
					X_v.S_indel1 != "-" && X_v.S_indel2 != "-";
				if (OPT_ENABLED(snvonly) && !B_snv) B_excl = true;
				if (OPT_ENABLED(indelonly) && B_snv) B_excl = true;
			}
		} else {
			if (Na_acgt)
				haltLine("_loadBED_BIM", "BIM file", S_path, "no allele columns", (int)N_lines);
			if (B_indel) X_v.setIndels("1", "2");
			else { X_v.al1 = '1'; X_v.al2 = '2'; }
		}

		/* An excluded variant leaves only its flag */
		if (B_excl) {
			X_v.giveBackTexts();
			Xa_vrt.pop_back();
			Ba_filtVrt.push_back(1);
			continue;
		}
		N_kept++;
		Ba_filtVrt.push_back(0);
		Ba_swapCode.push_back(B_swap);
	}
	if (B_alleles == 0)
		LOGwarn("_loadBED_BIM", "BIM file [%s] has no allele columns, the alleles are named [1] and [2]\n", S_path);
	reportUnplaced("_loadBED_BIM", X_unplaced);
	reportNegativePos("_loadBED_BIM", "BIM file", S_path, X_negPos);
	if (!N_lines) haltNoVariant("_loadBED_BIM", "BIM file", S_path, "no variant line");
	N_variantOrig = N_lines;
	N_variant = N_kept;
	__notice(1, "_loadBED_BIM", "Variant loaded [BIM format] [%d/%d] chosen\n", (int)N_kept, (int)N_lines);
}

/* ---------------------------------------------------------------- FAM */

void cPlinkIO::_loadBED_FAM(const char* S_path)
{
	refuseUnrewindable(S_path);
	cStrFile C_fam(S_path, "FAM file");
	cLineReader C_rd(C_fam);
	char* S_ln;
	size_t N_need = (X_pedCols.B_nofid || OPTION()->isAssigned("sepid") ? 1 : 2) +
		(X_pedCols.B_noparent ? 0 : 2) + (X_pedCols.B_nosex ? 0 : 1);

	/* First pass: registration; the record of each line is kept for the
	 * second pass (records stay where they are in the registry; only
	 * --filmf erases some, and then each line's record is looked up again
	 * by its key, kept for that case alone) */
	const bool B_erasing = OPT_ENABLED(filmf) != 0;
	std::vector<xSample*> Xv_rec;
	uint32_t N_lines = 0;
	/* Whether line 1 has a phenotype column: every line must agree, since a
	 * line without one among lines with one (a field lost in an edit) would
	 * read as a missing phenotype without a word */
	bool B_firstPheno = false;
	while ((S_ln = C_rd.next())) {
		N_lines++;
		if (isBlank(S_ln))
			haltLine("_loadBED_FAM", "FAM file", S_path, "empty line", (int)N_lines);
		size_t N_cols = countFields(S_ln);
		if (N_cols < N_need)
			haltLine("_loadBED_FAM", "FAM file", S_path, "too few columns", (int)N_lines);
		if (N_lines == 1) B_firstPheno = N_cols > N_need;
		else if (!X_pedCols.B_nopheno && (N_cols > N_need) != B_firstPheno)
			haltLine("_loadBED_FAM", "FAM file", S_path, B_firstPheno ?
				"no phenotype column, which line 1 has" : "a phenotype column, which line 1 has not", (int)N_lines);
		xSample* Xp_s = _loadRealTimeFamData(S_ln, N_sampOrig, S_path, N_lines);
		if (B_erasing) Sa_famKey.push_back(sampleKey(Xp_s->S_FIID, Xp_s->S_IID));
		Xv_rec.push_back(Xp_s);
		N_sampOrig++;
	}
	if (!N_lines) haltNoSample("_loadBED_FAM", "FAM file", S_path, "no sample line");

	/* Parents settled, buffers made */
	C_fam.rewind();
	_registMissingFounder();
	_initMemories(0);

	/* Second pass: data order, founders, phenotype */
	int N_case = OPTION()->N_phenoCase, N_ctrl = OPTION()->N_phenoCtrl;
	const char* S_misPheno = OPT_STRING(mispheno) ? OPT_STRING(mispheno) : "-9";
	bool B_warned = false;
	uint32_t N_zero = 0, N_j = 0, N_wide = 0, N_wideLine = 0;
	size_t N_wideCols = 0;
	N_founder = 0;
	for (uint32_t N_l = 0; N_l < N_lines; N_l++) {
		if (!(S_ln = C_rd.next()))
			__halt_format("_loadBED_FAM", INVL_EOF_LINE, "FAM file", S_path, (int)N_lines, (int)N_l + 1);
		std::string S_fid, S_iid;
		char* Sp_next = loadFIDIID(S_ln, S_fid, S_iid, X_pedCols.B_nofid);
		if (!X_pedCols.B_noparent) {
			cutField(Sp_next, &Sp_next);
			cutField(Sp_next, &Sp_next);
		}
		if (!X_pedCols.B_nosex && Sp_next) cutField(Sp_next, &Sp_next);
		xSample* Xp_s = Xv_rec[N_l];
		if (B_erasing) {
			auto X_it = Xm_sampleReg.find(Sa_famKey[N_l]);
			if (X_it == Xm_sampleReg.end()) continue;	/* erased by --filmf */
			Xp_s = &X_it->second;
		}
		if (Xp_s->B_isMissing) {
			Xp_s->N_idx = -1;
			continue;
		}
		/* A kept sample: its row, founder flag */
		if (!Xp_s->Xp_pat && !Xp_s->Xp_mat) { Ba_isFounder[N_j] = 1; N_founder++; }
		else Ba_isFounder[N_j] = 0;
		Xp_s->N_idx = (int32_t)N_j;
		Xa_sample.push_back(Xp_s);
		/* Phenotype */
		double& R_p = Ra_pheno[0][N_j];
		if (X_pedCols.B_nopheno) R_p = KORVAN_NA_REAL;
		else if (!Sp_next) {
			if (!B_warned)
				LOGwarn("_loadBED_FAM",
					"No phenotype column found, the phenotype will be NA unless alternative phenotype is provided!\n");
			B_warned = true;
		} else {
			char* S_ph = cutField(Sp_next, &Sp_next);
			/* Columns after the phenotype (GEMMA keeps further traits
			 * there) are not read: counted for one warning */
			if (Sp_next && !isBlank(Sp_next)) {
				size_t N_c = N_need + 1 + countFields(Sp_next);
				if (!N_wide++) N_wideLine = N_l + 1;
				if (N_c > N_wideCols) N_wideCols = N_c;
			}
			char* Sp_end = NULL;
			double R_v = qz_str2dbl(S_ph, &Sp_end);
			/* a number beyond any double ("1e999") is no phenotype: the
			 * conversion would cap it at the largest one */
			bool B_finite = isFiniteReal(S_ph);
			/* the missing texts first: "." and "-" would convert to 0 */
			if (isMissingPhenoText(S_ph, S_misPheno)) R_p = KORVAN_NA_REAL;
			else if (!*Sp_end && (R_v == N_case || R_v == N_ctrl)) R_p = R_v;
			else if (*Sp_end || !*S_ph || !B_finite)
				__halt_format("_loadBED_FAM", INVL_FILE_INVALID_DESC, "FAM file", S_path, "phenotype",
					S_ph, (int)N_l + 1);
			else {
				R_p = R_v;
				Ba_isContPheno[0] = 1;
				if (!strcmp(S_ph, "0")) N_zero++;
			}
		}
		N_j++;
		if (N_j % 100 == 0) __notice(0, NULL, "%d samples retrieved\r", (int)N_j);
	}
	if (N_zero) {
		LOGwarn("_loadBED_FAM", "This file could be coded 0/1 but not assumed that. Please check it!\n");
		__notice(1, "_loadBED_FAM", "        ( 0 found %d times )\n", (int)N_zero);
	}
	if (N_wide)
		LOGwarn("_loadBED_FAM", "FAM file [%s] has columns after the phenotype column (up to [%d] columns, "
			"[%u] lines, the first line [%u]): columns [%d] on are not read. To use them, give them as columns "
			"of a sample-variable file (--sampvar FILE with --pname or --cname; docs/input.md shows its "
			"format)\n", S_path, (int)N_wideCols, N_wide, N_wideLine, (int)N_need + 2);
	__notice(1, "_loadBED_FAM", "Sample loaded [FAM format] [%d/%d] chosen\n", (int)N_sample, (int)N_lines);
	if (X_pedCols.B_nopheno) {
		/* No phenotype at all: the matrix made for row 0 goes */
		deallocMatrix(Ra_pheno, N_pheno, (void*)1);
		Ra_pheno = NULL;
		N_pheno = 0;
	}
}

/* ---------------------------------------------------------------- BED */

void cPlinkIO::_sampleTest(xSample* Xp_s, uint32_t N_idx, uint32_t N_miss)
{
	Xp_s->N_missGeno = N_miss;
	if (N_miss) Xp_s->B_isComplete = -1;
	uint32_t K = N_variant;
	/* Y is no part of the calls of a sample that is not male (as in PLINK):
	 * its Y variants count neither as its calls nor as its missing ones */
	if (N_yFor != (int64_t)N_variant) {
		Na_yVrt.clear();
		for (uint32_t j = 0; j < N_variant && j < Xa_vrt.size(); j++)
			if (chrKindOf(Xa_vrt[j].N_chr) == CHRK_Y) Na_yVrt.push_back(j);
		N_yFor = N_variant;
	}
	if (!Na_yVrt.empty() && Xp_s->N_sex != 1) {
		N_miss -= std::min(N_miss, rowMissingAt(this, N_idx, Na_yVrt));
		K -= (uint32_t)Na_yVrt.size();
	}
	/* With no variant kept there is nothing to judge a sample by */
	int N_why = sampleRateExcluded(N_miss, K, true);
	if (N_why == SRATE_RANGE && !Ba_filtSamp[N_idx]) N_filtGind++;
	if (N_why && !Ba_filtSamp[N_idx]) {
		Ba_filtSamp[N_idx] = 1;
		N_filtSample++;
	}
}

/* Two-bit entry to genotype code: 00 two copies of the fifth-column allele,
 * 01 missing, 10 one copy, 11 none */
struct xBedLut {
	uint32_t	Na_code[256];	/* four codes, entry 0 in the lowest byte */
	uint8_t		Na_miss[256];	/* bit i set when entry i is missing */
	explicit xBedLut(bool B_swap) {
		const uint8_t Na_c[4] = { (uint8_t)(B_swap ? 0 : 2), KORVAN_MISGENO, 1,
			(uint8_t)(B_swap ? 2 : 0) };
		for (int x = 0; x < 256; x++) {
			uint32_t N_v = 0;
			uint8_t N_m = 0;
			for (int i = 0; i < 4; i++) {
				int e = (x >> (2 * i)) & 3;
				N_v |= (uint32_t)Na_c[e] << (8 * i);
				if (e == 1) N_m |= (uint8_t)(1 << i);
			}
			Na_code[x] = N_v;
			Na_miss[x] = N_m;
		}
	}
};

static const size_t N_BEDCHUNK = (size_t)16 << 20;

/* Read buffer of the .bed chunks: an anonymous mapping on huge pages where
 * the system offers them (fresh small pages cost a fault each) */
struct xBlockBuf {
	uint8_t*	Na;
	size_t		N_sz;
	explicit xBlockBuf(size_t N_want) : N_sz(N_want ? N_want : 1) {
		void* Vp = mmap(NULL, N_sz, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		if (Vp == MAP_FAILED)
			__halt_format("loadBED_single", FAIL_MEMALLOC, (int)N_sz, KORVAN_SRCNAME, __LINE__);
#ifdef MADV_HUGEPAGE
		madvise(Vp, N_sz, MADV_HUGEPAGE);
#endif
		Na = (uint8_t*)Vp;
	}
	~xBlockBuf() { munmap(Na, N_sz); }
	xBlockBuf(const xBlockBuf&) = delete;
	xBlockBuf& operator=(const xBlockBuf&) = delete;
};


/* One decoding job: a chunk of .bed blocks read into memory, decoded by
 * the pool threads, each over its own range of samples (its own rows of
 * the genotype matrix and its own missing counters), so the result does
 * not depend on the thread count */
struct xBedJob {
	const uint8_t*		Na_buf;		/* the chunk */
	size_t				N_blk;		/* bytes per block */
	char				B_vrtMajor;
	/* variant-major: kept blocks of the chunk and their columns */
	const uint32_t*		Na_pos;
	const uint32_t*		Na_col;
	size_t				N_kept;
	/* sample-major: rows of the chunk's blocks (-1 excluded) */
	const int32_t*		Na_blkRow;
	uint32_t			N_blocks;
	uint32_t			N_fileVrt;
	const int32_t*		Na_vCol;	/* file variant -> column, -1 excluded */
	bool				B_allVrt;
	/* common */
	uint8_t**			Na_data;
	const int32_t*		Na_sRow;	/* file sample -> row, -1 excluded */
	const char*			Ba_kState;	/* per byte group: 0 no sample kept, 1 some,
									 * 2 all four (on consecutive rows) */
	uint32_t			N_fileSamp;
	bool				B_allSamp;
	const char*			Ba_swap;	/* per column */
	bool				B_anySwap;
	uint32_t*			Na_sampMiss;	/* per row */
	std::vector<std::vector<uint32_t>>*	Xa_vMiss;	/* per thread, per column */
	uint64_t*			Na_missTot;		/* per thread */
	uint32_t			N_units;		/* byte groups or blocks to share */
};

static const xBedLut& lutPlain() { static const xBedLut X(false); return X; }
static const xBedLut& lutSwap() { static const xBedLut X(true); return X; }

/* Codes of one 2-bit field of sixteen input bytes: y holds the field (0-3)
 * in the low bits of each byte.  00 -> 2, 10 -> 1, 11 -> 0, 01 -> missing
 * (247); under a swap mask (0xFF bytes) 00 -> 0 and 11 -> 2.  The missing
 * mask goes to *Xp_miss */
static inline __m128i fieldCodes(__m128i y, __m128i X_swap, bool B_swap, __m128i* Xp_miss)
{
	const __m128i X_one = _mm_set1_epi8(1), X_two = _mm_set1_epi8(2);
	/* c = b0 + b1: 0, 1 (one copy or missing) or 2 copies of the other allele */
	__m128i c = _mm_add_epi8(_mm_and_si128(y, X_one), _mm_and_si128(_mm_srli_epi16(y, 1), X_one));
	__m128i g = _mm_sub_epi8(X_two, c);
	if (B_swap) g = _mm_or_si128(_mm_and_si128(X_swap, c), _mm_andnot_si128(X_swap, g));
	__m128i m = _mm_cmpeq_epi8(y, X_one);
	*Xp_miss = m;
	return _mm_or_si128(g, _mm_and_si128(m, _mm_set1_epi8((char)KORVAN_MISGENO)));
}

/* AVX2 decode where the processor has it */
static bool B_bedAvx2 = __builtin_cpu_supports("avx2");

void setBedDecodeAvx2(bool B_on)
{
	B_bedAvx2 = B_on && __builtin_cpu_supports("avx2");
}

/* Missing counts of one step of N_c columns from [t0 + t] on, for the
 * sixteen samples of the byte groups k..k+3: Na_mm[r] has bit j set when
 * the genotype of sample row r at column t + j is missing */
static inline __attribute__((always_inline)) void stepMissing(const xBedJob& X, size_t k, size_t t0,
	size_t t, const uint32_t* Na_mm, std::vector<uint32_t>& Na_vm, uint64_t& N_tot)
{
	for (int r = 0; r < 16; r++) {
		uint32_t N_m = Na_mm[r];
		if (!N_m) continue;
		int32_t N_row = X.Na_sRow[4 * (k + r / 4)] + r % 4;
		uint32_t N_c = (uint32_t)__builtin_popcount(N_m);
		X.Na_sampMiss[N_row] += N_c;
		N_tot += N_c;
		for (; N_m; N_m &= N_m - 1) Na_vm[X.Na_col[t0 + t + (size_t)__builtin_ctz(N_m)]]++;
	}
}

/* The four-byte words (sixteen samples) of the N columns from [t] on, and
 * their swap masks (0xFF for a swapped column; false when none is) */
static inline __attribute__((always_inline)) void stepWords(const xBedJob& X, const uint8_t* Na_in,
	size_t t, int N, uint32_t* w)
{
	const uint32_t* Nq = X.Na_pos + t;
	for (int j = 0; j < N; j++) memcpy(&w[j], Na_in + Nq[j], 4);
}

static inline __attribute__((always_inline)) bool stepSwaps(const xBedJob& X, size_t t, int N,
	uint8_t* Na_sw)
{
	bool B_sw = false;
	for (int j = 0; j < N; j++) {
		Na_sw[j] = X.Ba_swap[X.Na_col[t + j]] ? 0xFF : 0;
		B_sw = B_sw || Na_sw[j];
	}
	return B_sw;
}

/* Sixteen columns from [t0 + t] on: the four-byte words of sixteen variants
 * are transposed into four vectors of sixteen bytes (one per byte group),
 * whose four fields each give sixteen consecutive cells of one sample row,
 * written to the tile (B_stream) or to the rows; false when none is
 * missing, else the missing masks in Na_mm */
static inline __attribute__((always_inline)) bool step16(const xBedJob& X, const uint8_t* Na_in,
	size_t t0, size_t t, uint8_t* const* Na_r, uint8_t (*Na_tile)[64], bool B_stream, uint32_t* Na_mm)
{
	const __m128i X_0 = _mm_setzero_si128(), X_3 = _mm_set1_epi8(3);
	uint32_t w[16];
	stepWords(X, Na_in, t0 + t, 16, w);
	__m128i W0 = _mm_setr_epi32((int)w[0], (int)w[1], (int)w[2], (int)w[3]);
	__m128i W1 = _mm_setr_epi32((int)w[4], (int)w[5], (int)w[6], (int)w[7]);
	__m128i W2 = _mm_setr_epi32((int)w[8], (int)w[9], (int)w[10], (int)w[11]);
	__m128i W3 = _mm_setr_epi32((int)w[12], (int)w[13], (int)w[14], (int)w[15]);
	__m128i a = _mm_unpacklo_epi8(W0, W1), b = _mm_unpackhi_epi8(W0, W1);
	__m128i c = _mm_unpacklo_epi8(W2, W3), d = _mm_unpackhi_epi8(W2, W3);
	__m128i e = _mm_unpacklo_epi8(a, b), f = _mm_unpackhi_epi8(a, b);
	__m128i g = _mm_unpacklo_epi8(c, d), h = _mm_unpackhi_epi8(c, d);
	__m128i i0 = _mm_unpacklo_epi8(e, f), j0 = _mm_unpackhi_epi8(e, f);
	__m128i k0 = _mm_unpacklo_epi8(g, h), l0 = _mm_unpackhi_epi8(g, h);
	__m128i V[4] = { _mm_unpacklo_epi64(i0, k0), _mm_unpackhi_epi64(i0, k0),
		_mm_unpacklo_epi64(j0, l0), _mm_unpackhi_epi64(j0, l0) };
	/* Per-variant swap mask of the sixteen columns */
	bool B_sw = false;
	__m128i X_sw = X_0;
	if (X.B_anySwap) {
		alignas(16) uint8_t Na_sw[16];
		B_sw = stepSwaps(X, t0 + t, 16, Na_sw);
		X_sw = _mm_load_si128((const __m128i*)Na_sw);
	}
	__m128i X_anyMiss = X_0;
	__m128i Xa_miss[16];
	for (int q = 0; q < 4; q++)
		for (int i = 0; i < 4; i++) {
			__m128i y = _mm_and_si128(_mm_srli_epi16(V[q], 2 * i), X_3);
			__m128i X_g = fieldCodes(y, X_sw, B_sw, &Xa_miss[4 * q + i]);
			X_anyMiss = _mm_or_si128(X_anyMiss, Xa_miss[4 * q + i]);
			if (B_stream) _mm_store_si128((__m128i*)(Na_tile[4 * q + i] + t), X_g);
			else _mm_storeu_si128((__m128i*)(Na_r[4 * q + i] + t), X_g);
		}
	if (!_mm_movemask_epi8(X_anyMiss)) return false;
	for (int r = 0; r < 16; r++) Na_mm[r] = (uint32_t)_mm_movemask_epi8(Xa_miss[r]);
	return true;
}

/* Columns [t, N_t) of the tile, one sample group at a time through the
 * table */
static inline __attribute__((always_inline)) void stepCells(const xBedJob& X, const uint8_t* Na_in,
	size_t k, size_t t0, size_t t, size_t N_t, uint8_t* const* Na_r, std::vector<uint32_t>& Na_vm,
	uint64_t& N_tot)
{
	for (; t < N_t; t++) {
		uint32_t N_c = X.Na_col[t0 + t];
		const xBedLut& X_l = X.Ba_swap[N_c] ? lutSwap() : lutPlain();
		for (int q = 0; q < 4; q++) {
			uint8_t x = Na_in[X.Na_pos[t0 + t] + q];
			uint32_t N_code = X_l.Na_code[x];
			for (int i = 0; i < 4; i++) {
				Na_r[4 * q + i][t] = (uint8_t)(N_code >> (8 * i));
				if (X_l.Na_miss[x] & (1 << i)) {
					X.Na_sampMiss[X.Na_sRow[4 * (k + q)] + i]++;
					Na_vm[N_c]++;
					N_tot++;
				}
			}
		}
	}
}

/* The sixteen rows of the byte groups k..k+3 from the tile's first column */
static inline __attribute__((always_inline)) void tileRows(const xBedJob& X, size_t k, size_t t0,
	uint8_t** Na_r)
{
	uint32_t c0 = X.Na_col[t0];
	for (int q = 0; q < 4; q++) {
		int32_t N_r = X.Na_sRow[4 * (k + q)];
		for (int i = 0; i < 4; i++) Na_r[4 * q + i] = X.Na_data[N_r + i] + c0;
	}
}

/* Sixteen samples (the byte groups k..k+3, all kept) x the tile's columns
 * [t0, t0 + N_t), sixteen columns a step.  With B_stream the tile is a
 * whole aligned cache line of every row: it is made in a buffer first and
 * then streamed out line by line with non-temporal stores (sixteen rows
 * written piecewise at once would need more write-combining buffers than
 * a core has) */
KORVAN_POPCNT_CLONES
static void decodeVrt16(const xBedJob& X, size_t k, size_t t0, size_t N_t, bool B_stream,
	std::vector<uint32_t>& Na_vm, uint64_t& N_tot)
{
	const uint8_t* Na_in = X.Na_buf + k;
	uint8_t* Na_r[16];
	tileRows(X, k, t0, Na_r);
	alignas(64) uint8_t Na_tile[16][64];
	uint32_t Na_mm[16];
	size_t t = 0;
	for (; t + 16 <= N_t; t += 16)
		if (step16(X, Na_in, t0, t, Na_r, Na_tile, B_stream, Na_mm))
			stepMissing(X, k, t0, t, Na_mm, Na_vm, N_tot);
	if (B_stream)
		for (int r = 0; r < 16; r++) {
			const __m128i* Xp_s = (const __m128i*)Na_tile[r];
			__m128i* Xp_d = (__m128i*)Na_r[r];
			_mm_stream_si128(Xp_d, _mm_load_si128(Xp_s));
			_mm_stream_si128(Xp_d + 1, _mm_load_si128(Xp_s + 1));
			_mm_stream_si128(Xp_d + 2, _mm_load_si128(Xp_s + 2));
			_mm_stream_si128(Xp_d + 3, _mm_load_si128(Xp_s + 3));
		}
	stepCells(X, Na_in, k, t0, t, N_t, Na_r, Na_vm, N_tot);
}

/* The same with AVX2, thirty-two columns a step: the two 128-bit lanes
 * hold columns t..t+15 and t+16..t+31 and go through the very byte
 * operations of step16, so the cells are the same */
__attribute__((target("avx2")))
static void decodeVrt16Avx2(const xBedJob& X, size_t k, size_t t0, size_t N_t, bool B_stream,
	std::vector<uint32_t>& Na_vm, uint64_t& N_tot)
{
	const uint8_t* Na_in = X.Na_buf + k;
	uint8_t* Na_r[16];
	tileRows(X, k, t0, Na_r);
	alignas(64) uint8_t Na_tile[16][64];
	uint32_t Na_mm[16];
	const __m256i X_0 = _mm256_setzero_si256(), X_1 = _mm256_set1_epi8(1), X_2 = _mm256_set1_epi8(2);
	const __m256i X_3 = _mm256_set1_epi8(3), X_mis = _mm256_set1_epi8((char)KORVAN_MISGENO);
	size_t t = 0;
	for (; t + 32 <= N_t; t += 32) {
		uint32_t w[32];
		stepWords(X, Na_in, t0 + t, 32, w);
		__m256i W0 = _mm256_setr_epi32((int)w[0], (int)w[1], (int)w[2], (int)w[3],
			(int)w[16], (int)w[17], (int)w[18], (int)w[19]);
		__m256i W1 = _mm256_setr_epi32((int)w[4], (int)w[5], (int)w[6], (int)w[7],
			(int)w[20], (int)w[21], (int)w[22], (int)w[23]);
		__m256i W2 = _mm256_setr_epi32((int)w[8], (int)w[9], (int)w[10], (int)w[11],
			(int)w[24], (int)w[25], (int)w[26], (int)w[27]);
		__m256i W3 = _mm256_setr_epi32((int)w[12], (int)w[13], (int)w[14], (int)w[15],
			(int)w[28], (int)w[29], (int)w[30], (int)w[31]);
		__m256i a = _mm256_unpacklo_epi8(W0, W1), b = _mm256_unpackhi_epi8(W0, W1);
		__m256i c = _mm256_unpacklo_epi8(W2, W3), d = _mm256_unpackhi_epi8(W2, W3);
		__m256i e = _mm256_unpacklo_epi8(a, b), f = _mm256_unpackhi_epi8(a, b);
		__m256i g = _mm256_unpacklo_epi8(c, d), h = _mm256_unpackhi_epi8(c, d);
		__m256i i0 = _mm256_unpacklo_epi8(e, f), j0 = _mm256_unpackhi_epi8(e, f);
		__m256i k0 = _mm256_unpacklo_epi8(g, h), l0 = _mm256_unpackhi_epi8(g, h);
		__m256i V[4] = { _mm256_unpacklo_epi64(i0, k0), _mm256_unpackhi_epi64(i0, k0),
			_mm256_unpacklo_epi64(j0, l0), _mm256_unpackhi_epi64(j0, l0) };
		bool B_sw = false;
		__m256i X_sw = X_0;
		if (X.B_anySwap) {
			alignas(32) uint8_t Na_sw[32];
			B_sw = stepSwaps(X, t0 + t, 32, Na_sw);
			X_sw = _mm256_load_si256((const __m256i*)Na_sw);
		}
		__m256i X_anyMiss = X_0;
		__m256i Xa_miss[16];
		for (int q = 0; q < 4; q++)
			for (int i = 0; i < 4; i++) {
				__m256i y = _mm256_and_si256(_mm256_srli_epi16(V[q], 2 * i), X_3);
				/* fieldCodes on both lanes */
				__m256i cc = _mm256_add_epi8(_mm256_and_si256(y, X_1),
					_mm256_and_si256(_mm256_srli_epi16(y, 1), X_1));
				__m256i gg = _mm256_sub_epi8(X_2, cc);
				if (B_sw) gg = _mm256_or_si256(_mm256_and_si256(X_sw, cc), _mm256_andnot_si256(X_sw, gg));
				__m256i m = _mm256_cmpeq_epi8(y, X_1);
				Xa_miss[4 * q + i] = m;
				__m256i X_g = _mm256_or_si256(gg, _mm256_and_si256(m, X_mis));
				X_anyMiss = _mm256_or_si256(X_anyMiss, m);
				if (B_stream) _mm256_store_si256((__m256i*)(Na_tile[4 * q + i] + t), X_g);
				else _mm256_storeu_si256((__m256i*)(Na_r[4 * q + i] + t), X_g);
			}
		if (!_mm256_movemask_epi8(X_anyMiss)) continue;
		for (int r = 0; r < 16; r++) Na_mm[r] = (uint32_t)_mm256_movemask_epi8(Xa_miss[r]);
		stepMissing(X, k, t0, t, Na_mm, Na_vm, N_tot);
	}
	for (; t + 16 <= N_t; t += 16)
		if (step16(X, Na_in, t0, t, Na_r, Na_tile, B_stream, Na_mm))
			stepMissing(X, k, t0, t, Na_mm, Na_vm, N_tot);
	if (B_stream)
		for (int r = 0; r < 16; r++) {
			const __m256i* Xp_s = (const __m256i*)Na_tile[r];
			__m256i* Xp_d = (__m256i*)Na_r[r];
			_mm256_stream_si256(Xp_d, _mm256_load_si256(Xp_s));
			_mm256_stream_si256(Xp_d + 1, _mm256_load_si256(Xp_s + 1));
		}
	stepCells(X, Na_in, k, t0, t, N_t, Na_r, Na_vm, N_tot);
}

/* One byte group k (some of its samples excluded, or the padded last
 * byte) x the tile's columns [t0, t0 + N_t), cell by cell */
static void decodeVrtGroup(const xBedJob& X, size_t k, size_t t0, size_t N_t,
	std::vector<uint32_t>& Na_vm, uint64_t& N_tot)
{
	const uint8_t* Na_in = X.Na_buf + k;
	for (size_t t = t0; t < t0 + N_t; t++) {
		uint8_t x = Na_in[X.Na_pos[t]];
		uint32_t c = X.Na_col[t];
		const xBedLut& X_l = X.Ba_swap[c] ? lutSwap() : lutPlain();
		uint32_t N_code = X_l.Na_code[x];
		for (int i = 0; i < 4; i++) {
			size_t s = 4 * k + i;
			if (s >= X.N_fileSamp) break;
			int32_t r = X.Na_sRow[s];
			if (r < 0) continue;
			X.Na_data[r][c] = (uint8_t)(N_code >> (8 * i));
			if (X_l.Na_miss[x] & (1 << i)) {
				X.Na_sampMiss[r]++;
				Na_vm[c]++;
				N_tot++;
			}
		}
	}
}

/* Variant-major: the thread decodes the byte groups [k0, k1) (samples 4k0
 * to 4k1-1, its own rows) of every kept block of the chunk.  The kept
 * columns of a chunk are consecutive; they are cut into tiles at the
 * multiples of 64, so that a whole tile is one cache line of each row,
 * written at once with non-temporal stores (the matrix is far larger than
 * the caches and is not read back during the load); sixteen samples at a
 * time where four byte groups are wholly kept */
static void decodeVrtMajor(const xBedJob& X, uint32_t k0, uint32_t k1, std::vector<uint32_t>& Na_vm,
	uint64_t& N_tot)
{
	bool B_avx2 = B_bedAvx2;
	size_t N_c0 = X.Na_col[0];
	for (size_t t0 = 0; t0 < X.N_kept; ) {
		size_t N_c = N_c0 + t0;
		size_t N_t = std::min<size_t>(64 - N_c % 64, X.N_kept - t0);
		bool B_line = N_t == 64;
		for (size_t k = k0; k < k1; ) {
			if (k + 4 <= k1 && X.Ba_kState[k] == 2 && X.Ba_kState[k + 1] == 2 &&
				X.Ba_kState[k + 2] == 2 && X.Ba_kState[k + 3] == 2) {
				if (B_avx2) decodeVrt16Avx2(X, k, t0, N_t, B_line, Na_vm, N_tot);
				else decodeVrt16(X, k, t0, N_t, B_line, Na_vm, N_tot);
				k += 4;
				continue;
			}
			if (X.Ba_kState[k]) decodeVrtGroup(X, k, t0, N_t, Na_vm, N_tot);
			k++;
		}
		t0 += N_t;
	}
	_mm_sfence();
}

/* Sample-major: the thread decodes the blocks [b0, b1) of the chunk, one
 * whole sample row each */
static void decodeSampMajor(const xBedJob& X, uint32_t b0, uint32_t b1, std::vector<uint32_t>& Na_vm,
	uint64_t& N_tot)
{
	const xBedLut& X_lut = lutPlain();
	const xBedLut& X_sw = lutSwap();
	size_t V = X.N_fileVrt, N_full = V / 4;
	for (uint32_t ss = b0; ss < b1; ss++) {
		int32_t r = X.Na_blkRow[ss];
		if (r < 0) continue;
		const uint8_t* Na_blk = X.Na_buf + (size_t)ss * X.N_blk;
		uint8_t* Na_row = X.Na_data[r];
		uint32_t N_miss = 0;
		if (X.B_allVrt) {
			/* Sixteen input bytes at a time: the four fields of each give
			 * four vectors of codes, interleaved back into variant order
			 * and written as one whole cache line of the row */
			size_t k = 0;
			const __m128i X_3 = _mm_set1_epi8(3), X_0 = _mm_setzero_si128();
			for (; k + 16 <= N_full; k += 16) {
				__m128i x = _mm_loadu_si128((const __m128i*)(Na_blk + k));
				__m128i c[4], m[4];
				for (int i = 0; i < 4; i++)
					c[i] = fieldCodes(_mm_and_si128(_mm_srli_epi16(x, 2 * i), X_3), X_0, false, &m[i]);
				__m128i p0 = _mm_unpacklo_epi8(c[0], c[1]), p1 = _mm_unpackhi_epi8(c[0], c[1]);
				__m128i q0 = _mm_unpacklo_epi8(c[2], c[3]), q1 = _mm_unpackhi_epi8(c[2], c[3]);
				__m128i* Xp_o = (__m128i*)(Na_row + 4 * k);
				_mm_stream_si128(Xp_o, _mm_unpacklo_epi16(p0, q0));
				_mm_stream_si128(Xp_o + 1, _mm_unpackhi_epi16(p0, q0));
				_mm_stream_si128(Xp_o + 2, _mm_unpacklo_epi16(p1, q1));
				_mm_stream_si128(Xp_o + 3, _mm_unpackhi_epi16(p1, q1));
				__m128i X_any = _mm_or_si128(_mm_or_si128(m[0], m[1]), _mm_or_si128(m[2], m[3]));
				if (!_mm_movemask_epi8(X_any)) continue;
				for (size_t kk = k; kk < k + 16; kk++) {
					uint8_t N_m = X_lut.Na_miss[Na_blk[kk]];
					for (int i = 0; i < 4; i++)
						if (N_m & (1 << i)) { Na_vm[4 * kk + i]++; N_miss++; }
				}
			}
			for (; k < N_full; k++) {
				uint8_t x = Na_blk[k];
				memcpy(Na_row + 4 * k, &X_lut.Na_code[x], 4);
				if (X_lut.Na_miss[x]) {
					uint8_t m = X_lut.Na_miss[x];
					for (int i = 0; i < 4; i++)
						if (m & (1 << i)) { Na_vm[4 * k + i]++; N_miss++; }
				}
			}
		}
		for (size_t k = X.B_allVrt ? N_full : 0; k < X.N_blk; k++) {
			uint8_t x = Na_blk[k];
			for (int i = 0; i < 4; i++) {
				size_t v = 4 * k + i;
				if (v >= V) break;
				int32_t c = X.Na_vCol[v];
				if (c < 0) continue;
				const xBedLut& X_l = X.Ba_swap[c] ? X_sw : X_lut;
				Na_row[c] = (uint8_t)(X_l.Na_code[x] >> (8 * i));
				if (X_l.Na_miss[x] & (1 << i)) { Na_vm[c]++; N_miss++; }
			}
		}
		X.Na_sampMiss[r] = N_miss;
		N_tot += N_miss;
	}
	_mm_sfence();
}

/* The decode of one thread's byte groups (variant-major) or blocks
 * (sample-major) of the chunk, with its own missing counters */
static void decodeRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xBedJob* Xp = (xBedJob*)Vp;
	std::vector<uint32_t>& Na_vm = (*Xp->Xa_vMiss)[N_thr];
	uint64_t& N_tot = Xp->Na_missTot[N_thr];
	if (Xp->B_vrtMajor) decodeVrtMajor(*Xp, N_s, N_e, Na_vm, N_tot);
	else decodeSampMajor(*Xp, N_s, N_e, Na_vm, N_tot);
}

/* First touch of the genotype matrix: each thread maps the pages of its
 * own share of the block (one write per 4 KiB page; a huge page is
 * cleared by its first touch), so the kernel clears them in parallel and
 * the decode that follows takes no page fault */
struct xTouch {
	uint8_t*	Na_base;
	size_t		N_size;
};

static void touchPages(int, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xTouch* Xp = (xTouch*)Vp;
	for (size_t p = (size_t)N_s * 4096; p < (size_t)N_e * 4096 && p < Xp->N_size; p += 4096)
		((volatile uint8_t*)Xp->Na_base)[p] = 0;
}

/* The .bed mapped read-only when it is a regular file whose first bytes
 * are the ones the stream read (so not compressed): the decode then reads
 * the page cache directly, on every pool thread at once, instead of the
 * main thread copying each chunk into a buffer while the pool waits */
/* Whether a path names a regular file: the .bed is opened a second time
 * (mapped) only then, since opening a FIFO again waits for a writer that
 * never comes; any other .bed is read once, through its stream */
static bool isRegularPath(const char* S_path)
{
	struct stat X_st;
	return stat(S_path, &X_st) == 0 && S_ISREG(X_st.st_mode);
}

struct xBedMap {
	const uint8_t*	Na;
	size_t			N_sz;
	size_t			N_done;		/* bytes [0, N_done) unmapped again */
	xBedMap(const char* S_path, const uint8_t* Na_hdr) : Na(NULL), N_sz(0), N_done(0) {
		if (!isRegularPath(S_path)) return;
		int N_fd = ::open(S_path, O_RDONLY);
		if (N_fd < 0) return;
		struct stat X_st;
		if (fstat(N_fd, &X_st) == 0 && S_ISREG(X_st.st_mode) && X_st.st_size >= 3) {
			void* Vp = mmap(NULL, (size_t)X_st.st_size, PROT_READ, MAP_SHARED, N_fd, 0);
			if (Vp != MAP_FAILED) {
				if (memcmp(Vp, Na_hdr, 3) == 0) {
					Na = (const uint8_t*)Vp;
					N_sz = (size_t)X_st.st_size;
#ifdef MADV_WILLNEED
					madvise(Vp, N_sz, MADV_WILLNEED);
#endif
				} else munmap(Vp, (size_t)X_st.st_size);
			}
		}
		::close(N_fd);
	}
	~xBedMap() { if (Na) munmap((void*)Na, N_sz); }
	/* Unmaps the whole pages before byte N_end, which the decode has
	 * read: the file stays in the page cache, but the process no longer
	 * counts it beside the matrix */
	void release(size_t N_end) {
		size_t N_pg = (size_t)sysconf(_SC_PAGESIZE);
		size_t N_to = N_end / N_pg * N_pg;
		if (N_to > N_done) {
			madvise((void*)(Na + N_done), N_to - N_done, MADV_DONTNEED);
			N_done = N_to;
		}
	}
	xBedMap(const xBedMap&) = delete;
	xBedMap& operator=(const xBedMap&) = delete;
};

/* A .bed shorter than its .bim and .fam say */
[[noreturn]] static void haltShortBed(const char* S_path, uint64_t N_end, uint64_t N_expect,
	uint32_t V, uint32_t S)
{
	__notice(1, "loadBED_single", "BED file [%s] ends at byte [%llu], expected [%llu] bytes\n",
		S_path, (unsigned long long)N_end, (unsigned long long)N_expect);
	__halt_format("loadBED_single", INVL_BEDSIZE, "smaller", (int)V, (int)S);
}

static void readExact(cStrFile& C_bed, uint8_t* Na_buf, size_t N_sz, const char* S_path,
	uint64_t N_offset, uint64_t N_expect, uint32_t V, uint32_t S)
{
	size_t N_got = 0;
	while (N_got < N_sz) {
		int64_t N_r = C_bed.read((void*)(Na_buf + N_got), N_sz - N_got);
		if (N_r <= 0) break;
		N_got += (size_t)N_r;
	}
	if (N_got < N_sz) haltShortBed(S_path, N_offset + N_got, N_expect, V, S);
}

uint64_t cPlinkIO::loadBED_single(cStrFile& C_bed, const char* S_path, char B_vrtMajor,
	uint32_t* Na_missCnt, std::vector<char>& Ba_sampFlt, std::vector<char>& Ba_vrtFlt,
	uint32_t V, uint32_t S)
{
	N_missGeno = 0;
	uint64_t N_skipped = 0;
	uint32_t K = N_variant;

	/* Kept counts first: the whole-file packed load needs no index tables
	 * (each a fresh page every 1,024 entries) */
	uint32_t N_ks = 0, N_kv = 0;
	for (uint32_t s = 0; s < S; s++) N_ks += !Ba_sampFlt[s];
	for (uint32_t v = 0; v < V; v++) N_kv += !Ba_vrtFlt[v];
	bool B_anySwap = false;
	for (char c : Ba_swapCode) if (c) { B_anySwap = true; break; }

	size_t b = B_vrtMajor ? ((size_t)S + 3) / 4 : ((size_t)V + 3) / 4;
	uint32_t N_blocks = B_vrtMajor ? V : S;
	uint64_t N_expect = 3 + (uint64_t)N_blocks * b;
	size_t N_chunk = b ? N_BEDCHUNK / b : N_blocks;
	if (N_chunk < 1) N_chunk = 1;
	if (N_chunk > N_blocks) N_chunk = N_blocks;
	/* Straight from the mapped file where it can be mapped, else through
	 * a buffer; the stream is then moved past the blocks, so the check
	 * that nothing follows them reads on from there */
	const uint8_t Na_hdr[3] = { 0x6C, 0x1B, (uint8_t)(B_vrtMajor ? 1 : 0) };

	/* A run of the quality-control tables alone over a whole variant-major
	 * file keeps the packed genotypes instead of the matrix, unless a
	 * sample is left without any genotype (the resize that removes it
	 * needs the matrix); a run that reads its genotypes through the
	 * variant blocks alone, or none after the finalisation, keeps them
	 * packed too, the kept ones repacked out of the mapping when the
	 * reader selected some */
	bool B_tables = N_ks == S && N_kv == V && packedTablesAllowed();
	bool B_blocks = !B_tables && N_ks && N_kv && packedBlocksAllowed();
	bool B_packed = B_vrtMajor && N_sample == N_ks && K == N_kv && S && V && (B_tables || B_blocks);
	auto keptPacked = [&]() {
		for (uint32_t N_b0 = 0; N_b0 < N_blocks; N_b0 += (uint32_t)N_chunk) {
			uint32_t N_cb = (uint32_t)std::min<size_t>(N_chunk, N_blocks - N_b0);
			for (uint32_t v = 0; v < N_cb; v++) N_skipped += Ba_vrtFlt[N_b0 + v] ? S : S - N_ks;
			__notice(0, NULL, "%d/%d variants retrieved (%u genotypes of left-out samples or variants skipped)\r", (int)(N_b0 + N_cb), (int)V,
				(unsigned)N_skipped);
		}
		C_bed.seek(N_expect, SEEK_SET);
		_freeGenoMatrix();
		return N_skipped;
	};
	/* Every sample and variant kept: the mapping is the store, but the
	 * counts read the file in large chunks (reading the mapping costs a
	 * page fault per few 4 KiB pages, and each is slow on a virtual
	 * machine) */
	if (B_packed && N_ks == S && N_kv == V && _readPacked(S_path, Na_hdr, b, N_expect, Na_missCnt, B_blocks))
		return keptPacked();

	/* File index -> kept index */
	std::vector<int32_t> Na_sRow(S), Na_vCol(V);
	for (uint32_t s = 0, N_r = 0; s < S; s++) Na_sRow[s] = Ba_sampFlt[s] ? -1 : (int32_t)N_r++;
	for (uint32_t v = 0, N_c = 0; v < V; v++) Na_vCol[v] = Ba_vrtFlt[v] ? -1 : (int32_t)N_c++;
	/* Every sample kept, some variants left out: the same, the store a view
	 * of the kept variants in the mapped file (a --merge joins whole
	 * stores: it takes the kept ones repacked, below) */
	if (B_packed && N_ks == S && !OPTION()->isAssigned("merge") &&
		_readPacked(S_path, Na_hdr, b, N_expect, Na_missCnt, B_blocks, &Na_vCol))
		return keptPacked();

	int N_thr = WORKER()->getThreadCount();
	if (N_thr < 1) N_thr = 1;
	/* The decode's missing counters: per thread and variant, per thread,
	 * per sample (made below, when the matrix is decoded) */
	std::vector<std::vector<uint32_t>> Xa_vMiss;
	std::vector<uint64_t> Na_tot;
	std::vector<uint32_t> Na_sampMiss;

	xBedJob X_job;
	memset((void*)&X_job, 0, sizeof(X_job));
	X_job.B_vrtMajor = B_vrtMajor;
	X_job.Na_data = Na_data;
	X_job.Na_sRow = Na_sRow.data();
	X_job.N_fileSamp = S;
	X_job.N_fileVrt = V;
	X_job.Na_vCol = Na_vCol.data();
	X_job.B_allSamp = N_ks == S;
	std::vector<char> Ba_kState((S + 3) / 4 + 1, 0);
	for (uint32_t s = 0; s < S; s++) {
		size_t k = s / 4;
		if (Na_sRow[s] >= 0) Ba_kState[k] = 1;
	}
	for (size_t k = 0; 4 * k + 3 < S; k++) {
		bool B_all = true;
		for (int i = 0; i < 4; i++) if (Na_sRow[4 * k + i] < 0) B_all = false;
		if (B_all) Ba_kState[k] = 2;
	}
	X_job.Ba_kState = Ba_kState.data();
	X_job.B_allVrt = N_kv == V && !B_anySwap;
	X_job.Ba_swap = Ba_swapCode.data();
	X_job.B_anySwap = B_anySwap;
	X_job.Xa_vMiss = &Xa_vMiss;

	xBedMap X_map(S_path, Na_hdr);
	if (X_map.Na && X_map.N_sz < N_expect) haltShortBed(S_path, X_map.N_sz, N_expect, V, S);
	if (X_map.Na && B_packed && (N_ks != S || N_kv != V) &&
		_loadPacked(X_map.Na + 3, b, Na_missCnt, Na_sRow, Na_vCol, B_blocks)) {
		if (!Xp_packed->Na_own) {
			Xp_packed->Vp_map = (void*)X_map.Na;
			Xp_packed->N_map = X_map.N_sz;
			X_map.Na = NULL;
		}
		return keptPacked();
	}

	Xa_vMiss.assign(N_thr, std::vector<uint32_t>(K, 0));
	Na_tot.assign(N_thr, 0);
	Na_sampMiss.assign(N_sample + 1, 0);
	X_job.Na_sampMiss = Na_sampMiss.data();
	X_job.Na_missTot = Na_tot.data();
	if (Na_dataBlock && N_dataBlock) {
		xTouch X_t = { Na_dataBlock, N_dataBlock };
		runRanges((uint32_t)((N_dataBlock + 4095) / 4096), touchPages, &X_t);
	}
	xBlockBuf X_buf(X_map.Na ? 1 : N_chunk * b + 1);
	uint8_t* Na_bufp = X_buf.Na;
	std::vector<uint32_t> Na_pos, Na_col;
	if (B_vrtMajor) { Na_pos.reserve(N_chunk); Na_col.reserve(N_chunk); }
	std::vector<int32_t> Na_blkRow;
	X_job.N_blk = b;
	X_job.Na_buf = Na_bufp;
	uint64_t N_offset = 3;
	for (uint32_t N_b0 = 0; N_b0 < N_blocks; N_b0 += (uint32_t)N_chunk) {
		uint32_t N_cb = (uint32_t)std::min<size_t>(N_chunk, N_blocks - N_b0);
		if (X_map.Na) X_job.Na_buf = X_map.Na + N_offset;
		else readExact(C_bed, Na_bufp, (size_t)N_cb * b, S_path, N_offset, N_expect, V, S);
		N_offset += (uint64_t)N_cb * b;
		if (B_vrtMajor) {
			Na_pos.clear();
			Na_col.clear();
			for (uint32_t v = 0; v < N_cb; v++) {
				int32_t N_c = Na_vCol[N_b0 + v];
				if (N_c < 0) { N_skipped += S; continue; }
				Na_pos.push_back(v * (uint32_t)b);
				Na_col.push_back((uint32_t)N_c);
				N_skipped += S - N_ks;
			}
			if (Na_pos.empty()) continue;
			X_job.Na_pos = Na_pos.data();
			X_job.Na_col = Na_col.data();
			X_job.N_kept = Na_pos.size();
			X_job.N_units = (uint32_t)b;
		} else {
			Na_blkRow.assign(N_cb, -1);
			for (uint32_t ss = 0; ss < N_cb; ss++) {
				Na_blkRow[ss] = Na_sRow[N_b0 + ss];
				if (Na_blkRow[ss] < 0) N_skipped += K;
			}
			X_job.Na_blkRow = Na_blkRow.data();
			X_job.N_blocks = N_cb;
			X_job.N_units = N_cb;
		}
		runRanges(X_job.N_units, decodeRange, &X_job);
		if (X_map.Na) X_map.release((size_t)N_offset);
		if (B_vrtMajor)
			__notice(0, NULL, "%d/%d variants retrieved (%u genotypes of left-out samples or variants skipped)\r", (int)(N_b0 + N_cb), (int)V,
				(unsigned)N_skipped);
		else
			__notice(0, NULL, "[%d/%d] samples retrieved\r", (int)(N_b0 + N_cb), (int)S);
	}

	if (X_map.Na) C_bed.seek(N_expect, SEEK_SET);

	/* Missing counts: per variant summed over the threads in thread order */
	for (int t = 0; t < N_thr; t++) {
		N_missGeno += Na_tot[t];
		const std::vector<uint32_t>& Na_vm = Xa_vMiss[t];
		for (uint32_t c = 0; c < K; c++) Xa_vrt[c].N_nmiss += Na_vm[c];
	}
	if (B_vrtMajor)
		for (uint32_t i = 0; i < N_sample; i++) Na_missCnt[i] = Na_sampMiss[i];
	else
		for (uint32_t i = 0; i < N_sample; i++) _sampleTest(Xa_sample[i], i, Na_sampMiss[i]);
	return N_skipped;
}

bool cPlinkIO::_loadPacked(const uint8_t* Na_first, size_t N_blk, uint32_t* Na_missCnt,
	const std::vector<int32_t>& Na_sRow, const std::vector<int32_t>& Na_vCol, bool B_blocks)
{
	uint32_t S = (uint32_t)Na_sRow.size(), V = (uint32_t)Na_vCol.size();
	xPackedGeno* Xp = new xPackedGeno;
	if (S == N_sample && V == N_variant) {
		Xp->Na = Na_first;
		Xp->N_blk = N_blk;
		Xp->N_samp = N_sample;
		Xp->N_vrt = N_variant;
		Xp->Ba_swap.assign(Ba_swapCode.begin(), Ba_swapCode.end());
		Xp->Ba_swap.resize(N_variant, 0);
	} else {
		/* The whole file seen packed (swap flags by file variant), its kept
		 * samples and variants copied out in kept order */
		xPackedGeno X_file;
		X_file.Na = Na_first;
		X_file.N_blk = N_blk;
		X_file.N_samp = S;
		X_file.N_vrt = V;
		/* the mapping whose pages the copy gives back as it passes them
		 * (the caller unmaps it) */
		X_file.Vp_map = (void*)(Na_first - 3);
		X_file.N_map = 3 + (size_t)V * N_blk;
		X_file.Ba_swap.assign(V, 0);
		std::vector<int32_t> Na_samp(N_sample);
		std::vector<uint32_t> Na_vrt(N_variant);
		for (uint32_t s = 0; s < S; s++) if (Na_sRow[s] >= 0) Na_samp[Na_sRow[s]] = (int32_t)s;
		for (uint32_t v = 0; v < V; v++)
			if (Na_vCol[v] >= 0) {
				Na_vrt[Na_vCol[v]] = v;
				X_file.Ba_swap[v] = (size_t)Na_vCol[v] < Ba_swapCode.size() ? Ba_swapCode[Na_vCol[v]] : 0;
			}
		delete Xp;
		/* the counts made as the kept samples are gathered */
		std::vector<uint32_t> Na_v(4 * (size_t)N_variant);
		Xp = packedSubset(X_file, Na_samp.data(), N_sample, Na_vrt.data(), N_variant, true, (size_t)16 << 20,
			Na_v.data());
		X_file.Na = NULL;
		X_file.Vp_map = NULL;
		return _keepPacked(Xp, Na_v, Na_missCnt, B_blocks);
	}
	std::vector<uint32_t> Na_v(4 * (size_t)N_variant);
	packedVariantCountsAll(*Xp, Na_v.data());
	return _keepPacked(Xp, Na_v, Na_missCnt, B_blocks);
}

/* The file read and counted by the pool threads, each over its own
 * variants (the kept ones, Na_vIdx[k] the file variant of kept variant k,
 * or every one without an index), and the missing calls of every sample
 * counted from the same reads */
struct xPackedRead {
	const xPackedGeno*	Xp;
	int					N_fd;
	uint32_t*			Na_cnt;		/* 4 per variant */
	uint64_t			N_short;	/* the smallest end of a short read, else -1 */
	size_t				N_bufSz;	/* bytes read at a time */
	std::vector<std::vector<uint32_t>>*	Xa_sMiss;	/* per thread: missing calls per sample */
};

/* Adds the missing calls (fields 01) of the N_v variants of bytes Na_b
 * (N_blk each) to Na_miss, a sample each; the variants are those whose
 * counts (4 each) hold missing calls */
static void addSampleMissing(const uint8_t* Na_b, size_t N_blk, uint32_t N_v, const uint32_t* Na_cnt,
	uint32_t* Na_miss)
{
	const size_t N_w = N_blk / 8;
	for (uint32_t t = 0; t < N_v; t++) {
		if (!Na_cnt[4 * (size_t)t + 3]) continue;
		const uint8_t* Na_v = Na_b + (size_t)t * N_blk;
		for (size_t w = 0; w <= N_w; w++) {
			uint64_t x = 0;
			size_t N_at = 8 * w;
			if (N_at >= N_blk) break;
			memcpy(&x, Na_v + N_at, std::min<size_t>(8, N_blk - N_at));
			/* the low bit of every field 01 (the fields past the last sample
			 * are 00) */
			uint64_t m = x & ~(x >> 1) & 0x5555555555555555ULL;
			while (m) {
				uint32_t N_bit = (uint32_t)__builtin_ctzll(m);
				Na_miss[32 * w + N_bit / 2]++;
				m &= m - 1;
			}
		}
	}
}

static void packedReadRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xPackedRead& X = *(xPackedRead*)Vp;
	const xPackedGeno& P = *X.Xp;
	size_t N_blk = P.N_blk;
	uint32_t N_step = (uint32_t)std::max<size_t>(1, X.N_bufSz / N_blk);
	N_step = std::min(N_step, N_e - N_s);
	std::vector<uint32_t>& Na_miss = (*X.Xa_sMiss)[N_thr];
	Na_miss.assign(4 * N_blk + 64, 0);
	/* (not cleared: the reads write it) */
	std::unique_ptr<uint8_t[]> Na_buf(new uint8_t[(size_t)N_step * N_blk]);
	xPackedGeno X_view;
	X_view.Na = Na_buf.get();
	X_view.N_blk = N_blk;
	X_view.N_samp = P.N_samp;
	for (uint32_t v0 = N_s; v0 < N_e;) {
		/* a run of kept variants that lie one after another in the file */
		uint32_t v1 = v0 + 1;
		if (P.isView())
			while (v1 < N_e && v1 - v0 < N_step && P.Na_vIdx[v1] == P.Na_vIdx[v1 - 1] + 1) v1++;
		else v1 = std::min(N_e, v0 + N_step);
		size_t N_off = (size_t)(P.isView() ? P.Na_vIdx[v0] : v0) * N_blk, N_len = (size_t)(v1 - v0) * N_blk;
		size_t N_got = 0;
		while (N_got < N_len) {
			ssize_t N_r = pread(X.N_fd, Na_buf.get() + N_got, N_len - N_got, (off_t)(3 + N_off + N_got));
			if (N_r < 0 && errno == EINTR) continue;
			if (N_r <= 0) {
				/* the file shrank since its size was taken */
				uint64_t N_end = 3 + N_off + N_got, N_cur = __atomic_load_n(&X.N_short, __ATOMIC_RELAXED);
				while (N_end < N_cur && !__atomic_compare_exchange_n(&X.N_short, &N_cur, N_end, false,
					__ATOMIC_RELAXED, __ATOMIC_RELAXED)) {}
				X_view.Na = NULL;
				return;
			}
			N_got += (size_t)N_r;
		}
		X_view.N_vrt = v1 - v0;
		X_view.Ba_swap.assign(P.Ba_swap.begin() + v0, P.Ba_swap.begin() + v1);
		uint32_t* Na_c = X.Na_cnt + 4 * (size_t)v0;
		packedVariantCounts(X_view, NULL, 0, v1 - v0, Na_c);
		addSampleMissing(Na_buf.get(), N_blk, v1 - v0, Na_c, Na_miss.data());
		v0 = v1;
	}
	X_view.Na = NULL;
}

bool cPlinkIO::_readPacked(const char* S_path, const uint8_t* Na_hdr, size_t N_blk, uint64_t N_expect,
	uint32_t* Na_missCnt, bool B_blocks, const std::vector<int32_t>* Na_vCol)
{
	if (!isRegularPath(S_path)) return false;
	int N_fd = ::open(S_path, O_RDONLY | O_CLOEXEC);
	if (N_fd < 0) return false;
	struct stat X_st;
	uint8_t Na_h[3];
	if (fstat(N_fd, &X_st) || !S_ISREG(X_st.st_mode) || pread(N_fd, Na_h, 3, 0) != 3 || memcmp(Na_h, Na_hdr, 3)) {
		::close(N_fd);
		return false;
	}
	uint32_t V = Na_vCol ? (uint32_t)Na_vCol->size() : N_variant;
	if ((uint64_t)X_st.st_size < N_expect) {
		::close(N_fd);
		haltShortBed(S_path, (uint64_t)X_st.st_size, N_expect, V, N_sample);
	}
	/* The store is the file mapped, which costs nothing until it is read */
	void* Vp = mmap(NULL, (size_t)X_st.st_size, PROT_READ, MAP_SHARED, N_fd, 0);
	if (Vp == MAP_FAILED) {
		::close(N_fd);
		return false;
	}
	xPackedGeno* Xp = new xPackedGeno;
	Xp->Vp_map = Vp;
	Xp->N_map = (size_t)X_st.st_size;
	Xp->Na = (const uint8_t*)Vp + 3;
	Xp->N_blk = N_blk;
	Xp->N_samp = N_sample;
	Xp->N_vrt = N_variant;
	/* A selection of the variants: the store is a view of the kept ones
	 * in the mapped file */
	if (Na_vCol) {
		Xp->Na_vIdx.resize(N_variant);
		for (uint32_t v = 0; v < V; v++)
			if ((*Na_vCol)[v] >= 0) Xp->Na_vIdx[(*Na_vCol)[v]] = v;
	}
	Xp->Ba_swap.assign(Ba_swapCode.begin(), Ba_swapCode.end());
	Xp->Ba_swap.resize(N_variant, 0);
	/* The counts: each pool thread reads its own variants in chunks of
	 * about 256 KiB into a buffer of its own (fresh memory is slow to
	 * touch the first time) and counts each while it is in the cache.
	 * The counts lie on a huge page even where they fill less than one:
	 * their small pages would cost a fault each */
	std::vector<uint32_t> Na_v;
	hugeReserve(Na_v, std::max<size_t>(4 * (size_t)N_variant, ((size_t)1 << 20) / sizeof(uint32_t)));
	Na_v.resize(4 * (size_t)N_variant);
	int N_thr = WORKER()->getThreadCount() > 1 ? WORKER()->getThreadCount() : 1;
	std::vector<std::vector<uint32_t>> Xa_sMiss(N_thr);
	xPackedRead X = { Xp, N_fd, Na_v.data(), (uint64_t)-1, (size_t)256 << 10, &Xa_sMiss };
	/* (a small file is read faster by one thread than the pool's threads
	 * start on it, in chunks of 64 KiB: more reads, but fewer fresh pages) */
	if (N_blk * N_variant < ((size_t)16 << 20)) {
		X.N_bufSz = (size_t)64 << 10;
		packedReadRange(0, 0, N_variant, &X);
	} else runRanges(N_variant, packedReadRange, &X);
	/* the store keeps the descriptor: a copy of its bytes reads them
	 * through it */
	Xp->N_fd = N_fd;
	if (X.N_short != (uint64_t)-1) {
		delete Xp;
		haltShortBed(S_path, X.N_short, N_expect, V, N_sample);
	}
	/* the samples' missing calls: the threads' integer counts added */
	std::vector<uint32_t> Na_sMiss(N_sample, 0);
	for (const std::vector<uint32_t>& Na_t : Xa_sMiss)
		for (uint32_t i = 0; i < N_sample && i < Na_t.size(); i++) Na_sMiss[i] += Na_t[i];
	return _keepPacked(Xp, Na_v, Na_missCnt, B_blocks, &Na_sMiss);
}

bool cPlinkIO::_keepPacked(xPackedGeno* Xp, std::vector<uint32_t>& Na_v, uint32_t* Na_missCnt,
	bool B_blocks, const std::vector<uint32_t>* Na_sMiss)
{
	uint64_t N_miss = 0;
	for (uint32_t j = 0; j < N_variant; j++) N_miss += Na_v[4 * (size_t)j + 3];
	/* The samples' missing counts (Na_missCnt holds zeros), all 0 without
	 * a missing genotype; counted from the store unless the reads that
	 * made Na_v counted them */
	if (N_miss) {
		std::vector<uint32_t> Na_s;
		if (Na_sMiss) Na_s = *Na_sMiss;
		else {
			std::vector<uint32_t> Na_c(4 * (size_t)N_sample, 0);
			packedSampleCounts(*Xp, NULL, Na_c.data());
			Na_s.resize(N_sample);
			for (uint32_t i = 0; i < N_sample; i++) Na_s[i] = Na_c[4 * (size_t)i + 3];
		}
		for (uint32_t i = 0; i < N_sample && !B_blocks; i++)
			if (Na_s[i] == N_variant && !OPT_ENABLED(nodata)) {
				delete Xp;
				return false;
			}
		for (uint32_t i = 0; i < N_sample; i++) Na_missCnt[i] = Na_s[i];
	}
	N_missGeno = N_miss;
	for (uint32_t j = 0; j < N_variant; j++) Xa_vrt[j].N_nmiss += Na_v[4 * (size_t)j + 3];
	packedKeepAllCounts(*Xp, std::move(Na_v));
	Xp_packed = Xp;
	notePackedTablesUsed();
	return true;
}

void cPlinkIO::_loadBED(const char* S_inPath)
{
	/* The .bed as given, else with ".bed" appended */
	std::string S_path(S_inPath);
	cStrFile C_bed(S_path.c_str(), "Binary PED file", 1, 1);
	if (C_bed.isFailed()) {
		S_path += ".bed";
		/* A compressed .bed beside the missing one is read when named */
		if (C_bed.open(S_path.c_str(), "Binary PED file", 1, 1)) {
			std::string S_gz = S_path + ".gz";
			struct stat X_st;
			if (stat(S_gz.c_str(), &X_st) == 0 && S_ISREG(X_st.st_mode)) {
				std::string S_hint = "[" + S_gz + "] is beside it: give --bed " + S_gz + " to read it";
				__halt_format_hint("_loadBED", S_hint.c_str(), FAIL_OPEN_FILEWITHDESC, "Binary PED file",
					S_path.c_str());
			}
			C_bed.open(S_path.c_str(), "Binary PED file", 0, 1);
		}
	}

	/* Companion files */
	bool B_stdin = S_path == ".";
	std::string S_bim, S_fam;
	if (X_comp.B_bim) {
		S_bim = X_comp.S_bim;
		__notice(1, "_loadBED", "Using alternative BIM file for BED loading [%s]\n", S_bim.c_str());
	} else if (B_stdin)
		__halt_format("_loadBED", CANT_DO_WO_SOMEOPT, "BED loading from STDIN", "--bim and --fam");
	else {
		std::vector<char> S_buf(S_path.size() + 16);
		otherExt(S_path.c_str(), "bim", S_buf.data(), S_buf.size());
		S_bim = S_buf.data();
	}
	if (X_comp.B_fam) {
		S_fam = X_comp.S_fam;
		__notice(1, "_loadBED", "Use alternative FAM file [%s] instead of expected fam file [%s.fam]\n",
			S_fam.c_str(), S_path.c_str());
	} else if (B_stdin)
		__halt_format("_loadBED", CANT_DO_WO_SOMEOPT, "BED loading from STDIN", "--bim and --fam");
	else {
		std::vector<char> S_buf(S_path.size() + 16);
		otherExt(S_path.c_str(), "fam", S_buf.data(), S_buf.size());
		S_fam = S_buf.data();
	}

	_loadBED_BIM(S_bim.c_str());
	_loadBED_FAM(S_fam.c_str());

	/* File-order flags aside (moved, not copied), kept-order flags anew */
	std::vector<char> Ba_sampFlt(std::move(Ba_filtSamp)), Ba_vrtFlt(std::move(Ba_filtVrt));
	uint32_t S = (uint32_t)Ba_sampFlt.size(), V = (uint32_t)Ba_vrtFlt.size();
	Ba_filtSamp.assign(N_sample, 0);
	Ba_filtVrt.assign(N_variant, 0);

	/* Header: a fault in it names the file (the messages of the codes do
	 * not) and how many of the three signature bytes it holds */
	uint8_t Na_hdr[3];
	auto H_sigWhere = [&](int N_have) {
		std::string S_w = "BED file [" + S_path + "], " + (N_have < 3 ? "which holds only [" +
			std::to_string(N_have) + "] bytes" : std::string("whose first bytes are no BED signature")) +
			"; a BED file begins with the 3 bytes 0x6C 0x1B and 0x01 (variant-major) or 0x00 (sample-major)";
		haltContext(S_w.c_str());
	};
	if (C_bed.read((void*)Na_hdr, 1) != 1) {
		H_sigWhere(0);
		__halt_format("_loadBED_header", INVL_BEDSIGNATURE);
	}
	if (Na_hdr[0] != 0x6C) {
		__notice(1, "_loadBED_header", "BED file [%s] byte 0 is [0x%02X], expected [0x6C]\n",
			S_path.c_str(), Na_hdr[0]);
		H_sigWhere(3);
		__halt_format("_loadBED_header", INVL_BEDVERSION);
	}
	if (C_bed.read((void*)(Na_hdr + 1), 1) != 1) {
		H_sigWhere(1);
		__halt_format("_loadBED_header", FAIL_READ_BEDSIG);
	}
	if (Na_hdr[1] != 0x1B) {
		__notice(1, "_loadBED_header", "BED file [%s] byte 1 is [0x%02X], expected [0x1B]\n",
			S_path.c_str(), Na_hdr[1]);
		H_sigWhere(3);
		__halt_format("_loadBED_header", INVL_BEDVERSION);
	}
	if (C_bed.read((void*)(Na_hdr + 2), 1) != 1) {
		H_sigWhere(2);
		__halt_format("_loadBED_header", FAIL_READ_BEDSIG);
	}
	/* Only the two modes exist: any other value is a file of another kind
	 * or version, whose genotypes would be read as garbage */
	if (Na_hdr[2] > 1) {
		__notice(1, "_loadBED_header",
			"BED file [%s] byte 2 is [0x%02X], expected [0x01] (variant-major) or [0x00] (sample-major)\n",
			S_path.c_str(), Na_hdr[2]);
		H_sigWhere(3);
		__halt_format("_loadBED_header", INVL_BEDVERSION);
	}
	char B_vrtMajor = Na_hdr[2] & 1;
	__notice(1, "_loadBED_header", B_vrtMajor ? "BED file v1.00, variant-major mode\n" :
		"BED file v1.00, individual-major mode\n");
	std::vector<uint32_t> Na_missCnt(B_vrtMajor ? N_sample + 1 : 1, 0);

	uint64_t N_skip = loadBED_single(C_bed, S_path.c_str(), B_vrtMajor, Na_missCnt.data(),
		Ba_sampFlt, Ba_vrtFlt, V, S);

	/* Nothing may follow the last block */
	uint8_t N_extra;
	if (C_bed.read((void*)&N_extra, 1) == 1) {
		size_t b = B_vrtMajor ? ((size_t)S + 3) / 4 : ((size_t)V + 3) / 4;
		__notice(1, "_loadBED", "BED file [%s] is longer than the expected [%llu] bytes\n",
			S_path.c_str(), (unsigned long long)(3 + (uint64_t)(B_vrtMajor ? V : S) * b));
		__halt_format("_loadBED", INVL_BEDSIZE, "larger", (int)V, (int)S);
	}
	C_bed.close();
	__notice(1, "_loadBED", "Genotype loaded [BED format] [%u genotypes of left-out samples or variants skipped]\n", (unsigned)N_skip);

	/* Variant-major: the genotyping-rate test once every count is known */
	if (B_vrtMajor) {
		for (uint32_t i = 0; i < N_sample; i++)
			_sampleTest(Xa_sample[i], i, Na_missCnt[i]);
		__notice(1, "_loadBED", "%d samples filtered by genotyping rate filtering\n", (int)N_filtSample);
	}
}

} // namespace PRAXEL
