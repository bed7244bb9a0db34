// Fuzz target of the condition expressions (--filvariant, --incvariant, the
// VCF call filters): an input is the expression on its first line and, on
// the following lines, NAME=VALUE bindings; the expression is parsed, the
// values are bound and the tree is evaluated and released, as a VCF record
// does with its INFO values.
#include "harness.h"

#include "utils/logic.h"

#include <string>

using namespace PRAXEL;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Ba_data, size_t N_len)
{
	std::string S_in((const char*)Ba_data, N_len);
	if (S_in.find('\0') != std::string::npos) return 0;	/* options are C texts */
	size_t N_nl = S_in.find('\n');
	std::string S_expr = S_in.substr(0, N_nl);
	fuzz::runGuarded([&] {
		_xOperation* Xp_stored = parse(S_expr.c_str());
		_xOperation* Xp = Xp_stored->clone();
		size_t N_at = N_nl;
		while (N_at != std::string::npos && N_at < S_in.size()) {
			size_t N_end = S_in.find('\n', N_at + 1);
			std::string S_line = S_in.substr(N_at + 1, N_end == std::string::npos ? std::string::npos : N_end - N_at - 1);
			size_t N_eq = S_line.find('=');
			if (N_eq != std::string::npos) {
				std::string S_name = S_line.substr(0, N_eq), S_val = S_line.substr(N_eq + 1);
				Xp->assign(S_name.c_str(), S_val == "NA" ? X_NA : str2op(S_val.c_str()));
			}
			N_at = N_end;
		}
		_xOperand* Xp_res = understand(Xp);
		remOperand(Xp_res);
		remOperation(Xp);
		remOperation(Xp_stored);
	});
	return 0;
}
