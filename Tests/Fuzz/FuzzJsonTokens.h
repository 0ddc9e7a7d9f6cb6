#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

// The tokens of a JSON target: the punctuation and literals every JSON reader meets, then the
// target's own member names and values. Call once into a static (the pointers must stay valid).
inline std::vector<const char*> RBLJsonFuzzTokens(std::initializer_list<const char*> Own)
{
    std::vector<const char*> Tokens = {
        "{", "}",  "[",    "]",           ",",          ":",   "\"",   "null",        "true",       "false",
        "0", "-1", "1e39", "-2147483648", "2147483647", "0.5", "\"\"", "\"\\u0000\"", "\"\\ud800\""};
    Tokens.insert(Tokens.end(), Own.begin(), Own.end());
    return Tokens;
}

#define RBL_FUZZ_JSON_TOKENS(...)                                                                                      \
    extern "C" const char* const* RBLFuzzTokens(std::size_t* OutCount)                                                 \
    {                                                                                                                  \
        static const std::vector<const char*> Tokens = RBLJsonFuzzTokens({__VA_ARGS__});                               \
        *OutCount = Tokens.size();                                                                                     \
        return Tokens.data();                                                                                          \
    }
