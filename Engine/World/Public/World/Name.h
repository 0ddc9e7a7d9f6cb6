#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// An interned name: object names, tags, bone and socket names, trace tags. Two names compare in
// one step; comparison ignores case ("RBL_Crew" == "rbl_crew"), and the text keeps the casing it
// was first made with. The empty text and "None" are NAME_None, whose text is "None".
// Names are never freed; making one is thread-safe.
class FName
{
public:
    constexpr FName() = default;
    FName(std::string_view Text);
    FName(const char* Text) : FName(std::string_view(Text ? Text : "")) {}
    FName(const std::string& Text) : FName(std::string_view(Text)) {}

    bool IsNone() const { return Entry == nullptr; }
    // The text ("None" for NAME_None).
    const std::string& ToString() const;
    // Case-insensitive comparison with a text, without interning it.
    bool IsEqual(std::string_view Text) const;

    bool operator==(const FName& Other) const { return Entry == Other.Entry; }
    bool operator!=(const FName& Other) const { return Entry != Other.Entry; }
    // Comparison with a text without interning it (found only when one side is an FName).
    friend bool operator==(const FName& A, const char* B) { return A.IsEqual(B ? B : ""); }
    friend bool operator!=(const FName& A, const char* B) { return !A.IsEqual(B ? B : ""); }
    // Case-insensitive text order (stable across runs).
    bool LexicalLess(const FName& Other) const;
    // Identity order (fast, differs between runs); enough for sets and maps.
    bool FastLess(const FName& Other) const { return std::less<const void*>()(Entry, Other.Entry); }
    bool operator<(const FName& Other) const { return LexicalLess(Other); }

    // The name only when it has been made before; NAME_None otherwise.
    static FName Find(std::string_view Text);

    std::size_t GetHash() const { return std::hash<const void*>()(Entry); }

private:
    const struct FNameEntry* Entry = nullptr;
};

inline constexpr FName NAME_None{};

template <> struct std::hash<FName>
{
    std::size_t operator()(const FName& N) const noexcept { return N.GetHash(); }
};
