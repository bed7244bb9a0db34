// QUINTAR estimation of one pathway fit: the penalties (fixed or searched),
// the standardised data, the true fit and the permutation fits, the true
// gene effects and their files, then the statistics and tables
// (quintar_stat.cpp).
//
// The fits themselves run through the permutation job of the pathway
// permutation runs (one fit stream per fit, so the results do not depend on
// --thread); this file only prepares the job and keeps its results.
#include "analyses/quintar.h"
#include "analyses/quintar_run.h"
#include "analyses/pathway_perm.h"
#include "global/common.h"
#include "global/io.h"
#include "global/option.h"
#include "output/exporter.h"
#include "utils/matwriter.h"
#include "utils/vecwriter.h"

#include <cmath>

namespace PRAXEL {

void cQuintarAnalysis::_runQuintar(xPathwayFit& X)
{
	static const char* S_fn = "run2";
	const unsigned P = X.N_pheno, K = (unsigned)X.Sv_idx2lat.size(), T = X.N_nW;
	const uint32_t N_var = X.M_X.row();
	if (!OPTION()->isAssigned("prolambda")) {
		LOGnote(S_fn, "Lambda will be chosen optimally\n");
		optLambda_QUINTAR(Cp_IO, X.M_X, X.M_Y, X.Na_link, X.Na_family, N_var, X.Sv_idx2mnfs,
			X.Sv_idx2lat, X.Xm_lat2mnfs, X.Xv_lat2idx, &X.R_lamG,
			OPT_ENABLED(prosingle) ? NULL : &X.R_lamP);
		if (OPT_ENABLED(prosingle)) X.R_lamP = X.R_lamG;
		X.R_lamG *= OPT_NUMBER(cv);
		X.R_lamP *= OPT_NUMBER(cv);
		if (X.R_lamG == X.R_lamP) LOGnote(S_fn, "Optimal lambda is chosen to [%g]\n", X.R_lamG);
		else LOGnote(S_fn, "Optimal lambda is chosen to [%g,%g]\n", X.R_lamG, X.R_lamP);
	}
	if (OPT_ENABLED(proopt)) return;

	/* Rows to mean 0 and mean square 1 (divisor n) */
	const double R_n = X.N_kept;
	X.M_X.normalize(R_n > 1 ? sqrt(R_n / (R_n - 1.0)) : 1.0);

	xQuintarEstimates X_e;
	X_e.P = P; X_e.K = K; X_e.Kp = X.N_pathway; X_e.T = T;
	X_e.A.assign((size_t)P * K, 0.0);
	X_e.W.assign(T, 0.0);
	for (unsigned k = 0; k < K; k++)
		for (size_t m = 0; m < X.Xv_lat2idx[k].size(); m++) X_e.Na_comp.push_back((int32_t)k);

	_xQuintarPermJob X_job;
	X_job.famCodes = &X.Na_family;
	X_job.nGene = N_var;
	X_job.geno = &X.M_X;
	X_job.truePheno = &X.M_Y;
	X_job.pathNames = &X.Sv_idx2lat;
	X_job.pathMap = &X.Xm_lat2mnfs;
	X_job.pathGenes = &X.Xv_lat2idx;
	X_job.lambdas[0] = X.R_lamG;
	X_job.lambdas[1] = X.R_lamP;
	X_job.nSample = X.N_kept;
	X_job.trueCoef = X_e.A.data();
	X_job.trueWeight = X_e.W.data();
	X_job.permuter = X.Cp_perm;
	X_job.linkFlags = &X.Na_link;
	runQuintarPerm(Cp_IO, X_job);
	for (double* Ra : X_job.permCoef) X_e.permA.emplace_back(Ra, Ra + (size_t)P * K);
	for (double* Ra : X_job.permWeight) X_e.permW.emplace_back(Ra, Ra + T);
	for (double* Ra : X_job.permVar) X_e.permVar.emplace_back(Ra, Ra + K + 1);
	for (double* Ra : X_job.permCov) X_e.permCov.emplace_back(Ra, Ra + (size_t)P * P);
	releasePermJob(X_job);

	/* Gene effect: weight times its own component's coefficient */
	X_e.G.assign((size_t)P * T, 0.0);
	for (unsigned p = 0; p < P; p++)
		for (unsigned t = 0; t < T; t++)
			X_e.G[(size_t)p * T + t] = X_e.W[t] * X_e.A[(size_t)p * K + X_e.Na_comp[t]];

	exportVector(cExporter::summon("quintar.trueA"), X_e.A.data(), P * K);
	{
		std::vector<double*> Ra_rows;
		for (unsigned p = 0; p < P; p++) Ra_rows.push_back(X_e.G.data() + (size_t)p * T);
		exportMatrix(cExporter::summon("quintar.trueZ"), Ra_rows, T);
		Ra_rows.clear();
		for (auto& Ra : X_e.permA) Ra_rows.push_back(Ra.data());
		exportMatrix(cExporter::summon("quintar.permA"), Ra_rows, P * K);
		if (OPTION()->B_verbose) {
			exportVector(cExporter::summon("quintar.trueW"), X_e.W.data(), T);
			Ra_rows.clear();
			for (auto& Ra : X_e.permW) Ra_rows.push_back(Ra.data());
			exportMatrix(cExporter::summon("quintar.permW"), Ra_rows, T);
		}
	}
	xQuintarStats X_s;
	quintarStats(X_e, X_s, true);
	quintarTables(Cp_IO, X, X_e, X_s);
}

} // namespace PRAXEL
