// Formatted text with "NA" for floating-point values that are not finite.
#include "utils/fmtfinite.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace PRAXEL {

// Builds printf-style text in which NaN and infinite floating-point arguments appear as NA.
// appendFormatNA walks the format, cuts out one conversion at a time and passes it with its
// argument to appendOne, which lets snprintf do the formatting. textHasNonFinite works apart from
// them on finished text: it looks for nan or inf in either case, and also matches inside words
// such as info.
bool textHasNonFinite(const char* S, size_t N)
{
	// Written as i + 2 < N because N - 2 would wrap for texts shorter than two characters.
	for (size_t i = 0; i + 2 < N; i++) {
		char a = (char)(S[i] | 0x20);
		if (a != 'n' && a != 'i') continue;
		char b = (char)(S[i + 1] | 0x20), c = (char)(S[i + 2] | 0x20);
		if ((a == 'n' && b == 'a' && c == 'n') || (a == 'i' && b == 'n' && c == 'f')) return true;
	}
	return false;
}

/* Appends one conversion formatted by snprintf */
template <class T>
static void appendOne(std::string& S_out, const char* S_spec, int N_w, int N_p, bool B_w, bool B_p, T V)
{
	char S_buf[512];
	int N;
	if (B_w && B_p) N = snprintf(S_buf, sizeof(S_buf), S_spec, N_w, N_p, V);
	else if (B_w || B_p) N = snprintf(S_buf, sizeof(S_buf), S_spec, B_w ? N_w : N_p, V);
	else N = snprintf(S_buf, sizeof(S_buf), S_spec, V);
	if (N < 0) return;
	// N excludes the terminator, so 511 characters still fit the buffer, while 512 need the second
	// pass into a string of N + 1.
	if ((size_t)N < sizeof(S_buf)) { S_out.append(S_buf, (size_t)N); return; }
	std::string S_big((size_t)N + 1, '\0');
	if (B_w && B_p) snprintf(&S_big[0], S_big.size(), S_spec, N_w, N_p, V);
	else if (B_w || B_p) snprintf(&S_big[0], S_big.size(), S_spec, B_w ? N_w : N_p, V);
	else snprintf(&S_big[0], S_big.size(), S_spec, V);
	S_out.append(S_big.data(), (size_t)N);
}

void appendFormatNA(std::string& S_out, const char* S_fmt, va_list H_args)
{
	va_list H;
	// Arguments are read from a copy, which leaves the caller's list where it was.
	va_copy(H, H_args);
	for (const char* p = S_fmt; *p; p++) {
		if (*p != '%') { S_out += *p; continue; }
		if (p[1] == '%') { S_out += '%'; p++; continue; }
		/* one conversion: flags, width, precision, length, type */
		const char* q = p + 1;
		bool B_left = false;
		// The test of *q comes first because strchr also finds the terminating zero and would
		// carry q past the end of the format.
		while (*q && strchr("-+ #0'", *q)) { if (*q == '-') B_left = true; q++; }
		bool B_w = false, B_p = false;
		int N_w = 0, N_p = 0, N_width = 0;
		// Star arguments are taken in the order width, precision, value, as the caller passed
		// them.
		if (*q == '*') { B_w = true; N_w = va_arg(H, int); N_width = N_w; q++; }
		else while (*q >= '0' && *q <= '9') N_width = N_width * 10 + (*q++ - '0');
		if (*q == '.') {
			q++;
			if (*q == '*') { B_p = true; N_p = va_arg(H, int); q++; }
			else while (*q >= '0' && *q <= '9') q++;
		}
		int N_long = 0;
		bool B_size = false, B_ldbl = false, B_max = false, B_ptrdiff = false;
		// An h needs no flag, since short and char arguments arrive promoted to int; it stays in
		// S_spec for snprintf to apply.
		for (;; q++) {
			if (*q == 'l') N_long++;
			else if (*q == 'h') {}
			else if (*q == 'z') B_size = true;
			else if (*q == 'j') B_max = true;
			else if (*q == 't') B_ptrdiff = true;
			else if (*q == 'L' || *q == 'q') B_ldbl = true, N_long = 2;
			else break;
		}
		char C = *q;
		if (!C) break;
		std::string S_spec(p, (size_t)(q - p + 1));
		switch (C) {
		case 'd': case 'i':
			// The type given to va_arg must follow the length modifier, or this and later
			// arguments would be misread.
			if (B_size || B_ptrdiff || B_max || N_long >= 2)
				appendOne(S_out, S_spec.c_str(), N_w, N_p, B_w, B_p,
					B_size ? (long long)va_arg(H, ptrdiff_t) : B_ptrdiff ? (long long)va_arg(H, ptrdiff_t) :
					B_max ? (long long)va_arg(H, intmax_t) : va_arg(H, long long));
			else if (N_long == 1) appendOne(S_out, S_spec.c_str(), N_w, N_p, B_w, B_p, va_arg(H, long));
			else appendOne(S_out, S_spec.c_str(), N_w, N_p, B_w, B_p, va_arg(H, int));
			break;
		case 'u': case 'o': case 'x': case 'X':
			if (B_size || B_ptrdiff || B_max || N_long >= 2)
				appendOne(S_out, S_spec.c_str(), N_w, N_p, B_w, B_p,
					B_size ? (unsigned long long)va_arg(H, size_t) : B_ptrdiff ? (unsigned long long)va_arg(H, ptrdiff_t) :
					B_max ? (unsigned long long)va_arg(H, uintmax_t) : va_arg(H, unsigned long long));
			else if (N_long == 1) appendOne(S_out, S_spec.c_str(), N_w, N_p, B_w, B_p, va_arg(H, unsigned long));
			else appendOne(S_out, S_spec.c_str(), N_w, N_p, B_w, B_p, va_arg(H, unsigned int));
			break;
		case 'c':
			appendOne(S_out, S_spec.c_str(), N_w, N_p, B_w, B_p, va_arg(H, int));
			break;
		case 's':
			appendOne(S_out, S_spec.c_str(), N_w, N_p, B_w, B_p, va_arg(H, const char*));
			break;
		case 'p':
			appendOne(S_out, S_spec.c_str(), N_w, N_p, B_w, B_p, va_arg(H, void*));
			break;
		case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A': {
			double R_v = B_ldbl ? (double)va_arg(H, long double) : va_arg(H, double);
			if (std::isfinite(R_v)) {
				if (B_ldbl) {
					/* the value passed on as a double */
					S_spec.erase(S_spec.size() - 2, 1);
				}
				appendOne(S_out, S_spec.c_str(), N_w, N_p, B_w, B_p, R_v);
			} else {
				/* "NA" in the conversion's width and alignment */
				int N_pad = N_width > 2 ? N_width - 2 : 0;
				// For %8.3f this writes six spaces and then NA; %-8.3f puts them after it. Widths
				// up to 2 add none.
				if (!B_left) S_out.append((size_t)N_pad, ' ');
				S_out += "NA";
				if (B_left) S_out.append((size_t)N_pad, ' ');
			}
			break;
		}
		default:
			/* no argument (%n and unknown conversions are not used) */
			S_out += S_spec;
			break;
		}
		// Leaves p on the type letter, which the loop's increment then steps over.
		p = q;
	}
	va_end(H);
}

} // namespace PRAXEL
