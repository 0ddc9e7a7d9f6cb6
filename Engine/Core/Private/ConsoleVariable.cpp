/*
 * Implements one console variable whose type is fixed at construction, while its value can be read
 * or written as another type. Int, Float and Bool share the atomic Number, a double that holds
 * every int32 and float exactly; String uses Text under TextLock. Setters convert to the
 * variable's own type before storing, and getters convert from it on the way out. Relaxed atomics
 * give readers a whole value but no ordering with other data.
 */
#include "Core/ConsoleVariable.h"

#include <charconv>
#include <cmath>

#include "Core/StringUtil.h"

namespace
{
std::string NumberText(double Value, EConsoleVariableType Type)
{
    if (Type == EConsoleVariableType::Float)
    {
        char Buffer[32];
        // Narrowed to float first so that 0.1f prints as 0.1 and not with the extra digits of its
        // double form.
        const auto Result = std::to_chars(Buffer, Buffer + sizeof(Buffer), static_cast<float>(Value));
        return std::string(Buffer, Result.ptr);
    }
    return std::to_string(static_cast<int64_t>(Value));
}
} // namespace

FConsoleVariable::FConsoleVariable(std::string InName, EConsoleVariableType InType, std::string InHelp)
    : Name(std::move(InName)), Type(InType), Help(std::move(InHelp))
{
}

int32_t FConsoleVariable::GetInt() const
{
    if (Type == EConsoleVariableType::String)
        return FStringUtil::AtoI(GetString());
    const double Value = Number.load(std::memory_order_relaxed);
    if (Type == EConsoleVariableType::Float)
    {
        // Casting an out-of-range double to int is undefined, so such values are pinned to the
        // nearest limit: 1e10 gives INT32_MAX. NaN fails the comparison too and ends up as 0.
        if (!(std::fabs(Value) < 2147483647.0))
            return Value > 0 ? INT32_MAX : (Value < 0 ? INT32_MIN : 0);
        return static_cast<int32_t>(Value);
    }
    // Int and Bool values were brought into range when stored, so the plain cast is enough.
    return static_cast<int32_t>(Value);
}

float FConsoleVariable::GetFloat() const
{
    if (Type == EConsoleVariableType::String)
        return static_cast<float>(FStringUtil::AtoF(GetString()));
    return static_cast<float>(Number.load(std::memory_order_relaxed));
}

bool FConsoleVariable::GetBool() const
{
    if (Type == EConsoleVariableType::String)
    {
        bool bValue = false;
        const std::string Value = GetString();
        // Text that isn't a recognised boolean is judged as a number, with nonzero meaning true.
        return FStringUtil::ParseBool(Value, bValue) ? bValue : FStringUtil::AtoF(Value) != 0.0;
    }
    return Number.load(std::memory_order_relaxed) != 0.0;
}

std::string FConsoleVariable::GetString() const
{
    if (Type == EConsoleVariableType::String)
    {
        // The copy is made under the lock, so a concurrent SetString can't change the text while
        // it is being read.
        std::lock_guard<std::mutex> Guard(TextLock);
        return Text;
    }
    // GetBool calls back into GetString for the String type alone, which has already returned
    // above, so the two can't recurse.
    if (Type == EConsoleVariableType::Bool)
        return GetBool() ? "True" : "False";
    return NumberText(Number.load(std::memory_order_relaxed), Type);
}

// Parses the text strictly as the variable's own type. On failure it returns false and the old
// value stays.
bool FConsoleVariable::Set(std::string_view InText)
{
    switch (Type)
    {
    case EConsoleVariableType::Int:
    {
        int32_t Value = 0;
        if (!FStringUtil::ParseInt32(InText, Value))
            return false;
        SetInt(Value);
        return true;
    }
    case EConsoleVariableType::Float:
    {
        float Value = 0.0f;
        if (!FStringUtil::ParseFloat(InText, Value))
            return false;
        SetFloat(Value);
        return true;
    }
    case EConsoleVariableType::Bool:
    {
        bool bValue = false;
        if (!FStringUtil::ParseBool(InText, bValue))
            return false;
        SetBool(bValue);
        return true;
    }
    case EConsoleVariableType::String:
        SetString(InText);
        return true;
    }
    return false;
}

void FConsoleVariable::SetInt(int32_t Value)
{
    if (Type == EConsoleVariableType::String)
    {
        SetString(std::to_string(Value));
        return;
    }
    // A Bool is stored as exactly 0 or 1, so setting 5 reads back as 1.
    Number.store(Type == EConsoleVariableType::Bool ? (Value != 0 ? 1.0 : 0.0) : static_cast<double>(Value),
                 std::memory_order_relaxed);
}

void FConsoleVariable::SetFloat(float Value)
{
    if (Type == EConsoleVariableType::String)
    {
        SetString(NumberText(Value, EConsoleVariableType::Float));
        return;
    }
    double Stored = static_cast<double>(Value);
    // For an Int the value is clamped and then cut toward zero: 2.9 gives 2, -2.9 gives -2 and
    // 1e10 gives 2147483647. Infinity and NaN become 0. GetInt depends on this for its unchecked
    // cast.
    if (Type == EConsoleVariableType::Int)
        Stored = std::isfinite(Stored) ? std::trunc(std::fmax(-2147483648.0, std::fmin(2147483647.0, Stored))) : 0.0;
    else if (Type == EConsoleVariableType::Bool)
        Stored = Value != 0.0f ? 1.0 : 0.0;
    Number.store(Stored, std::memory_order_relaxed);
}

void FConsoleVariable::SetBool(bool bValue)
{
    if (Type == EConsoleVariableType::String)
    {
        SetString(bValue ? "True" : "False");
        return;
    }
    Number.store(bValue ? 1.0 : 0.0, std::memory_order_relaxed);
}

void FConsoleVariable::SetString(std::string_view Value)
{
    // Other types go through Set, whose result is dropped, so text that doesn't parse leaves the
    // value as it was. Set comes back here for the String type alone, so there is no loop.
    if (Type != EConsoleVariableType::String)
    {
        Set(Value);
        return;
    }
    std::lock_guard<std::mutex> Guard(TextLock);
    Text.assign(Value);
}
