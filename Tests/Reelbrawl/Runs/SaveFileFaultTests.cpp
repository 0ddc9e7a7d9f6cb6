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

namespace
{
// The names in Folder that start with Prefix.
std::vector<std::string> FilesStartingWith(const std::string& Folder, const std::string& Prefix)
{
    std::vector<std::string> Found;
    for (const std::string& Name : FFileUtil::ListFiles(Folder))
    {
        if (Name.rfind(Prefix, 0) == 0)
        {
            Found.push_back(Name);
        }
    }
    return Found;
}
} // namespace

TEST(SaveFileFaults, ADamagedProfileIsKeptAsideBeforeTheNextSaveAndThePlayerToldOnce)
{
    // A profile with points and bests, and one stray byte at its end.
    const std::string Earned =
        "{\"version\": 1, \"points\": 640, \"lifetimePoints\": 900, \"bests\": {\"55/0\": 7000}}";
    FRunsTestGame Game(std::string(),
                       [&](const std::string& Saved) { RunsTestWrite(Saved + "/Studio/profile.json", Earned + "x"); });
    URBLStudioSubsystem* Studio = Game.Studio();
    EXPECT_EQ(Studio->points, 0);
    const std::string Folder = Game.SavedDir() + "/Studio";
    const std::vector<std::string> Kept = FilesStartingWith(Folder, "profile.json.damaged-");
    ASSERT_EQ(Kept.size(), 1u);
    EXPECT_EQ(RunsTestRead(Folder + "/" + Kept[0]), Earned + "x");

    const std::string Notice = Studio->PopLoadNotice();
    EXPECT_NE(Notice.find("kept as " + Kept[0]), std::string::npos) << Notice;
    EXPECT_EQ(Studio->PopLoadNotice(), "");

    // The next save starts a fresh profile beside the copy; the copy is never touched.
    Studio->AddPoints(5);
    EXPECT_EQ(FilesStartingWith(Folder, "profile.json.damaged-"), Kept);
    EXPECT_EQ(RunsTestRead(Folder + "/" + Kept[0]), Earned + "x");
    EXPECT_NE(RunsTestRead(Game.ProfilePath()).find("\"points\": 5"), std::string::npos);
}

TEST(SaveFileFaults, SoundOrMissingProfilesAreNeverKeptAside)
{
    {
        FRunsTestGame Fresh;
        EXPECT_EQ(Fresh.Studio()->PopLoadNotice(), "");
    }
    FRunsTestGame Sound(std::string(), [](const std::string& Saved)
                        { RunsTestWrite(Saved + "/Studio/profile.json", "{\"points\": 3}"); });
    EXPECT_EQ(Sound.Studio()->points, 3);
    EXPECT_EQ(Sound.Studio()->PopLoadNotice(), "");
    EXPECT_EQ(FFileUtil::ListFiles(Sound.SavedDir() + "/Studio"), std::vector<std::string>{"profile.json"});
}

TEST(SaveFileFaults, ADamagedLatestRunFileIsKeptAsideAtStart)
{
    FRunsTestGame Game(std::string(),
                       [](const std::string& Saved)
                       {
                           RunsTestWrite(Saved + "/Runs/latest.txt", "r7");
                           RunsTestWrite(Saved + "/Runs/r7/run.json", "{\"seed\": 77, \"location\": 3");
                       });
    URBLRunSubsystem* Run = Game.Run();
    const std::vector<std::string> Kept = FilesStartingWith(Game.RunsDir() + "/r7", "run.json.damaged-");
    ASSERT_EQ(Kept.size(), 1u);
    EXPECT_EQ(RunsTestRead(Game.RunsDir() + "/r7/" + Kept[0]), "{\"seed\": 77, \"location\": 3");
    EXPECT_NE(Run->PopLoadNotice().find(Kept[0]), std::string::npos);
    EXPECT_EQ(Run->PopLoadNotice(), "");
    EXPECT_FALSE(Run->HasUnfinishedRun());

    // A damaged file that LoadRun meets later is kept aside too.
    RunsTestWrite(Game.RunsDir() + "/r8/run.json", "[");
    EXPECT_FALSE(Run->LoadRun("r8"));
    EXPECT_EQ(FilesStartingWith(Game.RunsDir() + "/r8", "run.json.damaged-").size(), 1u);
    EXPECT_FALSE(Run->PopLoadNotice().empty());
}
