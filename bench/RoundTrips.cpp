// Every request the client library sends to the server goes out through
// send(); counting them gives the round trips of an operation (a request
// deferred by the library travels with the next one and is not counted apart).
// Linked only into the programs that ask for the count.
#include "bench/BenchSupport.h"

#include <atomic>
#include <dlfcn.h>
#include <sys/socket.h>

namespace {

std::atomic<long long> sends{0};

} // namespace

extern "C" ssize_t send(int fd, const void *buf, size_t n, int flags)
{
    using Send = ssize_t (*)(int, const void *, size_t, int);
    static const Send real = reinterpret_cast<Send>(dlsym(RTLD_NEXT, "send"));
    sends.fetch_add(1, std::memory_order_relaxed);
    return real(fd, buf, n, flags);
}

namespace velmar::bench {

long long sentRequests()
{
    return sends.load(std::memory_order_relaxed);
}

} // namespace velmar::bench
