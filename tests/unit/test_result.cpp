// Result row buffers: ordering, ties, a full buffer, NaN ranking, the
// all-rows overflow, and the fold-free scoring rules of one combination.
#include <gtest/gtest.h>
#include "output/result.h"
#include "analyses/mdr.h"
#include "childrun.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace PRAXEL;

namespace {

/* Rows of one key cell (the offer order) and one value cell */
std::vector<uint32_t> rowsOf(const std::vector<float>& Rv)
{
	std::vector<uint32_t> Nv;
	for (size_t i = 0; i < Rv.size(); i++) {
		Nv.push_back((uint32_t)i);
		Nv.push_back(resultCell(Rv[i]));
	}
	return Nv;
}

struct xTopCase {
	const char*				S_what;
	uint32_t				N_cap;
	char					B_desc;
	std::vector<float>		Rv_offer;
	std::vector<uint32_t>	Nv_keys;	/* keys held, in order */
	uint32_t				N_batch;	/* rows per update() call */
};

} // namespace

TEST(ResultBuffer, TopKeepsTheBestInOrder)
{
	const float N = NAN;
	const std::vector<xTopCase> Xv = {
		{ "ties keep the first offered", 3, 1, { 0.6f, 0.7f, 0.6f, 0.9f, 0.5f }, { 3, 1, 0 }, 5 },
		{ "better row displaces the worst", 3, 1, { 0.9f, 0.7f, 0.6f, 0.95f }, { 3, 0, 1 }, 1 },
		{ "capacity one", 1, 1, { 0.5f, 0.8f }, { 1 }, 2 },
		{ "full buffer drops an equal row", 2, 1, { 0.8f, 0.5f, 0.5f }, { 0, 1 }, 1 },
		{ "ascending keeps the smallest", 2, 0, { 0.04f, 0.001f, 0.5f }, { 1, 0 }, 3 },
		{ "NaN last, displaced by a number", 2, 1, { N, N, 0.1f, N }, { 2, 0 }, 4 },
		{ "NaN last when ascending", 3, 0, { N, 0.5f, 0.01f }, { 2, 1, 0 }, 1 },
		{ "capacity zero keeps nothing", 0, 1, { 0.5f, 0.9f }, {}, 2 },
		{ "signs, infinities, -0 ties +0", 4, 1, { -1.0f, 0.0f, -INFINITY, -0.0f, INFINITY, 2.0f },
			{ 4, 5, 1, 3 }, 2 },
		{ "signs, infinities, ascending", 4, 0, { -1.0f, 0.0f, -INFINITY, -0.0f, INFINITY, 2.0f },
			{ 2, 0, 1, 3 }, 6 },
		{ "an infinity still beats NaN", 2, 0, { N, INFINITY, N }, { 1, 0 }, 1 },
		{ "full buffer drops -0 against +0", 1, 1, { 0.0f, -0.0f }, { 0 }, 1 },
	};
	for (const xTopCase& X : Xv) {
		cTopResult C(X.N_cap, 1, 1, 0, X.B_desc);
		std::vector<uint32_t> Nv = rowsOf(X.Rv_offer);
		for (size_t s = 0; s < X.Rv_offer.size(); s += X.N_batch) {
			uint32_t n = (uint32_t)std::min<size_t>(X.N_batch, X.Rv_offer.size() - s);
			C.update(Nv.data() + 2 * s, n);
		}
		C.update(Nv.data(), 0);
		ASSERT_EQ(C.getResultSize(), X.Nv_keys.size()) << X.S_what;
		for (size_t r = 0; r < X.Nv_keys.size(); r++)
			EXPECT_EQ(C.getResult()[2 * r], X.Nv_keys[r]) << X.S_what << " row " << r;
	}
}

/* Many ties and NaN rows in random batches, read part-way through: the held
 * rows are always the first `capacity` of the offers ranked by value (NaN
 * last), equal values in offer order; the worst held value tells whether a
 * row offered next would be kept */
TEST(ResultBuffer, TopMatchesRankingOfAllOffers)
{
	uint32_t N_state = 12345;
	auto next = [&](uint32_t m) { N_state = N_state * 1103515245u + 12345u; return (N_state >> 8) % m; };
	for (int N_case = 0; N_case < 40; N_case++) {
		uint32_t N_cap = 1 + next(60), N_n = next(400);
		char B_desc = (char)(N_case & 1);
		std::vector<float> Rv(N_n);
		for (float& v : Rv) v = next(10) == 0 ? NAN : (float)next(25) / 8.0f;
		std::vector<uint32_t> Nv = rowsOf(Rv);
		cTopResult C(N_cap, 1, 1, 0, B_desc);
		std::vector<uint32_t> Nv_rank;
		for (uint32_t s = 0; s < N_n;) {
			uint32_t n = std::min<uint32_t>(1 + next(70), N_n - s);
			C.update(Nv.data() + 2 * s, n);
			s += n;
			/* model: every offer so far, stably ranked */
			Nv_rank.resize(s);
			for (uint32_t i = 0; i < s; i++) Nv_rank[i] = i;
			std::stable_sort(Nv_rank.begin(), Nv_rank.end(), [&](uint32_t a, uint32_t b) {
				if (std::isnan(Rv[a])) return false;
				if (std::isnan(Rv[b])) return true;
				return B_desc ? Rv[a] > Rv[b] : Rv[a] < Rv[b];
			});
			if (Nv_rank.size() > N_cap) Nv_rank.resize(N_cap);
			/* worst() and ranksAbove(): whether a row of value v offered now
			 * would be kept */
			for (int N_probe = 0; N_probe < 3; N_probe++) {
				float v = next(10) == 0 ? NAN : (float)next(25) / 8.0f;
				bool B_keep = Nv_rank.size() < N_cap;
				if (!B_keep) {
					float w = Rv[Nv_rank.back()];
					B_keep = !std::isnan(v) && (std::isnan(w) || (B_desc ? v > w : v < w));
				}
				float R_w = 0;
				bool B_full = C.worst(&R_w);
				ASSERT_EQ(B_full, Nv_rank.size() >= N_cap) << "case " << N_case;
				ASSERT_EQ(!B_full || C.ranksAbove(v, R_w), B_keep) << "case " << N_case << " value " << v;
			}
			if (next(3)) continue;
			ASSERT_EQ(C.getResultSize(), Nv_rank.size()) << "case " << N_case;
			for (size_t r = 0; r < Nv_rank.size(); r++)
				ASSERT_EQ(C.getResult()[2 * r], Nv_rank[r]) << "case " << N_case << " row " << r;
		}
		ASSERT_EQ(C.getResultSize(), Nv_rank.size()) << "case " << N_case;
		for (size_t r = 0; r < Nv_rank.size(); r++)
			ASSERT_EQ(C.getResult()[2 * r], Nv_rank[r]) << "case " << N_case << " row " << r;
	}
}

TEST(ResultBuffer, AllRowsHaltOnOverflow)
{
	std::vector<uint32_t> Nv = rowsOf({ 0.1f, 0.2f, 0.3f });
	cAllResult C(3, 1, 1);
	C.update(Nv.data(), 3);
	EXPECT_EQ(C.getResultSize(), 3u);
	EXPECT_EQ(C.getResult()[4], 2u);
	xChildResult X = runChild([&] {
		cAllResult D(2, 1, 1);
		D.update(Nv.data(), 3);
	});
	EXPECT_EQ(X.N_status, 1);
	EXPECT_NE(X.S_err.find("SYSERR: AllResult overflow [2]"), std::string::npos) << X.S_err;
}

TEST(MdrMeasure, LabelsAndValues)
{
	/* Order 2: (3,1) high-risk; (2,2), (0,0), (1,4) low: TP 3 FP 1 FN 3 TN 6 */
	uint32_t a[9] = { 3, 2, 0, 1 }, b[9] = { 1, 2, 0, 4 };
	EXPECT_FLOAT_EQ(mdrMeasure(MDR_PLAIN, 9, a, b, a, b, NULL, NULL), 9.0f / 13.0f);
	/* Labels from training, scored on the test counts */
	uint32_t ta[9] = { 4, 1 }, tb[9] = { 1, 2 };
	EXPECT_FLOAT_EQ(mdrMeasure(MDR_PLAIN, 9, a, b, ta, tb, NULL, NULL), 6.0f / 8.0f);
	/* Generalized: the score sums decide: cell 1 (2,2) high, cell 0 (3,1) low */
	double cs[9] = { 0.5, 0.2 }, ts[9] = { -0.6, -0.1 };
	EXPECT_FLOAT_EQ(mdrMeasure(MDR_GENERAL, 9, a, b, a, b, cs, ts), 7.0f / 13.0f);
	/* No counted sample */
	uint32_t z[9] = { 0 };
	EXPECT_TRUE(std::isnan(mdrMeasure(MDR_PLAIN, 9, z, z, z, z, NULL, NULL)));
	/* Fuzzy: a cell at the overall ratio has memberships 1/2 and 1/2 */
	uint32_t fa[1] = { 4 }, fb[1] = { 4 };
	EXPECT_FLOAT_EQ(mdrMeasure(MDR_FUZZY, 1, fa, fb, fa, fb, NULL, NULL), 0.5f);
	/* One case-only cell (ratio a / 0.1) and one control-only cell */
	uint32_t ga[2] = { 3, 0 }, gb[2] = { 0, 3 };
	EXPECT_FLOAT_EQ(mdrMeasure(MDR_FUZZY, 2, ga, gb, ga, gb, NULL, NULL), 1.0f);
}
