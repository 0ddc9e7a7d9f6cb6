/*
 * Swaps a console variable's float value for the length of a scope, looking it up by name at both
 * ends and leaving an unknown name alone.
 */
#include "ScoreCVarScope.h"

#include "SceneFlow/RBLConsoleVariables.h"

#include "Core/ConsoleManager.h"

FScopedCVar::FScopedCVar(const char* InName, float Value) : Name(InName)
{
    RBLRegisterConsoleVariables();
    FConsoleVariable* Variable = FConsoleManager::Get().Find(InName);
    OldValue = Variable ? Variable->GetFloat() : 0.0f;
    if (Variable)
    {
        Variable->SetFloat(Value);
    }
}

FScopedCVar::~FScopedCVar()
{
    if (FConsoleVariable* Variable = FConsoleManager::Get().Find(Name))
    {
        Variable->SetFloat(OldValue);
    }
}
