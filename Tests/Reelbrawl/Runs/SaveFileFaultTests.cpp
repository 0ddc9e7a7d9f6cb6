// What a hostile saved-data folder does to the studio profile and the run files: things that are
// no files, files far too large, damaged files (kept aside before anything replaces them).
#include "RunsTestGame.h"

#include "Core/FileUtil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// A FIFO nobody writes to, at Path (its folders made).
void PlaceFifo(const std::string& Path)
{
    FFileUtil::MakeDirectory(Path.substr(0, Path.rfind('/')));
    ASSERT_EQ(mkfifo(Path.c_str(), 0644), 0) << Path;
}

// A sparse file that states 64 GiB.
void PlaceHugeFile(const std::string& Path)
{
    RunsTestWrite(Path, "{");
    ASSERT_EQ(truncate(Path.c_str(), int64_t(64) << 30), 0) << Path;
}

using FPlace = std::function<void(const std::string&)>;

struct FHostileFile
{
    const char* What;
    FPlace Place;
};

std::vector<FHostileFile> HostileFiles()
{
    return {
        {"a FIFO", [](const std::string& Path) { PlaceFifo(Path); }},
        {"a sparse 64 GiB file", [](const std::string& Path) { PlaceHugeFile(Path); }},
    };
}
} // namespace

TEST(SaveFileFaults, AProfileThatIsNoFileOrTooLargeNeitherHangsNorAbortsTheStart)
{
    for (const FHostileFile& File : HostileFiles())
    {
        FRunsTestGame Game(std::string(),
                           [&](const std::string& Saved) { File.Place(Saved + "/Studio/profile.json"); });
        EXPECT_EQ(Game.Studio()->points, 0) << File.What;
        EXPECT_EQ(Game.Studio()->runsStarted, 0) << File.What;
    }
}

TEST(SaveFileFaults, ARunFileThatIsNoFileOrTooLargeIsNeitherOfferedNorRead)
{
    for (const FHostileFile& File : HostileFiles())
    {
        FRunsTestGame Game(std::string(),
                           [&](const std::string& Saved)
                           {
                               RunsTestWrite(Saved + "/Runs/latest.txt", "r1");
                               File.Place(Saved + "/Runs/r1/run.json");
                           });
        URBLRunSubsystem* Run = Game.Run();
        EXPECT_FALSE(Run->HasUnfinishedRun()) << File.What;
        EXPECT_EQ(Run->GetLatestRunSummary(), "") << File.What;
        EXPECT_FALSE(Run->ContinueLatestRun()) << File.What;
        EXPECT_FALSE(Run->LoadRun("r1")) << File.What;
    }
    // The pointer file too.
    for (const FHostileFile& File : HostileFiles())
    {
        FRunsTestGame Game(std::string(), [&](const std::string& Saved) { File.Place(Saved + "/Runs/latest.txt"); });
        EXPECT_FALSE(Game.Run()->HasUnfinishedRun()) << File.What;
        EXPECT_FALSE(Game.Run()->ContinueLatestRun()) << File.What;
    }
}
