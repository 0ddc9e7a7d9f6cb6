/*
 * Splits text such as "Arena?Name=Bob?Listen" into a map part and a list of options, then answers
 * queries by key. FURL stores the split options, while the RBLUrlOptions functions split a raw
 * option string again on each call. Both sides match through KeyMatches, so key case is ignored
 * and the first matching option wins.
 */
#include "World/Url.h"

#include "Core/StringUtil.h"

#include <cctype>
#include <charconv>

namespace
{
// An option without '=' is all key. "Name=Bob" matches "name", and an empty key matches nothing,
// not even "=Bob".
bool KeyMatches(std::string_view Option, std::string_view Key)
{
    const size_t Eq = Option.find('=');
    const std::string_view OptionKey = Eq == std::string_view::npos ? Option : Option.substr(0, Eq);
    return !Key.empty() && FStringUtil::EqualsIgnoreCase(OptionKey, Key);
}

std::vector<std::string_view> SplitOptions(std::string_view Options)
{
    std::vector<std::string_view> Out;
    size_t Start = 0;
    // Start may equal the size after a trailing '?'. substr then gives an empty part, which is
    // dropped, and the loop ends.
    while (Start <= Options.size())
    {
        const size_t Q = Options.find('?', Start);
        const std::string_view Part =
            Options.substr(Start, Q == std::string_view::npos ? std::string_view::npos : Q - Start);
        if (!Part.empty())
        {
            Out.push_back(Part);
        }
        if (Q == std::string_view::npos)
        {
            break;
        }
        Start = Q + 1;
    }
    return Out;
}

// Skips leading spaces and one '+', which from_chars does not accept. " +42abc" gives 42, since
// parsing stops at the first non-digit; text with no digits or a value beyond int32_t gives
// Default.
int32_t ParseInt(std::string_view Text, int32_t Default)
{
    while (!Text.empty() && std::isspace(static_cast<unsigned char>(Text.front())))
    {
        Text.remove_prefix(1);
    }
    if (!Text.empty() && Text.front() == '+')
    {
        Text.remove_prefix(1);
    }
    int32_t Value = 0;
    const auto [Ptr, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    return (Ec == std::errc() && Ptr != Text.data()) ? Value : Default;
}
} // namespace

FURL::FURL(std::string_view Text)
{
    const size_t Q = Text.find('?');
    Map = std::string(Text.substr(0, Q));
    if (Q != std::string_view::npos)
    {
        for (std::string_view Part : SplitOptions(Text.substr(Q + 1)))
        {
            Op.emplace_back(Part);
        }
    }
}

bool FURL::HasOption(std::string_view Key) const
{
    for (const std::string& O : Op)
    {
        if (KeyMatches(O, Key))
        {
            return true;
        }
    }
    return false;
}

std::string FURL::GetOption(std::string_view Key, std::string_view Default) const
{
    for (const std::string& O : Op)
    {
        if (KeyMatches(O, Key))
        {
            // Only the first '=' separates, so "a=b=c" gives "b=c". A bare flag gives an empty
            // string, not Default.
            const size_t Eq = O.find('=');
            return Eq == std::string::npos ? std::string() : O.substr(Eq + 1);
        }
    }
    return std::string(Default);
}

int32_t FURL::GetIntOption(std::string_view Key, int32_t Default) const
{
    if (!HasOption(Key))
    {
        return Default;
    }
    return ParseInt(GetOption(Key), Default);
}

// Puts a '?' before each option, a form SplitOptions reads back unchanged. Doubled '?' in the
// source text is not restored.
std::string FURL::GetOptionsString() const
{
    std::string Out;
    for (const std::string& O : Op)
    {
        Out += "?" + O;
    }
    return Out;
}

std::string FURL::ToString() const
{
    return Map + GetOptionsString();
}

bool RBLUrlOptions::HasOption(std::string_view Options, std::string_view Key)
{
    for (std::string_view Part : SplitOptions(Options))
    {
        if (KeyMatches(Part, Key))
        {
            return true;
        }
    }
    return false;
}

// A missing key and a bare flag both give an empty string; HasOption tells them apart.
std::string RBLUrlOptions::ParseOption(std::string_view Options, std::string_view Key)
{
    for (std::string_view Part : SplitOptions(Options))
    {
        if (KeyMatches(Part, Key))
        {
            const size_t Eq = Part.find('=');
            return Eq == std::string_view::npos ? std::string() : std::string(Part.substr(Eq + 1));
        }
    }
    return std::string();
}

int32_t RBLUrlOptions::GetIntOption(std::string_view Options, std::string_view Key, int32_t Default)
{
    if (!HasOption(Options, Key))
    {
        return Default;
    }
    return ParseInt(ParseOption(Options, Key), Default);
}
