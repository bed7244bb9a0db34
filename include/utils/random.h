// Random numbers: the process-wide 32-bit Mersenne Twister (MT19937) and
// the binomial and beta draws built on it.
//
// The generator state is process-wide and shared by every thread; each draw
// takes a lock, so concurrent draws are safe (the interleaving between
// threads is not reproducible, the sequence itself is).  The set-up values
// of genBinomial/genBeta are cached per thread.
#ifndef KORVAN_UTILS_RANDOM_H
#define KORVAN_UTILS_RANDOM_H

#include <cstdint>

namespace PRAXEL {

class cKorvanRandom
{
	static cKorvanRandom* Cp_inst;
	cKorvanRandom() {}
public:
	virtual ~cKorvanRandom() {}
	static cKorvanRandom*	getInstance();
	static void				release();

	/* Seeds the state with the low 32 bits of N_seed */
	static void		changeSeed(uint64_t N_seed);
	static void		init_genrand(uint64_t N_seed) { changeSeed(N_seed); }
	static uint32_t	genrand_int32();

	static uint32_t	getInt()		{ return genrand_int32(); }
	static int32_t	genrand_int31()	{ return (int32_t)(genrand_int32() >> 1); }
	/* [0,1] */
	static double	getDouble()		{ return genrand_int32() * (1.0 / 4294967295.0); }
	static double	genrand_real1()	{ return getDouble(); }
	static float	getFloat()		{ return (float)getDouble(); }
	/* [0,1) */
	static double	genrand_real2()	{ return genrand_int32() * (1.0 / 4294967296.0); }
	/* (0,1) */
	static double	genrand_real3()	{ return ((double)genrand_int32() + 0.5) * (1.0 / 4294967296.0); }
};

/* Gives the calling thread an MT19937 stream of its own, seeded with N_seed:
 * until clearThreadStream() its draws of the program's generator come from
 * that stream without a lock, so a computation seeded per piece of work draws
 * the same numbers whichever thread runs it */
void		setThreadStream(uint32_t N_seed);
void		clearThreadStream();
/* Uniform on [0,1] from the program's generator */
double		qzUnifrand();
/* Integer 0..N_max-1 from the program's generator (N_max >= 1) */
uint32_t	qzAdvrand(uint32_t N_max);
/* Uniform between a and b from the system library's rand() */
double		randInRange(double R_a, double R_b);
/* Binomial count for n trials with success probability p (NaN when invalid) */
double		genBinomial(double R_n, double R_p);
/* Beta variate with shapes a and b */
double		genBeta(double R_a, double R_b);

} // namespace PRAXEL

#endif
