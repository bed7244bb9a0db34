// Typed result tables over an output sink.
//
// Every value goes through one renderer per column (_value), so write(),
// put() and writeVariant() give the same bytes for the same record.  Texts
// of the structured forms pass through an escaper that reuses one scratch
// text, so a record costs no allocation once the table is warm.
#include "output/tableexport.h"
#include "global/common.h"
#include "global/option.h"
#include "global/io.h"
#include "utils/chrom.h"
#include "utils/numfmt.h"
#include "utils/pvalue.h"

#include <cmath>
#include <cstring>
#include <strings.h>

namespace PRAXEL {

/*
 * Escapers
 */

/* Decodes one UTF-8 sequence at Sp (N_left bytes); returns its length and
 * the code point, or 0 when the bytes are not a valid sequence (overlong
 * forms, surrogates and values above U+10FFFF included) */
static size_t utf8Next(const unsigned char* Sp, size_t N_left, uint32_t* Np_cp)
{
	unsigned char C = Sp[0];
	if (C < 0x80) { *Np_cp = C; return 1; }
	size_t N_len;
	uint32_t N_cp, N_min;
	// The lead byte gives the length, its payload bits and the smallest code point that needs that
	// length. A stray continuation byte or a byte from 0xF8 up matches no pattern and is refused.
	if ((C & 0xe0) == 0xc0)		{ N_len = 2; N_cp = C & 0x1f; N_min = 0x80; }
	else if ((C & 0xf0) == 0xe0){ N_len = 3; N_cp = C & 0x0f; N_min = 0x800; }
	else if ((C & 0xf8) == 0xf0){ N_len = 4; N_cp = C & 0x07; N_min = 0x10000; }
	else return 0;
	// Tested before the loop, so that a sequence cut off by the end of the text is never read past
	// N_left.
	if (N_len > N_left) return 0;
	for (size_t i = 1; i < N_len; i++) {
		if ((Sp[i] & 0xc0) != 0x80) return 0;
		// Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
		N_cp = (N_cp << 6) | (Sp[i] & 0x3f);
	}
	// N_min catches overlong forms: C0 AF decodes to 0x2F, which is below 0x80 and so is refused.
	if (N_cp < N_min || N_cp > 0x10ffff || (N_cp >= 0xd800 && N_cp <= 0xdfff)) return 0;
	*Np_cp = N_cp;
	return N_len;
}

static const char S_replChar[] = "\xef\xbf\xbd";	/* U+FFFD */

/* RFC 4180 field: in double quotes, inner double quotes doubled */
static void csvQuote(std::string& S_out, const char* S_val)
{
	// Replaces whatever the scratch text held, so S_val must not point into S_out. With every text
	// quoted, commas and line breaks need no handling of their own: a"b becomes "a""b".
	S_out.assign(1, '"');
	for (const char* Sp = S_val; *Sp; Sp++) {
		if (*Sp == '"') S_out += '"';
		S_out += *Sp;
	}
	S_out += '"';
}

/* JSON string body (without the quotes) */
static void jsonEscape(std::string& S_out, const char* S_val)
{
	static const char S_hex[] = "0123456789abcdef";
	S_out.clear();
	const unsigned char* Sp = (const unsigned char*)S_val;
	size_t N_left = strlen(S_val);
	while (N_left) {
		uint32_t N_cp;
		size_t N_len = utf8Next(Sp, N_left, &N_cp);
		// Skips a single byte and tries again from the next one, so valid text after a bad byte is
		// kept. A text ending in the cut sequence E2 82 gives two replacement marks.
		if (!N_len) { S_out += "\\ufffd"; Sp++; N_left--; continue; }
		// Multi-byte characters are copied unchanged; the switch below sees only ASCII, where N_cp
		// is the byte itself.
		if (N_len > 1) S_out.append((const char*)Sp, N_len);
		else switch (N_cp) {
		case '"':	S_out += "\\\""; break;
		case '\\':	S_out += "\\\\"; break;
		case '\b':	S_out += "\\b"; break;
		case '\f':	S_out += "\\f"; break;
		case '\n':	S_out += "\\n"; break;
		case '\r':	S_out += "\\r"; break;
		case '\t':	S_out += "\\t"; break;
		default:
			if (N_cp < 0x20) {
				S_out += "\\u00";
				S_out += S_hex[N_cp >> 4];
				S_out += S_hex[N_cp & 15];
			} else S_out += (char)N_cp;
		}
		Sp += N_len;
		N_left -= N_len;
	}
}

/* XML character data; characters XML cannot hold become U+FFFD */
static void xmlEscape(std::string& S_out, const char* S_val)
{
	S_out.clear();
	const unsigned char* Sp = (const unsigned char*)S_val;
	size_t N_left = strlen(S_val);
	while (N_left) {
		uint32_t N_cp;
		size_t N_len = utf8Next(Sp, N_left, &N_cp);
		if (!N_len) { S_out += S_replChar; Sp++; N_left--; continue; }
		// These two code points are valid UTF-8 but not XML characters. They take three bytes, so
		// the test has to come before the branch that copies multi-byte sequences.
		if (N_cp == 0xfffe || N_cp == 0xffff) S_out += S_replChar;
		else if (N_len > 1) S_out.append((const char*)Sp, N_len);
		else switch (N_cp) {
		case '&':	S_out += "&amp;"; break;
		case '<':	S_out += "&lt;"; break;
		case '>':	S_out += "&gt;"; break;
		// An XML parser turns a literal carriage return into a newline when it reads the file; the
		// character reference preserves it.
		case '\r':	S_out += "&#13;"; break;
		case '\t':
		case '\n':	S_out += (char)N_cp; break;
		default:
			if (N_cp < 0x20) S_out += S_replChar;
			else S_out += (char)N_cp;
		}
		Sp += N_len;
		N_left -= N_len;
	}
}

/* Element name: letters, digits, '_', '-' and '.' are kept, any other
 * byte becomes '_'; a name that does not begin with a letter or '_' gets
 * a leading '_' */
static std::string xmlName(const std::string& S_name)
{
	std::string S_out;
	// The C < 0x80 test keeps out high bytes that isalnum() may accept in some locales, so the
	// result is pure ASCII. A header "2*BETA" becomes "2_BETA" and then, because of its leading
	// digit, "_2_BETA".
	for (unsigned char C : S_name)
		S_out += (isalnum(C) && C < 0x80) || C == '_' || C == '-' || C == '.' ? (char)C : '_';
	if (S_out.empty() || !(isalpha((unsigned char)S_out[0]) || S_out[0] == '_'))
		S_out.insert(S_out.begin(), '_');
	return S_out;
}

/*
 * Construction
 */

void cTableExporter::_addVariantColumns()
{
	// The order is fixed: writeVariant() fills these columns by index 0 to 3, and ANNOT as index
	// 4. Names and type letters must be changed together.
	static const char* Sa_vrt[] = { "CHR", "VARIANT", "POS", "ALT" };
	for (const char* S : Sa_vrt) Sa_headers.push_back(S);
	S_types = "ssis";
	if (OPTION()->isAssigned("annogene")) {
		Sa_headers.push_back("ANNOT");
		S_types += 's';
	}
}

// Common end of the constructors: resets the state, puts the variant columns ahead of the
// caller's, then has _init() open the sink and write the file's beginning. Names are copied into
// Sa_headers, so the caller's pointers need to last only for this call.
void cTableExporter::_addColumns(const char* S_fn, const char* S_typ,
	const char* S_desc, char B_variant, size_t N_names, const char* const* Sa_names)
{
	N_outType	= TABLE_TABULAR;
	Cp_exporter	= NULL;
	N_col		= 0;
	N_pos		= 0;
	B_firstRec	= 1;
	if (!S_typ) S_typ = "";
	// Compares only the caller's own columns, before the variant ones are added. Two names with
	// types "rp" in a variant table without --annogene pass here and end as "ssisrp", six columns.
	if (N_names != strlen(S_typ))
		__halt("cTableExporter", "Header size[%d] does not match with format size[%d]",
			(int)N_names, (int)strlen(S_typ));
	if (B_variant) _addVariantColumns();
	S_types += S_typ;
	for (size_t i = 0; i < N_names; i++)
		Sa_headers.push_back(Sa_names[i] ? Sa_names[i] : "");
	// Must be set before _init(), whose header loops run to N_col.
	N_col = (int)Sa_headers.size();
	_init(S_fn, S_desc);
}

void cTableExporter::_init(const char* S_fn, const char* S_desc)
{
	if (Sa_headers.size() != S_types.size())
		__halt("_init", "SYSERR: TableExporter #header[%d] != #format[%d]",
			(int)Sa_headers.size(), (int)S_types.size());
	Cp_exporter = cExporter::summon(S_fn, 0, EXPORT_DEFAULT);
	B_optAnno = OPTION()->isAssigned("annogene") ? 1 : 0;
	B_optIndel = OPT_ENABLED(indel) ? 1 : 0;

	// Without the option the form stays tabular, as _addColumns() set it. The names are matched
	// without regard to case.
	if (OPTION()->isAssigned("outformat") && OPT_STRING(outformat)) {
		const char* S_of = OPT_STRING(outformat);
		if (!strcasecmp(S_of, "tabular"))	N_outType = TABLE_TABULAR;
		else if (!strcasecmp(S_of, "json"))	N_outType = TABLE_JSON;
		else if (!strcasecmp(S_of, "xml"))	N_outType = TABLE_XML;
		else if (!strcasecmp(S_of, "csv"))	N_outType = TABLE_CSV;
		else __halt("_init", "Invalid --outformat value [%s]", S_of);
	}
	if (S_desc)
		LOGoutput("_init", "%s is exported to [%s.%s]\n", S_desc, outputPrefix(), S_fn);

	// Tabular and CSV name their columns once, in this header row; XML and JSON repeat the names
	// in every record, so only the enclosing element or array is opened here and the destructor
	// closes it.
	switch (N_outType) {
	case TABLE_TABULAR:
	case TABLE_CSV:
		for (int i = 0; i < N_col; i++) {
			if (i) Cp_exporter->put(N_outType == TABLE_CSV ? "," : "\t");
			if (N_outType == TABLE_CSV) {
				csvQuote(S_esc, Sa_headers[i].c_str());
				Cp_exporter->put(S_esc.c_str());
			} else
				Cp_exporter->put(Sa_headers[i].c_str());
		}
		Cp_exporter->put("\n");
		break;
	case TABLE_XML:
		// Reduced once here rather than for every value. The list stays empty in the other forms,
		// so only XML branches may index it.
		for (int i = 0; i < N_col; i++) Sa_xmlNames.push_back(xmlName(Sa_headers[i]));
		Cp_exporter->put("<?xml version=\"1.0\"?>\n<korvanResult>\n");
		break;
	case TABLE_JSON:
		Cp_exporter->put("[\n");
		break;
	}
}

cTableExporter::cTableExporter(const char* S_fn, const char* S_typ, const char* S_desc,
	char B_variant, uint32_t N_sz, ...)
{
	std::vector<const char*> Sa_names(N_sz);
	va_list H_args;
	va_start(H_args, N_sz);
	// Each name has to be passed as a const char*, and N_sz has to match the number passed, since
	// the argument list carries neither types nor a count.
	for (uint32_t i = 0; i < N_sz; i++) Sa_names[i] = va_arg(H_args, const char*);
	va_end(H_args);
	_addColumns(S_fn, S_typ, S_desc, B_variant, N_sz, Sa_names.data());
}

static std::vector<const char*> namePointers(const std::vector<std::string>& Sa_names)
{
	// The pointers borrow from Sa_names and hold only while that vector lives unchanged; the
	// constructors use them at once and let them go.
	std::vector<const char*> Sa_p;
	for (const std::string& S : Sa_names) Sa_p.push_back(S.c_str());
	return Sa_p;
}

cTableExporter::cTableExporter(const char* S_fn, const std::vector<std::string>& Sa_names,
	const char* S_typ, const char* S_desc, char B_variant)
{
	std::vector<const char*> Sa_p = namePointers(Sa_names);
	_addColumns(S_fn, S_typ, S_desc, B_variant, Sa_p.size(), Sa_p.data());
}

cTableExporter::cTableExporter(const char* S_fn, const char** Sa_names, uint32_t N_sz,
	const char* S_typ, const char* S_desc, char B_variant)
{
	_addColumns(S_fn, S_typ, S_desc, B_variant, N_sz, Sa_names);
}

cTableExporter::cTableExporter(const char* S_fn, const char* S_typ, const char* S_desc,
	char B_variant, const std::vector<std::string>& Sa_names)
{
	std::vector<const char*> Sa_p = namePointers(Sa_names);
	_addColumns(S_fn, S_typ, S_desc, B_variant, Sa_p.size(), Sa_p.data());
}

cTableExporter::~cTableExporter()
{
	// The closing text must go out before the sink is deleted. A JSON record ends without a
	// newline, so one is added here unless no record was started; an empty table reads "[", then
	// "]" on the next line.
	if (N_outType == TABLE_XML) Cp_exporter->put("</korvanResult>\n");
	else if (N_outType == TABLE_JSON) Cp_exporter->put(B_firstRec ? "]\n" : "\n]\n");
	delete Cp_exporter;
}

/*
 * Rendering
 */

void cTableExporter::_recordStart()
{
	if (N_outType == TABLE_XML) Cp_exporter->put("  <korvanRecord>\n");
	else if (N_outType == TABLE_JSON) {
		// The comma is written in front of the second and later records, because when a record
		// ends it is not known whether another follows.
		Cp_exporter->put(B_firstRec ? "  {\n" : ",\n  {\n");
		B_firstRec = 0;
	}
}

void cTableExporter::_recordEnd()
{
	switch (N_outType) {
	case TABLE_TABULAR:
	case TABLE_CSV:		Cp_exporter->put("\n"); break;
	case TABLE_XML:		Cp_exporter->put("  </korvanRecord>\n"); break;
	case TABLE_JSON:	Cp_exporter->put("  }"); break;
	default:			__halt("write", "TableExporter exportType error!");
	}
}

/* After the value of column N_colIdx, unless it is the record's last */
void cTableExporter::_separator(int N_colIdx)
{
	// XML and JSON need nothing here: their renderers end each value themselves, JSON through
	// _memberEnd().
	if (N_colIdx >= N_col - 1) return;
	if (N_outType == TABLE_TABULAR) Cp_exporter->put("\t");
	else if (N_outType == TABLE_CSV) Cp_exporter->put(",");
}

/* JSON member name and colon */
void cTableExporter::_member(int N_colIdx)
{
	jsonEscape(S_esc, Sa_headers[N_colIdx].c_str());
	Cp_exporter->put("    \"");
	Cp_exporter->put(S_esc.c_str());
	Cp_exporter->put("\":");
}

/* JSON members are separated by commas: none after the last one */
void cTableExporter::_memberEnd(int N_colIdx)
{
	Cp_exporter->put(N_colIdx < N_col - 1 ? ",\n" : "\n");
}

void cTableExporter::_text(int N_colIdx, const char* S_val)
{
	// A null text is rendered like an empty one, which is "" in CSV and JSON and an empty element
	// in XML, not the missing mark.
	if (!S_val) S_val = "";
	switch (N_outType) {
	case TABLE_TABULAR:
		Cp_exporter->put(S_val);
		break;
	case TABLE_CSV:
		csvQuote(S_esc, S_val);
		Cp_exporter->put(S_esc.c_str());
		break;
	case TABLE_XML: {
		const std::string& S_tag = Sa_xmlNames[N_colIdx];
		xmlEscape(S_esc, S_val);
		Cp_exporter->fmt("    <%s>%s</%s>\n", S_tag.c_str(), S_esc.c_str(), S_tag.c_str());
		break;
	}
	case TABLE_JSON:
		// The member name has to be written before the value is escaped, since both use S_esc and
		// _member() overwrites it.
		_member(N_colIdx);
		jsonEscape(S_esc, S_val);
		Cp_exporter->put("\"");
		Cp_exporter->put(S_esc.c_str());
		Cp_exporter->put("\"");
		_memberEnd(N_colIdx);
		break;
	}
}

// Writes S_num without quotes or escaping in every form, so it must already be finished number
// text.
void cTableExporter::_number(int N_colIdx, const char* S_num)
{
	switch (N_outType) {
	case TABLE_TABULAR:
	case TABLE_CSV:
		Cp_exporter->put(S_num);
		break;
	case TABLE_XML: {
		const char* S_tag = Sa_xmlNames[N_colIdx].c_str();
		Cp_exporter->fmt("    <%s>%s</%s>\n", S_tag, S_num, S_tag);
		break;
	}
	case TABLE_JSON:
		_member(N_colIdx);
		Cp_exporter->put(S_num);
		_memberEnd(N_colIdx);
		break;
	}
}

/* C_csvQuote: the CSV form writes the mark in double quotes */
void cTableExporter::_missing(int N_colIdx, char C_csvQuote)
{
	switch (N_outType) {
	case TABLE_TABULAR:
		Cp_exporter->put("NA");
		break;
	case TABLE_CSV:
		Cp_exporter->put(C_csvQuote ? "\"NA\"" : "NA");
		break;
	case TABLE_XML: {
		const char* S_tag = Sa_xmlNames[N_colIdx].c_str();
		// An empty element stands for the missing value, so in XML a missing number and an empty
		// text look the same.
		Cp_exporter->fmt("    <%s></%s>\n", S_tag, S_tag);
		break;
	}
	case TABLE_JSON:
		_member(N_colIdx);
		Cp_exporter->put("null");
		_memberEnd(N_colIdx);
		break;
	}
}

/* Reads the value of column N_colIdx from the arguments and renders it */
void cTableExporter::_value(int N_colIdx, va_list* Hp_args, const char* S_func)
{
	char S_num[64];
	// Each letter takes exactly one argument of its own type, and the list comes by pointer so
	// that a read here moves the caller's list to the next column. An argument of the wrong type
	// also spoils the columns after it.
	switch (S_types[N_colIdx]) {
	case 'i': {
		int N_v = va_arg(*Hp_args, int);
		if (N_v == -1) { _missing(N_colIdx, 0); return; }
		*fmtInt(S_num, N_v) = '\0';
		break;
	}
	case 'u':
		*fmtUint(S_num, va_arg(*Hp_args, unsigned int)) = '\0';
		break;
	case 'z': {
		// The argument must really be a 64-bit integer; a plain int is not widened in a variable
		// argument list.
		long long N_v = va_arg(*Hp_args, long long);
		if (N_v == -1) { _missing(N_colIdx, 0); return; }
		*fmtInt(S_num, N_v) = '\0';
		break;
	}
	case 'r': {
		double R_v = va_arg(*Hp_args, double);
		/* A value that is not finite is missing in every form (no "inf"
		 * or "-nan" that readers take for a number or a text); the CSV
		 * form of writeVariant() quotes its missing real */
		if (!std::isfinite(R_v)) { _missing(N_colIdx, S_func == NULL); return; }
		*fmtG(S_num, R_v) = '\0';
		break;
	}
	case 'p': {
		double R_v = va_arg(*Hp_args, double);
		if (!std::isfinite(R_v)) { _missing(N_colIdx, S_func == NULL); return; }
		// A cell held as a logarithm is finite, about -1780 for 6.03797e-774, so it passes the
		// test above and pvalText() makes the decimal text.
		pvalText(S_num, sizeof(S_num), R_v);
		break;
	}
	case 's':
		_text(N_colIdx, va_arg(*Hp_args, const char*));
		// _text() has already written the whole value; the numeric types leave the switch and
		// share the _number() call at the end.
		return;
	default:
		__halt(S_func ? S_func : N_outType == TABLE_XML ? "_writeXml" :
			N_outType == TABLE_JSON ? "_writeJson" : "_writeTabCsv",
			"TableExporter format error!");
	}
	_number(N_colIdx, S_num);
}

/*
 * Writing
 */

static const char* writerName(int N_outType)
{
	switch (N_outType) {
	case TABLE_TABULAR:
	case TABLE_CSV:		return "_writeTabCsv";
	case TABLE_XML:		return "_writeXml";
	case TABLE_JSON:	return "_writeJson";
	default:			__halt("write", "TableExporter exportType error!");
	}
}

void cTableExporter::write(uint32_t N_sz, ...)
{
	va_list H_args;
	va_start(H_args, N_sz);
	writeList(N_sz, &H_args);
	va_end(H_args);
}

void cTableExporter::writeList(uint32_t N_sz, va_list* Hp_args)
{
	// N_sz counts the variant columns too: a table with those four and two of the caller's takes
	// 6. The test comes before _recordStart().
	if ((int)N_sz != N_col)
		__halt("write", "TableExporter # element error!");
	const char* S_writer = writerName(N_outType);
	_recordStart();
	for (int i = 0; i < N_col; i++) {
		_value(i, Hp_args, S_writer);
		_separator(i);
	}
	_recordEnd();
}

void cTableExporter::put(uint32_t N_sz, ...)
{
	// N_pos carries over between calls, so a record can be built in pieces: with 5 columns and 2
	// written, up to 3 more fit. After a full record nothing fits until next() is called.
	if ((int)N_sz > N_col - N_pos)
		__halt("put", "Misaligned internal position");
	const char* S_writer = writerName(N_outType);
	va_list H_args;
	va_start(H_args, N_sz);
	if (N_pos == 0) _recordStart();
	for (uint32_t i = 0; i < N_sz; i++, N_pos++) {
		_value(N_pos, &H_args, S_writer);
		_separator(N_pos);
	}
	// Filling the last column ends the record in the file, but N_pos stays at N_col until next().
	if (N_pos == N_col) _recordEnd();
	va_end(H_args);
}

void cTableExporter::putTabular(const std::string& S_rows)
{
	putTabular(S_rows.data(), S_rows.size());
}

void cTableExporter::putTabular(const char* S_rows, size_t N_len)
{
	// The text goes straight to the sink, past _value() and the record state, so it is accepted
	// only where a new record could begin; after put() has filled a record, next() must come
	// first.
	if (N_outType != TABLE_TABULAR || N_pos != 0)
		__halt("putTabular", "Misaligned internal position");
	if (N_len) Cp_exporter->write(S_rows, (uint32_t)N_len);
}

void cTableExporter::next()
{
	if (N_pos != N_col)
		__halt("next", "Invalid position");
	// Nothing is written here, as put() has already ended the record.
	N_pos = 0;
}

void cTableExporter::writeVariant(const xVariant* Xp_vrt, ...)
{
	// Called only for its check of the output form; the returned name is not used.
	writerName(N_outType);
	bool B_indel = B_optIndel != 0;
	bool B_anno = B_optAnno != 0;
	int N_first = B_anno ? 5 : 4;
	if (N_col < N_first)
		__halt("writeVariant", "TableExporter # element error!");
	char S_num[32];

	_recordStart();
	_text(0, getChrName2(Xp_vrt->N_chr));
	_separator(0);
	_text(1, Xp_vrt->S_name.c_str());
	_separator(1);
	*fmtInt(S_num, (int)Xp_vrt->N_pos) = '\0';
	// The position bypasses _value(), so the rule that -1 means missing does not apply to it.
	_number(2, S_num);
	_separator(2);

	/* ALT: the second allele's letter, or its text under --indel */
	char S_al[2] = { Xp_vrt->al2, '\0' };
	// A zero al2 makes S_al an empty string, so one test of the first character finds a missing
	// allele with or without --indel.
	const char* S_alt = B_indel ? Xp_vrt->S_indel2.c_str() : S_al;
	if (S_alt[0])
		_text(3, S_alt);
	else switch (N_outType) {
	case TABLE_TABULAR:	Cp_exporter->put("<NA>"); break;
	case TABLE_CSV:		Cp_exporter->put("\"<NA>\""); break;
	case TABLE_XML:		_text(3, "NA"); break;
	case TABLE_JSON:
		// The JSON mark depends on the options: the text "<NA>" under --indel without --annogene,
		// null otherwise.
		if (B_indel && !B_anno) _text(3, "<NA>");
		else _missing(3, 0);
		break;
	}
	_separator(3);
	if (B_anno) {
		_text(4, Xp_vrt->S_anno.c_str());
		_separator(4);
	}

	va_list H_args;
	va_start(H_args, Xp_vrt);
	// No count is passed: the loop reads N_col - N_first values, so the caller must supply one for
	// each column after the variant ones.
	for (int i = N_first; i < N_col; i++) {
		// The null name tells _value() that the call comes from writeVariant(), which decides the
		// CSV quoting of missing reals.
		_value(i, &H_args, NULL);
		_separator(i);
	}
	va_end(H_args);
	_recordEnd();
}

void cTableExporter::sampleWise(cIO* Cp_IO, const double* Ra_val)
{
	// Needs a table of exactly three columns, two texts and then a column that takes a double.
	// Ra_val is indexed by dataset position and must cover every sample.
	std::vector<xSample*>& Xa_samp = Cp_IO->getSample();
	for (size_t i = 0; i < Xa_samp.size(); i++)
		write(3, Xa_samp[i]->S_FIID.c_str(), Xa_samp[i]->S_IID.c_str(), Ra_val[i]);
}

xRowFilter::xRowFilter()
{
	B_remna = OPT_ENABLED(remna) != 0;
	B_range = OPTION()->isAssigned("pvalrange");
	// The range in the second branch only fills the member; keep() does not consult it while
	// B_range is false.
	X_range = B_range ? OPT_RANGE(pvalrange) : xOptRange{ 1, 1, 0.0, 1.0 };
}

bool pvalInRange(const xOptRange& X_range, double R_pval)
{
	if (!pvalIsLog(R_pval)) return isInRange(X_range, R_pval);
	/* a p-value below DBL_MIN held as its logarithm: the bounds compared
	 * on the log scale (a bound of 0 or below lies under every p > 0) */
	if (X_range.R_s == X_range.R_e) return false;
	// With a lower bound of 1e-300, whose logarithm is about -690.8, a cell of -1780 is too low;
	// with a lower bound of 0 it passes without a logarithm being taken.
	bool B_low = X_range.R_s <= 0 ||
		(X_range.B_includeL ? R_pval >= log(X_range.R_s) : R_pval > log(X_range.R_s));
	// The sign test comes first, so log() is never given an upper bound of 0 or below; such a
	// bound rejects the cell.
	bool B_high = X_range.R_e > 0 &&
		(X_range.B_includeH ? R_pval <= log(X_range.R_e) : R_pval < log(X_range.R_e));
	return B_low && B_high;
}

bool xRowFilter::keep(double R_pval) const
{
	// Only NaN differs from itself. It is settled here, before any range comparison, and either
	// option is enough to drop the row.
	if (R_pval != R_pval) return !B_remna && !B_range;
	return !B_range || pvalInRange(X_range, R_pval);
}

bool cTableExporter::keepRow(double R_pval)
{
	return xRowFilter().keep(R_pval);
}

} // namespace PRAXEL
