// Row sums over tables of byte codes: the inner step of products with
// 2-bit genotype fields, where each byte of a row holds the fields of four
// items and picks one of 256 precomputed table rows of that quad of items
// (every sum of their four rows weighted by their fields' values).
#ifndef KORVAN_UTILS_BYTESUM_H
#define KORVAN_UTILS_BYTESUM_H

#include <cstddef>
#include <cstdint>

namespace PRAXEL {

/* For each of N_rows rows q: Ra_acc[q][N_off, N_off + N_w) += the table
 * rows picked by bytes [0, N_nq) from Na_b + q N_stride on, the table of
 * byte j being the 256 rows of N_w values at Ra_tab + 256 j N_w.  Every
 * value is one running sum in byte order, so the bits are the same
 * whatever the kernel (plain or AVX2, as the products choose: gemmKind) and however many rows one call takes */
void	byteSumRows(const uint8_t* Na_b, size_t N_stride, uint32_t N_rows, uint32_t N_nq, const double* Ra_tab,
			uint32_t N_w, double* const* Ra_acc, uint32_t N_off);

/* The 16 rows of N_w values of a pair's table from its two items' rows
 * (null: an item past the last; N_c of the values, the rest zero) and the
 * values of their four fields: row f1 + 4 f2 is (v1[f1] x1) + (v2[f2] x2),
 * the products and the sum rounded as written */
void	pairTable(const double* Ra_x1, const double Ra_v1[4], const double* Ra_x2, const double Ra_v2[4],
			uint32_t N_c, uint32_t N_w, double* Ra_tab);

/* The 256 rows of a quad's table from the 16 rows of its two pairs (the
 * low and the high half of a byte): row c is lo[c & 15] + hi[c >> 4] */
void	byteTable(const double* Ra_lo, const double* Ra_hi, uint32_t N_w, double* Ra_tab);

} // namespace PRAXEL

#endif
