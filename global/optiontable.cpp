// The option table: 437 entries in their fixed order, one description per
// entry, and the copy of the table values into the typed members.
//
// The table is data: every option's long name, deprecated alias, short name,
// default text, value type and range kind.  An option's position here is its
// index (cOption::findOption).  At run time only the assigned flags and the
// values change.
#include "global/option.h"

#include <cstddef>

namespace PRAXEL {

// Holds the command-line options as two parallel arrays and unloads their parsed values into the
// typed members of cOption. One number ties three places together: row 10 here (--thread),
// description 10 and the Xa_defOption[10] read in cOption::_setMembers must all mean the same
// option. Values and assigned flags have to be in place before _setMembers runs, since it copies
// whatever the rows hold at that moment. The empty braces that end a row zero its value, and a
// missing row at the end would also be zeroed without a compile error. Some short names differ
// just by case, as -t for --thread and -T for --top.
xOption Xa_defOption[KORVAN_NOPTION] = {
	/* applyDef, assigned, long name, alias, alias 2, short name, default, type,
	 * range kind, value */
	/*   0 */ { 0, 0, "--quiet", NULL, NULL, "-q", "", OT_ONOFF, 5, {} },
	/*   1 */ { 0, 0, "--version", NULL, NULL, "-v", "", OT_ONOFF, 5, {} },
	/*   2 */ { 0, 0, "--ped", "--file", NULL, "-i", "", OT_STRING, 8, {} },
	/*   3 */ { 0, 0, "--lgen", NULL, NULL, "-l", "", OT_STRING, 8, {} },
	/*   4 */ { 0, 0, "--bed", "--bfile", NULL, "-j", "", OT_STRING, 8, {} },
	/*   5 */ { 0, 0, "--tped", "--tfile", NULL, "-tp", "", OT_STRING, 8, {} },
	/*   6 */ { 0, 0, "--fam", NULL, NULL, "-F", "", OT_STRING, 8, {} },
	/*   7 */ { 1, 0, "--out", NULL, NULL, "-o", "res", OT_STRING, 8, {} },
	/*   8 */ { 0, 0, "--data", NULL, NULL, "-D", "", OT_STRING, 8, {} },
	/*   9 */ { 1, 0, "--verbose", NULL, NULL, "-vb", "0", OT_ONOFF, 5, {} },
	/*  10 */ { 1, 0, "--thread", NULL, NULL, "-t", "1", OT_NUMBER, 0, {} },
	/*  11 */ { 0, 0, "--kinship", "--pddt", NULL, "-k", "0", OT_ONOFF, 5, {} },
	/*  12 */ { 0, 0, "--sampvar", "--pheno", NULL, "-h", "", OT_STRING, 8, {} },
	/*  13 */ { 0, 0, "--sampvarflag", NULL, NULL, "-ai", "", OT_STRING, 8, {} },
	/*  14 */ { 0, 0, "--variantvar", NULL, NULL, "-a", "", OT_STRING, 8, {} },
	/*  15 */ { 0, 0, "--filvariant", NULL, NULL, "-fk", "", OT_EXPR, 8, {} },
	/*  16 */ { 0, 0, "--incvariant", NULL, NULL, "-ik", "", OT_EXPR, 8, {} },
	/*  17 */ { 0, 0, "--filgeno", NULL, NULL, "-fj", "", OT_EXPR, 8, {} },
	/*  18 */ { 0, 0, "--incgeno", NULL, NULL, "-ij", "", OT_EXPR, 8, {} },
	/*  19 */ { 0, 0, "--pname", NULL, NULL, "-n", "*", OT_STRING, 8, {} },
	/*  20 */ { 0, 0, "--corpair", NULL, NULL, "-ca", "0", OT_ONOFF, 5, {} },
	/*  21 */ { 0, 0, "--corgrm", NULL, NULL, "-cg", "0", OT_ONOFF, 5, {} },
	/*  22 */ { 0, 0, "--corepacts", NULL, NULL, "-ep", "", OT_ONOFF, 5, {} },
	/*  23 */ { 0, 0, "--remsamp", "--indrem", NULL, "-ir", "", OT_STRING, 8, {} },
	/*  24 */ { 0, 0, "--selsamp", "--indsel", NULL, "-is", "", OT_STRING, 8, {} },
	/*  25 */ { 0, 0, "--nasamp", NULL, NULL, "-xs", "", OT_STRING, 8, {} },
	/*  26 */ { 0, 0, "--randnasamp", NULL, NULL, "-rx", "", OT_REAL, 1, {} },
	/*  27 */ { 0, 0, "--remvariant", "--snprem", NULL, "-sr", "", OT_STRING, 8, {} },
	/*  28 */ { 0, 0, "--selvariant", "--snpsel", NULL, "-Ss", "", OT_STRING, 8, {} },
	/*  29 */ { 0, 0, "--remfam", NULL, NULL, "-fF", "0", OT_STRING, 8, {} },
	/*  30 */ { 0, 0, "--selfam", NULL, NULL, "-iF", "0", OT_STRING, 8, {} },
	/*  31 */ { 0, 0, "--filrange", NULL, NULL, "-rr", "", OT_STRING, 8, {} },
	/*  32 */ { 0, 0, "--incrange", NULL, NULL, "-rs", "", OT_STRING, 8, {} },
	/*  33 */ { 0, 0, "--varresize", "--varesize", NULL, "-sz", "0", OT_REAL, 1, {} },
	/*  34 */ { 0, 0, "--varwindow", NULL, NULL, "-vw", "0", OT_NUMBER, 0, {} },
	/*  35 */ { 0, 0, "--sampresize", NULL, NULL, "-az", "0", OT_REAL, 1, {} },
	/*  36 */ { 0, 0, "--emcount", NULL, NULL, "-ec", "5", OT_NUMBER, 2, {} },
	/*  37 */ { 0, 0, "--aithr", NULL, NULL, "-at", "1e-8", OT_REAL, 0, {} },
	/*  38 */ { 0, 0, "--autoonly", NULL, NULL, "-U", "0", OT_ONOFF, 5, {} },
	/*  39 */ { 0, 0, "--sexonly", NULL, NULL, "-sx", "0", OT_ONOFF, 5, {} },
	/*  40 */ { 0, 0, "--chr", NULL, NULL, "-ch", "", OT_STRING, 8, {} },
	/*  41 */ { 0, 0, "--freq", NULL, NULL, "-f", "founder", OT_STRING, 8, {} },
	/*  42 */ { 0, 0, "--hwe", NULL, NULL, "-H", "founder", OT_STRING, 8, {} },
	/*  43 */ { 0, 0, "--makeblup", NULL, NULL, "-mu", "0", OT_ONOFF, 5, {} },
	/*  44 */ { 0, 0, "--filmaf", "--filfreq", NULL, "-ff", "", OT_RANGE, 4, {} },
	/*  45 */ { 0, 0, "--filmac", NULL, NULL, "-fm", "", OT_RANGE, 2, {} },
	/*  46 */ { 0, 0, "--filhwe", NULL, NULL, "-fh", "", OT_RANGE, 4, {} },
	/*  47 */ { 0, 0, "--filgind", NULL, NULL, "-fg", "", OT_RANGE, 4, {} },
	/*  48 */ { 0, 0, "--filgvar", NULL, NULL, "-fp", "", OT_RANGE, 4, {} },
	/*  49 */ { 0, 0, "--filnf", NULL, NULL, "-fN", "0", OT_ONOFF, 5, {} },
	/*  50 */ { 0, 0, "--filmf", NULL, NULL, "-fs", "0", OT_ONOFF, 5, {} },
	/*  51 */ { 0, 0, "--filcase", NULL, NULL, "-fa", "0", OT_ONOFF, 5, {} },
	/*  52 */ { 0, 0, "--filcontrol", NULL, NULL, "-ft", "0", OT_ONOFF, 5, {} },
	/*  53 */ { 0, 0, "--filmispheno", NULL, NULL, "-fo", "0", OT_ONOFF, 5, {} },
	/*  54 */ { 0, 0, "--filsample", NULL, NULL, "-fn", "", OT_EXPR, 8, {} },
	/*  55 */ { 0, 0, "--filgdist", NULL, NULL, "-fi", "", OT_RANGE, 2, {} },
	/*  56 */ { 0, 0, "--filnosex", NULL, NULL, "-fx", "0", OT_ONOFF, 5, {} },
	/*  57 */ { 0, 0, "--filmale", NULL, NULL, "-fl", "0", OT_ONOFF, 5, {} },
	/*  58 */ { 0, 0, "--filfemale", NULL, NULL, "-fe", "0", OT_ONOFF, 5, {} },
	/*  59 */ { 0, 0, "--snvonly", NULL, NULL, "-vo", "0", OT_ONOFF, 5, {} },
	/*  60 */ { 0, 0, "--indelonly", NULL, NULL, "-xo", "0", OT_ONOFF, 5, {} },
	/*  61 */ { 0, 0, "--incmaf", "--incfreq", NULL, "-if", "", OT_RANGE, 4, {} },
	/*  62 */ { 0, 0, "--incmac", NULL, NULL, "-im", "", OT_RANGE, 2, {} },
	/*  63 */ { 0, 0, "--inchwe", NULL, NULL, "-ih", "", OT_RANGE, 4, {} },
	/*  64 */ { 0, 0, "--incgind", NULL, NULL, "-ig", "", OT_RANGE, 4, {} },
	/*  65 */ { 0, 0, "--incgvar", NULL, NULL, "-iv", "", OT_RANGE, 4, {} },
	/*  66 */ { 0, 0, "--incgdist", NULL, NULL, "-ii", "", OT_RANGE, 2, {} },
	/*  67 */ { 0, 0, "--incsample", NULL, NULL, "-in", "", OT_EXPR, 8, {} },
	/*  68 */ { 0, 0, "--set", NULL, NULL, "-s", "", OT_STRING, 8, {} },
	/*  69 */ { 0, 0, "--scoretest", NULL, NULL, "-ct", "0", OT_ONOFF, 5, {} },
	/*  70 */ { 0, 0, "--heritability", NULL, NULL, "-he", "0", OT_ONOFF, 5, {} },
	/*  71 */ { 0, 0, "--ml", NULL, NULL, "-ml", "0", OT_ONOFF, 5, {} },
	/*  72 */ { 0, 0, "--blup", NULL, NULL, "-b", "", OT_STRING, 8, {} },
	/*  73 */ { 0, 0, "--prevalence", NULL, NULL, "-pv", "", OT_STRING, 8, {} },
	/*  74 */ { 0, 0, "--medcor", NULL, NULL, "-Mc", "0", OT_ONOFF, 5, {} },
	/*  75 */ { 0, 0, "--imputepheno", NULL, NULL, "-ip", "0", OT_ONOFF, 5, {} },
	/*  76 */ { 0, 0, "--cname", NULL, NULL, "-cn", "", OT_STRING, 8, {} },
	/*  77 */ { 0, 0, "--cor", NULL, NULL, "-c", "", OT_STRING, 8, {} },
	/*  78 */ { 0, 0, "--makecor", NULL, NULL, "-MC", "default", OT_STRING, 8, {} },
	/*  79 */ { 0, 0, "--cordiag1", NULL, NULL, "-cd", "0", OT_ONOFF, 5, {} },
	/*  80 */ { 0, 0, "--empiall", NULL, NULL, "-ea", "", OT_ONOFF, 5, {} },
	/*  81 */ { 0, 0, "--corpearson", NULL, NULL, "-cp", "0", OT_ONOFF, 5, {} },
	/*  82 */ { 0, 0, "--indep", NULL, NULL, "-id", "", OT_ONOFF, 5, {} },
	/*  83 */ { 1, 0, "--mispheno", NULL, NULL, "-mh", "-9", OT_STRING, 8, {} },
	/*  84 */ { 1, 0, "--misgeno", NULL, NULL, "-mg", "0", OT_STRING, 8, {} },
	/*  85 */ { 1, 0, "--1case", NULL, NULL, "-x1", "0", OT_ONOFF, 5, {} },
	/*  86 */ { 0, 0, "--cact", NULL, NULL, "-cc", "", OT_STRING, 8, {} },
	/*  87 */ { 1, 0, "--1sex", NULL, NULL, "-s1", "0", OT_ONOFF, 5, {} },
	/*  88 */ { 0, 0, "--mafe", NULL, NULL, "-MF", "", OT_STRING, 8, {} },
	/*  89 */ { 0, 0, "--ginv", NULL, NULL, "-gi", "0", OT_ONOFF, 5, {} },
	/*  90 */ { 0, 0, "--makecov", NULL, NULL, "-mc", "0", OT_ONOFF, 5, {} },
	/*  91 */ { 0, 0, "--makepheno", NULL, NULL, "-mP", "0", OT_ONOFF, 5, {} },
	/*  92 */ { 0, 0, "--makeflag", NULL, NULL, "-Mf", "", OT_STRING, 8, {} },
	/*  93 */ { 0, 0, "--bim", NULL, NULL, "-bi", "", OT_STRING, 8, {} },
	/*  94 */ { 0, 0, "--founderonly", NULL, NULL, "-Fo", "0", OT_ONOFF, 5, {} },
	/*  95 */ { 0, 0, "--famsummary", NULL, NULL, "-Fs", "0", OT_ONOFF, 5, {} },
	/*  96 */ { 0, 0, "--ncsummary", NULL, NULL, "-nc", "0", OT_ONOFF, 5, {} },
	/*  97 */ { 0, 0, "--ibs", NULL, NULL, "-bs", "0", OT_ONOFF, 5, {} },
	/*  98 */ { 0, 0, "--seed", NULL, NULL, "-S", "", OT_NUMBER, 6, {} },
	/*  99 */ { 0, 0, "--map", NULL, NULL, "-M", "", OT_STRING, 8, {} },
	/* 100 */ { 0, 0, "--specdcmp", NULL, NULL, "-sd", "0", OT_ONOFF, 5, {} },
	/* 101 */ { 0, 0, "--runas", NULL, NULL, "-r", "0", OT_STRING, 8, {} },
	/* 102 */ { 0, 0, "--nostop", NULL, NULL, "-xx", "0", OT_ONOFF, 5, {} },
	/* 103 */ { 0, 0, "--x", NULL, NULL, "-x", "0", OT_ONOFF, 5, {} },
	/* 104 */ { 0, 0, "--x2", NULL, NULL, "-x2", "0", OT_ONOFF, 5, {} },
	/* 105 */ { 0, 0, "--ignoreparent", NULL, NULL, "-Ip", "0", OT_ONOFF, 5, {} },
	/* 106 */ { 0, 0, "--ignorefid", NULL, NULL, "-If", "0", OT_ONOFF, 5, {} },
	/* 107 */ { 0, 0, "--nofid", NULL, NULL, "-Nf", "0", OT_ONOFF, 5, {} },
	/* 108 */ { 0, 0, "--sepid", NULL, NULL, "-Si", "", OT_STRING, 8, {} },
	/* 109 */ { 0, 0, "--noparent", NULL, NULL, "-np", "0", OT_ONOFF, 5, {} },
	/* 110 */ { 0, 0, "--nosex", NULL, NULL, "-nX", "0", OT_ONOFF, 5, {} },
	/* 111 */ { 0, 0, "--nopheno", NULL, NULL, "-nP", "0", OT_ONOFF, 5, {} },
	/* 112 */ { 0, 0, "--nopos", NULL, NULL, "-no", "0", OT_ONOFF, 5, {} },
	/* 113 */ { 0, 0, "--nogdist", NULL, NULL, "-ng", "0", OT_ONOFF, 5, {} },
	/* 114 */ { 0, 0, "--probandcol", NULL, NULL, "-pb", "", OT_STRING, 8, {} },
	/* 115 */ { 0, 0, "--twincol", NULL, NULL, "-tw", "", OT_STRING, 8, {} },
	/* 116 */ { 0, 0, "--cormaf", NULL, NULL, "-C", "(0.05,1]", OT_RANGE, 4, {} },
	/* 117 */ { 0, 0, "--noweight", "--equalweight", NULL, "-ew", "0", OT_ONOFF, 5, {} },
	/* 118 */ { 0, 0, "--betaweight", NULL, NULL, "-bw", "1,25", OT_STRING, 8, {} },
	/* 119 */ { 0, 0, "--mafweight", NULL, NULL, "-Mw", "0", OT_ONOFF, 5, {} },
	/* 120 */ { 0, 0, "--hybrid", NULL, NULL, "-hy", "0", OT_ONOFF, 5, {} },
	/* 121 */ { 0, 0, "--gsmacthr", NULL, NULL, "-gt", "0", OT_NUMBER, 2, {} },
	/* 122 */ { 0, 0, "--chrwise", NULL, NULL, "-cw", "0", OT_ONOFF, 5, {} },
	/* 123 */ { 0, 0, "--est", NULL, NULL, "-E", "", OT_STRING, 8, {} },
	/* 124 */ { 0, 0, "--weight", NULL, NULL, "-w", "", OT_STRING, 8, {} },
	/* 125 */ { 0, 0, "--nomap", NULL, NULL, "-nm", "0", OT_ONOFF, 5, {} },
	/* 126 */ { 0, 0, "--makeclgeno", NULL, NULL, "-mz", "0", OT_ONOFF, 5, {} },
	/* 127 */ { 0, 0, "--indel", NULL, NULL, "-ID", "", OT_ONOFF, 5, {} },
	/* 128 */ { 0, 0, "--logistic", NULL, NULL, "-lg", "0", OT_ONOFF, 5, {} },
	/* 129 */ { 0, 0, "--sortvariant", NULL, NULL, "-sv", "asc", OT_STRING, 8, {} },
	/* 130 */ { 0, 0, "--sortpos", NULL, NULL, "-sp", "asc", OT_STRING, 8, {} },
	/* 131 */ { 0, 0, "--sortsample", NULL, NULL, "-ss", "asc", OT_STRING, 8, {} },
	/* 132 */ { 0, 0, "--sortiid", NULL, NULL, "-si", "asc", OT_STRING, 8, {} },
	/* 133 */ { 0, 0, "--baseline", NULL, NULL, "-bl", "", OT_STRING, 8, {} },
	/* 134 */ { 0, 0, "--gz", NULL, NULL, "-Z", "", OT_ONOFF, 5, {} },
	/* 135 */ { 0, 0, "--ktau", NULL, NULL, "-kt", "", OT_ONOFF, 5, {} },
	/* 136 */ { 0, 0, "--empktau", NULL, NULL, "-ek", "", OT_ONOFF, 5, {} },
	/* 137 */ { 0, 0, "--makenrm", NULL, NULL, "-my", "", OT_ONOFF, 5, {} },
	/* 138 */ { 0, 0, "--makeweight", NULL, NULL, "-mw", "", OT_ONOFF, 5, {} },
	/* 139 */ { 0, 0, "--nosampvarhdr", "--nophenohdr", NULL, "-nh", "", OT_ONOFF, 5, {} },
	/* 140 */ { 0, 0, "--pvalrange", NULL, NULL, "-pr", "", OT_RANGE, 4, {} },
	/* 141 */ { 0, 0, "--time", NULL, NULL, "-ti", "", OT_ONOFF, 5, {} },
	/* 142 */ { 0, 0, "--phenostdize", NULL, NULL, "-pz", "", OT_ONOFF, 5, {} },
	/* 143 */ { 0, 0, "--outmispheno", NULL, NULL, "-op", "-9", OT_STRING, 8, {} },
	/* 144 */ { 0, 0, "--outmisgeno", NULL, NULL, "-og", "", OT_STRING, 8, {} },
	/* 145 */ { 0, 0, "--gxecovs", NULL, NULL, "-gc", "", OT_STRING, 8, {} },
	/* 146 */ { 0, 0, "--passemptyline", NULL, NULL, "-pe", "", OT_ONOFF, 5, {} },
	/* 147 */ { 0, 0, "--listvariant", NULL, NULL, "-lm", "", OT_ONOFF, 5, {} },
	/* 148 */ { 0, 0, "--listsample", NULL, NULL, "-ls", "", OT_ONOFF, 5, {} },
	/* 149 */ { 0, 0, "--listfounder", NULL, NULL, "-lf", "", OT_ONOFF, 5, {} },
	/* 150 */ { 0, 0, "--nolmm", NULL, NULL, "-nl", "", OT_ONOFF, 5, {} },
	/* 151 */ { 0, 0, "--geneset", NULL, NULL, "-pw", "", OT_STRING, 8, {} },
	/* 152 */ { 0, 0, "--gsetconsec", NULL, NULL, "-GC", "", OT_RANGE, 0, {} },
	/* 153 */ { 0, 0, "--nosysfeat", NULL, NULL, "-ns", "", OT_ONOFF, 5, {} },
	/* 154 */ { 0, 0, "--fname", NULL, NULL, "-fc", "", OT_STRING, 8, {} },
	/* 155 */ { 0, 0, "--makeev", NULL, NULL, "-mV", "", OT_ONOFF, 5, {} },
	/* 156 */ { 0, 0, "--ev", NULL, NULL, "-ev", "", OT_STRING, 8, {} },
	/* 157 */ { 0, 0, "--natural", NULL, NULL, "-nt", "", OT_ONOFF, 5, {} },
	/* 158 */ { 0, 0, "--dupnaming", NULL, NULL, "-dp", "", OT_ONOFF, 5, {} },
	/* 159 */ { 0, 0, "--acgt", NULL, NULL, "-ac", "", OT_STRING, 8, {} },
	/* 160 */ { 0, 0, "--1234", NULL, NULL, "-zz", "", OT_ONOFF, 5, {} },
	/* 161 */ { 0, 0, "--sepallele", NULL, NULL, "-sa", "", OT_STRING, 8, {} },
	/* 162 */ { 0, 0, "--consecallele", NULL, NULL, "-cl", "", OT_ONOFF, 5, {} },
	/* 163 */ { 0, 0, "--citation", "--cite", NULL, "-ce", "", OT_ONOFF, 5, {} },
	/* 164 */ { 0, 0, "--miss", NULL, NULL, "-mx", "", OT_ONOFF, 5, {} },
	/* 165 */ { 0, 0, "--misparent", NULL, NULL, "-mq", "", OT_STRING, 8, {} },
	/* 166 */ { 0, 0, "--sampmajor", NULL, NULL, "-sm", "", OT_ONOFF, 5, {} },
	/* 167 */ { 0, 0, "--nospecdcmp", NULL, NULL, "-ne", "", OT_ONOFF, 5, {} },
	/* 168 */ { 0, 0, "--species", NULL, NULL, "-sc", "human", OT_STRING, 8, {} },
	/* 169 */ { 0, 0, "--nodata", NULL, NULL, "-nd", "", OT_ONOFF, 5, {} },
	/* 170 */ { 0, 0, "--regex", NULL, NULL, "-er", "", OT_ONOFF, 5, {} },
	/* 171 */ { 1, 0, "--model", NULL, NULL, "-J", "additive", OT_STRING, 8, {} },
	/* 172 */ { 0, 0, "--fqls", NULL, NULL, "-qf", "0", OT_ONOFF, 5, {} },
	/* 173 */ { 0, 0, "--fqlsnopddt", NULL, NULL, "-pf", "0", OT_ONOFF, 5, {} },
	/* 174 */ { 0, 0, "--retestthr", NULL, NULL, "-rt", "0.05", OT_REAL, 4, {} },
	/* 175 */ { 0, 0, "--mqls", NULL, NULL, "-qm", "0", OT_ONOFF, 5, {} },
	/* 176 */ { 0, 0, "--mfqls", "--mrodvel", NULL, "-qx", "0", OT_ONOFF, 5, {} },
	/* 177 */ { 0, 0, "--avail", NULL, NULL, "-av", "0", OT_ONOFF, 5, {} },
	/* 178 */ { 0, 0, "--heri", NULL, NULL, "-hi", "0", OT_STRING, 8, {} },
	/* 179 */ { 0, 0, "--mqlsconsec", NULL, NULL, "-qp", "", OT_NUMBER, 0, {} },
	/* 180 */ { 0, 0, "--fastmqls", NULL, NULL, "-Fa", "0", OT_ONOFF, 5, {} },
	/* 181 */ { 0, 0, "--fastfqls", NULL, NULL, "-FF", "0", OT_ONOFF, 5, {} },
	/* 182 */ { 0, 0, "--genetest", NULL, NULL, "-tg", "", OT_ONOFF, 5, {} },
	/* 183 */ { 0, 0, "--genesummary", NULL, NULL, "-sg", "0", OT_ONOFF, 5, {} },
	/* 184 */ { 0, 0, "--gmapsummary", NULL, NULL, "-xg", "0", OT_ONOFF, 5, {} },
	/* 185 */ { 0, 0, "--pedcmc", NULL, NULL, "-pc", "0", OT_ONOFF, 5, {} },
	/* 186 */ { 0, 0, "--raremaf", NULL, NULL, "-rm", "0.01", OT_REAL, 4, {} },
	/* 187 */ { 0, 0, "--genemiss", "--gsmissthr", NULL, "-gm", "0.05", OT_REAL, 4, {} },
	/* 188 */ { 0, 0, "--genesize", "--gsrange", NULL, "-gr", "", OT_RANGE, 2, {} },
	/* 189 */ { 0, 0, "--skato", NULL, NULL, "-so", "0", OT_ONOFF, 5, {} },
	/* 190 */ { 0, 0, "--skat", NULL, NULL, "-sk", "0", OT_ONOFF, 5, {} },
	/* 191 */ { 0, 0, "--skatondiv", NULL, NULL, "-ov", "0", OT_NUMBER, 0, {} },
	/* 192 */ { 0, 0, "--skatodivs", NULL, NULL, "-oz", "", OT_STRING, 8, {} },
	/* 193 */ { 0, 0, "--wsum", NULL, NULL, "-ws", "0", OT_ONOFF, 5, {} },
	/* 194 */ { 0, 0, "--kbac", NULL, NULL, "-K", "0", OT_ONOFF, 5, {} },
	/* 195 */ { 0, 0, "--kbacalpha", NULL, NULL, "-ka", "0.05", OT_REAL, 4, {} },
	/* 196 */ { 0, 0, "--kbac2side", NULL, NULL, "-k2", "0", OT_ONOFF, 5, {} },
	/* 197 */ { 0, 0, "--kbackernel", NULL, NULL, "-kk", "hypergeometric", OT_STRING, 8, {} },
	/* 198 */ { 0, 0, "--mfhom", NULL, NULL, "-mo", "0", OT_ONOFF, 5, {} },
	/* 199 */ { 0, 0, "--mfhet", NULL, NULL, "-mf", "0", OT_ONOFF, 5, {} },
	/* 200 */ { 0, 0, "--asum", NULL, NULL, "-au", "0", OT_ONOFF, 5, {} },
	/* 201 */ { 0, 0, "--makegeno", NULL, NULL, "-mZ", "0", OT_ONOFF, 5, {} },
	/* 202 */ { 0, 0, "--rodvel", NULL, NULL, "-Fv", "0", OT_ONOFF, 5, {} },
	/* 203 */ { 0, 0, "--pedgene", NULL, NULL, "-pg", "0", OT_ONOFF, 5, {} },
	/* 204 */ { 0, 0, "--adjf1", NULL, NULL, "-f1", "0", OT_ONOFF, 5, {} },
	/* 205 */ { 0, 0, "--adjf2", NULL, NULL, "-f2", "0", OT_ONOFF, 5, {} },
	/* 206 */ { 0, 0, "--makerodvel", NULL, NULL, "-kf", "0", OT_ONOFF, 5, {} },
	/* 207 */ { 0, 0, "--rodvelx", NULL, NULL, "-Fx", "0", OT_ONOFF, 5, {} },
	/* 208 */ { 0, 0, "--rodvelxndiv", NULL, NULL, "-Xv", "5", OT_NUMBER, 0, {} },
	/* 209 */ { 0, 0, "--rodvelxd", NULL, NULL, "-Fd", "0.5", OT_REAL, 4, {} },
	/* 210 */ { 0, 0, "--qtest", NULL, NULL, "-Q", "0", OT_ONOFF, 5, {} },
	/* 211 */ { 0, 0, "--qtestrange", NULL, NULL, "-Qr", "(0,0.05)", OT_RANGE, 4, {} },
	/* 212 */ { 0, 0, "--qtestclump", NULL, NULL, "-Qc", "0", OT_ONOFF, 5, {} },
	/* 213 */ { 0, 0, "--qteststt", NULL, NULL, "-Qs", "0.2", OT_REAL, 4, {} },
	/* 214 */ { 0, 0, "--qtestbetacov", NULL, NULL, "-Qb", "0", OT_ONOFF, 5, {} },
	/* 215 */ { 0, 0, "--makebeta", NULL, NULL, "-aa", "0", OT_ONOFF, 5, {} },
	/* 216 */ { 0, 0, "--mdr", NULL, NULL, "-md", "0", OT_ONOFF, 5, {} },
	/* 217 */ { 0, 0, "--order", NULL, NULL, "-O", "1", OT_NUMBER, 0, {} },
	/* 218 */ { 0, 0, "--top", NULL, NULL, "-T", "1000", OT_NUMBER, 0, {} },
	/* 219 */ { 0, 0, "--hmdr", NULL, NULL, "-hm", "", OT_NUMBER, 0, {} },
	/* 220 */ { 0, 0, "--hmdrall", NULL, NULL, "-ha", "1", OT_STRING, 8, {} },
	/* 221 */ { 0, 0, "--hmdrprior", NULL, NULL, "-hp", "1", OT_STRING, 8, {} },
	/* 222 */ { 0, 0, "--quintar", NULL, NULL, "-gs", "0", OT_ONOFF, 5, {} },
	/* 223 */ { 0, 0, "--proopt", NULL, NULL, "-ho", "0", OT_ONOFF, 5, {} },
	/* 224 */ { 0, 0, "--prolambda", NULL, NULL, "-Pl", "1000", OT_STRING, 8, {} },
	/* 225 */ { 0, 0, "--prorange", NULL, NULL, "-Pr", "", OT_RANGE, 0, {} },
	/* 226 */ { 0, 0, "--prothr", NULL, NULL, "-Pt", "0.0001", OT_REAL, 0, {} },
	/* 227 */ { 0, 0, "--promaxiter", NULL, NULL, "-gq", "100", OT_NUMBER, 0, {} },
	/* 228 */ { 0, 0, "--progenesize", NULL, NULL, "-Pg", "", OT_RANGE, 2, {} },
	/* 229 */ { 0, 0, "--progsetsize", NULL, NULL, "-pt", "", OT_RANGE, 2, {} },
	/* 230 */ { 0, 0, "--prosingle", NULL, NULL, "-Pe", "0", OT_ONOFF, 5, {} },
	/* 231 */ { 0, 0, "--propermcov", NULL, NULL, "-Pp", "0", OT_ONOFF, 5, {} },
	/* 232 */ { 0, 0, "--nperm", NULL, NULL, "-Ne", "1000", OT_NUMBER, 0, {} },
	/* 233 */ { 0, 0, "--seqperm", NULL, NULL, "-SP", "", OT_STRING, 8, {} },
	/* 234 */ { 0, 0, "--permfile", NULL, NULL, "-PF", "", OT_STRING, 8, {} },
	/* 235 */ { 0, 0, "--cv", NULL, NULL, "-cv", "", OT_NUMBER, 0, {} },
	/* 236 */ { 0, 0, "--gesca", NULL, NULL, "-ge", "0", OT_ONOFF, 5, {} },
	/* 237 */ { 0, 0, "--modeltype", NULL, NULL, "-MT", "formative", OT_STRING, 8, {} },
	/* 238 */ { 0, 0, "--ggpath", NULL, NULL, "-gp", "", OT_STRING, 8, {} },
	/* 239 */ { 0, 0, "--makecolgeno", NULL, NULL, "-mO", "", OT_ONOFF, 5, {} },
	/* 240 */ { 0, 0, "--dosage", NULL, NULL, "-d", "", OT_STRING, 8, {} },
	/* 241 */ { 0, 0, "--expression", NULL, NULL, "-EX", "", OT_STRING, 8, {} },
	/* 242 */ { 0, 0, "--vcf", NULL, NULL, "-V", "", OT_STRING, 8, {} },
	/* 243 */ { 0, 0, "--simtrio", NULL, NULL, "-xt", "0", OT_ONOFF, 5, {} },
	/* 244 */ { 0, 0, "--nsim", "--szfam", NULL, "-sf", "0", OT_NUMBER, 0, {} },
	/* 245 */ { 0, 0, "--szvar", NULL, NULL, "-z", "0", OT_NUMBER, 0, {} },
	/* 246 */ { 0, 0, "--sim", "--simfam", NULL, "-sF", "indep", OT_STRING, 8, {} },
	/* 247 */ { 0, 0, "--trio", NULL, NULL, "-sT", "0", OT_ONOFF, 5, {} },
	/* 248 */ { 0, 0, "--extfam", NULL, NULL, "-sE", "0", OT_ONOFF, 5, {} },
	/* 249 */ { 0, 0, "--nsig", NULL, NULL, "-nx", "0", OT_NUMBER, 0, {} },
	/* 250 */ { 0, 0, "--sigmaf", NULL, NULL, "-XM", "0.1", OT_REAL, 4, {} },
	/* 251 */ { 0, 0, "--simfreq", NULL, NULL, "-sq", "0", OT_STRING, 8, {} },
	/* 252 */ { 0, 0, "--mafvar", NULL, NULL, "-ms", "", OT_STRING, 8, {} },
	/* 253 */ { 0, 0, "--pca", NULL, NULL, "-P", "0", OT_ONOFF, 5, {} },
	/* 254 */ { 0, 0, "--npc", NULL, NULL, "-N", "5", OT_NUMBER, 0, {} },
	/* 255 */ { 0, 0, "--proppc", NULL, NULL, "-pp", "", OT_REAL, 4, {} },
	/* 256 */ { 0, 0, "--usemf", "--usepp", NULL, "-u", "0", OT_ONOFF, 5, {} },
	/* 257 */ { 0, 0, "--fullpca", NULL, NULL, "-fu", "0", OT_ONOFF, 5, {} },
	/* 258 */ { 0, 0, "--rpath", NULL, NULL, "-rl", "", OT_STRING, 8, {} },
	/* 259 */ { 0, 0, "--grm", NULL, NULL, "-gR", "", OT_STRING, 8, {} },
	/* 260 */ { 0, 0, "--grmalpha", NULL, NULL, "-ga", "0.001", OT_REAL, 4, {} },
	/* 261 */ { 0, 0, "--makeped", NULL, NULL, "-mp", "0", OT_ONOFF, 5, {} },
	/* 262 */ { 0, 0, "--maketped", NULL, NULL, "-mT", "0", OT_ONOFF, 5, {} },
	/* 263 */ { 0, 0, "--makebed", "--make-bed", NULL, "-mb", "0", OT_ONOFF, 5, {} },
	/* 264 */ { 0, 0, "--makeraw", "--recodeA", NULL, "-mr", "0", OT_ONOFF, 5, {} },
	/* 265 */ { 0, 0, "--makedom", NULL, NULL, "-mD", "0", OT_ONOFF, 5, {} },
	/* 266 */ { 0, 0, "--makerec", NULL, NULL, "-mR", "0", OT_ONOFF, 5, {} },
	/* 267 */ { 0, 0, "--makevcf", NULL, NULL, "-mv", "0", OT_ONOFF, 5, {} },
	/* 268 */ { 0, 0, "--makebcf", NULL, NULL, "-mF", "0", OT_ONOFF, 5, {} },
	/* 269 */ { 0, 0, "--makelgen", NULL, NULL, "-mn", "", OT_ONOFF, 5, {} },
	/* 270 */ { 0, 0, "--makegen", NULL, NULL, "-mG", "", OT_ONOFF, 5, {} },
	/* 271 */ { 0, 0, "--makebgen", NULL, NULL, "-mB", "", OT_ONOFF, 5, {} },
	/* 272 */ { 0, 0, "--makebeagle", NULL, NULL, "-mL", "", OT_ONOFF, 5, {} },
	/* 273 */ { 0, 0, "--makemdr", NULL, NULL, "-mM", "", OT_ONOFF, 5, {} },
	/* 274 */ { 0, 0, "--zipbgen", NULL, NULL, "-zb", "", OT_ONOFF, 5, {} },
	/* 275 */ { 0, 0, "--filqual", NULL, NULL, "-fq", "", OT_RANGE, 2, {} },
	/* 276 */ { 0, 0, "--incqual", NULL, NULL, "-iq", "", OT_RANGE, 2, {} },
	/* 277 */ { 0, 0, "--mendel", NULL, NULL, "-m", "", OT_ONOFF, 5, {} },
	/* 278 */ { 0, 0, "--filmendelfam", NULL, NULL, "-rF", "", OT_RANGE, 4, {} },
	/* 279 */ { 0, 0, "--incmendelfam", NULL, NULL, "-xF", "", OT_RANGE, 4, {} },
	/* 280 */ { 0, 0, "--filmendelsamp", NULL, NULL, "-rS", "", OT_RANGE, 4, {} },
	/* 281 */ { 0, 0, "--incmendelsamp", NULL, NULL, "-xS", "", OT_RANGE, 4, {} },
	/* 282 */ { 0, 0, "--filmendelvar", NULL, NULL, "-ds", "", OT_RANGE, 4, {} },
	/* 283 */ { 0, 0, "--incmendelvar", NULL, NULL, "-xm", "", OT_RANGE, 4, {} },
	/* 284 */ { 0, 0, "--lrt", NULL, NULL, "-lr", "0", OT_ONOFF, 5, {} },
	/* 285 */ { 0, 0, "--vcfqc", NULL, NULL, "-vq", "0", OT_ONOFF, 5, {} },
	/* 286 */ { 0, 0, "--phasedonly", NULL, NULL, "-po", "0", OT_ONOFF, 5, {} },
	/* 287 */ { 0, 0, "--unphasedonly", NULL, NULL, "-uo", "0", OT_ONOFF, 5, {} },
	/* 288 */ { 0, 0, "--interactive", NULL, NULL, "-I", "0", OT_ONOFF, 5, {} },
	/* 289 */ { 0, 0, "--qls", NULL, NULL, "-ql", "0", OT_ONOFF, 5, {} },
	/* 290 */ { 0, 0, "--regression", NULL, NULL, "-rg", "0", OT_ONOFF, 5, {} },
	/* 291 */ { 0, 0, "--check", NULL, NULL, "-ck", "0", OT_ONOFF, 5, {} },
	/* 292 */ { 0, 0, "--gxe", NULL, NULL, "-gx", "0", OT_ONOFF, 5, {} },
	/* 293 */ { 0, 0, "--beta", NULL, NULL, "-be", "0", OT_REAL, 6, {} },
	/* 294 */ { 0, 0, "--rho", NULL, NULL, "-rh", "0", OT_REAL, 7, {} },
	/* 295 */ { 0, 0, "--rhopheno", NULL, NULL, "-rp", "0", OT_REAL, 7, {} },
	/* 296 */ { 0, 0, "--nsamp", NULL, NULL, "-Ns", "0", OT_RANGE, 0, {} },
	/* 297 */ { 0, 0, "--npheno", NULL, NULL, "-Np", "0", OT_NUMBER, 0, {} },
	/* 298 */ { 0, 0, "--noshuffle", NULL, NULL, "-Nh", "0", OT_ONOFF, 5, {} },
	/* 299 */ { 0, 0, "--shuffle", NULL, NULL, "-sh", "0", OT_ONOFF, 5, {} },
	/* 300 */ { 0, 0, "--powercalc", NULL, NULL, "-pl", "0", OT_ONOFF, 5, {} },
	/* 301 */ { 0, 0, "--powercalc2", NULL, NULL, "-px", "0", OT_ONOFF, 5, {} },
	/* 302 */ { 0, 0, "--split", NULL, NULL, "-sl", "0", OT_ONOFF, 5, {} },
	/* 303 */ { 0, 0, "--merge", NULL, NULL, "-me", "", OT_STRING, 8, {} },
	/* 304 */ { 0, 0, "--mergemode", NULL, NULL, "-mm", "1", OT_NUMBER, 2, {} },
	/* 305 */ { 0, 0, "--testmatrix", NULL, NULL, "-Xm", "0", OT_ONOFF, 5, {} },
	/* 306 */ { 0, 0, "--testmatfunc", NULL, NULL, "-Xt", "0", OT_ONOFF, 5, {} },
	/* 307 */ { 0, 0, "--testmatclass", NULL, NULL, "-Xc", "0", OT_ONOFF, 5, {} },
	/* 308 */ { 0, 0, "--testfunc", NULL, NULL, "-Xf", "0", OT_ONOFF, 5, {} },
	/* 309 */ { 0, 0, "--longitudinal", NULL, NULL, "-L", "", OT_STRING, 8, {} },
	/* 310 */ { 0, 0, "--vt", NULL, NULL, "-vt", "0", OT_ONOFF, 5, {} },
	/* 311 */ { 0, 0, "--famvt", NULL, NULL, "-fv", "0", OT_ONOFF, 5, {} },
	/* 312 */ { 0, 0, "--ld", NULL, NULL, "-ld", "0", OT_ONOFF, 5, {} },
	/* 313 */ { 0, 0, "--ldcor", NULL, NULL, "-lc", "0", OT_ONOFF, 5, {} },
	/* 314 */ { 0, 0, "--annogene", NULL, NULL, "-ag", "", OT_STRING, 8, {} },
	/* 315 */ { 0, 0, "--annorange", NULL, NULL, "-ar", "0", OT_NUMBER, 0, {} },
	/* 316 */ { 0, 0, "--annovar", NULL, NULL, "-as", "", OT_STRING, 8, {} },
	/* 317 */ { 0, 0, "--gemma", "--femma", NULL, "-G", "0", OT_ONOFF, 5, {} },
	/* 318 */ { 0, 0, "--density", NULL, NULL, "-de", "0", OT_NUMBER, 0, {} },
	/* 319 */ { 0, 0, "--tstv", NULL, NULL, "-tt", "0", OT_NUMBER, 0, {} },
	/* 320 */ { 0, 0, "--sep", NULL, NULL, "-xp", "", OT_STRING, 8, {} },
	/* 321 */ { 0, 0, "--dsgdist", NULL, NULL, "-dd", "", OT_ONOFF, 5, {} },
	/* 322 */ { 0, 0, "--pc2cov", NULL, NULL, "-p2", "", OT_ONOFF, 5, {} },
	/* 323 */ { 0, 0, "--donull", NULL, NULL, "-dn", "", OT_ONOFF, 5, {} },
	/* 324 */ { 0, 0, "--explore", NULL, NULL, "-e", "", OT_ONOFF, 5, {} },
	/* 325 */ { 0, 0, "--updvariant", NULL, NULL, "-um", "", OT_STRING, 8, {} },
	/* 326 */ { 0, 0, "--updchr", NULL, NULL, "-uc", "*", OT_STRING, 8, {} },
	/* 327 */ { 0, 0, "--updname", NULL, NULL, "-un", "*", OT_STRING, 8, {} },
	/* 328 */ { 0, 0, "--updgdist", NULL, NULL, "-ud", "*", OT_STRING, 8, {} },
	/* 329 */ { 0, 0, "--updpos", NULL, NULL, "-up", "*", OT_STRING, 8, {} },
	/* 330 */ { 0, 0, "--updgeno", NULL, NULL, "-ug", "", OT_STRING, 8, {} },
	/* 331 */ { 0, 0, "--ref", NULL, NULL, "-rf", "", OT_STRING, 8, {} },
	/* 332 */ { 0, 0, "--tdt", NULL, NULL, "-td", "", OT_ONOFF, 5, {} },
	/* 333 */ { 0, 0, "--sdt", NULL, NULL, "-st", "", OT_ONOFF, 5, {} },
	/* 334 */ { 0, 0, "--ldbin", NULL, NULL, "-lb", "0", OT_NUMBER, 0, {} },
	/* 335 */ { 0, 0, "--ldsize", NULL, NULL, "-lS", "0", OT_NUMBER, 0, {} },
	/* 336 */ { 0, 0, "--ldvar", NULL, NULL, "-lM", "", OT_STRING, 8, {} },
	/* 337 */ { 0, 0, "--remna", NULL, NULL, "-rn", "", OT_ONOFF, 5, {} },
	/* 338 */ { 0, 0, "--boost", NULL, NULL, "-bo", "", OT_ONOFF, 5, {} },
	/* 339 */ { 0, 0, "--thrboost", NULL, NULL, "-Bt", "30", OT_REAL, 2, {} },
	/* 340 */ { 0, 0, "--quickepi", NULL, NULL, "-qe", "", OT_ONOFF, 5, {} },
	/* 341 */ { 0, 0, "--ext", NULL, NULL, "-X", "", OT_STRING, 8, {} },
	/* 342 */ { 0, 0, "--gmdr", NULL, NULL, "-gd", "", OT_ONOFF, 5, {} },
	/* 343 */ { 0, 0, "--impute", NULL, NULL, "-ie", "", OT_ONOFF, 5, {} },
	/* 344 */ { 0, 0, "--lod", NULL, NULL, "-lo", "", OT_ONOFF, 5, {} },
	/* 345 */ { 0, 0, "--makeimpute", NULL, NULL, "-mi", "", OT_ONOFF, 5, {} },
	/* 346 */ { 0, 0, "--sxa", NULL, NULL, "-xa", "", OT_ONOFF, 5, {} },
	/* 347 */ { 0, 0, "--R", NULL, NULL, "-R", "", OT_STRING, 8, {} },
	/* 348 */ { 0, 0, "--randbinpheno", NULL, NULL, "-rb", "", OT_ONOFF, 5, {} },
	/* 349 */ { 0, 0, "--randpheno", NULL, NULL, "-re", "1", OT_NUMBER, 0, {} },
	/* 350 */ { 0, 0, "--genoctrl", NULL, NULL, "-gl", "", OT_ONOFF, 5, {} },
	/* 351 */ { 0, 0, "--usergc", NULL, NULL, "-eg", "", OT_REAL, 0, {} },
	/* 352 */ { 0, 0, "--adjust", NULL, NULL, "-A", "", OT_ONOFF, 5, {} },
	/* 353 */ { 0, 0, "--famuniq", NULL, NULL, "-fU", "", OT_ONOFF, 5, {} },
	/* 354 */ { 0, 0, "--popuniq", NULL, NULL, "-pU", "", OT_STRING, 8, {} },
	/* 355 */ { 0, 0, "--monotone", NULL, NULL, "-tm", "", OT_ONOFF, 5, {} },
	/* 356 */ { 0, 0, "--singleton", NULL, NULL, "-ts", "", OT_ONOFF, 5, {} },
	/* 357 */ { 0, 0, "--doubleton", NULL, NULL, "-tb", "", OT_ONOFF, 5, {} },
	/* 358 */ { 0, 0, "--genemdr", NULL, NULL, "-Gm", "", OT_ONOFF, 5, {} },
	/* 359 */ { 0, 0, "--variant2cov", NULL, NULL, "-m2", "", OT_STRING, 8, {} },
	/* 360 */ { 0, 0, "--inbreed", NULL, NULL, "-ib", "", OT_ONOFF, 5, {} },
	/* 361 */ { 0, 0, "--group", NULL, NULL, "-g", "", OT_STRING, 8, {} },
	/* 362 */ { 0, 0, "--filgenic", NULL, NULL, "-fG", "", OT_ONOFF, 5, {} },
	/* 363 */ { 0, 0, "--filintergenic", NULL, NULL, "-fI", "", OT_ONOFF, 5, {} },
	/* 364 */ { 0, 0, "--variantsummary", NULL, NULL, "-ks", "", OT_ONOFF, 5, {} },
	/* 365 */ { 0, 0, "--sampleorder", NULL, NULL, "-sO", "", OT_STRING, 8, {} },
	/* 366 */ { 0, 0, "--variantorder", NULL, NULL, "-sM", "", OT_STRING, 8, {} },
	/* 367 */ { 0, 0, "--cosi", NULL, NULL, "-co", "", OT_STRING, 8, {} },
	/* 368 */ { 0, 0, "--setconsec", NULL, NULL, "-xc", "0", OT_NUMBER, 0, {} },
	/* 369 */ { 0, 0, "--setoverlap", NULL, NULL, "-xv", "0", OT_NUMBER, 2, {} },
	/* 370 */ { 0, 0, "--setrandom", NULL, NULL, "-xr", "", OT_RANGE, 0, {} },
	/* 371 */ { 0, 0, "--makeset", NULL, NULL, "-mS", "", OT_ONOFF, 5, {} },
	/* 372 */ { 0, 0, "--settype", NULL, NULL, "-et", "0", OT_NUMBER, 0, {} },
	/* 373 */ { 0, 0, "--outcact", NULL, NULL, "-oc", "", OT_STRING, 8, {} },
	/* 374 */ { 0, 0, "--out1case", NULL, NULL, "-o1", "", OT_ONOFF, 5, {} },
	/* 375 */ { 0, 0, "--mistest", NULL, NULL, "-mt", "", OT_ONOFF, 5, {} },
	/* 376 */ { 0, 0, "--incmistest", NULL, NULL, "-iM", "", OT_RANGE, 4, {} },
	/* 377 */ { 0, 0, "--filmistest", NULL, NULL, "-fM", "", OT_RANGE, 4, {} },
	/* 378 */ { 0, 0, "--nageno", NULL, NULL, "-Ng", "", OT_REAL, 2, {} },
	/* 379 */ { 0, 0, "--napheno", NULL, NULL, "-NH", "", OT_REAL, 2, {} },
	/* 380 */ { 0, 0, "--filtreport", NULL, NULL, "-fr", "", OT_ONOFF, 5, {} },
	/* 381 */ { 0, 0, "--ggemma", NULL, NULL, "-zg", "", OT_ONOFF, 5, {} },
	/* 382 */ { 0, 0, "--fisher", NULL, NULL, "-fy", "", OT_ONOFF, 5, {} },
	/* 383 */ { 0, 0, "--trend", NULL, NULL, "-CA", "", OT_ONOFF, 5, {} },
	/* 384 */ { 0, 0, "--genofield", NULL, NULL, "-gf", "", OT_STRING, 8, {} },
	/* 385 */ { 0, 0, "--outphenoonly", NULL, NULL, "-oo", "", OT_ONOFF, 5, {} },
	/* 386 */ { 0, 0, "--outnoheader", NULL, NULL, "-on", "", OT_ONOFF, 5, {} },
	/* 387 */ { 0, 0, "--makemerlin", NULL, NULL, "-om", "", OT_ONOFF, 5, {} },
	/* 388 */ { 0, 0, "--emmax", NULL, NULL, "-ex", "", OT_ONOFF, 5, {} },
	/* 389 */ { 0, 0, "--mds", NULL, NULL, "-MD", "", OT_ONOFF, 5, {} },
	/* 390 */ { 0, 0, "--gxg", NULL, NULL, "-gg", "", OT_ONOFF, 5, {} },
	/* 391 */ { 0, 0, "--invnorm", NULL, NULL, "-vn", "", OT_ONOFF, 5, {} },
	/* 392 */ { 0, 0, "--fst", NULL, NULL, "-Ft", "", OT_STRING, 8, {} },
	/* 393 */ { 0, 0, "--forceconv", NULL, NULL, "-fV", "", OT_ONOFF, 5, {} },
	/* 394 */ { 0, 0, "--out1234", NULL, NULL, "-t1", "", OT_ONOFF, 5, {} },
	/* 395 */ { 0, 0, "--outacgt", NULL, NULL, "-oa", "", OT_STRING, 8, {} },
	/* 396 */ { 0, 0, "--genesplit", NULL, NULL, "-GS", "", OT_ONOFF, 5, {} },
	/* 397 */ { 0, 0, "--dfam", NULL, NULL, "-da", "", OT_ONOFF, 5, {} },
	/* 398 */ { 0, 0, "--updallele", NULL, NULL, "-ua", "", OT_STRING, 8, {} },
	/* 399 */ { 0, 0, "--window", NULL, NULL, "-W", "0", OT_NUMBER, 0, {} },
	/* 400 */ { 0, 0, "--ci", NULL, NULL, "-ci", "0.05", OT_REAL, 4, {} },
	/* 401 */ { 0, 0, "--lasso", NULL, NULL, "-la", "", OT_ONOFF, 5, {} },
	/* 402 */ { 0, 0, "--lassolambda", NULL, NULL, "-ll", "0.1", OT_REAL, 0, {} },
	/* 403 */ { 0, 0, "--lassoall", NULL, NULL, "-lL", "", OT_ONOFF, 5, {} },
	/* 404 */ { 0, 0, "--pls", NULL, NULL, "-ps", "", OT_ONOFF, 5, {} },
	/* 405 */ { 0, 0, "--sampleweight", NULL, NULL, "-sw", "", OT_STRING, 8, {} },
	/* 406 */ { 0, 0, "--rvtdt", NULL, NULL, "-rd", "", OT_ONOFF, 5, {} },
	/* 407 */ { 0, 0, "--fbskat", NULL, NULL, "-fK", "", OT_ONOFF, 5, {} },
	/* 408 */ { 0, 0, "--nskip", NULL, NULL, "-nk", "", OT_NUMBER, 0, {} },
	/* 409 */ { 0, 0, "--singleparent", NULL, NULL, "-sP", "", OT_ONOFF, 5, {} },
	/* 410 */ { 0, 0, "--bcf", NULL, NULL, "-B", "", OT_STRING, 8, {} },
	/* 411 */ { 0, 0, "--loocv", NULL, NULL, "-lv", "", OT_ONOFF, 5, {} },
	/* 412 */ { 0, 0, "--mdrthr", NULL, NULL, "-dt", "", OT_RANGE, 4, {} },
	/* 413 */ { 0, 0, "--ldcontrast", NULL, NULL, "-lx", "", OT_ONOFF, 5, {} },
	/* 414 */ { 0, 0, "--flip", NULL, NULL, "-fL", "TGCA", OT_STRING, 8, {} },
	/* 415 */ { 0, 0, "--varsubset", NULL, NULL, "-fT", "", OT_STRING, 8, {} },
	/* 416 */ { 0, 0, "--hethom", NULL, NULL, "-hh", "", OT_ONOFF, 5, {} },
	/* 417 */ { 0, 0, "--markercheck", NULL, NULL, "-mk", "", OT_ONOFF, 5, {} },
	/* 418 */ { 0, 0, "--meta", NULL, NULL, "-p", "", OT_STRING, 8, {} },
	/* 419 */ { 0, 0, "--fid", NULL, NULL, "-xf", "", OT_STRING, 8, {} },
	/* 420 */ { 0, 0, "--outformat", NULL, NULL, "-of", "", OT_STRING, 8, {} },
	/* 421 */ { 0, 0, "--maf", NULL, NULL, "-ma", "", OT_STRING, 8, {} },
	/* 422 */ { 0, 0, "--het", NULL, NULL, "-ht", "", OT_ONOFF, 5, {} },
	/* 423 */ { 0, 0, "--variantblup", NULL, NULL, "-vp", "", OT_REAL, 0, {} },
	/* 424 */ { 0, 0, "--famsplit", NULL, NULL, "-FS", "", OT_ONOFF, 5, {} },
	/* 425 */ { 0, 0, "--setspan", NULL, NULL, "-sn", "0", OT_NUMBER, 2, {} },
	/* 426 */ { 0, 0, "--tridge", NULL, NULL, "-tr", "", OT_ONOFF, 5, {} },
	/* 427 */ { 0, 0, "--hamming", NULL, NULL, "-hn", "", OT_ONOFF, 5, {} },
	/* 428 */ { 0, 0, "--baldingnichols", "--bn", NULL, "-bn", "", OT_ONOFF, 5, {} },
	/* 429 */ { 0, 0, "--fuzzymdr", NULL, NULL, "-zm", "", OT_ONOFF, 5, {} },
	/* 430 */ { 0, 0, "--gxgall", NULL, NULL, "-gX", "", OT_ONOFF, 5, {} },
	/* 431 */ { 0, 0, "--gxglist", NULL, NULL, "-xl", "", OT_STRING, 8, {} },
	/* 432 */ { 0, 0, "--gxglambda", NULL, NULL, "-xb", "", OT_STRING, 8, {} },
	/* 433 */ { 0, 0, "--prunevif", NULL, NULL, "-rv", "", OT_STRING, 8, {} },
	/* 434 */ { 0, 0, "--prunepw", NULL, NULL, "-rw", "", OT_STRING, 8, {} },
	/* 435 */ { 0, 0, "--selgene", NULL, NULL, "-gn", "", OT_STRING, 8, {} },
	/* 436 */ { 0, 0, "--remgene", NULL, NULL, "-en", "", OT_STRING, 8, {} },
};

// Indexed like Xa_defOption, so an option added or moved there needs the same change here. The
// compiler does not compare the two lists. The commas matter as well: two neighbouring string
// literals without a comma between them are joined into one, which shifts each later description
// down by one and leaves the last slot NULL. The numbers in the comments are there to check
// positions by eye and have no effect on the order.
const char* Sa_descOption[KORVAN_NOPTION] = {
	/*   0 */ "Suppress every message on the screen",
	/*   1 */ "Print the program version and exit",
	/*   2 */ "Input PED/MAP fileset prefix",
	/*   3 */ "Input LGEN fileset prefix",
	/*   4 */ "Input binary BED/BIM/FAM fileset prefix",
	/*   5 */ "Input TPED/TFAM fileset prefix",
	/*   6 */ "Alternative FAM (sample) file",
	/*   7 */ "Output prefix",
	/*   8 */ "Folder of the reference-data cache",
	/*   9 */ "Provide verbose output",
	/*  10 */ "Number of threads used in analysis",
	/*  11 */ "Use pedigree kinship as the relatedness matrix",
	/*  12 */ "Sample variable (phenotype and covariate) file",
	/*  13 */ "Flags describing the sample variable file",
	/*  14 */ "Variant variable file",
	/*  15 */ "Condition that removes variants",
	/*  16 */ "Condition that keeps variants",
	/*  17 */ "Condition that sets genotypes missing",
	/*  18 */ "Condition that keeps genotypes",
	/*  19 */ "Names of the phenotypes to use",
	/*  20 */ "Export the relatedness matrix as a paired list",
	/*  21 */ "Export the relatedness matrix in binary GRM form",
	/*  22 */ "Export the relatedness matrix in binary kinship form",
	/*  23 */ "Samples to remove (file or list)",
	/*  24 */ "Samples to select (file or list)",
	/*  25 */ "Samples whose genotypes are set missing (file or list)",
	/*  26 */ "Proportion or number of samples whose genotypes are set missing at random",
	/*  27 */ "Variants to remove (file or list)",
	/*  28 */ "Variants to select (file or list)",
	/*  29 */ "Families to remove (file or list)",
	/*  30 */ "Families to select (file or list)",
	/*  31 */ "Variant ranges to remove (file or list)",
	/*  32 */ "Variant ranges to keep (file or list)",
	/*  33 */ "Proportion or number of variants kept at random",
	/*  34 */ "Window size in variants",
	/*  35 */ "Proportion or number of samples kept at random",
	/*  36 */ "Number of EM iterations before AI-REML",
	/*  37 */ "Convergence threshold of the AI-REML fit",
	/*  38 */ "Use autosomal variants only",
	/*  39 */ "Use sex-chromosome variants only",
	/*  40 */ "Chromosomes to use",
	/*  41 */ "Allele frequency estimation basis",
	/*  42 */ "Hardy-Weinberg test basis",
	/*  43 */ "Export BLUP predictions and fitted values",
	/*  44 */ "Remove variants whose minor-allele frequency lies in the range",
	/*  45 */ "Remove variants whose minor-allele count lies in the range",
	/*  46 */ "Remove variants whose Hardy-Weinberg p-value lies in the range",
	/*  47 */ "Remove samples whose genotype missingness lies in the range",
	/*  48 */ "Remove variants whose genotype missingness lies in the range",
	/*  49 */ "Remove non-founder samples",
	/*  50 */ "Remove samples that form a family of their own",
	/*  51 */ "Remove case samples",
	/*  52 */ "Remove control samples",
	/*  53 */ "Remove samples with missing phenotype",
	/*  54 */ "Condition on sample variables that removes samples",
	/*  55 */ "Remove variants whose genetic distance lies in the range",
	/*  56 */ "Remove samples of unknown sex",
	/*  57 */ "Remove male samples",
	/*  58 */ "Remove female samples",
	/*  59 */ "Use single-nucleotide variants only",
	/*  60 */ "Use indels only",
	/*  61 */ "Keep variants whose minor-allele frequency lies in the range",
	/*  62 */ "Keep variants whose minor-allele count lies in the range",
	/*  63 */ "Keep variants whose Hardy-Weinberg p-value lies in the range",
	/*  64 */ "Keep samples whose genotype missingness lies in the range",
	/*  65 */ "Keep variants whose genotype missingness lies in the range",
	/*  66 */ "Keep variants whose genetic distance lies in the range",
	/*  67 */ "Condition on sample variables that keeps samples",
	/*  68 */ "Gene (variant set) definition file",
	/*  69 */ "Perform the family-based score test",
	/*  70 */ "Estimate heritability with the polygenic model",
	/*  71 */ "Use maximum likelihood instead of REML",
	/*  72 */ "BLUP file of polygenic effects",
	/*  73 */ "Disease prevalence",
	/*  74 */ "Adjust the relatedness matrix by its median",
	/*  75 */ "Impute missing phenotypes",
	/*  76 */ "Names of the covariates to use",
	/*  77 */ "Relatedness matrix file to load",
	/*  78 */ "Export the relatedness matrix",
	/*  79 */ "Raise relatedness diagonal elements below 1 to 1",
	/*  80 */ "Use every sample, not only founders, for empirical relatedness",
	/*  81 */ "Use Pearson correlation as empirical relatedness",
	/*  82 */ "Treat every sample as unrelated",
	/*  83 */ "String for phenotype missingness",
	/*  84 */ "String for genotype missingness",
	/*  85 */ "Treat 1=case/0=control for binary phenotype",
	/*  86 */ "Case and control codes of binary phenotype",
	/*  87 */ "Treat 1=female/0=male for sex encoding",
	/*  88 */ "Male and female codes of the sex column",
	/*  89 */ "Use the generalised inverse for singular matrices",
	/*  90 */ "Export the covariates",
	/*  91 */ "Export the phenotypes",
	/*  92 */ "Flags of exported files",
	/*  93 */ "Alternative BIM (variant) file",
	/*  94 */ "Use founders only",
	/*  95 */ "Report a summary of the families",
	/*  96 */ "Report a summary of the nuclear families",
	/*  97 */ "Estimate relatedness by identity by state",
	/*  98 */ "Seed of the random number generators",
	/*  99 */ "Alternative MAP (variant) file",
	/* 100 */ "Fit the polygenic model by spectral decomposition",
	/* 101 */ "Options file or earlier run log to run as",
	/* 102 */ "Continue despite non-convergence",
	/* 103 */ "Use the non-autosomal chromosomes",
	/* 104 */ "Apply the X-chromosome adjustment to relatedness",
	/* 105 */ "Ignore parent information",
	/* 106 */ "Ignore family identifiers",
	/* 107 */ "Sample files have no family identifier column",
	/* 108 */ "Separator between family and individual identifiers",
	/* 109 */ "Sample files have no parent columns",
	/* 110 */ "Sample files have no sex column",
	/* 111 */ "Sample files have no phenotype column",
	/* 112 */ "Variant files have no position column",
	/* 113 */ "Variant files have no genetic distance column",
	/* 114 */ "Name of the proband column",
	/* 115 */ "Name of the twin column",
	/* 116 */ "Allele frequency range of variants used for relatedness",
	/* 117 */ "Use no variant weights",
	/* 118 */ "Beta-density parameters of the variant weights",
	/* 119 */ "Weight variants by their allele-frequency standard deviation",
	/* 120 */ "Use pedigree kinship combined with empirical relatedness",
	/* 121 */ "Minimum minor-allele count of a gene",
	/* 122 */ "Analyse chromosome by chromosome",
	/* 123 */ "File of variance-component estimates",
	/* 124 */ "Variant weight file",
	/* 125 */ "Run without a MAP file",
	/* 126 */ "Export collapsed gene-level genotypes",
	/* 127 */ "Handle insertion/deletion alleles",
	/* 128 */ "Use logistic regression",
	/* 129 */ "Sort variants by name",
	/* 130 */ "Sort variants by position",
	/* 131 */ "Sort samples by family identifier",
	/* 132 */ "Sort samples by individual identifier",
	/* 133 */ "Baseline levels of factor covariates",
	/* 134 */ "Compress output files with gzip",
	/* 135 */ "Use Kendall's tau as relatedness",
	/* 136 */ "Use empirical Kendall's tau as relatedness",
	/* 137 */ "Normalise and export the relatedness matrix",
	/* 138 */ "Export the variant weights",
	/* 139 */ "Sample variable file has no header line",
	/* 140 */ "Report only results whose p-value lies in the range",
	/* 141 */ "Report the time of each test",
	/* 142 */ "Standardise the phenotypes",
	/* 143 */ "String for phenotype missingness in exported files",
	/* 144 */ "String for genotype missingness in exported files",
	/* 145 */ "Covariates used for gene-environment interaction",
	/* 146 */ "Skip input lines that begin with white space",
	/* 147 */ "Export the list of variants",
	/* 148 */ "Export the list of samples",
	/* 149 */ "Export the list of founders",
	/* 150 */ "Do not use the linear mixed model",
	/* 151 */ "Gene-set definition file",
	/* 152 */ "Form gene sets from consecutive genes",
	/* 153 */ "Do not detect processor features",
	/* 154 */ "Names of the factor covariates",
	/* 155 */ "Export the eigendecomposition of the relatedness matrix",
	/* 156 */ "Prefix of cached eigendecomposition files",
	/* 157 */ "Sort texts in natural order",
	/* 158 */ "Rename samples with duplicated identifiers",
	/* 159 */ "Allele translation table",
	/* 160 */ "Recode alleles given as 1/2/3/4",
	/* 161 */ "Separator between the two alleles of a genotype",
	/* 162 */ "Genotypes are written as two consecutive allele characters",
	/* 163 */ "Print the citation and exit",
	/* 164 */ "Report missingness tables",
	/* 165 */ "String for a missing parent",
	/* 166 */ "Export BED in sample-major order",
	/* 167 */ "Do not use spectral decomposition for the initial guess",
	/* 168 */ "Species of the dataset",
	/* 169 */ "Keep samples whose genotypes are all missing",
	/* 170 */ "Match variant lists as regular expressions",
	/* 171 */ "Genetic model used in the dataset",
	/* 172 */ "Perform the family QLS test",
	/* 173 */ "Perform the family QLS test without pedigree kinship",
	/* 174 */ "P-value threshold for retesting",
	/* 175 */ "Perform the MQLS test",
	/* 176 */ "Perform the multi-phenotype family QLS test",
	/* 177 */ "Use available samples only",
	/* 178 */ "Heritability of the phenotype",
	/* 179 */ "Number of consecutive variants in MQLS",
	/* 180 */ "Perform the fast MQLS test",
	/* 181 */ "Perform the fast family QLS test",
	/* 182 */ "Perform the gene-level tests",
	/* 183 */ "Export a summary of the genes",
	/* 184 */ "Export a summary of the gene mapping",
	/* 185 */ "Perform the pedigree CMC test",
	/* 186 */ "Allele-frequency threshold of rare variants",
	/* 187 */ "Maximum missingness of a gene",
	/* 188 */ "Range of the number of variants in a gene",
	/* 189 */ "Perform the SKAT-O test",
	/* 190 */ "Perform the SKAT test",
	/* 191 */ "Number of divisions of the SKAT-O rho grid",
	/* 192 */ "Values of the SKAT-O rho grid",
	/* 193 */ "Perform the weighted-sum test",
	/* 194 */ "Perform the KBAC test",
	/* 195 */ "Significance level of KBAC",
	/* 196 */ "Use the two-sided KBAC test",
	/* 197 */ "Kernel of KBAC",
	/* 198 */ "Perform the multi-phenotype RODVEL test for homogeneous effects",
	/* 199 */ "Perform the multi-phenotype RODVEL test for heterogeneous effects",
	/* 200 */ "Perform the adaptive sum test",
	/* 201 */ "Export gene-level genotypes",
	/* 202 */ "Perform the RODVEL test",
	/* 203 */ "Perform the pedigree gene test",
	/* 204 */ "Use the first frequency-adjusted model",
	/* 205 */ "Use the second frequency-adjusted model",
	/* 206 */ "Export the RODVEL scores",
	/* 207 */ "Perform the extended RODVEL test",
	/* 208 */ "Number of divisions of the extended RODVEL test",
	/* 209 */ "Weight parameter of the extended RODVEL test",
	/* 210 */ "Perform the Q-test",
	/* 211 */ "P-value range of the Q-test",
	/* 212 */ "Clump variants in the Q-test",
	/* 213 */ "Soft truncation threshold of the Q-test",
	/* 214 */ "Export the coefficient covariance of the Q-test",
	/* 215 */ "Export the coefficients of the Q-test",
	/* 216 */ "Perform multifactor dimensionality reduction",
	/* 217 */ "Interaction order",
	/* 218 */ "Number of top results to keep",
	/* 219 */ "Perform hierarchical MDR at the given level",
	/* 220 */ "Switches of hierarchical MDR",
	/* 221 */ "Prior list of hierarchical MDR",
	/* 222 */ "Perform the pathway model",
	/* 223 */ "Perform the penalty search of the pathway model",
	/* 224 */ "Penalty values of the pathway model",
	/* 225 */ "Penalty range of the pathway model",
	/* 226 */ "Convergence threshold of the pathway model",
	/* 227 */ "Maximum iterations of the pathway model",
	/* 228 */ "Range of the number of variants of a gene in the pathway model",
	/* 229 */ "Range of the number of genes of a pathway in the pathway model",
	/* 230 */ "Use one penalty for genes and pathways",
	/* 231 */ "Permute covariates in the pathway model",
	/* 232 */ "Number of permutations",
	/* 233 */ "Permutation sequence file",
	/* 234 */ "Permutation values file",
	/* 235 */ "Number of cross-validation folds",
	/* 236 */ "Perform generalized structured component analysis",
	/* 237 */ "Type of the pathway model",
	/* 238 */ "Gene-gene path list",
	/* 239 */ "Export collapsed genotypes",
	/* 240 */ "Input dosage file",
	/* 241 */ "Input expression matrix file",
	/* 242 */ "Input VCF file",
	/* 243 */ "Simulate trios",
	/* 244 */ "Number of simulated families",
	/* 245 */ "Number of simulated variants",
	/* 246 */ "Pedigree simulation template",
	/* 247 */ "Simulate trio families",
	/* 248 */ "Simulate extended families",
	/* 249 */ "Number of simulated associated variants",
	/* 250 */ "Allele frequency of simulated associated variants",
	/* 251 */ "Allele frequencies of simulated variants",
	/* 252 */ "Allele frequency range file of simulated variants",
	/* 253 */ "Perform principal component analysis",
	/* 254 */ "Number of principal components",
	/* 255 */ "Proportion of variance explained by the principal components",
	/* 256 */ "Use missing founders",
	/* 257 */ "Compute every principal component",
	/* 258 */ "Folder of the R executable",
	/* 259 */ "Relationship matrix file to compare with pedigree kinship",
	/* 260 */ "Significance level of the relationship matrix check",
	/* 261 */ "Export the dataset as PED/MAP",
	/* 262 */ "Export the dataset as TPED/TFAM",
	/* 263 */ "Export the dataset as BED/BIM/FAM",
	/* 264 */ "Export the dataset as additive RAW",
	/* 265 */ "Export the dataset as dominant RAW",
	/* 266 */ "Export the dataset as recessive RAW",
	/* 267 */ "Export the dataset as VCF",
	/* 268 */ "Export the dataset as BCF",
	/* 269 */ "Export the dataset as LGEN",
	/* 270 */ "Export the dataset as GEN",
	/* 271 */ "Export the dataset as BGEN",
	/* 272 */ "Export the dataset as BEAGLE",
	/* 273 */ "Export the dataset as an MDR table",
	/* 274 */ "Compress the BGEN export",
	/* 275 */ "Remove variants whose QUAL lies in the range",
	/* 276 */ "Keep variants whose QUAL lies in the range",
	/* 277 */ "Check Mendelian errors",
	/* 278 */ "Remove families whose Mendelian error rate lies in the range",
	/* 279 */ "Keep families whose Mendelian error rate lies in the range",
	/* 280 */ "Remove samples whose Mendelian error rate lies in the range",
	/* 281 */ "Keep samples whose Mendelian error rate lies in the range",
	/* 282 */ "Remove variants whose Mendelian error rate lies in the range",
	/* 283 */ "Keep variants whose Mendelian error rate lies in the range",
	/* 284 */ "Perform the likelihood-ratio test",
	/* 285 */ "Remove VCF variants that did not pass the filters",
	/* 286 */ "Use phased genotypes only",
	/* 287 */ "Use unphased genotypes only",
	/* 288 */ "Run the interactive wizard",
	/* 289 */ "Perform the QLS test",
	/* 290 */ "Perform regression",
	/* 291 */ "Check the dataset",
	/* 292 */ "Perform gene-environment interaction",
	/* 293 */ "Effect size of the power calculation",
	/* 294 */ "Correlation of the power calculation",
	/* 295 */ "Phenotype correlation of the power calculation",
	/* 296 */ "Number of samples",
	/* 297 */ "Number of phenotypes",
	/* 298 */ "Do not shuffle permutations",
	/* 299 */ "Shuffle the samples",
	/* 300 */ "Perform the power calculation",
	/* 301 */ "Perform the analytic power calculation",
	/* 302 */ "Export the dataset split by chromosome",
	/* 303 */ "List of filesets to merge",
	/* 304 */ "Merge mode",
	/* 305 */ "Run the matrix self-test",
	/* 306 */ "Run the matrix function self-test",
	/* 307 */ "Run the matrix class self-test",
	/* 308 */ "Run the function self-test",
	/* 309 */ "Perform the longitudinal analysis",
	/* 310 */ "Perform the variable-threshold test",
	/* 311 */ "Perform the family variable-threshold test",
	/* 312 */ "Compute pairwise linkage disequilibrium",
	/* 313 */ "Report LD as correlation",
	/* 314 */ "Gene annotation file",
	/* 315 */ "Annotation window in base pairs",
	/* 316 */ "Variant annotation file",
	/* 317 */ "Perform the exact mixed-model association test",
	/* 318 */ "Bin size of the variant density",
	/* 319 */ "Bin size of the transition/transversion count",
	/* 320 */ "Field separator of input files",
	/* 321 */ "Dosage files hold genetic distances",
	/* 322 */ "Add principal components as covariates",
	/* 323 */ "Export the null-model results",
	/* 324 */ "Open the explore shell",
	/* 325 */ "Variant update file",
	/* 326 */ "Update variant chromosomes",
	/* 327 */ "Update variant names",
	/* 328 */ "Update variant genetic distances",
	/* 329 */ "Update variant positions",
	/* 330 */ "Genotype update file",
	/* 331 */ "Reference sequence file",
	/* 332 */ "Perform the transmission disequilibrium test",
	/* 333 */ "Perform the sibship disequilibrium test",
	/* 334 */ "Window size of the LD computation",
	/* 335 */ "Number of variants in the LD window",
	/* 336 */ "Variant list of the LD computation",
	/* 337 */ "Remove result rows with missing statistics",
	/* 338 */ "Perform the BOOST interaction screen",
	/* 339 */ "Statistic threshold of BOOST",
	/* 340 */ "Perform the quick epistasis test",
	/* 341 */ "Shared objects to load and run",
	/* 342 */ "Perform generalized multifactor dimensionality reduction",
	/* 343 */ "Impute missing genotypes",
	/* 344 */ "Compute two-point LOD scores",
	/* 345 */ "Export the imputed genotypes",
	/* 346 */ "Perform the sample selection for study design",
	/* 347 */ "R script to run",
	/* 348 */ "Simulate a random binary phenotype",
	/* 349 */ "Number of random phenotypes to simulate",
	/* 350 */ "Apply genomic control",
	/* 351 */ "Genomic control lambda",
	/* 352 */ "Report multiple-testing adjusted p-values",
	/* 353 */ "Report variants unique to a family",
	/* 354 */ "Report variants unique to a population group",
	/* 355 */ "Report monotone variants",
	/* 356 */ "Report singletons",
	/* 357 */ "Report doubletons",
	/* 358 */ "Perform gene-based MDR",
	/* 359 */ "Variants to use as covariates",
	/* 360 */ "Compute inbreeding coefficients",
	/* 361 */ "Sample group file",
	/* 362 */ "Remove genic variants",
	/* 363 */ "Remove intergenic variants",
	/* 364 */ "Report a summary of the variants",
	/* 365 */ "Sample order file",
	/* 366 */ "Variant order file",
	/* 367 */ "COSI simulation file",
	/* 368 */ "Form genes from consecutive variants",
	/* 369 */ "Overlap of consecutive-variant genes",
	/* 370 */ "Form genes from random variants",
	/* 371 */ "Export the gene definitions",
	/* 372 */ "Type of exported gene definitions",
	/* 373 */ "Case and control codes of exported phenotypes",
	/* 374 */ "Export binary phenotypes as 1=case/0=control",
	/* 375 */ "Test missingness by binary phenotype",
	/* 376 */ "Keep variants whose missingness test p-value lies in the range",
	/* 377 */ "Remove variants whose missingness test p-value lies in the range",
	/* 378 */ "Proportion of genotypes set missing at random",
	/* 379 */ "Proportion of phenotypes set missing at random",
	/* 380 */ "Report the removed variants",
	/* 381 */ "Perform the gene-level exact mixed-model test",
	/* 382 */ "Perform Fisher's exact test",
	/* 383 */ "Perform the trend test",
	/* 384 */ "Genotype field of VCF input",
	/* 385 */ "Export phenotypes only",
	/* 386 */ "Export files without a header",
	/* 387 */ "Export the dataset as MERLIN",
	/* 388 */ "Use EMMAX-style kinship",
	/* 389 */ "Perform multidimensional scaling",
	/* 390 */ "Perform gene-gene interaction",
	/* 391 */ "Apply the inverse normal transformation to phenotypes",
	/* 392 */ "Population group column for the fixation index",
	/* 393 */ "Force convergence",
	/* 394 */ "Export alleles as 1/2/3/4",
	/* 395 */ "Allele translation table of exported files",
	/* 396 */ "Export the dataset split by gene",
	/* 397 */ "Perform the family disequilibrium test",
	/* 398 */ "Allele update file",
	/* 399 */ "Set the window for various options",
	/* 400 */ "Level of confidence intervals",
	/* 401 */ "Perform lasso regression",
	/* 402 */ "Penalty of the lasso regression",
	/* 403 */ "Report every lasso coefficient",
	/* 404 */ "Perform partial least squares regression",
	/* 405 */ "Sample weight column",
	/* 406 */ "Perform the rare-variant TDT",
	/* 407 */ "Perform the family-based SKAT",
	/* 408 */ "Number of input lines to skip",
	/* 409 */ "Allow families with a single parent",
	/* 410 */ "Input BCF file",
	/* 411 */ "Use leave-one-out cross-validation",
	/* 412 */ "Range of reported MDR results",
	/* 413 */ "Perform the LD contrast test",
	/* 414 */ "Strand flip table",
	/* 415 */ "Variants to which the allele translation applies",
	/* 416 */ "Report heterozygosity and homozygosity",
	/* 417 */ "Check variant identifiers against the reference",
	/* 418 */ "Meta-analysis input list",
	/* 419 */ "Family identifier column",
	/* 420 */ "Format of result tables",
	/* 421 */ "Predefined allele frequency file",
	/* 422 */ "Report heterozygosity",
	/* 423 */ "Compute the variant-level BLUP",
	/* 424 */ "Export the dataset split by family",
	/* 425 */ "Span added around gene ranges",
	/* 426 */ "Perform truncated ridge regression",
	/* 427 */ "Use the Hamming distance as relatedness",
	/* 428 */ "Use the Balding-Nichols relatedness estimator",
	/* 429 */ "Perform fuzzy MDR",
	/* 430 */ "Fit every gene pair together",
	/* 431 */ "Gene pair list",
	/* 432 */ "Penalty of the gene-gene interaction model",
	/* 433 */ "Prune variants by variance inflation factor",
	/* 434 */ "Prune variants by pairwise correlation",
	/* 435 */ "Genes to select (file or list)",
	/* 436 */ "Genes to remove (file or list)",
};

/* --window N becomes the distance window [-N, N]; all zero when not given */
static xOptRange windowRange(const xOption& X_opt)
{
	// Both include flags start at 0 along with the bounds, so this value means that no window was
	// asked for. A reader should look at the flags first, because bounds of 0 and 0 on their own
	// also occur for a window of zero width.
	xOptRange X_r = { 0, 0, 0.0, 0.0 };
	// The assigned flag decides here, not the number. With --window 0 the result is the closed
	// range from 0 to 0 with both flags at 1. Without --window the number may also be 0, but the
	// flags stay 0, and this is how the two cases are told apart.
	if (X_opt.B_assigned) {
		// Both ends belong to the window. For --window 1000 a distance of exactly 1000 or exactly
		// -1000 is therefore inside, while 1001 is outside.
		X_r.B_includeL = X_r.B_includeH = 1;
		// The number is converted to double before the minus is applied, so the negation can
		// neither overflow nor wrap, whatever integer type N_value has. For 500 this gives -500.0,
		// and for 0 it gives negative zero, which compares equal to 0.0.
		X_r.R_s = -(double)X_opt.N_value;
		// The two bounds mirror each other around zero, so 500 gives -500.0 to 500.0. This expects
		// N not to be negative: -5 would put 5.0 in R_s and -5.0 in R_e, a range whose start lies
		// above its end, and the sign is not tested here.
		X_r.R_e = (double)X_opt.N_value;
	}
	// The range goes back by value, built from a row taken by const reference. The table keeps the
	// plain number the user gave, and the derived window exists just in the caller's copy.
	return X_r;
}

// Copies the table into the members one statement at a time. The row's type picks the slot to
// read: on/off and number rows use N_value, real rows R_value, text rows S_value, range rows
// X_range and expression rows X_expr. Rows 0 to 436 are each read once, apart from row 399, which
// feeds two members. Numbers are copied as they stand now, so a later change to the table does not
// reach them until this method runs again. The indices are literals: inserting a row in mid-table
// means renumbering the reads behind it.
void cOption::_setMembers()
{
	// No statement here depends on another, since each reads a row and writes its own member, so
	// the order is free and does not follow the table strictly. Rows 0, 112, 113, 209, 231 and 403
	// come at the very end. When checking that an option is copied, search for its index and do
	// not rely on its neighbours.
	B_version = Xa_defOption[1].N_value;
	// On/off options go through the same integer slot as counts. The assigned flag is not
	// consulted, so a 0 in such a member does not say whether the option was left out or was
	// switched off.
	B_verbose = Xa_defOption[9].N_value;
	// The fileset inputs are copied independently, and several of them can be filled at once.
	// Choosing one input, or refusing a mixture, is left to the code that reads the members. The
	// --ped row also carries the alias --file, and both spellings share this one member.
	S_ped = Xa_defOption[2].S_value;
	S_lgen = Xa_defOption[3].S_value;
	S_bed = Xa_defOption[4].S_value;
	S_tped = Xa_defOption[5].S_value;
	// S_fam, like S_bim and S_map further down, names a replacement for one file of a set. It is
	// separate from the prefix members S_ped, S_bed and S_tped and does not change them.
	S_fam = Xa_defOption[6].S_value;
	// This is a prefix and not a complete file name, so a suffix still has to be added by whoever
	// opens a file. The default text is "res", and the row is one of the few whose applyDef column
	// is 1.
	S_out = Xa_defOption[7].S_value;
	S_data = Xa_defOption[8].S_value;
	// The default text is "1", so the normal case is a single thread. The number is copied without
	// a bounds check, and code that sizes arrays or splits work by it relies on the value having
	// been validated when the table was filled.
	N_thread = Xa_defOption[10].N_value;
	// Row 11 also answers to the alias --pddt, so both spellings end up in this member. The same
	// word returns in B_fqlsnopddt, whose description speaks of a test without pedigree kinship.
	// Reading pddt as pedigree kinship makes the two names agree.
	B_kinship = Xa_defOption[11].N_value;
	S_sampvar = Xa_defOption[12].S_value;
	S_sampvarflag = Xa_defOption[13].S_value;
	S_variantvar = Xa_defOption[14].S_value;
	// These four rows have type OT_EXPR and therefore come from X_expr, not from S_value, although
	// the user types them as text. They form two pairs with opposite sense: fil names what is
	// taken out and inc what is kept. For genotypes, taking out means setting the genotype to
	// missing, so the variant and the sample stay in the dataset.
	E_filvariant = Xa_defOption[15].X_expr;
	E_incvariant = Xa_defOption[16].X_expr;
	E_filgeno = Xa_defOption[17].X_expr;
	E_incgeno = Xa_defOption[18].X_expr;
	// The default text for the phenotype names is "*", while S_cname, the matching list for
	// covariates, has an empty default. Code shared between the two lists must cope with both
	// starting texts.
	S_pname = Xa_defOption[19].S_value;
	// Three separate output forms of the relatedness matrix. They are not alternatives of one
	// setting, so more than one flag can be 1 at the same time, and testing them with an else-if
	// chain would drop a requested form.
	B_corpair = Xa_defOption[20].N_value;
	B_corgrm = Xa_defOption[21].N_value;
	B_corepacts = Xa_defOption[22].N_value;
	S_remsamp = Xa_defOption[23].S_value;
	S_selsamp = Xa_defOption[24].S_value;
	S_nasamp = Xa_defOption[25].S_value;
	// The row accepts a proportion or a number of samples, which is why it is real and not an
	// integer: 0.1 and 20 both fit in one double. Deciding which of the two meanings applies is up
	// to the reader of the member. An integer slot would turn 0.1 into 0.
	R_randnasamp = Xa_defOption[26].R_value;
	S_remvariant = Xa_defOption[27].S_value;
	S_selvariant = Xa_defOption[28].S_value;
	S_filrange = Xa_defOption[31].S_value;
	S_incrange = Xa_defOption[32].S_value;
	// As with R_randnasamp, one real holds either a share or a count, for example 0.5 or 500.
	// R_sampresize two lines below works the same way for samples. N_varwindow between them is a
	// plain count of variants, so it is an integer and no fraction is possible there.
	R_varresize = Xa_defOption[33].R_value;
	N_varwindow = Xa_defOption[34].N_value;
	R_sampresize = Xa_defOption[35].R_value;
	// The default of 5 is the number of EM iterations made before the AI-REML fit takes over. It
	// is a fixed count and not a limit for the whole fit. The convergence threshold is the
	// separate R_aithr.
	N_emcount = Xa_defOption[36].N_value;
	// The default text is "1e-8", far too small for an integer slot, where it would become 0. A
	// threshold of 0 would ask for an exact match between steps, so reading this row through
	// R_value matters.
	R_aithr = Xa_defOption[37].R_value;
	// B_autoonly and B_sexonly exclude each other in meaning, yet both are copied as they are and
	// can both be 1. The same holds for B_snvonly with B_indelonly and for B_phasedonly with
	// B_unphasedonly. No conflict is resolved in this method.
	B_autoonly = Xa_defOption[38].N_value;
	B_sexonly = Xa_defOption[39].N_value;
	S_chr = Xa_defOption[40].S_value;
	// Despite the short name this is a text and not a frequency. It selects the basis of the
	// estimate, with "founder" as the default, and S_hwe next to it follows the same pattern for
	// the Hardy-Weinberg test.
	S_freq = Xa_defOption[41].S_value;
	S_hwe = Xa_defOption[42].S_value;
	B_makeblup = Xa_defOption[43].N_value;
	// With the fil ranges, what lies inside the range is removed. With a range from 0 to 0.05, a
	// variant of frequency 0.01 goes and one of 0.2 stays. The inc members further down use the
	// same kind of range in the opposite sense. Swapping a fil index with an inc index still
	// compiles, as both are ranges, but inverts the filter.
	X_filmaf = Xa_defOption[44].X_range;
	X_filmac = Xa_defOption[45].X_range;
	X_filhwe = Xa_defOption[46].X_range;
	// The letters at the end tell whose missingness is meant. X_filgind works on samples and
	// removes those with a missing rate inside the range, while X_filgvar applies the same idea to
	// variants. The inc counterparts keep this split.
	X_filgind = Xa_defOption[47].X_range;
	X_filgvar = Xa_defOption[48].X_range;
	// Row 29 is read here, after row 48, and its partner row 30 (S_selfam) follows after row 65.
	// Both accept a file name or a list in the same text, so the member must not be passed
	// straight to a file open without first finding out which it is.
	S_remfam = Xa_defOption[29].S_value;
	B_filnf = Xa_defOption[49].N_value;
	B_filmf = Xa_defOption[50].N_value;
	B_filcase = Xa_defOption[51].N_value;
	B_filcontrol = Xa_defOption[52].N_value;
	B_filmispheno = Xa_defOption[53].N_value;
	// The condition tests sample variables, so it can be evaluated only once those variables have
	// been loaded. E_incsample is the keeping counterpart and also comes from X_expr.
	E_filsample = Xa_defOption[54].X_expr;
	X_filgdist = Xa_defOption[55].X_range;
	B_filnosex = Xa_defOption[56].N_value;
	B_filmale = Xa_defOption[57].N_value;
	B_filfemale = Xa_defOption[58].N_value;
	B_snvonly = Xa_defOption[59].N_value;
	B_indelonly = Xa_defOption[60].N_value;
	// From here on the ranges say what to keep. With a range from 0.05 to 0.5, a variant of
	// frequency 0.2 stays and one of 0.01 goes. Nothing here combines an inc range with the
	// matching fil range, so both may be set for the same quantity.
	X_incmaf = Xa_defOption[61].X_range;
	X_incmac = Xa_defOption[62].X_range;
	X_inchwe = Xa_defOption[63].X_range;
	X_incgind = Xa_defOption[64].X_range;
	X_incgvar = Xa_defOption[65].X_range;
	// This text names the families to keep, whereas S_remfam, copied further up, names those to
	// drop. The two sit apart in this method although rows 29 and 30 are neighbours in the table.
	S_selfam = Xa_defOption[30].S_value;
	X_incgdist = Xa_defOption[66].X_range;
	E_incsample = Xa_defOption[67].X_expr;
	S_set = Xa_defOption[68].S_value;
	B_scoretest = Xa_defOption[69].N_value;
	B_heritability = Xa_defOption[70].N_value;
	B_ml = Xa_defOption[71].N_value;
	// S_blup names a file that is read for polygenic effects. The export of such predictions is a
	// different option, B_makeblup, so the two can be used in one run, one for input and one for
	// output.
	S_blup = Xa_defOption[72].S_value;
	// Prevalence is kept as text although it is a numeric quantity. Parsing it and checking its
	// range are therefore still to be done by the code that uses it, which also has to handle the
	// empty default.
	S_prevalence = Xa_defOption[73].S_value;
	B_medcor = Xa_defOption[74].N_value;
	B_imputepheno = Xa_defOption[75].N_value;
	S_cname = Xa_defOption[76].S_value;
	S_cor = Xa_defOption[77].S_value;
	// Unlike most make options this is text, not a flag: it holds the kind of matrix export, with
	// the word "default" as its default text. Testing it like a number would not work. Whether the
	// user asked for the export is recorded by the assigned flag of row 78.
	S_makecor = Xa_defOption[78].S_value;
	// The adjustment goes in one direction. By its description a diagonal element of 0.97 is
	// raised to 1, while one of 1.03 is left as it is.
	B_cordiag1 = Xa_defOption[79].N_value;
	B_empiall = Xa_defOption[80].N_value;
	B_corpearson = Xa_defOption[81].N_value;
	B_indep = Xa_defOption[82].N_value;
	// Missing codes stay text, with "-9" for phenotypes and "0" for genotypes, so a code that is
	// not a number can be held too. They should be compared with the raw field before it is
	// converted. After conversion a phenotype of -9 would look like an ordinary value.
	S_mispheno = Xa_defOption[83].S_value;
	S_misgeno = Xa_defOption[84].S_value;
	// With this flag set, 1 means case and 0 means control in the input. It concerns reading only:
	// exported files have their own flag, B_out1case. S_cact is the more general form, giving the
	// two codes as text, and its output partner is S_outcact.
	B_1case = Xa_defOption[85].N_value;
	S_cact = Xa_defOption[86].S_value;
	// The flag makes 1 female and 0 male. A file read under the wrong setting would still parse,
	// so a mistake in this index would show up in sex-specific results rather than as an input
	// error.
	B_1sex = Xa_defOption[87].N_value;
	// The name suggests an allele frequency, but row 88 holds the male and female codes of the sex
	// column. The member for a file of allele frequencies is S_maf, copied from row 421.
	S_mafe = Xa_defOption[88].S_value;
	B_ginv = Xa_defOption[89].N_value;
	B_makecov = Xa_defOption[90].N_value;
	B_makepheno = Xa_defOption[91].N_value;
	S_makeflag = Xa_defOption[92].S_value;
	S_bim = Xa_defOption[93].S_value;
	B_founderonly = Xa_defOption[94].N_value;
	B_famsummary = Xa_defOption[95].N_value;
	B_ncsummary = Xa_defOption[96].N_value;
	B_ibs = Xa_defOption[97].N_value;
	// The default text is empty, and the value in the row starts from zero. A 0 in N_seed
	// therefore cannot show whether the user chose seed 0 or gave no seed. Code that needs this
	// difference has to look at the assigned flag of row 98.
	N_seed = Xa_defOption[98].N_value;
	S_map = Xa_defOption[99].S_value;
	B_specdcmp = Xa_defOption[100].N_value;
	// Holds the name of an options file or of the log of an earlier run. Copying the name does not
	// load anything. Options taken from that file must reach the table before this method is
	// called, or the method must be called again afterwards.
	S_runas = Xa_defOption[101].S_value;
	B_nostop = Xa_defOption[102].N_value;
	B_x = Xa_defOption[103].N_value;
	B_x2 = Xa_defOption[104].N_value;
	// The ignore options and the no options describe different files. B_ignoreparent and
	// B_ignorefid mean that the columns are present and their content is disregarded, while
	// B_noparent and B_nofid mean that the columns are absent. Mixing them up would shift each
	// later column of a sample line: without a family column, the individual identifier is the
	// first field instead of the second.
	B_ignoreparent = Xa_defOption[105].N_value;
	B_ignorefid = Xa_defOption[106].N_value;
	B_nofid = Xa_defOption[107].N_value;
	S_sepid = Xa_defOption[108].S_value;
	B_noparent = Xa_defOption[109].N_value;
	B_nosex = Xa_defOption[110].N_value;
	B_nopheno = Xa_defOption[111].N_value;
	// Rows 112 and 113 (B_nopos and B_nogdist) belong before this one by number but are copied
	// near the end of the method. S_probandcol and S_twincol hold column names, so they have to be
	// matched against a header.
	S_probandcol = Xa_defOption[114].S_value;
	S_twincol = Xa_defOption[115].S_value;
	// The default text is "(0.05,1]". In interval notation the round bracket leaves 0.05 itself
	// out and the square bracket takes 1 in, so a variant at exactly 0.05 is not used for
	// relatedness while one at 0.051 is. Readers must honour the two include flags and not compare
	// with the bounds alone.
	X_cormaf = Xa_defOption[116].X_range;
	// Row 117 also carries the alias --equalweight. Four members concern variant weights: this one
	// for none, S_betaweight, B_mafweight and, further down, S_weight for a file. No precedence
	// between them is set here, so the code that builds the weights has to define one.
	B_noweight = Xa_defOption[117].N_value;
	// The default "1,25" is two numbers in one text, to be split at the comma by the user of the
	// member. Taken as the parameters 1 and 25 of a beta density, they give about 19.6 at a
	// frequency of 0.01 and about 7.3 at 0.05, so rarer variants weigh more. Swapping the two
	// would reverse that.
	S_betaweight = Xa_defOption[118].S_value;
	B_mafweight = Xa_defOption[119].N_value;
	B_hybrid = Xa_defOption[120].N_value;
	// The threshold is a minimum count, so the default of 0 is met by any gene and filters nothing
	// out. With 5, a gene whose variants carry 4 minor alleles in total would fall below it.
	N_gsmacthr = Xa_defOption[121].N_value;
	B_chrwise = Xa_defOption[122].N_value;
	S_est = Xa_defOption[123].S_value;
	S_weight = Xa_defOption[124].S_value;
	B_nomap = Xa_defOption[125].N_value;
	B_makeclgeno = Xa_defOption[126].N_value;
	B_indel = Xa_defOption[127].N_value;
	B_logistic = Xa_defOption[128].N_value;
	// The four sort options hold the direction as text, with "asc" as the default. The text gives
	// the direction, and the assigned flag of the row says whether sorting was requested at all.
	// S_sortvariant and S_sortpos order variants by name and by position; S_sortsample and
	// S_sortiid order samples by family and by individual identifier.
	S_sortvariant = Xa_defOption[129].S_value;
	S_sortpos = Xa_defOption[130].S_value;
	S_sortsample = Xa_defOption[131].S_value;
	S_sortiid = Xa_defOption[132].S_value;
	S_baseline = Xa_defOption[133].S_value;
	B_gz = Xa_defOption[134].N_value;
	B_ktau = Xa_defOption[135].N_value;
	B_empktau = Xa_defOption[136].N_value;
	B_makenrm = Xa_defOption[137].N_value;
	B_makeweight = Xa_defOption[138].N_value;
	// When this is 1, the first line of the sample variable file is data. Treating it as a header
	// would lose one sample without an error. Row 139 also has the alias --nophenohdr.
	B_nosampvarhdr = Xa_defOption[139].N_value;
	// Limits what is reported, not what is tested. With a range from 0 to 0.05 the tests with
	// larger p-values still run, so the number of tests used for any multiple-testing correction
	// should not be taken from the reported rows.
	X_pvalrange = Xa_defOption[140].X_range;
	// Row 324 is read here, between rows 140 and 141, so the later block that copies rows 291 to
	// 341 passes over it.
	B_explore = Xa_defOption[324].N_value;
	B_time = Xa_defOption[141].N_value;
	B_phenostdize = Xa_defOption[142].N_value;
	// The output codes are independent of the input codes. S_outmispheno has the same default as
	// S_mispheno, "-9", but S_outmisgeno has an empty default while S_misgeno has "0". An exporter
	// that uses the genotype code therefore has to deal with the empty text.
	S_outmispheno = Xa_defOption[143].S_value;
	S_outmisgeno = Xa_defOption[144].S_value;
	S_gxecovs = Xa_defOption[145].S_value;
	B_passemptyline = Xa_defOption[146].N_value;
	B_listvariant = Xa_defOption[147].N_value;
	B_listsample = Xa_defOption[148].N_value;
	B_listfounder = Xa_defOption[149].N_value;
	B_nolmm = Xa_defOption[150].N_value;
	// Row 342 is copied here, ahead of its place by number. Further down the sequence goes from
	// row 341 straight to row 343 for that reason.
	B_gmdr = Xa_defOption[342].N_value;
	S_geneset = Xa_defOption[151].S_value;
	// Forms gene sets from consecutive genes and takes a range of sizes. N_setconsec and
	// N_mqlsconsec, which also count consecutive items, are single integers. The three are not
	// interchangeable in type.
	X_gsetconsec = Xa_defOption[152].X_range;
	B_nosysfeat = Xa_defOption[153].N_value;
	S_fname = Xa_defOption[154].S_value;
	B_makeev = Xa_defOption[155].N_value;
	S_ev = Xa_defOption[156].S_value;
	B_natural = Xa_defOption[157].N_value;
	B_dupnaming = Xa_defOption[158].N_value;
	// Input allele recoding has two forms: S_acgt gives a translation table as text, and B_1234 is
	// a switch for alleles written as the digits 1 to 4. Their output partners S_outacgt and
	// B_out1234 come much later and are not set from these, so recoding on input does not imply
	// recoding back on output.
	S_acgt = Xa_defOption[159].S_value;
	B_1234 = Xa_defOption[160].N_value;
	// Tells how the two alleles of a genotype are separated, for instance a slash in A/G.
	// B_consecallele describes the case without a separator, where the genotype is two adjacent
	// characters such as AG. A parser needs to know which case applies before it splits a field,
	// because the number of characters per genotype differs.
	S_sepallele = Xa_defOption[161].S_value;
	B_consecallele = Xa_defOption[162].N_value;
	B_citation = Xa_defOption[163].N_value;
	B_miss = Xa_defOption[164].N_value;
	S_misparent = Xa_defOption[165].S_value;
	B_sampmajor = Xa_defOption[166].N_value;
	B_nospecdcmp = Xa_defOption[167].N_value;
	S_species = Xa_defOption[168].S_value;
	B_nodata = Xa_defOption[169].N_value;
	B_regex = Xa_defOption[170].N_value;
	// The default text is "additive". This row, with --out, --verbose, --thread, --mispheno,
	// --misgeno, --1case and --1sex, makes up the eight whose applyDef column is 1. Other rows may
	// have a default text too, such as "human" for --species, with applyDef at 0, so the presence
	// of a default text does not tell which group a row is in.
	S_model = Xa_defOption[171].S_value;
	B_fqls = Xa_defOption[172].N_value;
	B_fqlsnopddt = Xa_defOption[173].N_value;
	// A p-value threshold with default 0.05. It has to stay real, because a cast to an integer
	// would give 0 and no ordinary p-value would fall below it.
	R_retestthr = Xa_defOption[174].R_value;
	B_mqls = Xa_defOption[175].N_value;
	B_mfqls = Xa_defOption[176].N_value;
	B_avail = Xa_defOption[177].N_value;
	// Holds the heritability as text, with "0" as the default, so it needs parsing before any
	// arithmetic. It supplies a value, whereas B_heritability is a switch that asks for the value
	// to be estimated.
	S_heri = Xa_defOption[178].S_value;
	N_mqlsconsec = Xa_defOption[179].N_value;
	B_fastmqls = Xa_defOption[180].N_value;
	B_fastfqls = Xa_defOption[181].N_value;
	B_genetest = Xa_defOption[182].N_value;
	B_genesummary = Xa_defOption[183].N_value;
	B_gmapsummary = Xa_defOption[184].N_value;
	B_pedcmc = Xa_defOption[185].N_value;
	// Variants are rare or common relative to this frequency, by default 0.01. It is a proportion
	// and not a percentage: 1 here would stand for a frequency of one, not for one percent.
	R_raremaf = Xa_defOption[186].R_value;
	// A maximum, so a gene with 3 percent missing passes the default of 0.05 and one with 8
	// percent does not. Row 187 also has the alias --gsmissthr, and X_genesize below has
	// --gsrange, which explains the different words found in older command lines.
	R_genemiss = Xa_defOption[187].R_value;
	X_genesize = Xa_defOption[188].X_range;
	B_skato = Xa_defOption[189].N_value;
	B_skat = Xa_defOption[190].N_value;
	// The rho grid can be described in two ways: N_skatondiv gives the number of divisions, and
	// S_skatodivs lists the grid values as text. Both are copied as given, with 0 and empty text
	// as their defaults. The code that builds the grid must settle which one wins and should not
	// divide by the count while it is 0.
	N_skatondiv = Xa_defOption[191].N_value;
	S_skatodivs = Xa_defOption[192].S_value;
	B_wsum = Xa_defOption[193].N_value;
	B_kbac = Xa_defOption[194].N_value;
	R_kbacalpha = Xa_defOption[195].R_value;
	B_kbac2side = Xa_defOption[196].N_value;
	S_kbackernel = Xa_defOption[197].S_value;
	// These two select the homogeneous and the heterogeneous version of the same multi-phenotype
	// test. They are separate flags, so both versions can be requested in one run.
	B_mfhom = Xa_defOption[198].N_value;
	B_mfhet = Xa_defOption[199].N_value;
	B_asum = Xa_defOption[200].N_value;
	B_makegeno = Xa_defOption[201].N_value;
	B_rodvel = Xa_defOption[202].N_value;
	B_pedgene = Xa_defOption[203].N_value;
	B_adjf1 = Xa_defOption[204].N_value;
	B_adjf2 = Xa_defOption[205].N_value;
	B_makerodvel = Xa_defOption[206].N_value;
	B_rodvelx = Xa_defOption[207].N_value;
	// The default is 5 divisions. The weight parameter of the same test, R_rodvelxd from row 209,
	// is the last statement of this method, so the two settings of B_rodvelx are far apart in the
	// code.
	N_rodvelxndiv = Xa_defOption[208].N_value;
	B_qtest = Xa_defOption[210].N_value;
	// The default text "(0,0.05)" has round brackets on both sides, so a p-value of exactly 0.05
	// is outside, and so is exactly 0. This differs from X_cormaf, whose upper end is closed.
	X_qtestrange = Xa_defOption[211].X_range;
	B_qtestclump = Xa_defOption[212].N_value;
	// The truncation threshold defaults to 0.2 and is a real number. It is separate from
	// X_qtestrange, which bounds the p-values by a range with its own include flags.
	R_qteststt = Xa_defOption[213].R_value;
	B_qtestbetacov = Xa_defOption[214].N_value;
	B_makebeta = Xa_defOption[215].N_value;
	// The numbering jumps from row 215 to row 222 here. Rows 216 to 221, which hold the MDR
	// settings, follow after B_regression.
	B_quintar = Xa_defOption[222].N_value;
	B_proopt = Xa_defOption[223].N_value;
	// Despite the numeric default "1000" this is text, because the description allows several
	// penalty values. X_prorange next to it gives the penalties as a range. B_proopt asks for the
	// search. Leaving the text unparsed here means that an ill-formed list is noticed only when
	// the model reads it.
	S_prolambda = Xa_defOption[224].S_value;
	X_prorange = Xa_defOption[225].X_range;
	// The pathway model has two separate limits: a convergence threshold of 0.0001 and a maximum
	// of 100 iterations by default. Lowering the first without raising the second can mean that
	// the iteration limit is what ends the fit.
	R_prothr = Xa_defOption[226].R_value;
	N_promaxiter = Xa_defOption[227].N_value;
	X_progenesize = Xa_defOption[228].X_range;
	X_progsetsize = Xa_defOption[229].X_range;
	B_prosingle = Xa_defOption[230].N_value;
	// The count also sets how fine an empirical p-value can be. With the default of 1000
	// permutations it moves in steps of about 0.001, so a threshold of 0.0001 cannot be resolved
	// without at least ten times as many.
	N_nperm = Xa_defOption[232].N_value;
	S_seqperm = Xa_defOption[233].S_value;
	S_permfile = Xa_defOption[234].S_value;
	N_cv = Xa_defOption[235].N_value;
	B_gesca = Xa_defOption[236].N_value;
	S_modeltype = Xa_defOption[237].S_value;
	S_ggpath = Xa_defOption[238].S_value;
	B_makecolgeno = Xa_defOption[239].N_value;
	S_dosage = Xa_defOption[240].S_value;
	S_expression = Xa_defOption[241].S_value;
	S_vcf = Xa_defOption[242].S_value;
	B_simtrio = Xa_defOption[243].N_value;
	// Row 244 has the alias --szfam, which tells what is counted: families, not samples or
	// simulation runs. Memory for samples therefore depends on the family template in S_sim as
	// well as on this number.
	N_nsim = Xa_defOption[244].N_value;
	N_szvar = Xa_defOption[245].N_value;
	S_sim = Xa_defOption[246].S_value;
	B_trio = Xa_defOption[247].N_value;
	B_extfam = Xa_defOption[248].N_value;
	N_nsig = Xa_defOption[249].N_value;
	// The name has nothing to do with a sigma: this is the allele frequency of the simulated
	// associated variants, 0.1 by default. S_simfreq, next to it, is text and covers the
	// frequencies of the simulated variants in general.
	R_sigmaf = Xa_defOption[250].R_value;
	S_simfreq = Xa_defOption[251].S_value;
	S_mafvar = Xa_defOption[252].S_value;
	B_pca = Xa_defOption[253].N_value;
	// Components can be chosen by number, 5 by default, or by the share of variance they explain
	// through R_proppc. Both members are copied without picking one, so the analysis has to decide
	// which rule applies. B_fullpca asks for all of them to be computed.
	N_npc = Xa_defOption[254].N_value;
	R_proppc = Xa_defOption[255].R_value;
	B_usemf = Xa_defOption[256].N_value;
	B_fullpca = Xa_defOption[257].N_value;
	S_rpath = Xa_defOption[258].S_value;
	S_grm = Xa_defOption[259].S_value;
	R_grmalpha = Xa_defOption[260].R_value;
	// The export flags from here to B_makemdr are independent, and one run can write several
	// formats. B_zipbgen is different: it produces no file by itself and only changes how the BGEN
	// export is written.
	B_makeped = Xa_defOption[261].N_value;
	B_maketped = Xa_defOption[262].N_value;
	B_makebed = Xa_defOption[263].N_value;
	// The three RAW exports differ in the coding of a genotype. For 0, 1 and 2 copies of the
	// counted allele, the additive form gives 0, 1, 2, the dominant form 0, 1, 1 and the recessive
	// form 0, 0, 1. Row 264 also has the alias --recodeA.
	B_makeraw = Xa_defOption[264].N_value;
	B_makedom = Xa_defOption[265].N_value;
	B_makerec = Xa_defOption[266].N_value;
	B_makevcf = Xa_defOption[267].N_value;
	B_makebcf = Xa_defOption[268].N_value;
	B_makelgen = Xa_defOption[269].N_value;
	B_makegen = Xa_defOption[270].N_value;
	B_makebgen = Xa_defOption[271].N_value;
	B_makebeagle = Xa_defOption[272].N_value;
	B_makemdr = Xa_defOption[273].N_value;
	B_zipbgen = Xa_defOption[274].N_value;
	X_filqual = Xa_defOption[275].X_range;
	X_incqual = Xa_defOption[276].X_range;
	B_mendel = Xa_defOption[277].N_value;
	// Mendelian error filters come in three pairs, for families, samples and variants, each with a
	// fil range that removes and an inc range that keeps. The bounds are error rates and not
	// counts: 2 errors in 100 checks correspond to 0.02.
	X_filmendelfam = Xa_defOption[278].X_range;
	X_incmendelfam = Xa_defOption[279].X_range;
	X_filmendelsamp = Xa_defOption[280].X_range;
	X_incmendelsamp = Xa_defOption[281].X_range;
	X_filmendelvar = Xa_defOption[282].X_range;
	X_incmendelvar = Xa_defOption[283].X_range;
	B_lrt = Xa_defOption[284].N_value;
	B_vcfqc = Xa_defOption[285].N_value;
	B_phasedonly = Xa_defOption[286].N_value;
	B_unphasedonly = Xa_defOption[287].N_value;
	B_interactive = Xa_defOption[288].N_value;
	B_qls = Xa_defOption[289].N_value;
	B_regression = Xa_defOption[290].N_value;
	// Rows 216 to 221 are read here as one block, after row 290, and then the sequence goes on
	// with row 291.
	B_mdr = Xa_defOption[216].N_value;
	N_order = Xa_defOption[217].N_value;
	// Limits how many results are kept, 1000 by default. It does not limit how many combinations
	// are tested. With 1000 variants and order 2 there are 499500 pairs to test for those 1000
	// places.
	N_top = Xa_defOption[218].N_value;
	N_hmdr = Xa_defOption[219].N_value;
	// The default "1" is text here, although the row looks like a switch. Comparing the member
	// with the number 1 would not do what it seems to.
	S_hmdrall = Xa_defOption[220].S_value;
	S_hmdrprior = Xa_defOption[221].S_value;
	B_check = Xa_defOption[291].N_value;
	B_gxe = Xa_defOption[292].N_value;
	// The next three settings of the power calculation are real numbers with default 0: an effect
	// size and two correlations. R_rhopheno is the correlation between phenotypes and must not be
	// confused with R_rho.
	R_beta = Xa_defOption[293].R_value;
	R_rho = Xa_defOption[294].R_value;
	R_rhopheno = Xa_defOption[295].R_value;
	// The number of samples is a range, so that more than one sample size can be described,
	// whereas N_npheno beside it is a single count. A reader must take both ends of X_nsamp, as a
	// single number also arrives in range form.
	X_nsamp = Xa_defOption[296].X_range;
	N_npheno = Xa_defOption[297].N_value;
	// These are two options and not one with its negation. B_noshuffle concerns permutations,
	// while B_shuffle concerns the samples, so clearing one does not set the other.
	B_noshuffle = Xa_defOption[298].N_value;
	B_shuffle = Xa_defOption[299].N_value;
	B_powercalc = Xa_defOption[300].N_value;
	B_powercalc2 = Xa_defOption[301].N_value;
	B_split = Xa_defOption[302].N_value;
	S_merge = Xa_defOption[303].S_value;
	// The default is mode 1, not 0, so a zero in this member is not the normal case.
	N_mergemode = Xa_defOption[304].N_value;
	B_testmatrix = Xa_defOption[305].N_value;
	B_testmatfunc = Xa_defOption[306].N_value;
	B_testmatclass = Xa_defOption[307].N_value;
	B_testfunc = Xa_defOption[308].N_value;
	S_longitudinal = Xa_defOption[309].S_value;
	B_vt = Xa_defOption[310].N_value;
	B_famvt = Xa_defOption[311].N_value;
	B_ld = Xa_defOption[312].N_value;
	B_ldcor = Xa_defOption[313].N_value;
	S_annogene = Xa_defOption[314].S_value;
	N_annorange = Xa_defOption[315].N_value;
	S_annovar = Xa_defOption[316].S_value;
	B_gemma = Xa_defOption[317].N_value;
	// N_density and N_tstv are bin sizes whose default is 0. A position cannot be divided by a
	// width of 0, so the code that bins positions has to treat 0 as no binning before it divides.
	// With a width of 1000, position 2500 falls into bin 2 when bins are counted from 0.
	N_density = Xa_defOption[318].N_value;
	N_tstv = Xa_defOption[319].N_value;
	S_sep = Xa_defOption[320].S_value;
	B_dsgdist = Xa_defOption[321].N_value;
	B_pc2cov = Xa_defOption[322].N_value;
	B_donull = Xa_defOption[323].N_value;
	// Names the update file. The four members after it, for chromosome, name, genetic distance and
	// position, default to "*" and are texts too, not flags. Genotypes have a file of their own in
	// S_updgeno, and alleles have S_updallele, copied much later.
	S_updvariant = Xa_defOption[325].S_value;
	S_updchr = Xa_defOption[326].S_value;
	S_updname = Xa_defOption[327].S_value;
	S_updgdist = Xa_defOption[328].S_value;
	S_updpos = Xa_defOption[329].S_value;
	S_updgeno = Xa_defOption[330].S_value;
	S_ref = Xa_defOption[331].S_value;
	B_tdt = Xa_defOption[332].N_value;
	B_sdt = Xa_defOption[333].N_value;
	// The LD window can be given as a size or as a number of variants: N_ldbin holds the first and
	// N_ldsize the second. Both default to 0 and both are integers, so exchanging the two indices
	// would compile and quietly change which variants are paired.
	N_ldbin = Xa_defOption[334].N_value;
	N_ldsize = Xa_defOption[335].N_value;
	S_ldvar = Xa_defOption[336].S_value;
	B_remna = Xa_defOption[337].N_value;
	B_boost = Xa_defOption[338].N_value;
	// The threshold applies to the test statistic, with 30 as the default, and not to a p-value. A
	// larger value therefore keeps fewer pairs, the opposite of raising a p-value threshold.
	R_thrboost = Xa_defOption[339].R_value;
	B_quickepi = Xa_defOption[340].N_value;
	S_ext = Xa_defOption[341].S_value;
	B_impute = Xa_defOption[343].N_value;
	B_lod = Xa_defOption[344].N_value;
	B_makeimpute = Xa_defOption[345].N_value;
	B_sxa = Xa_defOption[346].N_value;
	S_R = Xa_defOption[347].S_value;
	B_randbinpheno = Xa_defOption[348].N_value;
	// The default count is 1, while B_randbinpheno beside it is a flag for a binary phenotype. The
	// presence of a 1 here therefore does not prove that a simulation was requested; the assigned
	// flag of row 349 does that.
	N_randpheno = Xa_defOption[349].N_value;
	B_genoctrl = Xa_defOption[350].N_value;
	// Lets the user supply the genomic control lambda instead of having it estimated. Dividing by
	// it requires a value above 0, and the row has an empty default, so its use has to be guarded
	// by the assigned flag or by a test for 0.
	R_usergc = Xa_defOption[351].R_value;
	B_adjust = Xa_defOption[352].N_value;
	B_famuniq = Xa_defOption[353].N_value;
	S_popuniq = Xa_defOption[354].S_value;
	B_monotone = Xa_defOption[355].N_value;
	B_singleton = Xa_defOption[356].N_value;
	B_doubleton = Xa_defOption[357].N_value;
	B_genemdr = Xa_defOption[358].N_value;
	S_variant2cov = Xa_defOption[359].S_value;
	B_inbreed = Xa_defOption[360].N_value;
	S_group = Xa_defOption[361].S_value;
	B_filgenic = Xa_defOption[362].N_value;
	B_filintergenic = Xa_defOption[363].N_value;
	B_variantsummary = Xa_defOption[364].N_value;
	S_sampleorder = Xa_defOption[365].S_value;
	S_variantorder = Xa_defOption[366].S_value;
	S_cosi = Xa_defOption[367].S_value;
	// Consecutive-variant genes are described by a length and an overlap, both 0 by default. The
	// two are not checked against each other here. X_setrandom is the random counterpart and takes
	// a range of sizes.
	N_setconsec = Xa_defOption[368].N_value;
	N_setoverlap = Xa_defOption[369].N_value;
	X_setrandom = Xa_defOption[370].X_range;
	B_makeset = Xa_defOption[371].N_value;
	// Rows 373 and 374 are read before row 372, so N_settype comes third. S_outcact and B_out1case
	// affect exported phenotypes only, the input side being S_cact and B_1case.
	S_outcact = Xa_defOption[373].S_value;
	B_out1case = Xa_defOption[374].N_value;
	N_settype = Xa_defOption[372].N_value;
	B_mistest = Xa_defOption[375].N_value;
	// The p-value here comes from the test of missingness against the binary phenotype, so these
	// two filters depend on what B_mistest computes. Keep comes first and remove second, the
	// reverse of the fil and inc order used for most other pairs.
	X_incmistest = Xa_defOption[376].X_range;
	X_filmistest = Xa_defOption[377].X_range;
	// A share of single genotypes, spread over the dataset. With 0.1, about one genotype in ten is
	// made missing. R_randnasamp works on another unit: it picks samples and blanks their
	// genotypes. R_napheno does the same as this member for phenotypes.
	R_nageno = Xa_defOption[378].R_value;
	R_napheno = Xa_defOption[379].R_value;
	B_filtreport = Xa_defOption[380].N_value;
	B_ggemma = Xa_defOption[381].N_value;
	B_fisher = Xa_defOption[382].N_value;
	B_trend = Xa_defOption[383].N_value;
	S_genofield = Xa_defOption[384].S_value;
	B_outphenoonly = Xa_defOption[385].N_value;
	B_outnoheader = Xa_defOption[386].N_value;
	B_makemerlin = Xa_defOption[387].N_value;
	B_emmax = Xa_defOption[388].N_value;
	B_mds = Xa_defOption[389].N_value;
	B_gxg = Xa_defOption[390].N_value;
	B_invnorm = Xa_defOption[391].N_value;
	S_fst = Xa_defOption[392].S_value;
	B_forceconv = Xa_defOption[393].N_value;
	B_out1234 = Xa_defOption[394].N_value;
	S_outacgt = Xa_defOption[395].S_value;
	B_genesplit = Xa_defOption[396].N_value;
	B_dfam = Xa_defOption[397].N_value;
	S_updallele = Xa_defOption[398].S_value;
	// The plain number is kept beside the derived range because row 399 serves several options.
	// The number alone cannot show whether --window was given, as its default is also 0.
	N_window = Xa_defOption[399].N_value;
	// This is the one member that is computed instead of copied, through windowRange. With
	// --window 500 it covers -500 to 500, both ends included, for uses that measure a signed
	// distance. It reads the same row as N_window, so the two must be set together to stay in
	// step.
	X_window = windowRange(Xa_defOption[399]);
	R_ci = Xa_defOption[400].R_value;
	B_lasso = Xa_defOption[401].N_value;
	// A single real penalty, 0.1 by default. The penalties of the pathway model and of the
	// gene-gene model, S_prolambda and S_gxglambda, are texts, so the three lambda members cannot
	// share one conversion.
	R_lassolambda = Xa_defOption[402].R_value;
	// Row 403 is passed over here. B_lassoall, which widens the lasso report, is the last but one
	// statement.
	B_pls = Xa_defOption[404].N_value;
	S_sampleweight = Xa_defOption[405].S_value;
	B_rvtdt = Xa_defOption[406].N_value;
	B_fbskat = Xa_defOption[407].N_value;
	// Counts input lines and not variants or samples. If a skipped line is the header, code that
	// looks for the header afterwards would take the next line for it, so the two steps must agree
	// on the order.
	N_nskip = Xa_defOption[408].N_value;
	B_singleparent = Xa_defOption[409].N_value;
	S_bcf = Xa_defOption[410].S_value;
	B_loocv = Xa_defOption[411].N_value;
	X_mdrthr = Xa_defOption[412].X_range;
	B_ldcontrast = Xa_defOption[413].N_value;
	// The default "TGCA" is the base-by-base complement of ACGT: A becomes T, C becomes G, G
	// becomes C and T becomes A. Applying it twice gives back the original allele, which a custom
	// table need not do.
	S_flip = Xa_defOption[414].S_value;
	// Restricts the allele translation to the listed variants. It is text that has to be resolved
	// against variant names, so it depends on the variants having been loaded.
	S_varsubset = Xa_defOption[415].S_value;
	B_hethom = Xa_defOption[416].N_value;
	B_markercheck = Xa_defOption[417].N_value;
	S_meta = Xa_defOption[418].S_value;
	S_fid = Xa_defOption[419].S_value;
	S_outformat = Xa_defOption[420].S_value;
	// Names a file of predefined allele frequencies. It supplies values, in contrast to X_filmaf
	// and X_incmaf, which select variants by frequency, and to S_freq, which chooses the basis of
	// an estimate.
	S_maf = Xa_defOption[421].S_value;
	B_het = Xa_defOption[422].N_value;
	// Although the description reads like a switch, the row is real and carries a number. Testing
	// it as a flag would treat a given value of 0 as if the option were absent.
	R_variantblup = Xa_defOption[423].R_value;
	B_famsplit = Xa_defOption[424].N_value;
	// The span is added around gene ranges. With 1000, a gene from 5000 to 8000 covers 4000 to
	// 9000. Near the start of a chromosome the lower end can drop below zero, which matters if
	// positions are held in an unsigned type.
	N_setspan = Xa_defOption[425].N_value;
	B_tridge = Xa_defOption[426].N_value;
	B_hamming = Xa_defOption[427].N_value;
	B_baldingnichols = Xa_defOption[428].N_value;
	B_fuzzymdr = Xa_defOption[429].N_value;
	B_gxgall = Xa_defOption[430].N_value;
	S_gxglist = Xa_defOption[431].S_value;
	S_gxglambda = Xa_defOption[432].S_value;
	// Both pruning options are texts and not reals, so any numbers in them are still to be parsed.
	// They are separate criteria, the variance inflation factor and the pairwise correlation, and
	// both can be set.
	S_prunevif = Xa_defOption[433].S_value;
	S_prunepw = Xa_defOption[434].S_value;
	// Selecting and removing genes take a file or a list in the same text, like the sample and
	// variant options. A gene named in both members is not settled here, so the code that applies
	// them defines the outcome by its order.
	S_selgene = Xa_defOption[435].S_value;
	S_remgene = Xa_defOption[436].S_value;
	// From here to the end come the rows passed over earlier: 0, 112, 113, 231, 403 and 209. Since
	// B_quiet is set this late, code must not consult it until the method has returned; before
	// that it still has its former value.
	B_quiet = Xa_defOption[0].N_value;
	// B_nopos and B_nogdist say that the column is absent from the variant file, in the same way
	// as B_noparent does for samples. They change how many fields a line has, so they must be
	// known before a variant file is parsed.
	B_nopos = Xa_defOption[112].N_value;
	B_nogdist = Xa_defOption[113].N_value;
	// This belongs to the pathway model settings copied from rows 222 to 230. It changes what is
	// permuted, and the number of permutations is still N_nperm.
	B_propermcov = Xa_defOption[231].N_value;
	B_lassoall = Xa_defOption[403].N_value;
	// The default is 0.5 and must be read through R_value, as an integer would reduce it to 0.
	// With this line and the five before it the table is fully covered. A new option needs its own
	// statement here, since a forgotten one gives no compile error and leaves its member
	// unchanged.
	R_rodvelxd = Xa_defOption[209].R_value;
}

} // namespace PRAXEL
