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

} // namespace PRAXEL
