#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// UTF-8 helpers. Cuts and truncations work on whole sequences: a result never ends inside a
// multi-byte character. Malformed bytes decode as U+FFFD, one byte at a time.
struct FUtf8
{
    static constexpr char32_t ReplacementChar = 0xFFFD;

    static bool IsValid(std::string_view Text);
    // Number of code points (each malformed byte counts as one).
    static size_t CodePointCount(std::string_view Text);

    // Decodes the code point at byte offset InOutPos and advances it past the sequence.
    // False at the end of the text; a malformed byte gives ReplacementChar and advances by one.
    static bool Next(std::string_view Text, size_t& InOutPos, char32_t& OutCodePoint);
    // Length in bytes of the sequence starting at Pos (1 for a malformed byte, 0 at the end).
    static size_t SequenceLength(std::string_view Text, size_t Pos);

    // Longest prefix of at most MaxBytes bytes that ends on a sequence boundary.
    static std::string TruncateBytes(std::string_view Text, size_t MaxBytes);
    // Byte offset <= Pos that starts a sequence (Pos itself when it already does).
    static size_t FloorBoundary(std::string_view Text, size_t Pos);
    // First Count code points / Count code points from code point Start.
    static std::string Left(std::string_view Text, size_t Count);
    static std::string Mid(std::string_view Text, size_t Start, size_t Count = std::string::npos);

    static std::u32string ToUtf32(std::string_view Text);
    // Code points above U+10FFFF or in the surrogate range are written as U+FFFD.
    static std::string FromUtf32(std::u32string_view Text);
    static void AppendCodePoint(std::string& Out, char32_t CodePoint);
};
