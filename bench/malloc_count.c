/* Allocation counter for profiling a run: LD_PRELOAD it and the process
 * prints, when it exits, how many times malloc, calloc, realloc, aligned
 * allocations and free were called and the bytes asked for, to standard
 * error (or to the file named by MALLOC_COUNT_OUT).  Counts are per process,
 * summed over its threads with atomic adds.
 *
 *   cc -O2 -shared -fPIC -o build/malloc_count.so bench/malloc_count.c
 *   LD_PRELOAD=build/malloc_count.so build/korvan --bed X --out Y
 *
 * glibc's own entry points (__libc_malloc and the others) do the work, so no
 * symbol lookup is needed while the loader itself allocates. */
#define _GNU_SOURCE
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <stdint.h>

extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);
extern void __libc_free(void*);

static uint64_t N_malloc, N_calloc, N_realloc, N_align, N_free, N_bytes;
/* requests by size class: <=64, <=256, <=4096, <=64 KiB, larger */
static uint64_t Na_class[5];

static void count(size_t N_sz)
{
	int c = N_sz <= 64 ? 0 : N_sz <= 256 ? 1 : N_sz <= 4096 ? 2 : N_sz <= 65536 ? 3 : 4;
	__atomic_add_fetch(&Na_class[c], 1, __ATOMIC_RELAXED);
	__atomic_add_fetch(&N_bytes, N_sz, __ATOMIC_RELAXED);
}

void* malloc(size_t N) { __atomic_add_fetch(&N_malloc, 1, __ATOMIC_RELAXED); count(N); return __libc_malloc(N); }
void* calloc(size_t a, size_t b) { __atomic_add_fetch(&N_calloc, 1, __ATOMIC_RELAXED); count(a * b); return __libc_calloc(a, b); }
void* realloc(void* p, size_t N) { __atomic_add_fetch(&N_realloc, 1, __ATOMIC_RELAXED); count(N); return __libc_realloc(p, N); }
void* memalign(size_t a, size_t N) { __atomic_add_fetch(&N_align, 1, __ATOMIC_RELAXED); count(N); return __libc_memalign(a, N); }
void* aligned_alloc(size_t a, size_t N) { return memalign(a, N); }
int posix_memalign(void** pp, size_t a, size_t N)
{
	void* p = memalign(a, N);
	if (!p) return 12;
	*pp = p;
	return 0;
}
void free(void* p) { if (p) __atomic_add_fetch(&N_free, 1, __ATOMIC_RELAXED); __libc_free(p); }

__attribute__((destructor)) static void report(void)
{
	const char* S_out = getenv("MALLOC_COUNT_OUT");
	FILE* F = S_out ? fopen(S_out, "a") : stderr;
	if (!F) return;
	fprintf(F, "malloc %llu calloc %llu realloc %llu aligned %llu free %llu bytes %llu"
		" | <=64 %llu <=256 %llu <=4K %llu <=64K %llu larger %llu\n",
		(unsigned long long)N_malloc, (unsigned long long)N_calloc, (unsigned long long)N_realloc,
		(unsigned long long)N_align, (unsigned long long)N_free, (unsigned long long)N_bytes,
		(unsigned long long)Na_class[0], (unsigned long long)Na_class[1], (unsigned long long)Na_class[2],
		(unsigned long long)Na_class[3], (unsigned long long)Na_class[4]);
	if (S_out) fclose(F);
}
