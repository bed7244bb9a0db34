/* A test extension: its constructor appends "load" and its destructor
 * "unload" to the file named by KORVAN_TESTEXT_MARK (when that is set), so
 * a test can tell that the object was loaded once and closed again. */
#include <stdio.h>
#include <stdlib.h>

static void mark(const char* S_what)
{
	const char* S_path = getenv("KORVAN_TESTEXT_MARK");
	if (!S_path || !S_path[0]) return;
	FILE* H = fopen(S_path, "a");
	if (!H) return;
	fprintf(H, "%s\n", S_what);
	fclose(H);
}

__attribute__((constructor)) static void testextLoad(void) { mark("load"); }
__attribute__((destructor)) static void testextUnload(void) { mark("unload"); }
