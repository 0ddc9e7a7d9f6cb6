/*
 * Reads switches, named values and tokens out of a command-line style string. Token cuts one token
 * off the front of the caller's view, and Tokenize repeats that on its own copy of the view until
 * no token comes back. Param and the Value overloads instead scan the whole line from its start on
 * each call and keep nothing between calls. The numeric and Bool readers fetch their text through
 * the string overload of Value and then convert it. Names are matched without regard to ASCII
 * case, and text between double quotes is passed over in the search for them.
 */
#include "Core/Parse.h"

#include "Core/StringUtil.h"

namespace
{
bool IsSpace(char C)
{
    return FStringUtil::IsWhitespace(C);
}

bool IsWordChar(char C)
{
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
}

// Param passes a Pos equal to Line.size() when a dash ends the line; the length test rejects the
// non-empty name before substr runs.
bool MatchesAt(std::string_view Line, size_t Pos, std::string_view Name)
{
    return Pos + Name.size() <= Line.size() && FStringUtil::EqualsIgnoreCase(Line.substr(Pos, Name.size()), Name);
}

// Offset just after the first occurrence of Match at a word start outside quotes; npos when absent.
size_t FindValueStart(std::string_view Line, std::string_view Match)
{
    if (Match.empty())
        return std::string_view::npos;
    bool bInQuotes = false;
    for (size_t Pos = 0; Pos < Line.size(); ++Pos)
    {
        if (Line[Pos] == '"')
        {
            bInQuotes = !bInQuotes;
            continue;
        }
        if (bInQuotes)
            continue;
        // A match may not begin inside a word, so "Map=" is not found in "BigMap=3".
        if (Pos > 0 && IsWordChar(Line[Pos - 1]))
            continue;
        if (MatchesAt(Line, Pos, Match))
            return Pos + Match.size();
    }
    return std::string_view::npos;
}
} // namespace

// A token that starts with a quote loses its quotes, so "A B" in quotes gives A B. One with quotes
// further in, such as -Name="A B", keeps them in the result.
bool FParse::Token(std::string_view& Stream, std::string& OutToken, bool bUseEscape)
{
    OutToken.clear();
    size_t Pos = 0;
    while (Pos < Stream.size() && IsSpace(Stream[Pos]))
        ++Pos;
    if (Pos < Stream.size() && Stream[Pos] == '"')
    {
        ++Pos;
        while (Pos < Stream.size() && Stream[Pos] != '"')
        {
            // Only a backslash before a quote is an escape; other backslashes are kept, so
            // Windows-style paths come through whole.
            if (bUseEscape && Stream[Pos] == '\\' && Pos + 1 < Stream.size() && Stream[Pos + 1] == '"')
                ++Pos;
            OutToken.push_back(Stream[Pos++]);
        }
        if (Pos < Stream.size())
            ++Pos; // the closing quote
    }
    else
    {
        bool bInQuotes = false;
        // Whitespace ends an unquoted token only outside quotes; an unclosed quote therefore runs
        // to the end of the stream.
        while (Pos < Stream.size() && (bInQuotes || !IsSpace(Stream[Pos])))
        {
            if (Stream[Pos] == '"')
                bInQuotes = !bInQuotes;
            OutToken.push_back(Stream[Pos++]);
        }
    }
    Stream.remove_prefix(Pos);
    return !OutToken.empty();
}

std::vector<std::string> FParse::Tokenize(std::string_view Line, bool bUseEscape)
{
    std::vector<std::string> Tokens;
    std::string Token;
    while (FParse::Token(Line, Token, bUseEscape))
        Tokens.push_back(Token);
    return Tokens;
}

// The switch must start the line or follow whitespace, and must end at whitespace, '=' or the end
// of the line. Looking for "log" succeeds on "game -log=all" and fails on "-logfile".
bool FParse::Param(std::string_view Line, std::string_view Name)
{
    if (Name.empty())
        return false;
    bool bInQuotes = false;
    for (size_t Pos = 0; Pos < Line.size(); ++Pos)
    {
        const char C = Line[Pos];
        if (C == '"')
        {
            bInQuotes = !bInQuotes;
            continue;
        }
        if (bInQuotes || (C != '-' && C != '/'))
            continue;
        if (Pos > 0 && !IsSpace(Line[Pos - 1]))
            continue;
        if (!MatchesAt(Line, Pos + 1, Name))
            continue;
        const size_t After = Pos + 1 + Name.size();
        if (After == Line.size() || IsSpace(Line[After]) || Line[After] == '=')
            return true;
    }
    return false;
}

// The value starts directly after Match, so callers include the '=' in it. OutValue is left alone
// when Match is absent, but "Name=" with nothing after it returns true with an empty string.
bool FParse::Value(std::string_view Line, std::string_view Match, std::string& OutValue, bool bStopOnSeparator)
{
    size_t Pos = FindValueStart(Line, Match);
    if (Pos == std::string_view::npos)
        return false;
    OutValue.clear();
    if (Pos < Line.size() && Line[Pos] == '"')
    {
        ++Pos;
        while (Pos < Line.size() && Line[Pos] != '"')
            OutValue.push_back(Line[Pos++]);
        return true;
    }
    while (Pos < Line.size())
    {
        const char C = Line[Pos];
        if (IsSpace(C) || (bStopOnSeparator && (C == ',' || C == ')')))
            break;
        OutValue.push_back(C);
        ++Pos;
    }
    return true;
}

bool FParse::Value(std::string_view Line, std::string_view Match, int32_t& OutValue)
{
    std::string Text;
    if (!Value(Line, Match, Text))
        return false;
    // Text without leading digits yields 0 and still counts as found.
    OutValue = FStringUtil::AtoI(Text);
    return true;
}

bool FParse::Value(std::string_view Line, std::string_view Match, int64_t& OutValue)
{
    std::string Text;
    if (!Value(Line, Match, Text))
        return false;
    size_t Pos = 0;
    bool bNegative = false;
    if (Pos < Text.size() && (Text[Pos] == '-' || Text[Pos] == '+'))
        bNegative = Text[Pos++] == '-';
    uint64_t Magnitude = 0;
    // A negative number may have a magnitude one greater than a positive one.
    const uint64_t Limit = bNegative ? 9223372036854775808ULL : 9223372036854775807ULL;
    while (Pos < Text.size() && Text[Pos] >= '0' && Text[Pos] <= '9')
    {
        const uint64_t Digit = static_cast<uint64_t>(Text[Pos++] - '0');
        // The test is made before multiplying, so Magnitude cannot wrap. For a positive number,
        // 922337203685477580 followed by 7 is still accepted, while followed by 8 it sticks at
        // Limit.
        Magnitude = (Magnitude > (Limit - Digit) / 10) ? Limit : Magnitude * 10 + Digit;
    }
    // Subtracting in unsigned arithmetic reaches the lowest int64_t without negating a signed
    // value that has no positive counterpart.
    OutValue = bNegative ? static_cast<int64_t>(0 - Magnitude) : static_cast<int64_t>(Magnitude);
    return true;
}

bool FParse::Value(std::string_view Line, std::string_view Match, float& OutValue)
{
    std::string Text;
    if (!Value(Line, Match, Text))
        return false;
    OutValue = static_cast<float>(FStringUtil::AtoF(Text));
    return true;
}

// False means either that Match is absent or that its text is no known boolean word; OutValue is
// unchanged in both cases.
bool FParse::Bool(std::string_view Line, std::string_view Match, bool& OutValue)
{
    std::string Text;
    return Value(Line, Match, Text) && FStringUtil::ParseBool(Text, OutValue);
}
