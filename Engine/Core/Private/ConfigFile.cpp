/*
 * Keeps settings as named sections of key and value text, and converts between that form, an
 * INI-style file and typed values. Load reads a file and hands it to Parse, which rebuilds
 * Sections from nothing; Save writes what ToString produces. The typed getters and setters go
 * through GetString and SetString, so text is the single stored form. Section and key lookups
 * ignore case, and order of insertion is kept. The quoting helpers and the name check exist so
 * that text written by ToString is read by Parse as the same entries.
 */
#include "Core/ConfigFile.h"

#include <charconv>
#include <cmath>

#include "Core/FileUtil.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"

namespace
{
// Picks the values that Parse would change if they were written bare: outer whitespace would be
// trimmed, a leading quote would start a quoted value, and a newline would end the line. An empty
// value needs no quotes, because "Key=" already reads back as empty. A backslash alone doesn't
// count either, since escapes are decoded in quoted values and C:\Dir survives as it is.
bool NeedsQuotes(std::string_view Value)
{
    if (Value.empty())
        return false;
    if (FStringUtil::IsWhitespace(Value.front()) || FStringUtil::IsWhitespace(Value.back()) || Value.front() == '"')
        return true;
    return Value.find_first_of("\r\n") != std::string_view::npos;
}

// Escapes are the exact inverse of Unquote, so a new escape must be added to both. The value a"b
// becomes "a\"b" with its outer quotes.
std::string Quote(std::string_view Value)
{
    std::string Out = "\"";
    for (char C : Value)
    {
        switch (C)
        {
        case '"':
            Out += "\\\"";
            break;
        case '\\':
            Out += "\\\\";
            break;
        case '\n':
            Out += "\\n";
            break;
        case '\r':
            Out += "\\r";
            break;
        default:
            Out.push_back(C);
            break;
        }
    }
    Out.push_back('"');
    return Out;
}

// The inner text of a quoted value; false when the closing quote is missing.
bool Unquote(std::string_view Value, std::string& Out)
{
    Out.clear();
    // Starts at 1 to skip the opening quote, which the caller has already checked. A value that is
    // a lone quote never enters the loop and fails.
    for (size_t I = 1; I < Value.size(); ++I)
    {
        const char C = Value[I];
        // The first unescaped quote must be the last character, so "a" b is refused rather than
        // cut to a.
        if (C == '"')
            return I == Value.size() - 1;
        if (C == '\\' && I + 1 < Value.size())
        {
            const char E = Value[++I];
            // Any escaped character other than n or r stands for itself, which covers both \" and
            // \\.
            Out.push_back(E == 'n' ? '\n' : E == 'r' ? '\r' : E);
            continue;
        }
        Out.push_back(C);
    }
    return false;
}
} // namespace

FConfigFile::FSection* FConfigFile::FindSection(std::string_view Section)
{
    for (FSection& Entry : Sections)
    {
        // The returned pointer refers to the stored section, so Parse and the setters edit the
        // file's contents through it.
        if (FStringUtil::EqualsIgnoreCase(Entry.Name, Section))
            return &Entry;
    }
    return nullptr;
}

const FConfigFile::FSection* FConfigFile::FindSection(std::string_view Section) const
{
    // Casting away const is sound because the other overload does nothing but read.
    return const_cast<FConfigFile*>(this)->FindSection(Section);
}

// Works line by line and stops at the first malformed one. Each failure path clears Sections, so
// the caller gets the whole file or nothing.
bool FConfigFile::Parse(std::string_view Text)
{
    Sections.clear();
    // A UTF-8 byte order mark would otherwise be glued to the first line and hide its '[' or
    // comment sign.
    if (Text.size() >= 3 && Text.substr(0, 3) == "\xEF\xBB\xBF")
        Text.remove_prefix(3);
    FSection* Current = nullptr;
    size_t Pos = 0;
    while (Pos < Text.size())
    {
        size_t End = Text.find('\n', Pos);
        if (End == std::string_view::npos)
            End = Text.size();
        const std::string Line = FStringUtil::Trim(Text.substr(Pos, End - Pos));
        // For a last line without a newline this becomes Text.size() + 1, which still ends the
        // loop.
        Pos = End + 1;
        // Comments are recognised at the start of a line alone: "A=1 ; x" stores "1 ; x".
        if (Line.empty() || Line[0] == ';' || Line[0] == '#')
            continue;
        if (Line[0] == '[')
        {
            if (Line.back() != ']' || Line.size() < 3)
            {
                Sections.clear();
                return false;
            }
            const std::string Name = FStringUtil::Trim(std::string_view(Line).substr(1, Line.size() - 2));
            if (Name.empty())
            {
                // "[ ]": a section no writer could name again.
                Sections.clear();
                return false;
            }
            // A header that repeats an earlier name, in whatever case, continues that section
            // instead of adding a second one.
            Current = FindSection(Name);
            if (!Current)
            {
                Sections.push_back({Name, {}});
                // Taken again after the push, as adding an element may move the earlier ones.
                Current = &Sections.back();
            }
            continue;
        }
        // Splits at the first '=', so "A=b=c" gives key A and value b=c. A key line before the
        // first header is an error.
        const size_t Equals = Line.find('=');
        if (!Current || Equals == std::string::npos)
        {
            Sections.clear();
            return false;
        }
        const std::string Key = FStringUtil::Trim(std::string_view(Line).substr(0, Equals));
        std::string Value = FStringUtil::Trim(std::string_view(Line).substr(Equals + 1));
        if (Key.empty())
        {
            Sections.clear();
            return false;
        }
        if (!Value.empty() && Value[0] == '"')
        {
            std::string Inner;
            if (!Unquote(Value, Inner))
            {
                Sections.clear();
                return false;
            }
            Value = std::move(Inner);
        }
        bool bReplaced = false;
        for (auto& Entry : Current->Keys)
        {
            // With a duplicate key the last value wins, while the first spelling and position are
            // kept.
            if (FStringUtil::EqualsIgnoreCase(Entry.first, Key))
            {
                Entry.second = Value;
                bReplaced = true;
                break;
            }
        }
        if (!bReplaced)
            Current->Keys.emplace_back(Key, std::move(Value));
    }
    return true;
}

bool FConfigFile::Load(const std::string& Path)
{
    Sections.clear();
    std::string Text;
    EFileReadError Error = EFileReadError::None;
    // A missing file counts as success with no sections. Other read errors, such as exceeding the
    // size limit, return false, also with Sections empty.
    if (!FFileUtil::LoadFileToString(Path, Text, MaxFileBytes, &Error))
        return Error == EFileReadError::Missing;
    return Parse(Text);
}

bool FConfigFile::Save(const std::string& Path) const
{
    // Whole or not at all: a crash mid-write never leaves a cut settings file.
    return FFileUtil::SaveStringAtomic(Path, ToString());
}

std::string FConfigFile::ToString() const
{
    std::string Out;
    for (const FSection& Section : Sections)
    {
        // Puts a blank line between sections, but none before the first.
        if (!Out.empty())
            Out.push_back('\n');
        Out += "[" + Section.Name + "]\n";
        for (const auto& [Key, Value] : Section.Keys)
            Out += Key + "=" + (NeedsQuotes(Value) ? Quote(Value) : Value) + "\n";
    }
    return Out;
}

bool FConfigFile::GetString(std::string_view Section, std::string_view Key, std::string& Out) const
{
    const FSection* Entry = FindSection(Section);
    if (!Entry)
        return false;
    // Out is written on a match alone, so a caller can preload it with a default.
    for (const auto& [Name, Value] : Entry->Keys)
    {
        if (FStringUtil::EqualsIgnoreCase(Name, Key))
        {
            Out = Value;
            return true;
        }
    }
    return false;
}

bool FConfigFile::GetInt(std::string_view Section, std::string_view Key, int32_t& Out) const
{
    std::string Text;
    if (!GetString(Section, Key, Text))
        return false;
    if (FStringUtil::ParseInt32(Text, Out))
        return true;
    // Text that isn't a plain integer gets a second chance as a number and is rounded, halves away
    // from zero: 2.6 gives 3 and -2.5 gives -3. The negated comparison also rejects NaN, which
    // would pass a plain >= test, and keeps the cast within int32 range.
    double Number = 0.0;
    if (!FStringUtil::ParseDouble(Text, Number) || !(std::fabs(Number) < 2147483647.0))
        return false;
    Out = static_cast<int32_t>(std::round(Number));
    return true;
}

bool FConfigFile::GetFloat(std::string_view Section, std::string_view Key, float& Out) const
{
    std::string Text;
    return GetString(Section, Key, Text) && FStringUtil::ParseFloat(Text, Out);
}

bool FConfigFile::GetBool(std::string_view Section, std::string_view Key, bool& Out) const
{
    std::string Text;
    return GetString(Section, Key, Text) && FStringUtil::ParseBool(Text, Out);
}

// Accepts the names that survive a trip through ToString and Parse, since names are written
// without quotes or escapes.
bool FConfigFile::IsValidName(std::string_view Name, bool bKey)
{
    if (Name.empty() || FStringUtil::IsWhitespace(Name.front()) || FStringUtil::IsWhitespace(Name.back()))
        return false;
    for (const char C : Name)
    {
        // The unsigned cast keeps UTF-8 bytes of 0x80 and above from looking negative and being
        // refused as control characters.
        if (static_cast<unsigned char>(C) < 0x20 || C == 0x7F)
            return false;
    }
    // A key opens its line, so it can't begin like a header or a comment, and an '=' inside it
    // would move the split. Section names sit inside brackets and are free of these limits.
    if (bKey &&
        (Name.find('=') != std::string_view::npos || Name.front() == '[' || Name.front() == ';' || Name.front() == '#'))
        return false;
    return true;
}

bool FConfigFile::SetString(std::string_view Section, std::string_view Key, std::string_view Value)
{
    // Checked before anything is added, so a refused call leaves no empty section behind. The
    // value needs no check, because ToString quotes it where necessary.
    if (!IsValidName(Section, false) || !IsValidName(Key, true))
        return false;
    FSection* Entry = FindSection(Section);
    if (!Entry)
    {
        Sections.push_back({std::string(Section), {}});
        Entry = &Sections.back();
    }
    for (auto& [Name, Existing] : Entry->Keys)
    {
        if (FStringUtil::EqualsIgnoreCase(Name, Key))
        {
            Existing = std::string(Value);
            return true;
        }
    }
    Entry->Keys.emplace_back(std::string(Key), std::string(Value));
    return true;
}

bool FConfigFile::SetInt(std::string_view Section, std::string_view Key, int32_t Value)
{
    return SetString(Section, Key, std::to_string(Value));
}

bool FConfigFile::SetFloat(std::string_view Section, std::string_view Key, float Value)
{
    char Buffer[32];
    // Gives the shortest text that reads back as the same float, whatever the locale: 0.1f becomes
    // 0.1. No terminator is written, so the length comes from Result.ptr.
    const auto Result = std::to_chars(Buffer, Buffer + sizeof(Buffer), Value);
    return SetString(Section, Key, std::string_view(Buffer, static_cast<size_t>(Result.ptr - Buffer)));
}

bool FConfigFile::SetBool(std::string_view Section, std::string_view Key, bool Value)
{
    return SetString(Section, Key, Value ? "True" : "False");
}

bool FConfigFile::RemoveKey(std::string_view Section, std::string_view Key)
{
    FSection* Entry = FindSection(Section);
    if (!Entry)
        return false;
    for (auto It = Entry->Keys.begin(); It != Entry->Keys.end(); ++It)
    {
        if (FStringUtil::EqualsIgnoreCase(It->first, Key))
        {
            // Erasing invalidates the iterator, hence the immediate return. The section stays,
            // even with no keys left, and ToString still writes its header.
            Entry->Keys.erase(It);
            return true;
        }
    }
    return false;
}
