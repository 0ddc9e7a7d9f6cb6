/*
 * Redirects the game's saved data and settings through two environment variables for the life of
 * an object. The environment is shared by the whole process, so overlapping objects must be
 * destroyed in reverse order.
 */
#include "Support/PrivateGameFolders.h"

#include "Core/FileUtil.h"

#include <cstdlib>
#include <unistd.h>

FPrivateGameFolders::FPrivateGameFolders()
{
    const char* Base = std::getenv("TMPDIR");
    std::string Pattern = std::string(Base && *Base ? Base : "/tmp") + "/rbl-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer with a closing
    // zero.
    std::vector<char> Buffer(Pattern.begin(), Pattern.end());
    Buffer.push_back('\0');
    const char* Made = mkdtemp(Buffer.data());
    Dir = Made ? std::string(Made) : std::string();
    for (const char* Name : {"RBL_SAVED_DIR", "RBL_CONFIG_DIR"})
    {
        const char* Old = std::getenv(Name);
        // The flag keeps an unset variable apart from an empty one.
        SavedEnv.push_back({Name, {Old != nullptr, Old ? std::string(Old) : std::string()}});
    }
    if (!Dir.empty())
    {
        FFileUtil::MakeDirectory(Dir + "/Saved");
        FFileUtil::MakeDirectory(Dir + "/Config");
        setenv("RBL_SAVED_DIR", (Dir + "/Saved").c_str(), 1);
        setenv("RBL_CONFIG_DIR", (Dir + "/Config").c_str(), 1);
    }
}

FPrivateGameFolders::~FPrivateGameFolders()
{
    for (const auto& [Name, Old] : SavedEnv)
    {
        if (Old.first)
        {
            setenv(Name.c_str(), Old.second.c_str(), 1);
        }
        else
        {
            unsetenv(Name.c_str());
        }
    }
    if (!Dir.empty())
    {
        FFileUtil::DeleteDirectory(Dir, true);
    }
}
