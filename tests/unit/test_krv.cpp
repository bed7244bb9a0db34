// The chunked container file: the layout the self-test writes (sizes and
// header fields), round trips of every kind that can be added, the
// checksummed block reader, and the reader's checks: a damaged file is a
// fatal error naming the file and the offset of the chunk at fault, never a
// read past the loaded bytes.
#include "outtest.h"
#include "childrun.h"
#include "input/stream.h"
#include "output/krv.h"
#include "utils/memmgr.h"

#include <cmath>
#include <cstring>

using namespace PRAXEL;
using namespace outtest;

namespace {

class KrvTest : public OutputTest
{
protected:
	/* A file of the given bytes in the scratch folder */
	std::string put(const std::string& S_name, const std::vector<uint8_t>& Ba)
	{
		std::string S = S_dir + "/" + S_name;
		FILE* H = fopen(S.c_str(), "wb");
		// An empty vector still creates a file of length 0, which the "empty" case below relies
		// on. If the file cannot be opened the path is returned all the same, and the failure
		// shows up in the read that follows.
		if (H) { if (!Ba.empty()) fwrite(Ba.data(), 1, Ba.size(), H); fclose(H); }
		return S;
	}
};

// Puts a little-endian value together byte by byte, so the result does not depend on the host. The
// caller must make sure that N + 3 lies inside B. The casts keep the top byte from being shifted
// into the sign bit of an int.
uint32_t at32(const std::vector<uint8_t>& B, size_t N)
{
	return (uint32_t)B[N] | ((uint32_t)B[N + 1] << 8) | ((uint32_t)B[N + 2] << 16) | ((uint32_t)B[N + 3] << 24);
}

// The inverse of at32: 1000000 (0x000F4240) is stored as 40 42 0F 00. It overwrites four existing
// bytes and never extends the vector.
void set32(std::vector<uint8_t>& B, size_t N, uint32_t V)
{
	for (int k = 0; k < 4; k++) B[N + k] = (uint8_t)(V >> (8 * k));
}

// The values differ by row and column, so swapped or shifted elements would be noticed. The caller
// owns the matrix and releases it with deallocMatrix.
double** testMatrix(uint32_t N_r, uint32_t N_c)
{
	double** Ra = _sseMatrix(N_r, N_c);
	for (uint32_t i = 0; i < N_r; i++)
		for (uint32_t j = 0; j < N_c; j++) Ra[i][j] = sin(1.0 + i * 7.0 + j * 0.37) * 100.0;
	return Ra;
}

TEST_F(KrvTest, SelfTestLayoutAndRoundTrip)
{
	cKrvWriter C_w;
	EXPECT_EQ(C_w.bytes().size(), 28u);	/* a root alone */
	double** Ra = testMatrix(100, 100);
	// The four numbers become the ICOR header fields at offsets 44 to 56, which are checked below.
	_xKrvData* Xp_icor = C_w.root()->add(CK_ICOR, 0u, 100u, 100u, 0u);
	Xp_icor->add(CK_MTRX, Ra, 100u, 100u, 4u);
	std::vector<uint8_t> B = C_w.bytes();
	// Root 28 bytes, ICOR 32, MTRX header 28, and 100 * 100 elements of 4 bytes: 88 + 40000 =
	// 40088.
	ASSERT_EQ(B.size(), 40088u);
	EXPECT_EQ(std::string(B.begin(), B.begin() + 4), "KRVD");
	EXPECT_EQ(at32(B, 4), 1u);		/* version */
	EXPECT_EQ(at32(B, 8), 1u);		/* children */
	EXPECT_EQ(std::string(B.begin() + 28, B.begin() + 32), "ICOR");
	// The child count lies 8 bytes into a chunk: at 8 for the root and at 28 + 8 = 36 for ICOR.
	EXPECT_EQ(at32(B, 36), 1u);
	for (int k = 0; k < 4; k++) EXPECT_EQ(at32(B, 44 + 4 * k), (uint32_t)(k == 1 || k == 2 ? 100 : 0));
	EXPECT_EQ(std::string(B.begin() + 60, B.begin() + 64), "MTRX");
	// MTRX starts at 60, so its rows, columns and element size lie 16, 20 and 24 bytes into the
	// chunk.
	EXPECT_EQ(at32(B, 76), 100u);
	EXPECT_EQ(at32(B, 80), 100u);
	EXPECT_EQ(at32(B, 84), 4u);

	C_w.write("hoho");
	EXPECT_EQ(readFile(path("hoho")).size(), 40088u);
	cKrvReader C_r(path("hoho").c_str());
	_xKrvData* Xp = C_r.root();
	ASSERT_EQ(Xp->N_child, 1u);
	ASSERT_EQ(Xp->Xa_child[0]->N_child, 1u);
	_xKrvData* Xp_m = Xp->Xa_child[0]->Xa_child[0];
	EXPECT_STREQ(Xp_m->S_tag, "MTRX");
	// The reader returns rows of double even though the file holds 4-byte elements, so the
	// expected values below are first rounded through float.
	double** Ra_back = (double**)Xp_m->Vp_payload;
	for (uint32_t i = 0; i < 100; i++)
		for (uint32_t j = 0; j < 100; j++) ASSERT_EQ(Ra_back[i][j], (double)(float)Ra[i][j]) << i << "," << j;
	// The root stores the time of writing; the margin of five seconds allows for the time that
	// passes between writing and this check.
	EXPECT_LE(std::llabs(Xp->header64(16) - (int64_t)time(NULL)), 5);
	deallocMatrix(Ra, 100, (void*)1);
}

TEST_F(KrvTest, TextsAndDoubleMatricesReadBack)
{
	cKrvWriter C_w;
	const char* Sa[] = { "alpha", "beta", "gamma" };
	C_w.root()->add(CK_STRV, Sa, 3u);
	double** Ra = testMatrix(3, 2);
	C_w.root()->add(CK_MTRX, Ra, 3u, 2u, 8u);
	C_w.root()->add(CK_KRVD);
	C_w.write("mixed");
	cKrvReader C_r(path("mixed").c_str());
	ASSERT_EQ(C_r.root()->N_child, 3u);
	_xKrvData* Xp_s = C_r.root()->Xa_child[0];
	// Header offsets are counted from behind the 4-byte tag: field 12 is the text count, 16 bytes
	// into the chunk. The damage test patches the same field at 152 + 16 = 168.
	ASSERT_EQ(Xp_s->header32(12), 3u);
	char** Sa_back = (char**)Xp_s->Vp_payload;
	for (int k = 0; k < 3; k++) EXPECT_STREQ(Sa_back[k], Sa[k]);
	double** Ra_back = (double**)C_r.root()->Xa_child[1]->Vp_payload;
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 2; j++) EXPECT_EQ(Ra_back[i][j], Ra[i][j]);	/* exact: 8-byte elements */
	EXPECT_STREQ(C_r.root()->Xa_child[2]->S_tag, "KRVD");
	deallocMatrix(Ra, 3, (void*)1);
}

TEST_F(KrvTest, ChecksummedBlocks)
{
	// 0x60 is the exclusive or of the three bytes: 0x61 ^ 0x62 = 0x03, and 0x03 ^ 0x63 = 0x60.
	EXPECT_EQ(cs((const uint8_t*)"abc", 3), 0x60);
	EXPECT_EQ(cs(NULL, 0), 0);
	struct { std::vector<uint8_t> Ba; bool B_ok; } Xa[] = {
		{ { 'a', 'b', 'c', 0x60 }, true },
		{ { 'a', 'b', 'c', 0x61 }, false },		/* wrong checksum */
		{ { 'a', 'b', 'c' }, false },			/* checksum missing */
	};
	for (auto& X : Xa) {
		std::string S = put("binv", X.Ba);
		cStrFile C(S.c_str(), "block", 0, 1);
		// The length counts the data only; the checksum is one more byte behind it. A bad or
		// absent checksum gives NULL instead of ending the program.
		uint8_t* Ba = load_BINV(C, 3);
		EXPECT_EQ(Ba != NULL, X.B_ok);
		if (Ba) {
			EXPECT_EQ(memcmp(Ba, "abc", 3), 0);
		}
		// The buffer belongs to the caller. In the failing cases it is NULL, for which delete[]
		// does nothing.
		delete[] Ba;
	}
}

/* Damaged files: each stops with the file and the offset of the fault */
TEST_F(KrvTest, DamagedFilesStopNamingFileAndOffset)
{
	cKrvWriter C_w;
	double** Ra = testMatrix(4, 4);
	_xKrvData* Xp_i = C_w.root()->add(CK_ICOR, 1u, 2u, 3u, 4u);
	Xp_i->add(CK_MTRX, Ra, 4u, 4u, 4u);
	const char* Sa[] = { "x", "y" };
	C_w.root()->add(CK_STRV, Sa, 2u);
	// A pristine copy: the cases below cut or patch copies of their own, so no damage carries over
	// from one to the next.
	const std::vector<uint8_t> B = C_w.bytes();
	deallocMatrix(Ra, 4, (void*)1);
	/* offsets: root 0, ICOR 28, MTRX 60 (payload 88..152), STRV 152 (payload 172) */
	ASSERT_EQ(B.size(), 176u);
	struct xCase { const char* S_name; std::vector<uint8_t> Ba; const char* S_why; } Xa[] = {
		{ "cut_payload", std::vector<uint8_t>(B.begin(), B.begin() + 100), "MTRX matrix of 64 bytes runs past the end of the file at offset 88" },
		{ "cut_header", std::vector<uint8_t>(B.begin(), B.begin() + 160), "STRV header cut short at offset 152" },
		{ "cut_children", std::vector<uint8_t>(B.begin(), B.begin() + 30), "KRVD declares 2 children, more than the file holds at offset 0" },
		{ "empty", {}, "chunk tag cut short at offset 0" },
		{ "trailing", B, "1 bytes follow the root chunk at offset 176" },
		{ "bad_tag", B, "unknown chunk tag [QQQQ] at offset 60" },
		{ "bad_root", B, "the root chunk is not KRVD at offset 0" },
		{ "many_children", B, "ICOR declares 1000000 children, more than the file holds at offset 28" },
		{ "huge_matrix", B, "MTRX matrix of 4294967296 bytes runs past the end of the file at offset 88" },
		{ "text_count", B, "STRV holds 2 texts where its header counts 3 at offset 172" },
		{ "text_length", B, "STRV text block of 999 bytes runs past the end of the file at offset 172" },
		{ "element_size", B, "MTRX element size 2 is neither 4 nor 8 at offset 60" },
	};
	// The patches address the cases by position in the table, so a case inserted before the end
	// shifts every index after it.
	Xa[4].Ba.push_back(0);
	memcpy(&Xa[5].Ba[60], "QQQQ", 4);
	memcpy(&Xa[6].Ba[0], "ICOR", 4);
	set32(Xa[7].Ba, 36, 1000000);
	// 65536 * 16384 elements of 4 bytes are exactly 2^32 bytes, which would wrap to 0 in 32-bit
	// arithmetic and slip past a size check.
	set32(Xa[8].Ba, 76, 65536);
	set32(Xa[8].Ba, 80, 16384);
	// Offset 168 holds the number of texts and 164 the length of the text block in bytes. Here the
	// count is raised to 3 while the block still holds two texts.
	set32(Xa[9].Ba, 168, 3);
	set32(Xa[10].Ba, 164, 999);
	set32(Xa[11].Ba, 84, 2);
	for (const xCase& X : Xa) {
		std::string S = put(X.S_name, X.Ba);
		// The constructor alone has to find the damage, as nothing is read from the object
		// afterwards. It ends the process, hence the child.
		xChildResult R = runChild([&] { cKrvReader C(S.c_str()); });
		EXPECT_EQ(R.N_status, 1) << X.S_name;
		std::string S_want = "Failed to load KRV file [" + S + "]: " + X.S_why;
		EXPECT_NE(R.S_err.find(S_want), std::string::npos) << X.S_name << "\nwanted: " << S_want << "\n" << R.S_err;
	}
}

TEST_F(KrvTest, GenotypeChunksHaveNoAddFunction)
{
	// The tag is known, but add() cannot build such a chunk; the attempt ends the process with
	// status 1.
	xChildResult R = runChild([] { cKrvWriter C; C.root()->add(CK_GENO); });
	EXPECT_EQ(R.N_status, 1);
	EXPECT_NE(R.S_err.find("SYSERR : [GENO] does not have add function"), std::string::npos) << R.S_err;
}

} // namespace
