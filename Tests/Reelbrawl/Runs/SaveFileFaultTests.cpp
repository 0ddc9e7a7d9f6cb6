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
    // mkfifo does not make missing folders, so they come first. Opening a FIFO to read blocks
    // until someone opens it for writing, so a loader that just opened this path would hang.
    FFileUtil::MakeDirectory(Path.substr(0, Path.rfind('/')));
    ASSERT_EQ(mkfifo(Path.c_str(), 0644), 0) << Path;
}

// A sparse file that states 64 GiB.
void PlaceHugeFile(const std::string& Path)
{
    // Makes the folders and a file that begins like JSON, so the first byte alone does not give it
    // away.
    RunsTestWrite(Path, "{");
    // truncate extends the file with a hole that reads as zeros and takes up almost no disk space.
    // 64 is widened before the shift, since 64 << 30 does not fit a 32-bit int.
    ASSERT_EQ(truncate(Path.c_str(), int64_t(64) << 30), 0) << Path;
}

using FPlace = std::function<void(const std::string&)>;

struct FHostileFile
{
    const char* What;
    // Called with the full path the game will read, so one list serves the profile, the run file
    // and the pointer file.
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
        // Reaching this line already shows that the start neither hung nor aborted; the zeros show
        // that the profile began with its defaults.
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
                               // latest.txt holds the name of a folder under Runs, so "r1" leads
                               // to Runs/r1/run.json, where the bad file is placed.
                               RunsTestWrite(Saved + "/Runs/latest.txt", "r1");
                               File.Place(Saved + "/Runs/r1/run.json");
                           });
        URBLRunSubsystem* Run = Game.Run();
        EXPECT_FALSE(Run->HasUnfinishedRun()) << File.What;
        EXPECT_EQ(Run->GetLatestRunSummary(), "") << File.What;
        EXPECT_FALSE(Run->ContinueLatestRun()) << File.What;
        // LoadRun takes the name directly and not through latest.txt, so it has to refuse the file
        // on its own.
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
        // rfind with position 0 looks at the start of the name alone, so this is a test for a
        // prefix.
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
    // A profile with points and bests, and stray bytes at its end: one letter, or a NUL and text
    // after it (a reader that stops at the NUL would take the profile as sound).
    const std::string Earned =
        "{\"version\": 1, \"points\": 640, \"lifetimePoints\": 900, \"bests\": {\"55/0\": 7000}}";
    // The second text needs its length of 13 given, because a string built from a plain literal
    // would end at the leading NUL and be empty.
    for (const std::string& Stray : {std::string("x"), std::string("\0{{{{not json", 13)})
    {
        const std::string Damaged = Earned + Stray;
        FRunsTestGame Game(std::string(),
                           [&](const std::string& Saved) { RunsTestWrite(Saved + "/Studio/profile.json", Damaged); });
        URBLStudioSubsystem* Studio = Game.Studio();
        // Nothing is taken from the readable part: the 640 points stay in the copy and the game
        // starts from 0.
        EXPECT_EQ(Studio->points, 0);
        const std::string Folder = Game.SavedDir() + "/Studio";
        const std::vector<std::string> Kept = FilesStartingWith(Folder, "profile.json.damaged-");
        // The copy exists right after the start, before anything has been saved. Exactly one is
        // expected, and the checks below use its name.
        ASSERT_EQ(Kept.size(), 1u) << Stray.size();
        // std::string compares by length, so the bytes after the NUL have to survive in the copy
        // as well.
        EXPECT_EQ(RunsTestRead(Folder + "/" + Kept[0]), Damaged);

        const std::string Notice = Studio->PopLoadNotice();
        EXPECT_NE(Notice.find("kept as " + Kept[0]), std::string::npos) << Notice;
        // Reading the notice also clears it, so a second call gives empty text and the player is
        // told once.
        EXPECT_EQ(Studio->PopLoadNotice(), "");

        // The next save starts a fresh profile beside the copy; the copy is never touched.
        Studio->AddPoints(5);
        EXPECT_EQ(FilesStartingWith(Folder, "profile.json.damaged-"), Kept);
        EXPECT_EQ(RunsTestRead(Folder + "/" + Kept[0]), Damaged);
        // The saved total is 5 and not 645, so the fresh profile does not build on the damaged
        // one.
        EXPECT_NE(RunsTestRead(Game.ProfilePath()).find("\"points\": 5"), std::string::npos);
    }
}

TEST(SaveFileFaults, SoundOrMissingProfilesAreNeverKeptAside)
{
    {
        // The block ends this game before the next one boots. Its folder starts without a profile,
        // which is not damage and gives no notice.
        FRunsTestGame Fresh;
        EXPECT_EQ(Fresh.Studio()->PopLoadNotice(), "");
    }
    // A profile that has just one of its keys is still sound.
    FRunsTestGame Sound(std::string(), [](const std::string& Saved)
                        { RunsTestWrite(Saved + "/Studio/profile.json", "{\"points\": 3}"); });
    EXPECT_EQ(Sound.Studio()->points, 3);
    EXPECT_EQ(Sound.Studio()->PopLoadNotice(), "");
    // Comparing the whole listing also catches a copy kept under some other name.
    EXPECT_EQ(FFileUtil::ListFiles(Sound.SavedDir() + "/Studio"), std::vector<std::string>{"profile.json"});
}

TEST(SaveFileFaults, ADamagedLatestRunFileIsKeptAsideAtStart)
{
    FRunsTestGame Game(std::string(),
                       [](const std::string& Saved)
                       {
                           RunsTestWrite(Saved + "/Runs/latest.txt", "r7");
                           // The closing brace is missing, as in a file cut off while it was being
                           // written.
                           RunsTestWrite(Saved + "/Runs/r7/run.json", "{\"seed\": 77, \"location\": 3");
                       });
    URBLRunSubsystem* Run = Game.Run();
    // Nothing has asked for the run yet, so the copy was made during the start.
    const std::vector<std::string> Kept = FilesStartingWith(Game.RunsDir() + "/r7", "run.json.damaged-");
    ASSERT_EQ(Kept.size(), 1u);
    EXPECT_EQ(RunsTestRead(Game.RunsDir() + "/r7/" + Kept[0]), "{\"seed\": 77, \"location\": 3");
    EXPECT_NE(Run->PopLoadNotice().find(Kept[0]), std::string::npos);
    EXPECT_EQ(Run->PopLoadNotice(), "");
    // With the damaged file set aside, the pointer to r7 no longer leads to a run that can be
    // continued.
    EXPECT_FALSE(Run->HasUnfinishedRun());

    // A damaged file that LoadRun meets later is kept aside too.
    RunsTestWrite(Game.RunsDir() + "/r8/run.json", "[");
    EXPECT_FALSE(Run->LoadRun("r8"));
    EXPECT_EQ(FilesStartingWith(Game.RunsDir() + "/r8", "run.json.damaged-").size(), 1u);
    EXPECT_FALSE(Run->PopLoadNotice().empty());
}

TEST(SaveFileFaults, ContinueIsOfferedExactlyWhenContinuingWorks)
{
    // Keys given twice count as their last value in the offer and in the load alike; so does
    // any spacing the text test missed.
    struct FCase
    {
        const char* Text;
        bool bUnfinished;
    };
    // Just the run's own "ended" key decides: one inside the nested score object, or quoted inside
    // a note, does not end the run. A space before the colon or a line break after it changes
    // nothing.
    const FCase Cases[] = {
        {"{\"seed\": 3, \"ended\": true, \"ended\": false}", true},
        {"{\"seed\": 3, \"ended\": false, \"ended\": true}", false},
        {"{\"seed\": 3, \"ended\" : true}", false},
        {"{\"seed\": 3, \"ended\":\ntrue}", false},
        {"{\"seed\": 3, \"score\": {\"ended\": true}}", true},
        {"{\"seed\": 3, \"note\": \"\\\"ended\\\": true\"}", true},
    };
    for (const FCase& Case : Cases)
    {
        FRunsTestGame Game;
        // Both files are written after the boot, so the answers below depend on the folder being
        // read when asked and not just at the start.
        RunsTestWrite(Game.RunsDir() + "/r/run.json", Case.Text);
        RunsTestWrite(Game.RunsDir() + "/latest.txt", "r");
        URBLRunSubsystem* Run = Game.Run();
        EXPECT_EQ(Run->HasUnfinishedRun(), Case.bUnfinished) << Case.Text;
        // The same expected value as the offer above, so a run that is offered but cannot be
        // continued fails here.
        EXPECT_EQ(Run->ContinueLatestRun(), Case.bUnfinished) << Case.Text;
    }
}

TEST(SaveFileFaults, TheSummaryAndTheLoadClampAlike)
{
    struct FCase
    {
        const char* Text;
        const char* Summary;
        int32_t Location;
        int32_t EditsLeft;
    };
    // The location index is held to 0 to 4 and shown plus 1, the edits are held to 0 to 99, and
    // 4.6 edits round to 5. The largest run level has to read 2147483647, because adding 1 to it
    // would overflow. A location of 1e12 does not fit an int32 and counts as 0, not as the last
    // location.
    const FCase Cases[] = {
        {"{\"seed\": 9, \"location\": 2147483647, \"editsLeft\": 2147483647, \"runLevel\": 2147483647}",
         "Run 2147483647   seed 9   location 5 of 5   99 edits left", 4, 99},
        {"{\"seed\": 9, \"location\": -7, \"editsLeft\": -3, \"runLevel\": -3}",
         "Run 1   seed 9   location 1 of 5   0 edits left", 0, 0},
        {"{\"seed\": 9, \"location\": 1e12, \"editsLeft\": 4.6}", "Run 1   seed 9   location 1 of 5   5 edits left", 0,
         5},
    };
    for (const FCase& Case : Cases)
    {
        FRunsTestGame Game;
        RunsTestWrite(Game.RunsDir() + "/r/run.json", Case.Text);
        RunsTestWrite(Game.RunsDir() + "/latest.txt", "r");
        URBLRunSubsystem* Run = Game.Run();
        EXPECT_EQ(Run->GetLatestRunSummary(), Case.Summary) << Case.Text;
        // The summary reads the file without loading the run, so the same limits are checked again
        // on the loaded fields.
        ASSERT_TRUE(Run->LoadRun("r")) << Case.Text;
        EXPECT_EQ(Run->location, Case.Location) << Case.Text;
        EXPECT_EQ(Run->editsLeft, Case.EditsLeft) << Case.Text;
    }
}
