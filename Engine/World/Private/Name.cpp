/*
 * Implements names as a pointer to a shared text entry plus a number. Entries sit in one
 * mutex-guarded table keyed by lower-case text and are not removed, so a name can hold the bare
 * pointer for the life of the process. A numeric suffix is split off, which lets Crate_1 and
 * Crate_2 share one entry. The stored number is one above the printed one, because 0 means no
 * suffix.
 */
#include "World/Name.h"

#include "Core/StringUtil.h"

#include <charconv>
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

bool IsNoneText(std::string_view Text)
{
    return Text.empty() || FStringUtil::EqualsIgnoreCase(Text, "None");
}

const std::string& NoneText()
{
    static const std::string* Text = new std::string("None");
    return *Text;
}

// "Crate_12" -> ("Crate", 13); text without such a suffix -> (Text, 0).
void SplitNumber(std::string_view Text, std::string_view& OutBase, uint32_t& OutNumber)
{
    OutBase = Text;
    OutNumber = 0;
    const size_t Underscore = Text.rfind('_');
    // Without an underscore, or with it first ("_5") or last ("Crate_"), the text stays whole.
    if (Underscore == std::string_view::npos || Underscore == 0 || Underscore + 1 >= Text.size())
    {
        return;
    }
    const std::string_view Digits = Text.substr(Underscore + 1);
    // Nine digits fit in uint32_t with room for the + 1 below. A leading zero is refused because
    // "Crate_07" would otherwise print back as "Crate_7"; a lone zero is fine, and "Crate_0" gives
    // number 1.
    if (Digits.size() > 9 || (Digits.size() > 1 && Digits[0] == '0'))
    {
        return;
    }
    uint32_t Value = 0;
    const auto [Ptr, Ec] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Value);
    // Parsing must use up the whole suffix, so "Crate_1a" is not split.
    if (Ec != std::errc() || Ptr != Digits.data() + Digits.size())
    {
        return;
    }
    OutBase = Text.substr(0, Underscore);
    OutNumber = Value + 1;
}

const FNameEntry* Intern(std::string_view Text)
{
    std::string Key = FStringUtil::ToLower(Text);
    FNameTable& Table = GetNameTable();
    std::lock_guard<std::mutex> Lock(Table.Mutex);
    auto It = Table.Entries.find(Key);
    if (It == Table.Entries.end())
    {
        auto NewEntry = std::make_unique<FNameEntry>();
        // The first spelling seen is the one printed later: after "Crate", interning "CRATE" still
        // yields "Crate".
        NewEntry->Text = std::string(Text);
        NewEntry->Lower = Key;
        It = Table.Entries.emplace(std::move(Key), std::move(NewEntry)).first;
    }
    return It->second.get();
}

// Unlike Intern this adds nothing, so Find can probe for unknown text without growing the table.
const FNameEntry* Lookup(std::string_view Text)
{
    const std::string Key = FStringUtil::ToLower(Text);
    FNameTable& Table = GetNameTable();
    std::lock_guard<std::mutex> Lock(Table.Mutex);
    auto It = Table.Entries.find(Key);
    return It != Table.Entries.end() ? It->second.get() : nullptr;
}
} // namespace

FName::FName(std::string_view Text)
{
    if (IsNoneText(Text))
    {
        return;
    }
    std::string_view Base;
    SplitNumber(Text, Base, Number);
    Entry = Intern(Base);
}

FName::FName(const FName& Base, uint32_t InNumber)
{
    if (Base.IsNone())
    {
        // A numbered None needs a real entry, since ToString prints plain "None" for a null one.
        Entry = Intern("None");
    }
    else if (Base.Number == 0)
    {
        Entry = Base.Entry;
    }
    else
    {
        // Base has a number already, so its printed form becomes the new text: Crate_2 with 5
        // gives entry "Crate_2" and prints as "Crate_2_5".
        Entry = Intern(Base.ToString());
    }
    Number = InNumber + 1;
}

FName FName::Find(std::string_view Text)
{
    FName Result;
    if (IsNoneText(Text))
    {
        return Result;
    }
    std::string_view Base;
    uint32_t Num = 0;
    SplitNumber(Text, Base, Num);
    if (const FNameEntry* E = Lookup(Base))
    {
        Result.Entry = E;
        Result.Number = Num;
    }
    return Result;
}

std::string FName::ToString() const
{
    if (!Entry)
    {
        return NoneText();
    }
    if (Number == 0)
    {
        return Entry->Text;
    }
    return Entry->Text + "_" + std::to_string(Number - 1);
}

FName FName::GetPlainName() const
{
    FName Plain = *this;
    Plain.Number = 0;
    return Plain;
}

bool FName::IsEqual(std::string_view Text) const
{
    if (!Entry)
    {
        return IsNoneText(Text);
    }
    std::string_view Base;
    uint32_t Num = 0;
    SplitNumber(Text, Base, Num);
    return Num == Number && FStringUtil::EqualsIgnoreCase(Base, Entry->Lower);
}

bool FName::LexicalLess(const FName& Other) const
{
    // Compares printed text, not numbers, so Crate_10 sorts before Crate_2.
    return FStringUtil::ToLower(ToString()) < FStringUtil::ToLower(Other.ToString());
}
