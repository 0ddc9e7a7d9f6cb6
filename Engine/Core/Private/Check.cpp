/*
 * Reports a failed check on stderr, flushed before abort ends the process.
 */
#include "Core/Check.h"

#include <cstdio>
#include <cstdlib>

void RBLCheckFailed(const char* Condition, const char* File, int Line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", File, Line, Condition);
    std::fflush(stderr);
    std::abort();
}
