// The transmission table of the pedigree simulator: every pair of parental
// genotypes with the allele each parent passes on (uniform draws below and
// above 1/2), and the refusal of a parental value outside 0..2.
#include <gtest/gtest.h>

#include "input/sim.h"

using namespace PRAXEL;

TEST(SimTransmit, TableOfParentalGenotypes)
{
	/* (father, mother, u1, u2, child) */
	const struct { int f, m; double u1, u2; int c; } Xa[] = {
		{ 0, 0, 0.1, 0.1, 0 }, { 0, 0, 0.9, 0.9, 0 },
		{ 2, 2, 0.1, 0.9, 2 }, { 2, 0, 0.1, 0.1, 1 }, { 0, 2, 0.9, 0.9, 1 },
		/* a heterozygous parent passes the counted allele when its draw is
		 * below 1/2 */
		{ 1, 0, 0.2, 0.2, 1 }, { 1, 0, 0.7, 0.2, 0 }, { 0, 1, 0.7, 0.2, 1 }, { 0, 1, 0.2, 0.7, 0 },
		{ 1, 1, 0.2, 0.2, 2 }, { 1, 1, 0.2, 0.7, 1 }, { 1, 1, 0.7, 0.2, 1 }, { 1, 1, 0.7, 0.7, 0 },
		{ 1, 2, 0.7, 0.7, 1 }, { 1, 2, 0.2, 0.7, 2 }, { 2, 1, 0.7, 0.7, 1 }, { 2, 1, 0.7, 0.2, 2 },
		{ -9, 0, 0.1, 0.1, -1 }, { 1, 3, 0.1, 0.1, -1 },
	};
	for (auto& X : Xa)
		EXPECT_EQ(transmit(X.f, X.m, X.u1, X.u2), X.c) << X.f << " x " << X.m << " (" << X.u1 << ", " << X.u2 << ")";
}
