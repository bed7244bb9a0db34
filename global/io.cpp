// The dataset object: construction, buffers and release.
//
// The constructor leaves every count at 0 and every buffer NULL and then
// reads the selection options (_initFilterings); _initMemories allocates
// the per-sample buffers once a reader knows its counts.  The destructor
// releases everything the object owns.  Reader dispatch (summon) lives with
// the readers in input/.
#include "global/io.h"
#include "global/io_packed.h"
#include "input/impute.h"
#include "global/common.h"
#include "global/option.h"
#include "global/worker.h"
#include "utils/memmgr.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

namespace PRAXEL {

void cIO::_freeGenoMatrix()
{
	if (Na_dataBlock) munmap(Na_dataBlock, N_dataBlock);
	Na_dataBlock = NULL;
	N_dataBlock = 0;
	delete[] Na_data;
	Na_data = NULL;
	B_genoMade.store(false, std::memory_order_relaxed);
}

void cIO::_makeGenoMatrix()
{
	std::lock_guard<std::mutex> H_lock(H_genoLock);
	if (B_genoMade.load(std::memory_order_relaxed) || !Xp_packed) return;
	if (Xp_packed->N_samp != N_sample || Xp_packed->N_vrt != N_variant)
		__halt("getGenotype", "SYSERR: packed genotypes of [%u] samples and [%u] variants, the dataset has "
			"[%u] and [%u]", Xp_packed->N_samp, Xp_packed->N_vrt, N_sample, N_variant);
	/* Fresh zero pages: each pool thread faults in its own rows */
	_allocGenoMatrix(N_sample, N_variant);
	packedToRows(*Xp_packed, Na_data);
	noteGenotypeMatrixMade();
	B_genoMade.store(true, std::memory_order_release);
	/* Outside a pool job no other thread runs, and a variant block over the
	 * store counts itself: without one nothing reads the store again */
	if (!WORKER()->running() && !Xp_packed->N_users.load()) {
		delete Xp_packed;
		Xp_packed = NULL;
	}
}

xPackedGeno* cIO::getPacked()
{
	xPackedGeno* Xp = __atomic_load_n(&Xp_packed, __ATOMIC_ACQUIRE);
	if (!Xp || !Xp->isView()) return Xp;
	_compactPacked();
	return __atomic_load_n(&Xp_packed, __ATOMIC_ACQUIRE);
}

void cIO::_compactPacked()
{
	std::lock_guard<std::mutex> H_lock(H_genoLock);
	xPackedGeno* Xp_old = Xp_packed;
	if (!Xp_old || !Xp_old->isView()) return;
	/* Outside a pool job no other thread runs, and a variant block over the
	 * view counts itself: without one nothing reads the view again, and
	 * the copy gives back its mapped pages as it passes them */
	bool B_alone = !WORKER()->running() && !Xp_old->N_users.load();
	xPackedGeno* Xp_new = packedCompact(*Xp_old, B_alone);
	__atomic_store_n(&Xp_packed, Xp_new, __ATOMIC_RELEASE);
	if (B_alone) delete Xp_old;
	else Xa_oldPacked.push_back(Xp_old);
}

uint8_t** cIO::_genoForWrite()
{
	uint8_t** Na_g = getGenotype();
	if (Na_g && Xp_packed) {
		if (WORKER()->running() || Xp_packed->N_users.load())
			__halt("_genoForWrite", "SYSERR: genotypes rewritten while the packed ones are read");
		delete Xp_packed;
		Xp_packed = NULL;
	}
	return Na_g;
}

void cIO::_allocGenoMatrix(uint32_t N_row, uint32_t N_col)
{
	_freeGenoMatrix();
	size_t N_rowSz = genoRowSize(N_col);
	Na_data = new (std::nothrow) uint8_t*[N_row ? N_row : 1];
	if (!Na_data)
		__halt_format("_initMemories", FAIL_MEMALLOC_W_SYSMSG, (int)(sizeof(uint8_t*) * N_row),
			KORVAN_SRCNAME, __LINE__, strerror(errno));
	size_t N_sz = N_rowSz * N_row;
	if (!N_sz) N_sz = 16;
	/* Anonymous mapping: page aligned, zero on first touch; huge pages are
	 * asked for when the block spans at least one, and the block is then
	 * whole huge pages (the kernel places only such a mapping on a
	 * huge-page boundary, else its ends fault in small pages) */
	const size_t N_huge = (size_t)2 << 20;
	if (N_sz >= N_huge) N_sz = (N_sz + N_huge - 1) / N_huge * N_huge;
	void* Vp = mmap(NULL, N_sz, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (Vp == MAP_FAILED)
		__halt_format("_initMemories", FAIL_MEMALLOC, (int)(N_sz > INT32_MAX ? INT32_MAX : N_sz),
			KORVAN_SRCNAME, __LINE__);
#ifdef MADV_HUGEPAGE
	if (N_sz >= ((size_t)2 << 20)) madvise(Vp, N_sz, MADV_HUGEPAGE);
#endif
	Na_dataBlock = (uint8_t*)Vp;
	N_dataBlock = N_sz;
	for (uint32_t i = 0; i < N_row; i++) Na_data[i] = Na_dataBlock + N_rowSz * i;
}

cIO::cIO()
{
	N_sampOrig = N_sample = N_variantOrig = N_variant = 0;
	N_missGeno = 0;
	N_founder = N_pheno = N_covar = N_gxe = N_twin = 0;
	N_filtSample = N_filtVariant = N_sampVarSample = 0;
	N_filtGind = 0;
	Na_data = NULL;
	Na_dataBlock = NULL;
	N_dataBlock = 0;
	Xp_packed = NULL;
	B_genoMade.store(false);
	Fa_data = Fa_dosage = NULL;
	Ra_pheno = Ra_cov = Ra_gxe = NULL;
	Ba_isContPheno = Ba_isFounder = NULL;
	Ra_vrtWeight = NULL;
	Xa_maf = NULL;
	B_mafDone = 0;
	B_alleleFixed = 0;
	B_mafNoMiss = 0;
	Na_readBuf = NULL;
	B_fullGeno = B_dry = 0;
	B_probandAvail = B_blupLoaded = 0;
	Cp_ppp = Cp_impute = NULL;
	N_sampListMode = N_vrtListMode = N_rangeMode = 0;
	N_sampListHit = 0;
	Na_acgt = NULL;
	B_vrtUpdated = 0;
	Cp_vrtDef = NULL;
	N_noticeCnt[0] = N_noticeCnt[1] = 0;
	N_linesLeftOut = 0;
	_initFilterings();
}

void cIO::_initMemories(char B_skipGeno)
{
	/* Genotype rows, not cleared: the reader writes every cell */
	if (!B_skipGeno && N_sample) _allocGenoMatrix(N_sample, N_variant);

	/* Founder flags */
	if (Ba_isFounder) free(Ba_isFounder);
	Ba_isFounder = (char*)calloc(N_sample ? N_sample : 1, 1);
	if (!Ba_isFounder)
		__halt_format("_initMemories", FAIL_MEMALLOC_W_SYSMSG, (int)N_sample,
			KORVAN_SRCNAME, __LINE__, strerror(errno));

	/* Phenotype matrix */
	if (Ra_pheno) deallocMatrix(Ra_pheno, N_pheno, (void*)1);
	N_pheno = OPTION()->isAssigned("randpheno") ? (uint32_t)OPT_NUMBER(randpheno) : 1;
	if (N_pheno > 1) {
		/* one aligned row per phenotype (values rounded up to 16 bytes, the
		 * allocator's header) plus its row pointer and kind flag */
		unsigned long long N_row = (((unsigned long long)N_sample * 8 + 15) & ~15ULL) + 16 + 9;
		char S_k[16];
		snprintf(S_k, sizeof(S_k), "%u", N_pheno);
		checkOptionMemory("_initMemories", "--randpheno", S_k, N_row * N_pheno,
			"the phenotype matrix");
	}
	Ra_pheno = _sseMatrix(N_pheno, N_sample);

	/* Phenotype kinds: dichotomous until a loader says otherwise */
	if (Ba_isContPheno) free(Ba_isContPheno);
	Ba_isContPheno = (char*)calloc(N_pheno ? N_pheno : 1, 1);
	if (!Ba_isContPheno)
		__halt_format("_initMemories", FAIL_MEMALLOC_W_SYSMSG, (int)N_pheno,
			KORVAN_SRCNAME, __LINE__, strerror(errno));

	/* Every row missing: the loaders fill row 0, the further rows made for
	 * --randpheno are filled after the resize, and a step before that (the
	 * missingness test) must not read them uninitialised */
	for (uint32_t p = 0; p < N_pheno; p++)
		for (uint32_t i = 0; i < N_sample; i++)
			Ra_pheno[p][i] = KORVAN_NA_REAL;
}

static void freeFloatRows(float**& Fa_rows, uint32_t N_row)
{
	if (!Fa_rows) return;
	for (uint32_t i = 0; i < N_row; i++) free(Fa_rows[i]);
	delete[] Fa_rows;
	Fa_rows = NULL;
}

void cIO::clear()
{
	if (Ba_isFounder) { free(Ba_isFounder); Ba_isFounder = NULL; }
	if (Ra_pheno) { deallocMatrix(Ra_pheno, N_pheno, (void*)1); Ra_pheno = NULL; }
	freeFloatRows(Fa_data, N_sample);
	freeFloatRows(Fa_dosage, N_sample);
	_freeGenoMatrix();
	delete Xp_packed;
	Xp_packed = NULL;
	for (xPackedGeno* Xp : Xa_oldPacked) delete Xp;
	Xa_oldPacked.clear();
	if (Na_readBuf) { free(Na_readBuf); Na_readBuf = NULL; }
	if (Ba_isContPheno) { free(Ba_isContPheno); Ba_isContPheno = NULL; }
	if (Ra_cov) { deallocMatrix(Ra_cov, N_covar, (void*)1); Ra_cov = NULL; }
	if (Ra_vrtWeight) { free(Ra_vrtWeight); Ra_vrtWeight = NULL; }
	if (Cp_vrtDef) { delete Cp_vrtDef; Cp_vrtDef = NULL; }
	Xa_sample.clear();
}

void releaseRegexList(std::vector<TRex*>& Xa_list);

cIO::~cIO()
{
	if (Cp_impute) { imputerRelease(Cp_impute); Cp_impute = NULL; }
	Xa_covInfo.clear();
	if (Xa_maf) { free(Xa_maf); Xa_maf = NULL; }
	Xm_sampleReg.clear();
	if (Ra_gxe) { delete[] Ra_gxe; Ra_gxe = NULL; }
	clear();
	if (Na_acgt) { free(Na_acgt); Na_acgt = NULL; }
	releaseRegexList(Xa_vrtRegex);
	releaseRegexList(Xa_sampRegex);
	releaseRegexList(Xa_famRegex);
}

/* Traversal from the founders: each member once, parents before children
 * where the founders reach them */
static void visitFrom(xSample* Xp_s, fnVisit H_fn, void* Vp_data)
{
	if (Xp_s->N_visit) return;
	Xp_s->N_visit = 1;
	H_fn(Xp_s, Vp_data);
	for (xSample* Xp_c : Xp_s->Xp_childs)
		visitFrom(Xp_c, H_fn, Vp_data);
}

void xFamily::visit(fnVisit H_fn, void* Vp_data)
{
	for (xSample* Xp_f : Xp_founders)
		visitFrom(Xp_f, H_fn, Vp_data);
}

static void unvisitFrom(xSample* Xp_s)
{
	if (!Xp_s->N_visit) return;
	Xp_s->N_visit = 0;
	for (xSample* Xp_c : Xp_s->Xp_childs) unvisitFrom(Xp_c);
}

void xFamily::setUnvisited()
{
	for (xSample* Xp_f : Xp_founders) unvisitFrom(Xp_f);
}

} // namespace PRAXEL
