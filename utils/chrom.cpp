// Chromosome coding by species layout, and DNA sequence pieces.
#include "utils/chrom.h"
#include "utils/message.h"
#include "utils/host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace PRAXEL {

struct xSpecies {
	const char*	S_name;
	int32_t		N_chr;
	int32_t		N_auto;
	const char*	S_letters;
};

/* Human: Y before the pseudo-autosomal XY (Z) so that codes match PLINK
 * filesets (23 X, 24 Y, 25 XY, 26 MT) */
static const xSpecies Xa_species[] = {
	{ "human",	26, 22, "XYZM" },
	{ "rice",	14, 12, "MC" },
	{ "mouse",	22, 19, "XYM" },
	{ "rat",	23, 20, "XYM" },
	{ "rabbit",	24, 21, "XYM" },
	{ "sheep",	29, 26, "XYM" },
	{ "cow",	32, 29, "XYM" },
	{ "horse",	34, 31, "XYM" },
	{ "dog",	41, 38, "XYM" },
	{ "pig",	21, 18, "XYM" },
};

bool chrLayoutOf(const char* S_species, xChrLayout& X_out)
{
	memset(&X_out, 0, sizeof(X_out));
	if (!S_species) S_species = "human";
	for (const xSpecies& X : Xa_species)
		if (!strcasecmp(X.S_name, S_species)) {
			X_out.N_chr		= X.N_chr;
			X_out.N_auto	= X.N_auto;
			strcpy(X_out.S_letters, X.S_letters);
			return true;
		}
	return false;
}

static xChrLayout		X_layout;
static std::once_flag	X_layoutOnce;

const xChrLayout& getChrLayout()
{
	std::call_once(X_layoutOnce, [] {
		const xUtilSettings& X = utilSettings();
		const char* S_sp = X.B_species ? X.S_species.c_str() : NULL;
		chrLayoutOf(S_sp, X_layout);
	});
	return X_layout;
}

bool setChrLayout(const char* S_species)
{
	std::call_once(X_layoutOnce, [] {});
	return chrLayoutOf(S_species, X_layout);
}

/* Drops a leading "chr", "Chr" or "CHR" */
static const char* skipChrPrefix(const char* S_chr)
{
	if (!strncmp(S_chr, "chr", 3) || !strncmp(S_chr, "Chr", 3) || !strncmp(S_chr, "CHR", 3))
		return S_chr + 3;
	return S_chr;
}

/* Code of a chromosome letter in the layout, or -1 */
static int letterCode(const xChrLayout& X_l, char C_letter)
{
	const char* Sp = strchr(X_l.S_letters, C_letter);
	if (!C_letter || !Sp) return -1;
	return X_l.N_auto + (int)(Sp - X_l.S_letters) + 1;
}

/* Length of the whole decimal number a text is (digits only, after an
 * optional minus sign), 0 when the text is anything else */
static size_t wholeNumberLength(const char* S)
{
	const char* p = S;
	if (*p == '-') p++;
	const char* S_dig = p;
	while (*p >= '0' && *p <= '9') p++;
	return p != S_dig && !*p ? (size_t)(p - S) : 0;
}

int getChr(const char* S_chr)
{
	const xChrLayout& X_l = getChrLayout();
	S_chr = skipChrPrefix(S_chr);
	/* Only a text that is wholly a number is read as one: "7_random" is a
	 * contig of its own, not chromosome 7 */
	size_t N_len = wholeNumberLength(S_chr);
	if (N_len) {
		if (S_chr[0] == '-' || N_len > 9) return -1;
		long N_val = strtol(S_chr, NULL, 10);
		return N_val >= 1 && N_val <= X_l.N_chr ? (int)N_val : -1;
	}

	/* Only a whole chromosome name maps to its letter: contigs such as
	 * chrY_KI270740v1_random, Y_random, MT_random or Mito lie on no
	 * chromosome of the layout */
	static const struct { const char* S_name; char C_letter; } Xa_names[] = {
		{ "X", 'X' }, { "XY", 'Z' }, { "Y", 'Y' }, { "M", 'M' }, { "MT", 'M' },
		{ "C", 'C' }, { "CH", 'C' },
	};
	for (const auto& X_n : Xa_names)
		if (!strcmp(S_chr, X_n.S_name)) return letterCode(X_l, X_n.C_letter);
	return -1;
}

bool isChrText(const char* S_chr, const char** Sp_why)
{
	static const char* S_badChar = "holds a character no sequence name may hold";
	if (Sp_why) *Sp_why = S_badChar;
	if (!S_chr || !*S_chr) return false;
	/* The characters a reference-sequence name may hold (those of the SAM
	 * and VCF formats): printable, none of the brackets, quotes, comma or
	 * backslash, not beginning with '*' or '=' */
	if (S_chr[0] == '*' || S_chr[0] == '=') return false;
	for (const char* p = S_chr; *p; p++) {
		unsigned char C = (unsigned char)*p;
		if (C <= 0x20 || C >= 0x7F || strchr("\\,\"'`()[]{}<>", C)) return false;
	}
	/* A whole number is a chromosome number: one beyond the layout names no
	 * chromosome of the species, and a negative one no chromosome at all
	 * (0 is the unplaced code) */
	const char* S = skipChrPrefix(S_chr);
	size_t N_len = wholeNumberLength(S);
	if (N_len) {
		if (S[0] == '-') {
			if (Sp_why) *Sp_why = "is a negative number, which is no chromosome code (0 is the code of an unplaced variant)";
			return false;
		}
		if (Sp_why) *Sp_why = "is a number beyond the chromosome codes of the species (see --species)";
		if (N_len > 9) return false;
		long N_val = strtol(S, NULL, 10);
		return N_val == 0 || N_val <= getChrLayout().N_chr;
	}
	/* A number of another form ("17.5", "1e3", "0x1A", "+5") is neither a
	 * chromosome code nor a sequence name: reading its leading digits would
	 * place its variants on a chromosome the file does not name */
	if ((*S >= '0' && *S <= '9') || ((*S == '-' || *S == '+' || *S == '.') && S[1] >= '0' && S[1] <= '9') ||
		((*S == '-' || *S == '+') && S[1] == '.' && S[2] >= '0' && S[2] <= '9')) {
		char* Sp_end = NULL;
		strtod(S, &Sp_end);
		if (Sp_end != S && !*Sp_end) {
			if (Sp_why) *Sp_why = "is a number that is no whole chromosome code";
			return false;
		}
	}
	return true;
}

static const char* numberName(int N_code)
{
	static char Sa_names[100][4];
	static std::once_flag X_once;
	std::call_once(X_once, [] {
		for (int i = 0; i < 100; i++) snprintf(Sa_names[i], sizeof(Sa_names[i]), "%d", i);
	});
	return Sa_names[N_code];
}

int getChrOutCode(int N_chr)
{
	return N_chr >= 1 && N_chr <= getChrLayout().N_chr ? N_chr : 0;
}

const char* getChrOutName(int N_chr)
{
	return getChrOutCode(N_chr) ? getChrName2(N_chr) : "0";
}

const char* getChrName2(int N_chr)
{
	const xChrLayout& X_l = getChrLayout();
	if (N_chr <= 0 || N_chr > X_l.N_chr) return "Un";
	if (N_chr <= X_l.N_auto) return N_chr < 100 ? numberName(N_chr) : "Un";
	int N_idx = N_chr - X_l.N_auto - 1;
	if (N_idx >= (int)strlen(X_l.S_letters)) return "Un";
	switch (X_l.S_letters[N_idx]) {
	case 'X': return "X";
	case 'Z': return "XY";
	case 'Y': return "Y";
	case 'M': return "MT";
	case 'C': return "CH";
	default: return "Un";
	}
}

int getChrAuto(const char* S_chr)
{
	if (strlen(S_chr) >= 3) {
		utilNotice(1, "getChrAuto", "Invalid chromosome definition [%s]\n", S_chr);
		exit(1);
	}
	if (S_chr[0] == 'M' || S_chr[0] == 'X' || S_chr[0] == 'Y') return -1;
	int N_val = atoi(S_chr);
	if (N_val == 0 || N_val > getChrLayout().N_auto) return -1;
	return N_val;
}

int getChrAuto(int N_chr)
{
	return N_chr >= 1 && N_chr <= getChrLayout().N_auto ? N_chr : -1;
}

/* Complement bases by character code; the remaining entries are 0 */
const char Ta_compBase[256] = {
	/* 0x00-0x3f */
	0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,
	0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,
	/* 0x40 @ A B C D E F G H I J K L M N O */
	0,'T',0,'G',0,0,0,'C',0,0,0,0,0,0,'N',0,
	/* 0x50 P Q R S T */
	0,0,0,0,'A',0,0,0,0,0,0,0,0,0,0,0,
};

int getPartialSeq(const char* S_seq, int N_from, int N_to, char* S_out)
{
	char* Sp = S_out;
	if (N_from < N_to)
		for (int i = N_from; i <= N_to; i++) *Sp++ = S_seq[i];
	else
		for (int i = N_from; i >= N_to; i--) *Sp++ = Ta_compBase[(unsigned char)S_seq[i]];
	*Sp = '\0';
	return 1;
}

} // namespace PRAXEL
