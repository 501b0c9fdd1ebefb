// Preloaded into `quorvia-cli watch` by bench/watch_rss.py: the wall clock runs FASTCLOCK
// times faster than real time from the moment the program starts, so that a watch of one
// second's interval makes its runs back to back and a thousand of them take minutes, not
// hours. The monotonic clock, which time-outs and timers use, is left alone.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>

static int (*real_clock_gettime)(clockid_t, struct timespec*);
static long double start_ns = -1;
static long double factor = 1;

static long double nanos(const struct timespec* t) {
    return (long double)t->tv_sec * 1e9L + (long double)t->tv_nsec;
}

static void ensure(void) {
    if (real_clock_gettime)
        return;
    real_clock_gettime = (int (*)(clockid_t, struct timespec*))dlsym(RTLD_NEXT, "clock_gettime");
    const char* f = getenv("FASTCLOCK");
    factor = f && atof(f) > 0 ? (long double)atof(f) : 1;
}

int clock_gettime(clockid_t id, struct timespec* tp) {
    ensure();
    const int r = real_clock_gettime(id, tp);
    if (r != 0 || (id != CLOCK_REALTIME && id != CLOCK_REALTIME_COARSE))
        return r;
    const long double now = nanos(tp);
    if (start_ns < 0)
        start_ns = now;
    const long double fast = start_ns + (now - start_ns) * factor;
    tp->tv_sec = (time_t)(fast / 1e9L);
    tp->tv_nsec = (long)(fast - (long double)tp->tv_sec * 1e9L);
    return 0;
}

int gettimeofday(struct timeval* tv, void* tz) {
    (void)tz;
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tv->tv_sec = ts.tv_sec;
    tv->tv_usec = ts.tv_nsec / 1000;
    return 0;
}

time_t time(time_t* out) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    if (out)
        *out = ts.tv_sec;
    return ts.tv_sec;
}
