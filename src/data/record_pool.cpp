#include "data/record_pool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <thread>

namespace recordpool {

namespace {

    constexpr size_t kGranule = 16;
    constexpr size_t kClasses = kLargestPooled / kGranule;
    constexpr size_t kBlockSize = size_t(2) << 20;

    struct FreeRecord {
        FreeRecord* next;
    };

    // Taking or giving back a record is a few instructions; a spin lock costs two atomic
    // operations where a mutex costs two library calls, and a load or a clear does it for every
    // record. A waiter yields, so a thread preempted while holding it does not stall the others.
    class SpinLock {
    public:
        void lock() noexcept
        {
            while (flag_.test_and_set(std::memory_order_acquire))
                while (flag_.test(std::memory_order_relaxed))
                    std::this_thread::yield();
        }
        void unlock() noexcept { flag_.clear(std::memory_order_release); }

    private:
        std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
    };

    struct Pool {
        SpinLock lock;
        std::array<FreeRecord*, kClasses> freeLists {};
        char* cursor = nullptr;
        char* end = nullptr;
        size_t reserved = 0;
    };

    // Never destroyed: records of static objects may still be freed while the program ends.
    Pool& pool()
    {
        static Pool* const instance = new Pool;
        return *instance;
    }

#if BOURSELLE_RECORD_POOL
    // A new block aligned to its size, so the system can back it with one huge page. Over-maps
    // by one block and trims the ends to get the alignment.
    char* mapBlock()
    {
        void* raw
            = ::mmap(nullptr, 2 * kBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            return nullptr;
        const auto start = reinterpret_cast<uintptr_t>(raw);
        const uintptr_t aligned = (start + kBlockSize - 1) & ~(uintptr_t(kBlockSize) - 1);
        if (aligned > start)
            ::munmap(raw, aligned - start);
        const uintptr_t tail = aligned + kBlockSize;
        const uintptr_t mappedEnd = start + 2 * kBlockSize;
        if (mappedEnd > tail)
            ::munmap(reinterpret_cast<void*>(tail), mappedEnd - tail);
#ifdef MADV_HUGEPAGE
        // Only advice: where huge pages are off the block is used with ordinary pages.
        ::madvise(reinterpret_cast<void*>(aligned), kBlockSize, MADV_HUGEPAGE);
#endif
        return reinterpret_cast<char*>(aligned);
    }

    size_t classOf(size_t size)
    {
        return (size + kGranule - 1) / kGranule - 1;
    }
#endif

} // namespace

void* allocate(size_t size)
{
#if !BOURSELLE_RECORD_POOL
    return ::operator new(size);
#else
    if (size == 0 || size > kLargestPooled)
        return ::operator new(size);
    const size_t c = classOf(size);
    const size_t rounded = (c + 1) * kGranule;
    Pool& p = pool();
    std::lock_guard held(p.lock);
    if (FreeRecord* record = p.freeLists[c]) {
        p.freeLists[c] = record->next;
        return record;
    }
    if (size_t(p.end - p.cursor) < rounded) {
        // The rest of the current block goes to the free lists of the sizes it still fits.
        // (Every size handed out is a whole number of granules, so the rest is one too.)
        while (p.cursor < p.end) {
            const size_t fit = std::min(size_t(p.end - p.cursor), kLargestPooled);
            auto* record = reinterpret_cast<FreeRecord*>(p.cursor);
            record->next = p.freeLists[classOf(fit)];
            p.freeLists[classOf(fit)] = record;
            p.cursor += fit;
        }
        char* block = mapBlock();
        if (!block)
            throw std::bad_alloc();
        p.cursor = block;
        p.end = block + kBlockSize;
        p.reserved += kBlockSize;
    }
    void* out = p.cursor;
    p.cursor += rounded;
    return out;
#endif
}

// Without the pool the general heap knows every size itself.
void release(void* memory, [[maybe_unused]] size_t size) noexcept
{
    if (!memory)
        return;
#if !BOURSELLE_RECORD_POOL
    ::operator delete(memory);
#else
    if (size == 0 || size > kLargestPooled) {
        ::operator delete(memory);
        return;
    }
    const size_t c = classOf(size);
    Pool& p = pool();
    std::lock_guard held(p.lock);
    auto* record = static_cast<FreeRecord*>(memory);
    record->next = p.freeLists[c];
    p.freeLists[c] = record;
#endif
}

namespace {
    // Below this a list comes from the general heap, which reuses freed memory.
    constexpr size_t kMappedList = size_t(256) << 10;
} // namespace

void* allocateList(size_t bytes)
{
#if BOURSELLE_RECORD_POOL
    if (bytes >= kMappedList) {
        void* p = ::mmap(
            nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        return p;
    }
#endif
    return ::operator new(bytes);
}

void releaseList(void* p, [[maybe_unused]] size_t bytes) noexcept
{
    if (!p)
        return;
#if BOURSELLE_RECORD_POOL
    if (bytes >= kMappedList) {
        ::munmap(p, bytes);
        return;
    }
#endif
    ::operator delete(p);
}

size_t reservedBytes()
{
    Pool& p = pool();
    std::lock_guard held(p.lock);
    return p.reserved;
}

} // namespace recordpool
