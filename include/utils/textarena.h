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
// The reals that keep their default for most variants (the genetic
// distance, 0 in most .bim files; the exact HWE p-value, -1 until the HWE
// test runs) are held by xArenaReal, a 4-byte reference which is 0 for the
// default and otherwise names the value's 8 bytes in the arena: every bit
// of the value is kept, so nothing written from it changes.
//
// Storing is thread-safe without a lock on its common path: each thread
// fills a chunk of its own, and takes a new one under a lock.  Reading is
// a table look-up.  The arena holds at most 4 GiB (2-byte units behind a
// 31-bit offset); more ends the run with an allocation error.
//
// Both references have a copy constructor of their own, so that passing
// one to a printf-style "..." is a compile error, as it was for the
// std::string and double fields they replace: the text goes as c_str(),
// the real as (double).
#ifndef KORVAN_UTILS_TEXTARENA_H
#define KORVAN_UTILS_TEXTARENA_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

namespace PRAXEL {

/* The arena's chunks: 1 MiB of 2-byte units each, 4096 of them at most */
const uint32_t ARENA_CHUNK_SHIFT = 20;
const uint32_t ARENA_MAX_CHUNKS = 4096;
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
	xArenaText(const char* S) : Sa{ 0, 0, 0, 0 } { assign(S); }
	xArenaText(const std::string& S) : Sa{ 0, 0, 0, 0 } { assign(S.data(), S.size()); }
	xArenaText(std::string_view S) : Sa{ 0, 0, 0, 0 } { assign(S.data(), S.size()); }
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

/* A real that is N_DEF for most records: 0 for it, else the arena offset
 * of its 8 bytes in 2-byte units, plus one */
template <int N_DEF>
class xArenaReal
{
	uint32_t	N_ref;
	static bool isDefault(double R) {
		const double R_d = (double)N_DEF;
		return !memcmp(&R, &R_d, sizeof(double));
	}
public:
	xArenaReal() : N_ref(0) {}
	xArenaReal(const xArenaReal& X) : N_ref(X.N_ref) {}
	xArenaReal(double R) : N_ref(0) { set(R); }
	xArenaReal& operator=(const xArenaReal& X) { N_ref = X.N_ref; return *this; }
	xArenaReal& operator=(double R) { set(R); return *this; }
	double get() const {
		if (!N_ref) return (double)N_DEF;
		double R;
		memcpy(&R, arenaAt(((uint64_t)N_ref - 1) << 1), sizeof(double));
		return R;
	}
	operator double() const { return get(); }
	void set(double R) {
		if (isDefault(R)) { N_ref = 0; return; }
		/* the same bits again (a value set twice) take no new bytes */
		if (N_ref) {
			double R_o = get();
			if (!memcmp(&R_o, &R, sizeof(double))) return;
		}
		N_ref = (uint32_t)((arenaStore(&R, sizeof(double), false, 8) >> 1) + 1);
	}
};

} // namespace PRAXEL

#endif
