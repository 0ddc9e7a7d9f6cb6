/*
 * Ties a temporary directory and an environment variable to the scope of an object, whose
 * destructor undoes what its constructor did. Scopes on the same variable must nest, since the
 * destructor puts back the value it found at the start.
 */
#pragma once

#include <cstdlib>
#include <string>

#include <unistd.h>

#include "Core/FileUtil.h"

// A fresh temporary folder for one test, deleted with the object.
class FCoreTestTemp
{
public:
    FCoreTestTemp()
    {
        char Pattern[] = "/tmp/rbl-core-test-XXXXXX";
        const char* Made = mkdtemp(Pattern);
        Path = Made ? Made : "";
    }
    ~FCoreTestTemp()
    {
        // The path is empty when mkdtemp failed, and then there is nothing to delete.
        if (!Path.empty())
            FFileUtil::DeleteDirectory(Path, true);
    }
    FCoreTestTemp(const FCoreTestTemp&) = delete;
    FCoreTestTemp& operator=(const FCoreTestTemp&) = delete;

    const std::string& Get() const { return Path; }
    std::string operator/(const std::string& Name) const { return Path + "/" + Name; }

private:
    std::string Path;
};

// Sets an environment variable for the scope, restoring the previous value after.
class FScopedEnv
{
public:
    FScopedEnv(const char* InName, const std::string& Value) : Name(InName)
    {
        if (const char* Old = std::getenv(InName))
        {
            // The flag tells an unset variable from an empty one; the value is copied because
            // setenv may invalidate getenv's pointer.
            bHadOld = true;
            OldValue = Old;
        }
        setenv(InName, Value.c_str(), 1);
    }
    ~FScopedEnv()
    {
        if (bHadOld)
            setenv(Name, OldValue.c_str(), 1);
        else
            unsetenv(Name);
    }
    FScopedEnv(const FScopedEnv&) = delete;
    FScopedEnv& operator=(const FScopedEnv&) = delete;

private:
    const char* Name;
    bool bHadOld = false;
    std::string OldValue;
};
