// Memory for the database's records.
//
// A large database holds a hundred thousand small records. Taken one by one from the general
// heap they touch a fresh 4 KiB page every few records, and on a large file those page faults
// cost more than reading the records themselves. The pool carves records out of 2 MiB blocks
// that the system may back with huge pages (one fault per block), and keeps a freed record on
// a free list of its size for the next record of that size. Blocks are never given back: a
// program that loaded a large database once will hold as many records again.
#pragma once

#include <cstddef>
#include <new>

// Address and memory checkers watch the general heap; in their builds every record goes there.
#if defined(__SANITIZE_ADDRESS__)
#define BOURSELLE_RECORD_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define BOURSELLE_RECORD_POOL 0
#endif
#endif
#ifndef BOURSELLE_RECORD_POOL
#define BOURSELLE_RECORD_POOL 1
#endif

namespace recordpool {

// False where records come from the general heap (see above).
constexpr bool kPooling = BOURSELLE_RECORD_POOL != 0;

// The largest size the pool serves (a cached quote of 47 texts takes about 1.5 KiB); larger
// requests go to the general heap.
constexpr size_t kLargestPooled = 2048;

// Memory for one object of `size` bytes, aligned for any record; throws std::bad_alloc.
void* allocate(size_t size);
// Gives back what allocate(size) returned, with the same size.
void release(void* p, size_t size) noexcept;

// How many bytes the pool has taken from the system, for tests and benchmarks.
size_t reservedBytes();

// Memory for the lists that hold the records. A large list (a hundred thousand pointers) is
// mapped with its pages made present in one call, which costs a fraction of faulting them in
// page by page as the list fills; a small one comes from the general heap.
void* allocateList(size_t bytes);
void releaseList(void* p, size_t bytes) noexcept;

template <typename T> struct ListAllocator {
    using value_type = T;
    ListAllocator() = default;
    template <typename U> ListAllocator(const ListAllocator<U>&) noexcept { }
    T* allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(allocateList(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { releaseList(p, n * sizeof(T)); }
    template <typename U> bool operator==(const ListAllocator<U>&) const noexcept { return true; }
};

// The pool as an allocator, for records held by shared pointers (std::allocate_shared).
template <typename T> struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <typename U> Allocator(const Allocator<U>&) noexcept { }
    T* allocate(size_t n) { return static_cast<T*>(recordpool::allocate(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { recordpool::release(p, n * sizeof(T)); }
    template <typename U> bool operator==(const Allocator<U>&) const noexcept { return true; }
};

} // namespace recordpool
