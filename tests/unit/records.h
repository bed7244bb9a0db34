// Named vectors of reference values written by the peer scripts: a line
// "NAME COUNT" followed by a line of COUNT numbers; empty lines and lines
// starting with '#' are skipped.  Paths are relative to the test data.
#ifndef KORVAN_TESTS_RECORDS_H
#define KORVAN_TESTS_RECORDS_H

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

typedef std::map<std::string, std::vector<double>> mRecords;

inline mRecords readRecords(const std::string& S_rel)
{
	mRecords X;
	std::ifstream H(std::string(KORVAN_TEST_DATA) + "/" + S_rel);
	std::string S_line;
	while (std::getline(H, S_line)) {
		if (S_line.empty() || S_line[0] == '#') continue;
		std::istringstream S_hd(S_line);
		std::string S_name;
		size_t N = 0;
		S_hd >> S_name >> N;
		std::getline(H, S_line);
		std::istringstream S_v(S_line);
		std::vector<double>& V = X[S_name];
		V.resize(N);
		for (size_t i = 0; i < N; i++) S_v >> V[i];
	}
	return X;
}

#endif
