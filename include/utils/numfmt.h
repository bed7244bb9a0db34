// Number texts for large tables: the bytes printf gives for "%d", "%u",
// "%lld", "%g", "%.Pg", "%.Pe" and "%.Pf" (C locale, no flags, no width),
// several times faster than printf.
//
// Up to 9 kept digits, a real is scaled once by an exact power of ten (one
// correctly rounded product or quotient, off by less than 1.2e-7 below
// 10^9) and rounded, unless the scaled value lies within 1e-6 of a
// midpoint; up to 8 kept digits ("%g" among them) the text of those
// digits is then put together in registers (the digits of the integer
// split in every byte lane at once) and stored at its length, without
// branches on the digits.  Otherwise it is written as its shortest round-trip decimal
// (std::to_chars, exact) and that is rounded to the digits the conversion
// keeps, which equals the rounding of the exact binary value whenever at
// most 15 digits are kept and the shortest text does not end exactly on
// the midpoint ("...5" at the first dropped digit with nothing after it):
// a normal double lies within half an ulp of its shortest text, closer
// than any midpoint of 15 digits, and a midpoint between the two would
// itself be a shorter (or as short and closer) round-trip text.  Every
// other case (a midpoint, more than 15 digits, a subnormal, "%f" of a
// value of 1e15 and above) is handed to snprintf, so the text is always
// printf's.  NaN and infinities are written as printf writes them ("nan",
// "-nan", "inf", "-inf"); the tables write "NA" for them themselves
// (appendRealNA).
//
// Every function writes at p, returns the end of the text and writes no
// terminating zero.  A real needs at most NUMFMT_REAL bytes for "%g" and
// "%e" of precision up to 17; "%f" needs its precision plus 312.
// Reentrant and allocation-free (the std::string forms grow their text).
#ifndef KORVAN_UTILS_NUMFMT_H
#define KORVAN_UTILS_NUMFMT_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace PRAXEL {

/* Room for one "%g"/"%e" text of precision up to 17 */
const size_t NUMFMT_REAL = 32;

/* "%d" / "%lld" */
char*	fmtInt(char* p, int64_t N);
/* "%u" / "%llu" */
char*	fmtUint(char* p, uint64_t N);
/* "%.Pg" (P 0 counts as 1); fmtG is "%g" */
char*	fmtGp(char* p, double R, int P);
inline char* fmtG(char* p, double R) { return fmtGp(p, R, 6); }
/* "%.Pe" */
char*	fmtE(char* p, double R, int P);
/* "%.Pf"; needs P + 312 bytes at p */
char*	fmtF(char* p, double R, int P);

/* "%g", or "NA" when R is not finite, as the result tables write a real */
char*	fmtRealNA(char* p, double R);
/* The same, given NUMFMT_REAL bytes of room at p: bytes past the text's
 * end (up to p + 16) may be written over */
char*	fmtRealNARoom(char* p, double R);

/* The same, appended to a text */
void	appendInt(std::string& S, int64_t N);
void	appendUint(std::string& S, uint64_t N);
void	appendG(std::string& S, double R, int P = 6);
/* "%g", or "NA" when R is not finite, as the result tables write a real */
void	appendRealNA(std::string& S, double R);

/* A growing text of table rows written in place: room(N) gives N
 * writable bytes at its end, commit() keeps the bytes written up to the
 * given end.  Its store never shrinks (clear() keeps it), so a row is
 * written once, where it stays, without a copy or a fill once the store
 * has grown to a round's rows */
class cRowText
{
	char*	Sp_store = nullptr;	/* malloc'd; grown by realloc, never filled */
	size_t	N_cap = 0, N_used = 0;
	void	grow(size_t N_need);
public:
	cRowText() = default;
	cRowText(const cRowText&) = delete;
	cRowText& operator=(const cRowText&) = delete;
	cRowText(cRowText&& C) noexcept : Sp_store(C.Sp_store), N_cap(C.N_cap), N_used(C.N_used) {
		C.Sp_store = nullptr;
		C.N_cap = C.N_used = 0;
	}
	cRowText& operator=(cRowText&& C) noexcept {
		std::swap(Sp_store, C.Sp_store);
		std::swap(N_cap, C.N_cap);
		std::swap(N_used, C.N_used);
		return *this;
	}
	~cRowText();
	/* Room for N bytes in all, made at once (a store of half a huge page
	 * or more is backed by huge pages: see grow) */
	void		reserve(size_t N) { if (N > N_cap) grow(N - N_used); }
	char*		room(size_t N_need) {
		if (N_cap - N_used < N_need) grow(N_need);
		return Sp_store + N_used;
	}
	void		commit(const char* p) { N_used = (size_t)(p - Sp_store); }
	const char*	data() const { return Sp_store; }
	size_t		size() const { return N_used; }
	bool		empty() const { return N_used == 0; }
	void		clear() { N_used = 0; }
	/* Writes S at p and returns its end; p needs S.size() + 32 bytes of
	 * room (a short text goes as one or two 16-byte blocks: a text holds
	 * its capacity plus a terminating zero, so one of capacity 15 or 31
	 * or more can be read 16 or 32 bytes from its start) */
	static char*	put(char* p, const std::string& S) {
		if (S.size() < 16 && S.capacity() >= 15) memcpy(p, S.data(), 16);
		else if (S.size() < 32 && S.capacity() >= 31) memcpy(p, S.data(), 32);
		else memcpy(p, S.data(), S.size());
		return p + S.size();
	}
};

} // namespace PRAXEL

#endif
