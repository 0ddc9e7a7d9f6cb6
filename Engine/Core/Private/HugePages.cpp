#include "HugePages.h"

#include <cstdint>

#include <sys/mman.h>

void AdviseHugePages(void* Data, size_t Size)
{
    constexpr uintptr_t Huge = uintptr_t(2) << 20;
    if (!Data || Size < 2 * Huge)
        return;
    // Only the whole huge pages inside the buffer; the advice is a hint, so a refusal is harmless.
    const uintptr_t Begin = (reinterpret_cast<uintptr_t>(Data) + Huge - 1) & ~(Huge - 1);
    const uintptr_t End = (reinterpret_cast<uintptr_t>(Data) + Size) & ~(Huge - 1);
    if (End > Begin)
        madvise(reinterpret_cast<void*>(Begin), End - Begin, MADV_HUGEPAGE);
}
