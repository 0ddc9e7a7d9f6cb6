#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class EGuidFormats
{
    Digits,            // 32 upper-case hex digits: "00000000000000000000000000000000"
    DigitsLower,       // 32 lower-case hex digits
    DigitsWithHyphens, // "00000000-0000-0000-0000-000000000000"
    DigitsWithHyphensLower,
    DigitsWithHyphensInBraces, // "{00000000-0000-0000-0000-000000000000}"
};

// 128-bit identifier as four 32-bit words; A is printed first. The zero GUID is invalid.
struct FGuid
{
    uint32_t A = 0;
    uint32_t B = 0;
    uint32_t C = 0;
    uint32_t D = 0;

    // A random (version 4 style) GUID from the system's random source.
    static FGuid NewGuid();
    // Reads any of the EGuidFormats forms (hex digits in either case); false when malformed.
    static bool Parse(std::string_view Text, FGuid& OutGuid);

    bool IsValid() const { return (A | B | C | D) != 0; }
    std::string ToString(EGuidFormats Format = EGuidFormats::Digits) const;

    bool operator==(const FGuid&) const = default;
};
