// The quality-control tables counted from the mapped .bed (a run of the
// tables alone) against the same run through the genotype matrix: every
// file the run leaves must be the same bytes (the log too, once its times,
// seed and folder are taken out), on every binary fileset of tests/data and
// on generated filesets with the cases the counting must get right:
// swapped alleles, missing genotypes, founders and children, sex
// chromosomes with haploid males, a sample without any genotype (the run
// then takes the matrix path), sizes past the vector and flush boundaries.
// Both runs of a comparison use the same thread count, 1, 3 or 8.
#include <gtest/gtest.h>
#include "analyses/corr.h"
#include "analyses/boost.h"
#include "analyses/ld.h"
#include "analyses/ldprune.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/io_packed.h"
#include "global/korvan.h"
#include "global/worker.h"
#include "output/export_common.h"
#include "bedimage.h"
#include "childrun.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>
#include <sys/mman.h>
#include <fcntl.h>

using namespace PRAXEL;

namespace {

std::string scratchDir(const std::string& S_name)
{
	/* the process id and a random token: processes of other sandboxes
	 * that share the temporary folder may carry the same id */
	static const std::string S_tok = std::to_string(getpid()) + "_" + std::to_string(std::random_device{}());
	std::string S = testing::TempDir() + "packed_" + S_name + "_" + S_tok;
	std::string S_cmd = "rm -rf '" + S + "' && mkdir -p '" + S + "'";
	if (system(S_cmd.c_str())) {}
	return S;
}

/* Removes scratch folders of a test */
void removeDirs(std::initializer_list<std::string> Sa_dir)
{
	std::string S_rm = "rm -rf";
	for (const std::string& S : Sa_dir) S_rm += " '" + S + "'";
	if (system(S_rm.c_str())) {}
}

std::string readAll(const std::string& S_path)
{
	std::ifstream H(S_path, std::ios::binary);
	std::stringstream X;
	X << H.rdbuf();
	return X.str();
}

/* Whether the measured times (--time) are taken out of every file a run
 * left, not only of its log */
bool B_maskTimes = false;

/* The files a run left, by name; the log without what differs between
 * any two runs (times, dates, the seed, the folder) */
std::map<std::string, std::string> collect(const std::string& S_dir)
{
	std::map<std::string, std::string> Xm;
	DIR* Hp = opendir(S_dir.c_str());
	if (!Hp) return Xm;
	/* a time of a minute or more reads "1 min. 3.2 sec.": one [T] too */
	static const std::regex X_time("([0-9]+ ?min\\. ?)?[0-9.]+ ?(usec|msec|sec|min|hour)\\."),
		X_date("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"),
		X_seed("seed set to [0-9]+"), X_dir("(Working directory|Run korvan as) : [^\n]*");
	while (struct dirent* Xp = readdir(Hp)) {
		std::string S_n = Xp->d_name;
		if (S_n[0] == '.') continue;
		std::string S = readAll(S_dir + "/" + S_n);
		bool B_log = S_n.size() > 4 && S_n.compare(S_n.size() - 4, 4, ".log") == 0;
		if (B_maskTimes && !B_log) S = std::regex_replace(S, X_time, "[T]");
		if (B_log) {
			S = std::regex_replace(S, X_time, "[T]");
			S = std::regex_replace(S, X_date, "D");
			S = std::regex_replace(S, X_seed, "seed");
			S = std::regex_replace(S, X_dir, "$1");
		}
		Xm[S_n] = S;
	}
	closedir(Hp);
	return Xm;
}

/* Rows of a tile of the relatedness pairs read from packed genotypes, set
 * in the runs' processes (0 the default) */
size_t N_runTileBytes = 0;
/* the pruning's chunk of planes in the runs (0: its default) */
uint32_t N_runPruneSlots = 0;
/* the LD table's and the epistasis screen's pairs a round (0: default) */
size_t N_runRoundPairs = 0;
/* the relatedness matrix texts' bytes a round (0: default) */
size_t N_runMatRoundBytes = 0;
/* the compressed VCF's staged writing in the runs: off, or its text bytes
 * a chunk (0: default) */
bool B_runUnstaged = false;
size_t N_runStagedBytes = 0;

struct xRun {
	int									N_status;	/* exit status, + 100 when packed, + 30
													 * more when the matrix was made of them */
	std::map<std::string, std::string>	Xm_files;
};

/* The whole program on S_bed with the table options, in a folder of its
 * own; with B_packed the packed tables are allowed (else the matrix path
 * is forced); the status tells whether the run kept the packed genotypes */
xRun runTables(const std::string& S_bed, const std::vector<std::string>& Sv_opt, int N_thr,
	bool B_packed, const std::string& S_dir)
{
	xRun X_r;
	xChildResult X = runChild([&]() {
		if (chdir(S_dir.c_str())) _exit(9);
		if (!freopen("/dev/null", "r", stdin)) _exit(9);
		setPackedTables(B_packed);
		setPackedRowTileBytes(N_runTileBytes);
		setPruneChunkSlots(N_runPruneSlots);
		setLdRoundPairs(N_runRoundPairs);
		setEpiRoundPairs(N_runRoundPairs);
		setMatrixRoundBytes(N_runMatRoundBytes);
		setStagedTexts(!B_runUnstaged, N_runStagedBytes);
		static std::vector<std::string> Sv_keep;
		Sv_keep = { "korvan", "--bed", S_bed, "--out", "r", "--seed", "1", "--thread",
			std::to_string(N_thr) };
		Sv_keep.insert(Sv_keep.end(), Sv_opt.begin(), Sv_opt.end());
		std::vector<char*> Sa_argv;
		for (std::string& S : Sv_keep) Sa_argv.push_back(&S[0]);
		Sa_argv.push_back(NULL);
		int N_rc = korvanMain((int)Sv_keep.size(), Sa_argv.data());
		_exit(N_rc + (packedTablesUsed() ? 100 : 0) + (genotypeMatrixMade() ? 30 : 0));
	});
	X_r.N_status = X.N_status;
	X_r.Xm_files = collect(S_dir);
	return X_r;
}

const std::vector<std::vector<std::string>>& optionSets()
{
	static const std::vector<std::vector<std::string>> Xa = {
		{ "--freq", "all", "--hwe", "all", "--miss", "--inbreed" },
		{ "--freq", "founder", "--hwe", "founder", "--inbreed", "--remna", "--verbose" },
		/* no --freq: the HWE counts come before getMAF flips any variant */
		{ "--hwe", "--miss" },
		/* X, Y and MT, whose frequencies count a male's call once */
		{ "--inbreed", "--x" },
	};
	return Xa;
}

/* Every file of the matrix run, the log too, left alike by the packed run */
void expectSameFiles(xRun& X_m, xRun& X_p)
{
	EXPECT_EQ(X_p.Xm_files.size(), X_m.Xm_files.size());
	for (auto& X_f : X_m.Xm_files) {
		auto X_it = X_p.Xm_files.find(X_f.first);
		if (X_it == X_p.Xm_files.end()) { ADD_FAILURE() << "no " << X_f.first; continue; }
		EXPECT_TRUE(X_it->second == X_f.second) << X_f.first << " differs";
	}
}

/* Thread counts a case of a table (option set plus fileset number k)
 * runs at: 1 (the calling thread's paths) and 4 (the pool's).  Under a
 * sanitizer, whose runs are some thirty times slower, every other case
 * at one of them, alternating over the cases run: each option set of a
 * table of two filesets still runs on one of them, each table on both
 * paths; the Release build runs every case at both counts */
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
static const bool B_sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
static const bool B_sanitized = true;
#else
static const bool B_sanitized = false;
#endif
#else
static const bool B_sanitized = false;
#endif
std::vector<int> threadCounts(size_t k)
{
	if (B_sanitized) {
		if (k % 2) return {};
		return { (k / 2) % 2 ? 4 : 1 };
	}
	return { 1, 4 };
}

/* Runs one option set the matrix way and the packed way (in scratch
 * folders named after S_tag) and requires both to end alike and leave the
 * same files; *Np_packed counts a packed run that kept the packed
 * genotypes */
void compareOne(const std::string& S_bed, const std::vector<std::string>& Sv, int N_thr,
	const std::string& S_tag, int* Np_packed)
{
	std::string S_a = scratchDir(S_tag + "_m"), S_b = scratchDir(S_tag + "_p");
	xRun X_m = runTables(S_bed, Sv, N_thr, false, S_a);
	xRun X_p = runTables(S_bed, Sv, N_thr, true, S_b);
	EXPECT_LT(X_m.N_status, 100) << "the matrix run took the packed path";
	EXPECT_EQ(X_p.N_status % 100, X_m.N_status) << "the packed run made the matrix, or ended otherwise";
	if (X_p.N_status >= 100) (*Np_packed)++;
	expectSameFiles(X_m, X_p);
	removeDirs({ S_a, S_b });
}

/* Compares the packed run with the matrix run of every option set; the
 * number of packed runs that kept the packed genotypes is added to
 * *Np_packed (the others fell back to the matrix by themselves) */
void compareRuns(const std::string& S_bed, const std::string& S_tag, int N_thr, int* Np_packed)
{
	for (size_t k = 0; k < optionSets().size(); k++) {
		const std::vector<std::string>& Sv = optionSets()[k];
		SCOPED_TRACE(testing::Message() << S_tag << " options " << k << ", " << N_thr << " threads");
		compareOne(S_bed, Sv, N_thr, S_tag + "_" + std::to_string(k), Np_packed);
	}
}

std::vector<std::string> fixtureBeds()
{
	std::vector<std::string> Sv;
	std::string S_root = KORVAN_TEST_DATA;
	std::string S_cmd = "find '" + S_root + "' -name '*.bed' | sort";
	FILE* H = popen(S_cmd.c_str(), "r");
	char S_buf[4096];
	while (H && fgets(S_buf, sizeof(S_buf), H)) {
		std::string S(S_buf);
		while (!S.empty() && (S.back() == '\n' || S.back() == '\r')) S.pop_back();
		Sv.push_back(S);
	}
	if (H) pclose(H);
	return Sv;
}

TEST(PackedTables, EqualMatrixTablesOnEveryFixture)
{
	std::vector<std::string> Sv_bed = fixtureBeds();
	ASSERT_GT(Sv_bed.size(), 20u);
	int N_packed = 0, N_i = 0;
	for (const std::string& S_bed : Sv_bed) {
		int N_thr = (int[]){ 1, 3, 8 }[N_i % 3];
		compareRuns(S_bed, "fx" + std::to_string(N_i++), N_thr, &N_packed);
	}
	/* most fixtures are whole variant-major filesets the packed path takes */
	EXPECT_GT(N_packed, (int)Sv_bed.size());
}

/* A generated fileset: S samples (a third of them children of the two
 * before), V variants over chromosomes 1, X, Y and MT (the last third),
 * males with heterozygous calls on X, about 4% missing, every fifth
 * variant with its only allele in the fifth column (counted the other way
 * round), one variant without any genotype and one monomorphic */
std::string makeFileset(const std::string& S_dir, uint32_t S, uint32_t V, bool B_emptySample)
{
	std::string S_base = S_dir + "/gen";
	std::mt19937 H_rng(S * 7 + V);
	std::vector<uint8_t> Na_bed = randomBedImage(S, V, H_rng, 4, [&](uint32_t v, uint32_t s, uint32_t e) {
		if (v == 7 || (B_emptySample && s == S / 2)) return 1u;
		return v == 11 && e != 1 ? 3u : e;
	});
	std::ofstream H_b(S_base + ".bed", std::ios::binary);
	H_b.write((const char*)Na_bed.data(), (std::streamsize)Na_bed.size());
	H_b.close();
	std::ofstream H_m(S_base + ".bim");
	static const char* Sa_chr[] = { "1", "2", "X", "Y", "MT" };
	for (uint32_t v = 0; v < V; v++) {
		const char* S_c = v < 2 * V / 3 ? Sa_chr[v * 2 / V] : Sa_chr[2 + v % 3];
		H_m << S_c << " v" << v << " 0 " << 100 + v << " A " << (v % 5 == 2 ? "0" : "C") << "\n";
	}
	H_m.close();
	std::ofstream H_f(S_base + ".fam");
	for (uint32_t s = 0; s < S; s++)
		if (s % 3 == 2)
			H_f << "F" << s - 2 << " S" << s << " S" << s - 2 << " S" << s - 1 << " " << 1 + s % 2 << " 1\n";
		else
			H_f << "F" << s - s % 3 << " S" << s << " 0 0 " << s % 3 + 1 << " " << 1 + (s / 3) % 2 << "\n";
	H_f.close();
	return S_base + ".bed";
}

TEST(PackedTables, EqualMatrixTablesOnEdgeCases)
{
	struct { uint32_t S, V; bool B_empty; bool B_packed; } Xa_case[] = {
		{ 301, 600, false, true },	/* past the 255-variant flush, a partial last byte */
		{ 67, 37, false, true },	/* fewer bytes than one vector */
		{ 1, 5, false, true },		/* one sample */
		{ 90, 40, true, false },	/* a sample without a genotype: matrix path */
	};
	int N_i = 0;
	for (auto& X : Xa_case) {
		std::string S_dir = scratchDir("gen" + std::to_string(N_i));
		std::string S_bed = makeFileset(S_dir, X.S, X.V, X.B_empty);
		for (int N_thr : { 1, 3, 8 }) {
			int N_packed = 0;
			compareRuns(S_bed, "gen" + std::to_string(N_i), N_thr, &N_packed);
			EXPECT_EQ(N_packed, X.B_packed ? (int)optionSets().size() : 0)
				<< X.S << " x " << X.V;
		}
		removeDirs({ S_dir });
		N_i++;
	}
}

/* The counting functions themselves against cell-by-cell counts of the
 * matrix the same bytes decode to, and the inbreeding sums bit for bit
 * (the table prints six digits, which would hide a change in the last
 * bits): 367 samples (92 bytes: a 64-byte unit, then a sixteen-byte
 * vector, single bytes and a partial last byte), 700 variants (past the
 * 255-variant batches and flushes), random swaps, founders, used-variant
 * masks, 5% missing and samples of one field at every variant */
TEST(PackedTables, CountsAndSumsEqualMatrixCells)
{
	const uint32_t S = 367, V = 700;
	std::mt19937 H_rng(5);
	xPackedGeno X_p;
	X_p.N_samp = S;
	X_p.N_vrt = V;
	X_p.N_blk = (S + 3) / 4;
	std::vector<uint8_t> Na_bed(X_p.N_blk * V + 8, 0);
	X_p.Na = Na_bed.data();
	X_p.Ba_swap.resize(V);
	size_t N_row = genoRowSize(V);
	std::vector<uint8_t> Na_mat(N_row * S, 0);
	for (uint32_t v = 0; v < V; v++) {
		X_p.Ba_swap[v] = H_rng() % 4 == 0;
		for (uint32_t s = 0; s < S; s++) {
			uint32_t e = H_rng() % 20 == 0 ? 1 : H_rng() % 4;
			if (e == 1 && H_rng() % 2) e = 3;
			/* samples with one field at every variant: counts of a field
			 * that reach every limit of the counters */
			static const uint32_t Na_same[4] = { 2, 1, 0, 3 };
			if (s < 8 || (s >= 300 && s < 304)) e = Na_same[s % 4];
			Na_bed[X_p.N_blk * v + s / 4] |= (uint8_t)(e << (2 * (s % 4)));
			uint8_t g = e == 1 ? KORVAN_MISGENO : e == 2 ? 1 : (e == 0) != (X_p.Ba_swap[v] != 0) ? 2 : 0;
			Na_mat[N_row * s + v] = g;
		}
	}
	std::vector<uint8_t*> Na_rows(S);
	for (uint32_t s = 0; s < S; s++) Na_rows[s] = &Na_mat[N_row * s];
	auto code = [](uint8_t g) { return g == KORVAN_MISGENO ? 3 : (int)g; };

	std::vector<char> Ba_f(S);
	for (uint32_t s = 0; s < S; s++) Ba_f[s] = H_rng() % 3 != 0;
	/* every vector width the processor has, and the words alone */
	for (int N_w : { 0, 64, 32, 8 })
		for (const char* Ba_use : { (const char*)NULL, (const char*)Ba_f.data() }) {
			setVariantCountWidth(N_w);
			std::vector<uint32_t> Na_got(4 * (V - 3)), Na_want(4 * (V - 3), 0);
			packedVariantCounts(X_p, Ba_use, 3, V, Na_got.data());
			for (uint32_t v = 3; v < V; v++)
				for (uint32_t s = 0; s < S; s++)
					if (!Ba_use || Ba_use[s]) Na_want[4 * (v - 3) + code(Na_rows[s][v])]++;
			EXPECT_EQ(Na_got, Na_want) << (Ba_use ? "founders" : "all samples") << ", width " << N_w;
		}
	{
		/* rows of more than 63 vectors of 64 bytes, each variant one field
		 * throughout (the most a byte counter takes) but for a few samples
		 * at the ends of the counters' runs */
		const uint32_t S_l = 16900, V_l = 4;
		const size_t b = (S_l + 3) / 4;
		std::vector<uint8_t> Na_l(b * V_l + 8, 0);
		for (uint32_t v = 0; v < V_l; v++) {
			static const uint8_t Na_byte[4] = { 0xFF, 0x55, 0xAA, 0x00 };
			memset(&Na_l[b * v], Na_byte[v], b);
			for (size_t k : { (size_t)0, (size_t)2015, (size_t)2016, (size_t)4031, (size_t)4032, b - 1 })
				Na_l[b * v + k] = (uint8_t)(Na_byte[(v + 1) % 4] & 0x0F) | (uint8_t)(Na_byte[v] & 0xF0);
			Na_l[b * v + b - 1] &= 0x0F;	/* (padding fields 00) */
		}
		xPackedGeno X_l;
		X_l.N_samp = S_l;
		X_l.N_vrt = V_l;
		X_l.N_blk = b;
		X_l.Na = Na_l.data();
		X_l.Ba_swap.assign(V_l, 0);
		std::vector<uint32_t> Na_want(4 * V_l, 0);
		for (uint32_t v = 0; v < V_l; v++)
			for (uint32_t i = 0; i < S_l; i++) {
				uint32_t f = (Na_l[b * v + i / 4] >> (2 * (i % 4))) & 3;
				Na_want[4 * v + (f == 1 ? 3 : f == 2 ? 1 : f == 3 ? 0 : 2)]++;
			}
		for (int N_w : { 0, 64, 32, 8 }) {
			setVariantCountWidth(N_w);
			std::vector<uint32_t> Na_got(4 * V_l);
			packedVariantCounts(X_l, NULL, 0, V_l, Na_got.data());
			EXPECT_EQ(Na_got, Na_want) << "long rows, width " << N_w;
		}
		X_l.Na = NULL;
	}
	setVariantCountWidth(0);
	{
		/* counts over every row kept from the load, read after flips */
		std::vector<uint32_t> Na_l(4 * V), Na_c(4 * V), Na_fresh(4 * V);
		packedVariantCounts(X_p, NULL, 0, V, Na_l.data());
		packedKeepAllCounts(X_p, Na_l.data());
		for (uint32_t v = 0; v < V; v += 3) X_p.Ba_swap[v] ^= 1;
		packedVariantCounts(X_p, NULL, 0, V, Na_c.data());
		xFieldCounts X_keep;
		X_keep.swap(X_p.Na_allFld);
		packedVariantCounts(X_p, NULL, 0, V, Na_fresh.data());
		EXPECT_EQ(Na_c, Na_fresh);
		for (uint32_t v = 0; v < V; v += 3) X_p.Ba_swap[v] ^= 1;
	}
	std::vector<uint8_t> Na_vu(V);
	for (uint32_t v = 0; v < V; v++) Na_vu[v] = H_rng() % 5 ? 0xFF : 0;
	/* every vector width the processor has (the widths below it also take
	 * the last bytes of a 64-byte unit) */
	for (int N_w : { 0, 32, 16 })
		for (const uint8_t* Na_use : { (const uint8_t*)NULL, (const uint8_t*)Na_vu.data() }) {
			setSampleCountWidth(N_w);
			std::vector<uint32_t> Na_got(4 * S), Na_want(4 * S, 0);
			packedSampleCounts(X_p, Na_use, Na_got.data());
			for (uint32_t s = 0; s < S; s++)
				for (uint32_t v = 0; v < V; v++)
					if (!Na_use || Na_use[v]) Na_want[4 * s + code(Na_rows[s][v])]++;
			EXPECT_EQ(Na_got, Na_want) << (Na_use ? "some variants" : "every variant") << ", width " << N_w;
		}
	setSampleCountWidth(0);

	/* Inbreeding: variants on autosomes and X, frequencies from the cells */
	std::vector<xVariant> Xa_v(V);
	std::vector<_xMaf> Xa_m(V);
	for (uint32_t v = 0; v < V; v++) {
		Xa_v[v].N_chr = v % 7 == 3 ? 23 : 1 + (int32_t)(v % 5);
		uint32_t N_nm = 0, N_c = 0;
		for (uint32_t s = 0; s < S; s++)
			if (Na_rows[s][v] != KORVAN_MISGENO) { N_nm++; N_c += Na_rows[s][v]; }
		Xa_m[v].N_allele = 2 * N_nm;
		Xa_m[v].R_maf = N_nm ? N_c / (2.0 * N_nm) : 0;
	}
	std::vector<double> Ra_m(4 * S), Ra_k(4 * S);
	_inbreedAll(S, Xa_v, Xa_m.data(), Na_rows.data(), &Ra_m[0], &Ra_m[S], &Ra_m[2 * S], &Ra_m[3 * S]);
	_inbreedAll(S, Xa_v, Xa_m.data(), NULL, &Ra_k[0], &Ra_k[S], &Ra_k[2 * S], &Ra_k[3 * S], &X_p);
	EXPECT_EQ(memcmp(Ra_m.data(), Ra_k.data(), Ra_m.size() * sizeof(double)), 0);
	X_p.Na = NULL;
}


/* Decoding a variant, a variant block over the packed genotypes (in
 * order and through a row map) and a repacked subset against the matrix
 * cells the same bytes stand for: 301 samples (a partial last byte),
 * random swaps and 5% missing */
/* A selection of samples that keeps their order is gathered a source word
 * at a time: the same bytes (padding fields 00 too) as the field by field
 * gather, over sizes around the word of 32 fields and selections dense,
 * sparse, in runs or of one sample, out of sources whose padding bits are
 * junk; and the counts made during the gather are the counts of the new
 * store */
TEST(PackedTables, OrderedSampleGatherEqualsFieldByField)
{
	std::mt19937 H_rng(21);
	for (uint32_t S : { 1u, 5u, 31u, 32u, 33u, 64u, 65u, 97u, 301u, 1030u }) {
		const uint32_t V = 9;
		xPackedGeno X_p;
		X_p.N_samp = S;
		X_p.N_vrt = V;
		X_p.N_blk = (S + 3) / 4;
		std::vector<uint8_t> Na_bed(X_p.N_blk * V);
		for (uint8_t& b : Na_bed) b = (uint8_t)H_rng();
		X_p.Na = Na_bed.data();
		X_p.Ba_swap.resize(V);
		for (uint32_t v = 0; v < V; v++) X_p.Ba_swap[v] = v % 3 == 1;
		std::vector<uint32_t> Na_v = { 0, 2, 3, 4, 5, 6, 7, 8 };
		for (int N_kind = 0; N_kind < 7; N_kind++) {
			std::vector<int32_t> Na_s;
			for (uint32_t s = 0; s < S; s++) {
				bool B = N_kind == 0 ? s % 2 == 0 : N_kind == 1 ? H_rng() % 10 == 0 : N_kind == 2 ? H_rng() % 10 != 0 :
					N_kind == 3 ? s < S / 2 : N_kind == 4 ? s + 1 == S : N_kind == 5 ? (s / 37) % 2 == 1 : s != S / 3;
				if (B) Na_s.push_back((int32_t)s);
			}
			if (Na_s.empty() || Na_s.size() == S) continue;
			SCOPED_TRACE(testing::Message() << S << " samples, selection " << N_kind << ", " << Na_s.size() << " kept");
			setSampleGatherPlan(false);
			xPackedGeno* Xp_f = packedSubset(X_p, Na_s.data(), (uint32_t)Na_s.size(), Na_v.data(), (uint32_t)Na_v.size());
			std::vector<uint32_t> Na_want(4 * Na_v.size());
			packedVariantCountsAll(*Xp_f, Na_want.data());
			setSampleGatherPlan(true);
			std::vector<uint32_t> Na_cnt(4 * Na_v.size());
			xPackedGeno* Xp_w = packedSubset(X_p, Na_s.data(), (uint32_t)Na_s.size(), Na_v.data(),
				(uint32_t)Na_v.size(), false, (size_t)16 << 20, Na_cnt.data());
			ASSERT_EQ(Xp_w->N_blk, Xp_f->N_blk);
			EXPECT_TRUE(std::equal(Xp_f->Na, Xp_f->Na + Xp_f->N_blk * Na_v.size(), Xp_w->Na));
			EXPECT_EQ(Na_cnt, Na_want);
			delete Xp_w;
			delete Xp_f;
		}
		X_p.Na = NULL;
	}
}

TEST(PackedTables, DecodeBlocksAndSubsetsEqualMatrixCells)
{
	const uint32_t S = 301, V = 70;
	std::mt19937 H_rng(9);
	xPackedGeno X_p;
	X_p.N_samp = S;
	X_p.N_vrt = V;
	X_p.N_blk = (S + 3) / 4;
	std::vector<uint8_t> Na_bed(X_p.N_blk * V, 0);
	X_p.Na = Na_bed.data();
	X_p.Ba_swap.resize(V);
	std::vector<std::vector<uint8_t>> Na_cell(V, std::vector<uint8_t>(S));
	for (uint32_t v = 0; v < V; v++) {
		X_p.Ba_swap[v] = H_rng() % 3 == 0;
		for (uint32_t s = 0; s < S; s++) {
			uint32_t e = H_rng() % 20 == 0 ? 1 : H_rng() % 4;
			if (e == 1 && H_rng() % 2) e = 3;
			/* samples with one field at every variant: counts of a field
			 * that reach every limit of the counters */
			static const uint32_t Na_same[4] = { 2, 1, 0, 3 };
			if (s < 8 || (s >= 300 && s < 304)) e = Na_same[s % 4];
			Na_bed[X_p.N_blk * v + s / 4] |= (uint8_t)(e << (2 * (s % 4)));
			Na_cell[v][s] = e == 1 ? KORVAN_MISGENO : e == 2 ? 1 : (e == 0) != (X_p.Ba_swap[v] != 0) ? 2 : 0;
		}
		/* bits after the last sample are not genotypes */
		Na_bed[X_p.N_blk * v + X_p.N_blk - 1] |= 0xC0;
	}
	std::vector<uint8_t> Na_out((S + 3) / 4 * 4, 0xEE);
	for (uint32_t v = 0; v < V; v++) {
		packedDecode(X_p, v, Na_out.data());
		EXPECT_TRUE(std::equal(Na_cell[v].begin(), Na_cell[v].end(), Na_out.begin())) << "variant " << v;
		for (size_t k = S; k < Na_out.size(); k++) EXPECT_EQ(Na_out[k], 0) << "padding of variant " << v;
	}
	/* a block in order; a block through a row map (reversed, every other) */
	std::vector<uint32_t> Na_map;
	for (uint32_t s = S; s-- > 0;) if (s % 2) Na_map.push_back(s);
	cVariantBlock C_all(&X_p, NULL, S, 32), C_map(&X_p, Na_map.data(), (uint32_t)Na_map.size(), 32);
	for (uint32_t v0 : { 0u, 32u, 64u }) {
		uint32_t N_b = std::min(32u, V - v0);
		C_all.load(v0, N_b);
		C_map.load(v0, N_b);
		for (uint32_t k = 0; k < N_b; k++) {
			for (uint32_t s = 0; s < S; s++) ASSERT_EQ(C_all.codes(k)[s], Na_cell[v0 + k][s]);
			for (size_t r = 0; r < Na_map.size(); r++) ASSERT_EQ(C_map.codes(k)[r], Na_cell[v0 + k][Na_map[r]]);
		}
	}
	/* a subset: variants out of order, samples out of order, one row
	 * missing throughout; then the same subset of every sample in order */
	std::vector<int32_t> Na_s = { 5, 300, -1, 0, 17, 4, 299 };
	std::vector<uint32_t> Na_v = { 3, 69, 0, 41, 40 };
	xPackedGeno* Xp_sub = packedSubset(X_p, Na_s.data(), (uint32_t)Na_s.size(), Na_v.data(), (uint32_t)Na_v.size());
	ASSERT_EQ(Xp_sub->N_samp, Na_s.size());
	ASSERT_EQ(Xp_sub->N_vrt, Na_v.size());
	for (uint32_t k = 0; k < Na_v.size(); k++) {
		packedDecode(*Xp_sub, k, Na_out.data());
		for (size_t i = 0; i < Na_s.size(); i++)
			EXPECT_EQ(Na_out[i], Na_s[i] < 0 ? KORVAN_MISGENO : Na_cell[Na_v[k]][Na_s[i]]) << k << " " << i;
	}
	delete Xp_sub;
	std::vector<int32_t> Na_id(S);
	for (uint32_t s = 0; s < S; s++) Na_id[s] = (int32_t)s;
	Xp_sub = packedSubset(X_p, Na_id.data(), S, Na_v.data(), (uint32_t)Na_v.size());
	for (uint32_t k = 0; k < Na_v.size(); k++) {
		packedDecode(*Xp_sub, k, Na_out.data());
		EXPECT_TRUE(std::equal(Na_cell[Na_v[k]].begin(), Na_cell[Na_v[k]].end(), Na_out.begin())) << k;
	}
	delete Xp_sub;

	/* out of a mapped file, a page or less of the new store a step: every
	 * step's pages of the mapping are given back behind it */
	std::string S_dir = scratchDir("map");
	std::string S_f = S_dir + "/g.bed";
	{
		std::ofstream H(S_f, std::ios::binary);
		H.write("\x6c\x1b\x01", 3);
		H.write((const char*)Na_bed.data(), (std::streamsize)Na_bed.size());
	}
	int N_fd = open(S_f.c_str(), O_RDONLY);
	ASSERT_GE(N_fd, 0);
	size_t N_map = 3 + Na_bed.size();
	void* Vp = mmap(NULL, N_map, PROT_READ, MAP_SHARED, N_fd, 0);
	close(N_fd);
	ASSERT_NE(Vp, MAP_FAILED);
	xPackedGeno X_m;
	X_m.Na = (const uint8_t*)Vp + 3;
	X_m.N_blk = X_p.N_blk;
	X_m.N_samp = S;
	X_m.N_vrt = V;
	X_m.Ba_swap = X_p.Ba_swap;
	std::vector<uint32_t> Na_inc;
	for (uint32_t v = 1; v < V; v += 2) Na_inc.push_back(v);
	std::vector<int32_t> Na_odd;
	for (uint32_t s = 0; s < S; s += 3) Na_odd.push_back((int32_t)s);
	for (size_t N_step : { (size_t)1, (size_t)100, (size_t)4096 }) {
		Xp_sub = packedSubset(X_m, Na_odd.data(), (uint32_t)Na_odd.size(), Na_inc.data(), (uint32_t)Na_inc.size(),
			true, N_step);
		for (uint32_t k = 0; k < Na_inc.size(); k++) {
			packedDecode(*Xp_sub, k, Na_out.data());
			for (size_t i = 0; i < Na_odd.size(); i++)
				ASSERT_EQ(Na_out[i], Na_cell[Na_inc[k]][Na_odd[i]]) << N_step << " " << k << " " << i;
		}
		delete Xp_sub;
	}
	X_m.Na = NULL;
	munmap(Vp, N_map);
	removeDirs({ S_dir });
	X_p.Na = NULL;
}

/*
 * Runs whose genotypes are read through the variant blocks alone (and
 * --makebed, and the frequencies of the relatedness): the packed
 * genotypes (decoded block by block, repacked by the reader's selections
 * and the resize) against the matrix
 */

/* Phenotypes and covariates of the samples of a generated fileset: Y and
 * Y2 continuous, B dichotomous (1/2), C1 and C2, each missing (-9) for
 * about one sample in twenty */
void writeSampVar(const std::string& S_bed, const std::string& S_path)
{
	std::ifstream H_f(S_bed.substr(0, S_bed.size() - 4) + ".fam");
	std::ofstream H_o(S_path);
	H_o << "FID IID Y Y2 B C1 C2\n";
	std::mt19937 H_rng(11);
	std::normal_distribution<double> H_n(0.0, 1.0);
	std::string S_line;
	while (std::getline(H_f, S_line)) {
		std::istringstream X(S_line);
		std::string S_fid, S_iid;
		X >> S_fid >> S_iid;
		H_o << S_fid << " " << S_iid;
		for (int c = 0; c < 5; c++) {
			double R_v = c == 2 ? 1.0 + H_rng() % 2 : c == 4 ? 20.0 + H_rng() % 40 : H_n(H_rng);
			if (H_rng() % 20 == 0) H_o << " -9";
			else H_o << " " << R_v;
		}
		H_o << "\n";
	}
}

/* Sample weights of the samples of a generated fileset (after a header
 * line, which names no sample) and gene
 * pairs for --gxglist: pairs within chromosome 1, a gene with itself, a
 * gene of X or Y against one of chromosome 1 (their names depend on the
 * size of the fileset: in the smaller one, the names beyond it are not
 * defined and their lines are skipped), a gene that is not defined */
void writeWeightsAndPairs(const std::string& S_bed, const std::string& S_dir)
{
	std::ifstream H_f(S_bed.substr(0, S_bed.size() - 4) + ".fam");
	std::ofstream H_w(S_dir + "/weights.txt");
	H_w << "FID IID WEIGHT\n";
	std::string S_line;
	for (uint32_t s = 0; std::getline(H_f, S_line); s++) {
		std::istringstream X(S_line);
		std::string S_fid, S_iid;
		X >> S_fid >> S_iid;
		H_w << S_fid << " " << S_iid << " " << 0.25 + (s * 37 % 11) * 0.2 << "\n";
	}
	std::ofstream H_p(S_dir + "/pairs.txt");
	H_p << "SET1 SET2\nSET3\tSET3\nSET2 SET7\nSET4 SET85\nNOPE SET1\nSET97 SET1\n";
	/* genes of scattered, repeated and decreasing variants (the larger
	 * fileset's names beyond the smaller one are not in it) */
	std::ofstream H_g(S_dir + "/genes.txt");
	H_g << "GA v3 v1 v2 v9 v30 v31 v33 v250 v251 v252 v599\nGB v12 v13 v14 v15 v16 v17\n"
		"GC v20 v20 v100 v180 v181 v39\n";
	/* pathways of those genes */
	std::ofstream H_s(S_dir + "/paths.txt");
	H_s << "PA GA GB\nPB GB GC\nPC GA GC\n";
}

/* One option set of a generated fileset (folder S_dir, sample variables
 * S_sv), the matrix way and the packed way: both end successfully, the
 * packed run keeps the packed genotypes without making the matrix, and,
 * after H_drop has taken out what the threads order freely, they leave
 * the same files.  An option value that begins with "@/" names a file of
 * the fileset's folder */
void compareFilesetCase(const std::string& S_bed, const std::string& S_dir, const std::string& S_sv,
	const std::vector<std::string>& Sv_opt, int N_thr, const std::string& S_tag,
	const std::function<void(xRun&)>& H_drop)
{
	std::vector<std::string> Sv = { "--sampvar", S_sv };
	for (const std::string& S_o : Sv_opt)
		Sv.push_back(S_o.compare(0, 2, "@/") ? S_o : S_dir + S_o.substr(1));
	std::string S_a = scratchDir(S_tag + "_m"), S_b = scratchDir(S_tag + "_p");
	xRun X_m = runTables(S_bed, Sv, N_thr, false, S_a);
	xRun X_p = runTables(S_bed, Sv, N_thr, true, S_b);
	H_drop(X_m);
	H_drop(X_p);
	EXPECT_EQ(X_m.N_status, 0) << X_m.Xm_files["r.log"];
	EXPECT_EQ(X_p.N_status, 100) << "the run did not keep the packed genotypes, or made the matrix";
	expectSameFiles(X_m, X_p);
	removeDirs({ S_a, S_b });
}

/* Every option set on one fileset, each at the thread counts of its case
 * k + N_base (threadCounts; B_oneThr: at one of 1 and 4, alternating, for
 * options whose code the thread count does not reach), S_what naming the
 * fileset in the trace */
void compareOptionSets(const std::string& S_bed, const std::string& S_dir, const std::string& S_sv,
	const std::vector<std::vector<std::string>>& Xa_opt, const std::string& S_tag, const std::string& S_what,
	size_t N_base, const std::function<void(xRun&)>& H_drop = [](xRun&) {}, bool B_oneThr = false)
{
	for (size_t k = 0; k < Xa_opt.size(); k++)
		for (int N_thr : B_oneThr ? std::vector<int>{ (k + N_base) % 2 ? 4 : 1 } : threadCounts(k + N_base)) {
			SCOPED_TRACE(testing::Message() << S_what << ", options " << k << ", " << N_thr << " threads");
			compareFilesetCase(S_bed, S_dir, S_sv, Xa_opt[k], N_thr, S_tag, H_drop);
		}
}

/* Every option set on both generated filesets at 1 and 4 threads: the
 * packed run keeps the packed genotypes and leaves the same files.  An
 * option value that begins with "@/" names a file of the fileset's folder
 * (weights.txt, pairs.txt) */
void compareBlockRuns(const std::vector<std::vector<std::string>>& Xa_opt, const std::string& S_tag,
	bool B_keepAll = false, const char* S_dropLog = NULL)
{
	/* S_dropLog: a pattern of log lines left out of the comparison (notices
	 * that the worker threads give in the order they finish) */
	auto dropLines = [&](xRun& X_r) {
		if (!S_dropLog || !X_r.Xm_files.count("r.log")) return;
		std::istringstream H(X_r.Xm_files["r.log"]);
		std::string S_line, S_keep;
		std::regex X_drop(S_dropLog);
		while (std::getline(H, S_line))
			if (!std::regex_search(S_line, X_drop)) S_keep += S_line + "\n";
		X_r.Xm_files["r.log"] = S_keep;
	};
	struct { uint32_t S, V; bool B_empty; } Xa_case[] = {
		{ 301, 600, false },	/* past a 256-variant block, a partial last byte */
		{ 90, 40, true },		/* a sample without a genotype: removed by the resize */
	};
	int N_i = 0;
	for (auto& X : Xa_case) {
		/* B_keepAll: runs that cannot remove a sample (the weights of a
		 * weight file are read before the resize, which may then remove
		 * none) */
		if (B_keepAll && X.B_empty) continue;
		std::string S_dir = scratchDir(S_tag + std::to_string(N_i));
		std::string S_bed = makeFileset(S_dir, X.S, X.V, X.B_empty);
		std::string S_sv = S_dir + "/gen.txt";
		writeSampVar(S_bed, S_sv);
		writeWeightsAndPairs(S_bed, S_dir);
		compareOptionSets(S_bed, S_dir, S_sv, Xa_opt, S_tag, std::to_string(X.S) + " x " + std::to_string(X.V),
			N_i, dropLines);
		removeDirs({ S_dir });
		N_i++;
	}
}

TEST(PackedBlocks, RegressionEqualsMatrixRuns)
{
	compareBlockRuns({
		{ "--pname", "Y", "--cname", "C1,C2", "--regression" },
		{ "--pname", "B", "--cname", "C1", "--regression" },
		{ "--pname", "Y", "--regression", "--avail" },
		{ "--pname", "B", "--cname", "C2", "--regression", "--avail" },
		{ "--pname", "Y,Y2", "--cname", "C1,C2", "--regression", "--filmaf", "[0,0.05)", "--filgvar",
			"[0,0.97]" },
		{ "--pname", "Y", "--cname", "C2", "--regression", "--remsamp", "S3,S10,S11", "--chr", "1",
			"--remvariant", "v5,v6" },
		{ "--pname", "B", "--regression", "--filmispheno", "--filgind", "[0,0.95]", "--selsamp",
			"S0,S1,S2,S4,S5,S6,S7,S8,S9,S12,S13,S14,S15,S16,S17,S18,S19,S20,S21,S22,S23,S24,S25,S26,S27,"
			"S28,S29,S30,S31,S32,S33,S34,S35,S36,S37,S38,S39,S40,S41,S42,S43,S44,S45,S46,S47,S48,S49,S50,"
			"S51,S52,S53,S54,S55,S56,S57,S58,S59,S60" },
		{ "--pname", "Y", "--cname", "C1", "--regression", "--filcase", "--filhwe", "[0,1e-3]" },
	}, "blkr");
}

/* The gene-environment products and the sample weights of the per-variant
 * fits and of the gene-gene pairs */
TEST(PackedBlocks, RegressionGxeAndWeightsEqualMatrixRuns)
{
	compareBlockRuns({
		{ "--pname", "Y", "--cname", "C1,C2", "--regression", "--gxe" },
		{ "--pname", "B", "--cname", "C1,C2", "--regression", "--gxe", "--gxecovs", "C2", "--avail",
			"--remsamp", "S3,S10,S11" },
		{ "--pname", "Y2", "--cname", "C1,C2", "--regression", "--gxe", "--gxecovs", "C2-C1", "--filmaf",
			"[0,0.05)" },
	}, "blke");
	compareBlockRuns({
		{ "--pname", "Y,Y2", "--cname", "C1", "--regression", "--sampleweight", "@/weights.txt",
			"--filmaf", "[0,0.05)", "--remsamp", "S3,S10,S11" },
		{ "--pname", "Y", "--cname", "C1,C2", "--regression", "--gxe", "--gxecovs", "C1", "--sampleweight",
			"@/weights.txt", "--avail", "--chr", "1" },
		{ "--pname", "Y,Y2", "--regression", "--gxg", "--setconsec", "5", "--gxglist", "@/pairs.txt",
			"--sampleweight", "@/weights.txt", "--avail", "--adjust" },
		{ "--pname", "Y", "--cname", "C2", "--regression", "--gxg", "--setconsec", "6", "--gxglist",
			"@/pairs.txt", "--sampleweight", "@/weights.txt", "--filmaf", "[0,0.05)" },
	}, "blkw", true);
}

/* The gene-gene pairs: the column store with covariates or weights, the
 * cells of the genotype levels without them, linear and logistic, every
 * pair of the genes or those of a list */
TEST(PackedBlocks, RegressionGxgEqualsMatrixRuns)
{
	compareBlockRuns({
		{ "--pname", "Y", "--cname", "C1", "--regression", "--gxg", "--setconsec", "5", "--chr", "1" },
		{ "--pname", "Y", "--regression", "--gxg", "--setconsec", "5", "--gxglist", "@/pairs.txt" },
		{ "--pname", "B", "--regression", "--gxg", "--setconsec", "5", "--gxglist", "@/pairs.txt", "--avail",
			"--remsamp", "S3,S10,S11" },
		{ "--pname", "B", "--cname", "C2", "--regression", "--gxg", "--setconsec", "4", "--gxglist",
			"@/pairs.txt", "--filmaf", "[0,0.05)" },
		{ "--pname", "Y,Y2", "--regression", "--gxg", "--setconsec", "5", "--gxglist", "@/pairs.txt",
			"--adjust" },
	}, "blkx");
}

/* The set-wise penalised fits over the genes' filled rows */
TEST(PackedBlocks, LassoAndPlsEqualMatrixRuns)
{
	compareBlockRuns({
		{ "--pname", "Y", "--cname", "C1", "--regression", "--setconsec", "6", "--lasso" },
		{ "--pname", "Y,Y2", "--regression", "--setconsec", "9", "--lasso", "--lassoall", "--remsamp",
			"S3,S10,S11", "--filmaf", "[0,0.05)" },
		{ "--pname", "Y", "--cname", "C2", "--regression", "--setconsec", "5", "--pls", "--lasso",
			"--lassolambda", "0.01", "--chr", "1" },
	}, "blkl");
}

/* The export: swapped fields, a partial last byte, repacked subsets */
TEST(PackedBlocks, MakeBedEqualsMatrixRuns)
{
	compareBlockRuns({
		{ "--makebed" },
		{ "--pname", "Y", "--regression", "--makebed", "--split" },
		{ "--makebed", "--remsamp", "S3,S10,S11", "--filmaf", "[0,0.05)", "--remvariant", "v5,v6" },
	}, "blkb");
}

/* The export of a mapped .bed kept whole or as a view of its kept
 * variants, whose blocks are copied from the file: runs of variants that
 * lie one after another (no swap, whole bytes) copied as they are, the
 * swapped ones and those of a partial last byte (its padding fields
 * written 00 whatever the file holds there) made into their blocks;
 * across the gaps of removed variants and the sets of --split */
TEST(PackedBlocks, MakeBedOfMappedFileEqualsMatrixRuns)
{
	const std::vector<std::vector<std::string>> Xa_opt = {
		{ "--makebed" },
		{ "--makebed", "--filmaf", "[0,0.05)", "--remvariant", "v5,v6,v300" },
		{ "--makebed", "--split", "--chr", "1-2,X", "--filgvar", "[0,0.97]" },
		{ "--makebed", "--sortpos", "--remvariant", "v9" },
	};
	struct { uint32_t S; bool B_junk; } Xa_case[] = { { 300, false }, { 301, true } };
	int N_i = 0;
	for (auto& X : Xa_case) {
		std::string S_dir = scratchDir("blkc" + std::to_string(N_i));
		std::string S_bed = makeFileset(S_dir, X.S, 600, false);
		if (X.B_junk) {
			/* padding fields that are not 00 */
			std::string S_img = readAll(S_bed);
			size_t N_blk = (X.S + 3) / 4;
			for (size_t v = 0; v < 600; v++) S_img[3 + N_blk * v + N_blk - 1] |= (char)0xC0;
			std::ofstream H(S_bed, std::ios::binary);
			H.write(S_img.data(), (std::streamsize)S_img.size());
		}
		int N_packed = 0;
		for (size_t k = 0; k < Xa_opt.size(); k++)
			for (int N_thr : threadCounts(k)) {
				SCOPED_TRACE(testing::Message() << X.S << " samples, options " << k << ", " << N_thr << " threads");
				compareOne(S_bed, Xa_opt[k], N_thr, "blkc" + std::to_string(N_i) + "_" + std::to_string(k),
					&N_packed);
			}
		EXPECT_GT(N_packed, 0);
		removeDirs({ S_dir });
		N_i++;
	}
}

/* The quality-control tables under the reader's selections and the
 * filters: the kept variants read where they lie in the mapped .bed (a
 * view of them, in the order of the file or of a sort), the samples'
 * missing calls counted from the load's own reads, and the tables of
 * every sample's counts from the view */
TEST(PackedBlocks, SelectedQcTablesEqualMatrixRuns)
{
	compareBlockRuns({
		{ "--chr", "1", "--freq" },
		{ "--chr", "1-2", "--freq", "all", "--hwe", "all", "--miss" },
		{ "--filrange", "1[150,250],2[300,350]", "--freq", "all", "--inbreed" },
		{ "--incrange", "1[105,260],2[120,500]", "--remvariant", "v150,v151", "--hwe", "--miss", "--inbreed" },
		{ "--remvariant", "v5,v6,v100", "--miss", "--hwe", "--filmaf", "[0,0.05)", "--filgvar", "[0,0.97]",
			"--makebed" },
		{ "--remsamp", "S3,S10,S11", "--chr", "2", "--freq", "all" },
		{ "--sortpos", "--filmaf", "[0,0.05)", "--freq", "all", "--miss", "--makebed" },
		{ "--pname", "Y", "--regression", "--freq", "--chr", "1", "--filhwe", "[0,1e-3]" },
	}, "blkq");
}

/* The text exports, variant-major (from blocks) and sample-major (from
 * decoded sample rows), and the BED per family and sample-major, with
 * their modifiers, splits and selections */
TEST(PackedBlocks, ExportsEqualMatrixRuns)
{
	compareBlockRuns({
		{ "--makeped", "--maketped" },
		{ "--makeraw", "--makevcf", "--remsamp", "S3,S10,S11", "--filmaf", "[0,0.05)" },
		{ "--makedom", "--makelgen", "--split", "--outmisgeno", "N" },
		{ "--pname", "B", "--makemdr", "--makemerlin", "--filgind", "[0,0.95]" },
		{ "--makerec", "--makegen", "--famsplit", "--remvariant", "v5,v6" },
		{ "--pname", "Y", "--makebeagle", "--makebcf", "--makebed", "--famsplit", "--chr", "1" },
		{ "--makebed", "--sampmajor", "--makeped", "--out1234", "--outmispheno", "NA", "--filgvar", "[0,0.97]" },
		{ "--makebgen", "--zipbgen", "--makeraw", "--outnoheader", "--outphenoonly", "--out1case" },
		{ "--setconsec", "7", "--genesplit", "--remvariant", "v5,v6" },
		{ "--set", "@/genes.txt", "--genesplit", "--remsamp", "S3,S10,S11" },
	}, "blkt");
}

/* The compressed VCF and BCF of one stream, whose blocks are compressed in
 * the pool jobs that format the next chunk of records, are the files of
 * the writer that compresses each batch as it fills: in chunks of 16
 * variants (each ending mid-block, most with no whole block to compress)
 * and of the default size, at 1 and 4 threads, of the whole fileset and
 * of a selection; a split (one stream a chromosome) is written unstaged */
TEST(PackedBlocks, StagedBgzfEqualsBatchWriter)
{
	const std::vector<std::vector<std::string>> Xa_opt = {
		{ "--makevcf", "--gz" },
		{ "--makebcf", "--remsamp", "S3,S10,S11", "--filmaf", "[0,0.05)" },
		{ "--makevcf", "--gz", "--split" },
	};
	std::string S_dir = scratchDir("stgz");
	std::string S_bed = makeFileset(S_dir, 301, 600, false);
	for (size_t k = 0; k < Xa_opt.size(); k++)
		for (int N_thr : threadCounts(k))
			for (size_t N_bytes : { (size_t)3000, (size_t)0 }) {
				SCOPED_TRACE(testing::Message() << "options " << k << ", " << N_thr << " threads, chunk bytes "
					<< N_bytes);
				std::string S_a = scratchDir("stgz_a"), S_b = scratchDir("stgz_b");
				B_runUnstaged = true;
				xRun X_a = runTables(S_bed, Xa_opt[k], N_thr, true, S_a);
				B_runUnstaged = false;
				N_runStagedBytes = N_bytes;
				xRun X_b = runTables(S_bed, Xa_opt[k], N_thr, true, S_b);
				N_runStagedBytes = 0;
				EXPECT_EQ(X_a.N_status % 100, 0);
				EXPECT_EQ(X_b.N_status, X_a.N_status);
				EXPECT_GE(X_a.Xm_files.size(), 2u);
				expectSameFiles(X_a, X_b);
				removeDirs({ S_a, S_b });
			}
	removeDirs({ S_dir });
}

/* The relatedness matrices: the standardised and Balding-Nichols ones
 * (blocks), the pair estimators of genotype codes (decoded sample rows,
 * in tiles of the default size and of a few rows), their exports and the
 * score test over one of them */
TEST(PackedBlocks, RelatednessEqualsMatrixRuns)
{
	const std::vector<std::vector<std::string>> Xa_opt = {
		{ "--makecor" },
		{ "--makecor", "--ibs", "--remsamp", "S3,S10,S11" },
		{ "--makecor", "--hamming", "--cormaf", "(0.1,1]", "--corpair" },
		{ "--makecor", "--corpearson", "--empiall", "--filmaf", "[0,0.05)" },
		{ "--makecor", "--ktau", "--cordiag1", "--corgrm" },
		{ "--makecor", "--baldingnichols", "--corepacts" },
		{ "--corpair", "--ibs", "--x2", "--chr", "1" },
		{ "--pname", "Y", "--scoretest", "--corpearson" },
		/* the BLUE frequencies under the relatedness of the blocks, the
		 * pedigree's kinship, none */
		{ "--freq", "blue", "--remsamp", "S3,S10,S11" },
		{ "--freq", "blue", "--kinship", "--filmaf", "[0,0.05)" },
		{ "--freq", "blue", "--indep", "--chr", "1" },
	};
	compareBlockRuns(Xa_opt, "blkc");
	/* the pair estimators in tiles of about seven rows (600 variants) or
	 * seventy (40) */
	N_runTileBytes = 5000;
	compareBlockRuns({ Xa_opt[1], Xa_opt[2], Xa_opt[3], Xa_opt[4], Xa_opt[6] }, "blkc7");
	N_runTileBytes = 0;
}

/* The score test: the relatedness from the packed genotypes, the
 * pedigree's kinship, none */
TEST(PackedBlocks, ScoreTestEqualsMatrixRuns)
{
	compareBlockRuns({
		{ "--pname", "Y", "--cname", "C1", "--scoretest" },
		{ "--pname", "Y2", "--scoretest", "--kinship", "--remsamp", "S3,S10,S11" },
		{ "--pname", "Y", "--scoretest", "--indep", "--ml", "--filmaf", "[0,0.05)" },
		{ "--pname", "B", "--scoretest", "--empiall", "--cormaf", "(0.1,1]" },
	}, "blks");
}

/* The measured times of --time, in the tables of the gene tests and of
 * the exact mixed model, taken out of the files compared */
TEST(PackedBlocks, TimeColumnsEqualMatrixRuns)
{
	struct xMask {
		xMask() { B_maskTimes = true; }
		~xMask() { B_maskTimes = false; }
	} X_mask;
	compareBlockRuns({
		{ "--pname", "Y", "--setconsec", "7", "--genetest", "--skat", "--indep", "--time" },
		{ "--pname", "Y", "--cname", "C1", "--gemma", "--time", "--remsamp", "S3,S10,S11" },
	}, "blkt");
}

/* Settings of the analyses and the filters' report beside them */
TEST(PackedBlocks, AnalysisSettingsEqualMatrixRuns)
{
	compareBlockRuns({
		{ "--pname", "Y", "--regression", "--adjust", "--usergc", "1.2", "--indel", "--filtreport",
			"--filmaf", "[0,0.05)" },
		{ "--pname", "Y", "--cname", "C1", "--scoretest", "--emcount", "2", "--aithr", "1e-6" },
	}, "blka");
}

TEST(PackedBlocks, GeneTestsEqualMatrixRuns)
{
	compareBlockRuns({
		{ "--pname", "Y", "--cname", "C1", "--setconsec", "7", "--genetest", "--skat", "--indep" },
		{ "--pname", "Y2", "--setconsec", "5", "--skato", "--remsamp", "S3,S10,S11" },
		{ "--pname", "B", "--setconsec", "9", "--genetest", "--kbac", "--wsum", "--vt", "--nperm", "20",
			"--prevalence", "0.3", "--indep", "--filmaf", "[0,0.05)" },
		/* the missing phenotypes kept for the relatedness */
		{ "--pname", "B", "--setconsec", "6", "--genetest", "--vt", "--nperm", "20", "--imputepheno" },
		/* the case and control counts of genes of scattered, repeated and
		 * decreasing variants, of consecutive ones */
		{ "--pname", "B", "--set", "@/genes.txt", "--gmapsummary", "--genesummary" },
		{ "--pname", "B", "--setconsec", "8", "--gmapsummary", "--remsamp", "S3,S10,S11" },
	}, "blkg");
}

/* Every option set on the smaller generated fileset alone (90 samples, one
 * of them without a genotype, removed by the resize, over 40 variants), at
 * the thread counts of compareBlockRuns: for analyses whose genotype reads
 * the larger fileset's tables already cover */
void compareSmallFilesetRuns(const std::vector<std::vector<std::string>>& Xa_opt, const std::string& S_tag)
{
	std::string S_dir = scratchDir(S_tag);
	std::string S_bed = makeFileset(S_dir, 90, 40, true);
	std::string S_sv = S_dir + "/gen.txt";
	writeSampVar(S_bed, S_sv);
	writeWeightsAndPairs(S_bed, S_dir);
	compareOptionSets(S_bed, S_dir, S_sv, Xa_opt, S_tag, "90 x 40", 0);
	removeDirs({ S_dir });
}

/* The other gene-level tests, whose genes are read as those of the table
 * above: PEDCMC and PEDGENE with KBAC's parameters and the genes' genotype
 * files, RODVEL with its summaries and grid, the multi-phenotype kernel
 * test, the longitudinal form with the family VT, the logistic fit with a
 * MAC threshold, RODVELX and the FQLS-adjusted phenotype (the gene-level
 * GEMMA: the next table) */
TEST(PackedBlocks, OtherGeneTestsEqualMatrixRuns)
{
	/* the covariance of the two phenotypes of the longitudinal form */
	std::string S_dir = scratchDir("gcov");
	std::ofstream(S_dir + "/lcov.txt") << "1 0.3\n0.3 1.2\n";
	compareSmallFilesetRuns({
		{ "--pname", "B", "--set", "@/genes.txt", "--genetest", "--pedcmc", "--pedgene", "--kbac", "--kbacalpha",
			"0.1", "--kbac2side", "--kbackernel", "hypergeometric", "--nperm", "20", "--rodvel", "--makerodvel",
			"--skatondiv", "3", "--makegeno", "--prevalence", "0.3" },
		{ "--pname", "Y,Y2", "--cname", "C1", "--set", "@/genes.txt", "--genetest", "--mfhet", "--skatodivs",
			"0,0.5,1", "--indep", "--nolmm", "--remsamp", "S3,S10,S11" },
		{ "--pname", "Y,Y2", "--set", "@/genes.txt", "--genetest", "--longitudinal", S_dir + "/lcov.txt",
			"--famvt", "--indep" },
		{ "--pname", "B", "--cname", "C1", "--set", "@/genes.txt", "--genetest", "--logistic", "--gsmacthr", "3",
			"--indep" },
		/* RODVELX and the FQLS-adjusted phenotype over overlapping windows of X */
		{ "--pname", "B", "--setconsec", "4", "--setoverlap", "1", "--chr", "X", "--genetest", "--rodvelx",
			"--rodvelxndiv", "2", "--rodvelxd", "0.4", "--x2", "--adjf1", "--heri", "0.5", "--prevalence", "0.3",
			"--kinship" },
	}, "blko");
	removeDirs({ S_dir });
}

/* Genes of other definitions and selections (ranges widened and
 * annotated, random, consecutive gene sets, a selection by name, their
 * exports), the filters on the annotation, and variants as covariates of
 * a regression and of a gene test */
TEST(PackedBlocks, GeneDefinitionsAndVariantCovariatesEqualMatrixRuns)
{
	std::string S_dir = scratchDir("gdefs");
	std::ofstream(S_dir + "/ranges.txt") << "1 100 130 R1\n1 120 160 R2\n2 380 420 R3\nX 500 560 RX\n";
	std::ofstream(S_dir + "/anno.txt") << "1 100 112 A1\n1 130 200 A2\n2 400 460 A3\n";
	compareBlockRuns({
		{ "--pname", "Y", "--cname", "C1", "--set", S_dir + "/ranges.txt", "--setspan", "3", "--annogene",
			S_dir + "/anno.txt", "--annorange", "5", "--filintergenic", "--remgene", "R3", "--variant2cov",
			"v3,v13", "--genetest", "--skat", "--indep", "--ggemma", "--makeset", "--settype", "2",
			"--genesummary" },
		{ "--pname", "B", "--setrandom", "[2,4]", "--makeset", "--gsetconsec", "2~3", "--genesummary",
			"--annogene", S_dir + "/anno.txt", "--filgenic", "--variant2cov", "v20", "--regression", "--group",
			"x", "--annovar", "x", "--asum", "--propermcov" },
	}, "blkd");
	removeDirs({ S_dir });
}

/* The principal components: founders and the virtual rows of families
 * whose founder lost its genotypes to a selection, the power iteration
 * and the full decomposition, the scores as covariates of a regression,
 * the founder frequencies of every sample, the tables of --verbose */
TEST(PackedBlocks, PcaEqualsMatrixRuns)
{
	compareBlockRuns({
		{ "--pca" },
		{ "--pca", "--mds", "--npc", "3", "--remsamp", "S3,S10,S11", "--filmaf", "[0,0.05)" },
		{ "--pca", "--fullpca", "--proppc", "0.5", "--founderonly", "--cormaf", "(0.1,1]" },
		{ "--pname", "Y", "--cname", "C1", "--pca", "--pc2cov", "--regression", "--remvariant", "v5,v6" },
		{ "--mds", "--empiall", "--chr", "1", "--verbose", "--remsamp", "S0,S7" },
		/* missing founders, male and female, with sons and daughters, their
		 * genotypes imputed from the children and the other parent */
		{ "--pca", "--usemf", "--remsamp", "S0,S4,S9", "--verbose" },
		{ "--pca", "--mds", "--usemf", "--remsamp", "S0,S4,S9,S13", "--filmaf", "[0,0.05)", "--npc", "2" },
	}, "blkp");
}

/* The marker lists and tests, the truncated ridge */
TEST(PackedBlocks, MarkerTestsAndRidgeEqualMatrixRuns)
{
	compareBlockRuns({
		{ "--pname", "B", "--fisher", "--trend", "--famuniq", "--monotone", "--singleton", "--doubleton",
			"--variantsummary" },
		{ "--pname", "B", "--fisher", "--trend", "--pvalrange", "[0,0.5]", "--remna", "--remsamp", "S3,S10,S11",
			"--filmaf", "[0,0.05)" },
		{ "--popuniq", "C2", "--famuniq", "--singleton", "--doubleton", "--selsamp", "S0,S1,S2,S3,S4,S5,S6" },
		{ "--pname", "B", "--cname", "C1", "--tridge", "--chr", "1" },
		{ "--pname", "B", "--tridge", "--filmaf", "[0,0.05)", "--remvariant", "v5,v6" },
	}, "blkm");
}

/* The epistasis screens, the pairwise LD (every pair, windows, a list, the
 * founders alone) and MDR */
TEST(PackedBlocks, EpistasisLdAndMdrEqualMatrixRuns)
{
	compareBlockRuns({
		{ "--pname", "B", "--boost", "--thrboost", "5" },
		{ "--pname", "B", "--quickepi", "--thrboost", "3", "--remsamp", "S3,S10,S11", "--filmaf", "[0,0.05)" },
		{ "--ld", "--ldbin", "10" },
		{ "--ld", "--ldsize", "20", "--founderonly", "--ldcor", "--remvariant", "v5,v6" },
		{ "--ld", "--ldvar", "v1,v3,v30" },
		{ "--pname", "B", "--mdr", "--chr", "1", "--order", "2", "--top", "3", "--cv", "3" },
		{ "--pname", "Y", "--cname", "C1", "--gmdr", "--chr", "1", "--filmaf", "[0,0.05)", "--remsamp",
			"S3,S10,S11" },
		{ "--pname", "B", "--fuzzymdr", "--chr", "1", "--loocv", "--remvariant", "v5,v6" },
	}, "blke2");
}

/* The exact mixed model over the relatedness of the standardised
 * genotypes, of identity by state, and with complete samples only */
TEST(PackedBlocks, GemmaEqualsMatrixRuns)
{
	compareBlockRuns({
		{ "--pname", "Y", "--cname", "C1,C2", "--gemma" },
		{ "--pname", "Y2", "--gemma", "--ibs", "--remsamp", "S3,S10,S11", "--filmaf", "[0,0.05)" },
		{ "--pname", "Y", "--cname", "C2", "--gemma", "--avail", "--ml", "--chr", "1" },
	}, "blkf");
}

/* The pathway fits: the gene scores of QUINTAR and GeSCA, the gene-gene
 * columns of GeSCA; the imputation's copy of the genotypes */
TEST(PackedBlocks, PathwaysAndImputationEqualMatrixRuns)
{
	compareBlockRuns({
		{ "--pname", "Y", "--cname", "C1", "--set", "@/genes.txt", "--geneset", "@/paths.txt", "--quintar",
			"--prolambda", "10", "--nperm", "5", "--makecolgeno" },
		{ "--pname", "Y", "--set", "@/genes.txt", "--geneset", "@/paths.txt", "--gesca", "--prolambda", "1",
			"--nperm", "5", "--remsamp", "S3,S10,S11", "--filmaf", "[0,0.05)" },
		{ "--pname", "Y", "--set", "@/genes.txt", "--gesca", "--gxg", "--proopt", "--prolambda", "1", "--nperm",
			"5", "--verbose" },
	}, "blkq", false, "\\[thr_(QUINTAR|gesca)\\] (Permutation \\[|\\[[0-9]+\\] times of permutation)");
	/* the imputation of related samples solves a system per variant: forty
	 * of them (every variant of the smaller fileset) */
	std::string S_40 = "v0";
	for (int v = 1; v < 40; v++) S_40 += ",v" + std::to_string(v);
	compareBlockRuns({
		{ "--impute", "--makeimpute", "--selvariant", S_40 },
		{ "--pname", "Y", "--impute", "--makeimpute", "--gemma", "--selvariant", S_40, "--remsamp",
			"S3,S10,S11", "--filmaf", "[0,0.05)" },
	}, "blki");
}

/* The per-sample heterozygosity (rows decoded 64 at a time: the larger
 * fileset's 301 samples end in a partial step and a partial byte) and the
 * variant-level BLUP (rows decoded a tile at a time, the incomplete samples
 * passed over) */
TEST(PackedBlocks, HeterozygosityAndVariantBlupEqualMatrixRuns)
{
	compareBlockRuns({
		{ "--het", "--hethom" },
		{ "--het", "--remsamp", "S3,S10,S11", "--filmaf", "[0,0.05)", "--chr", "1" },
		{ "--pname", "Y", "--cname", "C1", "--variantblup", "0.5" },
		{ "--pname", "Y2", "--variantblup", "1", "--indep", "--remvariant", "v5,v6", "--hethom" },
	}, "blkh");
}

/* Runs without any analysis keep the packed genotypes and leave the same
 * files (the log included) as the matrix path: the reader's selections,
 * the filters of the resize, phenotype filters */
TEST(PackedBlocks, NoAnalysisRunEqualsMatrixRuns)
{
	compareBlockRuns({
		{},
		{ "--remsamp", "S3,S10,S11", "--remvariant", "v5,v6", "--filmaf", "[0,0.05)" },
		{ "--pname", "B", "--filmispheno", "--chr", "1", "--filgvar", "[0,0.97]" },
	}, "blkn");
}

/* The same on every binary fixture, without any option: both runs end
 * alike and leave the same files */
TEST(PackedBlocks, NoAnalysisRunEqualsMatrixRunOnEveryFixture)
{
	std::vector<std::string> Sv_bed = fixtureBeds();
	ASSERT_GT(Sv_bed.size(), 20u);
	int N_packed = 0, N_i = 0;
	for (const std::string& S_bed : Sv_bed) {
		int N_thr = N_i % 2 ? 4 : 1;
		SCOPED_TRACE(testing::Message() << S_bed << ", " << N_thr << " threads");
		compareOne(S_bed, {}, N_thr, "nofx" + std::to_string(N_i), &N_packed);
		N_i++;
	}
	EXPECT_GT(N_packed, (int)Sv_bed.size() / 2);
}

/*
 * The data-side options (input switches, lists, allele texts, phenotype
 * transforms, orders, nullified samples and the genotype rewrites) on
 * packed runs against the matrix
 */

/* Side files of the data-side options for the generated fileset S_bed of
 * S samples and V variants, in its folder S_dir: the .bim without the
 * genetic distance and position columns, one with the alleles 1 to 4, the
 * .fam with the family and individual IDs joined by "_", --updgeno rows
 * of the first eleven samples (some shorter than V, every code, the last
 * group of four samples partial), pre-defined frequencies of every
 * variant, variant and
 * sample orders (every variant and sample, reversed), allele and variant
 * updates, a variant subset with an empty line, variant variables and a
 * reference sequence of chromosomes 1 and 2 */
void writeDataSideFiles(const std::string& S_bed, const std::string& S_dir, uint32_t S, uint32_t V)
{
	std::string S_base = S_bed.substr(0, S_bed.size() - 4);
	{
		std::ifstream H_b(S_base + ".bim");
		std::ofstream H_n(S_dir + "/nopos.bim"), H_d(S_dir + "/n1234.bim");
		std::string S_c, S_n, S_g, S_p, S_a1, S_a2;
		for (uint32_t v = 0; H_b >> S_c >> S_n >> S_g >> S_p >> S_a1 >> S_a2; v++) {
			H_n << S_c << " " << S_n << " " << S_a1 << " " << S_a2 << "\n";
			H_d << S_c << " " << S_n << " " << S_g << " " << S_p << " " << 1 + v % 4 << " "
				<< (S_a2 == "0" ? "0" : std::to_string(1 + (v + 1) % 4)) << "\n";
		}
	}
	{
		std::ifstream H_f(S_base + ".fam");
		std::ofstream H_o(S_dir + "/sep.fam");
		std::string S_fid, S_iid, S_rest;
		while (H_f >> S_fid >> S_iid && std::getline(H_f, S_rest)) H_o << S_fid << "_" << S_iid << S_rest << "\n";
	}
	std::ofstream H_u(S_dir + "/ug.txt");
	for (uint32_t i = 0; i < 11; i++) {
		uint32_t N_n = i % 3 ? (i * 7) % V + 1 : V;
		for (uint32_t j = 0; j < N_n; j++) {
			static const char* Sa_c[] = { "0", "1", "2", "-9" };
			H_u << (j ? " " : "") << Sa_c[(i * 5 + j * 3) % 4];
		}
		H_u << "\n";
	}
	std::ofstream H_m(S_dir + "/maf.txt");
	H_m << "SNP MAF\n";
	for (uint32_t v = 0; v < V; v++) H_m << "v" << v << " " << (v * 7 % 60) / 100.0 << "\n";
	std::ofstream H_vo(S_dir + "/vord.txt");
	for (uint32_t v = V; v-- > 0;) H_vo << "v" << v << " 0\n";
	std::ofstream H_so(S_dir + "/sord.txt");
	for (uint32_t s = S; s-- > 0;) H_so << "F" << s - s % 3 << " S" << s << "\n";
	std::ofstream(S_dir + "/upda.txt") << "v20 A C G T\nv21 C A T G\nv22 A 0 C 0\n";
	std::ofstream(S_dir + "/updv.txt") << "1 v0 0 100\n1 v1 0 101\n";
	std::ofstream(S_dir + "/vsub.txt") << "v1\n\nv2\nv3\nv17\n";
	std::ofstream(S_dir + "/vvar.txt") << "W1 W2\nv1 1 2\nv3 4 5\n";
	std::ofstream H_r(S_dir + "/ref.fa");
	for (const char* S_c : { "1", "2" }) {
		H_r << ">" << S_c << "\n";
		for (uint32_t p = 1; p <= 100 + V; p++) H_r << "ACGT"[p % 3];
		H_r << "\n";
	}
}

/* Every option set on both generated filesets (with the side files above)
 * at 1 and 4 threads (B_oneThr: at one of them, alternating over the
 * cases, for the options that read no genotype, whose code the thread
 * count does not reach): the packed run keeps the packed genotypes, never
 * makes the matrix and leaves the same files */
void compareDataSideRuns(const std::vector<std::vector<std::string>>& Xa_opt, const std::string& S_tag,
	bool B_oneThr)
{
	struct { uint32_t S, V; bool B_empty; } Xa_case[] = {
		{ 301, 600, false },	/* past a 256-variant block, a partial last byte */
		{ 90, 40, true },		/* a sample without a genotype: removed by the resize */
	};
	int N_i = 0;
	for (auto& X : Xa_case) {
		std::string S_dir = scratchDir(S_tag + std::to_string(N_i));
		std::string S_bed = makeFileset(S_dir, X.S, X.V, X.B_empty);
		std::string S_sv = S_dir + "/gen.txt";
		writeSampVar(S_bed, S_sv);
		writeDataSideFiles(S_bed, S_dir, X.S, X.V);
		compareOptionSets(S_bed, S_dir, S_sv, Xa_opt, S_tag, std::to_string(X.S) + " x " + std::to_string(X.V),
			N_i, [](xRun&) {}, B_oneThr);
		removeDirs({ S_dir });
		N_i++;
	}
}

/* Options that read no genotype, each with an export or an analysis that
 * shows its effect: the input layouts (no distance and position columns,
 * joined IDs, alleles 1 to 4), allele translations of a variant subset,
 * allele and variant updates, the reference of the VCF, pre-defined
 * frequencies, the phenotype transforms and selections, the lists and
 * matrices written, the pedigree switches, a second species, the options
 * of other inputs and analyses */
TEST(PackedBlocks, DataSideSwitchesEqualMatrixRuns)
{
	compareDataSideRuns({
		{ "--bim", "@/nopos.bim", "--nopos", "--nogdist", "--fam", "@/sep.fam", "--sepid", "_", "--makeped",
			"--listvariant", "--listsample", "--listfounder", "--miss", "--outformat", "csv", "--incvariant",
			"AF>0.1", "--filgeno", "GQ<20" },
		{ "--acgt", "TGCA", "--varsubset", "@/vsub.txt", "--passemptyline", "--makevcf", "--ref", "@/ref.fa",
			"--updallele", "@/upda.txt", "--updvariant", "@/updv.txt", "--pname", "Y",
			"--regression", "--variantvar", "@/vvar.txt" },
		{ "--bim", "@/n1234.bim", "--1234", "--makeped", "--maketped", "--species", "mouse", "--nodata",
			"--gz", "--maf", "@/maf.txt", "--makeweight", "--betaweight", "1,25", "--sepallele", "/" },
		{ "--flip", "TGCA", "--makeraw", "--pname", "Y", "--cname", "C1", "--fname", "B", "--sampvarflag",
			"iid=IID", "--filsample", "Y2 > 1", "--makecov", "--makepheno", "--invnorm", "--napheno", "0.1",
			"--regression", "--x", "--kinship", "--scoretest" },
		{ "--randpheno", "2", "--makepheno", "--regression", "--sampresize", "50", "--window", "3", "--filmaf",
			"[0,0.05)", "--varresize", "0.8", "--incgdist", "[0,1]", "--filmf", "--singleparent", "--dupnaming", "--misparent", "0",
			"--ignoreparent", "--makebed" },
		{ "--pname", "B", "--randbinpheno", "--trend", "--filnf", "--regex", "--remsamp", "S1[0-9]",
			"--incsample", "C2 > 25", "--filgdist", "[1,2]", "--filvariant", "AF>0.5", "--incgeno",
			"GQ>35", "--varwindow", "3", "--outacgt", "ACGT", "--dfam", "--fid", "X",
			"--sep", ",", "--nostop", "--forceconv", "--nosysfeat", "--map", "x.map", "--nomap",
			"--consecallele", "--updchr", "*", "--updname", "*", "--updgdist", "*", "--updpos", "*",
			"--makeped" },
	}, "dsw", true);
}

/* The options that rewrite or reorder genotypes, applied to the packed
 * store: --updgeno (rows shorter than the variants, the codes of swapped
 * variants, a last partial group of four samples) and --nageno written
 * into the fields (the first out of the mapped file, the second into the
 * store the first wrote), under a filter and with the orders; the sample and
 * variant orders (sorts, natural order, the order files) and the
 * nullified samples (listed or drawn) repacked by the resize */
TEST(PackedBlocks, DataSideRewritesEqualMatrixRuns)
{
	compareDataSideRuns({
		{ "--updgeno", "@/ug.txt", "--makebed", "--miss" },
		{ "--updgeno", "@/ug.txt", "--nageno", "0.05", "--filmaf", "[0,0.05)", "--pname", "Y", "--regression",
			"--makeraw" },
		{ "--sortvariant", "desc", "--sortsample", "asc", "--natural", "--makeped", "--makebed" },
		{ "--variantorder", "@/vord.txt", "--sampleorder", "@/sord.txt", "--nasamp", "S4,S7", "--makevcf" },
		{ "--sortpos", "desc", "--sortiid", "desc", "--randnasamp", "3", "--nageno", "0.02", "--makebed",
			"--sampmajor", "--makemerlin" },
	}, "dsr", false);
}

/* The matrix made from the packed genotypes on the first getGenotype():
 * in-process loads (option parse, reader, finalisation) with the packed
 * path allowed and forced off must give the same cells, after the reader's
 * selections, the resize's filters and the frequency flips; made from pool
 * threads asking at once; and, while a variant block still reads the
 * packed genotypes (so both stay), the flips of toggleReadOrder reach both
 * alike.  The child writes what it read into a file */
std::string matrixDump(const std::string& S_bed, const std::vector<std::string>& Sv_opt, int N_thr,
	bool B_packed, bool B_fromPool, const std::string& S_dir, int* Np_status)
{
	std::string S_dump = S_dir + "/dump";
	xChildResult X = runChild([&]() {
		std::vector<std::string> Sv = { "--bed", S_bed, "--thread", std::to_string(N_thr) };
		Sv.insert(Sv.end(), Sv_opt.begin(), Sv_opt.end());
		parseKorvanArgs({ "--out", S_dir + "/r" }, Sv);
		WORKER()->init(N_thr);
		setPackedTables(B_packed);
		cIO* Cp = cIO::summon(FT_BED, S_bed.c_str(), 0);
		Cp->_finalize();
		uint32_t N_s = Cp->sizeSample(), N_v = Cp->sizeVariant();
		int N_rc = (packedTablesUsed() ? 1 : 0) + (genotypeMatrixMade() ? 2 : 0);
		std::string S_out = std::to_string(N_s) + " " + std::to_string(N_v) + "\n";
		/* a block made before the matrix holds the packed genotypes */
		cVariantBlock C_b(Cp, 64);
		uint8_t** Na_g = NULL;
		if (B_fromPool) {
			struct xAsk { cIO* Cp; std::vector<uint8_t**> Na_got; } X_a = { Cp, std::vector<uint8_t**>(N_s) };
			runRanges(N_s, [](int, uint32_t a, uint32_t b, void* Vp) {
				xAsk& X = *(xAsk*)Vp;
				for (uint32_t i = a; i < b; i++) X.Na_got[i] = X.Cp->getGenotype();
			}, &X_a);
			Na_g = X_a.Na_got[0];
			for (uint8_t** Na : X_a.Na_got) if (Na != Na_g) N_rc |= 8;
		} else
			Na_g = Cp->getGenotype();
		N_rc += genotypeMatrixMade() ? 4 : 0;
		if (!Na_g) _exit(99);
		auto dumpRows = [&](uint8_t** Na) {
			for (uint32_t i = 0; i < N_s; i++) S_out.append((const char*)Na[i], N_v);
		};
		dumpRows(Na_g);
		/* rows on cache lines; a made matrix is zero after its cells */
		for (uint32_t i = 0; i < N_s; i++) {
			if ((uintptr_t)Na_g[i] % 64) N_rc |= 16;
			if (B_packed)
				for (size_t k = N_v; k < genoRowSize(N_v); k++) if (Na_g[i][k]) N_rc |= 32;
		}
		Cp->toggleReadOrder();
		dumpRows(Cp->getGenotype());
		for (uint32_t v0 = 0; v0 < N_v; v0 += 64) {
			uint32_t N_b = std::min(64u, N_v - v0);
			C_b.load(v0, N_b);
			for (uint32_t k = 0; k < N_b; k++)
				for (uint32_t i = 0; i < N_s; i++)
					if (C_b.codes(k)[i] != Cp->getGenotype()[i][v0 + k]) N_rc |= 64;
		}
		std::ofstream H(S_dump, std::ios::binary);
		H << S_out;
		H.close();
		WORKER()->clear();
		_exit(N_rc);
	});
	*Np_status = X.N_status;
	if (X.N_status < 0 || X.N_status == 99) ADD_FAILURE() << X.S_err;
	return readAll(S_dump);
}

TEST(PackedBlocks, GenotypeMatrixMadeOnDemandEqualsByteMatrix)
{
	const std::vector<std::vector<std::string>> Xa_opt = {
		{},
		{ "--remsamp", "S3,S10,S11", "--remvariant", "v5,v6" },
		{ "--filmaf", "[0,0.05)", "--filgvar", "[0,0.97]" },
		{ "--chr", "1", "--filgind", "[0,0.95]", "--selvariant", "v1,v2,v3,v4,v8,v9,v10,v11,v12,v13,v100,v101" },
	};
	struct { uint32_t S, V; bool B_empty; } Xa_case[] = {
		{ 301, 600, false },	/* a partial last byte, past 64-variant tiles */
		{ 90, 40, true },		/* a sample without a genotype: removed by the resize */
	};
	int N_i = 0;
	for (auto& X : Xa_case) {
		std::string S_dir = scratchDir("mkmat" + std::to_string(N_i++));
		std::string S_bed = makeFileset(S_dir, X.S, X.V, X.B_empty);
		for (size_t k = 0; k < Xa_opt.size(); k++)
			for (int N_thr : threadCounts(k + N_i)) {
				SCOPED_TRACE(testing::Message() << X.S << " x " << X.V << ", options " << k << ", " << N_thr
					<< " threads");
				std::string S_a = scratchDir("mkmat_m"), S_b = scratchDir("mkmat_p"), S_c = scratchDir("mkmat_q");
				int N_m = 0, N_p = 0, N_q = 0;
				std::string S_m = matrixDump(S_bed, Xa_opt[k], N_thr, false, false, S_a, &N_m);
				std::string S_p = matrixDump(S_bed, Xa_opt[k], N_thr, true, false, S_b, &N_p);
				std::string S_q = matrixDump(S_bed, Xa_opt[k], N_thr, true, true, S_c, &N_q);
				EXPECT_EQ(N_m, 0) << "byte path: packed or made a matrix, or its block differs";
				/* packed, not made by the load, made by the call */
				EXPECT_EQ(N_p, 1 + 4);
				EXPECT_EQ(N_q, 1 + 4);
				EXPECT_GT(S_m.size(), 8u);
				EXPECT_TRUE(S_p == S_m) << "the matrix made on demand differs";
				EXPECT_TRUE(S_q == S_m) << "the matrix made from the pool differs";
				removeDirs({ S_a, S_b, S_c });
			}
		removeDirs({ S_dir });
	}
}

/* An option outside the list sends the run to the matrix */
TEST(PackedBlocks, OptionOffTheListTakesTheMatrix)
{
	std::string S_dir = scratchDir("blkoff");
	std::string S_bed = makeFileset(S_dir, 40, 30, false);
	writeSampVar(S_bed, S_dir + "/gen.txt");
	std::string S_run = scratchDir("blkoff_r");
	xRun X = runTables(S_bed, { "--sampvar", S_dir + "/gen.txt", "--pname", "Y", "--regression", "--ci", "0.1" },
		2, true, S_run);
	EXPECT_EQ(X.N_status, 0);
	EXPECT_TRUE(X.Xm_files.count("r.linear.regr.res"));
	removeDirs({ S_dir, S_run });
}

/*
 * The family analyses on packed genotypes against the matrix
 */

/* A generated family fileset of N_fam families: two parents and one to
 * three children, in some families the mother or the father named but not
 * in the fileset (one parent), in some a grandchild of the first
 * child and a spouse, and every ninth an unrelated sample alone.  The
 * children inherit an allele from each parent (drawn when the parent is
 * unknown), about 0.4% of the genotypes are then redrawn (Mendelian
 * errors) and 2% missing; every fourth variant is rare (frequency below
 * 3.3%); the variants lie on chromosomes 1, 2 and, the
 * last third, X, Y and MT; variant 7 has no genotype, variant 11 one code
 * only.  With B_emptySample a sample without any genotype, which the resize
 * removes.  With B_complete every parent is in the fileset (the trio
 * tests leave out the variants of a fileset with many absent parents, whom
 * they count as missing).  The status: 1 unaffected, 2 affected, -9 for a
 * few */
std::string makeFamFileset(const std::string& S_dir, uint32_t N_fam, uint32_t V, bool B_emptySample,
	bool B_complete)
{
	struct xMember { std::string S_fid, S_iid, S_pat, S_mat; int N_sex, N_phe, N_p, N_m; };
	std::vector<xMember> Xa;
	std::mt19937 H_rng(N_fam * 13 + V);
	auto status = [&](uint32_t N_aff) { return H_rng() % 20 == 0 ? -9 : H_rng() % 100 < N_aff ? 2 : 1; };
	for (uint32_t f = 0; f < N_fam; f++) {
		std::string F = "FAM" + std::to_string(f);
		if (f % 9 == 8) {
			Xa.push_back({ F, F + "_u", "0", "0", 1 + (int)(f % 2), status(30), -1, -1 });
			continue;
		}
		int N_p = -1, N_m = -1;
		std::string S_pat = F + "_away", S_mat = F + "_gone";
		if (B_complete || f % 7 != 5) {
			N_p = (int)Xa.size();
			S_pat = F + "_f";
			Xa.push_back({ F, S_pat, "0", "0", 1, status(30), -1, -1 });
		}
		if (B_complete || f % 7 != 3) {
			N_m = (int)Xa.size();
			S_mat = F + "_m";
			Xa.push_back({ F, S_mat, "0", "0", 2, status(30), -1, -1 });
		}
		int N_first = (int)Xa.size();
		for (uint32_t c = 0; c < 1 + f % 3; c++)
			Xa.push_back({ F, F + "_c" + std::to_string(c), S_pat, S_mat, 1 + (int)(H_rng() % 2), status(60), N_p,
				N_m });
		if (f % 5 == 1 && N_p >= 0 && N_m >= 0) {
			const xMember X_c = Xa[N_first];
			int N_sp = (int)Xa.size();
			Xa.push_back({ F, F + "_s", "0", "0", 3 - X_c.N_sex, status(30), -1, -1 });
			bool B_dad = X_c.N_sex == 1;
			Xa.push_back({ F, F + "_g", B_dad ? X_c.S_iid : F + "_s", B_dad ? F + "_s" : X_c.S_iid,
				1 + (int)(H_rng() % 2), status(60), B_dad ? N_first : N_sp, B_dad ? N_sp : N_first });
		}
	}
	uint32_t S = (uint32_t)Xa.size();
	size_t N_blk = (S + 3) / 4;
	std::vector<uint8_t> Na_bed(3 + N_blk * V, 0);
	Na_bed[0] = 0x6C; Na_bed[1] = 0x1B; Na_bed[2] = 1;
	std::vector<int> Na_a(S);
	for (uint32_t v = 0; v < V; v++) {
		/* allele frequency in thousandths: rare at every fourth variant */
		uint32_t N_q = v == 11 ? 0 : v % 4 == 1 ? 3 + H_rng() % 30 : 50 + H_rng() % 550;
		auto draw = [&]() { return (int)(H_rng() % 1000 < N_q); };
		for (uint32_t s = 0; s < S; s++) {
			const xMember& X = Xa[s];
			int a = X.S_pat == "0" ? draw() + draw() :
				(X.N_p >= 0 ? (int)(H_rng() % 2 < (uint32_t)Na_a[X.N_p]) : draw()) +
				(X.N_m >= 0 ? (int)(H_rng() % 2 < (uint32_t)Na_a[X.N_m]) : draw());
			if (v != 11 && H_rng() % 1000 < 6) a = (int)(H_rng() % 3);
			Na_a[s] = a;
			uint32_t e = a == 2 ? 0 : a == 1 ? 2 : 3;
			if (v == 7 || H_rng() % 100 < 2 || (B_emptySample && s == S / 2)) e = 1;
			Na_bed[3 + N_blk * v + s / 4] |= (uint8_t)(e << (2 * (s % 4)));
		}
	}
	std::string S_base = S_dir + "/fam";
	std::ofstream H_b(S_base + ".bed", std::ios::binary);
	H_b.write((const char*)Na_bed.data(), (std::streamsize)Na_bed.size());
	H_b.close();
	std::ofstream H_m(S_base + ".bim");
	static const char* Sa_chr[] = { "1", "2", "X", "Y", "MT" };
	for (uint32_t v = 0; v < V; v++) {
		const char* S_c = v < 2 * V / 3 ? Sa_chr[v * 2 / V] : Sa_chr[2 + v % 3];
		H_m << S_c << " v" << v << " 0 " << 100 + v << " A " << (v % 5 == 2 ? "0" : "C") << "\n";
	}
	H_m.close();
	std::ofstream H_f(S_base + ".fam");
	for (const xMember& X : Xa)
		H_f << X.S_fid << " " << X.S_iid << " " << X.S_pat << " " << X.S_mat << " " << X.N_sex << " " << X.N_phe
			<< "\n";
	H_f.close();
	return S_base + ".bed";
}

/* Every option set on both generated family filesets at 1 and 4 threads:
 * the packed run keeps the packed genotypes, never makes the matrix and
 * leaves the same files.  The sample variables are those of writeSampVar
 * and a population label POP (A, B or C); a value beginning with "@/" names
 * a file of the fileset's folder (genes.txt of writeWeightsAndPairs, and
 * gsets.txt: sets of its genes; rel.cor: a relatedness matrix of the
 * families);
 * B_complete: families without absent parents */
void compareFamRuns(const std::vector<std::vector<std::string>>& Xa_opt, const std::string& S_tag,
	bool B_complete = false)
{
	struct { uint32_t N_fam, V; bool B_empty; } Xa_case[] = {
		{ 80, 600, false },	/* past a 256-variant block, about 300 samples */
		{ 20, 40, true },	/* a sample without a genotype: removed by the resize */
	};
	int N_i = 0;
	for (auto& X : Xa_case) {
		std::string S_dir = scratchDir(S_tag + std::to_string(N_i));
		std::string S_bed = makeFamFileset(S_dir, X.N_fam, X.V, X.B_empty, B_complete);
		std::string S_sv = S_dir + "/var.txt";
		writeSampVar(S_bed, S_dir + "/gen.txt");
		{
			std::ifstream H_i(S_dir + "/gen.txt");
			std::ofstream H_o(S_sv);
			std::string S_line;
			for (uint32_t r = 0; std::getline(H_i, S_line); r++)
				H_o << S_line << " " << (r ? std::string(1, "ABC"[r * 7 % 3]) : "POP") << "\n";
		}
		writeWeightsAndPairs(S_bed, S_dir);
		std::ofstream(S_dir + "/gsets.txt") << "S1 GA GB\nS2 GB GC NOPE\nS3 GC\n";
		{
			/* a relatedness of 0.1 within each family, 1 on the diagonal,
			 * as a square matrix with a header of IIDs */
			std::ifstream H_f(S_dir + "/fam.fam");
			std::vector<std::pair<std::string, std::string>> Xa_id;
			std::string S_fid, S_iid, S_rest;
			while (H_f >> S_fid >> S_iid && std::getline(H_f, S_rest)) Xa_id.emplace_back(S_fid, S_iid);
			std::ofstream H_c(S_dir + "/rel.cor");
			for (size_t a = 0; a < Xa_id.size(); a++) H_c << (a ? "\t" : "") << Xa_id[a].second;
			H_c << "\n";
			for (size_t a = 0; a < Xa_id.size(); a++) {
				for (size_t b = 0; b < Xa_id.size(); b++)
					H_c << (b ? "\t" : "") << (a == b ? "1" : Xa_id[a].first == Xa_id[b].first ? "0.1" : "0");
				H_c << "\n";
			}
		}
		compareOptionSets(S_bed, S_dir, S_sv, Xa_opt, S_tag,
			std::to_string(X.N_fam) + " families x " + std::to_string(X.V), N_i);
		removeDirs({ S_dir });
		N_i++;
	}
}

/* The Mendelian error tables, the full listing and the filters on them */
TEST(PackedBlocks, MendelEqualsMatrixRuns)
{
	compareFamRuns({
		{ "--mendel" },
		{ "--mendel", "--verbose", "--remsamp", "FAM2_c0", "--chr", "1,X,Y,MT" },
		{ "--filmendelvar", "[0.05,1]", "--filmendelsamp", "(0.03,1]", "--makebed" },
		{ "--incmendelfam", "[0,0.02]", "--mendel", "--remna", "--filmaf", "[0,0.05)" },
	}, "fmen");
}

/* The transmission and sibship tests, the LoD per variant and per gene
 * and F_ST */
TEST(PackedBlocks, TdtLodFstEqualMatrixRuns)
{
	compareFamRuns({
		{ "--pname", "B", "--tdt", "--adjust" },
		{ "--pname", "B", "--sdt", "--remsamp", "FAM4_c1" },
		{ "--pname", "B", "--tdt", "--sdt", "--genoctrl", "--remna", "--pvalrange", "[0,0.5]" },
		{ "--pname", "B", "--lod" },
		{ "--pname", "B", "--lod", "--setconsec", "5" },
		{ "--pname", "B", "--lod", "--set", "@/genes.txt", "--filmaf", "[0,0.05)" },
		{ "--fst", "POP" },
		{ "--fst", "POP", "--setconsec", "4", "--remsamp", "FAM0_f" },
	}, "ftdt");
}

/* The QLS tests: simple, family and multi-phenotype, with the empirical
 * relatedness, the kinship or none */
TEST(PackedBlocks, QlsTestsEqualMatrixRuns)
{
	compareFamRuns({
		{ "--pname", "Y", "--qls" },
		{ "--pname", "B", "--qls", "--indep", "--avail" },
		{ "--pname", "Y2", "--qls", "--kinship", "--genemiss", "0.02", "--remsamp", "FAM3_c0" },
		{ "--pname", "B", "--mqls", "--prevalence", "0.3", "--kinship" },
		{ "--pname", "B", "--fqls", "--mqls", "--prevalence", "0.3", "--heri", "0.5", "--kinship" },
		{ "--pname", "B", "--fastfqls", "--fastmqls", "--prevalence", "0.3", "--heri", "0.5", "--fqlsnopddt" },
		{ "--pname", "B", "--mfqls", "--prevalence", "0.3", "--kinship" },
		{ "--pname", "B", "--mfqls", "--prevalence", "0.3", "--kinship", "--setconsec", "5" },
		{ "--pname", "B", "--mfqls", "--prevalence", "0.3", "--kinship", "--mqlsconsec", "3" },
		/* the samples of a missing phenotype kept */
		{ "--pname", "B", "--mfqls", "--prevalence", "0.3", "--kinship", "--imputepheno" },
		/* a relatedness loaded from a file */
		{ "--pname", "Y", "--qls", "--cor", "@/rel.cor" },
		{ "--pname", "B", "--fqls", "--mqls", "--prevalence", "0.3", "--heri", "0.4", "--cor", "@/rel.cor" },
		{ "--pname", "B", "--mfqls", "--prevalence", "0.3", "--cor", "@/rel.cor", "--setconsec", "6" },
		/* the same relatedness under the score test and the BLUE frequencies */
		{ "--pname", "Y", "--scoretest", "--freq", "blue", "--cor", "@/rel.cor" },
	}, "fqls");
}

/* The Q-test of genes of near (one block) and far (one variant at a time)
 * variants, and the trio tests of genes */
TEST(PackedBlocks, QtestAndTrioTestsEqualMatrixRuns)
{
	compareFamRuns({
		{ "--pname", "Y", "--cname", "C1", "--setconsec", "6", "--qtest", "--qtestrange", "(0,0.5]" },
		{ "--pname", "Y", "--set", "@/genes.txt", "--qtest", "--qtestclump", "--qtestrange", "(0,0.5]" },
		{ "--pname", "Y", "--set", "@/genes.txt", "--geneset", "@/gsets.txt", "--qtest", "--qtestrange",
			"(0,0.5]", "--noweight" },
		{ "--pname", "Y", "--cname", "C2", "--setconsec", "7", "--qtest", "--qtestclump", "--avail",
			"--makeclgeno", "--makebeta", "--qtestbetacov", "--qtestrange", "(0,0.5]", "--qteststt", "0.3" },
		/* the gene sets serve the gene tests as well */
		{ "--pname", "Y", "--set", "@/genes.txt", "--geneset", "@/gsets.txt", "--genetest", "--skat", "--indep" },
	}, "fqts");
	compareFamRuns({
		{ "--pname", "B", "--setconsec", "5", "--rvtdt", "--fbskat", "--nperm", "40" },
		{ "--pname", "B", "--set", "@/genes.txt", "--rvtdt", "--nperm", "20", "--remsamp", "FAM1_c0" },
		{ "--pname", "B", "--setconsec", "8", "--fbskat", "--betaweight", "1,25", "--filmaf", "[0,0.05)" },
	}, "frvt", true);
}


/*
 * The VIF pruning, the quality tables and the missingness test beside an
 * analysis, the reports and codings that read no genotype and the null
 * model's fits on packed genotypes against the matrix
 */

/* Files of a generated fileset's folder beside gen.txt (the sample
 * variables of writeSampVar): blup.txt, a BLUP of Y (two terms) for every
 * sample with a value of Y; roles.txt, gen.txt with a categorical column
 * POP (A, B or C), a proband column PROB (1 for the first child of a
 * family, _c0) and a twin column TWIN (the children _c0 and _c1 of a family
 * form the family's group, numbered from 1); est.txt, estimates of the
 * null model of Y without covariates */
void writeRoleFiles(const std::string& S_dir)
{
	std::ofstream(S_dir + "/est.txt") << "ESTNAME\tY\nESTMETHOD\tREML\nsig2\t0.6\nsig2g\t0.3\nlogL\t-100\n"
		"Var(sig2)\t0.01\nVar(sig2g)\t0.02\nh^2\t0.33\nVar(h^2)\t0.02\nVar(sig2+sig2g)\t0.01\nbeta_0\t0.1\n"
		"Var(beta_0)\t0.001\n";
	std::ifstream H_i(S_dir + "/gen.txt");
	std::ofstream H_b(S_dir + "/blup.txt"), H_r(S_dir + "/roles.txt");
	H_b << "FID IID BLUP_Y Y_FIX\n";
	std::string S_line;
	std::map<std::string, int> Xm_twin;
	for (uint32_t r = 0; std::getline(H_i, S_line); r++) {
		std::istringstream X(S_line);
		std::string S_fid, S_iid, S_y;
		X >> S_fid >> S_iid >> S_y;
		if (!r) { H_r << S_line << " POP PROB TWIN\n"; continue; }
		if (S_y != "-9") H_b << S_fid << " " << S_iid << " " << (r % 7) * 0.05 << " " << (r % 3) * 0.1 << "\n";
		bool B_c0 = S_iid.size() > 3 && !S_iid.compare(S_iid.size() - 3, 3, "_c0");
		bool B_c1 = S_iid.size() > 3 && !S_iid.compare(S_iid.size() - 3, 3, "_c1");
		int N_t = 0;
		if (B_c0 || B_c1) {
			auto X_it = Xm_twin.emplace(S_fid, (int)Xm_twin.size() + 1).first;
			N_t = X_it->second;
		}
		H_r << S_line << " " << "ABC"[r * 7 % 3] << " " << (B_c0 ? 1 : 0) << " " << N_t << "\n";
	}
	/* a genomic relatedness of the samples (1-based positions in the
	 * dataset, every sample kept) to check against the kinship: each with
	 * its three predecessors */
	std::ifstream H_n(S_dir + "/gen.txt");
	uint32_t N_samp = 0;
	for (std::getline(H_n, S_line); std::getline(H_n, S_line);) N_samp++;
	std::ofstream H_g(S_dir + "/grm.txt");
	for (uint32_t i = 1; i <= N_samp; i++)
		for (uint32_t j = i > 3 ? i - 3 : 1; j <= i; j++)
			H_g << i << " " << j << " 30 " << (i == j ? 1.0 : (i + j) % 3 ? 0.0 : 0.3) << "\n";
}

/* Every option set on the generated filesets (B_fam: the family ones of
 * makeFamFileset, else those of makeFileset) at 1 and 4 threads, with the
 * sample variables of roles.txt: the packed run keeps the packed genotypes
 * and leaves the same files.  A value beginning with "@/" names a file of
 * the fileset's folder */
void compareRestRuns(const std::vector<std::vector<std::string>>& Xa_opt, const std::string& S_tag, bool B_fam)
{
	struct { uint32_t N, V; bool B_empty; } Xa_case[] = {
		{ B_fam ? 80u : 301u, 600, false },	/* past a 256-variant block */
		{ B_fam ? 20u : 90u, 40, true },		/* a sample without a genotype: removed by the resize */
	};
	int N_i = 0;
	for (auto& X : Xa_case) {
		std::string S_dir = scratchDir(S_tag + std::to_string(N_i));
		std::string S_bed = B_fam ? makeFamFileset(S_dir, X.N, X.V, X.B_empty, false) :
			makeFileset(S_dir, X.N, X.V, X.B_empty);
		writeSampVar(S_bed, S_dir + "/gen.txt");
		writeWeightsAndPairs(S_bed, S_dir);
		writeRoleFiles(S_dir);
		compareOptionSets(S_bed, S_dir, S_dir + "/roles.txt", Xa_opt, S_tag,
			std::to_string(X.N) + (B_fam ? " families x " : " samples x ") + std::to_string(X.V), N_i);
		removeDirs({ S_dir });
		N_i++;
	}
}

/* The VIF pruning (the bit planes of the pairwise one), the missingness
 * test by trait and its filters (variant blocks before the resize), the
 * Hardy-Weinberg and inbreeding tables beside an analysis */
TEST(PackedBlocks, PruneVifMistestAndQcTablesEqualMatrixRuns)
{
	compareRestRuns({
		{ "--prunevif", "20,5,2", "--remsamp", "S3,S10,S11" },
		{ "--pname", "B", "--mistest", "--regression", "--hwe", "all", "--inbreed" },
		{ "--pname", "B", "--filmistest", "[0,0.3]", "--hwe", "--inbreed", "--prunevif", "10,3,1.5",
			"--filmaf", "[0,0.05)" },
		/* the score test under given estimates */
		{ "--pname", "Y", "--scoretest", "--est", "@/est.txt", "--phenostdize", "--incmistest", "[0,0.5]" },
	}, "rstq", false);
}

/* The pruning holds a chromosome's planes a chunk at a time: on a
 * fileset of 600 variants in chunks of the least size (a few windows),
 * the lists equal the runs of one chunk, the packed fields' path (every
 * sample), the codes' path (samples removed) and the matrix path alike */
TEST(PackedBlocks, PruneInChunksEqualsOneChunk)
{
	std::string S_dir = scratchDir("prch");
	std::string S_bed = makeFileset(S_dir, 301, 600, false);
	/* Linkage: a call copies the sample's call at the variant before
	 * with chance 0.85, so windows hold correlated pairs of every size;
	 * one chromosome, every variant in one list */
	{
		std::mt19937 H_rng(5);
		std::vector<uint32_t> Na_prev(301, 3);
		std::vector<uint8_t> Na_bed = randomBedImage(301, 600, H_rng, 3, [&](uint32_t v, uint32_t s, uint32_t e) {
			if (v && Na_prev[s] != 1 && e != 1 && H_rng() % 100 < 85) e = Na_prev[s];
			Na_prev[s] = e;
			return e;
		});
		std::ofstream H_b(S_dir + "/gen.bed", std::ios::binary);
		H_b.write((const char*)Na_bed.data(), (std::streamsize)Na_bed.size());
		std::ofstream H_m(S_dir + "/gen.bim");
		for (uint32_t v = 0; v < 600; v++) H_m << "1 v" << v << " 0 " << 100 + v << " A C\n";
	}
	const std::vector<std::vector<std::string>> Xa_opt = {
		{ "--prunepw", "20,5,0.5" },
		{ "--prunepw", "7,1,0.2", "--remsamp", "S3,S10,S11" },
		{ "--prunevif", "20,5,2" },
		{ "--prunevif", "10,3,1.5", "--remsamp", "S3,S10,S11" },
	};
	for (size_t k = 0; k < Xa_opt.size(); k++)
		for (int N_thr : threadCounts(k)) {
			SCOPED_TRACE(testing::Message() << "options " << k << ", " << N_thr << " threads");
			std::string S_a = scratchDir("prch_a"), S_b = scratchDir("prch_b"), S_c = scratchDir("prch_c");
			N_runPruneSlots = 0;
			xRun X_one = runTables(S_bed, Xa_opt[k], N_thr, true, S_a);
			N_runPruneSlots = 1;
			xRun X_chunk = runTables(S_bed, Xa_opt[k], N_thr, true, S_b);
			xRun X_mat = runTables(S_bed, Xa_opt[k], N_thr, false, S_c);
			N_runPruneSlots = 0;
			EXPECT_EQ(X_one.N_status % 100, 0) << X_one.Xm_files["r.log"];
			EXPECT_EQ(X_chunk.N_status % 100, 0) << X_chunk.Xm_files["r.log"];
			EXPECT_FALSE(X_one.Xm_files["r.prune.out.lst"].empty()) << "nothing pruned: the case shows nothing";
			expectSameFiles(X_one, X_chunk);
			expectSameFiles(X_one, X_mat);
			removeDirs({ S_a, S_b, S_c });
		}
	removeDirs({ S_dir });
}

/* The LD table and the quick epistasis screen write a round of rows
 * while the pool computes the next: in rounds of a few hundred pairs
 * (tens of rounds, the writer thread and the two sets of texts taking
 * turns) the files equal those of one round, at 1 and 4 threads, plain
 * and compressed */
TEST(PackedBlocks, TablesInRoundsEqualOneRound)
{
	std::string S_dir = scratchDir("rnd");
	std::string S_bed = makeFileset(S_dir, 301, 600, false);
	const std::vector<std::vector<std::string>> Xa_opt = {
		{ "--ld", "--ldbin", "9" },
		{ "--ld", "--ldbin", "5", "--gz" },
		{ "--quickepi" },
	};
	for (size_t k = 0; k < Xa_opt.size(); k++)
		for (int N_thr : threadCounts(k)) {
			SCOPED_TRACE(testing::Message() << "options " << k << ", " << N_thr << " threads");
			std::string S_a = scratchDir("rnd_a"), S_b = scratchDir("rnd_b");
			N_runRoundPairs = 0;
			xRun X_one = runTables(S_bed, Xa_opt[k], N_thr, true, S_a);
			N_runRoundPairs = 311;
			xRun X_many = runTables(S_bed, Xa_opt[k], N_thr, true, S_b);
			N_runRoundPairs = 0;
			EXPECT_EQ(X_one.N_status % 100, 0) << X_one.Xm_files["r.log"];
			EXPECT_EQ(X_many.N_status % 100, 0) << X_many.Xm_files["r.log"];
			EXPECT_GE(X_one.Xm_files.size(), 2u);
			expectSameFiles(X_one, X_many);
			removeDirs({ S_a, S_b });
		}
	removeDirs({ S_dir });
}

/* The text forms of the relatedness matrix are formatted on the pool a
 * round of rows at a time while a thread of their own writes the round
 * before: in rounds of a row or a few (the rows of the paired form grow
 * along the matrix) the files equal those of one round, at 1 and 4
 * threads, plain and compressed, with a sample without any genotype (its
 * values are not numbers: NA) */
TEST(PackedBlocks, MatrixTextsInRoundsEqualOneRound)
{
	std::string S_dir = scratchDir("mrnd");
	std::string S_bed = makeFileset(S_dir, 90, 40, true);
	const std::string S_rel = std::string(KORVAN_TEST_DATA) + "/rel/";
	struct xCase { std::string S_bed; std::vector<std::string> Sv; } Xa_case[] = {
		{ S_bed, { "--makecor" } },
		{ S_bed, { "--makecor", "pair", "--gz" } },
		{ S_bed, { "--makecor", "rvtests", "--verbose" } },
		{ S_bed, { "--ibs", "--corpair" } },
		{ S_bed, { "--indep", "--makecor", "--gz" } },
		{ S_bed, { "--indep", "--makecor", "pair" } },
		/* a loaded matrix written back */
		{ S_rel + "grm.bed", { "--cor", S_rel + "peer_gz.grm.gz", "--makecor" } },
	};
	for (size_t k = 0; k < sizeof(Xa_case) / sizeof(Xa_case[0]); k++)
		for (int N_thr : { 1, 4 })
			for (size_t N_round : { (size_t)1, (size_t)700 }) {
				SCOPED_TRACE(testing::Message() << "case " << k << ", " << N_thr << " threads, rounds of "
					<< N_round << " bytes");
				std::string S_a = scratchDir("mrnd_a"), S_b = scratchDir("mrnd_b");
				N_runMatRoundBytes = 0;
				xRun X_one = runTables(Xa_case[k].S_bed, Xa_case[k].Sv, N_thr, true, S_a);
				N_runMatRoundBytes = N_round;
				xRun X_many = runTables(Xa_case[k].S_bed, Xa_case[k].Sv, N_thr, true, S_b);
				N_runMatRoundBytes = 0;
				EXPECT_EQ(X_one.N_status % 100 % 30, 0) << X_one.Xm_files["r.log"];
				EXPECT_EQ(X_many.N_status % 100 % 30, 0) << X_many.Xm_files["r.log"];
				size_t N_mat = 0;
				for (auto& X_f : X_one.Xm_files)
					if (X_f.first.find(".cor") != std::string::npos && X_f.second.size() > 200) N_mat++;
				EXPECT_GE(N_mat, 1u) << "no matrix text written";
				expectSameFiles(X_one, X_many);
				removeDirs({ S_a, S_b });
			}
	removeDirs({ S_dir });
}

/* The null model's fits and estimates: heritability and BLUP, the
 * likelihood ratio, the decompositions, the generalised inverse of the
 * kinship, a loaded BLUP; the windows of variant positions, the marker
 * identifiers against a reference, the case/control and sex codings */
TEST(PackedBlocks, NullModelReportsAndCodingsEqualMatrixRuns)
{
	compareRestRuns({
		/* the likelihood ratio refits the model at each variant: a few */
		{ "--pname", "Y", "--heritability", "--makeblup", "--scoretest", "--lrt", "--specdcmp", "--selvariant",
			"v1,v2,v3,v9,v13,v30,v31,v301" },
		{ "--pname", "Y", "--heritability", "--nospecdcmp", "--kinship", "--ginv", "--density", "50", "--tstv", "30",
			"--chrwise" },
		{ "--pname", "Y", "--blup", "@/blup.txt", "--regression", "--markercheck", "--data",
			std::string(KORVAN_TEST_DATA) + "/markercheck/ref", "--species", "human", "--cact", "2,1", "--mafe",
			"1,2" },
	}, "rstn", false);
}

/* The pedigree summaries, the baseline of a categorical covariate, the
 * proband and twin columns */
TEST(PackedBlocks, FamilyReportsAndRolesEqualMatrixRuns)
{
	compareRestRuns({
		{ "--famsummary", "--ncsummary", "--mendel" },
		{ "--pname", "Y", "--cname", "POP", "--baseline", "POP=B", "--regression", "--probandcol", "PROB" },
		{ "--pname", "Y", "--scoretest", "--kinship", "--twincol", "TWIN", "--probandcol", "PROB" },
	}, "rstf", true);
}


/* The check of a relatedness file against the pedigree kinship, beside a
 * family analysis, on a family fileset whose samples all stay (the file
 * gives every sample's position) */
TEST(PackedBlocks, RelatednessFileCheckEqualsMatrixRuns)
{
	std::string S_dir = scratchDir("rstg");
	std::string S_bed = makeFamFileset(S_dir, 30, 300, false, false);
	writeSampVar(S_bed, S_dir + "/gen.txt");
	writeRoleFiles(S_dir);
	compareOptionSets(S_bed, S_dir, S_dir + "/roles.txt",
		{ { "--kinship", "--grm", "@/grm.txt", "--grmalpha", "0.01", "--verbose", "--tdt" } }, "rstg",
		"30 families x 300", 0);
	removeDirs({ S_dir });
}

/* The explore shell's genotype queries: a variant's codes of every sample
 * (from a one-variant block) and a sample's codes of every variant (its
 * byte group's rows decoded), typed on standard input with the shell's
 * output in shell.out beside the run's files; the packed run keeps the
 * packed genotypes and both leave the same files */
xRun runShell(const std::string& S_bed, const std::vector<std::string>& Sv_opt, const std::string& S_cmds,
	int N_thr, bool B_packed, const std::string& S_dir)
{
	std::ofstream(S_dir + "/cmds.in") << S_cmds;
	xRun X_r;
	xChildResult X = runChild([&]() {
		if (chdir(S_dir.c_str())) _exit(9);
		if (!freopen("cmds.in", "r", stdin) || !freopen("shell.out", "w", stdout)) _exit(9);
		setPackedTables(B_packed);
		static std::vector<std::string> Sv_keep;
		Sv_keep = { "korvan", "--bed", S_bed, "--out", "r", "--seed", "1", "--thread", std::to_string(N_thr),
			"--explore" };
		Sv_keep.insert(Sv_keep.end(), Sv_opt.begin(), Sv_opt.end());
		std::vector<char*> Sa_argv;
		for (std::string& S : Sv_keep) Sa_argv.push_back(&S[0]);
		Sa_argv.push_back(NULL);
		int N_rc = korvanMain((int)Sv_keep.size(), Sa_argv.data());
		fflush(stdout);
		_exit(N_rc + (packedTablesUsed() ? 100 : 0) + (genotypeMatrixMade() ? 30 : 0));
	});
	X_r.N_status = X.N_status;
	X_r.Xm_files = collect(S_dir);
	return X_r;
}

TEST(PackedBlocks, ExploreQueriesEqualMatrixRuns)
{
	/* variants and samples by position and by name, at the ends of the
	 * lists, in the last (partial) byte group, restricted to the minor
	 * genotypes */
	const std::string S_cmds = "dmi 1\ndmi 40\ndmn v7\ndmna v12\ndsi 1\ndsi 88\ndsn S89\ndsna S5\ndsi 86\n";
	const std::vector<std::vector<std::string>> Xa_opt = {
		{},
		{ "--remsamp", "S3,S10,S11", "--filmaf", "[0,0.05)", "--regression", "--sampvar", "@/gen.txt",
			"--pname", "Y" },
	};
	std::string S_dir = scratchDir("rstx");
	std::string S_bed = makeFileset(S_dir, 90, 40, true);
	writeSampVar(S_bed, S_dir + "/gen.txt");
	for (size_t k = 0; k < Xa_opt.size(); k++)
		for (int N_thr : threadCounts(k)) {
			SCOPED_TRACE(testing::Message() << "options " << k << ", " << N_thr << " threads");
			std::vector<std::string> Sv;
			for (const std::string& S_o : Xa_opt[k])
				Sv.push_back(S_o.compare(0, 2, "@/") ? S_o : S_dir + S_o.substr(1));
			std::string S_a = scratchDir("rstx_m"), S_b = scratchDir("rstx_p");
			xRun X_m = runShell(S_bed, Sv, S_cmds, N_thr, false, S_a);
			xRun X_p = runShell(S_bed, Sv, S_cmds, N_thr, true, S_b);
			EXPECT_EQ(X_m.N_status, 0) << X_m.Xm_files["r.log"];
			EXPECT_EQ(X_p.N_status, 100) << "the run did not keep the packed genotypes, or made the matrix";
			EXPECT_GT(X_m.Xm_files["shell.out"].size(), 500u);
			expectSameFiles(X_m, X_p);
			removeDirs({ S_a, S_b });
		}
	removeDirs({ S_dir });
}


/* The relatedness of the median of the per-variant terms and of the
 * empirical Kendall's tau: sample rows decoded and standardised a tile at a
 * time (tiles of 20,000 bytes: some 34 rows of the larger fileset, 10 of
 * twelve complete samples, one tile of the smaller fileset), the diagonal
 * of the median from one row at a time, the tau of complete data (twelve
 * samples and their complete variants) from each row's pair words; under
 * the score test too */
TEST(PackedBlocks, MedianAndEmpiricalTauRelatednessEqualMatrixRuns)
{
	N_runTileBytes = 20000;
	compareRestRuns({
		/* the variants of chromosome 2 (100 of the larger fileset, 6 of the
		 * smaller): a median of each pair's terms is a selection over them */
		{ "--makecor", "--medcor", "--chr", "2", "--remsamp", "S3,S10,S11", "--filmaf", "[0,0.05)" },
		{ "--makecor", "--empktau", "--selsamp", "S0,S1,S2,S4,S5,S6,S7,S8,S9,S12,S13,S14", "--filgvar",
			"[0,1)" },
		{ "--pname", "Y", "--scoretest", "--medcor", "--cordiag1", "--empiall", "--chr", "2" },
	}, "rstm", false);
	N_runTileBytes = 0;
}


/* The study-design selection under the kinship of the trios, the
 * eigendecomposition of the relatedness written (--makeev)
 * and read back (--ev, from files a matrix run made), and the options
 * that do nothing on a .bed */
TEST(PackedBlocks, StudyDesignAndEigenCacheEqualMatrixRuns)
{
	compareRestRuns({
		{ "--pname", "Y", "--scoretest", "--makeev", "--remsamp", "S3,S10,S11" },
		{ "--pname", "Y", "--regression", "--vcfqc", "--emmax", "--cosi", "x", "--retestthr", "0.01" },
	}, "rste", false);
	/* the smaller fileset alone: the selection's draws are many */
	std::string S_dir = scratchDir("rstv"), S_ev = scratchDir("rstv_e");
	std::string S_bed = makeFileset(S_dir, 90, 40, true);
	writeSampVar(S_bed, S_dir + "/gen.txt");
	xRun X_e = runTables(S_bed, { "--sampvar", S_dir + "/gen.txt", "--pname", "Y", "--scoretest", "--makeev" }, 1,
		false, S_ev);
	ASSERT_EQ(X_e.N_status, 0) << X_e.Xm_files["r.log"];
	const std::vector<std::vector<std::string>> Xa_opt = {
		{ "--pname", "Y", "--scoretest", "--ev", S_ev + "/r" },
		{ "--sxa", "--nsamp", "20", "--kinship", "--filmaf", "[0,0.05)" },
	};
	compareOptionSets(S_bed, S_dir, S_dir + "/gen.txt", Xa_opt, "rstv", "90 x 40", 0);
	removeDirs({ S_dir, S_ev });
}

/* --merge of .bed filesets: the merged packed store (made from the packed
 * stores of the main dataset and of each fileset) against the merged
 * matrix, for every mode, a list of two filesets (mode 1's marks carried
 * from the first to the second), selections and filters applied to every
 * fileset and to the merged dataset, and a fileset of incompatible
 * alleles (the run stops with its error list); a list that names a PED
 * fileset keeps the run on the matrix */
struct xMergeSet {
	std::vector<std::string>	Sa_samp;	/* "FID IID" */
	std::vector<std::string>	Sa_vrt;		/* "CHR NAME POS AL1 AL2" */
};

/* A fileset of the given samples and variants: random fields, about one
 * in eight missing (a variant whose second allele is 0 has no 10 or 11
 * field), a continuous phenotype; also as PED and MAP with B_ped */
std::string writeMergeSet(const std::string& S_base, const xMergeSet& X, uint32_t N_seed, bool B_ped = false)
{
	std::mt19937 H_rng(N_seed);
	uint32_t S = (uint32_t)X.Sa_samp.size(), V = (uint32_t)X.Sa_vrt.size();
	size_t N_blk = (S + 3) / 4;
	std::vector<uint8_t> Na_bed(3 + N_blk * V, 0);
	Na_bed[0] = 0x6C; Na_bed[1] = 0x1B; Na_bed[2] = 1;
	std::vector<std::vector<uint32_t>> Na_f(V, std::vector<uint32_t>(S));
	std::ofstream H_m(S_base + (B_ped ? ".map" : ".bim"));
	std::vector<std::string> Sa_al1(V), Sa_al2(V);
	for (uint32_t v = 0; v < V; v++) {
		std::istringstream H(X.Sa_vrt[v]);
		std::string S_c, S_n, S_p;
		H >> S_c >> S_n >> S_p >> Sa_al1[v] >> Sa_al2[v];
		if (B_ped) H_m << S_c << " " << S_n << " 0 " << S_p << "\n";
		else H_m << S_c << " " << S_n << " 0 " << S_p << " " << Sa_al1[v] << " " << Sa_al2[v] << "\n";
		bool B_mono = Sa_al2[v] == "0";
		for (uint32_t s = 0; s < S; s++) {
			uint32_t e = H_rng() % 8 == 0 ? 1 : B_mono ? 0 : (uint32_t[]){ 0, 2, 3 }[H_rng() % 3];
			Na_f[v][s] = e;
			Na_bed[3 + N_blk * v + s / 4] |= (uint8_t)(e << (2 * (s % 4)));
		}
	}
	H_m.close();
	std::ofstream H_f(S_base + (B_ped ? ".ped" : ".fam"));
	for (uint32_t s = 0; s < S; s++) {
		H_f << X.Sa_samp[s] << " 0 0 " << 1 + s % 2 << " " << 0.5 + (double)(H_rng() % 1000) / 250.0;
		for (uint32_t v = 0; B_ped && v < V; v++) {
			uint32_t e = Na_f[v][s];
			const std::string& A = Sa_al1[v];
			const std::string& B = Sa_al2[v];
			H_f << "  " << (e == 1 ? "0 0" : e == 0 ? A + " " + A : e == 2 ? A + " " + B : B + " " + B);
		}
		H_f << "\n";
	}
	H_f.close();
	if (B_ped) return S_base + ".ped";
	std::ofstream H_b(S_base + ".bed", std::ios::binary);
	H_b.write((const char*)Na_bed.data(), (std::streamsize)Na_bed.size());
	return S_base + ".bed";
}

TEST(PackedBlocks, MergeOfBedFilesetsEqualsMatrixRuns)
{
	std::string S_dir = scratchDir("mrg");
	xMergeSet X_a, X_b, X_c, X_d, X_e;
	for (int i = 0; i < 30; i++) X_a.Sa_samp.push_back("F" + std::to_string(i / 3) + " S" + std::to_string(i));
	/* the alleles: a monomorphic variant (second allele 0) and a
	 * palindromic one (A/T) */
	for (int v = 0; v < 40; v++)
		X_a.Sa_vrt.push_back("1 v" + std::to_string(v) + " " + std::to_string(1000 + 10 * v) +
			(v == 5 || v == 7 ? " A 0" : v == 6 ? " A T" : " A G"));
	/* the second fileset: shared samples in another order between new ones,
	 * shared variants with swapped alleles (flipped), the monomorphic one's
	 * second allele given, the other one's only allele the other one (taken
	 * as a flip), the palindromic one swapped, new variants between them */
	for (int i = 29; i >= 10; i--) {
		X_b.Sa_samp.push_back("F" + std::to_string(i / 3) + " S" + std::to_string(i));
		if (i % 3 == 0) X_b.Sa_samp.push_back("G" + std::to_string(i) + " N" + std::to_string(i));
	}
	X_b.Sa_vrt = { "1 v5 1050 A G", "1 v6 1060 T A", "1 v7 1070 G 0" };
	for (int v = 20; v < 40; v++) {
		bool B_sw = v == 21 || v == 25 || v == 33 || v == 34;
		X_b.Sa_vrt.push_back("1 v" + std::to_string(v) + " " + std::to_string(1000 + 10 * v) +
			(B_sw ? " G A" : " A G"));
		if (v % 2) X_b.Sa_vrt.push_back("2 w" + std::to_string(v) + " " + std::to_string(500 + v) + " C T");
	}
	/* the third: samples of the main dataset, of the second fileset and
	 * new ones; variants of the main dataset, of the second and new ones */
	X_c.Sa_samp = { "F0 S0", "G12 N12", "F1 S4", "H0 M0", "G27 N27", "F9 S29", "H1 M1" };
	for (int v = 0; v < 10; v++) X_c.Sa_vrt.push_back("1 v" + std::to_string(v) + " " + std::to_string(1000 + 10 * v) +
		(v == 5 ? " A G" : v == 7 ? " A 0" : v == 6 ? " A T" : v == 3 ? " G A" : " A G"));
	for (int v = 21; v < 30; v += 2) X_c.Sa_vrt.push_back("2 w" + std::to_string(v) + " " + std::to_string(500 + v) +
		" C T");
	for (int v = 0; v < 5; v++) X_c.Sa_vrt.push_back("3 x" + std::to_string(v) + " " + std::to_string(200 + v) + " G C");
	/* only new samples, in the fileset's order (their calls copied in one
	 * piece), of shared and new variants */
	for (int i = 0; i < 7; i++) X_e.Sa_samp.push_back("E" + std::to_string(i) + " E" + std::to_string(i));
	for (int v = 10; v < 20; v++) X_e.Sa_vrt.push_back("1 v" + std::to_string(v) + " " + std::to_string(1000 + 10 * v) +
		(v == 12 ? " G A" : " A G"));
	for (int v = 0; v < 3; v++) X_e.Sa_vrt.push_back("4 y" + std::to_string(v) + " " + std::to_string(300 + v) + " T C");
	/* incompatible alleles */
	X_d.Sa_samp = { "F0 S0", "Z0 Z0" };
	X_d.Sa_vrt = { "1 v1 1010 C T", "1 v2 1020 A G", "1 v3 1030 A C" };
	std::string S_a = writeMergeSet(S_dir + "/a", X_a, 1);
	std::string S_b = writeMergeSet(S_dir + "/b", X_b, 2);
	std::string S_c = writeMergeSet(S_dir + "/c", X_c, 3);
	std::string S_cp = writeMergeSet(S_dir + "/cp", X_c, 3, true);
	std::string S_d = writeMergeSet(S_dir + "/d", X_d, 4);
	std::string S_e = writeMergeSet(S_dir + "/e", X_e, 5);
	std::ofstream(S_dir + "/list2.txt") << S_b << "\n" << S_c << "\n";
	std::ofstream(S_dir + "/listped.txt") << S_b << "\n" << S_cp << "\n";
	struct { std::vector<std::string> Sv; int N_packed; /* 1 packed, 0 matrix, -1 stops */ } Xa_case[] = {
		{ { "--merge", S_b, "--makebed", "--regression" }, 1 },
		{ { "--merge", S_b, "--mergemode", "2", "--makebed", "--hwe" }, 1 },
		{ { "--merge", S_b, "--mergemode", "3", "--makebed", "--regression" }, 1 },
		{ { "--merge", S_b, "--mergemode", "4", "--makebed", "--hwe", "--miss" }, 1 },
		{ { "--merge", S_b, "--mergemode", "5", "--makebed", "--makeped" }, 1 },
		{ { "--merge", S_dir + "/list2.txt", "--mergemode", "1", "--makebed", "--makeped", "--regression" }, 1 },
		{ { "--merge", S_b, "--remsamp", "S12,S15", "--remvariant", "v22", "--filmaf", "[0,0.1)", "--makebed",
			"--regression" }, 1 },
		{ { "--merge", S_e, "--makebed", "--hwe" }, 1 },
		{ { "--merge", S_dir + "/listped.txt", "--makebed", "--regression" }, 0 },
		{ { "--merge", S_d, "--makebed" }, -1 },
	};
	for (size_t k = 0; k < sizeof(Xa_case) / sizeof(Xa_case[0]); k++)
		for (int N_thr : threadCounts(k)) {
			/* the runs that do not merge packed stores: one thread count */
			if (Xa_case[k].N_packed < 1 && N_thr != threadCounts(k).front()) continue;
			SCOPED_TRACE(testing::Message() << "case " << k << ", " << N_thr << " threads");
			std::string S_m = scratchDir("mrg_m"), S_p = scratchDir("mrg_p");
			xRun X_m = runTables(S_a, Xa_case[k].Sv, N_thr, false, S_m);
			xRun X_p = runTables(S_a, Xa_case[k].Sv, N_thr, true, S_p);
			if (Xa_case[k].N_packed < 0) {
				EXPECT_NE(X_m.N_status, 0);
				EXPECT_TRUE(X_m.Xm_files.count("r.variant.err.lst")) << X_m.Xm_files["r.log"];
				EXPECT_EQ(X_p.N_status % 100, X_m.N_status);
			} else {
				EXPECT_EQ(X_m.N_status, 0) << X_m.Xm_files["r.log"];
				EXPECT_EQ(X_p.N_status, Xa_case[k].N_packed ? 100 : 0)
					<< "the packed path taken, or not, as the list's filesets allow";
				EXPECT_TRUE(X_m.Xm_files.count("r.bed"));
			}
			expectSameFiles(X_m, X_p);
			std::string S_rm = "rm -rf '" + S_m + "' '" + S_p + "'";
			if (system(S_rm.c_str())) {}
		}
	std::string S_rm = "rm -rf '" + S_dir + "'";
	if (system(S_rm.c_str())) {}
}

/* The hybrid kinship: its pairs of different families from sample rows
 * decoded and standardised a tile at a time (tiles of 20,000 bytes: 31
 * rows of a family fileset of some 90 samples and 120 variants, one of
 * them without a genotype), by the mean, the median or Kendall's tau of
 * the standardised values, written square or as pairs, and taken by the
 * family QLS test (which makes the kinship a second time), the score test,
 * the MQLS test, the BLUE frequencies and the null model's fit; the file
 * of the standardised matrix from the same tiles, under the hybrid
 * kinship, the median and the empirical Kendall's tau of complete
 * variants */
TEST(PackedBlocks, HybridKinshipAndStandardisedFileEqualMatrixRuns)
{
	const std::vector<std::vector<std::string>> Xa_opt = {
		{ "--hybrid", "--makecor", "--makenrm" },
		{ "--hybrid", "--medcor", "--makecor", "--corpair", "--remsamp", "FAM1_f", "--chr", "1,2" },
		{ "--hybrid", "--ktau", "--makecor", "--filmaf", "[0,0.05)" },
		{ "--pname", "B", "--fqls", "--mqls", "--prevalence", "0.3", "--heri", "0.5", "--scoretest", "--hybrid",
			"--makecor" },
		/* the kinship's pair lines of the MQLS test, the BLUE frequencies
		 * and the null model's fit under the hybrid kinship */
		{ "--pname", "B", "--mqls", "--prevalence", "0.3", "--freq", "blue", "--hybrid", "--makecor" },
		{ "--pname", "Y", "--heritability", "--makeblup", "--hybrid", "--medcor", "--chr", "1,2" },
		{ "--makecor", "--medcor", "--makenrm" },
		{ "--makecor", "--empktau", "--makenrm", "--selfam", "FAM0,FAM2,FAM4,FAM5", "--filgvar", "[0,1)" },
	};
	N_runTileBytes = 20000;
	std::string S_dir = scratchDir("rsth");
	std::string S_bed = makeFamFileset(S_dir, 25, 120, true, false);
	writeSampVar(S_bed, S_dir + "/gen.txt");
	compareOptionSets(S_bed, S_dir, S_dir + "/gen.txt", Xa_opt, "rsth", "25 families x 120", 0);
	N_runTileBytes = 0;
	removeDirs({ S_dir });
}

} // namespace

/* The counts kept from the load in 16 bits below 65,536 rows and in 32
 * from there on: each width holds its largest count, and a copy between
 * two stores of the same width keeps the counts */
TEST(PackedCounts, FieldCountsHoldTheirWidth)
{
	struct xCase { uint32_t N_rows; uint32_t N_big; };
	for (const xCase& C : { xCase{ 10, 10 }, xCase{ 65535, 65535 }, xCase{ 65536, 65536 }, xCase{ 3000000, 2999999 } }) {
		SCOPED_TRACE(C.N_rows);
		xFieldCounts X;
		EXPECT_TRUE(X.empty());
		X.init(5, C.N_rows);
		EXPECT_FALSE(X.empty());
		for (uint32_t v = 0; v < 5; v++) X.set(v, v, C.N_big - v, C.N_big / 2);
		xFieldCounts Y;
		Y.initLike(X, 2);
		Y.copyFrom(1, X, 4);
		Y.copyFrom(0, X, 0);
		uint32_t F[3];
		for (uint32_t v = 0; v < 5; v++) {
			X.get(v, F);
			EXPECT_EQ(F[0], v);
			EXPECT_EQ(F[1], C.N_big - v);
			EXPECT_EQ(F[2], C.N_big / 2);
		}
		Y.get(1, F);
		EXPECT_EQ(F[0], 4u);
		EXPECT_EQ(F[1], C.N_big - 4);
		Y.get(0, F);
		EXPECT_EQ(F[1], C.N_big);
		Y.swap(X);
		X.get(1, F);
		EXPECT_EQ(F[0], 4u);
		X.clear();
		EXPECT_TRUE(X.empty());
	}
}
