/*
 * Holds the process-wide list of console variables and changes them by name or from a typed
 * command line. The typed Register methods share one path that adds a variable together with its
 * default, and names are unique without regard to case. Lock guards the list and not the values:
 * callers keep using a returned pointer after it is released, and FConsoleVariable does its own
 * synchronisation.
 */
#include "Core/ConsoleManager.h"

#include "Core/StringUtil.h"

FConsoleManager& FConsoleManager::Get()
{
    // Built on the first call; the language makes that initialisation safe when several threads
    // arrive at once.
    static FConsoleManager Manager;
    return Manager;
}

FConsoleVariable* FConsoleManager::Register(std::string_view Name, EConsoleVariableType Type, std::string_view Help,
                                            const std::function<void(FConsoleVariable&)>& SetDefault)
{
    if (Name.empty())
        return nullptr;
    std::lock_guard<std::mutex> Guard(Lock);
    // Registering a name again with the same type returns the existing variable and ignores the
    // new default and help, so a value already set survives. A different type gives null.
    if (FConsoleVariable* Existing = FindLocked(Name))
        return Existing->GetType() == Type ? Existing : nullptr;
    auto Variable = std::make_unique<FConsoleVariable>(std::string(Name), Type, std::string(Help));
    // The default is set before the variable joins the list, so no other thread can find it
    // without one. This runs under Lock, a non-recursive mutex, so the callback must not call back
    // into the manager.
    SetDefault(*Variable);
    Variables.push_back(std::move(Variable));
    return Variables.back().get();
}

FConsoleVariable* FConsoleManager::RegisterInt(std::string_view Name, int32_t Default, std::string_view Help)
{
    return Register(Name, EConsoleVariableType::Int, Help, [Default](FConsoleVariable& V) { V.SetInt(Default); });
}

FConsoleVariable* FConsoleManager::RegisterFloat(std::string_view Name, float Default, std::string_view Help)
{
    return Register(Name, EConsoleVariableType::Float, Help, [Default](FConsoleVariable& V) { V.SetFloat(Default); });
}

FConsoleVariable* FConsoleManager::RegisterString(std::string_view Name, std::string_view Default,
                                                  std::string_view Help)
{
    // The lambda holds a view of the caller's text, which is fine because Register runs it before
    // returning and doesn't keep it.
    return Register(Name, EConsoleVariableType::String, Help, [Default](FConsoleVariable& V) { V.SetString(Default); });
}

FConsoleVariable* FConsoleManager::RegisterBool(std::string_view Name, bool Default, std::string_view Help)
{
    return Register(Name, EConsoleVariableType::Bool, Help, [Default](FConsoleVariable& V) { V.SetBool(Default); });
}

// The caller must already hold Lock. Register relies on this to search and add under a single
// lock.
FConsoleVariable* FConsoleManager::FindLocked(std::string_view Name) const
{
    for (const auto& Variable : Variables)
    {
        if (FStringUtil::EqualsIgnoreCase(Variable->GetName(), Name))
            return Variable.get();
    }
    return nullptr;
}

FConsoleVariable* FConsoleManager::Find(std::string_view Name) const
{
    std::lock_guard<std::mutex> Guard(Lock);
    return FindLocked(Name);
}

bool FConsoleManager::SetByName(std::string_view Name, std::string_view Text)
{
    FConsoleVariable* Variable = Find(Name);
    return Variable && Variable->Set(Text);
}

bool FConsoleManager::ProcessCommand(std::string_view Line)
{
    const std::string Trimmed = FStringUtil::Trim(Line);
    // Splits at the first whitespace, so for "Name a b" the value is "a b".
    size_t Space = 0;
    while (Space < Trimmed.size() && !FStringUtil::IsWhitespace(Trimmed[Space]))
        ++Space;
    FConsoleVariable* Variable = Find(std::string_view(Trimmed).substr(0, Space));
    if (!Variable)
        return false;
    const std::string Value = FStringUtil::Trim(std::string_view(Trimmed).substr(Space));
    // A name alone changes nothing and returns true if the variable exists. An empty line returns
    // false, as Register refuses empty names.
    if (Value.empty())
        return true;
    return Variable->Set(Value);
}
