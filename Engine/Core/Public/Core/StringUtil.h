#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Byte-string helpers for UTF-8 text held in std::string. "IgnoreCase" folds ASCII letters only;
// every other byte must match exactly. Positions and lengths are byte offsets.
struct FStringUtil
{
    static constexpr size_t INDEX_NONE = std::string::npos;

    static bool Equals(std::string_view A, std::string_view B, bool bIgnoreCase = false);
    static bool EqualsIgnoreCase(std::string_view A, std::string_view B);
    // <0, 0, >0 like strcmp, comparing bytes after ASCII case folding.
    static int CompareIgnoreCase(std::string_view A, std::string_view B);

    // Byte offset of the first (or last) match at or after StartPos; INDEX_NONE when absent.
    static size_t Find(std::string_view Text, std::string_view Sub, bool bIgnoreCase = false, size_t StartPos = 0);
    static size_t FindLast(std::string_view Text, std::string_view Sub, bool bIgnoreCase = false);
    static bool Contains(std::string_view Text, std::string_view Sub, bool bIgnoreCase = false);
    static bool StartsWith(std::string_view Text, std::string_view Prefix, bool bIgnoreCase = false);
    static bool EndsWith(std::string_view Text, std::string_view Suffix, bool bIgnoreCase = false);

    // Replaces every non-overlapping match from left to right; an empty From changes nothing.
    static std::string Replace(std::string_view Text, std::string_view From, std::string_view To,
                               bool bIgnoreCase = false);
    // Number of replacements made in place.
    static int32_t ReplaceInline(std::string& Text, std::string_view From, std::string_view To,
                                 bool bIgnoreCase = false);

    // Splits at every Delim. With bCullEmpty, empty pieces are left out. An empty Delim gives the whole text.
    static std::vector<std::string> Split(std::string_view Text, std::string_view Delim, bool bCullEmpty = true);
    // Splits at the first Delim; false (outputs untouched) when Delim is absent.
    static bool SplitFirst(std::string_view Text, std::string_view Delim, std::string& OutLeft, std::string& OutRight,
                           bool bIgnoreCase = false);
    static std::string Join(const std::vector<std::string>& Parts, std::string_view Sep);

    // Trims ASCII white space (space, tab, CR, LF, VT, FF).
    static std::string TrimStart(std::string_view Text);
    static std::string TrimEnd(std::string_view Text);
    static std::string Trim(std::string_view Text);
    static bool IsWhitespace(char C);

    // ASCII case change; other bytes (UTF-8 sequences included) are kept.
    static std::string ToUpper(std::string_view Text);
    static std::string ToLower(std::string_view Text);

    // printf-style formatting into a std::string. A format error gives an empty string.
    static std::string Printf(const char* Format, ...) __attribute__((format(printf, 1, 2)));
    static std::string VPrintf(const char* Format, va_list Args);

    // Strict number parsing: the whole text (surrounding white space allowed) must be one number
    // in range. False, with Out untouched, otherwise.
    static bool ParseInt32(std::string_view Text, int32_t& Out);
    static bool ParseInt64(std::string_view Text, int64_t& Out);
    static bool ParseUInt64(std::string_view Text, uint64_t& Out);
    static bool ParseDouble(std::string_view Text, double& Out);
    static bool ParseFloat(std::string_view Text, float& Out);
    // "True"/"Yes"/"On"/"1" or "False"/"No"/"Off"/"0", without case; false with Out untouched otherwise.
    static bool ParseBool(std::string_view Text, bool& Out);
    // Lenient atoi/atof-style reads: leading number, 0 when there is none.
    static int32_t AtoI(std::string_view Text);
    static double AtoF(std::string_view Text);
};
