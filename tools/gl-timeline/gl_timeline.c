/* A frame timeline of a GLES2 program: when it clears, draws, flushes and
 * waits in glFinish. Preloaded into a benchmark, it records a timestamp
 * around each of those calls and writes them, one per line, to
 * $GL_TIMELINE_OUT at exit; gl-timeline.py summarises the file per frame.
 *
 * On llvmpipe this shows what the main thread spends inside the driver
 * (vertex shading and binning run inside glDrawElements), when the
 * rasteriser gets work (each glFlush) and how long it needs after the last
 * one (the wait in glFinish).
 *
 * Build and run:
 *   cc -O2 -shared -fPIC -o /tmp/gl_timeline.so tools/gl-timeline/gl_timeline.c -ldl
 *   LD_PRELOAD=/tmp/gl_timeline.so GL_TIMELINE_OUT=/tmp/frames.txt \
 *       build/bench/lark_bunnymark --engine 10000 8
 *   tools/gl-timeline/gl-timeline.py /tmp/frames.txt [--frame 200] */
#define _GNU_SOURCE
#include <GLES2/gl2.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { kMaxEvents = 4000000 };

static double times[kMaxEvents];
static char kinds[kMaxEvents];
static int counts[kMaxEvents];
static int used;

static void note(char kind, int count) {
    if (used < kMaxEvents) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        times[used] = (double)now.tv_sec * 1e3 + (double)now.tv_nsec / 1e6;
        kinds[used] = kind;
        counts[used] = count;
        ++used;
    }
}

static void* next(const char* name) {
    void* found = dlsym(RTLD_NEXT, name);
    if (found == NULL) {
        fprintf(stderr, "gl_timeline: no %s after this library\n", name);
        abort();
    }
    return found;
}

void glClear(GLbitfield mask) {
    static void (*real)(GLbitfield);
    if (real == NULL) real = (void (*)(GLbitfield))next("glClear");
    note('C', 0);
    real(mask);
}

void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    static void (*real)(GLenum, GLsizei, GLenum, const void*);
    if (real == NULL) real = (void (*)(GLenum, GLsizei, GLenum, const void*))next("glDrawElements");
    note('D', count);
    real(mode, count, type, indices);
    note('d', count);
}

void glFlush(void) {
    static void (*real)(void);
    if (real == NULL) real = (void (*)(void))next("glFlush");
    note('F', 0);
    real();
}

void glFinish(void) {
    static void (*real)(void);
    if (real == NULL) real = (void (*)(void))next("glFinish");
    note('W', 0);
    real();
    note('w', 0);
}

__attribute__((destructor)) static void writeTimeline(void) {
    const char* path = getenv("GL_TIMELINE_OUT");
    FILE* out = path != NULL ? fopen(path, "w") : NULL;
    if (out == NULL) {
        return;
    }
    for (int i = 0; i < used; ++i) {
        fprintf(out, "%c %.4f %d\n", kinds[i], times[i], counts[i]);
    }
    fclose(out);
}
