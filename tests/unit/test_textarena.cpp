// The variant records' texts and reals in the arena: every text a record
// held as a std::string reads back byte for byte (inline lengths, stored
// ones, a text longer than a chunk, a NUL cutting the text), copies stay
// valid and independent after the original is assigned again, a dropped
// record's texts are given back only when they are the last stored (and
// all a reader stored after a mark, at a rewind to it), the
// comparisons and concatenations give std::string's answers, the reals
// keep every bit (negative zero, NaN payloads, the default itself), and
// threads storing at once each read back their own texts.
#include "utils/textarena.h"
#include "global/io.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace PRAXEL;

namespace {

TEST(TextArena, TextsReadBackAsStored)
{
	std::string S_long(3u << 20, 'x');
	for (size_t i = 0; i < S_long.size(); i += 4099) S_long[i] = (char)('a' + i % 26);
	const std::vector<std::string> Sa = { "", "A", "AC", "ACG", "ACGT", "rs1234567890", "1:123456:A:AGGT",
		"\xc3\xa9\xc3\xa8", "\x80\x81\xff", std::string(200, 'G'), S_long };
	std::vector<xArenaText> Xa;
	for (const std::string& S : Sa) Xa.emplace_back(S);
	for (size_t i = 0; i < Sa.size(); i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(Xa[i].size(), Sa[i].size());
		EXPECT_EQ(Xa[i].empty(), Sa[i].empty());
		EXPECT_EQ(std::string(Xa[i].c_str()), Sa[i]);
		EXPECT_EQ((std::string)Xa[i], Sa[i]);
		EXPECT_TRUE(Xa[i] == Sa[i]);
		EXPECT_FALSE(Xa[i] != Sa[i]);
		if (!Sa[i].empty()) {
			EXPECT_EQ(Xa[i][0], Sa[i][0]);
			EXPECT_EQ(Xa[i].back(), Sa[i].back());
		}
	}
	/* a NUL ends the text, as the readers' lines never hold one */
	xArenaText X_n;
	X_n.assign("ab\0cdef", 7);
	EXPECT_EQ(X_n, std::string("ab"));
	X_n.assign("abcde\0f", 7);
	EXPECT_EQ(X_n.size(), 5u);
	/* the record is 20 bytes: every reference is 4 */
	EXPECT_EQ(sizeof(xArenaText), 4u);
	EXPECT_EQ(sizeof(xExtraText<0>), 4u);
	EXPECT_EQ(sizeof(xExtraReal<3, -1>), 4u);
	EXPECT_EQ(sizeof(xVariant), 20u);
}

TEST(TextArena, CopiesKeepTheirTextWhenTheOriginalChanges)
{
	std::vector<xVariant> Xa(3);
	Xa[0].S_name = "variant_0001";
	Xa[0].S_indel1 = "AT";
	Xa[0].S_indel2 = "ATTTTTT";
	Xa[0].S_anno = "GENE1(intron)";
	std::vector<xVariant> Xa_copy = Xa;
	Xa[0].swapIndels();
	Xa[0].S_name = "renamed";
	Xa[0].S_anno.clear();
	EXPECT_EQ(Xa_copy[0].S_name, "variant_0001");
	EXPECT_EQ(Xa_copy[0].S_indel1, "AT");
	EXPECT_EQ(Xa_copy[0].S_indel2, "ATTTTTT");
	EXPECT_EQ(Xa_copy[0].S_anno, "GENE1(intron)");
	EXPECT_EQ(Xa[0].S_indel1, "ATTTTTT");
	EXPECT_EQ(Xa[0].S_indel2, "AT");
	EXPECT_TRUE(Xa[0].S_anno.empty());
	/* a list grown past its capacity moves the records, not the texts */
	for (int i = 0; i < 5000; i++) Xa.push_back(Xa_copy[0]);
	EXPECT_EQ(Xa.back().S_anno, "GENE1(intron)");
	EXPECT_EQ(Xa[1].S_name, "");
}

TEST(TextArena, GiveBackTakesOnlyTheLastStore)
{
	xArenaText X_keep("kept_before");
	xVariant X;
	X.S_name = "dropped_variant";
	X.S_indel1 = "ACGTACGT";
	X.S_indel2 = "A";
	const char* Sp_name = X.S_name.c_str();
	/* (the extras made by the first assignment stay: only the last store is
	 * given back, so the name is reused only when it is the last one left) */
	xVariant X2;
	X2.S_name = "dropped_variant";
	const char* Sp_name2 = X2.S_name.c_str();
	X2.giveBackTexts();
	xArenaText X_again("dropped_variant");
	EXPECT_EQ(X_again.c_str(), Sp_name2);
	(void)Sp_name;
	X.giveBackTexts();
	EXPECT_TRUE(X.S_name.empty() && X.S_indel1.empty() && X.S_indel2.empty());
	EXPECT_EQ(X_keep, "kept_before");
	EXPECT_EQ(X_again, "dropped_variant");
	/* an earlier text, not the last stored, is not taken back: the texts
	 * stored after it stay as they are */
	xArenaText X_old("older_text_here"), X_new("newer_text_here");
	X_old.giveBack();
	EXPECT_TRUE(X_old.empty());
	xArenaText X_after("after_the_give_back");
	EXPECT_EQ(X_new, "newer_text_here");
	EXPECT_EQ(X_after, "after_the_give_back");
}

TEST(TextArena, RewindTakesBackWhatFollowsTheMark)
{
	xArenaText X_keep("kept_before_the_mark");
	xArenaMark X_m = arenaMark();
	std::vector<xVariant> Xa(3);
	Xa[0].S_name = "first_dropped";
	Xa[1].S_name = "second_dropped";
	Xa[1].setIndels("ACGT", "AC");
	Xa[2].S_name = "third_dropped";
	const char* Sp_first = Xa[0].S_name.c_str();
	Xa.clear();
	arenaRewind(X_m);
	/* the next store takes the place of the first dropped one */
	xArenaText X_next("first_dropped");
	EXPECT_EQ(X_next.c_str(), Sp_first);
	EXPECT_EQ(X_keep, "kept_before_the_mark");
	/* over a later chunk: everything after the mark goes, what was before
	 * it stays */
	xArenaMark X_m2 = arenaMark();
	std::string S_big((size_t)1 << 20, 'q');
	xArenaText X_big(S_big);
	EXPECT_EQ(X_big.size(), S_big.size());
	arenaRewind(X_m2);
	xArenaText X_small("after_the_rewind");
	EXPECT_EQ(X_small, "after_the_rewind");
	EXPECT_EQ(X_next, "first_dropped");
	EXPECT_EQ(X_keep, "kept_before_the_mark");
}

TEST(TextArena, ComparisonsAndConcatenationsAsStdString)
{
	const std::vector<std::string> Sa = { "", "A", "AC", "ACG", "ACGT", "ACGTT", "B", "rs10", "rs9" };
	for (const std::string& A : Sa)
		for (const std::string& B : Sa) {
			xArenaText X_a(A), X_b(B);
			SCOPED_TRACE(A + "|" + B);
			EXPECT_EQ(X_a == X_b, A == B);
			EXPECT_EQ(X_a < X_b, A < B);
			EXPECT_EQ(X_a > B, A > B);
			EXPECT_EQ(A <= X_b, A <= B);
			EXPECT_EQ(X_a >= B.c_str(), A >= B);
			EXPECT_EQ(X_a.compare(B) < 0, A.compare(B) < 0);
			EXPECT_EQ(X_a + B, A + B);
			EXPECT_EQ(A + X_b, A + B);
			EXPECT_EQ(X_a + ":" + X_b, A + ":" + B);
			std::string S = "x";
			S += X_b;
			EXPECT_EQ(S, "x" + B);
		}
	std::ostringstream H;
	H << xArenaText("printed_text");
	EXPECT_EQ(H.str(), "printed_text");
}

TEST(TextArena, RealsKeepEveryBit)
{
	auto bits = [](double R) { uint64_t N; memcpy(&N, &R, 8); return N; };
	const double Ra[] = { 0.0, -0.0, -1.0, 1.0, 0.123456789012345, 1e-300, 5e-324, -1e300, KORVAN_INF,
		KORVAN_NAN, -KORVAN_NAN };
	for (double R : Ra) {
		xVariant X;
		EXPECT_EQ(bits(X.R_gDist), bits(0.0));
		EXPECT_EQ(bits(X.R_hweP), bits(-1.0));
		X.R_gDist = R;
		X.R_hweP = R;
		xVariant Y = X;
		X.R_gDist = 7.5;
		EXPECT_EQ(bits(Y.R_gDist), bits(R));
		EXPECT_EQ(bits(Y.R_hweP), bits(R));
		EXPECT_EQ(bits(X.R_gDist), bits(7.5));
	}
	uint64_t N_pay = 0x7ff8000000001234ull;
	double R_pay;
	memcpy(&R_pay, &N_pay, 8);
	xVariant X_p;
	X_p.R_hweP = R_pay;
	EXPECT_EQ(bits(X_p.R_hweP), N_pay);
	X_p.R_hweP = -1.0;
	EXPECT_EQ(bits(X_p.R_hweP), bits(-1.0));
}

/* The extras fields behind one reference: each set, changed and unset on
 * its own, the others left as they were; a record without any costs no
 * extras record; a view assigned from another record's view copies the
 * value alone */
TEST(TextArena, ExtrasFieldsStandAlone)
{
	xVariant X;
	EXPECT_TRUE(X.S_indel1.empty() && X.S_indel2.empty() && X.S_anno.empty());
	EXPECT_EQ((double)X.R_hweP, -1.0);
	EXPECT_EQ((double)X.R_gDist, 0.0);
	const char* Sa_none = "\0\0\0\0";
	EXPECT_EQ(memcmp(&X.X_extra, Sa_none, 4), 0);
	X.R_gDist = 0.125;
	X.S_indel2 = "ACGTT";
	X.S_anno = "GENE7";
	X.R_hweP = 1e-8;
	X.S_indel1 = "A";
	xVariant Y = X;
	X.S_indel2 = "";
	X.R_gDist = 0.0;
	EXPECT_TRUE(X.S_indel2.empty());
	EXPECT_EQ(X.S_indel1, "A");
	EXPECT_EQ(X.S_anno, "GENE7");
	EXPECT_EQ((double)X.R_hweP, 1e-8);
	EXPECT_EQ((double)X.R_gDist, 0.0);
	EXPECT_EQ(Y.S_indel2, "ACGTT");
	EXPECT_EQ((double)Y.R_gDist, 0.125);
	/* view from view: the value, not the other record's fields */
	xVariant Z;
	Z.R_hweP = 0.5;
	Z.S_indel2 = Y.S_indel2;
	Z.R_gDist = Y.R_gDist;
	EXPECT_EQ(Z.S_indel2, "ACGTT");
	EXPECT_TRUE(Z.S_indel1.empty() && Z.S_anno.empty());
	EXPECT_EQ((double)Z.R_hweP, 0.5);
	EXPECT_EQ((double)Z.R_gDist, 0.125);
	Z.S_indel1 = Y.S_anno;
	EXPECT_EQ(Z.S_indel1, "GENE7");
	/* the two allele texts exchanged, an absent one too */
	Z.swapIndels();
	EXPECT_EQ(Z.S_indel1, "ACGTT");
	EXPECT_EQ(Z.S_indel2, "GENE7");
	Z.S_indel2.clear();
	Z.swapIndels();
	EXPECT_TRUE(Z.S_indel1.empty());
	EXPECT_EQ(Z.S_indel2, "ACGTT");
	/* every field unset: no extras record */
	Z.S_indel2 = "";
	Z.R_hweP = -1.0;
	Z.R_gDist = 0.0;
	EXPECT_EQ(memcmp(&Z.X_extra, Sa_none, 4), 0);
	/* comparisons of the views, with texts and with each other */
	EXPECT_TRUE(Y.S_indel2 > Y.S_indel1);
	EXPECT_TRUE(Y.S_indel1 == std::string("A"));
	EXPECT_TRUE(Y.S_anno != "<NA>");
	EXPECT_EQ(Y.S_indel1 + "/" + Y.S_indel2, "A/ACGTT");
}

TEST(TextArena, ThreadsStoringAtOnceReadTheirOwn)
{
	const int N_thr = 4, N_each = 20000;
	std::vector<std::vector<xArenaText>> Xa(N_thr);
	std::vector<std::thread> Ha;
	for (int t = 0; t < N_thr; t++)
		Ha.emplace_back([t, &Xa]() {
			for (int i = 0; i < N_each; i++) {
				std::string S = "t" + std::to_string(t) + "_v" + std::to_string(i) + std::string((size_t)(i % 300), 'N');
				Xa[t].emplace_back(S);
				if (i % 7 == 0) {
					xArenaText X_tmp("temporary_text_" + std::to_string(i));
					X_tmp.giveBack();
				}
			}
		});
	for (std::thread& H : Ha) H.join();
	for (int t = 0; t < N_thr; t++)
		for (int i = 0; i < N_each; i += 97) {
			std::string S = "t" + std::to_string(t) + "_v" + std::to_string(i) + std::string((size_t)(i % 300), 'N');
			ASSERT_EQ(Xa[t][i], S);
		}
}

} // namespace
