#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

enum class EConsoleVariableType
{
    Int,
    Float,
    String,
    Bool,
};

// One console variable ("rbl.Area.Name"), made by FConsoleManager. Read it at the point of use:
// numeric reads are lock-free and safe from any thread; string reads take a short lock.
class FConsoleVariable
{
public:
    FConsoleVariable(std::string InName, EConsoleVariableType InType, std::string InHelp);

    const std::string& GetName() const { return Name; }
    const std::string& GetHelp() const { return Help; }
    EConsoleVariableType GetType() const { return Type; }

    // Reads convert between types: a string variable reads its leading number, a number reads as text.
    int32_t GetInt() const;
    float GetFloat() const;
    bool GetBool() const;
    std::string GetString() const;

    // Sets from text in the variable's type. False (value unchanged) when the text does not parse:
    // ints and floats must be whole number texts, bools True/False/Yes/No/On/Off/1/0.
    bool Set(std::string_view Text);
    void SetInt(int32_t Value);
    void SetFloat(float Value);
    void SetBool(bool Value);
    void SetString(std::string_view Value);

private:
    std::string Name;
    EConsoleVariableType Type;
    std::string Help;
    std::atomic<double> Number{0.0};
    mutable std::mutex TextLock;
    std::string Text;
};
