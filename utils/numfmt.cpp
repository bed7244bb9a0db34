// Number texts with printf's bytes (see utils/numfmt.h).
#include "utils/numfmt.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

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
const double Ra_pow10[23] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12,
	1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };

/* The nearest doubles to 10^0 to 10^-22 */
const double Ra_pow10neg[23] = { 1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9, 1e-10, 1e-11,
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
	if (std::isfinite(R)) return fmtG(p, R);
	p[0] = 'N';
	p[1] = 'A';
	return p + 2;
}

void appendRealNA(std::string& S, double R)
{
	char S_b[NUMFMT_REAL];
	S.append(S_b, (size_t)(fmtRealNA(S_b, R) - S_b));
}

} // namespace PRAXEL
