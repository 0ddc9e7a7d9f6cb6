#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Core/FileUtil.h"
#include "Core/Paths.h"
#include "CoreTestTemp.h"

TEST(Paths, CombineNeverDoublesSlash)
{
    struct FCase
    {
        const char* A;
        const char* B;
        const char* Joined;
    };
    const FCase Cases[] = {
        {"a", "b", "a/b"},     {"a/", "b", "a/b"}, {"a", "/b", "a/b"},
        {"a//", "//b", "a/b"}, {"/", "b", "/b"},   {"/root/", "x/y", "/root/x/y"},
        {"", "b", "b"},        {"a", "", "a"},     {"Saved", "Runs/", "Saved/Runs/"},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(FPaths::Combine(Case.A, Case.B), Case.Joined) << Case.A << " + " << Case.B;
    EXPECT_EQ(FPaths::Combine("a/", "/b/", "/c"), "a/b/c");
    EXPECT_EQ(FPaths::Combine(std::vector<std::string>{"/x", "", "y/", "z"}), "/x/y/z");
}

TEST(Paths, NormalizeAndParts)
{
    EXPECT_EQ(FPaths::Normalize("a//b/./c/"), "a/b/c");
    EXPECT_EQ(FPaths::Normalize("a\\b\\..\\c"), "a/c");
    EXPECT_EQ(FPaths::Normalize("/../x"), "/x");
    EXPECT_EQ(FPaths::Normalize("../x/../../y"), "../../y");
    EXPECT_EQ(FPaths::Normalize("/"), "/");
    EXPECT_EQ(FPaths::Normalize("./"), ".");
    EXPECT_EQ(FPaths::Normalize(""), "");

    EXPECT_EQ(FPaths::GetCleanFilename("a/b/Scene01.rbltake"), "Scene01.rbltake");
    EXPECT_EQ(FPaths::GetExtension("a/b.tar.gz"), "gz");
    EXPECT_EQ(FPaths::GetExtension("a/b.tar.gz", true), ".gz");
    EXPECT_EQ(FPaths::GetExtension("a.d/noext"), "");
    EXPECT_EQ(FPaths::GetBaseFilename("a/clean.mp4"), "clean");
    EXPECT_EQ(FPaths::GetBaseFilename("a.d/noext"), "noext");
    EXPECT_EQ(FPaths::GetPath("a/b/c.txt"), "a/b");
    EXPECT_EQ(FPaths::GetPath("c.txt"), "");
    EXPECT_EQ(FPaths::GetPath("/c.txt"), "/");
    EXPECT_EQ(FPaths::ChangeExtension("a.d/movie.mp4", "wav"), "a.d/movie.wav");
    EXPECT_EQ(FPaths::ChangeExtension("a.d/movie", ".wav"), "a.d/movie.wav");
    EXPECT_TRUE(FPaths::IsRelative("a/b"));
    EXPECT_FALSE(FPaths::IsRelative("/a"));
}

TEST(Paths, ConfinementRefusesEscapingComponents)
{
    struct FCase
    {
        const char* Component;
        bool bSafe;
    };
    const FCase Cases[] = {
        {"20260518_142233_42", true},
        {"profile", true},
        {"a.b", true},
        {"..a", true},
        {"", false},
        {".", false},
        {"..", false},
        {"/etc", false},
        {"a/b", false},
        {"a\\b", false},
        {"C:", false},
        {"C:evil", false},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(FPaths::IsSafeComponent(Case.Component), Case.bSafe) << Case.Component;
    EXPECT_FALSE(FPaths::IsSafeComponent(std::string_view("a\0b", 3)));

    EXPECT_TRUE(FPaths::IsSafeRelativePath("RBL/Data/ThemeKits.json"));
    EXPECT_FALSE(FPaths::IsSafeRelativePath("RBL/../../etc"));
    EXPECT_FALSE(FPaths::IsSafeRelativePath("RBL//Data"));
    EXPECT_FALSE(FPaths::IsSafeRelativePath("/RBL"));
    EXPECT_FALSE(FPaths::IsSafeRelativePath(""));

    std::string Out = "kept";
    EXPECT_FALSE(FPaths::CombineSafe("/saved/Runs", "..", Out));
    EXPECT_EQ(Out, "kept");
    EXPECT_TRUE(FPaths::CombineSafe("/saved/Runs/", "run1", Out));
    EXPECT_EQ(Out, "/saved/Runs/run1");
}

TEST(Paths, FolderOverridesAndXdgDefaults)
{
    FCoreTestTemp Temp;
    {
        FScopedEnv Saved("RBL_SAVED_DIR", Temp / "saved/");
        FScopedEnv Config("RBL_CONFIG_DIR", Temp / "config");
        FScopedEnv Content("RBL_CONTENT_DIR", Temp / "content");
        EXPECT_EQ(FPaths::ProjectSavedDir(), Temp / "saved");
        EXPECT_EQ(FPaths::ProjectConfigDir(), Temp / "config");
        EXPECT_EQ(FPaths::ProjectContentDir(), Temp / "content");
    }
    FScopedEnv NoSaved("RBL_SAVED_DIR", "");
    FScopedEnv NoConfig("RBL_CONFIG_DIR", "");
    {
        FScopedEnv Data("XDG_DATA_HOME", Temp / "data");
        FScopedEnv Conf("XDG_CONFIG_HOME", Temp / "conf");
        EXPECT_EQ(FPaths::ProjectSavedDir(), Temp / "data/Reelbrawl/Saved");
        EXPECT_EQ(FPaths::ProjectConfigDir(), Temp / "conf/Reelbrawl");
    }
    {
        // Relative XDG values are invalid and ignored: the home defaults apply.
        FScopedEnv Home("HOME", Temp.Get());
        FScopedEnv Data("XDG_DATA_HOME", "relative/data");
        FScopedEnv Conf("XDG_CONFIG_HOME", "");
        EXPECT_EQ(FPaths::ProjectSavedDir(), Temp / ".local/share/Reelbrawl/Saved");
        EXPECT_EQ(FPaths::ProjectConfigDir(), Temp / ".config/Reelbrawl");
    }
    FScopedEnv NoContent("RBL_CONTENT_DIR", "");
    const std::string Content = FPaths::ProjectContentDir();
    EXPECT_FALSE(Content.empty());
    EXPECT_TRUE(FFileUtil::DirectoryExists(Content)) << Content;
    EXPECT_FALSE(FPaths::ExecutableDir().empty());
}

TEST(FileUtil, WholeReadsAndWrites)
{
    FCoreTestTemp Temp;
    const std::string Text("line\r\nwith\0nul", 14);
    EXPECT_TRUE(FFileUtil::SaveStringToFile(Text, Temp / "a.txt"));
    std::string Read;
    EXPECT_TRUE(FFileUtil::LoadFileToString(Temp / "a.txt", Read));
    EXPECT_EQ(Read, Text);
    EXPECT_EQ(FFileUtil::FileSize(Temp / "a.txt"), 14);

    std::vector<uint8_t> Bytes(100000);
    for (size_t I = 0; I < Bytes.size(); ++I)
        Bytes[I] = static_cast<uint8_t>(I * 31);
    EXPECT_TRUE(FFileUtil::SaveBytesToFile(Bytes, Temp / "b.bin"));
    std::vector<uint8_t> Back;
    EXPECT_TRUE(FFileUtil::LoadFileToBytes(Temp / "b.bin", Back));
    EXPECT_EQ(Back, Bytes);

    Read = "stale";
    EXPECT_FALSE(FFileUtil::LoadFileToString(Temp / "missing.txt", Read));
    EXPECT_TRUE(Read.empty());
    EXPECT_FALSE(FFileUtil::LoadFileToString(Temp.Get(), Read)); // a folder is no file
    EXPECT_FALSE(FFileUtil::SaveStringToFile("x", Temp / "no/such/folder/a.txt"));
    EXPECT_EQ(FFileUtil::FileSize(Temp / "missing.txt"), -1);
    EXPECT_EQ(FFileUtil::FileSize(Temp.Get()), -1);
    EXPECT_GT(FFileUtil::GetModificationTime(Temp / "a.txt"), 1.6e9);
    EXPECT_EQ(FFileUtil::GetModificationTime(Temp / "missing.txt"), -1.0);
}

TEST(FileUtil, SavingThroughATemporaryFileKeepsTheTargetWhole)
{
    FCoreTestTemp Temp;
    const std::string Target = Temp / "settings.ini";
    ASSERT_TRUE(FFileUtil::SaveBytesThroughTemp("first", 5, Target));
    ASSERT_TRUE(FFileUtil::SaveBytesThroughTemp("second", 6, Target));
    std::string Read;
    EXPECT_TRUE(FFileUtil::LoadFileToString(Target, Read));
    EXPECT_EQ(Read, "second");
    EXPECT_EQ(FFileUtil::ListFiles(Temp.Get()), std::vector<std::string>{"settings.ini"}) << "no temporary file left";

    // A folder in the target's place cannot be replaced: it stays, and so does nothing else.
    const std::string Folder = Temp / "taken";
    ASSERT_TRUE(FFileUtil::MakeDirectory(Folder));
    EXPECT_FALSE(FFileUtil::SaveBytesThroughTemp("x", 1, Folder));
    EXPECT_TRUE(FFileUtil::DirectoryExists(Folder));
    EXPECT_FALSE(FFileUtil::Exists(Folder + ".tmp"));
    EXPECT_FALSE(FFileUtil::SaveBytesThroughTemp("x", 1, Temp / "no/such/folder/a.ini"));
    EXPECT_FALSE(FFileUtil::SaveBytesThroughTemp("x", 1, ""));
}

namespace
{
// The replace-over-read-only steps; returns the first failed step's number, 0 when all hold.
int ReplaceReadOnlySteps(const std::string& Dir)
{
    const std::string Target = Dir + "/run.json";
    const std::string Temp = Dir + "/run.json.tmp";
    std::string Read;
    if (!FFileUtil::SaveStringToFile("old", Target) || chmod(Target.c_str(), 0444) != 0)
        return 1;
    if (!FFileUtil::SaveStringToFile("new", Temp))
        return 2;
    if (FFileUtil::Move(Temp, Target, /*bReplace=*/false))
        return 3;
    if (!FFileUtil::Move(Temp, Target, /*bReplace=*/true))
        return 4;
    if (!FFileUtil::LoadFileToString(Target, Read) || Read != "new" || FFileUtil::FileExists(Temp))
        return 5;
    if (FFileUtil::Move(Dir + "/gone.tmp", Target))
        return 6;
    // Copy over a read-only target as well; the source stays.
    if (chmod(Target.c_str(), 0444) != 0 || !FFileUtil::SaveStringToFile("copied", Dir + "/src.txt"))
        return 7;
    if (FFileUtil::Copy(Dir + "/src.txt", Target, /*bReplace=*/false))
        return 8;
    if (!FFileUtil::Copy(Dir + "/src.txt", Target))
        return 9;
    if (!FFileUtil::LoadFileToString(Target, Read) || Read != "copied" || !FFileUtil::FileExists(Dir + "/src.txt"))
        return 10;
    if (FFileUtil::ListFiles(Dir) != std::vector<std::string>{"run.json", "src.txt"})
        return 11;
    if (FFileUtil::Copy(Dir + "/missing", Dir + "/x"))
        return 12;
    // Read-only files delete too; a second delete finds nothing and is fine; folders are no files.
    if (!FFileUtil::Delete(Target) || !FFileUtil::Delete(Target) || FFileUtil::Delete(Dir))
        return 13;
    return 0;
}
} // namespace

TEST(FileUtil, MoveReplacesReadOnlyTarget)
{
    FCoreTestTemp Temp;
    if (geteuid() != 0)
    {
        EXPECT_EQ(ReplaceReadOnlySteps(Temp.Get()), 0);
        return;
    }
    // Permission bits do not bind root: run the steps as an unprivileged user in a child.
    ASSERT_EQ(chown(Temp.Get().c_str(), 65534, 65534), 0);
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0)
    {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(100);
        _exit(ReplaceReadOnlySteps(Temp.Get()));
    }
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0);
}

TEST(FileUtil, TreesAndSortedListings)
{
    FCoreTestTemp Temp;
    const std::string Root = Temp / "Saved/Cinema/Jobs";
    EXPECT_TRUE(FFileUtil::MakeDirectory(Root));
    EXPECT_TRUE(FFileUtil::MakeDirectory(Root)); // already there
    for (const char* Dir : {"20260518_142233_B", "20260101_000000_A", "20261231_235959_C"})
        EXPECT_TRUE(FFileUtil::MakeDirectory(Root + "/" + Dir));
    for (const char* File : {"b.PNG", "a.png", "c.mp4", "noext"})
        EXPECT_TRUE(FFileUtil::SaveStringToFile("x", Root + "/" + File));

    EXPECT_EQ(FFileUtil::ListDirectories(Root),
              (std::vector<std::string>{"20260101_000000_A", "20260518_142233_B", "20261231_235959_C"}));
    EXPECT_EQ(FFileUtil::ListFiles(Root), (std::vector<std::string>{"a.png", "b.PNG", "c.mp4", "noext"}));
    EXPECT_EQ(FFileUtil::ListFiles(Root, ".png"), (std::vector<std::string>{"a.png", "b.PNG"}));
    EXPECT_EQ(FFileUtil::ListFiles(Root, "mp4"), (std::vector<std::string>{"c.mp4"}));
    EXPECT_TRUE(FFileUtil::ListFiles(Temp / "missing").empty());

    EXPECT_FALSE(FFileUtil::DeleteDirectory(Temp / "Saved", /*bTree=*/false)); // not empty
    EXPECT_TRUE(FFileUtil::DeleteDirectory(Temp / "Saved"));
    EXPECT_FALSE(FFileUtil::DirectoryExists(Temp / "Saved"));
    EXPECT_TRUE(FFileUtil::DeleteDirectory(Temp / "Saved")); // already gone
}
