#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Core/ConsoleVariable.h"

// The process-wide registry of console variables. Variables live until the process ends, so a
// pointer from Register or Find stays valid. Names compare without case.
class FConsoleManager
{
public:
    static FConsoleManager& Get();

    // Registering a name again returns the existing variable (its value kept) when the type
    // matches, null when it does not.
    FConsoleVariable* RegisterInt(std::string_view Name, int32_t Default, std::string_view Help);
    FConsoleVariable* RegisterFloat(std::string_view Name, float Default, std::string_view Help);
    FConsoleVariable* RegisterString(std::string_view Name, std::string_view Default, std::string_view Help);
    FConsoleVariable* RegisterBool(std::string_view Name, bool Default, std::string_view Help);

    // Null when no variable has this name.
    FConsoleVariable* Find(std::string_view Name) const;
    // Sets a variable from text; false when it is missing or the text does not parse.
    bool SetByName(std::string_view Name, std::string_view Text);
    // Runs "name value" (a console line); false when the name is unknown or the value refused.
    // A line with only a name changes nothing and returns whether the variable exists.
    bool ProcessCommand(std::string_view Line);

private:
    FConsoleVariable* Register(std::string_view Name, EConsoleVariableType Type, std::string_view Help,
                               const std::function<void(FConsoleVariable&)>& SetDefault);
    FConsoleVariable* FindLocked(std::string_view Name) const;

    mutable std::mutex Lock;
    std::vector<std::unique_ptr<FConsoleVariable>> Variables;
};
