// Pedigree kinship (see pddt.h).
#include "analyses/pddt.h"
#include "analyses/ppp.h"
#include "analyses/relkern.h"
#include "analyses/rowtiles.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_packed.h"
#include "global/worker.h"
#include "global/option.h"
#include "output/exporter.h"
#include "utils/memmgr.h"

#include <algorithm>
#include <unordered_map>

namespace PRAXEL {

/*
 * Pedigree graph
 */

static void haltOneParent(xSample* Xp_s)
{
	if (Xp_s->Xp_pat)
		__halt_format("buildGraph", SYST_NULL_PARENT, "Mother", Xp_s->S_FIID.c_str(), Xp_s->S_IID.c_str(), "Father");
	__halt_format("buildGraph", SYST_NULL_PARENT, "Father", Xp_s->S_FIID.c_str(), Xp_s->S_IID.c_str(), "Mother");
}

void buildGraph(mPDDTgraph& Xm_g, xSample* Xp_s, char B_up)
{
	_xPDDTnode& X_n = Xm_g[Xp_s->S_IID];
	xSample* Xp_f = Xp_s->Xp_pat;
	xSample* Xp_m = Xp_s->Xp_mat;
	if (!Xp_f && !Xp_m) {
		/* A founder: a walk may step from a co-twin to it */
		if (!B_up)
			for (xSample* Xp_t : Xp_s->Xp_twins) Xm_g[Xp_t->S_IID].next.push_back(Xp_s);
		return;
	}
	if (!Xp_f || !Xp_m) haltOneParent(Xp_s);
	if (B_up) {
		X_n.next.push_back(Xp_f);
		X_n.next.push_back(Xp_m);
	} else {
		std::vector<xSample*>& Xa = X_n.next;
		size_t N_before = Xa.size();
		bool B_f = std::find(Xa.begin(), Xa.end(), Xp_f) != Xa.end();
		bool B_m = std::find(Xa.begin(), Xa.end(), Xp_m) != Xa.end();
		Xa.erase(std::remove_if(Xa.begin(), Xa.end(), [&](xSample* Xp) { return Xp == Xp_f || Xp == Xp_m; }),
			Xa.end());
		(void)N_before;
		if (!B_f) Xm_g[Xp_f->S_IID].next.push_back(Xp_s);
		if (!B_m) Xm_g[Xp_m->S_IID].next.push_back(Xp_s);
	}
	buildGraph(Xm_g, Xp_f, B_up);
	buildGraph(Xm_g, Xp_m, B_up);
}

/*
 * Kinship by recursion
 */

namespace {

/* Memoised recursion over one run's pedigrees.  Co-twins are one
 * individual: every sample is replaced by the first member of its twin
 * group (the group in its own order, the sample included) */
class cKinship
{
	bool	B_x;	/* X-chromosome covariance instead of 2 x kinship */
	std::unordered_map<const xSample*, int>			Xm_depth;
	std::map<std::pair<const xSample*, const xSample*>, double>	Xm_memo;

	const xSample* rep(const xSample* Xp) const
	{
		/* The member first in the input; placeholders (no input line) last */
		auto key = [](const xSample* Xp_s) {
			return std::make_pair(Xp_s->N_oriIdx < 0 ? INT32_MAX : Xp_s->N_oriIdx, (uintptr_t)Xp_s);
		};
		const xSample* Xp_r = Xp;
		for (const xSample* Xp_t : Xp->Xp_twins)
			if (key(Xp_t) < key(Xp_r)) Xp_r = Xp_t;
		return Xp_r;
	}
	int depth(const xSample* Xp)
	{
		auto it = Xm_depth.find(Xp);
		if (it != Xm_depth.end()) return it->second;
		int N_d = 0;
		if (Xp->Xp_pat || Xp->Xp_mat) {
			if (!Xp->Xp_pat || !Xp->Xp_mat) haltOneParent((xSample*)Xp);
			N_d = 1 + std::max(depth(rep(Xp->Xp_pat)), depth(rep(Xp->Xp_mat)));
		}
		Xm_depth[Xp] = N_d;
		return N_d;
	}
	double self(const xSample* Xp)
	{
		const xSample* Xp_f = Xp->Xp_pat;
		const xSample* Xp_m = Xp->Xp_mat;
		if (!B_x) return Xp_f ? 1.0 + 0.5 * get(Xp_f, Xp_m) : 1.0;
		if (Xp->N_sex != 2) return 1.0;
		return Xp_f ? 2.0 + get(Xp_f, Xp_m) : 2.0;
	}
public:
	explicit cKinship(bool B_inpX) : B_x(B_inpX) {}
	double get(const xSample* Xp_a, const xSample* Xp_b)
	{
		Xp_a = rep(Xp_a);
		Xp_b = rep(Xp_b);
		if (Xp_a == Xp_b) {
			auto it = Xm_memo.find({ Xp_a, Xp_a });
			if (it != Xm_memo.end()) return it->second;
			double R_v = self(Xp_a);
			Xm_memo[{ Xp_a, Xp_a }] = R_v;
			return R_v;
		}
		/* b is the one that cannot be an ancestor of a */
		if (depth(Xp_b) < depth(Xp_a) || (depth(Xp_b) == depth(Xp_a) && Xp_b < Xp_a)) std::swap(Xp_a, Xp_b);
		auto it = Xm_memo.find({ Xp_a, Xp_b });
		if (it != Xm_memo.end()) return it->second;
		double R_v = 0.0;
		const xSample* Xp_f = Xp_b->Xp_pat;
		const xSample* Xp_m = Xp_b->Xp_mat;
		if (Xp_f) {
			if (!B_x) R_v = 0.5 * (get(Xp_a, Xp_f) + get(Xp_a, Xp_m));
			else if (Xp_b->N_sex == 1) R_v = 0.5 * get(Xp_a, Xp_m);
			else if (Xp_b->N_sex == 2) R_v = get(Xp_a, Xp_f) + 0.5 * get(Xp_a, Xp_m);
		}
		Xm_memo[{ Xp_a, Xp_b }] = R_v;
		return R_v;
	}
};

} // namespace

/*
 * The analysis
 */

cPDDTAnalysis::cPDDTAnalysis(cIO* Cp_inpIO) : cAnalysis(Cp_inpIO), N_sz(Cp_inpIO->sizeSample()), Ra_pddt(NULL)
{
	Ra_pddt = _sseEmptyMatrix(N_sz ? N_sz : 1, N_sz ? N_sz : 1);
}

cPDDTAnalysis::~cPDDTAnalysis()
{
	if (Ra_pddt) deallocMatrix(Ra_pddt, N_sz ? N_sz : 1, (void*)1);
}

namespace {

/* The empirical similarity of two standardised rows (the later sample's
 * first): the mean of their products, the median (Ra_buf: N_v doubles) or
 * Kendall's tau */
double empiCorr(const float* Fa_a, const float* Fa_b, uint32_t N_v, bool B_miss, double* Ra_buf)
{
	if (OPT_ENABLED(medcor)) return corMedianF(Fa_a, Fa_b, N_v, NULL, false, Ra_buf, NULL);
	if (OPT_ENABLED(ktau)) return corTauF(Fa_a, Fa_b, N_v, NULL, NULL);
	return corMeanF(Fa_a, Fa_b, N_v, NULL, B_miss, NULL);
}

/* The pairs of different families from packed genotypes: rows in sample
 * order, their standardised values from the tiles */
struct xHybridPairs {
	double**				Ra_k;
	const xSample* const*	Xa_s;
	const int32_t*			Na_fam;		/* family number of each row */
	const std::vector<const float*>*	Fa_rows;
	uint32_t				N_v;
	bool					B_miss;
	std::vector<std::vector<double>>	Ra_buf;	/* one median buffer per thread */
};

void hybridPairs(void* Vp, uint32_t c, uint32_t i0, uint32_t i1, int N_thr)
{
	xHybridPairs& X = *(xHybridPairs*)Vp;
	const float* Fa_c = (*X.Fa_rows)[c];
	uint32_t a = (uint32_t)X.Xa_s[c]->N_idx;
	double* Ra_buf = X.Ra_buf[N_thr].data();
	for (uint32_t i = std::max(c + 1, i0); i < i1; i++) {
		if (X.Na_fam[i] == X.Na_fam[c]) continue;
		uint32_t b = (uint32_t)X.Xa_s[i]->N_idx;
		X.Ra_k[a][b] = X.Ra_k[b][a] = empiCorr((*X.Fa_rows)[i], Fa_c, X.N_v, X.B_miss, Ra_buf);
	}
}

} // namespace

void cPDDTAnalysis::run()
{
	if (OPT_ENABLED(x) && OPT_ENABLED(x2)) __halt_format("cPDDTAnalysis::run", CANT_EXCL_OPT, "--x", "--x2");
	bool B_hyb = OPT_ENABLED(hybrid) != 0;
	bool B_x = OPT_ENABLED(x) || OPT_ENABLED(x2);
	bool B_mqls = OPT_ENABLED(mqls) != 0;
	cExporter* Cp_out = OPTION()->isAssigned("makecor") ?
		cExporter::summon(B_hyb ? "hybrid.cor" : "theo.cor", 0, EXPORT_DEFAULT) : NULL;
	/* Packed genotypes (and no standardised matrix made yet): the pairs of
	 * different families read standardised rows a tile at a time after
	 * the kinship, instead of the whole standardised matrix */
	const xPackedGeno* Xp_pk = B_hyb && !Cp_IO->peekGenotype() && !Cp_IO->getData(1) ? Cp_IO->getPacked() : NULL;
	xStdRows X_std = { NULL, NULL, NULL, false };
	if (Xp_pk) X_std = packedStandardisation(Cp_IO, (cPPPAnalysisV2*)Cp_IO->getPPPptr());
	float** Fa_std = B_hyb && !Xp_pk ? Cp_IO->getData(0) : NULL;
	uint32_t N_v = Cp_IO->sizeVariant();
	bool B_miss = !Cp_IO->isFullGeno();
	std::vector<double> Ra_buf(OPT_ENABLED(medcor) && Fa_std ? (N_v ? N_v : 1) : 0);
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	cKinship C_k(B_x);

	for (size_t i = 0; i < Xa_s.size(); i++) {
		xSample* Xp_a = Xa_s[i];
		if (Xp_a->B_isMissing || Xp_a->N_idx < 0 || (uint32_t)Xp_a->N_idx >= N_sz)
			__halt_format("cPDDTAnalysis::run", SYST_NULL_PHENOTYPE, Xp_a->S_FIID.c_str(), Xp_a->S_IID.c_str());
		uint32_t a = (uint32_t)Xp_a->N_idx;
		if (OPT_ENABLED(x)) Ra_pddt[a][a] = 1.0;
		else Ra_pddt[a][a] = C_k.get(Xp_a, Xp_a);
		for (size_t j = 0; j < i; j++) {
			xSample* Xp_b = Xa_s[j];
			uint32_t b = (uint32_t)Xp_b->N_idx;
			if (Xp_a->S_FIID != Xp_b->S_FIID) {
				if (Fa_std) Ra_pddt[a][b] = Ra_pddt[b][a] = empiCorr(Fa_std[a], Fa_std[b], N_v, B_miss, Ra_buf.data());
				continue;
			}
			double R_k = C_k.get(Xp_a, Xp_b);
			Ra_pddt[a][b] = Ra_pddt[b][a] = R_k;
			if (Cp_out && B_mqls)
				Cp_out->fmt("%s\t%s\t%s\t%g\n", Xp_a->S_FIID.c_str(), Xp_a->S_IID.c_str(), Xp_b->S_IID.c_str(),
					R_k / 2.0);
		}
		if (i % 100 == 0)
			__notice(0, "cPDDTAnalysis::run", "%d/%d kinship coefficient calculated\r", (int)i, (int)N_sz);
	}
	if (Xp_pk) {
		uint32_t N_n = (uint32_t)Xa_s.size();
		std::vector<uint32_t> Na_data(N_n);
		std::vector<int32_t> Na_fam(N_n);
		std::map<std::string, int32_t> Xm_fam;
		for (uint32_t r = 0; r < N_n; r++) {
			Na_data[r] = (uint32_t)Xa_s[r]->N_idx;
			Na_fam[r] = Xm_fam.emplace(Xa_s[r]->S_FIID, (int32_t)Xm_fam.size()).first->second;
		}
		std::vector<const uint8_t*> Na_rows(N_n);
		std::vector<const float*> Fa_rows(N_n);
		xHybridPairs X = { Ra_pddt, Xa_s.data(), Na_fam.data(), &Fa_rows, N_v, B_miss, {} };
		X.Ra_buf.assign(std::max(1, WORKER()->getThreadCount()),
			std::vector<double>(OPT_ENABLED(medcor) ? (N_v ? N_v : 1) : 0));
		packedRowPairs(*Xp_pk, Na_data.data(), N_n, &X_std, Na_rows, &Fa_rows, hybridPairs, &X, false);
	}
	__notice(1, "cPDDTAnalysis::run", "%d/%d kinship coefficient calculated\n", (int)N_sz, (int)N_sz);

	if (!Cp_out) return;
	if (!OPT_ENABLED(corpair)) {
		/* The square form replaces whatever the pair lines wrote */
		Cp_out->open(B_hyb ? "hybrid.cor" : "theo.cor");
		/* fields are separated, no line ends in a separator */
		for (size_t j = 0; j < Xa_s.size(); j++) Cp_out->fmt(j ? "\t%s" : "%s", Xa_s[j]->S_IID.c_str());
		Cp_out->put("\n");
		for (xSample* Xp_r : Xa_s) {
			const double* Ra_row = Ra_pddt[Xp_r->N_idx];
			for (size_t j = 0; j < Xa_s.size(); j++) Cp_out->fmt(j ? "\t%g" : "%g", Ra_row[Xa_s[j]->N_idx]);
			Cp_out->put("\n");
		}
	} else if (!B_mqls) {
		Cp_out->put("SAMP1\tSAMP2\tKINSHIP2\n");
		for (size_t i = 0; i < Xa_s.size(); i++)
			for (size_t j = 0; j <= i; j++)
				Cp_out->fmt("%s\t%s\t%g\n", Xa_s[i]->S_IID.c_str(), Xa_s[j]->S_IID.c_str(),
					Ra_pddt[Xa_s[i]->N_idx][Xa_s[j]->N_idx]);
	}
	delete Cp_out;
}

double** cPDDTAnalysis::getPDDT()
{
	return Ra_pddt;
}

/* The dataset's accessors reach the matrix through this service */
double** pddtGetKinship(cAnalysis* Cp_pddt)
{
	return ((cPDDTAnalysis*)Cp_pddt)->getPDDT();
}

} // namespace PRAXEL
