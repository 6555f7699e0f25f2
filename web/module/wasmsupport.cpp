// The module has no exception runtime: a throw stops it (the page then reports the failure and
// starts a fresh module). The page's calls are made so that nothing throws on their paths.

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>

extern "C" void* __cxa_allocate_exception(unsigned long size)
{
    return std::malloc(size);
}

extern "C" void __cxa_free_exception(void* exception)
{
    std::free(exception);
}

extern "C" [[noreturn]] void __cxa_throw(void*, void*, void (*)(void*))
{
    std::fputs("tremalux: an exception was thrown\n", stderr);
    std::abort();
}

// The emulated memory mapping takes no advice; the readers' hint of huge pages is dropped.
extern "C" int madvise(void*, unsigned long, int)
{
    return 0;
}
