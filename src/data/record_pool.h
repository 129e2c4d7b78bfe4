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

// The largest size the pool serves; larger requests go to the general heap.
constexpr size_t kLargestPooled = 512;

// Memory for one object of `size` bytes, aligned for any record; throws std::bad_alloc.
void* allocate(size_t size);
// Gives back what allocate(size) returned, with the same size.
void release(void* p, size_t size) noexcept;

// How many bytes the pool has taken from the system, for tests and benchmarks.
size_t reservedBytes();

} // namespace recordpool
