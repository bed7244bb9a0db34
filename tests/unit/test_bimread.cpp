// The .bim read on the pool threads against the serial reader: on a table
// of .bim texts (blanks, line ends, a last line without one, contigs and
// unplaced chromosomes, negative positions, missing and indel alleles,
// --acgt, the selections, and every fault the serial reader names), a run
// of each reader must end alike, print the same messages and leave the
// same files.  The pool's runs cut the text into blocks of a few bytes, so
// that lines cross blocks and every block is cut into parts.
#include <gtest/gtest.h>
#include "global/korvan.h"
#include "input/plink.h"
#include "childrun.h"

#include <dirent.h>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

using namespace PRAXEL;

namespace {

std::string bimDir(const std::string& S_name)
{
	static const std::string S_tok = std::to_string(getpid()) + "_" + std::to_string(std::random_device{}());
	std::string S = testing::TempDir() + "bimread_" + S_name + "_" + S_tok;
	std::string S_cmd = "rm -rf '" + S + "' && mkdir -p '" + S + "'";
	if (system(S_cmd.c_str())) {}
	return S;
}

std::string slurp(const std::string& S_path)
{
	std::ifstream H(S_path, std::ios::binary);
	std::stringstream X;
	X << H.rdbuf();
	return X.str();
}

void spit(const std::string& S_path, const std::string& S)
{
	std::ofstream H(S_path, std::ios::binary);
	H << S;
}

/* The run's messages and files, with what differs between any two runs
 * (times, dates, the seed, the folder) taken out */
struct xBimRun {
	int									N_status;	/* + 100 when the pool read the .bim */
	std::string							S_err;
	std::map<std::string, std::string>	Xm_files;
};

std::string masked(const std::string& S_in)
{
	static const std::regex X_time("([0-9]+ ?min\\. ?)?[0-9.]+ ?(usec|msec|sec|min|hour)\\."),
		X_date("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"),
		X_seed("seed set to [0-9]+"), X_dir("(Working directory|Run korvan as) : [^\n]*");
	std::string S = std::regex_replace(S_in, X_time, "[T]");
	S = std::regex_replace(S, X_date, "D");
	S = std::regex_replace(S, X_seed, "seed");
	return std::regex_replace(S, X_dir, "$1");
}

/* korvan on the fileset d/in with the options, in the folder d/N_tag:
 * the pool's reading on (blocks of N_block bytes, 0 its own) or off */
xBimRun runBim(const std::string& S_dir, const std::vector<std::string>& Sv_opt, bool B_pool,
	size_t N_block, int N_thr, const std::string& S_tag)
{
	std::string S_out = S_dir + "/" + S_tag;
	if (system(("mkdir -p '" + S_out + "'").c_str())) {}
	xChildResult X = runChild([&]() {
		if (chdir(S_out.c_str())) _exit(9);
		if (!freopen("/dev/null", "r", stdin)) _exit(9);
		setBimPoolRead(B_pool, N_block);
		static std::vector<std::string> Sv_keep;
		Sv_keep = { "korvan", "--bed", S_dir + "/in.bed", "--out", "r", "--seed", "1", "--thread",
			std::to_string(N_thr) };
		Sv_keep.insert(Sv_keep.end(), Sv_opt.begin(), Sv_opt.end());
		std::vector<char*> Sa_argv;
		for (std::string& S : Sv_keep) Sa_argv.push_back(&S[0]);
		Sa_argv.push_back(NULL);
		int N_rc = korvanMain((int)Sv_keep.size(), Sa_argv.data());
		_exit(N_rc + (bimPoolReadTaken() ? 100 : 0));
	});
	xBimRun X_r;
	X_r.N_status = X.N_status;
	X_r.S_err = masked(X.S_err);
	if (DIR* Hp = opendir(S_out.c_str())) {
		while (struct dirent* Xp = readdir(Hp)) {
			std::string S_n = Xp->d_name;
			if (S_n[0] == '.') continue;
			X_r.Xm_files[S_n] = masked(slurp(S_out + "/" + S_n));
		}
		closedir(Hp);
	}
	return X_r;
}

struct xBimCase {
	const char*	S_what;
	std::string	S_bim;
	std::vector<std::string>	Sv_opt;
	bool		B_fault;	/* the serial reader reads it */
};

/* Lines of a .bim of N variants over chromosomes 1, 2, X and a contig */
std::string plainBim(uint32_t N, const char* S_sep = "\t", const char* S_end = "\n")
{
	static const char* Sa_chr[] = { "1", "2", "X", "chr3", "Un_gl000220", "0", "MT", "22" };
	static const char* Sa_al[] = { "A", "C", "G", "T" };
	std::string S;
	for (uint32_t v = 0; v < N; v++) {
		S += Sa_chr[(v / 7) % 8];
		S += S_sep;
		S += "rs" + std::to_string(1000 + v) + (v % 5 == 0 ? "_a_much_longer_variant_name" : "");
		S += S_sep;
		S += v % 3 ? "0" : std::to_string(v) + ".125";
		S += S_sep;
		S += std::to_string(100 + 37 * v);
		S += S_sep;
		S += v % 11 == 4 ? "0" : Sa_al[v % 4];
		S += S_sep;
		S += v % 13 == 6 ? "0" : Sa_al[(v + 1) % 4];
		S += S_end;
	}
	return S;
}

/* Every line through an edit */
std::string editLines(const std::string& S_in, const std::function<std::string(uint32_t, const std::string&)>& H)
{
	std::string S, S_ln;
	std::istringstream X(S_in);
	for (uint32_t k = 0; std::getline(X, S_ln); k++) S += H(k, S_ln);
	return S;
}

uint32_t lineCount(const std::string& S)
{
	uint32_t N = 0;
	for (char C : S) N += C == '\n';
	if (!S.empty() && S.back() != '\n') N++;
	return N;
}

/* The fileset d/in: the .bim as given, 6 samples, a .bed of N variants */
void writeFileset(const std::string& S_dir, const std::string& S_bim, uint32_t N)
{
	spit(S_dir + "/in.bim", S_bim);
	spit(S_dir + "/in.fam", "f1 a 0 0 1 2\nf1 b 0 0 2 1\nf1 c a b 1 2\nf2 d 0 0 2 1\nf2 e 0 0 1 -9\nf3 g 0 0 2 2\n");
	std::string S_bed = { 0x6C, 0x1B, 0x01 };
	std::mt19937 H_rng(11);
	for (uint32_t v = 0; v < N; v++) {
		S_bed += (char)(H_rng() & 0xFF);
		S_bed += (char)(H_rng() & 0x0F);
	}
	spit(S_dir + "/in.bed", S_bed);
}

const std::vector<xBimCase>& bimCases()
{
	static const std::vector<xBimCase> Xa = [] {
		std::vector<xBimCase> Xa;
		std::string S_p = plainBim(300);
		Xa.push_back({ "tabs", S_p, {}, false });
		Xa.push_back({ "spaces, trailing blanks, CR LF", editLines(plainBim(300, "  "),
			[](uint32_t k, const std::string& S) { return S + (k % 3 ? "  \r\n" : k % 2 ? " \t\r\n" : "\r\n"); }), {}, false });
		Xa.push_back({ "no line end on the last line", S_p.substr(0, S_p.size() - 1), {}, false });
		Xa.push_back({ "negative positions", editLines(S_p, [](uint32_t k, const std::string& S) {
			if (k % 17 != 3) return S + "\n";
			std::string T = S;
			size_t a = T.find('\t', T.find('\t', T.find('\t') + 1) + 1);
			return T.substr(0, a + 1) + "-9" + T.substr(T.find('\t', a + 1)) + "\n";
		}), {}, false });
		Xa.push_back({ "selections", S_p, { "--chr", "1,X", "--filrange", "1[100,2000]" }, false });
		Xa.push_back({ "variant list", S_p, { "--selvariant", "rs1003,rs1010_a_much_longer_variant_name,rs1100" }, false });
		Xa.push_back({ "removed variants, autosomes", S_p, { "--remvariant", "rs1003,rs1004", "--autoonly" }, false });
		Xa.push_back({ "numeric alleles translated", editLines(S_p, [](uint32_t, const std::string& S) {
			/* the allele letters as numbers */
			std::string T = S;
			for (size_t i = T.size() - 3; i < T.size(); i++)
				if (T[i] == 'A') T[i] = '1';
				else if (T[i] == 'C') T[i] = '2';
				else if (T[i] == 'G') T[i] = '3';
				else if (T[i] == 'T') T[i] = '4';
			return T + "\n";
		}), { "--1234" }, false });
		Xa.push_back({ "indels", editLines(S_p, [](uint32_t k, const std::string& S) {
			std::string T = S.substr(0, S.rfind('\t', S.rfind('\t') - 1) + 1);
			return T + (k % 4 == 0 ? "ACGT\t-" : k % 4 == 1 ? "A\tG" : k % 4 == 2 ? "-\tTT" : "0\tC") + "\n";
		}), { "--indel" }, false });
		Xa.push_back({ "indels, SNVs only", "", { "--indel", "--snvonly" }, false });
		Xa.push_back({ "indels, indels only", "", { "--indel", "--indelonly" }, false });
		Xa.push_back({ "no allele columns", editLines(S_p, [](uint32_t, const std::string& S) {
			return S.substr(0, S.rfind('\t', S.rfind('\t') - 1)) + "\n";
		}), {}, false });
		Xa.push_back({ "no distance column", editLines(S_p, [](uint32_t, const std::string& S) {
			size_t a = S.find('\t', S.find('\t') + 1);
			return S.substr(0, a) + S.substr(S.find('\t', a + 1)) + "\n";
		}), { "--nogdist" }, false });
		/* faults: the serial reader's message, wherever the pool meets it */
		auto H_bad = [&](const char* S_what, uint32_t N_at, const std::string& S_line) {
			Xa.push_back({ S_what, editLines(S_p, [=](uint32_t k, const std::string& S) {
				return (k == N_at ? S_line : S) + "\n";
			}), {}, true });
		};
		H_bad("bad chromosome", 250, "1,2\trsx\t0\t5\tA\tC");
		H_bad("bad distance", 201, "1\trsx\tabc\t5\tA\tC");
		H_bad("bad position", 7, "1\trsx\t0\t5x\tA\tC");
		H_bad("too few columns", 150, "1\trsx\t0");
		H_bad("one allele column", 299, "1\trsx\t0\t5\tA");
		H_bad("allele columns lost", 120, "1\trsx\t0\t5");
		H_bad("long allele without --indel", 90, "1\trsx\t0\t5\tAT\tC");
		H_bad("blank line", 140, "   ");
		H_bad("empty line, lines after it", 160, "");
		Xa.push_back({ "empty last line", S_p + "\n", {}, true });
		Xa.push_back({ "zero byte", S_p.substr(0, 500) + std::string(1, '\0') + S_p.substr(500), {}, true });
		Xa.push_back({ "letters not in --acgt", S_p, { "--acgt", "1234" }, true });
		return Xa;
	}();
	return Xa;
}

TEST(BimRead, PoolReadsEveryTextAsTheSerialReader)
{
	const std::vector<xBimCase>& Xa = bimCases();
	for (size_t c = 0; c < Xa.size(); c++) {
		xBimCase X_c = Xa[c];
		/* (an empty text: the one of the case before) */
		for (size_t k = c; X_c.S_bim.empty() && k--;) X_c.S_bim = Xa[k].S_bim;
		SCOPED_TRACE(X_c.S_what);
		std::string S_dir = bimDir(std::to_string(c));
		writeFileset(S_dir, X_c.S_bim, lineCount(X_c.S_bim));
		std::vector<std::string> Sv = X_c.Sv_opt;
		Sv.push_back("--makebed");
		for (int N_thr : { 1, 4 }) {
			xBimRun X_s = runBim(S_dir, Sv, false, 0, N_thr, "serial_" + std::to_string(N_thr));
			for (size_t N_block : { (size_t)0, (size_t)61, (size_t)997 }) {
				SCOPED_TRACE(testing::Message() << "block " << N_block << ", " << N_thr << " threads");
				std::string S_tag = "pool_" + std::to_string(N_block) + "_" + std::to_string(N_thr);
				xBimRun X_p = runBim(S_dir, Sv, true, N_block, N_thr, S_tag);
				EXPECT_EQ(X_p.N_status % 100, X_s.N_status);
				/* the pool reads every text but those of a fault (the serial
				 * reader's messages name it) */
				EXPECT_EQ(X_p.N_status >= 100, !X_c.B_fault) << X_p.S_err;
				EXPECT_EQ(X_p.S_err, X_s.S_err);
				ASSERT_EQ(X_p.Xm_files.size(), X_s.Xm_files.size());
				for (auto& X_f : X_s.Xm_files) EXPECT_EQ(X_p.Xm_files[X_f.first], X_f.second) << X_f.first;
			}
		}
		if (system(("rm -rf '" + S_dir + "'").c_str())) {}
	}
}

} // namespace
