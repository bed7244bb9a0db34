// Reader of the PLINK transposed fileset (.tped with its .tfam).
//
// Guarantees: a short line, a bad position, a half-missing genotype or a
// third allele ends the run with an error naming the file and the line; the
// samples are those of the .tfam, read by the .fam reader.  Each variant's
// codes count its less frequent allele (allele 2), as for every other
// input, and the per-sample genotyping-rate test applies as for the binary
// fileset.  Cost: two passes over the .tped (variants, then genotypes),
// each line decoded in place into one column of the genotype matrix.
#include "input/plink.h"
#include "input/plinktext.h"
#include "global/common.h"
#include "global/option.h"
#include "utils/chrom.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace PRAXEL {

/* The text after a TPED line's leading columns, at the first genotype */
static const char* tpedGenotypes(const char* p)
{
	// Chromosome and name are counted unconditionally, and the genetic distance and position
	// columns only while --nogdist and --nopos are absent, so the default is 4 and --nopos alone
	// gives 3. The sum must stay equal to N_need in _loadTPED, or genotypes would be read from the
	// wrong column.
	size_t N_lead = 2 + (OPTION()->isAssigned("nogdist") ? 0 : 1) + (OPTION()->isAssigned("nopos") ? 0 : 1);
	plinkSkipFields(p, N_lead);
	return p;
}

/* Moves past one genotype without reading it; false when the line ended */
static bool skipGenotype(char*& p, char C_sep, bool B_consec)
{
	p = skipSep(p);
	if (!*p) return false;
	// With consecutive alleles both letters form one field, so a single field is the whole
	// genotype.
	if (B_consec) { p = skipSep(fieldEnd(p)); return true; }
	while (*p && !isFieldSep(*p) && (!C_sep || *p != C_sep)) p++;
	if (!*p) return false;
	// Steps over the one character that ended the first allele, either a field separator or C_sep;
	// with C_sep '/', "A/G" leaves p at "G". A line that ends before the second allele returns
	// false.
	p++;
	p = skipSep(p);
	if (!*p) return false;
	p = skipSep(fieldEnd(p));
	return true;
}

// Reads the .tped from its start three times: to count lines, to take the variants, and to decode
// genotypes. The samples are loaded before the last reading, because the sample flags decide which
// genotype columns are decoded or skipped.
void cPlinkIO::_loadTPED(const char* S_path)
{
	const char* S_fn = "_loadTPED";
		bool B_indel = OPT_ENABLED(indel) != 0;
	if (!B_indel && OPTION()->isAssigned("misgeno") && OPT_STRING(misgeno) && strlen(OPT_STRING(misgeno)) > 1)
		__halt_format(S_fn, CANT_DO_WO_SOMEOPT, "--misgeno with multiple characters", "--indel");
	if (OPT_ENABLED(nomap)) __halt_format(S_fn, CANT_OPT_W_SOMESTATE, "--nomap", "input is TPED format");
	S_txtPath = S_path;
	refuseUnrewindable(S_path);
	cStrFile C_tped(S_path, "TPED dataset");
	cPlinkLines C_rd(C_tped);

	/* The TFAM */
	std::string S_tfam;
	if (X_comp.B_fam) {
		S_tfam = X_comp.S_fam;
		refuseUnrewindable(S_tfam.c_str());
		// The third argument keeps a failed open from stopping the run, so isFailed() can be
		// tested and the error can name the TFAM.
		cStrFile C_try(S_tfam.c_str(), "TFAM", 1);
		if (C_try.isFailed()) __halt_format(S_fn, FAIL_OPEN_FILEWITHDESC, "TFAM", S_tfam.c_str());
	} else {
		const char* S_slash = strrchr(S_path, '/');
		// The dot is sought only after the last slash: "run.1/data.tped" gives the base
		// "run.1/data", while "run.1/data" counts as having no extension and halts.
		const char* S_dot = strrchr(S_slash ? S_slash + 1 : S_path, '.');
		if (!S_dot) __halt_format(S_fn, FAIL_AUTOOPEN_TFAMEXTMISS, S_path);
		std::string S_base(S_path, S_dot - S_path);
		// The first name that opens wins, so a .tfam is preferred when both files exist.
		for (const char* S_ext : { ".tfam", ".fam" }) {
			refuseUnrewindable((S_base + S_ext).c_str());
			cStrFile C_try((S_base + S_ext).c_str(), "TFAM", 1);
			if (!C_try.isFailed()) { S_tfam = S_base + S_ext; break; }
		}
		if (S_tfam.empty()) __halt_format(S_fn, FAIL_AUTOOPEN_TFAMNOTEXIST, S_path);
		__notice(1, S_fn, "Corresponding TFAM file [%s] found\n", S_tfam.c_str());
	}

	/* Variant pass */
	uint32_t N_skip = OPTION()->isAssigned("nskip") && OPT_NUMBER(nskip) > 0 ? (uint32_t)OPT_NUMBER(nskip) : 0;
	N_txtLine0 = N_skip;
	// Must follow each rewind, which goes back to the first line of the file; otherwise the
	// skipped lines would be taken as variants. A file with fewer than N_skip lines halts here.
	auto skipLead = [&]() {
		for (uint32_t k = 0; k < N_skip; k++)
			if (!C_rd.next()) __halt_format(S_fn, NULL_PEDCONTENTS, S_path);
	};
	skipLead();
	/* Line count first: --varresize draws among the lines */
	uint32_t N_lines = 0;
	char* S;
	while ((S = C_rd.next())) {
		// Blank lines are accepted only as the tail of the file. One with text after it halts
		// under its own number: with --nskip 1 and three variant lines before it, that is 1 + 3 +
		// 1 = 5.
		if (isBlankLine(S)) {
			if (plinkRestBlank(C_rd)) break;
			plinkWhere(S_fn, "TPED file", S_path, (uint64_t)N_skip + N_lines + 1);
			__halt_format(S_fn, INVL_PEDCONTENTS, (int)(N_skip + N_lines + 1), S_path);
		}
		N_lines++;
	}
	C_tped.rewind();
	skipLead();
	std::vector<char> Ba_chosen = plinkVarResize(N_lines, S_fn);
	Xa_vrt.reserve(N_lines);
	bool B_noGdist = OPTION()->isAssigned("nogdist");
	bool B_noPos = OPTION()->isAssigned("nopos");
	size_t N_need = 2 + (B_noGdist ? 0 : 1) + (B_noPos ? 0 : 1);
	// Maps a kept variant to its zero-based line among the variant lines, since --updvariant
	// definitions are indexed by line and not by kept variant.
	std::vector<uint32_t> Na_lineOfVrt;
	std::string S_chr, S_gd, S_pos;
	xUnplaced X_unplaced;
	xNegPos X_negPos;
	for (uint32_t l = 0; l < N_lines; l++) {
		const char* p = C_rd.next();
		uint64_t N_fileLine = (uint64_t)N_skip + l + 1;
		if (plinkCountFields(p, N_need) < N_need) {
			plinkWhere(S_fn, "TPED file", S_path, N_fileLine);
			__halt_format(S_fn, INVL_PEDCONTENTS, (int)N_fileLine, S_path);
		}
		xVariant X_v;
		plinkTakeField(p, S_chr);
		X_v.N_chr = readChromText(S_fn, "TPED file", S_path, S_chr.c_str(), N_fileLine, X_unplaced);
		plinkTakeField(p, X_v.S_name);
		if (!B_noGdist) {
			plinkTakeField(p, S_gd);
			X_v.R_gDist = parseTextGdist(S_fn, "TPED file", S_path, S_gd.c_str(), N_fileLine);
		}
		bool B_neg = false;
		if (!B_noPos) {
			plinkTakeField(p, S_pos);
			int64_t N_p = parseTextPos(S_fn, "TPED file", S_path, S_pos.c_str(), X_v.S_name, N_fileLine, X_negPos);
			if (N_p < 0) B_neg = true;
			else X_v.N_pos = (uint32_t)N_p;
		}
		// An empty Ba_chosen means that no draw was made and excludes nothing. A negative position
		// excludes the variant without stopping the run.
		bool B_excl = B_neg || (!Ba_chosen.empty() && !Ba_chosen[l]);
		if (!B_excl && _filterVariantPosition(X_v)) B_excl = true;
		// One flag is pushed per line, kept or not, because the genotype pass looks flags up by
		// line index.
		Ba_filtVrt.push_back(B_excl ? 1 : 0);
		if (B_excl) { X_v.giveBackTexts(); continue; }
		Na_lineOfVrt.push_back(l);
		Xa_vrt.push_back(std::move(X_v));
	}
	reportUnplaced(S_fn, X_unplaced);
	reportNegativePos(S_fn, "TPED file", S_path, X_negPos);
	if (!N_lines) haltNoVariant(S_fn, "TPED file", S_path, "no variant line");
	N_variantOrig = N_lines;
	N_variant = (uint32_t)Xa_vrt.size();
	__notice(1, S_fn, "Variant loaded [TPED format] [%d/%d] chosen\n", (int)N_variant, (int)N_lines);

	/* --updvariant */
	const char* Sa_upd[4] = { "updchr", "updgdist", "updpos", "updname" };
	if (OPTION()->isAssigned("updvariant") && Cp_vrtDef) {
		// The definitions must match the line count before filtering, not the number of kept
		// variants.
		if (Cp_vrtDef->size() != N_lines)
			__halt(S_fn, "Alternative variant definition size[%d] does not match with retrieved variant count[%d]",
				(int)Cp_vrtDef->size(), (int)N_lines);
		__notice(1, S_fn, "Variant information is altered by [%s]\n", OPT_STRING(updvariant));
		bool Ba_upd[4], B_any = false;
		// With none of the four options given, every field is replaced; with --updpos alone, only
		// the position is. The assignment inside |= fills all four flags, as it does not
		// short-circuit.
		for (int k = 0; k < 4; k++) B_any |= (Ba_upd[k] = OPTION()->isAssigned(Sa_upd[k]));
		for (uint32_t v = 0; v < N_variant; v++) {
			const xVrtDef& X_d = (*Cp_vrtDef)[Na_lineOfVrt[v]];
			xVariant& X_v = Xa_vrt[v];
			if (!B_any || Ba_upd[0]) X_v.N_chr = X_d.N_chr;
			if (!B_any || Ba_upd[1]) X_v.R_gDist = X_d.R_gDist;
			if (!B_any || Ba_upd[2]) X_v.N_pos = X_d.N_pos;
			if (!B_any || Ba_upd[3]) X_v.S_name = X_d.S_name;
		}
	} else {
		const char* Sa_val[4] = { OPT_STRING(updchr), OPT_STRING(updgdist), OPT_STRING(updpos), OPT_STRING(updname) };
		for (int k = 0; k < 4; k++)
			if (OPTION()->isAssigned(Sa_upd[k]) && Sa_val[k] && !strcmp(Sa_val[k], "*"))
				__halt(S_fn, "Without --updvariant, nothing of --updchr/--updpos/--updgdist/--updname can be default value[*]");
	}

	/* The samples: the TFAM has the layout of a FAM */
	_loadBED_FAM(S_tfam.c_str());
	__notice(1, S_fn, "%d samples detected before filtering\n", (int)N_sampOrig);
	__notice(1, S_fn, "%d samples detected after filtering\n", (int)N_sample);

		// The flags per input line are copied before the members are reset to the kept samples and
		// variants; the genotype pass still needs the old indexing to step over dropped rows and
		// columns.
		std::vector<char> Ba_sampFlt(Ba_filtSamp), Ba_vrtFlt(Ba_filtVrt);
	Ba_filtSamp.assign(N_sample, 0);
	Ba_filtVrt.assign(N_variant, 0);

	/* Genotype pass */
	C_tped.rewind();
	skipLead();
	// Counts the dropped samples too, since their genotypes still occupy columns in each line.
	const uint32_t S_cnt = (uint32_t)Ba_sampFlt.size();
	char C_sep = OPTION()->isAssigned("sepallele") && OPT_STRING(sepallele) ? OPT_STRING(sepallele)[0] : 0;
	bool B_consec = OPT_ENABLED(consecallele) != 0;
	// Holds one line's codes until its allele frequency is known, as only then is it settled
	// whether they must be flipped.
	std::vector<int8_t> Na_buf(N_sample);
	std::vector<uint32_t> Na_sampMiss(N_sample, 0);
	N_missGeno = 0;
	uint32_t k = 0;
	for (uint32_t l = 0; l < N_lines; l++) {
		char* S_ln = C_rd.next();
		uint64_t N_fileLine = (uint64_t)N_skip + l + 1;
		// The test comes after next(), so that an excluded line is still consumed and l stays in
		// step with the file. k does not advance here, which keeps it equal to the index in
		// Xa_vrt.
		if (Ba_vrtFlt[l]) continue;
		xVariant& X_v = Xa_vrt[k];
		char* p = (char*)tpedGenotypes(S_ln);
		uint32_t N_nonMiss = 0, N_sum = 0, N_j = 0, N_vm = 0;
		// s walks the file's columns and N_j the kept samples: with flags 0, 1, 0, the third
		// genotype is stored at N_j = 1.
		for (uint32_t s = 0; s < S_cnt; s++) {
			if (Ba_sampFlt[s]) {
				if (!skipGenotype(p, C_sep, B_consec)) {
					plinkWhere(S_fn, "TPED file", S_path, N_fileLine);
					__halt_format(S_fn, INVL_PEDCONTENTS, (int)N_fileLine, S_path);
				}
				continue;
			}
			char* Sp_next = NULL;
			// A line that has run out is passed as null. The result is a code from 0 to 2, -9 for
			// a missing genotype, or another value for a fault, sorted out below.
			int N_r = getDiploid(X_v, p && *p ? p : NULL, &Sp_next);
			p = Sp_next;
			switch (N_r) {
			case 0: case 1: case 2:
				Na_buf[N_j] = (int8_t)N_r;
				N_nonMiss++;
				N_sum += (uint32_t)N_r;
				break;
			case -9:
				Na_buf[N_j] = KORVAN_MISGENO_S;
				Na_sampMiss[N_j]++;
				N_vm++;
				break;
			default:
				plinkWhere(S_fn, "TPED file", S_path, N_fileLine);
				if (N_r == -1) __halt_format(S_fn, INVL_PEDCONTENTS, (int)N_fileLine, S_path);
				if (N_r == -2) __halt_format(S_fn, CANT_MULTILOCUS_WO_INDEL, (int)N_fileLine, S_path);
				if (N_r == -3) __halt_format(S_fn, CANT_ONEALLELE_MISSING, X_v.S_name.c_str(), (int)N_fileLine);
				// This case only adds a notice naming the sample; the general halt after it ends
				// the run.
				if (N_r == -4)
					__notice(1, S_fn, "Variant [%s] has a third allele at sample [%s:%s]\n", X_v.S_name.c_str(),
						Xa_sample[N_j]->S_FIID.c_str(), Xa_sample[N_j]->S_IID.c_str());
				__halt_format(S_fn, SYST_INVL_PEDGENO, N_r, X_v.S_name.c_str(), (int)N_fileLine);
			}
			N_j++;
		}
		/* A line with more genotypes than the .tfam has samples */
		uint32_t N_more = p ? plinkExtraGenotypes(p, B_consec, C_sep) : 0;
		if (N_more) {
			plinkWhere(S_fn, "TPED file", S_path, N_fileLine);
			__halt_format(S_fn, INVL_NSAMPLEOFSNP, X_v.S_name.c_str(), (int)S_cnt, (int)(S_cnt + N_more));
		}
		/* Codes count the less frequent allele */
		bool B_flip = N_nonMiss && (double)N_sum / (2.0 * N_nonMiss) > 0.5;
		// Codes 2, 2, 1 and one missing give 5 / (2 * 3) = 0.83, so the alleles swap and the codes
		// become 0, 0, 1. Exactly 0.5 is left as it is, and a variant with no called genotype
		// skips the division.
		if (B_flip) {
			std::swap(X_v.al1, X_v.al2);
			X_v.swapIndels();
		}
		for (uint32_t j = 0; j < N_sample; j++) {
			int8_t N_c = Na_buf[j];
			// The missing mark is tested first, since 2 - N_c would turn it into a false code. The
			// row is the sample and the column the kept variant.
			Na_data[j][k] = N_c < 0 ? KORVAN_MISGENO : (uint8_t)(B_flip ? 2 - N_c : N_c);
		}
		X_v.N_nmiss += N_vm;
		N_missGeno += N_vm;
		k++;
	}
	C_tped.close();
	/* The genotyping-rate test of every other PLINK input */
	for (uint32_t i = 0; i < N_sample; i++) _sampleTest(Xa_sample[i], i, Na_sampMiss[i]);
	__notice(1, S_fn, "Genotype loaded [TPED format], %d samples filtered by genotyping rate filtering\n",
		(int)N_filtSample);
}

} // namespace PRAXEL
