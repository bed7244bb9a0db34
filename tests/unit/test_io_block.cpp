// Variant blocks and the .bed decode behind them: tiles equal the matrix
// columns (odd sizes, odd block sizes, unaligned starts) on 1, 3 and 8
// threads; centred and standardised values follow their definition; the
// vector code counts equal a plain count; and the decoded matrix of the
// variant- and sample-major fixtures with samples and variants removed
// equals a cell-by-cell decode written here, with the same hash on 1, 3
// and 8 threads.
#include <gtest/gtest.h>
#include "bedimage.h"
#include "childrun.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/option.h"
#include "global/worker.h"
#include "input/plink.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>

using namespace PRAXEL;

namespace {

/* Scratch names of this process: ctest runs the tests of this file in
 * parallel processes, which must not share files */
std::string scratch(const char* S_tag)
{
	return std::string("/tmp/korvan_unit_block_") + S_tag + "_" + std::to_string(getpid());
}

/* A sample-major matrix laid out as the dataset's */
struct xMat {
	uint32_t N_s, N_v;
	std::vector<uint8_t> Na_blk;
	std::vector<uint8_t*> Na_rows;
	xMat(uint32_t s, uint32_t v, uint32_t N_seed) : N_s(s), N_v(v) {
		size_t N_row = genoRowSize(v);
		Na_blk.assign(N_row * (s ? s : 1) + 16, 0xAB);
		std::mt19937 H_rng(N_seed);
		for (uint32_t i = 0; i < s; i++) {
			Na_rows.push_back(Na_blk.data() + N_row * i);
			for (uint32_t j = 0; j < v; j++) {
				uint32_t r = H_rng() % 10;
				Na_rows[i][j] = r == 9 ? KORVAN_MISGENO : (uint8_t)(r % 3);
			}
		}
	}
};

struct xTileCheck {
	xMat*		Xp;
	uint32_t	N_cap;
	std::vector<uint8_t>	Na_seen;	/* variant-major copy made from tiles */
};

void tileRange(int, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xTileCheck& X = *(xTileCheck*)Vp;
	cVariantBlock C_b(X.Xp->Na_rows.data(), X.Xp->N_s, X.Xp->N_v, X.N_cap);
	for (uint32_t v = N_s; v < N_e; v += C_b.capacity()) {
		C_b.load(v, std::min(C_b.capacity(), N_e - v));
		for (uint32_t k = 0; k < C_b.size(); k++) {
			const uint8_t* Na_g = C_b.codes(k);
			/* Rows are aligned and their padding is zero */
			if ((uintptr_t)Na_g % 64 || (C_b.stride() > X.Xp->N_s && Na_g[X.Xp->N_s] != 0)) return;
			memcpy(&X.Na_seen[(size_t)(v + k) * X.Xp->N_s], Na_g, X.Xp->N_s);
		}
	}
}

class VariantBlock : public ::testing::Test {
protected:
	void TearDown() override { WORKER()->clear(); }
};

TEST_F(VariantBlock, TilesEqualMatrixColumns)
{
	struct { uint32_t N_s, N_v, N_cap; } Xa[] = {
		{ 1, 1, 1 }, { 1, 17, 16 }, { 17, 33, 7 }, { 16, 16, 16 }, { 33, 1000, 256 },
		{ 257, 301, 100 }, { 1000, 65, 64 }, { 15, 500, 33 },
	};
	for (int N_thr : { 1, 3, 8 }) {
		WORKER()->init(N_thr);
		for (auto& X_c : Xa) {
			SCOPED_TRACE(testing::Message() << N_thr << " threads " << X_c.N_s << "x" << X_c.N_v
				<< " B " << X_c.N_cap);
			xMat X_m(X_c.N_s, X_c.N_v, X_c.N_s * 31 + X_c.N_v);
			xTileCheck X = { &X_m, X_c.N_cap, std::vector<uint8_t>((size_t)X_c.N_s * X_c.N_v, 99) };
			runRanges(X_c.N_v, tileRange, &X);
			size_t N_bad = 0;
			for (uint32_t j = 0; j < X_c.N_v; j++)
				for (uint32_t i = 0; i < X_c.N_s; i++)
					if (X.Na_seen[(size_t)j * X_c.N_s + i] != X_m.Na_rows[i][j]) N_bad++;
			EXPECT_EQ(N_bad, 0u);
		}
		WORKER()->clear();
	}
}

TEST_F(VariantBlock, ReloadWithFewerVariantsAndValues)
{
	xMat X_m(37, 300, 5);
	cVariantBlock C_b(X_m.Na_rows.data(), 37, 300, 32);
	std::vector<double> Ra_p(300);
	for (uint32_t j = 0; j < 300; j++) Ra_p[j] = j % 50 == 0 ? 0.0 : (j % 97) / 200.0;
	for (uint32_t v0 : { 0u, 3u, 268u, 299u }) {
		uint32_t N_b = std::min(32u, 300 - v0);
		C_b.load(v0, N_b);
		ASSERT_EQ(C_b.first(), v0);
		ASSERT_EQ(C_b.size(), N_b);
		for (char B_std : { 0, 1 }) {
			C_b.centre(Ra_p.data(), B_std);
			for (uint32_t k = 0; k < N_b; k++) {
				double p = Ra_p[v0 + k], R_sd = std::sqrt(2 * p * (1 - p));
				ASSERT_EQ((uintptr_t)C_b.rows()[k] % 64, 0u);
				ASSERT_EQ(C_b.rows()[k], C_b.values(k));
				for (uint32_t i = 0; i < 37; i++) {
					uint8_t g = X_m.Na_rows[i][v0 + k];
					ASSERT_EQ(C_b.codes(k)[i], g);
					double R_want = g == KORVAN_MISGENO ? 0.0 : g - 2 * p;
					if (B_std) R_want = R_sd > 0 ? R_want / R_sd : 0.0;
					ASSERT_NEAR(C_b.values(k)[i], R_want, 1e-12) << "variant " << v0 + k;
				}
			}
		}
	}
}

/* A dataset of dosage or expression values has neither a genotype matrix
 * nor packed calls: a block asked for calls stops with a framed error
 * rather than read through a null row (the Q-test of dosages did) */
TEST(VariantBlockNoCalls, LoadStopsWithoutCalls)
{
	xChildResult X = runChild([] {
		cVariantBlock C_b((uint8_t**)NULL, 20, 12, 4);
		C_b.load(0, 0);
		C_b.load(2, 4);
	});
	EXPECT_NE(X.N_status, 0);
	EXPECT_NE(X.S_err.find("genotype calls read from a dataset that holds none"), std::string::npos) << X.S_err;
}

TEST(CodeCount, VectorCountsEqualPlainCounts)
{
	std::mt19937 H_rng(3);
	for (size_t N : { 0, 1, 15, 16, 17, 255 * 16 - 1, 255 * 16 + 5, 100003 }) {
		std::vector<uint8_t> Na_g(N + 1), Na_m(N + 1);
		const uint8_t Na_codes[] = { 0, 1, 2, KORVAN_MISGENO, 3, 255 };
		for (size_t i = 0; i < N; i++) {
			Na_g[i] = Na_codes[H_rng() % 6];
			Na_m[i] = H_rng() % 3 ? 0xFF : 0;
		}
		uint32_t Na_want[4] = { 0 }, Na_wantM[4] = { 0 };
		for (size_t i = 0; i < N; i++) {
			int q = Na_g[i] <= 2 ? Na_g[i] : Na_g[i] == KORVAN_MISGENO ? 3 : -1;
			if (q < 0) continue;
			Na_want[q]++;
			if (Na_m[i]) Na_wantM[q]++;
		}
		uint32_t Na_got[4] = { 1, 1, 1, 1 }, Na_gotM[4] = { 0 };
		countCodes(Na_g.data(), N, Na_got);
		countCodesMasked(Na_g.data(), Na_m.data(), N, Na_gotM);
		for (int q = 0; q < 4; q++) {
			EXPECT_EQ(Na_got[q], Na_want[q] + 1) << N << " code " << q;
			EXPECT_EQ(Na_gotM[q], Na_wantM[q]) << N << " code " << q;
		}
	}
}

/* Column counts read off the rows equal a plain count per column: column
 * ranges crossing the 4096-column chunks, unaligned starts and ends, row
 * counts past the 255-row flush, with and without a row mask; the counts
 * are added to what is there */
TEST(CodeCount, ColumnCountsEqualPlainCounts)
{
	struct { uint32_t N_s, N_v, N_v0, N_v1; } Xa[] = { { 1, 1, 0, 1 }, { 7, 33, 3, 30 },
		{ 300, 70, 0, 70 }, { 600, 9000, 5, 8999 }, { 257, 4200, 4095, 4113 }, { 20, 50, 17, 17 } };
	for (auto& c : Xa) {
		xMat X_m(c.N_s, c.N_v, c.N_s + c.N_v);
		/* a byte that is no code is counted nowhere */
		if (c.N_s > 3 && c.N_v > 20) X_m.Na_rows[2][19] = 3;
		std::vector<char> Ba_use(c.N_s);
		for (uint32_t i = 0; i < c.N_s; i++) Ba_use[i] = i % 3 ? 1 : 0;
		for (int B_mask = 0; B_mask < 2; B_mask++) {
			size_t N_len = c.N_v1 - c.N_v0;
			std::vector<uint32_t> Na_want(3 * N_len, 5), Na_got(3 * N_len, 5);
			for (uint32_t i = 0; i < c.N_s; i++) {
				if (B_mask && !Ba_use[i]) continue;
				for (uint32_t j = c.N_v0; j < c.N_v1; j++) {
					uint8_t g = X_m.Na_rows[i][j];
					if (g < 3) Na_want[3 * (j - c.N_v0) + g]++;
				}
			}
			countColumnCodes(X_m.Na_rows.data(), c.N_s, B_mask ? Ba_use.data() : NULL, c.N_v0, c.N_v1,
				Na_got.data());
			EXPECT_EQ(Na_got, Na_want) << c.N_s << " x " << c.N_v << " [" << c.N_v0 << ", " << c.N_v1
				<< ") mask " << B_mask;
		}
	}
}

/*
 * The decoded matrix of the .bed fixtures
 */

std::vector<uint8_t> readFile(const std::string& S_path)
{
	std::vector<uint8_t> Na;
	FILE* H = fopen(S_path.c_str(), "rb");
	if (!H) return Na;
	int c;
	while ((c = fgetc(H)) != EOF) Na.push_back((uint8_t)c);
	fclose(H);
	return Na;
}

std::vector<std::string> readLines(const std::string& S_path)
{
	std::vector<std::string> Sa;
	FILE* H = fopen(S_path.c_str(), "r");
	char S_buf[4096];
	while (H && fgets(S_buf, sizeof(S_buf), H)) Sa.push_back(S_buf);
	if (H) fclose(H);
	return Sa;
}

/* The kept matrix decoded cell by cell from the file: samples whose line
 * index is in Na_remS and variants in Na_remV are left out; a variant whose
 * sixth .bim column alone is "0" (its one allele in the fifth) counts the
 * other allele, as the reader's allele columns say */
std::vector<uint8_t> plainDecode(const std::string& S_base, const std::vector<int>& Na_remS,
	const std::vector<int>& Na_remV, uint32_t* Np_s, uint32_t* Np_v)
{
	std::vector<uint8_t> Na_bed = readFile(S_base + ".bed");
	std::vector<std::string> Sa_bim = readLines(S_base + ".bim");
	uint32_t S = (uint32_t)readLines(S_base + ".fam").size(), V = (uint32_t)Sa_bim.size();
	bool B_vm = Na_bed[2] == 1;
	std::vector<int> Na_s, Na_v;
	for (uint32_t s = 0; s < S; s++)
		if (std::find(Na_remS.begin(), Na_remS.end(), (int)s) == Na_remS.end()) Na_s.push_back(s);
	for (uint32_t v = 0; v < V; v++)
		if (std::find(Na_remV.begin(), Na_remV.end(), (int)v) == Na_remV.end()) Na_v.push_back(v);
	std::vector<uint8_t> Na_out;
	for (int s : Na_s)
		for (int v : Na_v) {
			size_t N_blk = B_vm ? (S + 3) / 4 : (V + 3) / 4;
			size_t N_ent = B_vm ? (size_t)v * N_blk * 4 + s : (size_t)s * N_blk * 4 + v;
			int e = (Na_bed[3 + N_ent / 4] >> (2 * (N_ent % 4))) & 3;
			char S_a5[64] = "", S_a6[64] = "";
			sscanf(Sa_bim[v].c_str(), "%*s %*s %*s %*s %63s %63s", S_a5, S_a6);
			bool B_swap = strcmp(S_a5, "0") && !strcmp(S_a6, "0");
			uint8_t g = e == 1 ? KORVAN_MISGENO : e == 2 ? 1 : (e == 0) != B_swap ? 2 : 0;
			Na_out.push_back(g);
		}
	*Np_s = (uint32_t)Na_s.size();
	*Np_v = (uint32_t)Na_v.size();
	return Na_out;
}

uint64_t fnv(const uint8_t* Na, size_t N, uint64_t H = 1469598103934665603ULL)
{
	for (size_t i = 0; i < N; i++) { H ^= Na[i]; H *= 1099511628211ULL; }
	return H;
}

TEST(BedDecode, MatrixEqualsPlainDecodeAtAnyThreadCount)
{
	std::string S_dir = std::string(KORVAN_TEST_DATA) + "/plink/";
	std::string S_rem = scratch("rem") + ".txt";
	/* Lines 0, 5, 6, 7 and 36 of the 37-sample fixtures */
	std::vector<std::string> Sa_fam = readLines(S_dir + "rnd.fam");
	ASSERT_EQ(Sa_fam.size(), 37u);
	FILE* H = fopen(S_rem.c_str(), "w");
	for (int s : { 0, 5, 6, 7, 36 }) {
		char S_f[256], S_i[256];
		sscanf(Sa_fam[s].c_str(), "%255s %255s", S_f, S_i);
		fprintf(H, "%s %s\n", S_f, S_i);
	}
	fclose(H);
	std::vector<std::string> Sa_bim = readLines(S_dir + "rnd.bim");
	std::vector<int> Na_remV = { 1, 2, 150, 299 };
	std::string S_remV;
	for (int v : Na_remV) {
		char S_n[256];
		sscanf(Sa_bim[v].c_str(), "%*s %255s", S_n);
		S_remV += (S_remV.empty() ? "" : ",") + std::string(S_n);
	}
	uint32_t N_s, N_v;
	std::vector<uint8_t> Na_want = plainDecode(S_dir + "rnd", { 0, 5, 6, 7, 36 }, Na_remV, &N_s, &N_v);
	ASSERT_EQ(N_s, 32u);
	ASSERT_EQ(N_v, 296u);
	/* The hash of this matrix, recorded from the decoder before its tiles
	 * were rewritten */
	const uint64_t N_hash = 0x62305338a1d33b0fULL;
	ASSERT_EQ(fnv(Na_want.data(), Na_want.size()), N_hash);
	for (const char* S_set : { "rnd", "rnd_sm" })
		for (int N_thr : { 1, 3, 8, -3 }) {
			/* -3: three threads on the SSE2 path of a processor with AVX2 */
			bool B_avx2 = N_thr > 0;
			N_thr = N_thr < 0 ? -N_thr : N_thr;
			SCOPED_TRACE(testing::Message() << S_set << " " << N_thr << " threads"
				<< (B_avx2 ? "" : ", SSE2"));
			std::string S_bed = S_dir + S_set + ".bed";
			xChildResult X = runChild([&] {
				parseKorvanArgs({ "--out", scratch("out").c_str() },
					{ "--bed", S_bed, "--remsamp", S_rem, "--remvariant", S_remV });
				WORKER()->init(N_thr);
				setBedDecodeAvx2(B_avx2);
				cIO* Cp = cIO::summon(FT_BED, S_bed.c_str(), 0);
				uint64_t h = 1469598103934665603ULL;
				bool B_ok = Cp->sizeSample() == N_s && Cp->sizeVariant() == N_v;
				for (uint32_t i = 0; B_ok && i < N_s; i++) {
					h = fnv(Cp->getGenotype()[i], N_v, h);
					if (memcmp(Cp->getGenotype()[i], &Na_want[(size_t)i * N_v], N_v)) B_ok = false;
				}
				WORKER()->clear();
				_exit(B_ok && h == N_hash ? 0 : 4);
			});
			EXPECT_EQ(X.N_status, 0) << X.S_err;
		}
	remove(S_rem.c_str());
}

/* Variants whose sixth allele column is "0" count the other allele: the
 * vector paths swap those columns alone, here every fifth variant (several
 * in each step of sixteen and thirty-two columns), with no sample removed */
TEST(BedDecode, SwappedAllelesEqualPlainDecode)
{
	std::string S_dir = std::string(KORVAN_TEST_DATA) + "/plink/";
	std::string S_base = scratch("swap");
	std::vector<uint8_t> Na_bed = readFile(S_dir + "rnd.bed");
	FILE* H = fopen((S_base + ".bed").c_str(), "wb");
	ASSERT_TRUE(H != NULL);
	fwrite(Na_bed.data(), 1, Na_bed.size(), H);
	fclose(H);
	H = fopen((S_base + ".fam").c_str(), "w");
	for (const std::string& S : readLines(S_dir + "rnd.fam")) fputs(S.c_str(), H);
	fclose(H);
	H = fopen((S_base + ".bim").c_str(), "w");
	int N_line = 0;
	for (const std::string& S : readLines(S_dir + "rnd.bim")) {
		char S_c[64], S_n[256], S_g[64], S_p[64], S_a5[64], S_a6[64];
		sscanf(S.c_str(), "%63s %255s %63s %63s %63s %63s", S_c, S_n, S_g, S_p, S_a5, S_a6);
		fprintf(H, "%s %s %s %s %s %s\n", S_c, S_n, S_g, S_p, S_a5, N_line++ % 5 == 2 ? "0" : S_a6);
	}
	fclose(H);
	uint32_t N_s, N_v;
	std::vector<uint8_t> Na_want = plainDecode(S_base, {}, {}, &N_s, &N_v);
	for (int N_thr : { 1, 3, -3 }) {
		bool B_avx2 = N_thr > 0;
		N_thr = N_thr < 0 ? -N_thr : N_thr;
		SCOPED_TRACE(testing::Message() << N_thr << " threads" << (B_avx2 ? "" : ", SSE2"));
		std::string S_bed = S_base + ".bed";
		xChildResult X = runChild([&] {
			parseKorvanArgs({ "--out", scratch("out").c_str() }, { "--bed", S_bed });
			WORKER()->init(N_thr);
			setBedDecodeAvx2(B_avx2);
			cIO* Cp = cIO::summon(FT_BED, S_bed.c_str(), 0);
			bool B_ok = Cp->sizeSample() == N_s && Cp->sizeVariant() == N_v;
			for (uint32_t i = 0; B_ok && i < N_s; i++)
				if (memcmp(Cp->getGenotype()[i], &Na_want[(size_t)i * N_v], N_v)) B_ok = false;
			WORKER()->clear();
			_exit(B_ok ? 0 : 4);
		});
		EXPECT_EQ(X.N_status, 0) << X.S_err;
	}
	for (const char* S_ext : { ".bed", ".bim", ".fam" }) remove((S_base + S_ext).c_str());
}

/* Allele counts of getMAF equal plain counts of the matrix it leaves (the
 * codes of flipped variants swapped): a fileset of 300 samples (past the
 * 127-row flush of the partial sums), founders and children, 4501 variants
 * (past the 4096-column chunk, odd) with missing genotypes and about half
 * the variants flipped, on one and three threads */
TEST(BedDecode, AlleleCountsEqualPlainCounts)
{
	const uint32_t S = 300, V = 4501;
	std::string S_base = scratch("maf");
	std::mt19937 H_rng(11);
	/* 3% missing */
	std::vector<uint8_t> Na_bed = randomBedImage(S, V, H_rng, 3);
	FILE* H = fopen((S_base + ".bed").c_str(), "wb");
	ASSERT_TRUE(H != NULL);
	fwrite(Na_bed.data(), 1, Na_bed.size(), H);
	fclose(H);
	H = fopen((S_base + ".bim").c_str(), "w");
	for (uint32_t v = 0; v < V; v++) fprintf(H, "1 v%u 0 %u A C\n", v, 100 + v);
	fclose(H);
	H = fopen((S_base + ".fam").c_str(), "w");
	for (uint32_t s = 0; s < S; s++)
		if (s % 3 == 2) fprintf(H, "F%u S%u S%u S%u 1 1\n", s - 2, s, s - 2, s - 1);
		else fprintf(H, "F%u S%u 0 0 %u 1\n", s - s % 3, s, s % 3 + 1);
	fclose(H);
	for (int N_thr : { 1, 3 }) {
		SCOPED_TRACE(testing::Message() << N_thr << " threads");
		std::string S_bed = S_base + ".bed";
		xChildResult X = runChild([&] {
			parseKorvanArgs({ "--out", scratch("out").c_str() }, { "--bed", S_bed });
			WORKER()->init(N_thr);
			cIO* Cp = cIO::summon(FT_BED, S_bed.c_str(), 0);
			_xMaf* Xa_m = Cp->getMAF();
			const char* Ba_f = Cp->getIsFounder();
			uint32_t N_flip = 0;
			bool B_ok = Cp->sizeSample() == S && Cp->sizeVariant() == V && Cp->sizeFounder() == 200;
			for (uint32_t v = 0; B_ok && v < V; v++) {
				uint32_t N_mac = 0, N_fmac = 0, N_nm = 0;
				for (uint32_t i = 0; i < S; i++) {
					uint8_t g = Cp->getGenotype()[i][v];
					if (g == KORVAN_MISGENO) continue;
					N_mac += g;
					N_nm++;
					if (Ba_f[i]) N_fmac += g;
				}
				N_flip += Xa_m[v].B_flipped;
				B_ok = Xa_m[v].N_mac == N_mac && Xa_m[v].N_fmac == N_fmac && Xa_m[v].N_allele == 2 * N_nm;
				if (!B_ok) fprintf(stderr, "variant %u: %u/%u %u/%u %u/%u\n", v, Xa_m[v].N_mac, N_mac,
					Xa_m[v].N_fmac, N_fmac, Xa_m[v].N_allele, 2 * N_nm);
			}
			WORKER()->clear();
			_exit(B_ok && N_flip > V / 4 && N_flip < 3 * V / 4 ? 0 : 4);
		});
		EXPECT_EQ(X.N_status, 0) << X.S_err;
	}
	for (const char* S_ext : { ".bed", ".bim", ".fam" }) remove((S_base + S_ext).c_str());
}

} // namespace
