/*
 * Checks, walks, cuts and converts UTF-8 text. DecodeAt is the strict decoder under it all:
 * IsValid stops at its first failure, while Next and SequenceLength treat a malformed byte as a
 * unit of its own and go on. Counting, slicing and conversion to UTF-32 therefore agree on where
 * code points begin, even in damaged text. Positions and sizes are in bytes, whereas the counts
 * taken by Left and Mid are in code points.
 */
#include "Core/Utf8.h"

namespace
{
// Decodes one well-formed sequence at Pos (shortest form, no surrogates, at most U+10FFFF).
// Returns its length, or 0 when the bytes there are malformed.
size_t DecodeAt(std::string_view Text, size_t Pos, char32_t& OutCodePoint)
{
    const size_t Size = Text.size();
    const unsigned char B0 = static_cast<unsigned char>(Text[Pos]);
    if (B0 < 0x80)
    {
        OutCodePoint = B0;
        return 1;
    }
    size_t Length = 0;
    char32_t CodePoint = 0;
    // The smallest value that needs this length. The bytes C0 80 decode to 0, below 0x80, and are
    // refused as an overlong form.
    char32_t Min = 0;
    if ((B0 & 0xE0) == 0xC0)
    {
        Length = 2;
        CodePoint = B0 & 0x1F;
        Min = 0x80;
    }
    else if ((B0 & 0xF0) == 0xE0)
    {
        Length = 3;
        CodePoint = B0 & 0x0F;
        Min = 0x800;
    }
    else if ((B0 & 0xF8) == 0xF0)
    {
        Length = 4;
        CodePoint = B0 & 0x07;
        Min = 0x10000;
    }
    else
    {
        return 0;
    }
    // Checked before the continuation bytes are read, so a sequence cut off by the end of the text
    // counts as malformed.
    if (Pos + Length > Size)
        return 0;
    for (size_t I = 1; I < Length; ++I)
    {
        const unsigned char B = static_cast<unsigned char>(Text[Pos + I]);
        if ((B & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        CodePoint = (CodePoint << 6) | (B & 0x3F);
    }
    if (CodePoint < Min || CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF))
        return 0;
    // Written on success only; on malformed bytes the caller's value is left alone.
    OutCodePoint = CodePoint;
    return Length;
}

// Byte offset after Count code points from Pos (clamped to the end).
size_t AdvanceCodePoints(std::string_view Text, size_t Pos, size_t Count)
{
    while (Count > 0 && Pos < Text.size())
    {
        // At least 1 while Pos is inside the text, so the loop ends on malformed input too.
        Pos += FUtf8::SequenceLength(Text, Pos);
        --Count;
    }
    return Pos;
}
} // namespace

bool FUtf8::IsValid(std::string_view Text)
{
    char32_t CodePoint = 0;
    for (size_t Pos = 0; Pos < Text.size();)
    {
        const size_t Length = DecodeAt(Text, Pos, CodePoint);
        if (Length == 0)
            return false;
        Pos += Length;
    }
    return true;
}

size_t FUtf8::CodePointCount(std::string_view Text)
{
    size_t Count = 0;
    for (size_t Pos = 0; Pos < Text.size(); Pos += SequenceLength(Text, Pos))
        ++Count;
    return Count;
}

bool FUtf8::Next(std::string_view Text, size_t& InOutPos, char32_t& OutCodePoint)
{
    if (InOutPos >= Text.size())
        return false;
    const size_t Length = DecodeAt(Text, InOutPos, OutCodePoint);
    if (Length == 0)
    {
        // One bad byte costs one replacement character and one step, so the bytes 41 FF 42 read as
        // three code points. True is still returned, because false means the end of the text.
        OutCodePoint = ReplacementChar;
        InOutPos += 1;
    }
    else
    {
        InOutPos += Length;
    }
    return true;
}

size_t FUtf8::SequenceLength(std::string_view Text, size_t Pos)
{
    if (Pos >= Text.size())
        return 0;
    char32_t CodePoint = 0;
    const size_t Length = DecodeAt(Text, Pos, CodePoint);
    // Gives 0 only at or past the end; loops that add this value rely on it to move forward.
    return Length == 0 ? 1 : Length;
}

// Moves a byte position back to the start of the sequence it falls in. A position already on a
// boundary is returned as it is, and one at or past the end becomes the text size.
size_t FUtf8::FloorBoundary(std::string_view Text, size_t Pos)
{
    if (Pos >= Text.size())
        return Text.size();
    // Walk back over at most three continuation bytes to a lead byte whose sequence covers Pos.
    for (size_t Back = 0; Back <= 3 && Back <= Pos; ++Back)
    {
        const size_t Start = Pos - Back;
        const unsigned char B = static_cast<unsigned char>(Text[Start]);
        if ((B & 0xC0) != 0x80)
        {
            const size_t Length = SequenceLength(Text, Start);
            // For E2 82 AC and Pos 2 the lead is at 0 and 0 + 3 > 2, so the result is 0. For 41 80
            // and Pos 1 the sequence at 0 ends before Pos: the stray byte stands alone and Pos is
            // itself a boundary.
            return (Start + Length > Pos) ? Start : Pos;
        }
    }
    return Pos;
}

std::string FUtf8::TruncateBytes(std::string_view Text, size_t MaxBytes)
{
    if (Text.size() <= MaxBytes)
        return std::string(Text);
    // The cut may fall short of MaxBytes but does not split a character: 61 E2 82 AC limited to 3
    // bytes leaves just 61.
    return std::string(Text.substr(0, FloorBoundary(Text, MaxBytes)));
}

std::string FUtf8::Left(std::string_view Text, size_t Count)
{
    return std::string(Text.substr(0, AdvanceCodePoints(Text, 0, Count)));
}

std::string FUtf8::Mid(std::string_view Text, size_t Start, size_t Count)
{
    // A Start past the last code point clamps to the end, which gives an empty string.
    const size_t Begin = AdvanceCodePoints(Text, 0, Start);
    const size_t End = Count == std::string::npos ? Text.size() : AdvanceCodePoints(Text, Begin, Count);
    return std::string(Text.substr(Begin, End - Begin));
}

std::u32string FUtf8::ToUtf32(std::string_view Text)
{
    std::u32string Result;
    // Enough for any input, as every code point read uses up at least one byte.
    Result.reserve(Text.size());
    char32_t CodePoint = 0;
    for (size_t Pos = 0; Next(Text, Pos, CodePoint);)
        Result.push_back(CodePoint);
    return Result;
}

void FUtf8::AppendCodePoint(std::string& Out, char32_t CodePoint)
{
    // Values that UTF-8 cannot carry are swapped first, so what is appended is well formed.
    if (CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF))
        CodePoint = ReplacementChar;
    if (CodePoint < 0x80)
    {
        Out.push_back(static_cast<char>(CodePoint));
    }
    else if (CodePoint < 0x800)
    {
        Out.push_back(static_cast<char>(0xC0 | (CodePoint >> 6)));
        Out.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
    }
    else if (CodePoint < 0x10000)
    {
        Out.push_back(static_cast<char>(0xE0 | (CodePoint >> 12)));
        Out.push_back(static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F)));
        Out.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
    }
    else
    {
        Out.push_back(static_cast<char>(0xF0 | (CodePoint >> 18)));
        Out.push_back(static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F)));
        Out.push_back(static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F)));
        Out.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
    }
}

std::string FUtf8::FromUtf32(std::u32string_view Text)
{
    std::string Result;
    // A lower bound: ASCII takes one byte each, and other characters make the string grow.
    Result.reserve(Text.size());
    for (char32_t CodePoint : Text)
        AppendCodePoint(Result, CodePoint);
    return Result;
}
