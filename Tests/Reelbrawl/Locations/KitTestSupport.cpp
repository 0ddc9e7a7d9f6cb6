/*
 * Gives location tests a private content folder and a way to drop the kit data held in memory.
 * Constructing the object writes the given files into a new temporary directory, points
 * RBL_CONTENT_DIR at it and forgets the loaded kits; destruction undoes this in turn.
 */
#include "KitTestSupport.h"

#include "Locations/RBLBackdropKit.h"
#include "Locations/RBLBackdropScenes.h"
#include "Locations/RBLThemeKits.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <random>

void RBLForgetLocationKits()
{
    RBLForgetThemeKits();
    RBLForgetBackdropScenes();
    RBLForgetBackdropKit();
}

FKitContentFolder::FKitContentFolder() : FKitContentFolder(std::vector<std::pair<std::string, std::string>>()) {}

FKitContentFolder::FKitContentFolder(const std::vector<std::pair<std::string, std::string>>& Files)
{
    std::random_device Random;
    Dir = (std::filesystem::temp_directory_path() / ("rbl-kits-" + std::to_string(Random()))).string();
    FFileUtil::MakeDirectory(Dir);
    for (const auto& [Path, Text] : Files)
    {
        const std::string Full = FPaths::Combine(Dir, Path);
        FFileUtil::MakeDirectory(FPaths::GetPath(Full));
        FFileUtil::SaveStringToFile(Full, Text);
    }
    // An unset variable and one set to an empty text are kept apart by the flag, so the destructor
    // can restore either.
    if (const char* Value = std::getenv("RBL_CONTENT_DIR"))
    {
        bHadOld = true;
        Old = Value;
    }
    setenv("RBL_CONTENT_DIR", Dir.c_str(), 1);
    RBLForgetLocationKits();
}

FKitContentFolder::~FKitContentFolder()
{
    if (bHadOld)
    {
        setenv("RBL_CONTENT_DIR", Old.c_str(), 1);
    }
    else
    {
        unsetenv("RBL_CONTENT_DIR");
    }
    // The kits are forgotten only after the variable is back, so a later read finds the restored
    // folder.
    RBLForgetLocationKits();
    FFileUtil::DeleteDirectory(Dir);
}
