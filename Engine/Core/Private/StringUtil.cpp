/*
 * Compares, searches, splits, trims, formats and parses byte strings without keeping any state.
 * Case folding and the whitespace test cover ASCII only and ignore the locale, so other bytes pass
 * through unchanged. MatchAt carries the case-blind searches as well as the prefix, suffix and
 * equality tests. The Parse functions want the whole trimmed text to be one value and leave their
 * output alone on failure, whereas AtoI and AtoF read as far as they can and fall back to zero.
 */
#include "Core/StringUtil.h"
#include "Core/Check.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace
{
char FoldAscii(char C)
{
    return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
}

bool MatchAt(std::string_view Text, size_t Pos, std::string_view Sub, bool bIgnoreCase)
{
    // This test keeps compare from throwing and the loop below inside Text. An empty Sub matches
    // at any position up to the end.
    if (Pos + Sub.size() > Text.size())
        return false;
    if (!bIgnoreCase)
        return Text.compare(Pos, Sub.size(), Sub) == 0;
    for (size_t I = 0; I < Sub.size(); ++I)
    {
        if (FoldAscii(Text[Pos + I]) != FoldAscii(Sub[I]))
            return false;
    }
    return true;
}

std::string_view TrimView(std::string_view Text)
{
    size_t Begin = 0;
    size_t End = Text.size();
    while (Begin < End && FStringUtil::IsWhitespace(Text[Begin]))
        ++Begin;
    while (End > Begin && FStringUtil::IsWhitespace(Text[End - 1]))
        --End;
    return Text.substr(Begin, End - Begin);
}

// from_chars accepts neither leading whitespace nor a plus sign, so both are removed first.
template <typename IntType> bool ParseIntegral(std::string_view Text, IntType& Out)
{
    std::string_view View = TrimView(Text);
    if (!View.empty() && View.front() == '+')
        View.remove_prefix(1);
    if (View.empty())
        return false;
    IntType Value{};
    const auto [Ptr, Ec] = std::from_chars(View.data(), View.data() + View.size(), Value, 10);
    // Ptr must reach the end, so "12abc" fails, and so does a number too large for IntType. Out is
    // written only after this check.
    if (Ec != std::errc() || Ptr != View.data() + View.size())
        return false;
    Out = Value;
    return true;
}
} // namespace

bool FStringUtil::IsWhitespace(char C)
{
    return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\v' || C == '\f';
}

bool FStringUtil::Equals(std::string_view A, std::string_view B, bool bIgnoreCase)
{
    return A.size() == B.size() && MatchAt(A, 0, B, bIgnoreCase);
}

bool FStringUtil::EqualsIgnoreCase(std::string_view A, std::string_view B)
{
    return Equals(A, B, true);
}

int FStringUtil::CompareIgnoreCase(std::string_view A, std::string_view B)
{
    const size_t Count = A.size() < B.size() ? A.size() : B.size();
    for (size_t I = 0; I < Count; ++I)
    {
        // Comparing as unsigned puts bytes above 127 after ASCII whether or not char is signed.
        const unsigned char CA = static_cast<unsigned char>(FoldAscii(A[I]));
        const unsigned char CB = static_cast<unsigned char>(FoldAscii(B[I]));
        if (CA != CB)
            return CA < CB ? -1 : 1;
    }
    // When one text is a prefix of the other, the shorter sorts first, so "ab" comes before "abc".
    if (A.size() == B.size())
        return 0;
    return A.size() < B.size() ? -1 : 1;
}

size_t FStringUtil::Find(std::string_view Text, std::string_view Sub, bool bIgnoreCase, size_t StartPos)
{
    if (StartPos > Text.size())
        return INDEX_NONE;
    // This returns npos on a miss while callers test for INDEX_NONE, so the two must stay the same
    // value.
    if (!bIgnoreCase)
        return Text.find(Sub, StartPos);
    if (Sub.size() > Text.size())
        return INDEX_NONE;
    for (size_t Pos = StartPos; Pos + Sub.size() <= Text.size(); ++Pos)
    {
        if (MatchAt(Text, Pos, Sub, true))
            return Pos;
    }
    return INDEX_NONE;
}

size_t FStringUtil::FindLast(std::string_view Text, std::string_view Sub, bool bIgnoreCase)
{
    if (!bIgnoreCase)
        return Text.rfind(Sub);
    // Without this the unsigned subtraction in the loop would wrap.
    if (Sub.size() > Text.size())
        return INDEX_NONE;
    // The decrement happens after the test, so position 0 is still tried and Pos never goes below
    // it inside the body. With 5 and 2 characters, Pos runs from 3 down to 0.
    for (size_t Pos = Text.size() - Sub.size() + 1; Pos-- > 0;)
    {
        if (MatchAt(Text, Pos, Sub, true))
            return Pos;
    }
    return INDEX_NONE;
}

bool FStringUtil::Contains(std::string_view Text, std::string_view Sub, bool bIgnoreCase)
{
    return Find(Text, Sub, bIgnoreCase) != INDEX_NONE;
}

bool FStringUtil::StartsWith(std::string_view Text, std::string_view Prefix, bool bIgnoreCase)
{
    return MatchAt(Text, 0, Prefix, bIgnoreCase);
}

bool FStringUtil::EndsWith(std::string_view Text, std::string_view Suffix, bool bIgnoreCase)
{
    // The size test must come first, since the subtraction would wrap for a suffix longer than
    // Text.
    return Suffix.size() <= Text.size() && MatchAt(Text, Text.size() - Suffix.size(), Suffix, bIgnoreCase);
}

std::string FStringUtil::Replace(std::string_view Text, std::string_view From, std::string_view To, bool bIgnoreCase)
{
    std::string Result(Text);
    ReplaceInline(Result, From, To, bIgnoreCase);
    return Result;
}

int32_t FStringUtil::ReplaceInline(std::string& Text, std::string_view From, std::string_view To, bool bIgnoreCase)
{
    // An empty From would match at the same position for ever, because Pos would not advance.
    if (From.empty())
        return 0;
    std::string Result;
    int32_t Count = 0;
    size_t Pos = 0;
    while (true)
    {
        const size_t Hit = Find(Text, From, bIgnoreCase, Pos);
        if (Hit == INDEX_NONE)
            break;
        Result.append(Text, Pos, Hit - Pos);
        Result.append(To);
        // The search goes on behind the match in the original text, so a To that contains From is
        // not replaced again. Turning "aa" into "b" in "aaa" gives "ba" and a count of 1.
        Pos = Hit + From.size();
        ++Count;
    }
    // Text is replaced only after the loop, and keeps its contents untouched when nothing matched.
    if (Count > 0)
    {
        Result.append(Text, Pos, std::string::npos);
        Text = std::move(Result);
    }
    return Count;
}

// "a,,b" gives three pieces, or two with bCullEmpty. A trailing delimiter adds an empty last
// piece, and an empty delimiter returns the text as a single piece.
std::vector<std::string> FStringUtil::Split(std::string_view Text, std::string_view Delim, bool bCullEmpty)
{
    std::vector<std::string> Parts;
    if (Delim.empty())
    {
        if (!Text.empty() || !bCullEmpty)
            Parts.emplace_back(Text);
        return Parts;
    }
    size_t Pos = 0;
    while (true)
    {
        const size_t Hit = Text.find(Delim, Pos);
        const std::string_view Piece = Text.substr(Pos, Hit == INDEX_NONE ? std::string_view::npos : Hit - Pos);
        if (!Piece.empty() || !bCullEmpty)
            Parts.emplace_back(Piece);
        if (Hit == INDEX_NONE)
            break;
        Pos = Hit + Delim.size();
    }
    return Parts;
}

// Splits at the first delimiter only, so "key=a=b" gives "key" and "a=b". Neither output is
// touched when the delimiter is empty or absent.
bool FStringUtil::SplitFirst(std::string_view Text, std::string_view Delim, std::string& OutLeft, std::string& OutRight,
                             bool bIgnoreCase)
{
    const size_t Hit = Find(Text, Delim, bIgnoreCase);
    if (Hit == INDEX_NONE || Delim.empty())
        return false;
    OutLeft = std::string(Text.substr(0, Hit));
    OutRight = std::string(Text.substr(Hit + Delim.size()));
    return true;
}

std::string FStringUtil::Join(const std::vector<std::string>& Parts, std::string_view Sep)
{
    std::string Result;
    for (size_t I = 0; I < Parts.size(); ++I)
    {
        if (I > 0)
            Result.append(Sep);
        Result.append(Parts[I]);
    }
    return Result;
}

std::string FStringUtil::TrimStart(std::string_view Text)
{
    size_t Begin = 0;
    while (Begin < Text.size() && IsWhitespace(Text[Begin]))
        ++Begin;
    return std::string(Text.substr(Begin));
}

std::string FStringUtil::TrimEnd(std::string_view Text)
{
    size_t End = Text.size();
    while (End > 0 && IsWhitespace(Text[End - 1]))
        --End;
    return std::string(Text.substr(0, End));
}

std::string FStringUtil::Trim(std::string_view Text)
{
    return std::string(TrimView(Text));
}

std::string FStringUtil::ToUpper(std::string_view Text)
{
    std::string Result(Text);
    for (char& C : Result)
    {
        if (C >= 'a' && C <= 'z')
            C = static_cast<char>(C - 'a' + 'A');
    }
    return Result;
}

std::string FStringUtil::ToLower(std::string_view Text)
{
    std::string Result(Text);
    for (char& C : Result)
        C = FoldAscii(C);
    return Result;
}

std::string FStringUtil::Printf(const char* Format, ...)
{
    va_list Args;
    va_start(Args, Format);
    std::string Result = VPrintf(Format, Args);
    va_end(Args);
    return Result;
}

// Formats into a stack buffer first and allocates the exact size only when the result is too long
// for it.
std::string FStringUtil::VPrintf(const char* Format, va_list Args)
{
    RBL_CHECK(Format);
    char Buffer[512];
    va_list Copy;
    // vsnprintf uses up the list it is given, so each pass runs on its own copy and Args stays
    // fresh for the second one.
    va_copy(Copy, Args);
    const int Needed = std::vsnprintf(Buffer, sizeof(Buffer), Format, Copy);
    va_end(Copy);
    if (Needed < 0)
        return {};
    // Needed leaves out the terminator, so 511 characters still fit in the buffer and 512 do not.
    if (static_cast<size_t>(Needed) < sizeof(Buffer))
        return std::string(Buffer, static_cast<size_t>(Needed));
    std::string Result(static_cast<size_t>(Needed), '\0');
    va_copy(Copy, Args);
    // The extra byte is the terminator, which lands on the one the string already keeps after its
    // last character.
    std::vsnprintf(Result.data(), Result.size() + 1, Format, Copy);
    va_end(Copy);
    return Result;
}

bool FStringUtil::ParseInt32(std::string_view Text, int32_t& Out)
{
    return ParseIntegral(Text, Out);
}

bool FStringUtil::ParseInt64(std::string_view Text, int64_t& Out)
{
    return ParseIntegral(Text, Out);
}

bool FStringUtil::ParseUInt64(std::string_view Text, uint64_t& Out)
{
    return ParseIntegral(Text, Out);
}

bool FStringUtil::ParseDouble(std::string_view Text, double& Out)
{
    std::string_view View = TrimView(Text);
    if (!View.empty() && View.front() == '+')
        View.remove_prefix(1);
    if (View.empty())
        return false;
    double Value = 0.0;
    const auto [Ptr, Ec] = std::from_chars(View.data(), View.data() + View.size(), Value);
    // from_chars also reads "inf" and "nan", which is why the value must be finite too.
    if (Ec != std::errc() || Ptr != View.data() + View.size() || !std::isfinite(Value))
        return false;
    Out = Value;
    return true;
}

bool FStringUtil::ParseFloat(std::string_view Text, float& Out)
{
    double Value = 0.0;
    // The range is checked while the value is still a double, because converting one that a float
    // cannot hold is undefined.
    if (!ParseDouble(Text, Value) || std::fabs(Value) > 3.4028234663852886e38)
        return false;
    Out = static_cast<float>(Value);
    return true;
}

// Reads leading digits and ignores what follows, so "12abc" gives 12 and "abc" gives 0.
int32_t FStringUtil::AtoI(std::string_view Text)
{
    size_t Pos = 0;
    while (Pos < Text.size() && IsWhitespace(Text[Pos]))
        ++Pos;
    bool bNegative = false;
    if (Pos < Text.size() && (Text[Pos] == '-' || Text[Pos] == '+'))
        bNegative = Text[Pos++] == '-';
    int64_t Value = 0;
    while (Pos < Text.size() && Text[Pos] >= '0' && Text[Pos] <= '9')
    {
        Value = Value * 10 + (Text[Pos++] - '0');
        // Capping after each digit keeps Value from overflowing however long the text is. The cap
        // is one above the positive maximum so that "-2147483648" stays exact; positive numbers
        // are brought down to 2147483647 afterwards.
        if (Value > 2147483648LL)
            Value = 2147483648LL;
    }
    if (bNegative)
        Value = -Value;
    if (Value > 2147483647LL)
        Value = 2147483647LL;
    return static_cast<int32_t>(Value);
}

// Text after the number is ignored, so "1.5x" gives 1.5. Text without a number, or with one out of
// range, gives 0.
double FStringUtil::AtoF(std::string_view Text)
{
    size_t Pos = 0;
    while (Pos < Text.size() && IsWhitespace(Text[Pos]))
        ++Pos;
    if (Pos < Text.size() && Text[Pos] == '+')
        ++Pos;
    double Value = 0.0;
    const auto [Ptr, Ec] = std::from_chars(Text.data() + Pos, Text.data() + Text.size(), Value);
    if (Ec != std::errc() || !std::isfinite(Value))
        return 0.0;
    return Value;
}

// Accepts only the listed words, in any case and with whitespace around them. Other text, such as
// "2", returns false and leaves Out as it was.
bool FStringUtil::ParseBool(std::string_view Text, bool& Out)
{
    const std::string_view Word = TrimView(Text);
    for (const char* Yes : {"True", "Yes", "On", "1"})
    {
        if (EqualsIgnoreCase(Word, Yes))
        {
            Out = true;
            return true;
        }
    }
    for (const char* No : {"False", "No", "Off", "0"})
    {
        if (EqualsIgnoreCase(Word, No))
        {
            Out = false;
            return true;
        }
    }
    return false;
}
