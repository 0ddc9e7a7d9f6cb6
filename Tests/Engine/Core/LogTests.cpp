#include "Core/DateTime.h"
#include "Core/FileUtil.h"
#include "Core/Log.h"

#include "Support/CoreTestTemp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(LogFile, ReopeningKeepsThePreviousRunsAsBackupsUpToTheLimit)
{
    FCoreTestTemp Temp;
    const std::string Folder = Temp / "Logs";
    // Old backups by time stamp: the two oldest go once a new one is added past the limit of 3.
    ASSERT_TRUE(FFileUtil::MakeDirectory(Folder));
    for (const char* Name : {"Game-backup-2001.01.01-00.00.00.log", "Game-backup-2002.01.01-00.00.00.log",
                             "Game-backup-2003.01.01-00.00.00.log", "Other.log"})
    {
        ASSERT_TRUE(FFileUtil::SaveStringToFile(Folder + "/" + Name, "old\n"));
    }
    // The last run began on 2004-02-03 at 04:05:06: its backup is named after that, not after now.
    ASSERT_TRUE(FFileUtil::SaveStringToFile(Folder + "/Game.log", "[2004.02.03-04.05.06.789] last run\n"));

    FLogFile Log;
    std::string Error;
    ASSERT_TRUE(Log.Open(Folder, "Game", 3, Error)) << Error;
    Log.WriteLine("hello");
    EXPECT_EQ(Log.GetPath(), Folder + "/Game.log");

    const std::vector<std::string> Files = FFileUtil::ListFiles(Folder, "log");
    ASSERT_EQ(Files.size(), 5u); // three backups, the new log, the unrelated file
    EXPECT_EQ(Files[0], "Game-backup-2002.01.01-00.00.00.log");
    EXPECT_EQ(Files[1], "Game-backup-2003.01.01-00.00.00.log");
    EXPECT_EQ(Files[2], "Game-backup-2004.02.03-04.05.06.log");
    std::string LastRun;
    ASSERT_TRUE(FFileUtil::LoadFileToString(Folder + "/" + Files[2], LastRun));
    EXPECT_EQ(LastRun, "[2004.02.03-04.05.06.789] last run\n");
    EXPECT_EQ(Files[3], "Game.log");
    EXPECT_EQ(Files[4], "Other.log");

    std::string Text;
    ASSERT_TRUE(FFileUtil::LoadFileToString(Folder + "/Game.log", Text));
    EXPECT_NE(Text.find("] hello\n"), std::string::npos);
}

// A log that does not begin with a stamped line (an empty one, one from elsewhere) is kept under
// the time of its rotation; two rotations in one second keep both.
TEST(LogFile, ALogWithoutAStampIsKeptUnderTheTimeItIsRotated)
{
    FCoreTestTemp Temp;
    const std::string Folder = Temp / "Logs";
    ASSERT_TRUE(FFileUtil::MakeDirectory(Folder));
    for (const char* Text : {"", "[not a stamp] x\n"})
    {
        ASSERT_TRUE(FFileUtil::SaveStringToFile(Folder + "/Game.log", Text));
        FLogFile Log;
        std::string Error;
        ASSERT_TRUE(Log.Open(Folder, "Game", 5, Error)) << Error;
    }
    const std::vector<std::string> Files = FFileUtil::ListFiles(Folder, "log");
    ASSERT_EQ(Files.size(), 3u);
    const std::string Year = FDateTime::Now().ToString("%Y");
    EXPECT_EQ(Files[0].rfind("Game-backup-" + Year + ".", 0), 0u) << Files[0];
    EXPECT_EQ(Files[1].rfind("Game-backup-" + Year + ".", 0), 0u) << Files[1];
}

TEST(LogFile, AFolderThatCannotBeMadeIsASentence)
{
    FCoreTestTemp Temp;
    ASSERT_TRUE(FFileUtil::SaveStringToFile(Temp / "file", "x"));
    FLogFile Log;
    std::string Error;
    EXPECT_FALSE(Log.Open(Temp / "file/Logs", "Game", 3, Error));
    EXPECT_NE(Error.find("cannot be made"), std::string::npos);
}

TEST(Log, LinesReachTheInstalledSinkOnly)
{
    std::vector<std::string> Seen;
    FLog::Write(ELogLevel::Info, "Test", "before"); // no sink: nowhere
    FLog::SetSink(
        [&Seen](ELogLevel Level, std::string_view Category, std::string_view Message)
        {
            Seen.push_back(std::string(FLog::GetLevelName(Level)) + " " + std::string(Category) + ": " +
                           std::string(Message));
        });
    FLog::Write(ELogLevel::Warning, "Audio", "no sound device");
    FLog::SetSink({});
    FLog::Write(ELogLevel::Info, "Test", "after");
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0], "warning Audio: no sound device");
}
