#pragma once

// Contract asserts. A broken engine contract (a handle this owner never gave out, an index out of
// range, a null argument a call cannot work without) is a programmer error, not an input error: the
// process stops at once with the condition and the place on stderr. On in every build; define
// RBL_CHECKS=0 to compile them out.
#ifndef RBL_CHECKS
#define RBL_CHECKS 1
#endif

[[noreturn]] void RBLCheckFailed(const char* Condition, const char* File, int Line);

#if RBL_CHECKS
#define RBL_CHECK(Condition) ((Condition) ? static_cast<void>(0) : RBLCheckFailed(#Condition, __FILE__, __LINE__))
#else
#define RBL_CHECK(Condition) static_cast<void>(0)
#endif
