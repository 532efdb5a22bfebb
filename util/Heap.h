#pragma once

#include <cstddef>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zv {

// For threads that allocate and free buffers of the same few sizes over and
// over, as a stream's workers do for every record. glibc gives a thread's
// freed memory back to the system as soon as a little is free, with madvise,
// whose TLB shootdowns interrupt the other threads, and the next record
// faults the same pages in again. Keeps up to `bytes` of freed memory in
// each heap instead; a buffer of more than a quarter of it still comes from
// the system and goes back to it at once, so a long line is not kept.
inline void keepFreedMemory(std::size_t bytes) {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, int(bytes));
    mallopt(M_MMAP_THRESHOLD, int(bytes / 4));
#else
    (void)bytes;
#endif
}

}  // namespace zv
