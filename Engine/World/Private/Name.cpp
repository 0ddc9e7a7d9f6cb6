#include "World/Name.h"

#include <cctype>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

struct FNameEntry
{
    std::string Text;
    std::string Lower;
};

namespace
{
struct FNameTable
{
    std::mutex Mutex;
    std::unordered_map<std::string, std::unique_ptr<FNameEntry>> Entries;
};

FNameTable& GetNameTable()
{
    static FNameTable* Table = new FNameTable(); // never freed: names outlive every static
    return *Table;
}

std::string ToLower(std::string_view Text)
{
    std::string Out(Text);
    for (char& C : Out)
    {
        C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    }
    return Out;
}

bool IsNoneText(std::string_view Text)
{
    return Text.empty() || (Text.size() == 4 && ToLower(Text) == "none");
}

const std::string& NoneText()
{
    static const std::string* Text = new std::string("None");
    return *Text;
}
} // namespace

FName::FName(std::string_view Text)
{
    if (IsNoneText(Text))
    {
        return;
    }
    std::string Lower = ToLower(Text);
    FNameTable& Table = GetNameTable();
    std::lock_guard<std::mutex> Lock(Table.Mutex);
    auto It = Table.Entries.find(Lower);
    if (It == Table.Entries.end())
    {
        auto NewEntry = std::make_unique<FNameEntry>();
        NewEntry->Text = std::string(Text);
        NewEntry->Lower = Lower;
        It = Table.Entries.emplace(std::move(Lower), std::move(NewEntry)).first;
    }
    Entry = It->second.get();
}

FName FName::Find(std::string_view Text)
{
    FName Result;
    if (IsNoneText(Text))
    {
        return Result;
    }
    FNameTable& Table = GetNameTable();
    std::lock_guard<std::mutex> Lock(Table.Mutex);
    auto It = Table.Entries.find(ToLower(Text));
    if (It != Table.Entries.end())
    {
        Result.Entry = It->second.get();
    }
    return Result;
}

const std::string& FName::ToString() const
{
    return Entry ? Entry->Text : NoneText();
}

bool FName::IsEqual(std::string_view Text) const
{
    if (!Entry)
    {
        return IsNoneText(Text);
    }
    if (Text.size() != Entry->Lower.size())
    {
        return false;
    }
    for (size_t I = 0; I < Text.size(); ++I)
    {
        if (std::tolower(static_cast<unsigned char>(Text[I])) != static_cast<unsigned char>(Entry->Lower[I]))
        {
            return false;
        }
    }
    return true;
}

bool FName::LexicalLess(const FName& Other) const
{
    const std::string& A = Entry ? Entry->Lower : NoneText();
    const std::string& B = Other.Entry ? Other.Entry->Lower : NoneText();
    return A < B;
}
