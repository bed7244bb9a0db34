// Number texts with printf's bytes (see utils/numfmt.h).
#include "utils/numfmt.h"
#include "utils/message.h"
#include "utils/sysutil.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <climits>
#include <cstdlib>

namespace PRAXEL {

namespace {

/* Most digits kept by the fast path: below the 15.95 decimal digits of a
 * double, so that the shortest text rounds as the exact value does */
const int N_MAXKEEP = 15;

const char S_pairs[201] =
	"00010203040506070809101112131415161718192021222324252627282930313233343536373839"
	"40414243444546474849505152535455565758596061626364656667686970717273747576777879"
	"8081828384858687888990919293949596979899";

/* The shortest round-trip digits of |R| (finite, not zero), at most 17,
 * into D; returns their count and sets *Xp to the decimal exponent of the
 * first digit */
int shortestDigits(double R, char* D, int* Xp)
{
	char S_buf[40];
	std::to_chars_result X_r = std::to_chars(S_buf, S_buf + sizeof(S_buf), std::fabs(R),
		std::chars_format::scientific);
	const char* q = S_buf;
	int n = 0;
	D[n++] = *q++;
	if (*q == '.')
		for (q++; *q != 'e'; ) D[n++] = *q++;
	q++;	/* 'e' */
	bool B_neg = *q++ == '-';
	int X = 0;
	while (q < X_r.ptr) X = X * 10 + (*q++ - '0');
	*Xp = B_neg ? -X : X;
	return n;
}

/* Rounds the n digits of D to k (1 <= k <= N_MAXKEEP) as the exact value
 * rounds, padding with zeros; a carry out of the first digit gives "10..0"
 * and one more in *Xp.  False when the shortest text ends on the midpoint
 * (the exact value may lie on either side: printf decides) */
bool roundDigits(char* D, int n, int k, int* Xp)
{
	if (n <= k) {
		memset(D + n, '0', (size_t)(k - n));
		return true;
	}
	char C = D[k];
	if (C < '5') return true;
	if (C == '5' && n == k + 1) return false;
	int i = k - 1;
	while (i >= 0 && D[i] == '9') D[i--] = '0';
	if (i < 0) {
		D[0] = '1';
		(*Xp)++;
	} else
		D[i]++;
	return true;
}

/* Finite and not subnormal: a subnormal double carries fewer than 15
 * digits, so its shortest text may round otherwise than its exact value */
inline bool normalOrZero(double R)
{
	return std::isfinite(R) && (R == 0 || std::fabs(R) >= DBL_MIN);
}

/* Exact powers of ten, 10^0 to 10^22 */
constexpr double Ra_pow10[23] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12,
	1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };

/* The nearest doubles to 10^0 to 10^-22 */
constexpr double Ra_pow10neg[23] = { 1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9, 1e-10, 1e-11,
	1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22 };

/* Most digits of the quick path: the scaled value stays below 10^9, where
 * one rounding of a multiplication or division errs by less than 1.2e-7 */
const int N_QUICKKEEP = 9;

/* The first k digits (k <= N_QUICKKEEP) of a = |R| (normal) rounded as the
 * exact value rounds, by one exact scaling with a power of ten (a single
 * correctly rounded product or quotient): false when the scaled value lies
 * within 1e-6 of a midpoint (its error could hide which side it is on) or
 * the power needed is not exact; the shortest-digits path decides then */
bool quickDigits(double a, int k, char* D, int* Xp)
{
	uint64_t N_bits;
	memcpy(&N_bits, &a, sizeof(N_bits));
	int N_e2 = (int)((N_bits >> 52) & 0x7ff) - 1023;	/* 2^N_e2 <= a < 2^(N_e2+1) */
	/* 10^X <= a < 10^(X+1): X is floor(N_e2 log10 2) or one more (the
	 * shift floors, the product being negative for a < 1); the table's
	 * inexact negative powers can misplace a value next to a power, which
	 * the range check of the scaled value mends */
	int X = (N_e2 * 1233) >> 12;
	if (X >= -22 && X < 22 && a >= (X + 1 >= 0 ? Ra_pow10[X + 1] : Ra_pow10neg[-X - 1])) X++;
	double R_lo = Ra_pow10[k - 1], R_hi = Ra_pow10[k];
	double s = 0;
	for (int N_try = 0; N_try < 3; N_try++) {
		int e = k - 1 - X;
		if (e > 22 || e < -22) return false;
		s = e >= 0 ? a * Ra_pow10[e] : a / Ra_pow10[-e];
		if (s < R_lo) X--;
		else if (s >= R_hi) X++;
		else break;
	}
	if (s < R_lo || s >= R_hi) return false;
	double R_frac = s - (double)(uint64_t)s;
	if (std::fabs(R_frac - 0.5) < 1e-6) return false;
	/* s + 0.5 is exact below 2^30; away from a midpoint its integer part
	 * is s rounded */
	uint64_t N = (uint64_t)(s + 0.5);
	if (N == (uint64_t)R_hi) {
		N /= 10;
		X++;
	}
	/* k digits, two at a time from the last */
	int i = k;
	while (i >= 2) {
		i -= 2;
		memcpy(D + i, S_pairs + 2 * (N % 100), 2);
		N /= 100;
	}
	if (i) D[0] = (char)('0' + N);
	*Xp = X;
	return true;
}

/* The first k digits of |R| (normal, not zero; k <= N_MAXKEEP) rounded as
 * printf rounds; false when only printf can tell */
bool keptDigits(double R, int k, char* D, int* Xp)
{
	double a = std::fabs(R);
	if (k <= N_QUICKKEEP && quickDigits(a, k, D, Xp)) return true;
	int n = shortestDigits(a, D, Xp);
	return roundDigits(D, n, k, Xp);
}

/* For 2^e2 <= a < 2^(e2+1), |e2| <= 80: floor(log10 2^e2), exact over
 * this range (the fixed-point constant errs by less than 2.1e-6 there, and
 * no power of two lies that close to a power of ten) */
constexpr int log10Pow2(int e2)
{
	return (e2 * 78913) >> 18;
}

/* Binary exponents of the table below: floor(log10 2^e2) within [-23, 21],
 * where the next power of ten is one of the tables above */
const int N_E2LO = -76, N_E2HI = 73;

/* Per binary exponent: floor(log10 2^e2) and the double of the next power
 * of ten (the one value of the range where the decimal exponent steps) */
struct xDecExp {
	double	R_next;
	int		N_x;
};
struct xDecTable {
	xDecExp	Xa[N_E2HI - N_E2LO + 1];
};
constexpr xDecTable makeDecTable()
{
	xDecTable T{};
	for (int e2 = N_E2LO; e2 <= N_E2HI; e2++) {
		int X = log10Pow2(e2);
		T.Xa[e2 - N_E2LO] = { X + 1 >= 0 ? Ra_pow10[X + 1] : Ra_pow10neg[-X - 1], X };
	}
	return T;
}
constexpr xDecTable X_decTab = makeDecTable();

/* The three decimal digits of 0-999 as byte values, the first lowest */
struct xDigit3 {
	uint32_t	Na[1000];
};
constexpr xDigit3 makeDigit3()
{
	xDigit3 T{};
	for (uint32_t i = 0; i < 1000; i++) T.Na[i] = (i / 100) | ((i / 10 % 10) << 8) | ((i % 10) << 16);
	return T;
}
constexpr xDigit3 X_digit3 = makeDigit3();

#if defined(__SIZEOF_INT128__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define NUMFMT_WORDTEXT 1

/* Most digits of the text built in registers */
const int N_WORDKEEP = 8;

typedef unsigned __int128 tText;

/* The eight decimal digits of N < 10^8, leading zeros included, as the
 * byte values 0-9 of a word, the first digit in the lowest byte: halves,
 * quarters and digits split in every lane at once (the products stay
 * inside their lanes; v 10486 / 2^20 is v / 100 for v < 10^4 and
 * v 103 / 2^10 is v / 10 for v < 100) */
inline uint64_t digitWord(uint32_t N)
{
	uint64_t m = (uint64_t)(N / 10000) | ((uint64_t)(N % 10000) << 32);
	uint64_t q = ((m * 10486) >> 20) & 0x0000007F0000007Full;
	m = q | ((m - q * 100) << 16);
	q = ((m * 103) >> 10) & 0x000F000F000F000Full;
	return q | ((m - q * 10) << 8);
}

/* Bytes below byte k (k <= 16) of a text */
inline tText lowBytes(tText t, int k)
{
	return k >= 16 ? t : t & (((tText)1 << (8 * k)) - 1);
}

/* Stores the first n bytes (1 <= n <= 15) of the text of the words lo,
 * hi at p: two stores at most, none past p + n */
inline void storeWords(char* p, uint64_t lo, uint64_t hi, int n)
{
	if (n >= 8) {
		uint64_t w = n == 8 ? lo : (lo >> (8 * (n - 8))) | (hi << (64 - 8 * (n - 8)));
		memcpy(p, &lo, 8);
		memcpy(p + n - 8, &w, 8);
	} else if (n >= 4) {
		uint32_t w0 = (uint32_t)lo, w1 = (uint32_t)(lo >> (8 * (n - 4)));
		memcpy(p, &w0, 4);
		memcpy(p + n - 4, &w1, 4);
	} else {
		p[0] = (char)lo;
		if (n > 1) p[1] = (char)(lo >> 8);
		if (n > 2) p[2] = (char)(lo >> 16);
	}
}

/* "e+XX" (|X| < 100) as the four bytes of a word, the first lowest */
inline uint32_t expWord(int X)
{
	unsigned N_x = (unsigned)(X < 0 ? -X : X);
	return (uint32_t)'e' | ((uint32_t)(X < 0 ? '-' : '+') << 8) | ((uint32_t)('0' + N_x / 10) << 16) |
		((uint32_t)('0' + N_x % 10) << 24);
}

/* "%.Pg" of R for 1 <= P <= N_WORDKEEP and a normal R whose binary exponent
 * is in the table's range and whose scaling power is exact: the digits as
 * quickDigits finds them (one correctly rounded scaling, a margin around
 * the midpoint), the text put together in registers and stored at its
 * length; NULL when the general path decides.  Up to 6 digits the text
 * fits two words (12 bytes with the sign) and the digits come from the
 * table of three */
template <int P, bool B_room = false>
inline __attribute__((always_inline)) char* quickG(char* p, double R)
{
	uint64_t N_bits;
	memcpy(&N_bits, &R, sizeof(N_bits));
	unsigned N_i = (unsigned)((N_bits >> 52) & 0x7ff) - (unsigned)(1023 + N_E2LO);
	if (N_i > (unsigned)(N_E2HI - N_E2LO)) return NULL;
	double a = std::fabs(R);
	/* 2^e2 holds at most one power of ten: 10^X <= a < 10^(X+1).  The
	 * inexact negative powers can misplace a value beside one, which the
	 * range check of the scaled value sends to the general path */
	const xDecExp& X_d = X_decTab.Xa[N_i];
	int X = X_d.N_x + (a >= X_d.R_next);
	int e = P - 1 - X;
	if (e > 22 || e < -22) return NULL;
	double s = e >= 0 ? a * Ra_pow10[e] : a / Ra_pow10[-e];
	if (!(s >= Ra_pow10[P - 1] && s < Ra_pow10[P])) return NULL;
	/* away from the midpoint, s rounded is its integer part or one more */
	int64_t N_int = (int64_t)s;
	double R_frac = s - (double)N_int;
	if (std::fabs(R_frac - 0.5) < 1e-6) return NULL;
	uint32_t N = (uint32_t)N_int + (R_frac > 0.5);
	if (N == (uint32_t)Ra_pow10[P]) {
		N /= 10;
		X++;
	}
	if constexpr (P <= 6) {
		/* the P digits from byte 0; L of them up to the last non-zero one */
		uint64_t z = ((uint64_t)X_digit3.Na[N / 1000] | ((uint64_t)X_digit3.Na[N % 1000] << 24)) >> (8 * (6 - P));
		int L = 8 - (__builtin_clzll(z) >> 3);
		uint64_t d = z + 0x3030303030303030ull;	/* zeros after the digits */
		uint64_t lo, hi = 0;
		int n;
		if (X < -4 || X >= P) {
			/* d.ddddde-XX: the exponent's four bytes from byte q <= 7 */
			int q = L > 1 ? L + 1 : 1;
			uint64_t N_exp = expWord(X);
			lo = (d & 0xff) | ((uint64_t)'.' << 8) | ((d >> 8) << 16);
			lo = (lo & ((1ull << (8 * q)) - 1)) | (N_exp << (8 * q));
			hi = N_exp >> (64 - 8 * q);
			n = q + 4;
		} else if (X >= 0) {
			/* X + 1 <= P integer digits, then the rest: 7 bytes at most */
			int k = X + 1;
			lo = (d & ((1ull << (8 * k)) - 1)) | ((uint64_t)'.' << (8 * k)) | ((d >> (8 * k)) << (8 * (k + 1)));
			n = L > k ? L + 1 : k;
		} else {
			/* "0." and -X - 1 zeros (k = 2 to 5 bytes) before the digits */
			int k = 1 - X;
			lo = (0x3030303030302e30ull & ((1ull << (8 * k)) - 1)) | (d << (8 * k));
			hi = d >> (64 - 8 * k);
			n = k + L;
		}
		if (N_bits >> 63) {
			hi = (hi << 8) | (lo >> 56);
			lo = (lo << 8) | (uint64_t)'-';
			n++;
		}
		if (B_room) {
			/* the caller's room takes both words whole */
			memcpy(p, &lo, 8);
			memcpy(p + 8, &hi, 8);
		} else
			storeWords(p, lo, hi, n);
		return p + n;
	} else {
		/* the P digits from byte 0; L of them up to the last non-zero one */
		uint64_t z = digitWord(N) >> (8 * (N_WORDKEEP - P));
		int L = 8 - (__builtin_clzll(z) >> 3);
		uint64_t d = z + 0x3030303030303030ull;	/* zeros after the digits */
		tText t;
		int n;
		if (X < -4 || X >= P) {
			/* d.ddddde-XX */
			int q = L > 1 ? L + 1 : 1;
			t = (tText)(d & 0xff) | ((tText)'.' << 8) | ((tText)(d >> 8) << 16);
			t = lowBytes(t, q) | ((tText)expWord(X) << (8 * q));
			n = q + 4;
		} else if (X >= 0) {
			/* X + 1 integer digits (X < P), then the rest */
			int k = X + 1;
			t = lowBytes((tText)d, k) | ((tText)'.' << (8 * k)) | (((tText)d >> (8 * k)) << (8 * (k + 1)));
			n = L > k ? L + 1 : k;
		} else {
			/* "0." and -X - 1 zeros before the digits */
			int k = 1 - X;
			t = lowBytes((tText)0x3030303030302e30ull, k) | ((tText)d << (8 * k));
			n = k + L;
		}
		if (N_bits >> 63) {
			t = (t << 8) | (tText)'-';
			n++;
		}
		storeWords(p, (uint64_t)t, (uint64_t)(t >> 64), n);
		return p + n;
	}
}
#endif

/* "e+XX": the sign and at least two digits */
char* putExp(char* p, int X)
{
	*p++ = 'e';
	*p++ = X < 0 ? '-' : '+';
	unsigned N = (unsigned)(X < 0 ? -X : X);
	if (N >= 100) {
		*p++ = (char)('0' + N / 100);
		N %= 100;
	}
	memcpy(p, S_pairs + 2 * N, 2);
	return p + 2;
}

/* printf itself, for what the fast path leaves */
char* viaPrintf(char* p, const char* S_fmt, int P, double R)
{
	/* the caller's room holds the text; snprintf's terminating zero may
	 * take one byte more, so it writes into a buffer of its own */
	char S_buf[400];
	int N = snprintf(S_buf, sizeof(S_buf), S_fmt, P, R);
	if (N < 0) return p;
	if ((size_t)N < sizeof(S_buf)) {
		memcpy(p, S_buf, (size_t)N);
		return p + N;
	}
	/* "%f" of a huge value with a long precision */
	std::string S_big((size_t)N + 1, '\0');
	snprintf(&S_big[0], S_big.size(), S_fmt, P, R);
	memcpy(p, S_big.data(), (size_t)N);
	return p + N;
}

} // namespace

char* fmtUint(char* p, uint64_t N)
{
	char S_buf[20];
	char* q = S_buf + sizeof(S_buf);
	while (N >= 100) {
		unsigned d = (unsigned)(N % 100);
		N /= 100;
		q -= 2;
		memcpy(q, S_pairs + 2 * d, 2);
	}
	if (N >= 10) {
		q -= 2;
		memcpy(q, S_pairs + 2 * N, 2);
	} else
		*--q = (char)('0' + N);
	size_t L = (size_t)(S_buf + sizeof(S_buf) - q);
	memcpy(p, q, L);
	return p + L;
}

char* fmtInt(char* p, int64_t N)
{
	if (N < 0) {
		*p++ = '-';
		return fmtUint(p, (uint64_t)0 - (uint64_t)N);
	}
	return fmtUint(p, (uint64_t)N);
}

char* fmtGp(char* p, double R, int P)
{
	if (P <= 0) P = 1;
#ifdef NUMFMT_WORDTEXT
	/* each precision compiled on its own: its powers and shifts are
	 * constants */
	char* q = NULL;
	switch (P) {
	case 1: q = quickG<1>(p, R); break;
	case 2: q = quickG<2>(p, R); break;
	case 3: q = quickG<3>(p, R); break;
	case 4: q = quickG<4>(p, R); break;
	case 5: q = quickG<5>(p, R); break;
	case 6: q = quickG<6>(p, R); break;
	case 7: q = quickG<7>(p, R); break;
	case 8: q = quickG<8>(p, R); break;
	default: break;
	}
	if (q) return q;
#endif
	if (!normalOrZero(R) || P > N_MAXKEEP) return viaPrintf(p, "%.*g", P, R);
	if (std::signbit(R)) *p++ = '-';
	if (R == 0) {
		*p++ = '0';
		return p;
	}
	char D[40];
	int X;
	if (!keptDigits(R, P, D, &X)) {
		if (std::signbit(R)) p--;
		return viaPrintf(p, "%.*g", P, R);
	}
	/* the significant digits without the zeros at their end */
	int L = P;
	while (L > 1 && D[L - 1] == '0') L--;
	if (X < -4 || X >= P) {
		*p++ = D[0];
		if (L > 1) {
			*p++ = '.';
			memcpy(p, D + 1, (size_t)(L - 1));
			p += L - 1;
		}
		return putExp(p, X);
	}
	if (X >= 0) {
		/* X + 1 integer digits (X < P), then the rest */
		memcpy(p, D, (size_t)X + 1);
		p += X + 1;
		if (L > X + 1) {
			*p++ = '.';
			memcpy(p, D + X + 1, (size_t)(L - X - 1));
			p += L - X - 1;
		}
		return p;
	}
	*p++ = '0';
	*p++ = '.';
	memset(p, '0', (size_t)(-X - 1));
	p += -X - 1;
	memcpy(p, D, (size_t)L);
	return p + L;
}

char* fmtE(char* p, double R, int P)
{
	if (P < 0) P = 6;
	if (!normalOrZero(R) || P + 1 > N_MAXKEEP) return viaPrintf(p, "%.*e", P, R);
	char D[40];
	int X = 0;
	if (R == 0)
		memset(D, '0', (size_t)P + 1);
	else if (!keptDigits(R, P + 1, D, &X))
		return viaPrintf(p, "%.*e", P, R);
	if (std::signbit(R)) *p++ = '-';
	*p++ = D[0];
	if (P > 0) {
		*p++ = '.';
		memcpy(p, D + 1, (size_t)P);
		p += P;
	}
	return putExp(p, X);
}

char* fmtF(char* p, double R, int P)
{
	if (P < 0) P = 6;
	if (!normalOrZero(R)) return viaPrintf(p, "%.*f", P, R);
	char D[40];
	int X = 0, n = 0;
	if (R != 0) {
		n = shortestDigits(R, D, &X);
		/* digits down to 10^-P */
		int k = X + P + 1;
		if (k > N_MAXKEEP) return viaPrintf(p, "%.*f", P, R);
		if (k <= 0) {
			/* below one unit of the last place: 0, or 1 unit when the value
			 * passes the half (k = 0: the first digit is the one after) */
			bool B_up = false;
			if (k == 0) {
				if (D[0] == '5' && n == 1) return viaPrintf(p, "%.*f", P, R);
				B_up = D[0] > '5' || (D[0] == '5' && n > 1);
			}
			if (B_up) {
				D[0] = '1';
				n = 1;
				X = -P;
			} else
				n = 0;
		} else {
			int X0 = X;
			if (!roundDigits(D, n, k, &X)) return viaPrintf(p, "%.*f", P, R);
			n = k;
			/* a carry into a new first digit: the last place stays 10^-P */
			if (X != X0) D[n++] = '0';
		}
	}
	if (std::signbit(R)) *p++ = '-';
	/* digit at 10^j is D[X - j] while that index lies in [0, n) */
	if (n == 0 || X < 0)
		*p++ = '0';
	else {
		memcpy(p, D, (size_t)X + 1);
		p += X + 1;
	}
	if (P > 0) {
		*p++ = '.';
		for (int j = -1; j >= -P; j--) {
			int i = X - j;
			*p++ = n && i >= 0 && i < n ? D[i] : '0';
		}
	}
	return p;
}

void appendInt(std::string& S, int64_t N)
{
	char S_b[24];
	S.append(S_b, (size_t)(fmtInt(S_b, N) - S_b));
}

void appendUint(std::string& S, uint64_t N)
{
	char S_b[24];
	S.append(S_b, (size_t)(fmtUint(S_b, N) - S_b));
}

void appendG(std::string& S, double R, int P)
{
	char S_b[64];
	if (P > 17) {
		char S_big[400];
		S.append(S_big, (size_t)(fmtGp(S_big, R, P) - S_big));
		return;
	}
	S.append(S_b, (size_t)(fmtGp(S_b, R, P) - S_b));
}

char* fmtRealNA(char* p, double R)
{
#ifdef NUMFMT_WORDTEXT
	char* q = quickG<6>(p, R);
	if (q) return q;
#endif
	if (std::isfinite(R)) return fmtG(p, R);
	p[0] = 'N';
	p[1] = 'A';
	return p + 2;
}

char* fmtRealNARoom(char* p, double R)
{
#ifdef NUMFMT_WORDTEXT
	char* q = quickG<6, true>(p, R);
	if (q) return q;
#endif
	return fmtRealNA(p, R);
}

void appendRealNA(std::string& S, double R)
{
	char S_b[NUMFMT_REAL];
	S.append(S_b, (size_t)(fmtRealNA(S_b, R) - S_b));
}

/* The store at least doubles, to N_used + N_need + 4 kB at least, and new
 * bytes are written by the rows only (never filled first).  A small store
 * grows by realloc; from half a huge page on it is a block of whole huge
 * pages, advised as such (one fault per 2 MiB instead of one per 4 KiB
 * page, most of the cost of writing the rows on a virtual machine), the
 * rows so far copied over */
void cRowText::grow(size_t N_need)
{
	size_t N_new = std::max(2 * N_cap, N_used + N_need + 4096);
	char* Sp_new;
	if (N_new >= ((size_t)1 << 20)) {
		N_new = hugeFitSize(N_new);
		Sp_new = (char*)malloc(N_new);
		if (Sp_new) {
			adviseHugePages(Sp_new, N_new);
			if (N_used) memcpy(Sp_new, Sp_store, N_used);
			free(Sp_store);
		}
	} else
		Sp_new = (char*)realloc(Sp_store, N_new);
	if (!Sp_new)
		utilHaltFormat("cRowText::grow", FAIL_MEMALLOC, (int)std::min<size_t>(INT_MAX, N_new), KORVAN_SRCNAME,
			__LINE__);
	Sp_store = Sp_new;
	N_cap = N_new;
}

cRowText::~cRowText()
{
	free(Sp_store);
}

} // namespace PRAXEL
