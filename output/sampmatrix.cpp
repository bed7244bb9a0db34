// Per-sample matrix writer (output/sampmatrix.h).
#include "output/sampmatrix.h"
#include "output/exporter.h"
#include "global/io.h"

namespace PRAXEL {

// Runs two indexes: i walks the dataset and its mask, N_row counts the rows written and selects
// the values, so a column array needs one entry per kept sample.
void exportSampleMatrix(const char* S_suffix, cIO* Cp_IO, const char* Ba_mask, char N_skip,
	uint32_t N_col, const std::vector<std::string>& Sa_names, double** Ra_cols)
{
	cExporter* Cp_f = cExporter::summon(S_suffix);
	Cp_f->put("FID\tIID");
	for (uint32_t c = 0; c < N_col; c++)
		Cp_f->fmt("\t%s", c < Sa_names.size() ? Sa_names[c].c_str() : "");
	Cp_f->put("\n");
	std::vector<xSample*>& Xa = Cp_IO->getSample();
	uint32_t N_row = 0;
	for (size_t i = 0; i < Xa.size(); i++) {
		if (Ba_mask && Ba_mask[i] == N_skip) continue;
		Cp_f->fmt("%s\t%s", Xa[i]->S_FIID.c_str(), Xa[i]->S_IID.c_str());
		for (uint32_t c = 0; c < N_col; c++) Cp_f->fmt("\t%.16g", Ra_cols[c][N_row]);
		Cp_f->put("\n");
		// Moves only for a written row: with skip value 1 and mask 0, 1, 0, the third sample takes
		// Ra_cols[c][1].
		N_row++;
	}
	delete Cp_f;
}

} // namespace PRAXEL
