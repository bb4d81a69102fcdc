#include "buffer/DataBuffer.h"

#include <sys/mman.h>

namespace {
constexpr long kHugePage = 1L << 21;
}  // namespace

// A whole image is touched by every load and save: in 4 KiB pages the faults
// alone cost as much as turning the image into text. On huge-page boundaries,
// and asked to take huge pages, it faults in a few pieces.
alignas(kHugePage) unsigned char DataBuffer[DataBufferSize];

namespace {
// Advice only: a kernel that takes none leaves the buffer as it was.
[[maybe_unused]] const int kAdvised =
    madvise(DataBuffer, (DataBufferSize + kHugePage - 1) / kHugePage * kHugePage, MADV_HUGEPAGE);
}  // namespace
