// Relatedness matrix files: the --makecor exports of the computed matrix and
// the --cor loading constructor (see corr.h).
//
// Written forms: square text matrix (IIDs, or FID and IID with "rvtests",
// as the header), paired list, the EMMAX/EPACTS "kin" binary form, and the
// GCTA binary GRM form: "grm.bin" (lower triangle with diagonal, row by
// row, 4-byte floats), "grm.N.bin" (the pair counts in the same layout and
// type, as GCTA writes and reads them) and "grm.id" (FID, IID).  Read
// forms: the same, the GCTA text list (prefix.grm.gz: "i j N value" lines
// with prefix.grm.id) and the square file of plink --make-rel square.
// Every output goes through a sink (temporary name until complete); the
// text forms are formatted on the pool, a round of rows at a time
// (writeMatrixRows), with the bytes printf would give.
#include "analyses/corr.h"
#include "analyses/ppp.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/option.h"
#include "global/worker.h"
#include "input/stream.h"
#include "output/exporter.h"
#include "utils/memmgr.h"
#include "utils/numfmt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <pthread.h>
#include <set>
#include <sys/stat.h>

namespace PRAXEL {

/*
 * Exports
 */

namespace {

size_t N_matRoundBytes = 0;

/* A round of rows, [N_r0, N_r0 + N) */
struct xMatRound {
	const std::function<void(uint32_t, cRowText&)>*	Hp_row;
	uint32_t		N_r0;
	cRowText*		Sa_text;	/* per thread */
};

void matRowRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xMatRound& X = *(xMatRound*)Vp;
	cRowText& S = X.Sa_text[N_thr];
	for (uint32_t i = N_s; i < N_e; i++) (*X.Hp_row)(X.N_r0 + i, S);
}

/* A round of texts to write, in thread order */
struct xMatWrite {
	cExporter*				Cp_o;
	std::vector<cRowText>*	Sp_texts;
};

void* matWriteRound(void* Vp)
{
	xMatWrite& X = *(xMatWrite*)Vp;
	for (cRowText& S : *X.Sp_texts) {
		const char* p = S.data();
		for (size_t N_left = S.size(); N_left;) {
			uint32_t N = (uint32_t)std::min<size_t>(N_left, (size_t)1 << 30);
			X.Cp_o->write(p, N);
			p += N;
			N_left -= N;
		}
		S.clear();
	}
	return NULL;
}

/* "NA" for a value that is not finite, as the sinks write one */
inline char* putNA(char* p)
{
	p[0] = 'N';
	p[1] = 'A';
	return p + 2;
}

} // namespace

void setMatrixRoundBytes(size_t N_bytes)
{
	N_matRoundBytes = N_bytes;
}

void writeMatrixRows(cExporter* Cp_o, uint32_t N_rows, const std::function<size_t(uint32_t)>& H_bytes,
	const std::function<void(uint32_t, cRowText&)>& H_row)
{
	const size_t N_round = N_matRoundBytes ? N_matRoundBytes : (size_t)32 << 20;
	const size_t N_thr = (size_t)std::max(1, WORKER()->getThreadCount());
	/* two sets of texts: the pool fills one while the other is written */
	std::vector<cRowText> Sa_text[2] = { std::vector<cRowText>(N_thr), std::vector<cRowText>(N_thr) };
	int N_set = 0;
	xMatWrite X_w = { Cp_o, NULL };
	pthread_t H_writer;
	bool B_writing = false;
	auto join = [&]() {
		if (B_writing && pthread_join(H_writer, NULL))
			__halt("writeMatrixRows", "Failed to wait for the writing thread");
		B_writing = false;
	};
	for (uint32_t r0 = 0; r0 < N_rows;) {
		/* rows up to the round's size, one at least */
		uint32_t r1 = r0;
		size_t N_b = 0, N_max = 0;
		do {
			size_t N_r = H_bytes(r1++);
			N_b += N_r;
			N_max = std::max(N_max, N_r);
		} while (r1 < N_rows && N_b + H_bytes(r1) <= N_round);
		/* each thread's share at once (its store then is not copied over
		 * as it grows) */
		for (cRowText& S : Sa_text[N_set]) S.reserve(N_b / N_thr + N_max + 4096);
		xMatRound X = { &H_row, r0, Sa_text[N_set].data() };
		runRanges(r1 - r0, matRowRange, &X);
		join();
		X_w.Sp_texts = &Sa_text[N_set];
		if (!pthread_create(&H_writer, NULL, matWriteRound, &X_w)) B_writing = true;
		else matWriteRound(&X_w);
		N_set ^= 1;
		r0 = r1;
	}
	join();
}

/*
 * Exports
 */

void cCorrAnalysis::_export()
{
	/* --corpair asks for the paired file by itself: computing the matrix only
	 * to drop it would end the request in silent success */
	if (!OPTION()->isAssigned("makecor") && !OPT_ENABLED(corpair)) return;
	const char* S_fn = "cCorrAnalysis::_export";
	std::string S_form = OPT_STRING(makecor) ? OPT_STRING(makecor) : "default";
	if (OPT_ENABLED(corpair) && (OPT_ENABLED(corgrm) || OPT_ENABLED(corepacts) || S_form == "gcta" ||
		S_form == "epacts"))
		__halt_format(S_fn, CANT_EXCL_OPT, "--corpair", "--corgrm/--corepacts");
	const char* S_suf = OPT_ENABLED(ibs) ? "ibs.cor" : OPT_ENABLED(medcor) ? "empi.med.cor" :
		OPT_ENABLED(ktau) ? "ktau.cor" : OPT_ENABLED(empktau) ? "empi.ktau.cor" :
		OPT_ENABLED(corpearson) ? "pearson.cor" : "empi.cor";
	uint32_t N_usable = Cp_IO->sizeVariant() - (Cp_anaPPP ? Cp_anaPPP->getExcludedCount() : 0);

	if (OPT_ENABLED(corpair) || S_form == "pair") {
		cExporter* Cp_o = cExporter::summon(S_suf, 0, EXPORT_DEFAULT);
		Cp_o->put("IID1\tIID2\tCORR\tN\n");
		/* row i: the pairs (i, j), j <= i, "%s\t%s\t%g\t%d\n" (NA for a
		 * value that is not finite); the identity "0.0" and "1.0" over every
		 * sample */
		size_t N_name = 0;
		for (uint32_t i = 0; i < N_sz; i++) N_name = std::max(N_name, Xa_rows[i]->S_IID.size());
		const int N_all = (int)Cp_IO->sizeSample();
		writeMatrixRows(Cp_o, N_sz, [&](uint32_t i) { return (size_t)(i + 1) * (2 * N_name + 24); },
			[&](uint32_t i, cRowText& S) {
				const std::string& S_a = Xa_rows[i]->S_IID;
				for (uint32_t j = 0; j <= i; j++) {
					const std::string& S_b = Xa_rows[j]->S_IID;
					char* p = S.room(S_a.size() + S_b.size() + 3 * NUMFMT_REAL + 32);
					p = cRowText::put(p, S_a);
					*p++ = '\t';
					p = cRowText::put(p, S_b);
					*p++ = '\t';
					int N_pair;
					if (B_idt) {
						memcpy(p, j < i ? "0.0" : "1.0", 3);
						p += 3;
						N_pair = N_all;
					} else {
						p = fmtRealNARoom(p, Ra_corr[i][j]);
						N_pair = (int)_pairCount(i, j, 0);
					}
					*p++ = '\t';
					p = fmtInt(p, N_pair);
					*p++ = '\n';
					S.commit(p);
				}
			});
		delete Cp_o;
	} else if (OPT_ENABLED(corepacts) || S_form == "epacts") {
		double** Ra_c = getCorr();
		cExporter* Cp_o = cExporter::summon("kin", 0, EXPORT_BINARY);
		uint32_t Na_hdr[2] = { N_sz, 0 };
		Cp_o->write("EMMA_KIN", 8);
		Cp_o->write(Na_hdr, sizeof(Na_hdr));
		std::vector<double> Ra_row(N_sz ? N_sz : 1);
		for (uint32_t i = 0; i < N_sz; i++) {
			for (uint32_t k = 0; k <= i; k++) Ra_row[k] = Ra_c[i][i - k];
			Cp_o->write(Ra_row.data(), (uint32_t)(sizeof(double) * (i + 1)));
		}
		double R_one = 1.0;
		Cp_o->write(&R_one, sizeof(R_one));
		for (uint32_t i = 0; i < N_sz; i++) {
			uint32_t L = (uint32_t)Xa_rows[i]->S_IID.size();
			Cp_o->write(&L, sizeof(L));
			Cp_o->write(Xa_rows[i]->S_IID.data(), L);
		}
		delete Cp_o;
	} else if (OPT_ENABLED(corgrm) || S_form == "gcta") {
		double** Ra_c = getCorr();
		cExporter* Cp_b = cExporter::summon("grm.bin", 0, EXPORT_BINARY);
		cExporter* Cp_n = cExporter::summon("grm.N.bin", 0, EXPORT_BINARY);
		cExporter* Cp_i = cExporter::summon("grm.id", 0, EXPORT_TEXT);
		std::vector<float> Fa_v(N_sz ? N_sz : 1), Fa_n(N_sz ? N_sz : 1);
		for (uint32_t i = 0; i < N_sz; i++) {
			for (uint32_t j = 0; j <= i; j++) {
				Fa_v[j] = (float)Ra_c[i][j];
				Fa_n[j] = (float)_pairCount(i, j, N_usable);
			}
			Cp_b->write(Fa_v.data(), (uint32_t)(sizeof(float) * (i + 1)));
			Cp_n->write(Fa_n.data(), (uint32_t)(sizeof(float) * (i + 1)));
			Cp_i->fmt("%s\t%s\n", Xa_rows[i]->S_FIID.c_str(), Xa_rows[i]->S_IID.c_str());
		}
		/* All three complete before any takes its final name */
		Cp_b->close(); Cp_n->close(); Cp_i->close();
		delete Cp_b; delete Cp_n; delete Cp_i;
	} else {
		bool B_rv = S_form == "rvtests";
		cExporter* Cp_o = cExporter::summon(S_suf, 0, EXPORT_DEFAULT);
		/* fields are separated, no line ends in a separator */
		for (uint32_t i = 0; i < N_sz; i++) {
			const char* S_sep = i ? "\t" : "";
			if (B_rv) Cp_o->fmt("%s%s\t%s", S_sep, Xa_rows[i]->S_FIID.c_str(), Xa_rows[i]->S_IID.c_str());
			else Cp_o->fmt("%s%s", S_sep, Xa_rows[i]->S_IID.c_str());
		}
		Cp_o->put("\n");
		/* the values "%.10e" (NA when not finite), tab-separated; the
		 * identity "1" and "0", separated by blanks */
		const size_t N_row = B_idt ? 2 * (size_t)N_sz + 2 : 20 * (size_t)N_sz + NUMFMT_REAL;
		writeMatrixRows(Cp_o, N_sz, [&](uint32_t) { return N_row; }, [&](uint32_t i, cRowText& S) {
			char* p = S.room(N_row + NUMFMT_REAL);
			if (B_idt)
				for (uint32_t j = 0; j < N_sz; j++) {
					if (j) *p++ = ' ';
					*p++ = i == j ? '1' : '0';
				}
			else {
				const double* Ra_r = Ra_corr[i];
				for (uint32_t j = 0; j < N_sz; j++) {
					if (j) *p++ = '\t';
					p = std::isfinite(Ra_r[j]) ? fmtE(p, Ra_r[j], 10) : putNA(p);
				}
			}
			*p++ = '\n';
			S.commit(p);
		});
		if (!B_idt)
			LOGoutput(S_fn, "Export matrix [%s.%s] [%d * %d]\n", OPT_STRING(out), S_suf, (int)N_sz, (int)N_sz);
		delete Cp_o;
	}
}

/* "alt.cor": the loaded matrix over the dataset's samples */
void cCorrAnalysis::_exportAlt()
{
	cExporter* Cp_o = cExporter::summon("alt.cor", 0, EXPORT_DEFAULT);
	for (uint32_t i = 0; i < N_sz; i++)
		Cp_o->fmt(i ? "\t%s" : "%s", Xa_rows.size() ? Xa_rows[i]->S_IID.c_str() : Sa_names[i].c_str());
	Cp_o->put("\n");
	/* the values "%g" (NA when not finite), tab-separated */
	const size_t N_row = 15 * (size_t)N_sz + NUMFMT_REAL;
	writeMatrixRows(Cp_o, N_sz, [&](uint32_t) { return N_row; }, [&](uint32_t i, cRowText& S) {
		char* p = S.room(N_row + NUMFMT_REAL);
		const double* Ra_r = Ra_corr[i];
		for (uint32_t j = 0; j < N_sz; j++) {
			if (j) *p++ = '\t';
			p = fmtRealNARoom(p, Ra_r[j]);
		}
		*p++ = '\n';
		S.commit(p);
	});
	LOGoutput("cCorrAnalysis", "Export matrix [%s.alt.cor] [%d * %d]\n", OPT_STRING(out), (int)N_sz, (int)N_sz);
	delete Cp_o;
}

/*
 * Loading
 */

namespace {

bool endsWith(const std::string& S, const char* S_suf)
{
	size_t L = strlen(S_suf);
	return S.size() >= L && S.compare(S.size() - L, L, S_suf) == 0;
}

/* Splits a line at runs of blanks and tabs (CR and LF end it) */
void splitFields(char* S_line, std::vector<char*>& Sa_f)
{
	Sa_f.clear();
	char* p = S_line;
	while (*p) {
		while (*p == ' ' || *p == '\t') p++;
		if (!*p || *p == '\r' || *p == '\n') break;
		char* q = p;
		while (*q && *q != ' ' && *q != '\t' && *q != '\r' && *q != '\n') q++;
		char c = *q;
		*q = '\0';
		Sa_f.push_back(p);
		if (!c || c == '\r' || c == '\n') break;
		p = q + 1;
	}
}

bool isNumber(const char* S, double* Rp)
{
	char* e = NULL;
	double v = strtod(S, &e);
	if (Rp) *Rp = v;
	return e != S && *e == '\0';
}

/* A relatedness value: a finite number ("nan" and "inf" are none) */
bool isValue(const char* S, double* Rp)
{
	return isNumber(S, Rp) && std::isfinite(*Rp);
}

} // namespace

int32_t cCorrAnalysis::_rowOfIID(const std::string& S_iid)
{
	if (!Cp_IO) {
		for (size_t i = 0; i < Sa_names.size(); i++)
			if (Sa_names[i] == S_iid) return (int32_t)i;
		return -1;
	}
	for (uint32_t r = 0; r < N_sz; r++)
		if (Xa_rows[r]->S_IID == S_iid) return (int32_t)r;
	return -1;
}

cCorrAnalysis::cCorrAnalysis(cIO* Cp_inpIO, const char* S_path)
	: cAnalysis(Cp_inpIO), Cp_anaPPP(NULL), N_sz(0), Ra_corr(NULL), Na_corrN(NULL),
	B_cntParts(false), N_cntUsable(0), B_idt(false)
{
	const char* S_fn = "cCorrAnalysis";
	if (OPT_ENABLED(corpearson) || OPT_ENABLED(ibs) || OPT_ENABLED(hybrid) || OPT_ENABLED(medcor) ||
		OPT_ENABLED(ktau) || OPT_ENABLED(empktau))
		__halt_format(S_fn, CANT_DO_W_SOMEOPT, "Computation of sample relatedness", "--cor");
	if (Cp_IO) {
		Xa_rows = Cp_IO->getSample();
		N_sz = (uint32_t)Xa_rows.size();
	}
	std::string S_p = S_path ? S_path : "";
	if (endsWith(S_p, ".grm")) _loadGRM(S_path);
	else if (endsWith(S_p, ".grm.gz")) _loadGRMtext(S_path);
	else {
		cStrFile C_f(S_path, "Alternative correlation file", 1, 1);
		if (C_f.isFailed())
			__halt_format(S_fn, FAIL_OPEN_FILEWITHDESC, "Sample relatedness matrix file", S_path);
		char Sa_magic[8] = { 0 };
		int64_t N_r = C_f.read(Sa_magic, 8);
		C_f.close();
		if (N_r == 8 && !memcmp(Sa_magic, "EMMA_KIN", 8)) _loadKin(S_path);
		else {
			/* The paired form: a header naming two sample columns */
			cStrFile C_t(S_path, "Alternative correlation file");
			char* S_buf = NULL;
			uint32_t N_bsz = 0;
			char* S_l = C_t.gets(&S_buf, &N_bsz);
			bool B_pair = S_l && ((!strncmp(S_l, "SAMP", 4) && (S_l[5] == '\t' || S_l[5] == ' ')) ||
				!strncmp(S_l, "IID1\tIID2\t", 10));
			free(S_buf);
			C_t.close();
			if (B_pair) _loadPaired(S_path);
			else _loadSquare(S_path);
		}
	}
	if (OPT_ENABLED(cordiag1))
		for (uint32_t i = 0; i < N_sz; i++)
			if (Ra_corr[i][i] < 1.0) Ra_corr[i][i] = 1.0;
	if (OPT_ENABLED(x2) && Cp_IO) _x2adjust();
	if (OPTION()->isAssigned("makecor")) _exportAlt();
}

/* The identifier file of the GCTA forms: the matrix row of each of its
 * lines (-1 for a sample not in the dataset); every dataset sample must
 * have a line.  Without a dataset its lines are the rows */
void cCorrAnalysis::_readGRMids(const std::string& S_id, std::vector<int32_t>& Na_row)
{
	const char* S_fn = "cCorrAnalysis";
	cStrFile C_id(S_id.c_str(), "GRM id file");
	std::vector<char> Ba_seen(N_sz, 0);
	char* S_buf = NULL;
	uint32_t N_bsz = 0;
	std::vector<char*> Sa_f;
	uint32_t N_line = 0;
	while (C_id.gets(&S_buf, &N_bsz)) {
		N_line++;
		splitFields(S_buf, Sa_f);
		if (Sa_f.size() < 2)
			__halt(S_fn, "Line [%d] in sample relatedness matrix file [%s] is invalid", (int)N_line, S_id.c_str());
		int32_t r = -1;
		if (Cp_IO) {
			xSample* Xp = Cp_IO->findSample(Sa_f[0], Sa_f[1]);
			if (Xp && Xp->N_idx >= 0 && (uint32_t)Xp->N_idx < N_sz && !Xp->B_isMissing) r = Xp->N_idx;
			if (r >= 0) Ba_seen[r] = 1;
		} else {
			r = (int32_t)Sa_names.size();
			Sa_names.push_back(Sa_f[1]);
		}
		Na_row.push_back(r);
	}
	free(S_buf);
	C_id.close();
	if (!Cp_IO) N_sz = (uint32_t)Sa_names.size();
	for (uint32_t r = 0; Cp_IO && r < N_sz; r++)
		if (!Ba_seen[r])
			__halt(S_fn, "Sample [%s::%s] not exists in the altcor file", Xa_rows[r]->S_FIID.c_str(),
				Xa_rows[r]->S_IID.c_str());
	__notice(1, S_fn, "[%d] samples are available in GRM file\n", (int)Na_row.size());
	_alloc(N_sz, false);
}

/* GCTA binary: S_path.id and S_path.bin */
void cCorrAnalysis::_loadGRM(const char* S_path)
{
	const char* S_fn = "cCorrAnalysis";
	LOGnote(S_fn, "Given sample relationship matrix is GRM format\n");
	std::vector<int32_t> Na_row;
	_readGRMids(std::string(S_path) + ".id", Na_row);
	std::string S_bin = std::string(S_path) + ".bin";
	cStrFile C_b(S_bin.c_str(), "GRM file", 0, 1);
	/* The lower triangle of the .id samples, 4 bytes a value: a file of
	 * another size belongs to other samples or was cut short */
	long long N_want = (long long)Na_row.size() * (long long)(Na_row.size() + 1) / 2 * 4;
	struct stat X_st;
	if (!stat(S_bin.c_str(), &X_st) && (long long)X_st.st_size != N_want)
		__halt(S_fn, "Failed to read GRM file [%s]: it holds [%lld] bytes, [%lld] expected for the [%d] samples of [%s.id]",
			S_bin.c_str(), (long long)X_st.st_size, N_want, (int)Na_row.size(), S_path);
	std::vector<float> Fa_v(Na_row.size() + 1);
	for (size_t i = 0; i < Na_row.size(); i++) {
		if (C_b.read(Fa_v.data(), i + 1) != (int64_t)(i + 1))
			__halt(S_fn, "Failed to read GRM file [%s]: it ends within the row of sample [%d], [%lld] bytes expected for "
				"the [%d] samples of [%s.id]", S_bin.c_str(), (int)i + 1, N_want, (int)Na_row.size(), S_path);
		/* a value that is no finite number (NaN, infinite) would spread
		 * through every product of the matrix */
		for (size_t j = 0; j <= i; j++)
			if (!std::isfinite(Fa_v[j]))
				__halt(S_fn, "Value [%g] at row [%d] column [%d] of GRM file [%s] is not a finite number",
					(double)Fa_v[j], (int)i + 1, (int)j + 1, S_bin.c_str());
		int32_t a = Na_row[i];
		if (a < 0) continue;
		for (size_t j = 0; j <= i; j++) {
			int32_t b = Na_row[j];
			if (b < 0) continue;
			Ra_corr[a][b] = Ra_corr[b][a] = Fa_v[j];
		}
	}
	C_b.close();
}

/* GCTA text list: "i j N value" lines (1-based, j <= i), names in the .id
 * file beside it (the path without ".gz", then ".id") */
void cCorrAnalysis::_loadGRMtext(const char* S_path)
{
	const char* S_fn = "cCorrAnalysis";
	LOGnote(S_fn, "Given sample relationship matrix is GRM format\n");
	std::string S_id = std::string(S_path);
	std::vector<int32_t> Na_row;
	_readGRMids(S_id.substr(0, S_id.size() - 3) + ".id", Na_row);
	/* a list cut short leaves pairs without a line: they stop the run
	 * instead of reading as zero */
	_unsetPairs();
	cStrFile C_g(S_path, "GRM file");
	char* S_buf = NULL;
	uint32_t N_bsz = 0;
	std::vector<char*> Sa_f;
	uint32_t N_line = 0;
	while (C_g.gets(&S_buf, &N_bsz)) {
		N_line++;
		splitFields(S_buf, Sa_f);
		if (Sa_f.empty()) continue;
		double Ra_v[4];
		if (Sa_f.size() < 4 || !isNumber(Sa_f[0], Ra_v) || !isNumber(Sa_f[1], Ra_v + 1) ||
			!isValue(Sa_f[3], Ra_v + 3))
			__halt(S_fn, "Line [%d] in sample relatedness matrix file [%s] is invalid", (int)N_line, S_path);
		/* indices compared as reals first: an infinite or NaN one has no
		 * integer value, and "2.5" names no line of the .id file */
		if (!(Ra_v[1] >= 1 && Ra_v[1] <= Ra_v[0] && Ra_v[0] <= (double)Na_row.size()) ||
			Ra_v[0] != floor(Ra_v[0]) || Ra_v[1] != floor(Ra_v[1]))
			__halt(S_fn, "Line [%d] in sample relatedness matrix file [%s] is invalid", (int)N_line, S_path);
		long i = (long)Ra_v[0], j = (long)Ra_v[1];
		int32_t a = Na_row[i - 1], b = Na_row[j - 1];
		if (a < 0 || b < 0) continue;
		/* a pair given twice: which of its values is meant is unknown */
		if (!std::isnan(Ra_corr[a][b])) _haltPairTwice(S_fn, S_path, N_line, a, b);
		Ra_corr[a][b] = Ra_corr[b][a] = Ra_v[3];
	}
	free(S_buf);
	_haltOnUnsetPair(S_fn, S_path);
}

void cCorrAnalysis::_loadKin(const char* S_path)
{
	const char* S_fn = "cCorrAnalysis";
	__notice(1, S_fn, "AltCor format : String header, EMMAX format\n\n");
	cStrFile C_f(S_path, "Alternative correlation file", 0, 1);
	uint32_t Na_h[2];
	C_f.seek(8, SEEK_SET);
	if (C_f.read(Na_h, 2) != 2) __halt(S_fn, "Failed to read kinship file [%s]", S_path);
	uint32_t N = Na_h[0];
	/* The lower triangle of N samples (8 bytes a value) comes before the
	 * names: a count the file cannot hold stops here, by the file's size,
	 * before an offset no integer holds is sought */
	struct stat X_st;
	long double R_need = 24.0L + 4.0L * (long double)N * ((long double)N + 1.0L);
	if (stat(S_path, &X_st) == 0 && R_need > (long double)X_st.st_size) {
		char S_why[192];
		snprintf(S_why, sizeof(S_why), "it holds [%lld] bytes, fewer than the [%.0Lf] the values of its [%u] samples need",
			(long long)X_st.st_size, R_need, N);
		__halt_format(S_fn, INVL_FILE_GENERAL, "Alternative correlation", S_path, S_why);
	}
	C_f.seek(24 + 4 * (uint64_t)N * ((uint64_t)N + 1), SEEK_SET);
	/* The rows and each name grow as they are read: a count or a length
	 * the file does not hold ends at a failed read, not in an allocation
	 * of the size it claims */
	std::vector<int32_t> Na_row;
	std::string S_id;
	for (uint32_t i = 0; i < N; i++) {
		uint32_t L = 0;
		if (C_f.read(&L, 1) != 1) __halt(S_fn, "Failed to read kinship file [%s]", S_path);
		S_id.clear();
		for (uint32_t N_got = 0; N_got < L;) {
			char Sa_part[4096];
			uint32_t N_part = std::min<uint32_t>(L - N_got, (uint32_t)sizeof(Sa_part));
			if (C_f.read(Sa_part, N_part) != (int64_t)N_part)
				__halt(S_fn, "Failed to read kinship file [%s]", S_path);
			S_id.append(Sa_part, N_part);
			N_got += N_part;
		}
		if (Cp_IO) Na_row.push_back(_rowOfIID(S_id));
		else {
			Na_row.push_back((int32_t)Sa_names.size());
			Sa_names.push_back(S_id);
		}
	}
	if (!Cp_IO) N_sz = N;
	_alloc(N_sz, false);
	C_f.seek(16, SEEK_SET);
	std::vector<double> Ra_v((size_t)N + 1);
	for (uint32_t i = 0; i < N; i++) {
		if (C_f.read(Ra_v.data(), i + 1) != (int64_t)(i + 1)) __halt(S_fn, "Failed to read kinship file [%s]", S_path);
		for (uint32_t k = 0; k <= i; k++)
			if (!std::isfinite(Ra_v[k]))
				__halt(S_fn, "Value [%g] at row [%d] column [%d] of kinship file [%s] is not a finite number",
					Ra_v[k], (int)i + 1, (int)(i - k) + 1, S_path);
		int32_t a = Na_row[i];
		if (a < 0) continue;
		/* Columns i down to 0 */
		for (uint32_t k = 0; k <= i; k++) {
			int32_t b = Na_row[i - k];
			if (b >= 0) Ra_corr[a][b] = Ra_corr[b][a] = Ra_v[k];
		}
	}
	C_f.close();
}

void cCorrAnalysis::_loadPaired(const char* S_path)
{
	const char* S_fn = "_pairedAltCorLoad";
	__notice(1, S_fn, "AltCor format : String header, paired format\n\n");
	char* S_buf = NULL;
	uint32_t N_bsz = 0;
	std::vector<char*> Sa_f;
	if (!Cp_IO) {
		/* Without a dataset the rows are the names in order of appearance */
		cStrFile C_p(S_path, "Alternative correlation file");
		C_p.gets(&S_buf, &N_bsz);
		while (C_p.gets(&S_buf, &N_bsz)) {
			splitFields(S_buf, Sa_f);
			for (size_t k = 0; k < 2 && k < Sa_f.size(); k++)
				if (_rowOfIID(Sa_f[k]) < 0) Sa_names.push_back(Sa_f[k]);
		}
		N_sz = (uint32_t)Sa_names.size();
	}
	_alloc(N_sz, false);
	_unsetPairs();
	/* IIDs registered in the dataset (with data or not) */
	std::set<std::string> Sa_reg, Sa_noted;
	if (Cp_IO)
		for (auto& X : Cp_IO->getSampleReg()) Sa_reg.insert(X.second.S_IID);
	cStrFile C_f(S_path, "Alternative correlation file");
	C_f.gets(&S_buf, &N_bsz);
	uint32_t N_line = 1;
	while (C_f.gets(&S_buf, &N_bsz)) {
		N_line++;
		splitFields(S_buf, Sa_f);
		double R_v = 0;
		if (Sa_f.size() < 3) __halt_format(S_fn, INVL_CORFORMAT, (int)N_line, (int)Sa_f.size(), 3);
		if (!isValue(Sa_f[2], &R_v) || std::isnan(R_v))
			__halt_format(S_fn, INVL_FILE_INVALID_DESC, "Alternative correlation", S_path, "relatedness", Sa_f[2],
				(int)N_line);
		int32_t a = _rowOfIID(Sa_f[0]), b = _rowOfIID(Sa_f[1]);
		if (Cp_IO && (!Sa_reg.count(Sa_f[0]) || !Sa_reg.count(Sa_f[1])))
			__halt_format(S_fn, NULL_IID_IN_DATASET, Sa_f[0], Sa_f[1], (int)N_line);
		if (a < 0 || b < 0) {
			for (int k = 0; k < 2; k++) {
				const char* S_i = Sa_f[k];
				if (_rowOfIID(S_i) < 0 && Sa_noted.insert(S_i).second)
					__notice(1, S_fn, "IID [%s] have not its data, will be skipped\n", S_i);
			}
			continue;
		}
		if (!std::isnan(Ra_corr[a][b])) _haltPairTwice(S_fn, S_path, N_line, a, b);
		Ra_corr[a][b] = Ra_corr[b][a] = R_v;
	}
	free(S_buf);
	_haltOnUnsetPair(S_fn, S_path);
}

/* Names of a matrix row for a message: FID::IID, or the file's name */
std::string cCorrAnalysis::_rowName(int32_t r)
{
	if (Cp_IO) return Xa_rows[r]->S_FIID + "::" + Xa_rows[r]->S_IID;
	return Sa_names[r];
}

void cCorrAnalysis::_haltPairTwice(const char* S_fn, const char* S_path, uint32_t N_line, int32_t a, int32_t b)
{
	__halt(S_fn, "Line [%d] of sample relatedness matrix file [%s] gives the pair of samples [%s] and [%s] a second time",
		(int)N_line, S_path, _rowName(a).c_str(), _rowName(b).c_str());
}

/* Every matrix cell starts as NaN before a file of pairs is read */
void cCorrAnalysis::_unsetPairs()
{
	for (uint32_t i = 0; i < N_sz; i++)
		for (uint32_t j = 0; j < N_sz; j++) Ra_corr[i][j] = KORVAN_NAN;
}

/* A pair of the matrix no line of the file gave (still NaN) stops the run */
void cCorrAnalysis::_haltOnUnsetPair(const char* S_fn, const char* S_path)
{
	for (uint32_t i = 0; i < N_sz; i++)
		for (uint32_t j = 0; j <= i; j++)
			if (std::isnan(Ra_corr[i][j])) {
				std::string S_why = "no line gives the pair [";
				if (Cp_IO)
					S_why += Xa_rows[i]->S_FIID + "::" + Xa_rows[i]->S_IID + "] and [" + Xa_rows[j]->S_FIID + "::" +
						Xa_rows[j]->S_IID + "]";
				else S_why += Sa_names[i] + "] and [" + Sa_names[j] + "]";
				__halt_format(S_fn, INVL_FILE_GENERAL, "Alternative correlation", S_path, S_why.c_str());
			}
}

void cCorrAnalysis::_loadSquare(const char* S_path)
{
	const char* S_fn = "cCorrAnalysis";
	char* S_buf = NULL;
	uint32_t N_bsz = 0;
	std::vector<char*> Sa_f;
	/* First pass: the first line's fields and the number of lines */
	cStrFile C_f(S_path, "Alternative correlation file");
	std::vector<std::string> Sa_first;
	bool B_text = false;
	uint32_t N_lines = 0;
	while (C_f.gets(&S_buf, &N_bsz)) {
		if (!N_lines++) {
			splitFields(S_buf, Sa_f);
			for (char* S : Sa_f) {
				double R_v;
				if (!B_text && !isNumber(S, &R_v)) {
					__notice(1, S_fn, "Non-numerical element[%s->%g] found in 1st line of alternative correlation "
						"file, it will be regarded as the header\n", S, R_v);
					B_text = true;
				}
				Sa_first.push_back(S);
			}
		}
	}
	C_f.close();
	uint32_t N_fld = (uint32_t)Sa_first.size();
	uint32_t N_expect = Cp_IO ? Cp_IO->sizeSample() : (B_text ? N_fld : N_lines);
	bool B_header = N_lines != N_expect || (!Cp_IO && B_text);
	std::vector<int32_t> Na_pos;	/* matrix row of each field position */
	if (!B_header) {
		if (B_text) __halt(S_fn, "This alternative correlation file have header, but # of samples are less");
		__notice(1, S_fn, "AltCor format : No header, matrix format\n");
		if (!Cp_IO) N_sz = N_lines;
		if (N_fld != N_sz) {
			if (N_fld > N_sz) __halt_format(S_fn, INVL_CORFILE_MORESZSAMP, 1, (int)N_sz);
			__halt_format(S_fn, INVL_CORFILE_LESSSZSAMP, 1, (int)N_sz);
		}
		if (!Cp_IO)
			for (uint32_t i = 0; i < N_sz; i++) Sa_names.push_back(std::to_string(i + 1));
		for (uint32_t i = 0; i < N_sz; i++) Na_pos.push_back((int32_t)i);
	} else {
		__notice(1, S_fn, B_text ? "AltCor format : String header, matrix format\n" :
			"AltCor format : Non-string header, matrix format\n");
		std::set<std::string> Sa_dup(Sa_first.begin(), Sa_first.end());
		if (Sa_dup.size() != Sa_first.size())
			__halt(S_fn, "Duplicated key found in header of alternative correlation matrix");
		if (!Cp_IO) {
			Sa_names = Sa_first;
			N_sz = N_fld;
		}
		uint32_t N_found = 0;
		std::vector<std::string> Sa_miss;
		for (uint32_t c = 0; c < N_fld; c++) {
			int32_t r = _rowOfIID(Sa_first[c]);
			Na_pos.push_back(r);
			if (r >= 0) N_found++;
			else Sa_miss.push_back(Sa_first[c]);
		}
		__notice(1, S_fn, "[%d/%d] samples matched from alternative correlation matrix\n", (int)N_found, (int)N_fld);
		/* A matrix of numbers whose line count is not the sample count was
		 * read as one with a header of numeric names: say both readings */
		if (N_found != N_sz && !B_text)
			__halt(S_fn, "Insufficient number of samples found[%d] in alternative correlation matrix [%s]: [%d] "
				"expected, a header naming them or, without a header, one line for each ([%d] lines found)",
				(int)N_found, S_path, (int)N_sz, (int)N_lines);
		if (N_found != N_sz)
			__halt(S_fn, "Insufficient number of samples found[%d] in alternative correlation matrix [%s], [%d] expected",
				(int)N_found, S_path, (int)N_sz);
		if (N_lines - 1 != N_fld)
			__halt(S_fn, "Alternative correlation matrix has [%d] names but [%d] value lines", (int)N_fld,
				(int)(N_lines - 1));
		if (!Sa_miss.empty()) {
			std::sort(Sa_miss.begin(), Sa_miss.end());
			cExporter* Cp_m = cExporter::summon("altcor.miss.lst", 0, EXPORT_DEFAULT);
			Cp_m->put("IID\n");
			LOGoutput(S_fn, "Samples in alternative correlation but not in dataset are exported to "
				"[%s.altcor.miss.lst]\n", OPT_STRING(out));
			for (size_t k = 0; k < Sa_miss.size(); k++) {
				Cp_m->fmt("%s\n", Sa_miss[k].c_str());
				if (k < 5)
					__notice(1, S_fn, "Sample [%s] exists in alternative correlation file but not exists in "
						"dataset\n", Sa_miss[k].c_str());
			}
			__notice(1, S_fn, "[%d] samples in alternative correlation are missing in dataset\n",
				(int)Sa_miss.size());
			delete Cp_m;
		}
	}
	_alloc(N_sz, false);
	/* Second pass: the values */
	cStrFile C_v(S_path, "Alternative correlation file");
	uint32_t N_line = 0, N_row = 0;
	while (C_v.gets(&S_buf, &N_bsz)) {
		N_line++;
		if (B_header && N_line == 1) continue;
		splitFields(S_buf, Sa_f);
		if (Sa_f.size() > N_fld) __halt_format(S_fn, INVL_CORFILE_MORESZSAMP, (int)N_line, (int)N_fld);
		if (Sa_f.size() < N_fld) __halt_format(S_fn, INVL_CORFILE_LESSSZSAMP, (int)N_line, (int)N_fld);
		int32_t a = Na_pos[N_row++];
		if (a < 0) continue;
		for (uint32_t c = 0; c < N_fld; c++) {
			int32_t b = Na_pos[c];
			if (b < 0) continue;
			/* A text that is no number (or one beyond any real number) was read
			 * as 0 before: a wrong matrix, not a value */
			double R_v = 0;
			if (!isValue(Sa_f[c], &R_v))
				__halt(S_fn, "Value [%s] at line [%d] column [%d] of alternative correlation matrix [%s] is not a number",
					Sa_f[c], (int)N_line, (int)c + 1, S_path);
			Ra_corr[a][b] = R_v;
		}
	}
	free(S_buf);
	/* Both halves were read: a matrix whose halves disagree is not the
	 * relatedness the user meant (another order of samples, a wrong
	 * file); text rounding of a symmetric matrix differs far less */
	std::vector<int32_t> Na_col(N_sz, -1);
	for (uint32_t c = 0; c < N_fld; c++) if (Na_pos[c] >= 0) Na_col[Na_pos[c]] = (int32_t)c;
	uint32_t N_hdr = B_header ? 1 : 0;
	for (uint32_t a = 0; a < N_sz; a++)
		for (uint32_t b = 0; b < a; b++) {
			double R_ab = Ra_corr[a][b], R_ba = Ra_corr[b][a];
			double R_scale = std::max(1.0, std::max(fabs(R_ab), fabs(R_ba)));
			if (fabs(R_ab - R_ba) <= 1e-5 * R_scale) continue;
			__halt(S_fn, "Alternative correlation matrix [%s] is not symmetric: samples [%s] and [%s] have [%g] at "
				"line [%d] column [%d] but [%g] at line [%d] column [%d]", S_path, _rowName(b).c_str(),
				_rowName(a).c_str(), R_ba, (int)(Na_col[b] + 1 + N_hdr), (int)Na_col[a] + 1, R_ab,
				(int)(Na_col[a] + 1 + N_hdr), (int)Na_col[b] + 1);
		}
}

} // namespace PRAXEL
