// Multivariate normal and t probabilities: Genz's MVTDST method.
//
// Routines keep the published names, argument order and arithmetic (1-based
// indexing is kept in the comments' formulas and mapped to 0-based arrays
// with explicit -1 offsets).  What the published package keeps in SAVE and
// COMMON blocks lives in the caller's xMvtState, so calls never share state;
// the lattice tables are read-only.  Uniform numbers come from the
// program-wide generator.
#include "utils/mvnorm.h"
#include "utils/random.h"
#include "utils/message.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

namespace PRAXEL {

namespace {

/* The lattice rules: Na_korobovPrime[28] and Na_korobovGen[28][99] */
#include "korobov.inc"

const int	PLIM	= 28;	/* number of lattice rules */
const int	KLIM	= 100;	/* dimensions covered by the generator table */
const int	MINSMP	= 8;	/* randomised rules per pass */
const int	NLIM	= 1000;	/* largest number of variables */

inline void mvsswp(double& X, double& Y) { double T = X; X = Y; Y = T; }

} // namespace

/*
 * Special functions
 */

/* Standard normal distribution function, accurate to 1e-15 (Schonfelder's
 * Chebyshev expansion, 25 terms used) */
double mvphi_(double* Z)
{
	static const double A[25] = {
		6.10143081923200417926465815756e-1,
		-4.34841272712577471828182820888e-1,
		1.76351193643605501125840298123e-1,
		-6.0710795609249414860051215825e-2,
		1.7712068995694114486147141191e-2,
		-4.321119385567293818599864968e-3,
		8.54216676887098678819832055e-4,
		-1.27155090609162742628893940e-4,
		1.1248167243671189468847072e-5,
		3.13063885421820972630152e-7,
		-2.70988068537762022009086e-7,
		3.0737622701407688440959e-8,
		2.515620384817622937314e-9,
		-1.028929921320319127590e-9,
		2.9944052119949939363e-11,
		2.6051789687266936290e-11,
		-2.634839924171969386e-12,
		-6.43404509890636443e-13,
		1.12457401801663447e-13,
		1.7281533389986098e-14,
		-4.264101694942375e-15,
		-5.45371977880191e-16,
		1.58697607761671e-16,
		2.0899837844334e-17,
		-5.900526869409e-18,
	};
	const double RTWO = 1.414213562373095048801688724209;
	double XA = std::fabs(*Z) / RTWO, P;
	if (XA > 100) P = 0;
	else {
		double T = (8 * XA - 30) / (4 * XA + 15);
		double BM = 0, B = 0, BP = 0;
		for (int I = 24; I >= 0; I--) {
			BP = B;
			B = BM;
			BM = T * B - BP + A[I];
		}
		P = std::exp(-XA * XA) * (BM - BP) / 4;
	}
	if (*Z > 0) P = 1 - P;
	return P;
}

/* Normal quantile, Wichura's AS 241 (PPND16); -9 and 9 at 0 and 1 */
double mvphnv_(double* Pp)
{
	const double SPLIT1 = 0.425, SPLIT2 = 5, CONST1 = 0.180625, CONST2 = 1.6;
	const double
		A0 = 3.3871328727963666080e0, A1 = 1.3314166789178437745e+2,
		A2 = 1.9715909503065514427e+3, A3 = 1.3731693765509461125e+4,
		A4 = 4.5921953931549871457e+4, A5 = 6.7265770927008700853e+4,
		A6 = 3.3430575583588128105e+4, A7 = 2.5090809287301226727e+3,
		B1 = 4.2313330701600911252e+1, B2 = 6.8718700749205790830e+2,
		B3 = 5.3941960214247511077e+3, B4 = 2.1213794301586595867e+4,
		B5 = 3.9307895800092710610e+4, B6 = 2.8729085735721942674e+4,
		B7 = 5.2264952788528545610e+3;
	const double
		C0 = 1.42343711074968357734e0, C1 = 4.63033784615654529590e0,
		C2 = 5.76949722146069140550e0, C3 = 3.64784832476320460504e0,
		C4 = 1.27045825245236838258e0, C5 = 2.41780725177450611770e-1,
		C6 = 2.27238449892691845833e-2, C7 = 7.74545014278341407640e-4,
		D1 = 2.05319162663775882187e0, D2 = 1.67638483018380384940e0,
		D3 = 6.89767334985100004550e-1, D4 = 1.48103976427480074590e-1,
		D5 = 1.51986665636164571966e-2, D6 = 5.47593808499534494600e-4,
		D7 = 1.05075007164441684324e-9;
	const double
		E0 = 6.65790464350110377720e0, E1 = 5.46378491116411436990e0,
		E2 = 1.78482653991729133580e0, E3 = 2.96560571828504891230e-1,
		E4 = 2.65321895265761230930e-2, E5 = 1.24266094738807843860e-3,
		E6 = 2.71155556874348757815e-5, E7 = 2.01033439929228813265e-7,
		F1 = 5.99832206555887937690e-1, F2 = 1.36929880922735805310e-1,
		F3 = 1.48753612908506148525e-2, F4 = 7.86869131145613259100e-4,
		F5 = 1.84631831751005468180e-5, F6 = 1.42151175831644588870e-7,
		F7 = 2.04426310338993978564e-15;
	double P = *Pp, V;
	double Q = (2 * P - 1) / 2;
	if (std::fabs(Q) <= SPLIT1) {
		double R = CONST1 - Q * Q;
		V = Q * (((((((A7 * R + A6) * R + A5) * R + A4) * R + A3) * R + A2) * R + A1) * R + A0)
			/ (((((((B7 * R + B6) * R + B5) * R + B4) * R + B3) * R + B2) * R + B1) * R + 1);
	} else {
		double R = std::min(P, 1 - P);
		if (R > 0) {
			R = std::sqrt(-std::log(R));
			if (R <= SPLIT2) {
				R = R - CONST2;
				V = (((((((C7 * R + C6) * R + C5) * R + C4) * R + C3) * R + C2) * R + C1) * R + C0)
					/ (((((((D7 * R + D6) * R + D5) * R + D4) * R + D3) * R + D2) * R + D1) * R + 1);
			} else {
				R = R - SPLIT2;
				V = (((((((E7 * R + E6) * R + E5) * R + E4) * R + E3) * R + E2) * R + E1) * R + E0)
					/ (((((((F7 * R + F6) * R + F5) * R + F4) * R + F3) * R + F2) * R + F1) * R + 1);
			}
		} else
			V = 9;
		if (Q < 0) V = -V;
	}
	return V;
}

/* Student t distribution function for integer NU (normal for NU < 1) */
double mvstdt_(int* NUp, double* Tp)
{
	const double PI = 3.14159265358979323844;
	int NU = *NUp;
	double T = *Tp, V;
	if (NU < 1) V = mvphi_(Tp);
	else if (NU == 1) V = (1 + 2 * std::atan(T) / PI) / 2;
	else if (NU == 2) V = (1 + T / std::sqrt(2 + T * T)) / 2;
	else {
		double TT = T * T;
		double CSSTHE = NU / (NU + TT);
		double POLYN = 1;
		for (int J = NU - 2; J >= 2; J -= 2) POLYN = 1 + (J - 1) * CSSTHE * POLYN / J;
		if (NU % 2 == 1) {
			double TS = T / std::sqrt((double)NU);
			V = (1 + 2 * (std::atan(TS) + TS * CSSTHE * POLYN) / PI) / 2;
		} else {
			double SNTHE = T / std::sqrt(NU + TT);
			V = (1 + SNTHE * POLYN) / 2;
		}
		if (V < 0) V = 0;
	}
	return V;
}

/* Student t density (normal density, 0 beyond |x| >= 10, for NU <= 0) */
double mvtdns_(int* NUp, double* Xp)
{
	const double PI = 3.14159265358979323844;
	const double SQTWPI = 2.50662827463100050240;
	int NU = *NUp;
	double X = *Xp, V = 0;
	if (NU > 0) {
		double PROD = 1 / std::sqrt((double)NU);
		for (int I = NU - 2; I >= 1; I -= 2) PROD = PROD * (I + 1) / I;
		if (NU % 2 == 0) PROD = PROD / 2;
		else PROD = PROD / PI;
		V = PROD / std::pow(std::sqrt(1 + X * X / NU), NU + 1);
	} else if (std::fabs(X) < 10)
		V = std::exp(-X * X / 2) / SQTWPI;
	return V;
}

/* Distribution-function values at the ends of [A, B] by code */
void mvlims_(double* A, double* B, int* INFIN, double* LOWER, double* UPPER)
{
	*LOWER = 0;
	*UPPER = 1;
	if (*INFIN >= 0) {
		if (*INFIN != 0) *LOWER = mvphi_(A);
		if (*INFIN != 1) *UPPER = mvphi_(B);
	}
	*UPPER = std::max(*UPPER, *LOWER);
}

/* Bivariate normal upper orthant P(X > SH, Y > SK) with correlation R
 * (Drezner and Wesolowsky, revised by Genz) */
double mvbvu_(double* SH, double* SK, double* Rp)
{
	const double TWOPI = 6.283185307179586;
	/* Gauss-Legendre points and weights for 6, 12 and 20 points */
	static const double W[3][10] = {
		{ 0.1713244923791705, 0.3607615730481384, 0.4679139345726904 },
		{ 0.4717533638651177e-01, 0.1069393259953183, 0.1600783285433464,
		  0.2031674267230659, 0.2334925365383547, 0.2491470458134029 },
		{ 0.1761400713915212e-01, 0.4060142980038694e-01, 0.6267204833410906e-01,
		  0.8327674157670475e-01, 0.1019301198172404, 0.1181945319615184,
		  0.1316886384491766, 0.1420961093183821, 0.1491729864726037,
		  0.1527533871307259 } };
	static const double X[3][10] = {
		{ -0.9324695142031522, -0.6612093864662647, -0.2386191860831970 },
		{ -0.9815606342467191, -0.9041172563704750, -0.7699026741943050,
		  -0.5873179542866171, -0.3678314989981802, -0.1252334085114692 },
		{ -0.9931285991850949, -0.9639719272779138, -0.9122344282513259,
		  -0.8391169718222188, -0.7463319064601508, -0.6360536807265150,
		  -0.5108670019508271, -0.3737060887154196, -0.2277858511416451,
		  -0.7652652113349733e-01 } };
	double R = *Rp;
	int NG, LG;
	if (std::fabs(R) < 0.3)			{ NG = 0; LG = 3; }
	else if (std::fabs(R) < 0.75)	{ NG = 1; LG = 6; }
	else							{ NG = 2; LG = 10; }
	double H = *SH, K = *SK, HK = H * K, BVN = 0;
	if (std::fabs(R) < 0.925) {
		double HS = (H * H + K * K) / 2;
		double ASR = std::asin(R);
		for (int I = 0; I < LG; I++) {
			double SN = std::sin(ASR * (X[NG][I] + 1) / 2);
			BVN += W[NG][I] * std::exp((SN * HK - HS) / (1 - SN * SN));
			SN = std::sin(ASR * (-X[NG][I] + 1) / 2);
			BVN += W[NG][I] * std::exp((SN * HK - HS) / (1 - SN * SN));
		}
		double MH = -H, MK = -K;
		BVN = BVN * ASR / (2 * TWOPI) + mvphi_(&MH) * mvphi_(&MK);
	} else {
		if (R < 0) {
			K = -K;
			HK = -HK;
		}
		if (std::fabs(R) < 1) {
			double AS = (1 - R) * (1 + R);
			double A = std::sqrt(AS);
			double BS = (H - K) * (H - K);
			double C = (4 - HK) / 8;
			double D = (12 - HK) / 16;
			BVN = A * std::exp(-(BS / AS + HK) / 2)
				* (1 - C * (BS - AS) * (1 - D * BS / 5) / 3 + C * D * AS * AS / 5);
			if (HK > -160) {
				double B = std::sqrt(BS);
				double MBA = -B / A;
				BVN -= std::exp(-HK / 2) * std::sqrt(TWOPI) * mvphi_(&MBA) * B
					* (1 - C * BS * (1 - D * BS / 5) / 3);
			}
			A = A / 2;
			for (int I = 0; I < LG; I++) {
				double XS = (A * (X[NG][I] + 1)) * (A * (X[NG][I] + 1));
				double RS = std::sqrt(1 - XS);
				BVN += A * W[NG][I] * (std::exp(-BS / (2 * XS) - HK / (1 + RS)) / RS
					- std::exp(-(BS / XS + HK) / 2) * (1 + C * XS * (1 + D * XS)));
				XS = AS * (-X[NG][I] + 1) * (-X[NG][I] + 1) / 4;
				RS = std::sqrt(1 - XS);
				BVN += A * W[NG][I] * std::exp(-(BS / XS + HK) / 2)
					* (std::exp(-HK * XS / (2 * (1 + RS) * (1 + RS))) / RS
						- (1 + C * XS * (1 + D * XS)));
			}
			BVN = -BVN / TWOPI;
		}
		if (R > 0) {
			double M = -std::max(H, K);
			BVN += mvphi_(&M);
		} else {
			BVN = -BVN;
			if (K > H) {
				if (H < 0) BVN += mvphi_(&K) - mvphi_(&H);
				else {
					double MH = -H, MK = -K;
					BVN += mvphi_(&MH) - mvphi_(&MK);
				}
			}
		}
	}
	return BVN;
}

/* Bivariate normal rectangle probability by limit codes */
double mvbvn_(double* LOWER, double* UPPER, int* INFIN, double* CORREL)
{
	double L1 = LOWER[0], L2 = LOWER[1], U1 = UPPER[0], U2 = UPPER[1];
	double mU1 = -U1, mU2 = -U2, mL1 = -L1, mL2 = -L2, mR = -*CORREL;
	int I1 = INFIN[0], I2 = INFIN[1];
	if (I1 == 2 && I2 == 2)
		return mvbvu_(&L1, &L2, CORREL) - mvbvu_(&U1, &L2, CORREL)
			- mvbvu_(&L1, &U2, CORREL) + mvbvu_(&U1, &U2, CORREL);
	if (I1 == 2 && I2 == 1)
		return mvbvu_(&L1, &L2, CORREL) - mvbvu_(&U1, &L2, CORREL);
	if (I1 == 1 && I2 == 2)
		return mvbvu_(&L1, &L2, CORREL) - mvbvu_(&L1, &U2, CORREL);
	if (I1 == 2 && I2 == 0)
		return mvbvu_(&mU1, &mU2, CORREL) - mvbvu_(&mL1, &mU2, CORREL);
	if (I1 == 0 && I2 == 2)
		return mvbvu_(&mU1, &mU2, CORREL) - mvbvu_(&mU1, &mL2, CORREL);
	if (I1 == 1 && I2 == 0)
		return mvbvu_(&L1, &mU2, &mR);
	if (I1 == 0 && I2 == 1)
		return mvbvu_(&mU1, &L2, &mR);
	if (I1 == 1 && I2 == 1)
		return mvbvu_(&L1, &L2, CORREL);
	if (I1 == 0 && I2 == 0)
		return mvbvu_(&mU1, &mU2, CORREL);
	return 0;
}

/* Bivariate t lower orthant P(X < DH, Y < DK) for integer NU (Dunnett and
 * Sobel) */
double mvbvtl_(int* NUp, double* DHp, double* DKp, double* Rp)
{
	const double PI = 3.14159265358979323844, TPI = 2 * PI, EPS = 1e-15;
	int NU = *NUp;
	double DH = *DHp, DK = *DKp, R = *Rp;
	double SNU = std::sqrt((double)NU);
	double ORS = 1 - R * R;
	double HRK = DH - R * DK;
	double KRH = DK - R * DH;
	double XNHK, XNKH;
	if (std::fabs(HRK) + ORS > 0) {
		XNHK = HRK * HRK / (HRK * HRK + ORS * (NU + DK * DK));
		XNKH = KRH * KRH / (KRH * KRH + ORS * (NU + DH * DH));
	} else {
		XNHK = 0;
		XNKH = 0;
	}
	int HS = (DH - R * DK) >= 0 ? 1 : -1;
	int KS = (DK - R * DH) >= 0 ? 1 : -1;
	double BVT;
	if (NU % 2 == 0) {
		BVT = std::atan2(std::sqrt(ORS), -R) / TPI;
		double GMPH = DH / std::sqrt(16 * (NU + DH * DH));
		double GMPK = DK / std::sqrt(16 * (NU + DK * DK));
		double BTNCKH = 2 * std::atan2(std::sqrt(XNKH), std::sqrt(1 - XNKH)) / PI;
		double BTPDKH = 2 * std::sqrt(XNKH * (1 - XNKH)) / PI;
		double BTNCHK = 2 * std::atan2(std::sqrt(XNHK), std::sqrt(1 - XNHK)) / PI;
		double BTPDHK = 2 * std::sqrt(XNHK * (1 - XNHK)) / PI;
		for (int J = 1; J <= NU / 2; J++) {
			BVT += GMPH * (1 + KS * BTNCKH);
			BVT += GMPK * (1 + HS * BTNCHK);
			BTNCKH += BTPDKH;
			BTPDKH = 2 * J * BTPDKH * (1 - XNKH) / (2 * J + 1);
			BTNCHK += BTPDHK;
			BTPDHK = 2 * J * BTPDHK * (1 - XNHK) / (2 * J + 1);
			GMPH = GMPH * (2 * J - 1) / (2 * J * (1 + DH * DH / NU));
			GMPK = GMPK * (2 * J - 1) / (2 * J * (1 + DK * DK / NU));
		}
	} else {
		double QHRK = std::sqrt(DH * DH + DK * DK - 2 * R * DH * DK + NU * ORS);
		double HKRN = DH * DK + R * NU;
		double HKN = DH * DK - NU;
		double HPK = DH + DK;
		BVT = std::atan2(-SNU * (HKN * QHRK + HPK * HKRN), HKN * HKRN - NU * HPK * QHRK) / TPI;
		if (BVT < -EPS) BVT += 1;
		double GMPH = DH / (TPI * SNU * (1 + DH * DH / NU));
		double GMPK = DK / (TPI * SNU * (1 + DK * DK / NU));
		double BTNCKH = std::sqrt(XNKH), BTPDKH = BTNCKH;
		double BTNCHK = std::sqrt(XNHK), BTPDHK = BTNCHK;
		for (int J = 1; J <= (NU - 1) / 2; J++) {
			BVT += GMPH * (1 + KS * BTNCKH);
			BVT += GMPK * (1 + HS * BTNCHK);
			BTPDKH = (2 * J - 1) * BTPDKH * (1 - XNKH) / (2 * J);
			BTNCKH += BTPDKH;
			BTPDHK = (2 * J - 1) * BTPDHK * (1 - XNHK) / (2 * J);
			BTNCHK += BTPDHK;
			GMPH = 2 * J * GMPH / ((2 * J + 1) * (1 + DH * DH / NU));
			GMPK = 2 * J * GMPK / ((2 * J + 1) * (1 + DK * DK / NU));
		}
	}
	return BVT;
}

/* Bivariate t (or normal, NU < 1) rectangle probability by limit codes */
double mvbvt_(int* NU, double* LOWER, double* UPPER, int* INFIN, double* CORREL)
{
	if (*NU < 1) return mvbvn_(LOWER, UPPER, INFIN, CORREL);
	double L1 = LOWER[0], L2 = LOWER[1], U1 = UPPER[0], U2 = UPPER[1];
	double mL1 = -L1, mL2 = -L2, mU1 = -U1, mU2 = -U2, mR = -*CORREL;
	int I1 = INFIN[0], I2 = INFIN[1];
	if (I1 == 2 && I2 == 2)
		return mvbvtl_(NU, &U1, &U2, CORREL) - mvbvtl_(NU, &U1, &L2, CORREL)
			- mvbvtl_(NU, &L1, &U2, CORREL) + mvbvtl_(NU, &L1, &L2, CORREL);
	if (I1 == 2 && I2 == 1)
		return mvbvtl_(NU, &mL1, &mL2, CORREL) - mvbvtl_(NU, &mU1, &mL2, CORREL);
	if (I1 == 1 && I2 == 2)
		return mvbvtl_(NU, &mL1, &mL2, CORREL) - mvbvtl_(NU, &mL1, &mU2, CORREL);
	if (I1 == 2 && I2 == 0)
		return mvbvtl_(NU, &U1, &U2, CORREL) - mvbvtl_(NU, &L1, &U2, CORREL);
	if (I1 == 0 && I2 == 2)
		return mvbvtl_(NU, &U1, &U2, CORREL) - mvbvtl_(NU, &U1, &L2, CORREL);
	if (I1 == 1 && I2 == 0)
		return mvbvtl_(NU, &mL1, &U2, &mR);
	if (I1 == 0 && I2 == 1)
		return mvbvtl_(NU, &U1, &mL2, &mR);
	if (I1 == 1 && I2 == 1)
		return mvbvtl_(NU, &mL1, &mL2, CORREL);
	if (I1 == 0 && I2 == 0)
		return mvbvtl_(NU, &U1, &U2, CORREL);
	return 0;
}

/* Third-order Schroeder correction to R for mvchnv_ */
double mvchnc_(double* LKN, int* Np, double* Pp, double* Rp)
{
	const double LRP = -.22579135264472743235;	/* log(sqrt(2/pi)) */
	int N = *Np;
	double P = *Pp, R = *Rp;
	double RR = R * R, CHI;
	if (N < 2) {
		double MR = -R;
		CHI = 2 * mvphi_(&MR);
	} else {
		/* Chi tail series; the running sum is kept as RN * exp(LRN) so
		 * that large N cannot overflow it */
		double RN = 1, LRN = 0;
		for (int I = N - 2; I >= 2; I -= 2) {
			RN = std::exp(-LRN) + RR * RN / I;
			if (RN > 1e280) {
				LRN += std::log(RN);
				RN = 1;
			}
		}
		double LOGRN = std::log(RN) + LRN;
		RR = RR / 2;
		if (N % 2 == 0) CHI = std::exp(LOGRN - RR);
		else {
			double MR = -R;
			CHI = std::exp(LRP + std::log(R) + LOGRN - RR) + 2 * mvphi_(&MR);
		}
		RR = RR * 2;
	}
	RR = RR / 2;
	double DF = (P - CHI) / std::exp(*LKN + (N - 1) * std::log(R) - RR);
	return R - DF * (1 - DF * (R - (N - 1) / R) / 2);
}

/* Inverse of the chi distribution: R with P(chi_N > R) = P */
double mvchnv_(int* Np, double* Pp)
{
	const double LRP = -.22579135264472743235;	/* log(sqrt(2/pi)) */
	int N = *Np;
	double P = *Pp, R;
	if (N <= 1) {
		double H = P / 2;
		R = -mvphnv_(&H);
	} else if (P < 1) {
		if (N == 2) R = std::sqrt(-2 * std::log(P));
		else {
			/* The published routine caches LKN between calls; it is
			 * recomputed here so that calls share nothing */
			double LKN = 0;
			for (int I = N - 2; I >= 2; I -= 2) LKN -= std::log((double)I);
			if (N % 2 == 1) LKN += LRP;
			if (N >= -5 * std::log(1 - P) / 4) {
				R = 2.0 / (9 * N);
				R = N * std::pow(-mvphnv_(&P) * std::sqrt(R) + 1 - R, 3);
				if (R > 2 * N + 6) R = 2 * (LKN - std::log(P)) + (N - 2) * std::log(R);
			} else
				R = std::exp((std::log((1 - P) * N) - LKN) * 2.0 / N);
			R = std::sqrt(R);
			double RO = R;
			R = mvchnc_(&LKN, &N, &P, &R);
			if (std::fabs(R - RO) > 1e-6) {
				RO = R;
				R = mvchnc_(&LKN, &N, &P, &R);
				if (std::fabs(R - RO) > 1e-6) R = mvchnc_(&LKN, &N, &P, &R);
			}
		}
	} else
		R = 0;
	return R;
}

/*
 * Reordering and factor
 */

/* Exchanges variables P and Q (P <= Q, 1-based) in the limits, codes,
 * shifts and packed covariance of N variables */
void mvswap_(int* Pp, int* Qp, double* A, double* B, double* D, int* INFIN,
	int* Np, double* C)
{
	int P = *Pp, Q = *Qp, N = *Np;
	mvsswp(A[P - 1], A[Q - 1]);
	mvsswp(B[P - 1], B[Q - 1]);
	mvsswp(D[P - 1], D[Q - 1]);
	std::swap(INFIN[P - 1], INFIN[Q - 1]);
	int JJ = (P * (P - 1)) / 2;
	int II = (Q * (Q - 1)) / 2;
	mvsswp(C[JJ + P - 1], C[II + Q - 1]);
	for (int J = 1; J <= P - 1; J++) mvsswp(C[JJ + J - 1], C[II + J - 1]);
	JJ = JJ + P;
	for (int I = P + 1; I <= Q - 1; I++) {
		mvsswp(C[JJ + P - 1], C[II + I - 1]);
		JJ = JJ + I;
	}
	II = II + Q;
	for (int I = Q + 1; I <= N; I++) {
		mvsswp(C[II + P - 1], C[II + Q - 1]);
		II = II + I;
	}
}

/* Copies the limits by code, builds the covariance, moves unbounded
 * variables innermost, orders the others (smallest expected probability
 * first when PIVOT is set) and computes the scaled Cholesky factor and the
 * expected values Y; INFORM 3 when the matrix is not positive semidefinite */
void mvsort_(int* Np, double* LOWER, double* UPPER, double* DELTA,
	double* CORREL, int* INFIN, double* Y, int* PIVOT, int* NDp, double* A,
	double* B, double* DL, double* COV, int* INFI, int* INFORM)
{
	const double EPS = 1e-10;
	int N = *Np;
	*INFORM = 0;
	int IJ = 0, II = 0, ND = N;
	for (int I = 1; I <= N; I++) {
		A[I - 1] = 0;
		B[I - 1] = 0;
		DL[I - 1] = 0;
		INFI[I - 1] = INFIN[I - 1];
		if (INFI[I - 1] < 0) ND--;
		else {
			if (INFI[I - 1] != 0) A[I - 1] = LOWER[I - 1];
			if (INFI[I - 1] != 1) B[I - 1] = UPPER[I - 1];
			DL[I - 1] = DELTA[I - 1];
		}
		for (int J = 1; J <= I - 1; J++) {
			IJ++;
			II++;
			COV[IJ - 1] = CORREL[II - 1];
		}
		IJ++;
		COV[IJ - 1] = 1;
	}
	*NDp = ND;
	if (ND <= 0) return;

	/* Doubly infinite limits to the innermost positions */
	for (int I = N; I >= ND + 1; I--) {
		if (INFI[I - 1] >= 0) {
			for (int J = 1; J <= I - 1; J++)
				if (INFI[J - 1] < 0) {
					int JJ = J, IIv = I;
					mvswap_(&JJ, &IIv, A, B, DL, INFI, Np, COV);
					break;
				}
		}
	}

	/* Sort the remaining limits and determine the Cholesky factor */
	II = 0;
	int JL = ND;
	for (int I = 1; I <= ND; I++) {
		double EPSI = EPS * I;
		double DEMIN = 1, CVDIAG = 0, AMIN = 0, BMIN = 0;
		int JMIN = I;
		IJ = II;
		int JLAST = *PIVOT ? JL : I;
		for (int J = I; J <= JLAST; J++) {
			if (COV[IJ + J - 1] > EPSI) {
				double SUMSQ = std::sqrt(COV[IJ + J - 1]);
				double SUM = DL[J - 1];
				for (int K = 1; K <= I - 1; K++) SUM += COV[IJ + K - 1] * Y[K - 1];
				double AJ = (A[J - 1] - SUM) / SUMSQ;
				double BJ = (B[J - 1] - SUM) / SUMSQ;
				double D, E;
				mvlims_(&AJ, &BJ, &INFI[J - 1], &D, &E);
				if (DEMIN >= E - D) {
					JMIN = J;
					AMIN = AJ;
					BMIN = BJ;
					DEMIN = E - D;
					CVDIAG = SUMSQ;
				}
			}
			IJ = IJ + J;
		}
		if (JMIN > I) {
			int IIv = I;
			mvswap_(&IIv, &JMIN, A, B, DL, INFI, Np, COV);
		}
		if (COV[II + I - 1] < -EPSI) {
			*INFORM = 3;
			return;
		}
		COV[II + I - 1] = CVDIAG;

		if (CVDIAG > 0) {
			/* Ith column of the factor */
			int IL = II + I;
			for (int L = I + 1; L <= JL; L++) {
				COV[IL + I - 1] = COV[IL + I - 1] / CVDIAG;
				int IJv = II + I;
				for (int J = I + 1; J <= L; J++) {
					COV[IL + J - 1] -= COV[IL + I - 1] * COV[IJv + I - 1];
					IJv = IJv + J;
				}
				IL = IL + L;
			}
			/* Expected value of the Ith integration variable; scale the
			 * Ith row and limits */
			if (DEMIN > EPSI) {
				int N0 = 0;
				Y[I - 1] = 0;
				if (INFI[I - 1] != 0) Y[I - 1] = mvtdns_(&N0, &AMIN);
				if (INFI[I - 1] != 1) Y[I - 1] -= mvtdns_(&N0, &BMIN);
				Y[I - 1] = Y[I - 1] / DEMIN;
			} else {
				if (INFI[I - 1] == 0) Y[I - 1] = BMIN;
				if (INFI[I - 1] == 1) Y[I - 1] = AMIN;
				if (INFI[I - 1] == 2) Y[I - 1] = (AMIN + BMIN) / 2;
			}
			for (int J = 1; J <= I; J++) {
				II++;
				COV[II - 1] = COV[II - 1] / CVDIAG;
			}
			A[I - 1] = A[I - 1] / CVDIAG;
			B[I - 1] = B[I - 1] / CVDIAG;
			DL[I - 1] = DL[I - 1] / CVDIAG;
		} else {
			int IL = II + I;
			for (int L = I + 1; L <= JL; L++) {
				COV[IL + I - 1] = 0;
				IL = IL + L;
			}
			/* Zero diagonal: rescale the row by its last non-zero entry and
			 * move it next to the variable it depends on */
			for (int J = I - 1; J >= 1; J--) {
				if (std::fabs(COV[II + J - 1]) > EPS) {
					A[I - 1] = A[I - 1] / COV[II + J - 1];
					B[I - 1] = B[I - 1] / COV[II + J - 1];
					DL[I - 1] = DL[I - 1] / COV[II + J - 1];
					if (COV[II + J - 1] < 0) {
						mvsswp(A[I - 1], B[I - 1]);
						if (INFI[I - 1] != 2) INFI[I - 1] = 1 - INFI[I - 1];
					}
					for (int L = 1; L <= J; L++) COV[II + L - 1] = COV[II + L - 1] / COV[II + J - 1];
					for (int L = J + 1; L <= I - 1; L++) {
						if (COV[(L - 1) * L / 2 + J + 1 - 1] > 0) {
							int IJv = II;
							for (int K = I - 1; K >= L; K--) {
								for (int M = 1; M <= K; M++)
									mvsswp(COV[IJv - K + M - 1], COV[IJv + M - 1]);
								mvsswp(A[K - 1], A[K]);
								mvsswp(B[K - 1], B[K]);
								mvsswp(DL[K - 1], DL[K]);
								std::swap(INFI[K - 1], INFI[K]);
								IJv = IJv - K;
							}
							break;
						}
					}
					break;
				}
				COV[II + J - 1] = 0;
			}
			II = II + I;
			Y[I - 1] = 0;
		}
	}
}

/* Closed forms for one and two variables; otherwise fixes the lattice
 * dimension */
void mvspcl_(int* ND, int* NU, double* A, double* B, double* DL, double* COV,
	int* INFI, double* SNU, double* VL, double* ER, int* INFORM)
{
	if (*INFORM > 0) {
		*VL = 0;
		*ER = 1;
		return;
	}
	if (*ND == 0) {
		*ER = 0;
		*VL = 1;
	} else if (*ND == 1 && (*NU < 1 || std::fabs(DL[0]) == 0)) {
		*VL = 1;
		double T;
		if (INFI[0] != 1) { T = B[0] - DL[0]; *VL = mvstdt_(NU, &T); }
		if (INFI[0] != 0) { T = A[0] - DL[0]; *VL -= mvstdt_(NU, &T); }
		if (*VL < 0) *VL = 0;
		*ER = 2e-16;
		*ND = 0;
	} else if (*ND == 2 && (*NU < 1 || std::fabs(DL[0]) + std::fabs(DL[1]) == 0)) {
		if (INFI[0] != 0) A[0] -= DL[0];
		if (INFI[0] != 1) B[0] -= DL[0];
		if (INFI[1] != 0) A[1] -= DL[1];
		if (INFI[1] != 1) B[1] -= DL[1];
		if (std::fabs(COV[2]) > 0) {
			/* Non-singular */
			double R = std::sqrt(1 + COV[1] * COV[1]);
			if (INFI[1] != 0) A[1] = A[1] / R;
			if (INFI[1] != 1) B[1] = B[1] / R;
			COV[1] = COV[1] / R;
			*VL = mvbvt_(NU, A, B, INFI, &COV[1]);
			*ER = 1e-15;
		} else {
			/* Singular: the intersection of both intervals */
			if (INFI[0] != 0) {
				if (INFI[1] != 0) A[0] = std::max(A[0], A[1]);
			} else if (INFI[1] != 0) A[0] = A[1];
			if (INFI[0] != 1) {
				if (INFI[1] != 1) B[0] = std::min(B[0], B[1]);
			} else if (INFI[1] != 1) B[0] = B[1];
			if (INFI[0] != INFI[1]) INFI[0] = 2;
			*VL = 1;
			if (INFI[0] != 1) *VL = mvstdt_(NU, &B[0]);
			if (INFI[0] != 0) *VL -= mvstdt_(NU, &A[0]);
			if (*VL < 0) *VL = 0;
			*ER = 2e-16;
		}
		*ND = 0;
	} else {
		if (*NU > 0) *SNU = std::sqrt((double)*NU);
		else (*ND)--;
	}
}

/* Integrand initialisation: sort, factor and special cases */
void mvints_(int* N, int* NUIN, double* CORREL, double* LOWER, double* UPPER,
	double* DELTA, int* INFIN, int* ND, double* VL, double* ER, int* INFORM,
	xMvtState* Xp_st)
{
	int N_pivot = 1;
	mvsort_(N, LOWER, UPPER, DELTA, CORREL, INFIN, Xp_st->Y, &N_pivot, ND,
		Xp_st->A, Xp_st->B, Xp_st->DL, Xp_st->COV, Xp_st->INFI, INFORM);
	Xp_st->NU = *NUIN;
	mvspcl_(ND, &Xp_st->NU, Xp_st->A, Xp_st->B, Xp_st->DL, Xp_st->COV,
		Xp_st->INFI, &Xp_st->SNU, VL, ER, INFORM);
}

/* Transformed integrand at the point W of the unit cube */
void mvvlsb_(int* Np, double* W, double* Rp, double* DL, int* INFI, double* A,
	double* B, double* COV, double* Y, double* DI, double* EI, int* NDp,
	double* VALUE)
{
	int N = *Np;
	double R = *Rp;
	*VALUE = 1;
	int INFA = 0, INFB = 0, ND = 0, IJ = 0;
	double AI = 0, BI = 0;
	for (int I = 1; I <= N; I++) {
		double SUM = DL[I - 1];
		for (int J = 1; J <= I - 1; J++) {
			IJ++;
			if (J <= ND) SUM += COV[IJ - 1] * Y[J - 1];
		}
		if (INFI[I - 1] != 0) {
			if (INFA == 1) AI = std::max(AI, R * A[I - 1] - SUM);
			else {
				AI = R * A[I - 1] - SUM;
				INFA = 1;
			}
		}
		if (INFI[I - 1] != 1) {
			if (INFB == 1) BI = std::min(BI, R * B[I - 1] - SUM);
			else {
				BI = R * B[I - 1] - SUM;
				INFB = 1;
			}
		}
		IJ++;
		if (I == N || COV[IJ + ND + 2 - 1] > 0) {
			int N_code = 2 * INFA + INFB - 1;
			mvlims_(&AI, &BI, &N_code, DI, EI);
			if (*DI >= *EI) {
				*VALUE = 0;
				*NDp = ND;
				return;
			}
			*VALUE = *VALUE * (*EI - *DI);
			ND++;
			if (I < N) {
				double PP = *DI + W[ND - 1] * (*EI - *DI);
				Y[ND - 1] = mvphnv_(&PP);
			}
			INFA = 0;
			INFB = 0;
		}
	}
	*NDp = ND;
}

/* Integrand of the lattice driver */
void mvsubr_(int* N, double* W, int* /*NF*/, double* F, xMvtState* Xp_st)
{
	double DI, EI, R;
	int NY;
	if (Xp_st->NU <= 0) {
		R = 1;
		int N1 = *N + 1;
		mvvlsb_(&N1, W, &R, Xp_st->DL, Xp_st->INFI, Xp_st->A, Xp_st->B,
			Xp_st->COV, Xp_st->Y, &DI, &EI, &NY, &F[0]);
	} else {
		R = mvchnv_(&Xp_st->NU, &W[*N - 1]) / Xp_st->SNU;
		mvvlsb_(N, W, &R, Xp_st->DL, Xp_st->INFI, Xp_st->A, Xp_st->B,
			Xp_st->COV, Xp_st->Y, &DI, &EI, &NY, &F[0]);
	}
}

/*
 * Lattice rules
 */

/* One randomised lattice rule with antithetic points */
void mvkrsv_(int* NDIMp, int* KL, double* VALUES, int* PRIME, double* VK,
	int* NFp, mvtIntegrand FUNSUB, double* X, double* R, int* PR, double* FS,
	xMvtState* Xp_st)
{
	int NDIM = *NDIMp, NF = *NFp;
	for (int J = 0; J < NF; J++) VALUES[J] = 0;
	/* Random shifts; the same draws scramble the first generator
	 * components by an inside-out shuffle */
	for (int J = 1; J <= NDIM; J++) {
		R[J - 1] = cKorvanRandom::getDouble();
		if (J < *KL) {
			int JP = (int)(1 + J * R[J - 1]);
			if (JP > J) JP = J;
			if (JP < J) PR[J - 1] = PR[JP - 1];
			PR[JP - 1] = J;
		} else
			PR[J - 1] = J;
	}
	for (int K = 1; K <= *PRIME; K++) {
		for (int J = 0; J < NDIM; J++) {
			R[J] += VK[PR[J] - 1];
			if (R[J] > 1) R[J] -= 1;
			X[J] = std::fabs(2 * R[J] - 1);
		}
		FUNSUB(NDIMp, X, NFp, FS, Xp_st);
		for (int J = 0; J < NF; J++) VALUES[J] += (FS[J] - VALUES[J]) / (2 * K - 1);
		for (int J = 0; J < NDIM; J++) X[J] = 1 - X[J];
		FUNSUB(NDIMp, X, NFp, FS, Xp_st);
		for (int J = 0; J < NF; J++) VALUES[J] += (FS[J] - VALUES[J]) / (2 * K);
	}
}

/* Lattice-rule driver for one integrand component (NF = 1) */
void mvkbrv_(int* NDIMp, int* MINVLS, int* MAXVLS, int* NF, mvtIntegrand FUNSUB,
	double* ABSEPS, double* RELEPS, double* ABSERR, double* FINEST, int* INFORM,
	xMvtState* Xp_st)
{
	int NDIM = *NDIMp;
	int KLIMI = KLIM;
	int& SAMPLS = Xp_st->SAMPLS;
	int& NP = Xp_st->NP;			/* 1-based rule index */
	double& VAREST = Xp_st->VAREST;
	double* VK = Xp_st->VK;
	*INFORM = 1;
	int INTVLS = 0;
	if (*MINVLS >= 0) {
		*FINEST = 0;
		VAREST = 0;
		SAMPLS = MINSMP;
		int I;
		for (I = std::min(NDIM, 10); I <= PLIM; I++) {
			NP = I;
			if (*MINVLS < 2 * SAMPLS * Na_korobovPrime[I - 1]) break;
		}
		if (I > PLIM) SAMPLS = std::max(MINSMP, *MINVLS / (2 * Na_korobovPrime[NP - 1]));
	}
	for (;;) {
		int P = Na_korobovPrime[NP - 1];
		VK[0] = 1.0 / P;
		int64_t K = 1;
		for (int I = 2; I <= NDIM; I++) {
			if (I <= KLIM) {
				K = ((int64_t)Na_korobovGen[NP - 1][std::min(NDIM - 1, KLIM - 1) - 1] * K) % P;
				VK[I - 1] = K * VK[0];
			} else {
				VK[I - 1] = (int)(P * std::pow(2.0, (double)(I - KLIM) / (NDIM - KLIM + 1)));
				VK[I - 1] = std::fmod(VK[I - 1] / P, 1.0);
			}
		}
		double FINVAL = 0, VARSQR = 0, VALUE = 0, FS = 0;
		for (int I = 1; I <= SAMPLS; I++) {
			mvkrsv_(NDIMp, &KLIMI, &VALUE, &P, VK, NF, FUNSUB, Xp_st->X, Xp_st->R,
				Xp_st->PR, &FS, Xp_st);
			double DIFINT = (VALUE - FINVAL) / I;
			FINVAL += DIFINT;
			VARSQR = (I - 2) * VARSQR / I + DIFINT * DIFINT;
		}
		INTVLS += 2 * SAMPLS * P;
		double VARPRD = VAREST * VARSQR;
		*FINEST += (FINVAL - *FINEST) / (1 + VARPRD);
		if (VARSQR > 0) VAREST = (1 + VARPRD) / VARSQR;
		*ABSERR = 7 * std::sqrt(VARSQR / (1 + VARPRD)) / 2;
		if (*ABSERR > std::max(*ABSEPS, std::fabs(*FINEST) * *RELEPS)) {
			if (NP < PLIM) NP++;
			else {
				SAMPLS = std::min(3 * SAMPLS / 2, (*MAXVLS - INTVLS) / (2 * P));
				SAMPLS = std::max(MINSMP, SAMPLS);
			}
			if (INTVLS + 2 * SAMPLS * Na_korobovPrime[NP - 1] <= *MAXVLS) continue;
		} else
			*INFORM = 0;
		break;
	}
	*MINVLS = INTVLS;
}

/*
 * Entry points
 */

void mvtdst_(int* N, int* NU, double* LOWER, double* UPPER, int* INFIN,
	double* CORREL, double* DELTA, int* MAXPTS, double* ABSEPS, double* RELEPS,
	double* ERROR, double* VALUE, int* INFORM)
{
	if (*N > NLIM || *N < 1) {
		*VALUE = 0;
		*ERROR = 1;
		*INFORM = 2;
		return;
	}
	int n = *N;
	/* One block for the working state: 7 vectors of n doubles, the packed
	 * factor and 2 vectors of n ints */
	size_t N_dbl = (size_t)7 * n + (size_t)n * (n + 1) / 2;
	size_t N_bytes = N_dbl * sizeof(double) + (size_t)2 * n * sizeof(int);
	char* Cp_block = new (std::nothrow) char[N_bytes];
	if (!Cp_block)
		utilHaltFormat("pmnorm", FAIL_MEMALLOC_W_SYSMSG, (int)N_bytes,
			KORVAN_SRCNAME, __LINE__, strerror(ENOMEM));
	double* Rp = (double*)Cp_block;
	xMvtState X_st;
	X_st.N		= n;
	X_st.NU		= *NU;
	X_st.SNU	= 0;
	X_st.IVLS	= 0;
	X_st.A		= Rp; Rp += n;
	X_st.B		= Rp; Rp += n;
	X_st.DL		= Rp; Rp += n;
	X_st.Y		= Rp; Rp += n;
	X_st.VK		= Rp; Rp += n;
	X_st.X		= Rp; Rp += n;
	X_st.R		= Rp; Rp += n;
	X_st.COV	= Rp; Rp += (size_t)n * (n + 1) / 2;
	X_st.INFI	= (int*)Rp;
	X_st.PR		= X_st.INFI + n;
	X_st.SAMPLS	= MINSMP;
	X_st.NP		= 1;
	X_st.VAREST	= 0;
	for (int i = 0; i < n; i++) X_st.PR[i] = i + 1;

	int ND;
	mvints_(N, NU, CORREL, LOWER, UPPER, DELTA, INFIN, &ND, VALUE, ERROR, INFORM, &X_st);
	if (*INFORM == 0 && ND > 0) {
		int NF = 1;
		mvkbrv_(&ND, &X_st.IVLS, MAXPTS, &NF, mvsubr_, ABSEPS, RELEPS, ERROR,
			VALUE, INFORM, &X_st);
	}
	delete[] Cp_block;
}

double pmnorm(double R_x, unsigned int N_n, double** Ra_R)
{
	if (N_n < 1 || N_n > (unsigned int)NLIM) return 0;	/* status 2 */
	int N = (int)N_n;
	size_t N_cor = (size_t)N * (N - 1) / 2;

	double* Ra_upper = new (std::nothrow) double[N];
	if (!Ra_upper)
		utilHaltFormat("pmnorm", FAIL_MEMALLOC, (int)(N * sizeof(double)),
			KORVAN_SRCNAME, __LINE__);
	double* Ra_lower = new (std::nothrow) double[N];
	double* Ra_delta = new (std::nothrow) double[N];
	int* Na_infin = new (std::nothrow) int[N];
	double* Ra_cor = new (std::nothrow) double[N_cor ? N_cor : 1];
	if (!Ra_lower || !Ra_delta || !Na_infin || !Ra_cor)
		utilHaltFormat("pmnorm", FAIL_MEMALLOC_W_SYSMSG,
			(int)(N * (2 * sizeof(double) + sizeof(int)) + N_cor * sizeof(double)),
			KORVAN_SRCNAME, __LINE__, strerror(ENOMEM));

	for (int i = 0; i < N; i++) {
		Ra_lower[i] = -R_x;
		Ra_upper[i] = R_x;
		Ra_delta[i] = 0;
		Na_infin[i] = 2;
	}
	/* Strict lower triangle row by row: (2,1), (3,1), (3,2), ... */
	size_t k = 0;
	for (int i = 1; i < N; i++)
		for (int j = 0; j < i; j++) Ra_cor[k++] = Ra_R[i][j];

	int NU = 0, MAXPTS = 25000, INFORM = 0;
	double ABSEPS = 0.001, RELEPS = 0, ERROR = 0, VALUE = 0;
	mvtdst_(&N, &NU, Ra_lower, Ra_upper, Na_infin, Ra_cor, Ra_delta, &MAXPTS,
		&ABSEPS, &RELEPS, &ERROR, &VALUE, &INFORM);

	delete[] Ra_upper;
	delete[] Ra_lower;
	delete[] Ra_delta;
	delete[] Na_infin;
	delete[] Ra_cor;
	return INFORM > 1 ? 0 : VALUE;
}

} // namespace PRAXEL
