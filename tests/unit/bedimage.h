// A seeded variant-major .bed image for the tests of the genotype reader
// and the tables: per variant a frequency p of the fifth-column allele
// (0 to 99%), each genotype two draws of it, then a draw that makes it
// missing with N_missPct% chance; a hook may replace any field.
#ifndef KORVAN_TESTS_BEDIMAGE_H
#define KORVAN_TESTS_BEDIMAGE_H

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

/* H_field(v, s, e) returns the two-bit field of sample s at variant v
 * given the drawn one e (00 two copies, 10 one, 11 none, 01 missing) */
inline std::vector<uint8_t> randomBedImage(uint32_t S, uint32_t V, std::mt19937& H_rng, uint32_t N_missPct,
	const std::function<uint32_t(uint32_t, uint32_t, uint32_t)>& H_field = nullptr)
{
	size_t N_blk = (S + 3) / 4;
	std::vector<uint8_t> Na_bed(3 + N_blk * V, 0);
	Na_bed[0] = 0x6C; Na_bed[1] = 0x1B; Na_bed[2] = 1;
	for (uint32_t v = 0; v < V; v++) {
		uint32_t N_p = H_rng() % 100;
		for (uint32_t s = 0; s < S; s++) {
			uint32_t a = (H_rng() % 100 < N_p) + (H_rng() % 100 < N_p);
			uint32_t e = H_rng() % 100 < N_missPct ? 1 : a == 2 ? 0 : a == 1 ? 2 : 3;
			if (H_field) e = H_field(v, s, e);
			Na_bed[3 + N_blk * v + s / 4] |= (uint8_t)(e << (2 * (s % 4)));
		}
	}
	return Na_bed;
}

#endif
