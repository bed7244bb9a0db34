// The user documentation names every option of the option table: each long
// name and each deprecated alias occurs as a whole option word (`--name`,
// not a prefix of a longer name) in README.md or a page of docs/.  The list
// comes from the table itself, so an option added to the table without a
// line of documentation fails here.
#include <gtest/gtest.h>
#include "global/option.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace PRAXEL;

namespace {

/* The checkout's root: the test data folder is tests/data under it */
std::string sourceRoot()
{
	return std::string(KORVAN_TEST_DATA) + "/../..";
}

std::string readFile(const std::string& S_path)
{
	std::ifstream C_in(S_path);
	std::stringstream C_s;
	C_s << C_in.rdbuf();
	return C_s.str();
}

bool optChar(char C)
{
	return isalnum((unsigned char)C) || C == '_' || C == '-';
}

/* Every word "--name" of a text: two hyphens, then letters, digits,
 * underscores and hyphens, trailing hyphens left off */
void optionWords(const std::string& S, std::set<std::string>& Xs_words)
{
	for (size_t i = 0; i + 2 < S.size(); i++) {
		if (S[i] != '-' || S[i + 1] != '-' || (i && optChar(S[i - 1]))) continue;
		size_t j = i + 2;
		while (j < S.size() && optChar(S[j])) j++;
		size_t e = j;
		while (e > i + 2 && S[e - 1] == '-') e--;
		if (e > i + 2) Xs_words.insert(S.substr(i, e - i));
		i = j - 1;
	}
}

} // namespace

TEST(docs, EveryOptionOfTheTable)
{
	std::vector<std::string> Sa_pages = { sourceRoot() + "/README.md" };
	for (const auto& X_e : std::filesystem::directory_iterator(sourceRoot() + "/docs"))
		if (X_e.path().extension() == ".md") Sa_pages.push_back(X_e.path().string());
	ASSERT_GT(Sa_pages.size(), 5u) << "docs/ not found under " << sourceRoot();
	std::set<std::string> Xs_words;
	for (const std::string& S_page : Sa_pages) {
		std::string S_text = readFile(S_page);
		ASSERT_FALSE(S_text.empty()) << S_page << " is missing or empty";
		optionWords(S_text, Xs_words);
	}
	std::vector<std::string> Sa_missing;
	for (uint32_t i = 0; i < KORVAN_NOPTION; i++)
		for (const char* S_name : { Xa_defOption[i].S_longName, Xa_defOption[i].S_alias, Xa_defOption[i].S_alias2 })
			if (S_name && !Xs_words.count(S_name)) Sa_missing.push_back(S_name);
	std::string S_list;
	for (const std::string& S : Sa_missing) S_list += " " + S;
	EXPECT_TRUE(Sa_missing.empty()) << Sa_missing.size() << " option name(s) of the option table named nowhere in "
		"README.md or docs/:" << S_list;
}
