// Fuzz target of the regular-expression engine (--regex, gene selection):
// an input is a pattern on its first line and a text after it; the pattern
// either compiles or yields an error text, and a compiled one is matched
// and searched against the text and against itself.
#include "harness.h"

#include "utils/regex.h"

#include <string>

using namespace PRAXEL;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Ba_data, size_t N_len)
{
	std::string S_in((const char*)Ba_data, N_len);
	size_t N_nl = S_in.find('\n');
	std::string S_pat = S_in.substr(0, N_nl);
	std::string S_text = N_nl == std::string::npos ? S_pat : S_in.substr(N_nl + 1);
	fuzz::runGuarded([&] {
		const char* S_err = NULL;
		TRex* X = trex_compile(S_pat.c_str(), &S_err);
		if (!X) {
			if (!S_err) abort();	/* a failed compilation always says why */
			return;
		}
		trex_match(X, S_text.c_str());
		const char *Sp_b = NULL, *Sp_e = NULL;
		if (trex_search(X, S_text.c_str(), &Sp_b, &Sp_e)) {
			if (Sp_b < S_text.c_str() || Sp_e < Sp_b || Sp_e > S_text.c_str() + S_text.size()) abort();
			TRexMatch X_m;
			for (int i = 0; i < trex_getsubexpcount(X); i++) trex_getsubexp(X, i, &X_m);
		}
		trex_searchrange(X, S_text.data(), S_text.data() + S_text.size());
		trex_match(X, S_pat.c_str());
		trex_free(X);
	});
	return 0;
}
