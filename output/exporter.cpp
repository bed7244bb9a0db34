// Output sinks: plain (text or binary) and gzip files under the output
// prefix.  Plain files write through a 256 KiB stdio buffer, gzip files
// through zlib's own buffer (enlarged to 256 KiB); neither copies its data
// once more.  Every failed write or close halts, naming the file.
#include "output/exporter.h"
#include "global/option.h"
#include "global/io.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace PRAXEL {

static const size_t N_szSinkBuf = 262144;

/* The output prefix; the default when options were never read */
static const char* outPrefix()
{
	const char* S_out = OPT_STRING(out);
	return S_out ? S_out : "res";
}

void cExporter::_makeName(const char* S_name, char* S_out, const char* S_func)
{
	const char* S_pfx = outPrefix();
	size_t N_len = strlen(S_pfx) + 1 + strlen(S_name);
	if (N_len > KORVAN_EXPORT_NAMELEN)
		__halt(S_func, "Export file name [%s.%s] is longer than [%d] characters",
			S_pfx, S_name, (int)KORVAN_EXPORT_NAMELEN);
	size_t N_pfx = strlen(S_pfx);
	memcpy(S_out, S_pfx, N_pfx);
	S_out[N_pfx] = '.';
	memcpy(S_out + N_pfx + 1, S_name, N_len - N_pfx - 1);
	S_out[N_len] = '\0';
}

cExporter* cExporter::summon(const char* S_name, char B_append, int X_type)
{
	switch (X_type) {
	case EXPORT_DEFAULT:
		if (OPT_ENABLED(gz)) return new cGzipExporter(S_name, B_append);
		return new cPlainExporter(S_name, B_append, 0);
	case EXPORT_TEXT:
		return new cPlainExporter(S_name, B_append, 0);
	case EXPORT_BINARY:
		return new cPlainExporter(S_name, B_append, 1);
	case EXPORT_GZIP:
		return new cGzipExporter(S_name, B_append);
	case EXPORT_BGZF:
		LOGwarn("summon", "Can't use BGZF option since this version is not supports gzip\n");
		return new cPlainExporter(S_name, B_append, 0);
	default:
		__halt("summon", "SYSERR: Unsupported export type [%d]\n", X_type);
	}
}

void cExporter::sampleWise(cIO* Cp_IO, const double* Ra_val)
{
	std::vector<xSample*>& Xa_samp = Cp_IO->getSample();
	for (size_t i = 0; i < Xa_samp.size(); i++)
		fmt("%s\t%s\t%g\n", Xa_samp[i]->S_FIID.c_str(), Xa_samp[i]->S_IID.c_str(),
			Ra_val[i]);
}

/* Formats into S_stack, or into a heap block when the text is longer;
 * returns the text and its length, *Sp_heap set when the heap was used */
static const char* formatV(char* S_stack, size_t N_stack, char** Sp_heap,
	int* Np_len, const char* S_fmt, va_list H_args)
{
	va_list H_copy;
	va_copy(H_copy, H_args);
	int N_len = vsnprintf(S_stack, N_stack, S_fmt, H_args);
	*Sp_heap = NULL;
	if (N_len < 0) {
		va_end(H_copy);
		*Np_len = 0;
		S_stack[0] = '\0';
		return S_stack;
	}
	if ((size_t)N_len < N_stack) {
		va_end(H_copy);
		*Np_len = N_len;
		return S_stack;
	}
	char* S_heap = (char*)malloc((size_t)N_len + 1);
	if (!S_heap)
		__halt_format("fmt", FAIL_MEMALLOC_W_SYSMSG, N_len + 1, "output/exporter",
			__LINE__, strerror(errno));
	vsnprintf(S_heap, (size_t)N_len + 1, S_fmt, H_copy);
	va_end(H_copy);
	*Sp_heap = S_heap;
	*Np_len = N_len;
	return S_heap;
}

/*
 * Plain files
 */
cPlainExporter::cPlainExporter(const char* S_name, char B_append, char B_binary)
{
	_makeName(S_name, S_fn, "cPlainExporter");
	const char* S_mode = B_binary ? (B_append ? "ab+" : "wb+") : (B_append ? "a+" : "w+");
	H_fp = fopen(S_fn, S_mode);
	if (!H_fp)
		__halt("cPlainExporter", "Failed to open export file [%s]", S_fn);
	setvbuf(H_fp, NULL, _IOFBF, N_szSinkBuf);
}

cPlainExporter::~cPlainExporter()
{
	if (!H_fp) return;
	bool B_bad = ferror(H_fp) != 0;
	if (fclose(H_fp)) B_bad = true;
	H_fp = NULL;
	if (B_bad)
		__halt("cPlainExporter", "Failed to write export file [%s] (%s)", S_fn,
			strerror(errno));
}

void cPlainExporter::_check(const char* S_func)
{
	if (!H_fp) __halt_format(S_func, SYST_NULL_IO);
}

void cPlainExporter::open(const char* S_name)
{
	char S_path[KORVAN_EXPORT_NAMELEN + 1];
	_makeName(S_name, S_path, "open");
	if (H_fp) fclose(H_fp);
	H_fp = fopen(S_path, "w+");
	if (!H_fp)
		__halt("open", "Can't open export file [%s]", S_path);
	setvbuf(H_fp, NULL, _IONBF, 0);
}

void cPlainExporter::fmt(const char* S_fmt, ...)
{
	_check("fmt");
	va_list H_args;
	va_start(H_args, S_fmt);
	int N_ret = vfprintf(H_fp, S_fmt, H_args);
	va_end(H_args);
	if (N_ret < 0)
		__halt("fmt", "Failed to write export file [%s] (%s)", S_fn, strerror(errno));
}

void cPlainExporter::put(const char* S_text)
{
	_check("put");
	if (fputs(S_text, H_fp) == EOF)
		__halt("put", "Failed to write export file [%s] (%s)", S_fn, strerror(errno));
}

void cPlainExporter::put(const char* S_text, uint32_t N_rep)
{
	_check("put");
	size_t N_len = strlen(S_text);
	for (uint32_t i = 0; i < N_rep; i++)
		if (fwrite(S_text, 1, N_len, H_fp) != N_len)
			__halt("put", "Failed to write export file [%s] (%s)", S_fn, strerror(errno));
}

uint32_t cPlainExporter::write(const void* Vp_data, uint32_t N_len)
{
	_check("write");
	size_t N_w = fwrite(Vp_data, 1, N_len, H_fp);
	if (N_w != N_len)
		__halt("write", "Failed to write export file [%s] (%s)", S_fn, strerror(errno));
	return (uint32_t)N_w;
}

/*
 * gzip files
 */
cGzipExporter::cGzipExporter(const char* S_name, char B_append)
{
	_makeName(S_name, S_fn, "cGzipExporter");
	/* zlib refuses "+" modes; a gzip stream is written only */
	H_gz = gzopen(S_fn, B_append ? "ab" : "wb");
	if (!H_gz)
		__halt("cGzipExporter", "Failed to open export file [%s]", S_fn);
	gzbuffer(H_gz, (unsigned)N_szSinkBuf);
}

cGzipExporter::~cGzipExporter()
{
	if (!H_gz) return;
	int N_ret = gzclose(H_gz);
	H_gz = NULL;
	if (N_ret != Z_OK)
		__halt("cGzipExporter", "Failed to write export file [%s] (%s)", S_fn,
			strerror(errno));
	__verbose(0, "cGzipExporter", "[%s] closed\n", S_fn);
}

void cGzipExporter::_write(const void* Vp_data, size_t N_len)
{
	if (!H_gz) __halt_format("put", SYST_NULL_IO);
	if (!N_len) return;
	if (gzwrite(H_gz, Vp_data, (unsigned)N_len) != (int)N_len) {
		int N_err = 0;
		const char* S_err = gzerror(H_gz, &N_err);
		__halt("write", "Failed to write export file [%s] (%s)", S_fn,
			N_err == Z_ERRNO ? strerror(errno) : S_err);
	}
}

void cGzipExporter::open(const char* S_name)
{
	char S_path[KORVAN_EXPORT_NAMELEN + 1];
	_makeName(S_name, S_path, "open");
	if (H_gz) gzclose(H_gz);
	H_gz = gzopen(S_path, "wb");
	if (!H_gz)
		__halt("open", "Can't open export file [%s]", S_path);
}

void cGzipExporter::fmt(const char* S_fmt, ...)
{
	if (!H_gz) __halt_format("fmt", SYST_NULL_IO);
	char S_stack[4096];
	char* S_heap;
	int N_len;
	va_list H_args;
	va_start(H_args, S_fmt);
	const char* S_text = formatV(S_stack, sizeof(S_stack), &S_heap, &N_len, S_fmt, H_args);
	va_end(H_args);
	_write(S_text, (size_t)N_len);
	if (S_heap) free(S_heap);
}

void cGzipExporter::put(const char* S_text)
{
	if (!H_gz) __halt_format("put", SYST_NULL_IO);
	_write(S_text, strlen(S_text));
}

void cGzipExporter::put(const char* S_text, uint32_t N_rep)
{
	if (!H_gz) __halt_format("put", SYST_NULL_IO);
	size_t N_len = strlen(S_text);
	for (uint32_t i = 0; i < N_rep; i++) _write(S_text, N_len);
}

uint32_t cGzipExporter::write(const void* Vp_data, uint32_t N_len)
{
	if (!H_gz) __halt_format("write", SYST_NULL_IO);
	_write(Vp_data, N_len);
	return N_len;
}

} // namespace PRAXEL
