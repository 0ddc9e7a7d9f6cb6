#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// An interned name: object names, tags, bone and socket names, trace tags. Two names compare in
// one step; comparison ignores case ("RBL_Crew" == "rbl_crew"), and the text keeps the casing it
// was first made with. The empty text and "None" are NAME_None, whose text is "None".
//
// A trailing "_<number>" (digits without a leading zero) is kept as a number beside the interned
// base, so "Crate_12" is the base "Crate" with number 12 and unique names made by counting do not
// grow the name table. Names are never freed; making one is thread-safe.
class FName
{
public:
    constexpr FName() = default;
    FName(std::string_view Text);
    FName(const char* Text) : FName(std::string_view(Text ? Text : "")) {}
    FName(const std::string& Text) : FName(std::string_view(Text)) {}
    // Base's text (taken whole, its own number included) with "_Number" appended.
    FName(const FName& Base, uint32_t Number);

    bool IsNone() const { return Entry == nullptr; }
    // The text ("None" for NAME_None).
    std::string ToString() const;
    // The base without the number ("Crate" for "Crate_12").
    FName GetPlainName() const;
    // The number after the last "_" (0 when none; then HasNumber is false).
    uint32_t GetNumber() const { return Number > 0 ? Number - 1 : 0; }
    bool HasNumber() const { return Number > 0; }
    // Case-insensitive comparison with a text, without interning it.
    bool IsEqual(std::string_view Text) const;

    bool operator==(const FName& Other) const { return Entry == Other.Entry && Number == Other.Number; }
    bool operator!=(const FName& Other) const { return !(*this == Other); }
    // Comparison with a text without interning it (found only when one side is an FName).
    friend bool operator==(const FName& A, const char* B) { return A.IsEqual(B ? B : ""); }
    friend bool operator!=(const FName& A, const char* B) { return !A.IsEqual(B ? B : ""); }
    // Case-insensitive text order (stable across runs).
    bool LexicalLess(const FName& Other) const;

    // The name only when its base has been made before; NAME_None otherwise.
    static FName Find(std::string_view Text);

    std::size_t GetHash() const
    {
        return std::hash<const void*>()(Entry) ^ (std::size_t(Number) * 0x9E3779B97F4A7C15ull);
    }

private:
    const struct FNameEntry* Entry = nullptr;
    uint32_t Number = 0; // the number plus one; 0 for none
};

inline constexpr FName NAME_None{};

template <> struct std::hash<FName>
{
    std::size_t operator()(const FName& N) const noexcept { return N.GetHash(); }
};
