// Decodes one picture file in a fresh process and prints the most heap the decode held at once,
// as "peak <bytes> raster <bytes> capped <0|1>". With a minimum width and height after the cap, the picture is
// decoded for that size (a JPEG at a reduced scale), as an image request decodes it. Every allocation of the process is
// counted (operator new ends in malloc), so what a codec library allocates inside counts too.
//
// The plain build replaces malloc and refuses anything beyond the cap given as the second
// argument, so a runaway decoder cannot take the machine's memory; under AddressSanitizer the
// sanitizer's allocator hooks count instead (they cannot refuse), and no cap applies.

#include "platform/foundation/NSData.h"
#include "platform/graphics/CGImageSource.h"
#include "platform/graphics/UIImage.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <vector>

namespace {

std::atomic<size_t> liveBytes { 0 };
std::atomic<size_t> peakBytes { 0 };
std::atomic<size_t> capBytes { 0 };
std::atomic<bool> capped { false };

void noteGrowth(size_t size)
{
    size_t live = liveBytes.fetch_add(size) + size;
    size_t peak = peakBytes.load();
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) { }
}

}

#if defined(__SANITIZE_ADDRESS__)

extern "C" {
int __sanitizer_install_malloc_and_free_hooks(
    void (*mallocHook)(const volatile void*, size_t), void (*freeHook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void*);
}

namespace {

void mallocHook(const volatile void*, size_t size) { noteGrowth(size); }
void freeHook(const volatile void* pointer)
{
    if (pointer)
        liveBytes.fetch_sub(__sanitizer_get_allocated_size(pointer));
}

void startCounting() { __sanitizer_install_malloc_and_free_hooks(mallocHook, freeHook); }

}

#else

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

// Refuses a request that would take the heap beyond the cap, and remembers that it did.
bool withinCap(size_t size)
{
    size_t cap = capBytes.load();
    if (cap == 0 || liveBytes.load() + size <= cap)
        return true;
    capped = true;
    size_t wanted = liveBytes.load() + size;
    size_t peak = peakBytes.load();
    while (wanted > peak && !peakBytes.compare_exchange_weak(peak, wanted)) { }
    errno = ENOMEM;
    return false;
}

void* counted(void* pointer)
{
    if (pointer)
        noteGrowth(malloc_usable_size(pointer));
    return pointer;
}

void uncount(void* pointer)
{
    if (pointer)
        liveBytes.fetch_sub(malloc_usable_size(pointer));
}

void startCounting() { }

}

extern "C" {

void* malloc(size_t size) { return withinCap(size) ? counted(__libc_malloc(size)) : nullptr; }

void* calloc(size_t count, size_t size)
{
    if (size && count > SIZE_MAX / size)
        return nullptr;
    return withinCap(count * size) ? counted(__libc_calloc(count, size)) : nullptr;
}

void* realloc(void* pointer, size_t size)
{
    if (!withinCap(size))
        return nullptr;
    size_t old = pointer ? malloc_usable_size(pointer) : 0;
    void* moved = __libc_realloc(pointer, size);
    if (moved || size == 0)
        liveBytes.fetch_sub(old);
    return counted(moved);
}

void free(void* pointer)
{
    uncount(pointer);
    __libc_free(pointer);
}

void* memalign(size_t alignment, size_t size)
{
    return withinCap(size) ? counted(__libc_memalign(alignment, size)) : nullptr;
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, size_t alignment, size_t size)
{
    void* pointer = memalign(alignment, size);
    if (!pointer)
        return ENOMEM;
    *out = pointer;
    return 0;
}

void* valloc(size_t size) { return memalign(4096, size); }
void* pvalloc(size_t size) { return memalign(4096, (size + 4095) / 4096 * 4096); }
}

#endif

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    std::ifstream file(argv[1], std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    NSData data(std::move(bytes));
    startCounting();
    size_t before = liveBytes.load();
    peakBytes = before;
    if (argc > 2)
        capBytes = before + std::strtoull(argv[2], nullptr, 10);
    auto image = argc > 4
        ? CGImageSource::imageWithData(data, CGSizeMake(std::strtod(argv[3], nullptr), std::strtod(argv[4], nullptr)))
        : UIImage::imageWithData(data);
    size_t raster = image ? image->cgImage()->data().size() : 0;
    std::printf("peak %zu raster %zu capped %d\n", peakBytes.load() - before, raster, capped.load() ? 1 : 0);
    return 0;
}
