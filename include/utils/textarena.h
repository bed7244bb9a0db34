// Texts and rarely set reals of the per-variant records, in one arena.
//
// A dataset holds one record per variant, tens of millions of them for an
// imputed study, so each field is worth its bytes.  The texts (the name,
// the two allele texts of --indel, the gene annotation) are held by a
// 4-byte reference, xArenaText:
//   - a text of at most three bytes (most allele texts) lies in the
//     reference itself, and the empty text is all zero: neither uses the
//     arena;
//   - a longer one is stored once, NUL-terminated, in the process-wide
//     arena, and the reference holds its offset.
// The arena is a list of chunks that are never moved nor freed, so a
// reference stays valid wherever it is copied to (a new list of the kept
// variants, another dataset of a merge, a record built by hand in a test)
// for the life of the process.  A stored text never changes: assigning a
// text stores a new copy, and copies of a record each keep what they had.
// The old copy stays in the arena unreferenced, which costs little since
// a field is set once by its reader and rarely again; a reader that drops
// the record it has just filled gives its texts back (giveBack).
//
// The fields that most variants leave empty or at their default (the
// --indel allele texts, the gene annotation, the genetic distance, 0 in
// most .bim files, and the exact HWE p-value, -1 until the HWE test runs)
// share one 4-byte reference to an extras record that holds only the
// fields set (xExtraText, xExtraReal below): every bit of a real is kept,
// so nothing written from it changes.
//
// Storing is thread-safe without a lock on its common path: each thread
// fills a chunk of its own, and takes a new one under a lock.  Reading is
// a table look-up.  The arena holds at most 4 GiB (2-byte units behind a
// 31-bit offset); more ends the run with an allocation error.
//
// A text goes to a printf-style "..." as c_str(), a real as (double): the
// format checks of the printf-like routines flag a reference passed as it
// is.
#ifndef KORVAN_UTILS_TEXTARENA_H
#define KORVAN_UTILS_TEXTARENA_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

namespace PRAXEL {

/* The arena's chunks: 1 MiB of 2-byte units each, 4095 of them at most (an
 * offset in 2-byte units stays below 2^31) */
const uint32_t ARENA_CHUNK_SHIFT = 20;
const uint32_t ARENA_MAX_CHUNKS = 4095;
extern char* Sa_arenaChunk[ARENA_MAX_CHUNKS];

/* The bytes at an offset the arena gave */
inline const char* arenaAt(uint64_t N_off)
{
	return Sa_arenaChunk[N_off >> ARENA_CHUNK_SHIFT] + (N_off & ((1u << ARENA_CHUNK_SHIFT) - 1));
}
/* Stores N_len bytes of Sp and a NUL after them at an even offset, which it
 * returns; N_align (2 or 8) aligns the start */
uint64_t	arenaStore(const void* Vp, size_t N_len, bool B_nul, size_t N_align = 2);
/* Takes back the N_len bytes (as stored, with their NUL) at N_off when
 * they are the last this thread stored; false otherwise */
bool		arenaGiveBack(uint64_t N_off, size_t N_len);
/* The place this thread stores at; a rewind to it takes back everything
 * the thread stored since, for a reader that drops every record it made
 * (within the chunk the mark lies in; of a later chunk, all of it) */
struct xArenaMark {
	uint64_t	N_base;
	uint64_t	N_at;
};
xArenaMark	arenaMark();
void		arenaRewind(const xArenaMark& X_mark);
/* Bytes of the chunks handed out so far (each thread's chunk counted
 * whole, although only what was written takes memory) */
size_t		arenaReserved();

class xArenaText
{
	/* Inline: the text's bytes, NUL-padded, Sa[3] 0.  Stored: the offset in
	 * 2-byte units, little end first, and the top bit of Sa[3] set */
	char	Sa[4];
	bool	stored() const { return ((unsigned char)Sa[3] & 0x80) != 0; }
	uint64_t offset() const {
		return ((uint64_t)(unsigned char)Sa[0] | (uint64_t)(unsigned char)Sa[1] << 8 |
			(uint64_t)(unsigned char)Sa[2] << 16 | (uint64_t)((unsigned char)Sa[3] & 0x7F) << 24) << 1;
	}
public:
	xArenaText() : Sa{ 0, 0, 0, 0 } {}
	xArenaText(const xArenaText& X) { memcpy(Sa, X.Sa, 4); }
	explicit xArenaText(const char* S) : Sa{ 0, 0, 0, 0 } { assign(S); }
	explicit xArenaText(const std::string& S) : Sa{ 0, 0, 0, 0 } { assign(S.data(), S.size()); }
	explicit xArenaText(std::string_view S) : Sa{ 0, 0, 0, 0 } { assign(S.data(), S.size()); }
	xArenaText& operator=(const xArenaText& X) { memcpy(Sa, X.Sa, 4); return *this; }
	xArenaText& operator=(const char* S) { assign(S); return *this; }
	xArenaText& operator=(const std::string& S) { assign(S.data(), S.size()); return *this; }
	xArenaText& operator=(std::string_view S) { assign(S.data(), S.size()); return *this; }
	xArenaText& operator=(char C) { assign(&C, 1); return *this; }

	/* The text becomes N_len bytes of Sp (up to a NUL among them) */
	void		assign(const char* Sp, size_t N_len);
	void		assign(const char* S) { assign(S, S ? strlen(S) : 0); }
	void		assign(const std::string& S) { assign(S.data(), S.size()); }
	void		clear() { memset(Sa, 0, 4); }
	void		swap(xArenaText& X) { char T[4]; memcpy(T, Sa, 4); memcpy(Sa, X.Sa, 4); memcpy(X.Sa, T, 4); }
	/* Gives its stored bytes back to the arena when they are the last this
	 * thread stored (a record dropped just after it was filled); the text
	 * is empty after it either way */
	void		giveBack();

	const char*	c_str() const { return stored() ? arenaAt(offset()) : Sa; }
	const char*	data() const { return c_str(); }
	size_t		size() const { return strlen(c_str()); }
	size_t		length() const { return size(); }
	bool		empty() const { return !Sa[0] && !stored(); }
	char		operator[](size_t i) const { return c_str()[i]; }
	char		front() const { return c_str()[0]; }
	char		back() const { const char* S = c_str(); return S[strlen(S) - 1]; }
	std::string_view view() const { return std::string_view(c_str()); }
	std::string	str() const { return std::string(c_str()); }
	operator std::string() const { return str(); }
	operator std::string_view() const { return view(); }
	int			compare(std::string_view S) const { return view().compare(S); }
	int			compare(const char* S) const { return view().compare(S); }
	int			compare(const std::string& S) const { return view().compare(S); }
	int			compare(const xArenaText& X) const { return view().compare(X.view()); }
	size_t		find(char C, size_t N_pos = 0) const { return view().find(C, N_pos); }
	size_t		find(const char* S, size_t N_pos = 0) const { return view().find(S, N_pos); }
	std::string	substr(size_t N_pos, size_t N_len = std::string::npos) const {
		return std::string(view().substr(N_pos, N_len));
	}
	static const size_t npos = std::string::npos;
};

inline void swap(xArenaText& A, xArenaText& B) { A.swap(B); }

/* Comparisons with texts of every kind, as std::string has them */
#define KORVAN_ARENA_CMP(OP) \
	inline bool operator OP(const xArenaText& A, const xArenaText& B) { return A.view() OP B.view(); } \
	inline bool operator OP(const xArenaText& A, const std::string& B) { return A.view() OP std::string_view(B); } \
	inline bool operator OP(const std::string& A, const xArenaText& B) { return std::string_view(A) OP B.view(); } \
	inline bool operator OP(const xArenaText& A, const char* B) { return A.view() OP std::string_view(B); } \
	inline bool operator OP(const char* A, const xArenaText& B) { return std::string_view(A) OP B.view(); } \
	inline bool operator OP(const xArenaText& A, std::string_view B) { return A.view() OP B; } \
	inline bool operator OP(std::string_view A, const xArenaText& B) { return A OP B.view(); }
KORVAN_ARENA_CMP(==)
KORVAN_ARENA_CMP(!=)
KORVAN_ARENA_CMP(<)
KORVAN_ARENA_CMP(>)
KORVAN_ARENA_CMP(<=)
KORVAN_ARENA_CMP(>=)
#undef KORVAN_ARENA_CMP

/* Concatenation gives a std::string, as with std::string operands */
inline std::string operator+(const xArenaText& A, const std::string& B) { return A.str() + B; }
inline std::string operator+(const std::string& A, const xArenaText& B) { return A + B.c_str(); }
inline std::string operator+(std::string&& A, const xArenaText& B) { return std::move(A.append(B.c_str())); }
inline std::string operator+(const xArenaText& A, const char* B) { return A.str() + B; }
inline std::string operator+(const char* A, const xArenaText& B) { return std::string(A) + B.c_str(); }
inline std::string operator+(const xArenaText& A, char B) { return A.str() + B; }
inline std::string operator+(char A, const xArenaText& B) { return std::string(1, A) + B.c_str(); }
inline std::string operator+(const xArenaText& A, const xArenaText& B) { return A.str() + B.c_str(); }

std::ostream& operator<<(std::ostream& H_os, const xArenaText& X);

/* The fields of a record that most records leave empty or at their default
 * (texts and reals), all behind one 4-byte reference: 0 when every one is
 * empty, else the arena offset (2-byte units, plus one) of an extras
 * record that holds only the fields set: a byte of presence bits, a pad
 * byte, then each field set, in field order (a text as its 4-byte
 * xArenaText, a real as its 8 bytes).  A record with none of them set
 * costs the 4 bytes of the reference; one with a genetic distance, 14 more.
 * The reference's top bit says that the first two texts (the alleles) are
 * read exchanged, so that swapping them (every flip of the counted allele)
 * stores nothing.
 * Extras records never change: setting a field stores a new one (the old
 * one stays unreferenced), so records copied from one another stay
 * independent.
 *
 * The owner of the reference declares it in an anonymous union with the
 * views of its fields (xExtraText<K>, xExtraReal<K, N_DEF>), which read and
 * write the reference's bytes by memcpy alone.  A view assigned from
 * another view copies the value, never the reference */
const int ARENA_EXTRA_FIELDS = 5;

struct xArenaExtras {
	uint8_t		N_mask;			/* bit k: field k is set */
	xArenaText	Xa_text[ARENA_EXTRA_FIELDS];
	double		Ra_real[ARENA_EXTRA_FIELDS];
	/* Fields 0 .. ARENA_EXTRA_FIELDS - 1: texts up to N_TEXTS, reals after */
	static const int N_TEXTS = 3;
};

/* The extras behind a reference's 4 bytes (all unset for 0) */
void	arenaExtrasRead(const char* Sa_ref, xArenaExtras& X);
/* Stores X and writes its reference to Sa_ref (0 when nothing is set) */
void	arenaExtrasWrite(char* Sa_ref, const xArenaExtras& X);
/* The text field K behind a reference (one without extras: the empty
 * text; a text that lies in the extras record stays there for good) */
const xArenaText&	arenaExtraText(const char* Sa_ref, int K);
/* The real field K, or R_def when it is not set */
double	arenaExtraReal(const char* Sa_ref, int K, double R_def);
/* Sets one field: the text Sp[0, N_len) (empty: unset), or the real R
 * (R_def: unset); nothing is stored when the value stays the same */
void	arenaExtraSetText(char* Sa_ref, int K, const char* Sp, size_t N_len);
void	arenaExtraSetReal(char* Sa_ref, int K, double R, double R_def);
/* Sets the text fields 0 and 1 at once (one extras record stored) */
void	arenaExtraSetPair(char* Sa_ref, const char* S1, size_t N1, const char* S2, size_t N2);

/* Gives back the extras record and its texts when they are the last this
 * thread stored (a record dropped just after it was filled); the reference
 * is 0 after it either way */
void	arenaExtrasGiveBack(char* Sa_ref);
/* Exchanges text fields J and K */
void	arenaExtrasSwapTexts(char* Sa_ref, int J, int K);

/* The reference itself, the union's storage member */
struct xExtraRef {
	char	Sa[4];
};

template <int K>
class xExtraText
{
	char	Sa[4];
	const xArenaText& text() const { return arenaExtraText(Sa, K); }
public:
	xExtraText& operator=(const xExtraText& X) { const xArenaText& T = X.text(); arenaExtraSetText(Sa, K, T.c_str(), T.size()); return *this; }
	template <int L>
	xExtraText& operator=(const xExtraText<L>& X) { std::string_view V = X; arenaExtraSetText(Sa, K, V.data(), V.size()); return *this; }
	xExtraText& operator=(const char* S) { arenaExtraSetText(Sa, K, S, S ? strlen(S) : 0); return *this; }
	xExtraText& operator=(const std::string& S) { arenaExtraSetText(Sa, K, S.data(), S.size()); return *this; }
	xExtraText& operator=(std::string_view S) { arenaExtraSetText(Sa, K, S.data(), S.size()); return *this; }
	xExtraText& operator=(const xArenaText& S) { arenaExtraSetText(Sa, K, S.c_str(), S.size()); return *this; }
	xExtraText& operator=(char C) { arenaExtraSetText(Sa, K, &C, 1); return *this; }
	void		assign(const char* Sp, size_t N_len) { arenaExtraSetText(Sa, K, Sp, N_len); }
	void		assign(const char* S) { arenaExtraSetText(Sa, K, S, S ? strlen(S) : 0); }
	void		assign(const std::string& S) { arenaExtraSetText(Sa, K, S.data(), S.size()); }
	void		clear() { arenaExtraSetText(Sa, K, "", 0); }

	const char*	c_str() const { return text().c_str(); }
	const char*	data() const { return c_str(); }
	size_t		size() const { return text().size(); }
	size_t		length() const { return size(); }
	bool		empty() const { return text().empty(); }
	char		operator[](size_t i) const { return c_str()[i]; }
	char		front() const { return c_str()[0]; }
	char		back() const { return text().back(); }
	std::string_view view() const { return text().view(); }
	std::string	str() const { return text().str(); }
	operator std::string() const { return str(); }
	operator std::string_view() const { return view(); }
	operator const xArenaText&() const { return text(); }
	int			compare(std::string_view S) const { return view().compare(S); }
	size_t		find(char C, size_t N_pos = 0) const { return view().find(C, N_pos); }
	size_t		find(const char* S, size_t N_pos = 0) const { return view().find(S, N_pos); }
	std::string	substr(size_t N_pos, size_t N_len = std::string::npos) const { return text().substr(N_pos, N_len); }
};

template <int K, int N_DEF>
class xExtraReal
{
	char	Sa[4];
public:
	xExtraReal& operator=(const xExtraReal& X) { arenaExtraSetReal(Sa, K, X.get(), (double)N_DEF); return *this; }
	xExtraReal& operator=(double R) { arenaExtraSetReal(Sa, K, R, (double)N_DEF); return *this; }
	double		get() const { return arenaExtraReal(Sa, K, (double)N_DEF); }
	operator double() const { return get(); }
};

/* Comparisons and concatenations of a view, as of its text */
#define KORVAN_EXTRA_CMP(OP) \
	template <int K> inline bool operator OP(const xExtraText<K>& A, std::string_view B) { return A.view() OP B; } \
	template <int K> inline bool operator OP(std::string_view A, const xExtraText<K>& B) { return A OP B.view(); } \
	template <int K> inline bool operator OP(const xExtraText<K>& A, const char* B) { return A.view() OP std::string_view(B); } \
	template <int K> inline bool operator OP(const char* A, const xExtraText<K>& B) { return std::string_view(A) OP B.view(); } \
	template <int K> inline bool operator OP(const xExtraText<K>& A, const std::string& B) { return A.view() OP std::string_view(B); } \
	template <int K> inline bool operator OP(const std::string& A, const xExtraText<K>& B) { return std::string_view(A) OP B.view(); } \
	template <int K> inline bool operator OP(const xExtraText<K>& A, const xArenaText& B) { return A.view() OP B.view(); } \
	template <int K> inline bool operator OP(const xArenaText& A, const xExtraText<K>& B) { return A.view() OP B.view(); } \
	template <int K, int L> inline bool operator OP(const xExtraText<K>& A, const xExtraText<L>& B) { return A.view() OP B.view(); }
KORVAN_EXTRA_CMP(==)
KORVAN_EXTRA_CMP(!=)
KORVAN_EXTRA_CMP(<)
KORVAN_EXTRA_CMP(>)
KORVAN_EXTRA_CMP(<=)
KORVAN_EXTRA_CMP(>=)
#undef KORVAN_EXTRA_CMP
template <int K> inline std::string operator+(const xExtraText<K>& A, const std::string& B) { return A.str() + B; }
template <int K> inline std::string operator+(const std::string& A, const xExtraText<K>& B) { return A + B.c_str(); }
template <int K> inline std::string operator+(std::string&& A, const xExtraText<K>& B) { return std::move(A.append(B.c_str())); }
template <int K> inline std::string operator+(const xExtraText<K>& A, const char* B) { return A.str() + B; }
template <int K> inline std::string operator+(const char* A, const xExtraText<K>& B) { return std::string(A) + B.c_str(); }
template <int K> inline std::string operator+(const xExtraText<K>& A, char B) { return A.str() + B; }
template <int K> inline std::string operator+(char A, const xExtraText<K>& B) { return std::string(1, A) + B.c_str(); }
template <int K> inline std::ostream& operator<<(std::ostream& H_os, const xExtraText<K>& X) { return H_os << (const xArenaText&)X; }

} // namespace PRAXEL

#endif
