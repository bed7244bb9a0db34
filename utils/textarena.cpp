// The arena of the variant records' texts and reals (include/utils/textarena.h).
#include "utils/textarena.h"
#include "utils/message.h"

#include <mutex>
#include <ostream>
#include <sys/mman.h>

namespace PRAXEL {

char* Sa_arenaChunk[ARENA_MAX_CHUNKS];

namespace {

const size_t N_chunkSz = (size_t)1 << ARENA_CHUNK_SHIFT;

std::mutex	H_arenaLock;
uint32_t	N_chunksUsed = 0;

/* The thread's chunk (run) begins at offset N_base; [N_at, N_end) of it
 * is free */
struct xArenaCursor {
	uint64_t	N_base;
	uint64_t	N_at;
	uint64_t	N_end;
};
thread_local xArenaCursor X_cur = { 0, 0, 0 };

/* A new chunk (or a run of chunks, for a text longer than one) for the
 * thread, of at least N_need bytes.  Its memory is a fresh mapping: what
 * is not written costs nothing */
void newChunk(size_t N_need)
{
	size_t N_cnt = (N_need + N_chunkSz - 1) / N_chunkSz;
	std::lock_guard<std::mutex> H_g(H_arenaLock);
	if (N_chunksUsed + N_cnt > ARENA_MAX_CHUNKS)
		utilHalt("arenaStore", "The variant names and allele texts need more than the [%d] MiB their store holds",
			(int)(((size_t)ARENA_MAX_CHUNKS * N_chunkSz) >> 20));
	void* Vp = mmap(NULL, N_cnt * N_chunkSz, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (Vp == MAP_FAILED)
		utilHaltFormat("arenaStore", FAIL_MEMALLOC, (int)(N_cnt * N_chunkSz), KORVAN_SRCNAME, __LINE__);
	for (size_t k = 0; k < N_cnt; k++)
		Sa_arenaChunk[N_chunksUsed + k] = (char*)Vp + k * N_chunkSz;
	X_cur.N_base = X_cur.N_at = (uint64_t)N_chunksUsed << ARENA_CHUNK_SHIFT;
	X_cur.N_end = X_cur.N_at + N_cnt * N_chunkSz;
	N_chunksUsed += (uint32_t)N_cnt;
}

} // namespace

uint64_t arenaStore(const void* Vp, size_t N_len, bool B_nul, size_t N_align)
{
	size_t N_need = N_len + (B_nul ? 1 : 0);
	/* the next offset at the alignment asked for; a text of one chunk run
	 * lies in one mapping (offsets of a run are contiguous) */
	uint64_t N_at = (X_cur.N_at + N_align - 1) & ~(uint64_t)(N_align - 1);
	if (N_at + N_need > X_cur.N_end) {
		newChunk(N_need);
		N_at = X_cur.N_at;
	}
	char* Sp = (char*)arenaAt(N_at);
	memcpy(Sp, Vp, N_len);
	if (B_nul) Sp[N_len] = 0;
	/* every store ends on an even offset */
	X_cur.N_at = (N_at + N_need + 1) & ~(uint64_t)1;
	return N_at;
}

bool arenaGiveBack(uint64_t N_off, size_t N_len)
{
	/* only within the thread's own chunk: the bytes below its cursor are
	 * the thread's, and those ending at it are its last store's */
	uint64_t N_e = (N_off + N_len + 1) & ~(uint64_t)1;
	if (X_cur.N_end == 0 || N_off < X_cur.N_base || N_e != X_cur.N_at) return false;
	X_cur.N_at = N_off;
	return true;
}

xArenaMark arenaMark()
{
	return xArenaMark{ X_cur.N_base, X_cur.N_at };
}

void arenaRewind(const xArenaMark& X_mark)
{
	if (X_cur.N_end == 0) return;
	/* the thread's chunk is its own: what a later chunk holds was stored
	 * after the mark */
	X_cur.N_at = X_cur.N_base == X_mark.N_base && X_mark.N_at >= X_cur.N_base ? X_mark.N_at : X_cur.N_base;
}

size_t arenaReserved()
{
	std::lock_guard<std::mutex> H_g(H_arenaLock);
	return (size_t)N_chunksUsed * N_chunkSz;
}

void xArenaText::assign(const char* Sp, size_t N_len)
{
	if (N_len) {
		const void* Vp_nul = memchr(Sp, 0, N_len);
		if (Vp_nul) N_len = (size_t)((const char*)Vp_nul - Sp);
	}
	if (N_len <= 3) {
		char T[4] = { 0, 0, 0, 0 };
		memcpy(T, Sp, N_len);
		memcpy(Sa, T, 4);
		return;
	}
	/* The same text again keeps its bytes */
	if (stored() && !memcmp(c_str(), Sp, N_len) && !c_str()[N_len]) return;
	uint64_t N_u = arenaStore(Sp, N_len, true) >> 1;
	Sa[0] = (char)(N_u & 0xFF);
	Sa[1] = (char)((N_u >> 8) & 0xFF);
	Sa[2] = (char)((N_u >> 16) & 0xFF);
	Sa[3] = (char)(((N_u >> 24) & 0x7F) | 0x80);
}

void xArenaText::giveBack()
{
	if (stored()) arenaGiveBack(offset(), size() + 1);
	clear();
}

std::ostream& operator<<(std::ostream& H_os, const xArenaText& X)
{
	return H_os << X.c_str();
}

/* Bytes of field k in an extras record: a text 4, a real 8 */
static inline size_t extraSize(int k) { return k < xArenaExtras::N_TEXTS ? 4 : 8; }

/* The record's reference (0 none) and the exchange bit of a reference */
static const uint32_t N_extraSwap = 0x80000000u;
static inline uint32_t extraRef(const char* Sa_ref, bool* Bp_swap = NULL)
{
	uint32_t N_ref;
	memcpy(&N_ref, Sa_ref, 4);
	if (Bp_swap) *Bp_swap = (N_ref & N_extraSwap) != 0;
	return N_ref & ~N_extraSwap;
}

void arenaExtrasRead(const char* Sa_ref, xArenaExtras& X)
{
	bool B_swap;
	uint32_t N_ref = extraRef(Sa_ref, &B_swap);
	X.N_mask = 0;
	for (int k = 0; k < xArenaExtras::N_TEXTS; k++) X.Xa_text[k].clear();
	for (int k = 0; k < ARENA_EXTRA_FIELDS; k++) X.Ra_real[k] = 0;
	if (!N_ref) return;
	const char* p = arenaAt(((uint64_t)N_ref - 1) << 1);
	X.N_mask = (uint8_t)p[0];
	p += 2;
	for (int k = 0; k < ARENA_EXTRA_FIELDS; k++) {
		if (!(X.N_mask & (1u << k))) continue;
		if (k < xArenaExtras::N_TEXTS) memcpy((void*)&X.Xa_text[k], p, 4);
		else memcpy(&X.Ra_real[k], p, 8);
		p += extraSize(k);
	}
	/* the alleles as the reference reads them */
	if (B_swap) {
		X.Xa_text[0].swap(X.Xa_text[1]);
		uint8_t N_01 = X.N_mask & 3;
		X.N_mask = (uint8_t)((X.N_mask & ~3u) | (N_01 == 1 ? 2 : N_01 == 2 ? 1 : N_01));
	}
}

void arenaExtrasWrite(char* Sa_ref, const xArenaExtras& X)
{
	uint32_t N_ref = 0;
	if (X.N_mask) {
		char Sa_rec[2 + 4 * 3 + 8 * 2];
		size_t N = 2;
		Sa_rec[0] = (char)X.N_mask;
		Sa_rec[1] = 0;
		for (int k = 0; k < ARENA_EXTRA_FIELDS; k++) {
			if (!(X.N_mask & (1u << k))) continue;
			if (k < xArenaExtras::N_TEXTS) memcpy(Sa_rec + N, (const void*)&X.Xa_text[k], 4);
			else memcpy(Sa_rec + N, &X.Ra_real[k], 8);
			N += extraSize(k);
		}
		N_ref = (uint32_t)((arenaStore(Sa_rec, N, false) >> 1) + 1);
	}
	memcpy(Sa_ref, &N_ref, 4);
}

/* Where field K lies in the record behind Sa_ref, or NULL when unset */
static const char* extraField(const char* Sa_ref, int K)
{
	bool B_swap;
	uint32_t N_ref = extraRef(Sa_ref, &B_swap);
	if (!N_ref) return NULL;
	if (B_swap && K < 2) K ^= 1;
	const char* p = arenaAt(((uint64_t)N_ref - 1) << 1);
	uint8_t N_mask = (uint8_t)p[0];
	if (!(N_mask & (1u << K))) return NULL;
	p += 2;
	for (int k = 0; k < K; k++)
		if (N_mask & (1u << k)) p += extraSize(k);
	return p;
}

const xArenaText& arenaExtraText(const char* Sa_ref, int K)
{
	static const xArenaText X_empty;
	const char* p = extraField(Sa_ref, K);
	/* (an xArenaText is its 4 bytes, which the record holds at an even
	 * offset) */
	return p ? *(const xArenaText*)(const void*)p : X_empty;
}

double arenaExtraReal(const char* Sa_ref, int K, double R_def)
{
	const char* p = extraField(Sa_ref, K);
	if (!p) return R_def;
	double R;
	memcpy(&R, p, 8);
	return R;
}

void arenaExtrasGiveBack(char* Sa_ref)
{
	uint32_t N_ref = extraRef(Sa_ref);
	if (!N_ref) { memset(Sa_ref, 0, 4); return; }
	xArenaExtras X;
	arenaExtrasRead(Sa_ref, X);
	size_t N = 2;
	for (int k = 0; k < ARENA_EXTRA_FIELDS; k++)
		if (X.N_mask & (1u << k)) N += extraSize(k);
	arenaGiveBack(((uint64_t)N_ref - 1) << 1, N);
	for (int k = xArenaExtras::N_TEXTS - 1; k >= 0; k--)
		if (X.N_mask & (1u << k)) X.Xa_text[k].giveBack();
	memset(Sa_ref, 0, 4);
}

void arenaExtrasSwapTexts(char* Sa_ref, int J, int K)
{
	uint32_t N_ref;
	memcpy(&N_ref, Sa_ref, 4);
	if (!(N_ref & ~N_extraSwap)) return;
	if ((J == 0 && K == 1) || (J == 1 && K == 0)) {
		/* the alleles: the reference's bit, no store */
		N_ref ^= N_extraSwap;
		memcpy(Sa_ref, &N_ref, 4);
		return;
	}
	xArenaExtras X;
	arenaExtrasRead(Sa_ref, X);
	bool B_j = (X.N_mask & (1u << J)) != 0, B_k = (X.N_mask & (1u << K)) != 0;
	if (!B_j && !B_k) return;
	X.Xa_text[J].swap(X.Xa_text[K]);
	X.N_mask &= (uint8_t)~((1u << J) | (1u << K));
	if (B_j) X.N_mask |= (uint8_t)(1u << K);
	if (B_k) X.N_mask |= (uint8_t)(1u << J);
	arenaExtrasWrite(Sa_ref, X);
}

void arenaExtraSetText(char* Sa_ref, int K, const char* Sp, size_t N_len)
{
	if (N_len) {
		const void* Vp_nul = memchr(Sp, 0, N_len);
		if (Vp_nul) N_len = (size_t)((const char*)Vp_nul - Sp);
	}
	xArenaExtras X;
	arenaExtrasRead(Sa_ref, X);
	bool B_set = (X.N_mask & (1u << K)) != 0;
	if (!N_len) {
		if (!B_set) return;
		X.N_mask &= (uint8_t)~(1u << K);
		X.Xa_text[K].clear();
	} else {
		if (B_set && X.Xa_text[K].size() == N_len && !memcmp(X.Xa_text[K].c_str(), Sp, N_len)) return;
		X.Xa_text[K].assign(Sp, N_len);
		X.N_mask |= (uint8_t)(1u << K);
	}
	arenaExtrasWrite(Sa_ref, X);
}

void arenaExtraSetPair(char* Sa_ref, const char* S1, size_t N1, const char* S2, size_t N2)
{
	xArenaExtras X;
	arenaExtrasRead(Sa_ref, X);
	const char* Sa[2] = { S1, S2 };
	size_t Na[2] = { N1, N2 };
	bool B_same = true;
	for (int k = 0; k < 2; k++) {
		if (Na[k]) {
			const void* Vp_nul = memchr(Sa[k], 0, Na[k]);
			if (Vp_nul) Na[k] = (size_t)((const char*)Vp_nul - Sa[k]);
		}
		bool B_set = (X.N_mask & (1u << k)) != 0;
		if (!Na[k]) {
			if (B_set) { B_same = false; X.N_mask &= (uint8_t)~(1u << k); X.Xa_text[k].clear(); }
			continue;
		}
		if (B_set && X.Xa_text[k].size() == Na[k] && !memcmp(X.Xa_text[k].c_str(), Sa[k], Na[k])) continue;
		B_same = false;
		X.Xa_text[k].assign(Sa[k], Na[k]);
		X.N_mask |= (uint8_t)(1u << k);
	}
	if (!B_same) arenaExtrasWrite(Sa_ref, X);
}

void arenaExtraSetReal(char* Sa_ref, int K, double R, double R_def)
{
	xArenaExtras X;
	arenaExtrasRead(Sa_ref, X);
	bool B_set = (X.N_mask & (1u << K)) != 0;
	if (!memcmp(&R, &R_def, 8)) {
		if (!B_set) return;
		X.N_mask &= (uint8_t)~(1u << K);
	} else {
		if (B_set && !memcmp(&X.Ra_real[K], &R, 8)) return;
		X.Ra_real[K] = R;
		X.N_mask |= (uint8_t)(1u << K);
	}
	arenaExtrasWrite(Sa_ref, X);
}

} // namespace PRAXEL
