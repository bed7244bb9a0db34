// The fast number texts give printf's bytes: a table of edge values (zero
// and negative zero, subnormals, the extremes, midpoints of the kept digits,
// carries into a new digit, the "%g" style boundaries, NaN and infinities)
// and seeded sweeps of bit patterns and short decimals, for every
// conversion and precision the tables use.
#include "utils/numfmt.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace PRAXEL;

namespace {

const int Na_prec[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 15, 16, 17 };

std::string viaPrintf(const char* S_fmt, int P, double R)
{
	char S[512];
	snprintf(S, sizeof(S), S_fmt, P, R);
	return S;
}

std::string viaFast(char C, int P, double R)
{
	char S[512];
	char* e = C == 'g' ? fmtGp(S, R, P) : C == 'e' ? fmtE(S, R, P) : fmtF(S, R, P);
	return std::string(S, e);
}

/* Every conversion and precision of one value; the count of mismatches,
 * the first few reported */
int compareAll(double R, int* Np_shown)
{
	int N_bad = 0;
	for (int P : Na_prec) {
		const char* Sa_fmt[3] = { "%.*g", "%.*e", "%.*f" };
		const char Ca[3] = { 'g', 'e', 'f' };
		for (int c = 0; c < 3; c++) {
			std::string S_want = viaPrintf(Sa_fmt[c], P, R), S_got = viaFast(Ca[c], P, R);
			if (S_want == S_got) continue;
			N_bad++;
			if ((*Np_shown)++ < 10)
				ADD_FAILURE() << Sa_fmt[c] << " P=" << P << " of " << viaPrintf("%.*g", 17, R) << ": printf ["
							  << S_want << "] fast [" << S_got << "]";
		}
	}
	return N_bad;
}

} // namespace

TEST(NumFmt, EdgeValuesGivePrintfBytes)
{
	const double Ra_edge[] = {
		0.0, -0.0, 1, -1, 10, 100, 1e5, 1e6, -1e6, 123456, 1234567,
		/* midpoints of six and of other digit counts, exact in binary */
		0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 1234565, 123456.5, 999999.5, 9999995, 0.0625, 1.0000005,
		/* decimal midpoints that binary holds only approximately */
		0.05, 0.15, 0.25, 0.35, 0.45, 2.675, 1.005, 1.115, 5e-5, 0.000123455,
		/* carries into a new first digit */
		9.9999995, 99999.95, 999999.4, 9999999, 0.99999996, 9.5, 99.5, 0.95, 0.095, 9.999999e-5,
		/* the "%g" style boundaries: exponent -4 and -5, the precision */
		1e-4, 0.000123456, 0.0000999999, 0.00009999995, 1e-5, 999999, 1e15, 1e16, 1e21, 1e22, 1e23,
		/* extremes, subnormals and tiny values */
		1e-300, -1e-300, 1e300, DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN, DBL_MIN * 0.5, 4.9406564584124654e-324,
		2.2250738585072009e-308, 1e-310, DBL_EPSILON, 1.0 + DBL_EPSILON, 1.0 - DBL_EPSILON / 2,
		/* typical statistics */
		3.14159265358979, 0.0001234567, 6.02214076e23, 1.602176634e-19, 0.6931471805599453, 2.0 / 3,
		/* integers above 2^53 */
		9007199254740993.0, 18446744073709551616.0,
		/* not finite */
		std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
		std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
	};
	int N_shown = 0, N_bad = 0;
	for (double R : Ra_edge) {
		N_bad += compareAll(R, &N_shown);
		N_bad += compareAll(-R, &N_shown);
	}
	EXPECT_EQ(N_bad, 0);
	/* fmtG is "%g"; appendRealNA "%g" or NA */
	char S[NUMFMT_REAL];
	EXPECT_EQ(std::string(S, fmtG(S, 0.1 + 0.2)), "0.3");
	std::string S_t;
	appendRealNA(S_t, std::nan(""));
	appendRealNA(S_t, -1.5e-7);
	appendRealNA(S_t, -std::numeric_limits<double>::infinity());
	EXPECT_EQ(S_t, "NA-1.5e-07NA");
}

TEST(NumFmt, SeededSweepsGivePrintfBytes)
{
	std::mt19937_64 X_rng(20261217);
	int N_shown = 0, N_bad = 0;
	for (int i = 0; i < 1500; i++) {
		/* any bit pattern: every exponent, subnormals, NaN payloads */
		uint64_t N_bits = X_rng();
		double R;
		memcpy(&R, &N_bits, sizeof(R));
		N_bad += compareAll(R, &N_shown);
		/* short decimals, where the midpoints lie */
		double R_dec = (double)(X_rng() % 20000001) / std::pow(10.0, (double)(X_rng() % 14));
		N_bad += compareAll(R_dec, &N_shown);
		/* a p-value range: products of a mantissa and a power of two */
		N_bad += compareAll(std::ldexp((double)(X_rng() >> 11), -(int)(X_rng() % 1100)), &N_shown);
	}
	EXPECT_EQ(N_bad, 0);
}

TEST(NumFmt, IntegersGivePrintfBytes)
{
	const int64_t Na_v[] = { 0, 1, -1, 9, 10, 99, 100, 101, 999, 1000, 65535, 2147483647, -2147483647 - 1,
		4294967295ll, 999999999999ll, INT64_MAX, INT64_MIN };
	for (int64_t N : Na_v) {
		char S[32], S_want[32];
		snprintf(S_want, sizeof(S_want), "%lld", (long long)N);
		EXPECT_EQ(std::string(S, fmtInt(S, N)), S_want);
		snprintf(S_want, sizeof(S_want), "%llu", (unsigned long long)N);
		EXPECT_EQ(std::string(S, fmtUint(S, (uint64_t)N)), S_want);
	}
	std::string S_t;
	appendInt(S_t, -42);
	appendUint(S_t, 7);
	EXPECT_EQ(S_t, "-427");
}

TEST(NumFmt, ShortPrecisionsOverTheScaledRangeGivePrintfBytes)
{
	/* "%.Pg" for P up to 8 over binary exponents -90 to 90 (the range
	 * built from one scaling, and past its ends), every layout: powers of
	 * ten and their neighbours, decimal midpoints, values that round up
	 * into a new digit, the "%g" style switches at exponents -5 and P */
	std::mt19937_64 X_rng(1217);
	int N_shown = 0, N_bad = 0;
	auto check = [&](double R) {
		for (int P = 0; P <= 9; P++) {
			std::string S_want = viaPrintf("%.*g", P, R), S_got = viaFast('g', P, R);
			/* the table forms of "%g": exact, and with room past the text */
			char S[NUMFMT_REAL], S_room[NUMFMT_REAL];
			std::string S_na(S, fmtRealNA(S, R)), S_nr(S_room, fmtRealNARoom(S_room, R));
			if (P == 6 && std::isfinite(R) && S_na != S_want) S_got = S_na;
			if (P == 6 && std::isfinite(R) && S_nr != S_want) S_got = S_nr;
			if (S_want == S_got) continue;
			N_bad++;
			if (N_shown++ < 10)
				ADD_FAILURE() << "%." << P << "g of " << viaPrintf("%.*g", 17, R) << ": printf [" << S_want
							  << "] fast [" << S_got << "]";
		}
	};
	for (int k = -28; k <= 28; k++) {
		double R_t = std::pow(10.0, k);
		for (double R : { R_t, std::nextafter(R_t, 0.0), std::nextafter(R_t, HUGE_VAL), R_t * 0.99999995,
				 R_t * 9.9999995, R_t * 5, R_t * 1.5, R_t * 1.25, R_t * 9.5 }) {
			check(R);
			check(-R);
		}
	}
	for (int i = 0; i < 6000; i++) {
		/* a mantissa at any binary exponent of the range */
		double R = std::ldexp((double)(X_rng() >> 11), (int)(X_rng() % 181) - 90 - 53);
		check(i % 2 ? -R : R);
		/* an integer of up to nine digits over a power of ten */
		check((double)(X_rng() % 1000000000) / std::pow(10.0, (double)(X_rng() % 30)));
		/* a midpoint of the kept digits: m + 1/2 at the last one */
		int P = 1 + (int)(X_rng() % 8);
		double R_mid = ((double)(X_rng() % 100000000 % (uint64_t)std::pow(10.0, P)) + 0.5) *
			std::pow(10.0, (double)((int)(X_rng() % 20) - 10));
		check(R_mid);
		/* statistics' shapes: a correlation, its square */
		double R_r = std::ldexp((double)(X_rng() >> 11), -53) * 2 - 1;
		check(R_r * R_r * R_r);
		check(R_r * R_r * R_r * R_r * R_r * R_r);
	}
	EXPECT_EQ(N_bad, 0);
}

/* Rows written in place into a row text, through its growth (the store
 * moved by realloc, never filled; from a megabyte on copied into huge
 * pages), give the same bytes as the texts joined: names of every length
 * about the block copies' bounds (15, 16, 31 and 32 characters), each with
 * its capacity just the size or with room, and numbers at the end of the
 * room; a cleared text keeps its store and takes new rows from its start,
 * and a moved one keeps its rows */
TEST(NumFmt, RowTextGivesTheRowsJoined)
{
	std::mt19937_64 G(7);
	std::vector<std::string> Sa_name;
	for (size_t N_len : { 0, 1, 7, 14, 15, 16, 17, 30, 31, 32, 33, 80 })
		for (bool B_room : { false, true }) {
			std::string S(N_len, 'x');
			for (size_t i = 0; i < N_len; i++) S[i] = (char)('a' + G() % 26);
			if (B_room) S.reserve(31);
			else S.shrink_to_fit();
			Sa_name.push_back(S);
		}
	cRowText C_rows;
	for (int N_round = 0; N_round < 3; N_round++) {
		std::string S_want;
		for (int k = 0; k < 20000; k++) {
			const std::string& S_a = Sa_name[G() % Sa_name.size()];
			const std::string& S_b = Sa_name[G() % Sa_name.size()];
			double R = std::ldexp((double)(G() >> 11), -40) - 4096.0;
			char* p = C_rows.room(S_a.size() + S_b.size() + NUMFMT_REAL + 68);
			p = cRowText::put(p, S_a);
			*p++ = '\t';
			p = cRowText::put(p, S_b);
			*p++ = '\t';
			p = fmtRealNARoom(p, R);
			*p++ = '\n';
			C_rows.commit(p);
			char S_num[64];
			snprintf(S_num, sizeof(S_num), "%g", R);
			S_want += S_a + "\t" + S_b + "\t" + S_num + "\n";
		}
		ASSERT_EQ(std::string(C_rows.data(), C_rows.size()), S_want) << "round " << N_round;
		if (N_round == 2) {
			cRowText C_moved(std::move(C_rows));
			EXPECT_TRUE(C_rows.empty());
			EXPECT_EQ(std::string(C_moved.data(), C_moved.size()), S_want);
		}
		C_rows.clear();
		EXPECT_TRUE(C_rows.empty());
	}
	/* a store made at once (huge pages) takes rows as a grown one */
	cRowText C_big;
	C_big.reserve((size_t)3 << 20);
	std::string S_want;
	for (const std::string& S : Sa_name) {
		char* p = C_big.room(S.size() + 32);
		p = cRowText::put(p, S);
		*p++ = '\n';
		C_big.commit(p);
		S_want += S + "\n";
	}
	EXPECT_EQ(std::string(C_big.data(), C_big.size()), S_want);
}
