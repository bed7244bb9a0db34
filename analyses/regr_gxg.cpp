// Gene-gene interaction in the per-variant regression (--regression --gxg).
//
// Pairs: the gene pairs of the gene definitions, every pair of genes i < j
// in the gene map's (name) order, or the pairs a --gxglist file names (a
// gene named twice gives the pairs within that gene, a line naming a gene
// that is not defined is skipped); within a gene pair every pair of one
// variant of each gene, each unordered variant pair once and never a
// variant with itself (genes that share variants).  A pair's design is the
// intercept, the covariates, the first variant, the second and their
// product; its test is the product's: least squares (weighted by
// --sampleweight) for a continuous first phenotype, logistic regression by
// Newton-Raphson for a dichotomous one, as the per-variant fits.  A missing
// genotype is filled with 2 x the variant's frequency, or with --avail
// the samples missing either genotype are left out of the pair's fit.
//
// Scale: the pairs are formed one after another, never all held; they are
// fitted in batches on the pool, and a batch's rows are written before the
// next one is formed, so memory does not grow with the number of pairs
// (--adjust excepted: it keeps one statistic and the names of each pair).
// Every variant's column (filled, over the kept samples) and its products
// with the fixed rows are made once, on the pool, into a column store and
// serve all the pairs of the variant while it stays there; a linear fit of
// a pair then costs one pass over the product of its two columns.  Without
// covariates (and, for least squares, without sample weights) a fit of
// genotype codes depends on the samples only through the table of the
// pair's genotype levels: the count (and the cases) of each cell, and for
// least squares the phenotype's sums with the design.  The columns are then
// bit rows, one per level, and bytes of the codes; a cell's count is a
// popcount (the cells of level 0 follow from each variant's own counts),
// the phenotype's sum with the product is one pass of the first variant's
// values times the phenotype over the second's code bytes, and the fit runs
// over the cells.  A pair's values depend on nothing but the pair, and the
// rows come out in pair order (formatted by the fitting threads when the
// table is tabular), so the table is the same bytes on any thread count.
#include "analyses/quintar.h"
#include "analyses/regr.h"
#include "analyses/setmgr.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/option.h"
#include "global/worker.h"
#include "input/stream.h"
#include "output/multitest.h"
#include "output/tableexport.h"
#include "utils/chrom.h"
#include "utils/eigen.h"
#include "utils/filesafe.h"
#include "utils/logistic.h"
#include "utils/matrices/sym.h"
#include "utils/memmgr.h"
#include "utils/numfmt.h"
#include "utils/pvalue.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <immintrin.h>
#include <sys/mman.h>

namespace PRAXEL {

namespace {

/* Values of one pair and phenotype: count of filled (or left-out) samples,
 * generalized-inverse flag or iteration count, BETA, SE, STAT, P */
const uint32_t GXG_REC = 6;
/* Pairs formed, fitted and written at a time */
const uint32_t GXG_BATCH = 8192;
/* Pairs a pool thread takes at a time */
const uint32_t GXG_CHUNK = 16;
/* Memory of the column store */
const size_t GXG_STOREBYTES = (size_t)256 << 20;
/* Levels of a column in the grouped fits (0 and at most seven more: codes
 * 1 and 2, the filled values of the ploidies, left out) */
const uint32_t GXG_LEV = 8;

/* A gene: its name and its variants in list order, each once */
struct xGxgGene {
	const std::string*		Sp_name;
	std::vector<uint32_t>	Na_vrt;
	uint32_t				N_min, N_max;	/* lowest and highest variant index */
};

/* A variant pair: the genes, the variants and their columns in the store */
struct xGxgPair {
	uint32_t	N_g1, N_g2;
	uint32_t	N_v1, N_v2;
	uint32_t	N_s1, N_s2;
};

/* The gene pairs and, within each, the variant pairs in order */
class cGxgPairs
{
	const std::vector<xGxgGene>&	Xa_gene;
	const std::vector<std::pair<uint32_t, uint32_t>>* Xp_list;	/* --gxglist, or NULL */
	std::vector<uint8_t>	Ba_in1, Ba_in2;	/* marks of the current genes' variants */
	uint64_t	N_gp;			/* list position */
	uint32_t	N_i, N_j;		/* current gene pair */
	uint32_t	N_a, N_b;		/* positions in the two genes */
	bool		B_overlap;		/* the two genes' index ranges meet */
	bool		B_open;			/* a gene pair is entered */
	bool		B_end;
	bool		B_have;			/* X_next holds the next pair */
	xGxgPair	X_next;

	bool		_geneNext(uint32_t& i, uint32_t& j);
	void		_enter();
	void		_leave();
public:
	cGxgPairs(const std::vector<xGxgGene>& Xa_g, const std::vector<std::pair<uint32_t, uint32_t>>* Xp_l,
		uint32_t N_variant) : Xa_gene(Xa_g), Xp_list(Xp_l), Ba_in1(N_variant, 0), Ba_in2(N_variant, 0),
		N_gp(0), N_i(0), N_j(0), N_a(0), N_b(0), B_overlap(false), B_open(false), B_end(false),
		B_have(false) {}
	/* The next pair without taking it; false after the last */
	bool		peek(xGxgPair& X);
	void		pop() { B_have = false; }
	/* Number of gene pairs and of variant pairs (counted without forming
	 * them: |A||B| less the pairs that the genes' shared variants give twice
	 * or with themselves) */
	void		count(uint64_t& N_genePairs, uint64_t& N_pairs);
};

bool cGxgPairs::_geneNext(uint32_t& i, uint32_t& j)
{
	if (Xp_list) {
		if (N_gp >= Xp_list->size()) return false;
		i = (*Xp_list)[N_gp].first;
		j = (*Xp_list)[N_gp].second;
		N_gp++;
		return true;
	}
	const uint32_t G = (uint32_t)Xa_gene.size();
	if (N_gp == 0) { i = 0; j = 1; }
	else { i = N_i; j = N_j + 1; if (j >= G) { i++; j = i + 1; } }
	N_gp++;
	return j < G;
}

void cGxgPairs::_enter()
{
	const xGxgGene& A = Xa_gene[N_i];
	const xGxgGene& B = Xa_gene[N_j];
	B_overlap = !A.Na_vrt.empty() && !B.Na_vrt.empty() && A.N_min <= B.N_max && B.N_min <= A.N_max;
	if (B_overlap) {
		for (uint32_t v : A.Na_vrt) Ba_in1[v] = 1;
		for (uint32_t v : B.Na_vrt) Ba_in2[v] = 1;
	}
	N_a = N_b = 0;
	B_open = true;
}

void cGxgPairs::_leave()
{
	if (B_overlap) {
		for (uint32_t v : Xa_gene[N_i].Na_vrt) Ba_in1[v] = 0;
		for (uint32_t v : Xa_gene[N_j].Na_vrt) Ba_in2[v] = 0;
	}
	B_open = false;
}

bool cGxgPairs::peek(xGxgPair& X)
{
	if (B_have) { X = X_next; return true; }
	while (!B_end) {
		if (!B_open) {
			if (!_geneNext(N_i, N_j)) { B_end = true; break; }
			_enter();
		}
		const std::vector<uint32_t>& Na_1 = Xa_gene[N_i].Na_vrt;
		const std::vector<uint32_t>& Na_2 = Xa_gene[N_j].Na_vrt;
		while (N_a < Na_1.size()) {
			if (N_b >= Na_2.size()) { N_a++; N_b = 0; continue; }
			uint32_t v1 = Na_1[N_a], v2 = Na_2[N_b++];
			if (v1 == v2) continue;
			/* Both variants in both genes: the pair comes twice, taken once
			 * with the lower index first */
			if (B_overlap && Ba_in2[v1] && Ba_in1[v2] && v1 > v2) continue;
			X_next = { N_i, N_j, v1, v2, 0, 0 };
			B_have = true;
			X = X_next;
			return true;
		}
		_leave();
	}
	return false;
}

void cGxgPairs::count(uint64_t& N_genePairs, uint64_t& N_pairs)
{
	std::vector<uint8_t>& Ba_m = Ba_in1;
	/* Shared variants of two genes (whose ranges meet) */
	auto shared = [&](uint32_t i, uint32_t j) -> uint64_t {
		const xGxgGene& A = Xa_gene[i];
		const xGxgGene& B = Xa_gene[j];
		if (A.Na_vrt.empty() || B.Na_vrt.empty() || A.N_min > B.N_max || B.N_min > A.N_max) return 0;
		for (uint32_t v : A.Na_vrt) Ba_m[v] = 1;
		uint64_t N_s = 0;
		for (uint32_t v : B.Na_vrt) N_s += Ba_m[v];
		for (uint32_t v : A.Na_vrt) Ba_m[v] = 0;
		return N_s;
	};
	auto pairsOf = [&](uint32_t i, uint32_t j) -> uint64_t {
		uint64_t I = shared(i, j);
		return (uint64_t)Xa_gene[i].Na_vrt.size() * Xa_gene[j].Na_vrt.size() - I - I * (I - (I ? 1 : 0)) / 2;
	};
	N_pairs = 0;
	if (Xp_list) {
		N_genePairs = Xp_list->size();
		for (const auto& X : *Xp_list) N_pairs += pairsOf(X.first, X.second);
		return;
	}
	const uint32_t G = (uint32_t)Xa_gene.size();
	N_genePairs = G < 2 ? 0 : (uint64_t)G * (G - 1) / 2;
	/* Every product, less the shared variants of the genes whose ranges
	 * meet (found by a sweep over the genes by their lowest index) */
	uint64_t N_sum = 0, N_sq = 0;
	std::vector<uint32_t> Na_order;
	for (uint32_t i = 0; i < G; i++) {
		uint64_t s = Xa_gene[i].Na_vrt.size();
		N_sum += s;
		N_sq += s * s;
		if (s) Na_order.push_back(i);
	}
	N_pairs = (N_sum * N_sum - N_sq) / 2;
	std::sort(Na_order.begin(), Na_order.end(),
		[&](uint32_t a, uint32_t b) { return Xa_gene[a].N_min < Xa_gene[b].N_min; });
	for (size_t x = 0; x < Na_order.size(); x++)
		for (size_t y = x + 1; y < Na_order.size(); y++) {
			uint32_t i = Na_order[x], j = Na_order[y];
			if (Xa_gene[j].N_min > Xa_gene[i].N_max) break;
			uint64_t I = shared(i, j);
			N_pairs -= I + I * (I - (I ? 1 : 0)) / 2;
		}
}

/* Columns of variants over the kept samples, with their products with the
 * fixed rows (linear fits) */
struct xGxgStore {
	uint32_t	N_cap, N_used;
	size_t		N_stride;		/* doubles between columns */
	uint32_t	N_cross;		/* Q + 1 + phenotypes */
	double*		Ra_g;			/* columns: filled genotypes (0 where --avail
								 * leaves the sample out) */
	double*		Ra_gw;			/* the same times the sample weights, or NULL */
	std::vector<double>		Ra_cross;	/* per column: F_j w g (Q), g w g, Y_i w g */
	std::vector<std::vector<uint32_t>>	Na_miss;	/* kept positions without a genotype */
	std::vector<uint32_t>	Na_nz;		/* non-zero values */
	std::vector<int32_t>	Na_slotOf;	/* per dataset variant: its column, or -1 */
	std::vector<uint32_t>	Na_vrtOf;	/* per column: its variant */
	/* Tabular tables: per column its variant's CHR, VARIANT, POS and ALT
	 * texts as the rows write them, each followed by a tab */
	std::vector<std::string>	Sa_cols;
	/* Grouped fits: per column the values of its levels 1.. (0 is the
	 * value 0), whether a level is left out (--avail), one bit row of
	 * N_words words per level but 0, and per level its N_stat sums: the
	 * count, then per phenotype the cases (logistic) or the sum of y
	 * (linear) */
	bool		B_cells;
	uint32_t	N_words, N_stat;
	std::vector<uint8_t>	Na_nlev;	/* levels other than 0 */
	std::vector<double>		Ra_lev;		/* GXG_LEV per column */
	std::vector<uint8_t>	Ba_levOut;	/* GXG_LEV per column */
	std::vector<double>		Ra_levSum;	/* GXG_LEV x N_stat per column */
	uint64_t*	Na_bits;			/* (GXG_LEV - 1) x N_words per column */
	/* Grouped least squares: per column its codes (a missing one 0) and the
	 * frequency that fills a missing one */
	uint8_t*	Na_codes;			/* N_cstride bytes per column */
	size_t		N_cstride;
	std::vector<double>		Ra_fillF;

	const double*	col(uint32_t s) const { return Ra_g + N_stride * s; }
	const double*	colw(uint32_t s) const { return Ra_gw ? Ra_gw + N_stride * s : col(s); }
	const double*	cross(uint32_t s) const { return &Ra_cross[(size_t)N_cross * s]; }
	const uint8_t*	codes(uint32_t s) const { return Na_codes + N_cstride * s; }
	const uint64_t*	bits(uint32_t s, uint32_t l) const {
		return Na_bits + ((size_t)(GXG_LEV - 1) * s + l - 1) * N_words;
	}
	void		clear() {
		for (uint32_t s = 0; s < N_used; s++) Na_slotOf[Na_vrtOf[s]] = -1;
		N_used = 0;
	}
};

/* Work storage of one thread, made once for the analysis */
struct xGxgWork {
	double*		Ra_p;			/* product of the pair's columns */
	double*		Ra_pw;			/* the same times the weights */
	double**	Ra_sub;			/* logistic, samples left out: P rows */
	double**	Ra_ysub;		/* the same: phenotype rows */
	std::vector<double*>	Ra_rows;
	std::vector<uint32_t>	Na_U, Na_D1, Na_D2;	/* left out: either, only by the
												 * second, only by the first */
	std::vector<double>		Ra_A, Ra_b, Ra_yy, Ra_d, Ra_beta, Ra_w;
	std::vector<double>		Ra_inv, Ra_rwork;	/* rank decisions */
	std::vector<char>		Ba_red;		/* redundant rows: the design, the
										 * information of the logistic fit */
	std::vector<double*>	Ra_Arow, Ra_T;
	std::vector<double>		Ra_cell;	/* grouped fits: GXG_LEV^2 x N_stat sums */
	std::vector<double>		Ra_cx;		/* grouped fits: the cells' designs (4 each) */
	std::vector<double>		Ra_cn, Ra_cs;	/* their counts and cases */
	std::vector<const double*>	Ra_cp;	/* their sums */
	double**	Ra_gy;			/* grouped least squares: the first variant's
								 * values times each phenotype (H rows) */
	uint32_t	N_gyVrt;		/* the variant they belong to, or -1 */
	uint32_t	P, H;
};

/* Shared data of a batch; distStrided reads the first two members */
struct xGxgShare {
	uint32_t		N_chunk, N_pass;
	std::atomic<uint32_t>	N_next;
	const xGxgPair*	Xa_pair;
	uint32_t		N_pair;
	double*			Ra_res;		/* N_pair x H x GXG_REC */
	const xGxgStore*	Xp_store;
	uint32_t		n, Q, H;
	uint32_t		N_fixRed;	/* covariates the intercept and the ones
								 * before them explain */
	char			B_linear, B_avail;
	double**		Ra_F;		/* intercept and covariates (Q rows) */
	double**		Ra_Fw;		/* the same times the weights */
	double**		Ra_Y;
	double**		Ra_Yw;
	const double*	Ra_w;		/* weights of the kept samples, or NULL */
	const double*	Ra_Aff;		/* Q x Q */
	const double*	Ra_Fy;		/* H x Q */
	const double*	Ra_yy;		/* H */
	const uint64_t*	Na_case;	/* grouped fits: H bit rows of the cases */
	/* Rows of a tabular table, formatted by the thread of each chunk into
	 * its own text (written by the main thread in chunk order) */
	std::string*	Sa_text;	/* one per chunk, or NULL */
	const std::vector<xGxgGene>*	Xp_gene;
	const std::vector<xVariant>*	Xp_vrt;
	const std::vector<_xPheno>*		Xp_phe;
	const xRowFilter*	Xp_keep;
	char			B_indel;
	xGxgWork*		Xa_work;	/* one per thread */
};

/* A large work block: an anonymous mapping, zero on first touch (no
 * clearing pass); from 2 MiB on it starts on a 2 MiB boundary and asks for
 * huge pages, so that its first touch costs a fault per 2 MiB rather than
 * per 4 KiB.  Released with unmapBlock and the same size */
const size_t GXG_HUGE = (size_t)2 << 20;

static size_t mappedSize(size_t N_sz)
{
	if (!N_sz) N_sz = 64;
	return N_sz >= GXG_HUGE ? (N_sz + GXG_HUGE - 1) & ~(GXG_HUGE - 1) : N_sz;
}

static void* mapBlock(size_t N_sz)
{
	N_sz = mappedSize(N_sz);
	const size_t N_map = N_sz >= GXG_HUGE ? N_sz + GXG_HUGE : N_sz;
	void* Vp = mmap(NULL, N_map, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (Vp == MAP_FAILED)
		__halt_format("cRegrAnalysis", FAIL_MEMALLOC, (int)(N_map > INT32_MAX ? INT32_MAX : N_map),
			KORVAN_SRCNAME, __LINE__);
	if (N_map == N_sz) return Vp;
	/* The aligned part is kept, the slack on both sides returned */
	char* Cp = (char*)Vp;
	char* Cp_al = (char*)(((uintptr_t)Cp + GXG_HUGE - 1) & ~(uintptr_t)(GXG_HUGE - 1));
	if (Cp_al > Cp) munmap(Cp, (size_t)(Cp_al - Cp));
	size_t N_tail = (size_t)(Cp + N_map - (Cp_al + N_sz));
	if (N_tail) munmap(Cp_al + N_sz, N_tail);
#ifdef MADV_HUGEPAGE
	madvise(Cp_al, N_sz, MADV_HUGEPAGE);
#endif
	return Cp_al;
}

static void unmapBlock(void* Vp, size_t N_sz)
{
	munmap(Vp, mappedSize(N_sz));
}

/* The product of a pair's columns, p = g1 g2 (n values, written), and its
 * sums: Ra_s = { sum p, sum p g1, sum p g2, sum p p, sum |p| }.  Four lanes
 * summed in a fixed order, so the sums depend only on the columns */
static void pairProductBase(const double* g1, const double* g2, uint32_t n, double* p, double* Ra_s)
{
	double a[5][4] = {};
	uint32_t k = 0;
	for (; k + 4 <= n; k += 4)
		for (uint32_t l = 0; l < 4; l++) {
			double x = g1[k + l] * g2[k + l];
			p[k + l] = x;
			a[0][l] += x; a[1][l] += x * g1[k + l]; a[2][l] += x * g2[k + l]; a[3][l] += x * x; a[4][l] += fabs(x);
		}
	for (uint32_t j = 0; j < 5; j++) Ra_s[j] = (a[j][0] + a[j][1]) + (a[j][2] + a[j][3]);
	for (; k < n; k++) {
		double x = g1[k] * g2[k];
		p[k] = x;
		Ra_s[0] += x; Ra_s[1] += x * g1[k]; Ra_s[2] += x * g2[k]; Ra_s[3] += x * x; Ra_s[4] += fabs(x);
	}
}

__attribute__((target("avx2,fma")))
static void pairProductAvx2(const double* g1, const double* g2, uint32_t n, double* p, double* Ra_s)
{
	__m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0, s4 = s0;
	const __m256d M_abs = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
	uint32_t k = 0;
	for (; k + 4 <= n; k += 4) {
		__m256d a = _mm256_loadu_pd(g1 + k), b = _mm256_loadu_pd(g2 + k);
		__m256d x = _mm256_mul_pd(a, b);
		_mm256_storeu_pd(p + k, x);
		s0 = _mm256_add_pd(s0, x);
		s1 = _mm256_fmadd_pd(x, a, s1);
		s2 = _mm256_fmadd_pd(x, b, s2);
		s3 = _mm256_fmadd_pd(x, x, s3);
		s4 = _mm256_add_pd(s4, _mm256_and_pd(x, M_abs));
	}
	__m256d Sa[5] = { s0, s1, s2, s3, s4 };
	for (uint32_t j = 0; j < 5; j++) {
		double t[4];
		_mm256_storeu_pd(t, Sa[j]);
		Ra_s[j] = (t[0] + t[1]) + (t[2] + t[3]);
	}
	for (; k < n; k++) {
		double x = g1[k] * g2[k];
		p[k] = x;
		Ra_s[0] += x; Ra_s[1] += x * g1[k]; Ra_s[2] += x * g2[k]; Ra_s[3] += x * x; Ra_s[4] += fabs(x);
	}
}

static void pairProduct(const double* g1, const double* g2, uint32_t n, double* p, double* Ra_s)
{
	static const bool B_avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
	if (B_avx2) pairProductAvx2(g1, g2, n, p, Ra_s);
	else pairProductBase(g1, g2, n, p, Ra_s);
}

/* Samples either variant leaves out (sorted), and those only the other one
 * does */
static void mergeMissing(const std::vector<uint32_t>& Na_1, const std::vector<uint32_t>& Na_2, xGxgWork& W)
{
	W.Na_U.clear(); W.Na_D1.clear(); W.Na_D2.clear();
	size_t i = 0, j = 0;
	while (i < Na_1.size() || j < Na_2.size()) {
		if (j == Na_2.size() || (i < Na_1.size() && Na_1[i] < Na_2[j])) {
			W.Na_U.push_back(Na_1[i]); W.Na_D2.push_back(Na_1[i]); i++;
		} else if (i == Na_1.size() || Na_2[j] < Na_1[i]) {
			W.Na_U.push_back(Na_2[j]); W.Na_D1.push_back(Na_2[j]); j++;
		} else { W.Na_U.push_back(Na_1[i]); i++; j++; }
	}
}

static void fitPairCells(const xGxgShare& S, xGxgWork& W, const xGxgPair& X, double* Ra_rec);

/* The product's values of a least-squares fit (its coefficient, diagonal
 * element of the inverse, the phenotype's sum of squares and its fitted
 * part): NA when the residuals are at rounding level of the phenotype's
 * sum of squares, which leaves no variance to test against */
static void putLinear(double* R, double R_beta, double R_ijj, double R_yy, double R_bb, double R_df, double R_tol)
{
	const double R_rss = R_yy - R_bb;
	if (!(R_rss > R_tol * R_yy)) return;
	double R_se = sqrt(R_ijj * R_rss / R_df);
	double R_t = R_beta / R_se;
	if (std::isnan(R_t)) return;
	R[2] = R_beta;
	R[3] = R_se;
	R[4] = R_t;
	R[5] = ptdistCell(R_t, R_df);
}

/* The product's values of a logistic fit from the information matrix A
 * (p x p) of its last iteration, the product being the last row: NA when
 * the fit did not converge (its iteration count R[1] at the cap of 20
 * steps, as under separation, where the coefficients grow without bound)
 * or when the information leaves that row without a pivot (weights that
 * vanished in a separated fit) */
static void putLogistic(double* R, const double* A, uint32_t p, const double* Ra_beta, double R_tol, xGxgWork& W)
{
	if (R[1] >= 20) return;
	char* Ba_red = W.Ba_red.data() + p;
	rankInverse(A, p, R_tol, W.Ra_inv.data(), Ba_red, W.Ra_rwork.data());
	if (Ba_red[p - 1]) return;
	double R_se = sqrt(W.Ra_inv[(size_t)(p - 1) * p + p - 1]);
	double R_z = Ra_beta[p - 1] / R_se;
	if (std::isnan(R_z)) return;
	R[2] = Ra_beta[p - 1];
	R[3] = R_se;
	R[4] = R_z;
	R[5] = PVchisqCell(R_z * R_z, 1.0);
}

/* Cross-products of the design of N_c cells (4 values each), weighted by
 * the cells' sample counts, into A (4 x 4) */
static void cellCross(const double* x, uint32_t N_c, const xGxgWork& W, double* A)
{
	for (uint32_t j = 0; j < 16; j++) A[j] = 0.0;
	for (uint32_t c = 0; c < N_c; c++) {
		const double* xc = x + 4 * c;
		const double R_n = W.Ra_cp[c][0];
		for (uint32_t j = 0; j < 4; j++)
			for (uint32_t l = 0; l <= j; l++) A[j * 4 + l] += R_n * xc[j] * xc[l];
	}
}

/* Fits one pair for every phenotype into Ra_rec (H records) */
static void fitPair(const xGxgShare& S, xGxgWork& W, const xGxgPair& X, double* Ra_rec)
{
	const uint32_t n = S.n, Q = S.Q, P = Q + 3, H = S.H;
	const uint32_t J1 = Q, J2 = Q + 1, JP = Q + 2;
	for (uint32_t l = 0; l < H * GXG_REC; l++) Ra_rec[l] = KORVAN_NAN;
	const xGxgStore& C = *S.Xp_store;
	mergeMissing(C.Na_miss[X.N_s1], C.Na_miss[X.N_s2], W);
	const uint32_t m = S.B_avail ? (uint32_t)W.Na_U.size() : 0;
	for (uint32_t i = 0; i < H; i++) Ra_rec[i * GXG_REC] = (double)W.Na_U.size();
	if (C.B_cells) { fitPairCells(S, W, X, Ra_rec); return; }
	const double* g1 = C.col(X.N_s1);
	const double* g2 = C.col(X.N_s2);

	/* Not fitted: a variant or the product that is 0 on every sample of
	 * the fit */
	uint32_t N_nz1 = C.Na_nz[X.N_s1], N_nz2 = C.Na_nz[X.N_s2];
	if (S.B_avail) {
		for (uint32_t k : W.Na_D1) N_nz1 -= g1[k] != 0.0;
		for (uint32_t k : W.Na_D2) N_nz2 -= g2[k] != 0.0;
	}
	const uint32_t N_fit = n - m;
	if (N_fit == 0 || !N_nz1 || !N_nz2) return;
	/* The product is 0 wherever a sample is left out (its own column is 0
	 * there) */
	double* p = W.Ra_p;
	double Ra_ps[5];
	pairProduct(g1, g2, n, p, Ra_ps);
	if (Ra_ps[4] == 0.0) return;

	double* A = W.Ra_A.data();
	if (S.B_linear) {
		double* b = W.Ra_b.data();
		double* yy = W.Ra_yy.data();
		for (uint32_t j = 0; j < Q; j++)
			for (uint32_t l = 0; l <= j; l++) A[j * P + l] = S.Ra_Aff[j * Q + l];
		for (uint32_t i = 0; i < H; i++) {
			for (uint32_t j = 0; j < Q; j++) b[i * P + j] = S.Ra_Fy[i * Q + j];
			yy[i] = S.Ra_yy[i];
		}
		/* Samples left out: taken from the sums of the fixed rows */
		for (uint32_t t = 0; t < m; t++) {
			uint32_t k = W.Na_U[t];
			double R_wk = S.Ra_w ? S.Ra_w[k] : 1.0;
			for (uint32_t j = 0; j < Q; j++) {
				double R_fj = S.Ra_F[j][k] * R_wk;
				for (uint32_t l = 0; l <= j; l++) A[j * P + l] -= R_fj * S.Ra_F[l][k];
				for (uint32_t i = 0; i < H; i++) b[i * P + j] -= R_fj * S.Ra_Y[i][k];
			}
			for (uint32_t i = 0; i < H; i++) yy[i] -= R_wk * S.Ra_Y[i][k] * S.Ra_Y[i][k];
		}
		/* The variants' rows from the store, less the samples only the other
		 * variant leaves out */
		auto variantRow = [&](uint32_t J, uint32_t N_s, const double* g, const std::vector<uint32_t>& Na_D) {
			const double* c = C.cross(N_s);
			for (uint32_t l = 0; l < Q; l++) A[J * P + l] = c[l];
			A[J * P + J] = c[Q];
			for (uint32_t i = 0; i < H; i++) b[i * P + J] = c[Q + 1 + i];
			if (!S.B_avail) return;
			for (uint32_t k : Na_D) {
				double R_x = g[k] * (S.Ra_w ? S.Ra_w[k] : 1.0);
				if (R_x == 0.0) continue;
				for (uint32_t l = 0; l < Q; l++) A[J * P + l] -= R_x * S.Ra_F[l][k];
				A[J * P + J] -= R_x * g[k];
				for (uint32_t i = 0; i < H; i++) b[i * P + J] -= R_x * S.Ra_Y[i][k];
			}
		};
		variantRow(J1, X.N_s1, g1, W.Na_D1);
		variantRow(J2, X.N_s2, g2, W.Na_D2);
		/* The product row: its products with the fixed rows, both
		 * variants, itself and the phenotypes; the first of them, sum w g1
		 * g2, is also the entry of the two variants.  Unweighted, the
		 * product's pass gave those with the intercept and the variants
		 * and itself */
		double** T = W.Ra_T.data();
		double* d = W.Ra_d.data();
		if (S.Ra_w) {
			for (uint32_t k = 0; k < n; k++) W.Ra_pw[k] = p[k] * S.Ra_w[k];
			for (uint32_t l = 0; l < Q; l++) T[l] = S.Ra_Fw[l];
			T[Q] = (double*)C.colw(X.N_s1);
			T[Q + 1] = (double*)C.colw(X.N_s2);
			T[Q + 2] = W.Ra_pw;
			for (uint32_t i = 0; i < H; i++) T[Q + 3 + i] = S.Ra_Yw[i];
			multiDot(p, T, Q + 3 + H, n, d);
		} else {
			uint32_t K = 0;
			for (uint32_t l = 1; l < Q; l++) T[K++] = S.Ra_F[l];
			for (uint32_t i = 0; i < H; i++) T[K++] = S.Ra_Y[i];
			multiDot(p, T, K, n, d + 1);
			for (uint32_t i = H; i-- > 0;) d[Q + 3 + i] = d[Q + i];
			d[0] = Ra_ps[0];
			d[Q] = Ra_ps[1];
			d[Q + 1] = Ra_ps[2];
			d[Q + 2] = Ra_ps[3];
		}
		A[J2 * P + J1] = d[0];
		for (uint32_t l = 0; l < Q; l++) A[JP * P + l] = d[l];
		A[JP * P + J1] = d[Q];
		A[JP * P + J2] = d[Q + 1];
		A[JP * P + JP] = d[Q + 2];
		for (uint32_t i = 0; i < H; i++) b[i * P + JP] = d[Q + 3 + i];

		/* The rank decision (analyses/regr.h): a variant or the product
		 * that the rows before it explain leaves the product's term
		 * without an estimate, NA with the flag 1; a covariate explained
		 * by the rows before it is left out */
		const double R_tol = rankTolerance(P, N_fit);
		double* Ra_inv = W.Ra_inv.data();
		const uint32_t N_rank = rankInverse(A, P, R_tol, Ra_inv, W.Ba_red.data(), W.Ra_rwork.data());
		for (uint32_t i = 0; i < H; i++) Ra_rec[i * GXG_REC + 1] = N_rank + S.N_fixRed < P ? 1.0 : 0.0;
		if (W.Ba_red[J1] || W.Ba_red[J2] || W.Ba_red[JP]) return;
		/* Residual degrees of freedom n - (rank of the design); none left:
		 * NA */
		double R_df = N_fit > N_rank ? (double)(N_fit - N_rank) : KORVAN_NAN;
		for (uint32_t i = 0; i < H; i++) {
			double* R = Ra_rec + i * GXG_REC;
			const double* bi = b + i * P;
			double R_bb = 0.0, R_beta = 0.0;
			for (uint32_t j = 0; j < P; j++) {
				double R_s = 0.0;
				for (uint32_t l = 0; l < P; l++) R_s += Ra_inv[j * P + l] * bi[l];
				R_bb += R_s * bi[j];
				if (j == JP) R_beta = R_s;
			}
			putLinear(R, R_beta, Ra_inv[JP * P + JP], yy[i], R_bb, R_df, R_tol);
		}
		return;
	}

	/* Logistic: the design over the samples of the fit */
	double** Ra_rows = W.Ra_rows.data();
	double* const* Ra_y = S.Ra_Y;
	if (m == 0) {
		for (uint32_t j = 0; j < Q; j++) Ra_rows[j] = S.Ra_F[j];
		Ra_rows[J1] = (double*)g1;
		Ra_rows[J2] = (double*)g2;
		Ra_rows[JP] = p;
	} else {
		uint32_t t = 0, c = 0;
		for (uint32_t k = 0; k < n; k++) {
			if (t < m && W.Na_U[t] == k) { t++; continue; }
			for (uint32_t j = 0; j < Q; j++) W.Ra_sub[j][c] = S.Ra_F[j][k];
			W.Ra_sub[J1][c] = g1[k];
			W.Ra_sub[J2][c] = g2[k];
			W.Ra_sub[JP][c] = p[k];
			for (uint32_t i = 0; i < H; i++) W.Ra_ysub[i][c] = S.Ra_Y[i][k];
			c++;
		}
		for (uint32_t j = 0; j < P; j++) Ra_rows[j] = W.Ra_sub[j];
		Ra_y = W.Ra_ysub;
	}
	/* The rank decision on the design's cross-products over the samples
	 * of the fit (the fixed block from the cache when none is left out):
	 * a variant or the product that the rows before it explain gives NA,
	 * a covariate that the rows before it explain is left out */
	for (uint32_t j = m ? 0 : Q; j < P; j++) {
		multiDot(Ra_rows[j], Ra_rows, j + 1, N_fit, W.Ra_d.data());
		for (uint32_t l = 0; l <= j; l++) A[j * P + l] = W.Ra_d[l];
	}
	if (m == 0)
		for (uint32_t j = 0; j < Q; j++)
			for (uint32_t l = 0; l <= j; l++) A[j * P + l] = S.Ra_Aff[j * Q + l];
	const double R_tol = rankTolerance(P, N_fit);
	char* Ba_red = W.Ba_red.data();
	const uint32_t N_rank = rankInverse(A, P, R_tol, W.Ra_inv.data(), Ba_red, W.Ra_rwork.data());
	if (Ba_red[J1] || Ba_red[J2] || Ba_red[JP]) return;
	for (uint32_t j = 0, K = 0; j < P; j++)
		if (!Ba_red[j]) Ra_rows[K++] = Ra_rows[j];
	double* Ra_beta = W.Ra_beta.data();
	for (uint32_t i = 0; i < H; i++) {
		double* R = Ra_rec + i * GXG_REC;
		for (uint32_t j = 0; j < N_rank; j++) Ra_beta[j] = 0.0;
		bool B_conv;
		/* The information matrix of the last iteration is X diag(w) X';
		 * the product is the last kept row */
		R[1] = (double)nrFit(N_fit, N_rank, Ra_rows, Ra_y[i], Ra_beta, W.Ra_w.data(), 20, B_conv, NULL, NULL, A);
		putLogistic(R, A, N_rank, Ra_beta, R_tol, W);
	}
}

/*
 * Grouped logistic fits
 */

/* Counts of the cells (i, j), i, j >= 1, of two columns' levels into
 * Ra_cell[(i L + j) N_stat ...]: all samples, then (logistic) the cases of
 * every phenotype, by popcounts */
#define GXG_CELLSUMS(POPCNT)																\
	{																						\
		const xGxgStore& C = *S.Xp_store;													\
		const uint32_t L = GXG_LEV, N_w = C.N_words, K = C.N_stat;							\
		for (uint32_t i = 1; i <= C.Na_nlev[s1]; i++)										\
			for (uint32_t j = 1; j <= C.Na_nlev[s2]; j++) {									\
				const uint64_t* a = C.bits(s1, i);											\
				const uint64_t* b = C.bits(s2, j);											\
				double* T = Ra_cell + (size_t)(i * L + j) * K;								\
				uint32_t N_all = 0;															\
				for (uint32_t w = 0; w < N_w; w++) N_all += (uint32_t)POPCNT(a[w] & b[w]);	\
				T[0] = (double)N_all;														\
				for (uint32_t h = 0; !S.B_linear && h + 1 < K; h++) {						\
					const uint64_t* c = S.Na_case + (size_t)h * N_w;						\
					uint32_t N_c = 0;														\
					for (uint32_t w = 0; w < N_w; w++) N_c += (uint32_t)POPCNT(a[w] & b[w] & c[w]);	\
					T[1 + h] = (double)N_c;													\
				}																			\
			}																				\
	}

__attribute__((target("popcnt,bmi")))
static void cellSumsHw(const xGxgShare& S, uint32_t s1, uint32_t s2, double* Ra_cell)
GXG_CELLSUMS(__builtin_popcountll)

static void cellSumsSw(const xGxgShare& S, uint32_t s1, uint32_t s2, double* Ra_cell)
GXG_CELLSUMS(__builtin_popcountll)

/* sum_k a_k c_k of n doubles and n code bytes, four lanes summed in a
 * fixed order */
static double dotCodesBase(const double* a, const uint8_t* c, uint32_t n)
{
	double t[4] = { 0, 0, 0, 0 };
	uint32_t k = 0;
	for (; k + 4 <= n; k += 4)
		for (uint32_t l = 0; l < 4; l++) t[l] += a[k + l] * (double)c[k + l];
	double R_s = (t[0] + t[1]) + (t[2] + t[3]);
	for (; k < n; k++) R_s += a[k] * (double)c[k];
	return R_s;
}

__attribute__((target("avx2,fma")))
static double dotCodesAvx2(const double* a, const uint8_t* c, uint32_t n)
{
	__m256d s0 = _mm256_setzero_pd(), s1 = s0;
	uint32_t k = 0;
	for (; k + 8 <= n; k += 8) {
		__m128i v = _mm_loadl_epi64((const __m128i*)(c + k));
		__m256d x0 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(v));
		__m256d x1 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(v, 4)));
		s0 = _mm256_fmadd_pd(_mm256_loadu_pd(a + k), x0, s0);
		s1 = _mm256_fmadd_pd(_mm256_loadu_pd(a + k + 4), x1, s1);
	}
	double t[4];
	_mm256_storeu_pd(t, _mm256_add_pd(s0, s1));
	double R_s = (t[0] + t[1]) + (t[2] + t[3]);
	for (; k < n; k++) R_s += a[k] * (double)c[k];
	return R_s;
}

static double dotCodes(const double* a, const uint8_t* c, uint32_t n)
{
	static const bool B_avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
	return B_avx2 ? dotCodesAvx2(a, c, n) : dotCodesBase(a, c, n);
}

/* The filled value of a missing genotype of column s: 2 x the frequency on
 * every chromosome (on X a male's calls are coded 0/2 and a sample of
 * unknown sex is diploid; on Y the frequency is the males', so a sample
 * without a Y call takes the males' mean: a pair's fit keeps every sample,
 * and a Y column cannot stand in for sex) */
static inline double fillValue(const xGxgStore& C, uint32_t s)
{
	return C.Ra_fillF[s] * 2;
}

/* Solves I s = r for the 4 x 4 information matrix of a cell fit: Cholesky
 * when the matrix is clearly positive definite, else the eigen
 * pseudo-inverse that the per-sample fit always takes (a singular or
 * nearly singular matrix still gives its step) */
static void cellStep(const double* I, const double* r, double* Ra_s)
{
	double L[16];
	double R_max = 0.0;
	for (int j = 0; j < 4; j++) R_max = std::max(R_max, I[j * 4 + j]);
	for (int j = 0; j < 16; j++) L[j] = I[j];
	xCholRule X_rule;
	X_rule.R_abs = 1e-10 * R_max;
	if (R_max > 0.0 && cholRows(xRows(L, 4), 4, X_rule) == 4) {
		for (int i = 0; i < 4; i++) Ra_s[i] = r[i];
		cholForward(xRows(L, 4), 4, Ra_s);
		cholBackward(xRows(L, 4), 4, Ra_s);
		return;
	}
	double** Ra_S = _sseEmptySymMat(4);
	for (int j = 0; j < 4; j++)
		for (int l = 0; l <= j; l++) Ra_S[j][l] = I[j * 4 + l];
	double** Ra_inv = NULL;
	EDinverse(Ra_S, 4, &Ra_inv);
	for (int j = 0; j < 4; j++) {
		double e = 0.0;
		for (int l = 0; l < 4; l++) e += (l <= j ? Ra_inv[j][l] : Ra_inv[l][j]) * r[l];
		Ra_s[j] = e;
	}
	deallocMatrix(Ra_inv, 4, (void*)1);
	deallocMatrix(Ra_S, 4, (void*)1);
}

/* Newton-Raphson over N cells (design x: 4 values each, n_c samples, s_c
 * cases), the steps and the stopping rule of the per-sample fit: from
 * zeros until the sum of the absolute steps falls below 1e-6, a NaN step,
 * or 20 steps.  Ra_info: the information matrix of the last iteration;
 * returns the iteration count as the per-sample fit does */
static int cellFit(uint32_t N, const double* x, const double* Ra_n, const double* Ra_s, double* Ra_beta,
	double* Ra_info)
{
	for (int j = 0; j < 4; j++) Ra_beta[j] = 0.0;
	int k = 0;
	for (;;) {
		double r[4] = { 0, 0, 0, 0 }, st[4];
		for (int j = 0; j < 16; j++) Ra_info[j] = 0.0;
		for (uint32_t c = 0; c < N; c++) {
			const double* xc = x + 4 * c;
			double R_eta = Ra_beta[0] + Ra_beta[1] * xc[1] + Ra_beta[2] * xc[2] + Ra_beta[3] * xc[3];
			double R_mu = 1.0 / (1.0 + exp(-R_eta));
			double R_w = Ra_n[c] * R_mu * (1.0 - R_mu), R_r = Ra_s[c] - Ra_n[c] * R_mu;
			for (int j = 0; j < 4; j++) {
				r[j] += xc[j] * R_r;
				for (int l = 0; l <= j; l++) Ra_info[j * 4 + l] += R_w * xc[j] * xc[l];
			}
		}
		for (int j = 0; j < 4; j++)
			for (int l = 0; l < j; l++) Ra_info[l * 4 + j] = Ra_info[j * 4 + l];
		cellStep(Ra_info, r, st);
		double R_sum = 0.0;
		for (int j = 0; j < 4; j++) {
			Ra_beta[j] += st[j];
			R_sum += fabs(st[j]);
		}
		if (std::isnan(R_sum)) break;
		if (R_sum < 1e-6) break;
		if (++k == 20) break;
	}
	return k;
}

/* A pair without covariates from the table of its levels */
static void fitPairCells(const xGxgShare& S, xGxgWork& W, const xGxgPair& X, double* Ra_rec)
{
	const xGxgStore& C = *S.Xp_store;
	const uint32_t H = S.H, L = GXG_LEV, K = C.N_stat, s1 = X.N_s1, s2 = X.N_s2;
	const uint32_t L1 = C.Na_nlev[s1] + 1u, L2 = C.Na_nlev[s2] + 1u;
	double* Ra_cell = W.Ra_cell.data();
	static const bool B_hw = __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
	if (B_hw) cellSumsHw(S, s1, s2, Ra_cell);
	else cellSumsSw(S, s1, s2, Ra_cell);
	/* The cells with level 0 from the levels' own counts */
	const double* c1 = &C.Ra_levSum[(size_t)GXG_LEV * K * s1];
	const double* c2 = &C.Ra_levSum[(size_t)GXG_LEV * K * s2];
	for (uint32_t t = 0; t < (S.B_linear ? 1 : K); t++) {
		auto T = [&](uint32_t i, uint32_t j) -> double& { return Ra_cell[(size_t)(i * L + j) * K + t]; };
		double R_in = 0.0, R_tot = 0.0;
		for (uint32_t i = 1; i < L1; i++) {
			double R_row = 0.0;
			for (uint32_t j = 1; j < L2; j++) R_row += T(i, j);
			T(i, 0) = c1[i * K + t] - R_row;
			R_in += c1[i * K + t];
		}
		for (uint32_t j = 1; j < L2; j++) {
			double R_col = 0.0;
			for (uint32_t i = 1; i < L1; i++) R_col += T(i, j);
			T(0, j) = c2[j * K + t] - R_col;
			R_in += T(0, j);
		}
		for (uint32_t l = 0; l < L1; l++) R_tot += c1[l * K + t];
		T(0, 0) = R_tot - R_in;
	}
	/* The cells of the fit */
	const double* v1 = &C.Ra_lev[(size_t)GXG_LEV * s1];
	const double* v2 = &C.Ra_lev[(size_t)GXG_LEV * s2];
	const uint8_t* o1 = &C.Ba_levOut[(size_t)GXG_LEV * s1];
	const uint8_t* o2 = &C.Ba_levOut[(size_t)GXG_LEV * s2];
	uint32_t N_c = 0;
	double R_fit = 0.0, R_nz1 = 0.0, R_nz2 = 0.0, R_nzp = 0.0;
	for (uint32_t i = 0; i < L1; i++)
		for (uint32_t j = 0; j < L2; j++) {
			const double* T = Ra_cell + (size_t)(i * L + j) * K;
			if (T[0] == 0.0 || o1[i] || o2[j]) continue;
			double* x = &W.Ra_cx[4 * N_c];
			x[0] = 1.0; x[1] = v1[i]; x[2] = v2[j]; x[3] = v1[i] * v2[j];
			W.Ra_cp[N_c] = T;
			R_fit += T[0];
			if (x[1] != 0.0) R_nz1 += T[0];
			if (x[2] != 0.0) R_nz2 += T[0];
			if (x[3] != 0.0) R_nzp += T[0];
			N_c++;
		}
	if (R_fit == 0.0 || R_nz1 == 0.0 || R_nz2 == 0.0 || R_nzp == 0.0) return;
	const double* x = W.Ra_cx.data();
	double* A = W.Ra_A.data();

	if (S.B_linear) {
		cellCross(x, N_c, W, A);
		/* The phenotypes' sums: over every kept sample (the variants' from
		 * their levels), less the samples left out; with the product, the
		 * first variant's values times y over the second's codes, plus the
		 * second's filled genotypes (the product is 0 where a sample is
		 * left out) */
		const uint32_t n = S.n;
		const uint8_t* g1 = C.codes(s1);
		const uint8_t* g2 = C.codes(s2);
		const std::vector<uint32_t>& Na_m1 = C.Na_miss[s1];
		const std::vector<uint32_t>& Na_m2 = C.Na_miss[s2];
		if (W.N_gyVrt != X.N_v1) {
			for (uint32_t h = 0; h < H; h++) {
				double* gy = W.Ra_gy[h];
				const double* y = S.Ra_Y[h];
				for (uint32_t k = 0; k < n; k++) gy[k] = (double)g1[k] * y[k];
				if (!S.B_avail)
					for (uint32_t k : Na_m1) gy[k] = fillValue(C, s1) * y[k];
			}
			W.N_gyVrt = X.N_v1;
		}
		double* b = W.Ra_b.data();
		double* yy = W.Ra_yy.data();
		for (uint32_t h = 0; h < H; h++) {
			double* bh = b + 4 * h;
			bh[0] = S.Ra_Fy[h * S.Q];
			bh[1] = bh[2] = 0.0;
			for (uint32_t l = 1; l < L1; l++) bh[1] += v1[l] * c1[l * K + 1 + h];
			for (uint32_t l = 1; l < L2; l++) bh[2] += v2[l] * c2[l * K + 1 + h];
			bh[3] = dotCodes(W.Ra_gy[h], g2, n);
			if (!S.B_avail)
				for (uint32_t k : Na_m2) bh[3] += W.Ra_gy[h][k] * fillValue(C, s2);
			yy[h] = S.Ra_yy[h];
		}
		if (S.B_avail) {
			size_t t1 = 0, t2 = 0;
			for (uint32_t k : W.Na_U) {
				while (t1 < Na_m1.size() && Na_m1[t1] < k) t1++;
				while (t2 < Na_m2.size() && Na_m2[t2] < k) t2++;
				const double R_g1 = t1 < Na_m1.size() && Na_m1[t1] == k ? 0.0 : (double)g1[k];
				const double R_g2 = t2 < Na_m2.size() && Na_m2[t2] == k ? 0.0 : (double)g2[k];
				for (uint32_t h = 0; h < H; h++) {
					const double y = S.Ra_Y[h][k];
					b[4 * h] -= y;
					b[4 * h + 1] -= y * R_g1;
					b[4 * h + 2] -= y * R_g2;
					yy[h] -= y * y;
				}
			}
		}
		/* No covariates: any redundant row leaves the product without an
		 * estimate */
		const double R_tol = rankTolerance(4, (uint32_t)R_fit);
		double* Ra_inv = W.Ra_inv.data();
		const uint32_t N_rank = rankInverse(A, 4, R_tol, Ra_inv, W.Ba_red.data(), W.Ra_rwork.data());
		for (uint32_t h = 0; h < H; h++) Ra_rec[h * GXG_REC + 1] = N_rank < 4 ? 1.0 : 0.0;
		if (N_rank < 4) return;
		double R_df = R_fit > 4.0 ? R_fit - 4.0 : KORVAN_NAN;
		for (uint32_t h = 0; h < H; h++) {
			double* R = Ra_rec + h * GXG_REC;
			const double* bh = b + h * 4;
			double R_bb = 0.0, R_beta = 0.0;
			for (uint32_t j = 0; j < 4; j++) {
				double R_s = 0.0;
				for (uint32_t l = 0; l < 4; l++) R_s += Ra_inv[j * 4 + l] * bh[l];
				R_bb += R_s * bh[j];
				if (j == 3) R_beta = R_s;
			}
			putLinear(R, R_beta, Ra_inv[15], yy[h], R_bb, R_df, R_tol);
		}
		return;
	}

	/* The rank decision of the design over the cells: any redundant row
	 * (no covariates here) leaves the product without an estimate */
	cellCross(x, N_c, W, A);
	const double R_tol = rankTolerance(4, (uint32_t)R_fit);
	if (rankInverse(A, 4, R_tol, W.Ra_inv.data(), W.Ba_red.data(), W.Ra_rwork.data()) < 4) return;
	double* Ra_beta = W.Ra_beta.data();
	for (uint32_t c = 0; c < N_c; c++) W.Ra_cn[c] = W.Ra_cp[c][0];
	for (uint32_t h = 0; h < H; h++) {
		for (uint32_t c = 0; c < N_c; c++) W.Ra_cs[c] = W.Ra_cp[c][1 + h];
		double* R = Ra_rec + h * GXG_REC;
		R[1] = (double)cellFit(N_c, x, W.Ra_cn.data(), W.Ra_cs.data(), Ra_beta, A);
		putLogistic(R, A, 4, Ra_beta, R_tol, W);
	}
}

/* The columns of one variant of a pair as the tabular table writes them
 * after its gene: CHR, VARIANT, POS (NA when unknown) and ALT (<NA> when
 * none), each followed by a tab */
static void appendPairVariant(const xVariant& X, bool B_indel, std::string& T)
{
	char S_al[2] = { X.al2, 0 };
	const char* S_alt = B_indel ? X.S_indel2.c_str() : S_al;
	T += getChrName2(X.N_chr);
	T += '\t';
	T += X.S_name;
	T += '\t';
	if ((int)X.N_pos == -1) T += "NA";
	else appendInt(T, (int)X.N_pos);
	T += '\t';
	T += S_alt[0] ? S_alt : "<NA>";
	T += '\t';
}

/* Room for the numeric columns of a row: the count, the flag, three reals
 * and a p-value cell (pvalText), with their tabs */
static const size_t GXG_NUMROOM = 2 * 24 + 3 * NUMFMT_REAL + 64 + 8;

static inline char* putText(char* p, const std::string& S)
{
	memcpy(p, S.data(), S.size());
	return p + S.size();
}

/* The rows of pairs [x0, x1) as the tabular table writes them: per pair and
 * phenotype whose row the filters keep, each variant's gene and columns
 * (made once per column of the store), PHENO with several, the count, the
 * flag and BETA, SE, STAT, P, written in place */
__attribute__((noinline)) static void formatRows(const xGxgShare& S, uint32_t x0, uint32_t x1, std::string& T)
{
	const std::vector<std::string>& Sa_cols = S.Xp_store->Sa_cols;
	/* room for every row of the pairs first, the unused room cut off */
	size_t N_phe = 0;
	for (uint32_t i = 0; S.H > 1 && i < S.H; i++) N_phe += (*S.Xp_phe)[i].S_name.size() + 1;
	size_t N_room = 0;
	for (uint32_t x = x0; x < x1; x++) {
		const xGxgPair& X = S.Xa_pair[x];
		N_room += (Sa_cols[X.N_s1].size() + Sa_cols[X.N_s2].size() + (*S.Xp_gene)[X.N_g1].Sp_name->size() +
			(*S.Xp_gene)[X.N_g2].Sp_name->size() + 2 + GXG_NUMROOM) * S.H + N_phe;
	}
	T.resize(N_room);
	char* p0 = &T[0];
	char* p = p0;
	for (uint32_t x = x0; x < x1; x++) {
		const xGxgPair& X = S.Xa_pair[x];
		const std::string& S_g1 = *(*S.Xp_gene)[X.N_g1].Sp_name;
		const std::string& S_g2 = *(*S.Xp_gene)[X.N_g2].Sp_name;
		const std::string& S_c1 = Sa_cols[X.N_s1];
		const std::string& S_c2 = Sa_cols[X.N_s2];
		for (uint32_t i = 0; i < S.H; i++) {
			const double* R = S.Ra_res + ((size_t)x * S.H + i) * GXG_REC;
			if (!S.Xp_keep->keep(R[5])) continue;
			p = putText(p, S_g1);
			*p++ = '\t';
			p = putText(p, S_c1);
			p = putText(p, S_g2);
			*p++ = '\t';
			p = putText(p, S_c2);
			if (S.H > 1) { p = putText(p, (*S.Xp_phe)[i].S_name); *p++ = '\t'; }
			p = fmtUint(p, (unsigned)R[0]);
			*p++ = '\t';
			if (std::isnan(R[1]) || (int)R[1] == -1) { *p++ = 'N'; *p++ = 'A'; }
			else p = fmtInt(p, (int)R[1]);
			for (uint32_t l = 2; l < GXG_REC - 1; l++) { *p++ = '\t'; p = fmtRealNA(p, R[l]); }
			*p++ = '\t';
			p += pvalText(p, 64, R[GXG_REC - 1]);
			*p++ = '\n';
		}
	}
	T.resize((size_t)(p - p0));
}

/* Fits the pairs of chunks taken from the shared counter; the thread's own
 * work storage, each pair's values into its own records */
static void fitChunks(xGxgShare& S, xGxgWork& W)
{
	for (;;) {
		uint32_t c = S.N_next.fetch_add(1, std::memory_order_relaxed);
		if (c >= S.N_chunk) break;
		uint32_t e = std::min(S.N_pair, (c + 1) * GXG_CHUNK);
		for (uint32_t x = c * GXG_CHUNK; x < e; x++)
			fitPair(S, W, S.Xa_pair[x], S.Ra_res + (size_t)x * S.H * GXG_REC);
		if (S.Sa_text) formatRows(S, c * GXG_CHUNK, e, S.Sa_text[c]);
	}
}

static int thrGxg(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)Vp_data; (void)Vp_res;
	xGxgShare& S = *(xGxgShare*)Vp_shared;
	fitChunks(S, S.Xa_work[N_idx]);
	return 0;
}

} // namespace

void cRegrAnalysis::_gxg()
{
	static const char* S_fn = "cRegrAnalysis";
	const uint32_t n = N_anaSamp, Q = N_cov + 1, P = Q + 3, H = N_pheno;
	const uint32_t N_v = Cp_IO->sizeVariant();
	const bool B_avail = OPT_ENABLED(avail) != 0;
	/* genotype codes come from the matrix or, kept packed, from the blocks */
	const bool B_codes = Cp_IO->hasGenotypes();
	const bool B_dosage = !B_codes && Cp_IO->getDosage() != NULL;
	if (!B_codes && !B_dosage) __halt_format(S_fn, SYST_NULL_INPUT, "Genotype matrix");
	if (!Cp_anaGS) __halt_format(S_fn, CANT_OPT_W_SOMESTATE, "--gxg", "no gene definition");

	/* Genes in the map's order, each variant once */
	mGeneDef& Xm_def = Cp_anaGS->getGeneDef();
	std::vector<xGxgGene> Xa_gene;
	Xa_gene.reserve(Xm_def.size());
	std::map<std::string, uint32_t> Xm_idx;
	{
		std::vector<uint8_t> Ba_seen(N_v, 0);
		for (const auto& X_d : Xm_def) {
			xGxgGene X_g = { &X_d.first, {}, 0, 0 };
			for (uint32_t v : X_d.second)
				if (v < N_v && !Ba_seen[v]) { Ba_seen[v] = 1; X_g.Na_vrt.push_back(v); }
			for (uint32_t v : X_g.Na_vrt) Ba_seen[v] = 0;
			if (!X_g.Na_vrt.empty()) {
				X_g.N_min = *std::min_element(X_g.Na_vrt.begin(), X_g.Na_vrt.end());
				X_g.N_max = *std::max_element(X_g.Na_vrt.begin(), X_g.Na_vrt.end());
			}
			Xm_idx[X_d.first] = (uint32_t)Xa_gene.size();
			Xa_gene.push_back(std::move(X_g));
		}
	}
	/* Gene pairs of --gxglist: a line whose gene is not defined is skipped */
	std::vector<std::pair<uint32_t, uint32_t>> Xa_list;
	const bool B_list = OPTION()->isAssigned("gxglist");
	if (B_list) {
		cStrFile C_f(OPT_STRING(gxglist), "File contains gene pairs to test GxG");
		char S_buf[2048];
		while (C_f.gets(S_buf, sizeof(S_buf))) {
			std::string S_a, S_b;
			genePairNames(S_buf, S_a, S_b);
			auto X_a = Xm_idx.find(S_a), X_b = Xm_idx.find(S_b);
			if (X_a == Xm_idx.end() || X_b == Xm_idx.end()) continue;
			Xa_list.push_back({ std::min(X_a->second, X_b->second), std::max(X_a->second, X_b->second) });
		}
	}
	cGxgPairs C_pairs(Xa_gene, B_list ? &Xa_list : NULL, N_v);
	uint64_t N_genePairs = 0, N_total = 0;
	C_pairs.count(N_genePairs, N_total);
	__notice(1, NULL, "[%llu] variant pairs of [%llu] gene pairs will be tested\n",
		(unsigned long long)N_total, (unsigned long long)N_genePairs);
	if (N_total == 0)
		__halt_format(S_fn, CANT_OPT_W_SOMESTATE, "--gxg", "the gene definitions give no pair of variants");

	/* The table */
	const char* S_kind = B_linear ? "linear" : "logistic";
	std::vector<std::string> Sa_col = { "GENE1", "CHR1", "VARIANT1", "POS1", "ALT1",
		"GENE2", "CHR2", "VARIANT2", "POS2", "ALT2" };
	std::string S_types = "sssis" "sssis";
	if (H > 1) { Sa_col.push_back("PHENO"); S_types += 's'; }
	for (const char* S : { B_avail ? "NMISSING" : "NIMPUTED", B_linear ? "GINV" : "NITER",
		"BETA", "SE", "STAT", "P_REGR" })
		Sa_col.push_back(S);
	S_types += "uirrrp";
	std::string S_file = std::string(S_kind) + ".regr.res";
	cTableExporter C_out(S_file.c_str(), S_types.c_str(), "Result of regression analysis", 0, Sa_col);

	/* Weights, weighted fixed rows and their cross-products, ploidies */
	cVector& V_sw = Cp_IO->getSampWeight();
	std::vector<double> Ra_w;
	if (B_linear && V_sw.size()) {
		Ra_w.resize(n);
		for (uint32_t k = 0; k < n; k++) Ra_w[k] = V_sw.get()[Na_keep[k]];
	}
	double** Ra_Fw = Ra_X;
	double** Ra_Yw = Ra_Y;
	if (!Ra_w.empty()) {
		Ra_Fw = _sseMatrix(Q, n);
		Ra_Yw = _sseMatrix(H, n);
		for (uint32_t k = 0; k < n; k++) {
			for (uint32_t j = 0; j < Q; j++) Ra_Fw[j][k] = Ra_X[j][k] * Ra_w[k];
			for (uint32_t i = 0; i < H; i++) Ra_Yw[i][k] = Ra_Y[i][k] * Ra_w[k];
		}
	}
	std::vector<double> Ra_Aff((size_t)Q * Q), Ra_Fy((size_t)H * Q), Ra_yy(H);
	auto dot = [&](const double* a, double* b) { double R; multiDot(a, &b, 1, n, &R); return R; };
	/* the fixed block serves the logistic fits' rank decisions too */
	for (uint32_t j = 0; j < Q; j++)
		for (uint32_t l = 0; l <= j; l++) Ra_Aff[j * Q + l] = Ra_Aff[l * Q + j] = dot(Ra_Fw[j], Ra_X[l]);
	if (B_linear) {
		for (uint32_t i = 0; i < H; i++) {
			for (uint32_t j = 0; j < Q; j++) Ra_Fy[i * Q + j] = dot(Ra_Fw[j], Ra_Y[i]);
			Ra_yy[i] = dot(Ra_Yw[i], Ra_Y[i]);
		}
	}
	/* Frequencies are made before any pool job (their computation uses the
	 * pool) */
	const _xMaf* Xa_maf = B_dosage ? NULL : Cp_IO->getMAF();
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();

	/* The column store: as many columns as the memory allows, never more
	 * than the genes hold */
	xGxgStore X_st;
	{
		uint64_t N_distinct = 0;
		std::vector<uint8_t> Ba_any(N_v, 0);
		for (const xGxgGene& X_g : Xa_gene)
			for (uint32_t v : X_g.Na_vrt) if (!Ba_any[v]) { Ba_any[v] = 1; N_distinct++; }
		X_st.N_stride = (n + 7) & ~(size_t)7;
		size_t N_colBytes = X_st.N_stride * sizeof(double) * (Ra_w.empty() ? 1 : 2);
		uint64_t N_cap = GXG_STOREBYTES / N_colBytes;
		if (N_cap < 64) N_cap = 64;
		X_st.N_cap = (uint32_t)std::min<uint64_t>(N_cap, N_distinct);
	}
	X_st.N_used = 0;
	X_st.N_cross = Q + 1 + H;
	/* Fits without covariates (nor sample weights) of genotype codes are
	 * grouped by the pair's levels: the columns are bit rows */
	X_st.B_cells = N_cov == 0 && !B_dosage && (!B_linear || Ra_w.empty());
	X_st.N_stat = 1 + H;
	X_st.N_words = (n + 63) / 64;
	const size_t N_gBytes = X_st.B_cells ? 0 : X_st.N_stride * sizeof(double) * X_st.N_cap;
	const size_t N_bBytes = X_st.B_cells ? (size_t)(GXG_LEV - 1) * X_st.N_words * 8 * X_st.N_cap : 0;
	X_st.N_cstride = (n + 63) & ~(size_t)63;
	const size_t N_cBytes = X_st.B_cells && B_linear ? X_st.N_cstride * X_st.N_cap : 0;
	const size_t N_gwBytes = Ra_w.empty() ? 0 : N_gBytes;
	/* One mapping for every part (sizes are multiples of 64 bytes) */
	const size_t N_storeBytes = N_gBytes + N_gwBytes + N_bBytes + N_cBytes;
	char* Cp_store = (char*)mapBlock(N_storeBytes);
	X_st.Ra_g = N_gBytes ? (double*)Cp_store : NULL;
	X_st.Ra_gw = N_gwBytes ? (double*)(Cp_store + N_gBytes) : NULL;
	X_st.Na_bits = N_bBytes ? (uint64_t*)(Cp_store + N_gBytes + N_gwBytes) : NULL;
	X_st.Na_codes = N_cBytes ? (uint8_t*)(Cp_store + N_gBytes + N_gwBytes + N_bBytes) : NULL;
	if (B_linear) X_st.Ra_cross.assign((size_t)X_st.N_cross * X_st.N_cap, 0.0);
	X_st.Na_miss.resize(X_st.N_cap);
	X_st.Na_nz.assign(X_st.N_cap, 0);
	X_st.Na_slotOf.assign(N_v, -1);
	X_st.Na_vrtOf.assign(X_st.N_cap, 0);
	const bool B_rowText = C_out.getFormat() == TABLE_TABULAR;
	const bool B_indelCols = OPT_ENABLED(indel) != 0;
	if (B_rowText) X_st.Sa_cols.resize(X_st.N_cap);
	if (X_st.B_cells) {
		X_st.Na_nlev.assign(X_st.N_cap, 0);
		X_st.Ra_lev.assign((size_t)GXG_LEV * X_st.N_cap, 0.0);
		X_st.Ba_levOut.assign((size_t)GXG_LEV * X_st.N_cap, 0);
		X_st.Ra_levSum.assign((size_t)GXG_LEV * X_st.N_stat * X_st.N_cap, 0.0);
		X_st.Ra_fillF.assign(X_st.N_cap, 0.0);
	}
	/* Bit rows of the cases of every phenotype */
	std::vector<uint64_t> Na_case(X_st.B_cells && !B_linear ? (size_t)H * X_st.N_words : 0, 0);
	for (uint32_t h = 0; X_st.B_cells && !B_linear && h < H; h++)
		for (uint32_t k = 0; k < n; k++)
			if (Ra_Y[h][k] == 1.0) Na_case[(size_t)h * X_st.N_words + k / 64] |= 1ULL << (k % 64);
	float** Fa_dsg = Cp_IO->getDosage();
	double** Ra_imp = B_dosage ? Cp_IO->getImputeGeno() : NULL;

	/* One column: codes (missing ones filled with 2 x frequency, or 0
	 * and listed under --avail) or dosages (-9 is 0, listed under
	 * --avail), then its products with the fixed rows */
	/* Targets of a column's products, one list per thread: the fixed rows,
	 * the column's own weighted values (set per column), the phenotypes */
	const int N_blocks = std::max(1, WORKER()->getThreadCount());
	std::vector<std::vector<double*>> Ra_crossTs(B_linear ? N_blocks : 0);
	for (std::vector<double*>& Ra_crossT : Ra_crossTs) {
		Ra_crossT.assign(X_st.N_cross, NULL);
		for (uint32_t l = 0; l < Q; l++) Ra_crossT[l] = Ra_Fw[l];
		for (uint32_t i = 0; i < H; i++) Ra_crossT[Q + 1 + i] = Ra_Yw[i];
	}
	auto makeColumn = [&](int N_idx, uint32_t s, uint32_t v, const uint8_t* Na_codes) {
		if (B_rowText) {
			X_st.Sa_cols[s].clear();
			appendPairVariant(Xa_v[v], B_indelCols, X_st.Sa_cols[s]);
		}
		std::vector<uint32_t>& Na_m = X_st.Na_miss[s];
		Na_m.clear();
		if (X_st.B_cells) {
			/* Levels by value (0 is level 0); a sample left out by --avail
			 * has a level of its own */
			const double R_f = Xa_maf[v].R_allMaf;
			double* Ra_v = &X_st.Ra_lev[(size_t)GXG_LEV * s];
			uint8_t* Ba_o = &X_st.Ba_levOut[(size_t)GXG_LEV * s];
			const uint32_t K = X_st.N_stat;
			double* Na_c = &X_st.Ra_levSum[(size_t)GXG_LEV * K * s];
			uint64_t* Na_b = X_st.Na_bits + (size_t)(GXG_LEV - 1) * X_st.N_words * s;
			memset(Na_b, 0, (size_t)(GXG_LEV - 1) * X_st.N_words * 8);
			for (uint32_t t = 0; t < GXG_LEV * K; t++) Na_c[t] = 0.0;
			for (uint32_t l = 0; l < GXG_LEV; l++) { Ra_v[l] = 0.0; Ba_o[l] = 0; }
			uint32_t N_lev = 0;
			int N_out = -1;
			/* The level of a value, a new one the first time */
			auto levelOf = [&](double d) -> uint32_t {
				if (d == 0.0) return 0;
				uint32_t l = 1;
				for (; l <= N_lev && (Ba_o[l] || Ra_v[l] != d); l++) {}
				if (l > N_lev) {
					if (N_lev + 1 >= GXG_LEV)
						__halt(S_fn, "SYSERR: more genotype levels than expected in variant [%s]",
							Xa_v[v].S_name.c_str());
					Ra_v[l] = d;
					N_lev = l;
				}
				return l;
			};
			uint32_t Na_lut[3] = { 0, GXG_LEV, GXG_LEV };	/* levels of the codes 1 and 2 */
			for (uint32_t k = 0; k < n; k++) {
				uint8_t c = Na_codes[Na_keep[k]];
				uint32_t l;
				if (c < 3) {
					l = Na_lut[c];
					if (l == GXG_LEV) l = Na_lut[c] = levelOf((double)c);
				} else if (B_avail) {
					Na_m.push_back(k);
					if (N_out < 0) { N_out = (int)++N_lev; Ba_o[N_out] = 1; }
					l = (uint32_t)N_out;
				} else {
					Na_m.push_back(k);
					l = levelOf(R_f * 2);
				}
				if (l) Na_b[(size_t)(l - 1) * X_st.N_words + k / 64] |= 1ULL << (k % 64);
				double* Na_l = Na_c + l * K;
				Na_l[0] += 1.0;
				for (uint32_t h = 0; h < H; h++) {
					double y = Ra_Y[h][k];
					Na_l[1 + h] += B_linear ? y : (double)(y == 1.0);
				}
			}
			X_st.Na_nlev[s] = (uint8_t)N_lev;
			X_st.Ra_fillF[s] = R_f;
			if (X_st.Na_codes) {
				uint8_t* Na_g = X_st.Na_codes + X_st.N_cstride * s;
				for (uint32_t k = 0; k < n; k++) {
					uint8_t c = Na_codes[Na_keep[k]];
					Na_g[k] = c == KORVAN_MISGENO ? 0 : c;
				}
			}
			return;
		}
		double* g = X_st.Ra_g + X_st.N_stride * s;
		uint32_t N_nz = 0;
		if (B_dosage) {
			for (uint32_t k = 0; k < n; k++) {
				uint32_t r = Na_keep[k];
				double d = Ra_imp ? Ra_imp[v][r] : (double)Fa_dsg[r][v];
				if (d == -9.0) {
					if (B_avail) Na_m.push_back(k);
					d = 0.0;
				}
				g[k] = d;
				N_nz += d != 0.0;
			}
		} else {
			const double R_f = Xa_maf[v].R_allMaf;
			for (uint32_t k = 0; k < n; k++) {
				uint8_t c = Na_codes[Na_keep[k]];
				double d = (double)c;
				if (c == KORVAN_MISGENO) {
					Na_m.push_back(k);
					d = B_avail ? 0.0 : R_f * 2;
				}
				g[k] = d;
				N_nz += d != 0.0;
			}
		}
		X_st.Na_nz[s] = N_nz;
		double* gw = g;
		if (X_st.Ra_gw) {
			gw = X_st.Ra_gw + X_st.N_stride * s;
			for (uint32_t k = 0; k < n; k++) gw[k] = g[k] * Ra_w[k];
		}
		if (B_linear) {
			std::vector<double*>& Ra_crossT = Ra_crossTs[N_idx < N_blocks ? N_idx : 0];
			Ra_crossT[Q] = gw;
			multiDot(g, Ra_crossT.data(), X_st.N_cross, n, &X_st.Ra_cross[(size_t)X_st.N_cross * s]);
		}
	};
	/* New columns of a batch, by variant index, on the pool (each column
	 * is its own slot's): the codes of consecutive variants come in one
	 * tile of the thread's block */
	std::vector<uint32_t> Na_new;
	std::vector<cVariantBlock*> Ca_block(N_blocks, NULL);
	std::function<void(int, uint32_t, uint32_t)> H_cols = [&](int N_idx, uint32_t x0, uint32_t x1) {
		cVariantBlock*& Cp_block = Ca_block[N_idx < N_blocks ? N_idx : 0];
		if (!B_dosage && !Cp_block) Cp_block = new cVariantBlock(Cp_IO, KORVAN_VBLOCK);
		for (uint32_t x = x0; x < x1;) {
			/* A tile of the variants from this one to the range's last, at
			 * most a block's */
			uint32_t v0 = Na_new[x];
			uint32_t nb = std::min(std::min(N_v - v0, KORVAN_VBLOCK), Na_new[x1 - 1] - v0 + 1);
			if (Cp_block) Cp_block->load(v0, nb);
			for (; x < x1 && Na_new[x] < v0 + nb; x++) {
				uint32_t v = Na_new[x];
				makeColumn(N_idx, (uint32_t)X_st.Na_slotOf[v], v, Cp_block ? Cp_block->codes(v - v0) : NULL);
			}
		}
	};
	auto makeColumns = [&]() {
		std::sort(Na_new.begin(), Na_new.end());
		if (usePool())
			runRanges((uint32_t)Na_new.size(), [](int N_idx, uint32_t x0, uint32_t x1, void* Vp) {
				(*(std::function<void(int, uint32_t, uint32_t)>*)Vp)(N_idx, x0, x1);
			}, &H_cols);
		else
			H_cols(0, 0, (uint32_t)Na_new.size());
		Na_new.clear();
	};

	/* Work storage of every thread */
	const bool B_pool = usePool();
	int N_thr = B_pool ? WORKER()->getThreadCount() : 1;
	if (N_thr < 1) N_thr = 1;
	std::vector<xGxgWork> Xa_work(N_thr);
	for (xGxgWork& W : Xa_work) {
		W.P = P; W.H = H;
		W.Ra_gy = NULL;
		W.N_gyVrt = (uint32_t)-1;
		W.Ra_p = _sseEmptyVec(n);
		W.Ra_pw = _sseEmptyVec(n);
		W.Ra_sub = !B_linear && B_avail ? _sseEmptyMatrix(P, n) : NULL;
		W.Ra_ysub = !B_linear && B_avail ? _sseEmptyMatrix(H, n) : NULL;
		W.Ra_rows.resize(P);
		W.Na_U.reserve(n); W.Na_D1.reserve(n); W.Na_D2.reserve(n);
		W.Ra_A.assign((size_t)P * P, 0.0);
		W.Ra_Arow.resize(P);
		for (uint32_t j = 0; j < P; j++) W.Ra_Arow[j] = &W.Ra_A[(size_t)j * P];
		W.Ra_b.assign((size_t)H * P, 0.0);
		W.Ra_yy.assign(H, 0.0);
		W.Ra_d.assign(Q + 3 + H, 0.0);
		W.Ra_T.resize(Q + 3 + H);
		W.Ra_beta.assign(P, 0.0);
		W.Ra_w.assign(n, 0.0);
		W.Ra_inv.assign((size_t)P * P, 0.0);
		W.Ra_rwork.assign((size_t)P * (P + 1), 0.0);
		W.Ba_red.assign(2 * (size_t)P, 0);
		if (X_st.B_cells) {
			W.Ra_cell.assign((size_t)X_st.N_stat * GXG_LEV * GXG_LEV, 0.0);
			W.Ra_cp.assign(GXG_LEV * GXG_LEV, NULL);
			W.Ra_gy = B_linear ? _sseEmptyMatrix(H, n) : NULL;
			W.Ra_cx.assign(4 * GXG_LEV * GXG_LEV, 0.0);
			W.Ra_cn.assign(GXG_LEV * GXG_LEV, 0.0);
			W.Ra_cs.assign(GXG_LEV * GXG_LEV, 0.0);
		}
	}

	xGxgShare S;
	S.N_chunk = S.N_pass = 0;
	S.Xp_store = &X_st;
	S.n = n; S.Q = Q; S.H = H;
	S.N_fixRed = N_covRed;
	S.B_linear = B_linear; S.B_avail = B_avail ? 1 : 0;
	S.Ra_F = Ra_X; S.Ra_Fw = Ra_Fw; S.Ra_Y = Ra_Y; S.Ra_Yw = Ra_Yw;
	S.Ra_w = Ra_w.empty() ? NULL : Ra_w.data();
	S.Ra_Aff = Ra_Aff.data(); S.Ra_Fy = Ra_Fy.data(); S.Ra_yy = Ra_yy.data();
	S.Na_case = Na_case.data();
	S.Xa_work = Xa_work.data();
	/* A tabular table gets its rows from the threads */
	std::vector<std::string> Sa_text(C_out.getFormat() == TABLE_TABULAR ? (GXG_BATCH + GXG_CHUNK - 1) / GXG_CHUNK : 0);
	S.Sa_text = Sa_text.empty() ? NULL : Sa_text.data();
	S.Xp_gene = &Xa_gene;
	S.Xp_vrt = &Xa_v;
	S.Xp_phe = &Cp_IO->getPhenoInfo();
	S.B_indel = OPT_ENABLED(indel) ? 1 : 0;

	std::vector<xGxgPair> Xa_batch;
	Xa_batch.reserve(GXG_BATCH);
	std::vector<double> Ra_res((size_t)GXG_BATCH * H * GXG_REC);
	std::vector<_xPheno>& Xa_phe = Cp_IO->getPhenoInfo();
	const bool B_indel = OPT_ENABLED(indel) != 0;
	const bool B_adjust = OPT_ENABLED(adjust) != 0;
	const xRowFilter X_keep;
	S.Xp_keep = &X_keep;
	/* --adjust: each pair's names and its statistic per phenotype */
	std::vector<std::vector<double>> Ra_adj(B_adjust ? H : 0);
	std::vector<std::array<uint32_t, 4>> Na_adjId;

	auto putVariant = [&](uint32_t g, uint32_t v) {
		xVariant& X = Xa_v[v];
		char S_al[2] = { X.al2, 0 };
		const char* S_alt = B_indel ? X.S_indel2.c_str() : S_al;
		C_out.put(5, Xa_gene[g].Sp_name->c_str(), getChrName2(X.N_chr), X.S_name.c_str(), (int)X.N_pos,
			S_alt[0] ? S_alt : "<NA>");
	};

	uint64_t N_done = 0;
	xGxgPair X_p;
	for (;;) {
		/* Form a batch; a full store is emptied before a batch, never
		 * within one */
		Xa_batch.clear();
		while (Xa_batch.size() < GXG_BATCH && C_pairs.peek(X_p)) {
			uint32_t N_need = (X_st.Na_slotOf[X_p.N_v1] < 0) + (X_st.Na_slotOf[X_p.N_v2] < 0);
			if (X_st.N_used + N_need > X_st.N_cap) {
				if (!Xa_batch.empty()) break;
				X_st.clear();
			}
			for (uint32_t v : { X_p.N_v1, X_p.N_v2 })
				if (X_st.Na_slotOf[v] < 0) {
					X_st.Na_slotOf[v] = (int32_t)X_st.N_used;
					X_st.Na_vrtOf[X_st.N_used++] = v;
					Na_new.push_back(v);
				}
			X_p.N_s1 = (uint32_t)X_st.Na_slotOf[X_p.N_v1];
			X_p.N_s2 = (uint32_t)X_st.Na_slotOf[X_p.N_v2];
			Xa_batch.push_back(X_p);
			C_pairs.pop();
		}
		if (Xa_batch.empty()) break;
		makeColumns();

		/* Fit the batch */
		S.Xa_pair = Xa_batch.data();
		S.N_pair = (uint32_t)Xa_batch.size();
		S.N_chunk = (S.N_pair + GXG_CHUNK - 1) / GXG_CHUNK;
		S.N_next.store(0);
		S.Ra_res = Ra_res.data();
		if (usePool(S.N_chunk, 2))
			WORKER()->run(thrGxg, distStrided, &S, NULL, 2 * sizeof(uint32_t));
		else
			fitChunks(S, Xa_work[0]);

		/* Its rows, pair by pair, each pair's phenotypes in order */
		if (S.Sa_text)
			for (uint32_t c = 0; c < S.N_chunk; c++) C_out.putTabular(Sa_text[c]);
		for (uint32_t x = 0; x < S.N_pair; x++) {
			const xGxgPair& X = Xa_batch[x];
			if (B_adjust) Na_adjId.push_back({ X.N_g1, X.N_v1, X.N_g2, X.N_v2 });
			for (uint32_t i = 0; i < H; i++) {
				const double* R = &Ra_res[((size_t)x * H + i) * GXG_REC];
				bool B_row = X_keep.keep(R[5]);
				if (B_adjust) Ra_adj[i].push_back(B_row ? regrAdjustStat(R[4], R[5], B_linear) : KORVAN_NAN);
				if (!B_row || S.Sa_text) continue;
				putVariant(X.N_g1, X.N_v1);
				putVariant(X.N_g2, X.N_v2);
				if (H > 1) C_out.put(1, Xa_phe[i].S_name.c_str());
				C_out.put(6, (unsigned)R[0], std::isnan(R[1]) ? -1 : (int)R[1], R[2], R[3], R[4], R[5]);
				C_out.next();
			}
		}
		N_done += S.N_pair;
		__notice(0, NULL, "[%llu/%llu] variant pairs tested...\r", (unsigned long long)N_done,
			(unsigned long long)N_total);
	}
	__notice(1, NULL, "%llu/%llu variant pairs tested...\n", (unsigned long long)N_done,
		(unsigned long long)N_total);

	/* Multiple-testing tables, one per phenotype; a pair whose row was left
	 * out counts as not tested */
	for (uint32_t i = 0; i < Ra_adj.size(); i++) {
		std::string S_sfx = std::string(S_kind) + ".regr.";
		if (H > 1) {
			assertSafeNameComponent(S_fn, "Phenotype name", Xa_phe[i].S_name.c_str(), "--adjust");
			S_sfx += Xa_phe[i].S_name + ".";
		}
		S_sfx += "adjust.res";
		multcompRows(Ra_adj[i].data(), Ra_adj[i].size(), S_sfx, { "GENE1", "VARIANT1", "GENE2", "VARIANT2" },
			"ssss", [&](cTableExporter& C_t, uint64_t N_i) {
				const std::array<uint32_t, 4>& N = Na_adjId[N_i];
				C_t.put(4, Xa_gene[N[0]].Sp_name->c_str(), Xa_v[N[1]].S_name.c_str(),
					Xa_gene[N[2]].Sp_name->c_str(), Xa_v[N[3]].S_name.c_str());
			});
	}

	for (xGxgWork& W : Xa_work) {
		free(W.Ra_p);
		free(W.Ra_pw);
		if (W.Ra_sub) deallocMatrix(W.Ra_sub, P, (void*)1);
		if (W.Ra_ysub) deallocMatrix(W.Ra_ysub, H, (void*)1);
		if (W.Ra_gy) deallocMatrix(W.Ra_gy, H, (void*)1);
	}
	for (cVariantBlock* Cp_b : Ca_block) delete Cp_b;
	unmapBlock(Cp_store, N_storeBytes);
	if (Ra_Fw != Ra_X) deallocMatrix(Ra_Fw, Q, (void*)1);
	if (Ra_Yw != Ra_Y) deallocMatrix(Ra_Yw, H, (void*)1);
}

} // namespace PRAXEL
