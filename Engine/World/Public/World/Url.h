#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A travel URL: a map and its options, written "Map?Key=Value?Flag". Options keep their order;
// keys compare without regard to case.
struct FURL
{
    // Map package path or short name, as given ("/Game/RBL/Maps/L_Dojo" or "L_Dojo").
    std::string Map;
    // Options without their "?" ("MartialTraining=1", "Flag").
    std::vector<std::string> Op;

    FURL() = default;
    // Parses "Map?A=1?B". Text that begins with "?" has only options.
    explicit FURL(std::string_view Text);

    bool HasOption(std::string_view Key) const;
    // The text after "Key=" (empty for a bare "Key"); Default when the option is missing.
    std::string GetOption(std::string_view Key, std::string_view Default = {}) const;
    int32_t GetIntOption(std::string_view Key, int32_t Default) const;
    // "?A=1?B" (empty without options).
    std::string GetOptionsString() const;
    // "Map?A=1?B".
    std::string ToString() const;
};

// Option-string helpers in the engine's form: Options is "?A=1?B=2" (a leading "?" is optional).
namespace RBLUrlOptions
{
bool HasOption(std::string_view Options, std::string_view Key);
std::string ParseOption(std::string_view Options, std::string_view Key);
int32_t GetIntOption(std::string_view Options, std::string_view Key, int32_t Default);
} // namespace RBLUrlOptions
