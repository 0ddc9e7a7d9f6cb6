#pragma once

#include <string>

// Sets a console variable for the scope (registering the score's variables first) and restores it.
class FScopedCVar
{
public:
    FScopedCVar(const char* InName, float Value);
    ~FScopedCVar();

private:
    std::string Name;
    float OldValue = 0.0f;
};
