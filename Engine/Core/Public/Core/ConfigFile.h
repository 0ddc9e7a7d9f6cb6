#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An ini text of sections and keys, kept in file order:
//   [Section.Name]
//   Key=Value
// Lines starting with ";" or "#" are comments; blank lines are skipped; white space around keys
// and values is trimmed; a value in double quotes keeps its inner text. Booleans are written
// "True"/"False" and read from True/False/Yes/No/On/Off/1/0 (any case). Section and key names
// compare without case.
class FConfigFile
{
public:
    // Replaces the contents. False (and the file left empty) on a malformed line: text outside a
    // section, a section header without "]", a line without "=" or with an empty key.
    bool Parse(std::string_view Text);
    // Settings files above this are not read.
    static constexpr int64_t MaxFileBytes = int64_t(4) << 20;

    // Loads Path. A missing file gives an empty config and true; unreadable or malformed text (or
    // a file above MaxFileBytes, or anything but a regular file) false.
    bool Load(const std::string& Path);
    // Writes the whole text to Path with FFileUtil::SaveAtomic; false on a write error.
    bool Save(const std::string& Path) const;
    std::string ToString() const;

    bool GetString(std::string_view Section, std::string_view Key, std::string& Out) const;
    // False when missing or not a number (Out untouched); GetInt rounds a fractional number.
    bool GetInt(std::string_view Section, std::string_view Key, int32_t& Out) const;
    bool GetFloat(std::string_view Section, std::string_view Key, float& Out) const;
    bool GetBool(std::string_view Section, std::string_view Key, bool& Out) const;

    // Sets a value (any bytes: values that need it are written quoted). False, with nothing
    // changed, for a name the text form cannot hold (see IsValidName).
    bool SetString(std::string_view Section, std::string_view Key, std::string_view Value);
    bool SetInt(std::string_view Section, std::string_view Key, int32_t Value);
    bool SetFloat(std::string_view Section, std::string_view Key, float Value);
    bool SetBool(std::string_view Section, std::string_view Key, bool Value);
    bool RemoveKey(std::string_view Section, std::string_view Key);

    // Whether a section or key name reads back as itself: not empty, no white space at either
    // end, no control characters; a key also holds no "=" and does not start with "[", ";" or "#".
    static bool IsValidName(std::string_view Name, bool bKey);

private:
    struct FSection
    {
        std::string Name;
        std::vector<std::pair<std::string, std::string>> Keys;
    };
    FSection* FindSection(std::string_view Section);
    const FSection* FindSection(std::string_view Section) const;

    std::vector<FSection> Sections;
};
