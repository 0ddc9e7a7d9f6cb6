/*
 * Exercises path handling and file access against a real file system, mostly inside a temporary
 * folder made for each test. The path tests compare joined, normalised and checked strings, and
 * the folders chosen from environment variables. The file tests cover bounded whole reads, plain
 * and atomic saves, moving, copying, listing and deleting. Atomic saves get the closest look: the
 * target must stay whole, links must not be written through, and temporary files of killed writers
 * must be swept by a later process. Some tests fork, because the sweep happens once per process
 * and folder and because root ignores permission bits.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Core/FileUtil.h"
#include "Core/Paths.h"
#include "Support/CoreTestTemp.h"

TEST(Paths, CombineNeverDoublesSlash)
{
    struct FCase
    {
        const char* A;
        const char* B;
        const char* Joined;
    };
    // Slashes are collapsed only where the two parts meet. An empty part adds no separator, so "a"
    // and "" give "a", while a slash at the very end, as in "Runs/", is kept.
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
    // Nothing lies above the root, so the leading ".." is dropped there.
    EXPECT_EQ(FPaths::Normalize("/../x"), "/x");
    // The first ".." has nothing to cancel and stays, the second cancels x, and the third stays
    // again, which gives "../../y".
    EXPECT_EQ(FPaths::Normalize("../x/../../y"), "../../y");
    EXPECT_EQ(FPaths::Normalize("/"), "/");
    EXPECT_EQ(FPaths::Normalize("./"), ".");
    EXPECT_EQ(FPaths::Normalize(""), "");

    EXPECT_EQ(FPaths::GetCleanFilename("a/b/Scene01.rbltake"), "Scene01.rbltake");
    EXPECT_EQ(FPaths::GetExtension("a/b.tar.gz"), "gz");
    EXPECT_EQ(FPaths::GetExtension("a/b.tar.gz", true), ".gz");
    // The dot belongs to the folder name, so the file has no extension.
    EXPECT_EQ(FPaths::GetExtension("a.d/noext"), "");
    EXPECT_EQ(FPaths::GetBaseFilename("a/clean.mp4"), "clean");
    EXPECT_EQ(FPaths::GetBaseFilename("a.d/noext"), "noext");
    EXPECT_EQ(FPaths::GetPath("a/b/c.txt"), "a/b");
    EXPECT_EQ(FPaths::GetPath("c.txt"), "");
    // A file directly under the root gives "/", which differs from the empty result for a name
    // with no folder at all.
    EXPECT_EQ(FPaths::GetPath("/c.txt"), "/");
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
    // A component is one plain name. Only the exact names "." and ".." are special, so "..a"
    // passes. Backslashes and colons are refused too, although Linux allows them in file names.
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
    // The explicit length of 3 carries the NUL byte into the check; taken as a C string this would
    // be just "a", which is acceptable.
    EXPECT_FALSE(FPaths::IsSafeComponent(std::string_view("a\0b", 3)));

    EXPECT_TRUE(FPaths::IsSafeRelativePath("RBL/Data/ThemeKits.json"));
    EXPECT_FALSE(FPaths::IsSafeRelativePath("RBL/../../etc"));
    // The doubled slash makes an empty component, which is refused like any other bad one.
    EXPECT_FALSE(FPaths::IsSafeRelativePath("RBL//Data"));
    EXPECT_FALSE(FPaths::IsSafeRelativePath("/RBL"));
    EXPECT_FALSE(FPaths::IsSafeRelativePath(""));

    std::string Out = "kept";
    EXPECT_FALSE(FPaths::CombineSafe("/saved/Runs", "..", Out));
    // A refused component leaves the output untouched, so callers must look at the return value
    // and not at Out.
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
        // The trailing slash given in the variable is dropped.
        EXPECT_EQ(FPaths::ProjectSavedDir(), Temp / "saved");
        EXPECT_EQ(FPaths::ProjectConfigDir(), Temp / "config");
        EXPECT_EQ(FPaths::ProjectContentDir(), Temp / "content");
    }
    // An empty variable counts as not set. Both overrides have to be blanked, since they would win
    // over the XDG folders tested next.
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
    // The default folder depends on where the tests run, so only its existence is checked, not its
    // path.
    const std::string Content = FPaths::ProjectContentDir();
    EXPECT_FALSE(Content.empty());
    EXPECT_TRUE(FFileUtil::DirectoryExists(Content)) << Content;
    EXPECT_FALSE(FPaths::ExecutableDir().empty());
}

TEST(FileUtil, WholeReadsAndWrites)
{
    FCoreTestTemp Temp;
    // The length of 14 counts the CR, the LF and the NUL. Without it the string would end at
    // "with", and the test would miss a save or a read that stops at a NUL.
    const std::string Text("line\r\nwith\0nul", 14);
    EXPECT_TRUE(FFileUtil::SaveStringToFile(Temp / "a.txt", Text));
    std::string Read;
    EXPECT_TRUE(FFileUtil::LoadFileToString(Temp / "a.txt", Read));
    EXPECT_EQ(Read, Text);
    EXPECT_EQ(FFileUtil::FileSize(Temp / "a.txt"), 14);

    std::vector<uint8_t> Bytes(100000);
    // The cast keeps the low byte. As 31 is odd, each run of 256 bytes holds every byte value
    // once, so a byte changed on the way would show.
    for (size_t I = 0; I < Bytes.size(); ++I)
        Bytes[I] = static_cast<uint8_t>(I * 31);
    EXPECT_TRUE(FFileUtil::SaveBytesToFile(Temp / "b.bin", Bytes));
    std::vector<uint8_t> Back;
    EXPECT_TRUE(FFileUtil::LoadFileToBytes(Temp / "b.bin", Back));
    EXPECT_EQ(Back, Bytes);

    Read = "stale";
    EXPECT_FALSE(FFileUtil::LoadFileToString(Temp / "missing.txt", Read));
    // A failed read empties the output, so stale text cannot be taken for the file's content.
    EXPECT_TRUE(Read.empty());
    EXPECT_FALSE(FFileUtil::LoadFileToString(Temp.Get(), Read)); // a folder is no file
    // A plain save does not create missing folders, unlike the atomic saves further down.
    EXPECT_FALSE(FFileUtil::SaveStringToFile(Temp / "no/such/folder/a.txt", "x"));
    // The size -1 stands for a missing file or a folder, which keeps both apart from an empty file
    // of size 0.
    EXPECT_EQ(FFileUtil::FileSize(Temp / "missing.txt"), -1);
    EXPECT_EQ(FFileUtil::FileSize(Temp.Get()), -1);
}

TEST(FileUtil, WholeReadsRefuseWhatIsNoRegularFileWithoutWaiting)
{
    FCoreTestTemp Temp;
    // A FIFO nobody writes to: a blocking open would wait for a writer for ever.
    const std::string Fifo = Temp / "profile.json";
    ASSERT_EQ(mkfifo(Fifo.c_str(), 0644), 0);
    std::string Read = "stale";
    EFileReadError Error = EFileReadError::None;
    // The limit 16 << 20 is 16 MiB. The read has to give up because of the file's type, before
    // size or content matter.
    EXPECT_FALSE(FFileUtil::LoadFileToString(Fifo, Read, 16 << 20, &Error));
    EXPECT_EQ(Error, EFileReadError::NotAFile);
    EXPECT_TRUE(Read.empty());
    EXPECT_FALSE(FFileUtil::LoadFileToString(Temp.Get(), Read, 16 << 20, &Error));
    EXPECT_EQ(Error, EFileReadError::NotAFile);
    // A device that never ends: read like a file, it would go on until the limit was reached and
    // give the wrong error.
    EXPECT_FALSE(FFileUtil::LoadFileToString("/dev/zero", Read, 16 << 20, &Error));
    EXPECT_EQ(Error, EFileReadError::NotAFile);
    EXPECT_FALSE(FFileUtil::LoadFileToString(Temp / "missing.json", Read, 16 << 20, &Error));
    EXPECT_EQ(Error, EFileReadError::Missing);
    // A missing parent folder is reported in the same way as a missing file.
    EXPECT_FALSE(FFileUtil::LoadFileToString(Temp / "missing/deeper.json", Read, 16 << 20, &Error));
    EXPECT_EQ(Error, EFileReadError::Missing);

    // Files that state no size (as /proc's do) are still read to their end.
    EXPECT_TRUE(FFileUtil::LoadFileToString("/proc/self/status", Read, 1 << 20, &Error));
    EXPECT_NE(Read.find("Pid:"), std::string::npos);
    EXPECT_EQ(Error, EFileReadError::None);
}

TEST(FileUtil, WholeReadsRefuseFilesAboveTheLimitBeforeReadingThem)
{
    FCoreTestTemp Temp;
    // A sparse 64 GiB file costs no disk; reading it whole would need 64 GiB of memory.
    const std::string Huge = Temp / "plan.json";
    ASSERT_TRUE(FFileUtil::SaveStringToFile(Huge, "{"));
    // Truncating to a greater length extends the file with a hole after the "{". The int64_t
    // matters, because 64 << 30 does not fit in a 32-bit int.
    ASSERT_EQ(truncate(Huge.c_str(), int64_t(64) << 30), 0);
    std::string Read;
    EFileReadError Error = EFileReadError::None;
    EXPECT_FALSE(FFileUtil::LoadFileToString(Huge, Read, 64 << 20, &Error));
    EXPECT_EQ(Error, EFileReadError::TooLarge);
    EXPECT_FALSE(FFileUtil::LoadFileToString(Huge, Read)); // the default limit holds too
    std::vector<uint8_t> Bytes;
    EXPECT_FALSE(FFileUtil::LoadFileToBytes(Huge, Bytes, 64 << 20, &Error));
    EXPECT_EQ(Error, EFileReadError::TooLarge);

    // The limit is inclusive: a file of exactly the limit reads, one byte more does not.
    const std::string Small = Temp / "run.json";
    ASSERT_TRUE(FFileUtil::SaveStringToFile(Small, "0123456789"));
    EXPECT_TRUE(FFileUtil::LoadFileToString(Small, Read, 10, &Error));
    EXPECT_EQ(Read, "0123456789");
    EXPECT_FALSE(FFileUtil::LoadFileToString(Small, Read, 9, &Error));
    EXPECT_EQ(Error, EFileReadError::TooLarge);
    // A file that states no size is cut off one byte past the limit and refused.
    EXPECT_FALSE(FFileUtil::LoadFileToString("/proc/self/status", Read, 8, &Error));
    EXPECT_EQ(Error, EFileReadError::TooLarge);
}

TEST(FileUtil, AtomicSavesKeepTheTargetWholeAndLeaveNothingBehind)
{
    FCoreTestTemp Temp;
    const std::string Target = Temp / "Deep/Folders/settings.ini";
    // Neither Deep nor Folders exists yet; the atomic save creates the missing parents.
    ASSERT_TRUE(FFileUtil::SaveAtomic(Target, "first", 5));
    ASSERT_TRUE(FFileUtil::SaveStringAtomic(Target, "second"));
    std::string Read;
    EXPECT_TRUE(FFileUtil::LoadFileToString(Target, Read));
    EXPECT_EQ(Read, "second");
    EXPECT_EQ(FFileUtil::ListFiles(Temp / "Deep/Folders"), std::vector<std::string>{"settings.ini"})
        << "no temporary file left";
    ASSERT_TRUE(FFileUtil::SaveStringAtomic(Target, ""));
    EXPECT_EQ(FFileUtil::FileSize(Target), 0);

    // A folder in the target's place cannot be replaced: it stays, and nothing is left beside it.
    const std::string Folder = Temp / "taken";
    ASSERT_TRUE(FFileUtil::MakeDirectory(Folder));
    // A file cannot be renamed over a folder, so the save fails at its last step and has to remove
    // its temporary file itself.
    EXPECT_FALSE(FFileUtil::SaveStringAtomic(Folder, "x"));
    EXPECT_TRUE(FFileUtil::DirectoryExists(Folder));
    // ListFiles leaves folders out, so an empty list means that no temporary file stayed next to
    // "taken".
    EXPECT_EQ(FFileUtil::ListFiles(Temp.Get()), std::vector<std::string>{});
    // A file where a folder should be, and names that are no file names.
    ASSERT_TRUE(FFileUtil::SaveStringToFile(Temp / "Blocked", "a file"));
    EXPECT_FALSE(FFileUtil::SaveStringAtomic(Temp / "Blocked/a.ini", "x"));
    EXPECT_FALSE(FFileUtil::SaveStringAtomic("", "x"));
    EXPECT_FALSE(FFileUtil::SaveStringAtomic(Temp / "trailing/", "x"));
    EXPECT_FALSE(FFileUtil::SaveStringAtomic(Temp / "..", "x"));
}

TEST(FileUtil, AtomicSavesOfPiecesWriteThemOneAfterAnother)
{
    FCoreTestTemp Temp;
    const std::string Target = Temp / "Takes/take.bin";
    // The empty second piece adds nothing: "ab", "", "c" and "def" make the six bytes "abcdef".
    ASSERT_TRUE(
        FFileUtil::SaveAtomic(Target, std::vector<std::vector<uint8_t>>{{'a', 'b'}, {}, {'c'}, {'d', 'e', 'f'}}));
    std::string Read;
    EXPECT_TRUE(FFileUtil::LoadFileToString(Target, Read));
    EXPECT_EQ(Read, "abcdef");
    // No pieces at all is a valid save of an empty file, not an error.
    ASSERT_TRUE(FFileUtil::SaveAtomic(Target, std::vector<std::vector<uint8_t>>{}));
    EXPECT_EQ(FFileUtil::FileSize(Target), 0);
    // Refused as the one-buffer save is: the target stays as it was, nothing is left beside it.
    ASSERT_TRUE(FFileUtil::SaveStringAtomic(Target, "kept"));
    EXPECT_FALSE(FFileUtil::SaveAtomic(Temp / "Takes/", std::vector<std::vector<uint8_t>>{{'x'}}));
    EXPECT_TRUE(FFileUtil::LoadFileToString(Target, Read));
    EXPECT_EQ(Read, "kept");
    EXPECT_EQ(FFileUtil::ListFiles(Temp / "Takes"), std::vector<std::string>{"take.bin"});
}

TEST(FileUtil, AtomicSavesNeverWriteThroughASymlink)
{
    FCoreTestTemp Temp;
    const std::string Victim = Temp / "victim.txt";
    ASSERT_TRUE(FFileUtil::SaveStringToFile(Victim, "precious"));
    const std::string Target = Temp / "profile.json";
    // Links planted at the temporary name older saves used, and at the target itself.
    ASSERT_EQ(symlink(Victim.c_str(), (Target + ".tmp").c_str()), 0);
    ASSERT_TRUE(FFileUtil::SaveStringAtomic(Target, "saved"));
    ASSERT_EQ(unlink(Target.c_str()), 0);
    // Now the target itself is the link. Renaming a finished file over it replaces the link,
    // whereas opening the target for writing would reach the victim.
    ASSERT_EQ(symlink(Victim.c_str(), Target.c_str()), 0);
    ASSERT_TRUE(FFileUtil::SaveStringAtomic(Target, "saved again"));

    std::string Read;
    ASSERT_TRUE(FFileUtil::LoadFileToString(Victim, Read));
    EXPECT_EQ(Read, "precious");
    struct stat Info;
    // lstat looks at the link itself; stat would follow it and report a regular file even if the
    // link were still there.
    ASSERT_EQ(lstat(Target.c_str(), &Info), 0);
    EXPECT_TRUE(S_ISREG(Info.st_mode)) << "the link itself is replaced";
    ASSERT_TRUE(FFileUtil::LoadFileToString(Target, Read));
    EXPECT_EQ(Read, "saved again");
}

TEST(FileUtil, AtomicSavesFitTheTemporaryNameUnderTheNameLimit)
{
    FCoreTestTemp Temp;
    // Linux file systems commonly allow 255 bytes in a name. A suffix such as ".tmp-0123456789ab"
    // takes 17, so a name of 200 still has room while 250 would come to 267 and has to be
    // shortened for the temporary file.
    for (const size_t Length : {size_t(200), size_t(250), size_t(255)})
    {
        const std::string Name(Length, 'n');
        ASSERT_TRUE(FFileUtil::SaveStringAtomic(Temp / Name, "long")) << Length;
        std::string Read;
        EXPECT_TRUE(FFileUtil::LoadFileToString(Temp / Name, Read));
        EXPECT_EQ(Read, "long");
    }
    // Cut on a character boundary: a name of two-byte characters still fits and saves.
    std::string Wide;
    // Stops at 254 bytes, which is 127 characters of two bytes, so a cut at an odd offset would
    // split one.
    while (Wide.size() < 254)
        Wide += "\xC3\xA9";
    ASSERT_TRUE(FFileUtil::SaveStringAtomic(Temp / Wide, "wide"));
    // The three names of the loop and the wide one; a leftover temporary file would raise the
    // count.
    EXPECT_EQ(FFileUtil::ListFiles(Temp.Get()).size(), 4u);
}

TEST(FileUtil, AtomicSavesGiveTheModeAsked)
{
    FCoreTestTemp Temp;
    // A fixed umask makes the expected modes independent of who runs the tests: 0666 without the
    // 022 bits is 0644, while 0600 loses nothing. It applies to the whole process and is therefore
    // put back after the saves.
    const mode_t Old = umask(022);
    ASSERT_TRUE(FFileUtil::SaveStringAtomic(Temp / "keys.dat", "secret", 0600));
    ASSERT_TRUE(FFileUtil::SaveStringAtomic(Temp / "film.json", "open"));
    umask(Old);
    struct stat Info;
    ASSERT_EQ(stat((Temp / "keys.dat").c_str(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((Temp / "film.json").c_str(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 0777, 0644u);
}

namespace
{
// Sets a file's times an hour back, before any process of the test started.
void MakeOld(const std::string& Path)
{
    // utimensat takes the access time first and the modification time second. With
    // AT_SYMLINK_NOFOLLOW a link gets the old times itself, not the file it points to.
    struct timespec Times[2];
    clock_gettime(CLOCK_REALTIME, &Times[0]);
    Times[0].tv_sec -= 3600;
    Times[1] = Times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, Path.c_str(), Times, AT_SYMLINK_NOFOLLOW), 0) << Path;
}
} // namespace

TEST(FileUtil, TheFirstSaveIntoAFolderSweepsWhatKilledSavesLeft)
{
    FCoreTestTemp Temp;
    const std::string Dir = Temp / "Runs";
    ASSERT_TRUE(FFileUtil::MakeDirectory(Dir));
    struct FCase
    {
        const char* Name;
        bool bOld;
        bool bSwept;
    };
    // A name is swept if something precedes ".tmp-" or ".rbltmp-" and exactly twelve lowercase hex
    // digits end it. The rows that break this pattern are old as well, so it must be the name that
    // spares them, and the fresh fourth row is spared by its age alone.
    const FCase Cases[] = {
        {"run.json.tmp-0123456789ab", true, true},
        {"take.rbltake.tmp-a0b1c2d3e4f5", true, true},
        {"film.json.rbltmp-00ff00ff00ff", true, true},
        {"run.json.tmp-fedcba987654", false, false}, // written since this process started
        {"run.json.tmp-0123456789a", true, false},   // not the writer's naming
        {"run.json.tmp-0123456789AB", true, false},
        {"notes.tmp-0123456789ab.txt", true, false},
        {".tmp-0123456789ab", true, false},
        {"run.json", true, false},
    };
    for (const FCase& C : Cases)
    {
        ASSERT_TRUE(FFileUtil::SaveStringToFile(Dir + "/" + C.Name, "left"));
        if (C.bOld)
            MakeOld(Dir + "/" + C.Name);
    }
    // One a live writer holds, a link of the naming (to a file outside) and a folder of it.
    const std::string Held = Dir + "/profile.json.tmp-aaaaaaaaaaaa";
    ASSERT_TRUE(FFileUtil::SaveStringToFile(Held, "held"));
    MakeOld(Held);
    const int HeldFd = open(Held.c_str(), O_RDONLY);
    ASSERT_GE(HeldFd, 0);
    // Stands in for a writer still at work. A flock belongs to the open file description, so it
    // also blocks a sweep in this same process that opens the file anew; HeldFd must stay open
    // until the checks are done.
    ASSERT_EQ(flock(HeldFd, LOCK_EX), 0);
    ASSERT_TRUE(FFileUtil::SaveStringToFile(Temp / "outside.txt", "outside"));
    ASSERT_EQ(symlink((Temp / "outside.txt").c_str(), (Dir + "/x.tmp-bbbbbbbbbbbb").c_str()), 0);
    MakeOld(Dir + "/x.tmp-bbbbbbbbbbbb");
    ASSERT_TRUE(FFileUtil::MakeDirectory(Dir + "/y.tmp-cccccccccccc"));

    // The first atomic save into this folder, and so the one that sweeps. The files above were
    // made with plain saves, which must not use up that single sweep.
    ASSERT_TRUE(FFileUtil::SaveStringAtomic(Dir + "/latest.json", "{}"));
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(FFileUtil::FileExists(Dir + "/" + C.Name), !C.bSwept) << C.Name;
    }
    EXPECT_TRUE(FFileUtil::FileExists(Held));
    EXPECT_TRUE(FFileUtil::FileExists(Temp / "outside.txt"));
    struct stat Info;
    // Checks the link itself, apart from the file it points to, which was checked above.
    EXPECT_EQ(lstat((Dir + "/x.tmp-bbbbbbbbbbbb").c_str(), &Info), 0);
    EXPECT_TRUE(FFileUtil::DirectoryExists(Dir + "/y.tmp-cccccccccccc"));
    close(HeldFd);

    // Once per folder: later saves of this process leave what a sweep would take.
    ASSERT_TRUE(FFileUtil::SaveStringToFile(Dir + "/again.tmp-0123456789ab", "left"));
    MakeOld(Dir + "/again.tmp-0123456789ab");
    ASSERT_TRUE(FFileUtil::SaveStringAtomic(Dir + "/latest.json", "{}"));
    EXPECT_TRUE(FFileUtil::FileExists(Dir + "/again.tmp-0123456789ab"));
}

TEST(FileUtil, SavesKilledMidWriteLeaveNothingOnceTheNextProcessSaves)
{
    FCoreTestTemp Temp;
    const std::string Target = Temp / "Takes/take.rbltake";
    ASSERT_TRUE(FFileUtil::MakeDirectory(Temp / "Takes"));
    // 4 MiB make each save long enough for a kill to land in the middle of it.
    const std::string Payload(4 << 20, 't');
    auto TempFiles = [&]
    {
        size_t Count = 0;
        for (const std::string& Name : FFileUtil::ListFiles(Temp / "Takes"))
            Count += Name.find(".tmp-") != std::string::npos;
        return Count;
    };
    // Writers killed 0 to 7 ms after they start saving, until one dies inside a save (each new
    // writer sweeps what the one before it left: it started after that one was killed).
    for (int Kill = 0; Kill < 200 && TempFiles() == 0; ++Kill)
    {
        // Through this pipe the child reports that it is running, so the delay before the kill
        // counts from there and not from the fork.
        int Ready[2];
        ASSERT_EQ(pipe(Ready), 0);
        const pid_t Writer = fork();
        ASSERT_GE(Writer, 0);
        if (Writer == 0)
        {
            close(Ready[0]);
            const char Byte = 1;
            // The child must leave through _exit, or it would go on with the test program and
            // flush output buffers copied from the parent.
            if (write(Ready[1], &Byte, 1) != 1)
                _exit(1);
            for (;;)
                FFileUtil::SaveAtomic(Target, Payload.data(), Payload.size());
        }
        // Without its own write end open, the parent's read returns 0 if the child dies early, and
        // the test fails instead of waiting for ever.
        close(Ready[1]);
        char Byte = 0;
        ASSERT_EQ(read(Ready[0], &Byte, 1), 1);
        close(Ready[0]);
        // The delay walks through 0 to 7 ms, so attempt 10 waits 2 ms, and the kills fall at
        // different points of a save.
        std::this_thread::sleep_for(std::chrono::milliseconds(Kill % 8));
        kill(Writer, SIGKILL);
        int Status = 0;
        // Waiting for the child makes sure it is gone, along with any lock it held, before the
        // next writer starts.
        ASSERT_EQ(waitpid(Writer, &Status, 0), Writer);
    }
    ASSERT_GT(TempFiles(), 0u) << "no writer died inside a save";
    // The next game: a process started after the kills (its start is counted in clock ticks).
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The parent has made no atomic save into Takes itself, so the child inherits no record of a
    // finished sweep and its first save has to do one.
    const pid_t Next = fork();
    ASSERT_GE(Next, 0);
    if (Next == 0)
        _exit(FFileUtil::SaveStringAtomic(Target, "next") ? 0 : 1);
    int Status = 0;
    ASSERT_EQ(waitpid(Next, &Status, 0), Next);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    EXPECT_EQ(TempFiles(), 0u);
    EXPECT_EQ(FFileUtil::ListFiles(Temp / "Takes"), std::vector<std::string>{"take.rbltake"});
}

TEST(FileUtil, DamagedFilesAreKeptAsideUnderAFreshName)
{
    FCoreTestTemp Temp;
    const std::string Path = Temp / "profile.json";
    ASSERT_TRUE(FFileUtil::SaveStringToFile(Path, "{\"points\": 5}x"));
    const std::string First = FFileUtil::KeepAside(Path);
    ASSERT_FALSE(First.empty());
    EXPECT_EQ(First.rfind(Path + ".damaged-", 0), 0u) << First;
    // Only the length of the stamp is compared, as its digits depend on the clock: 9 characters
    // for ".damaged-" and 15 for the date and time.
    EXPECT_EQ(First.size(), Path.size() + std::string(".damaged-YYYYMMDD_HHMMSS").size()) << First;
    EXPECT_FALSE(FFileUtil::Exists(Path));
    std::string Read;
    ASSERT_TRUE(FFileUtil::LoadFileToString(First, Read));
    EXPECT_EQ(Read, "{\"points\": 5}x");

    // A second copy in the same second gets its own name; the first is never replaced.
    ASSERT_TRUE(FFileUtil::SaveStringToFile(Path, "second"));
    const std::string Second = FFileUtil::KeepAside(Path);
    ASSERT_FALSE(Second.empty());
    EXPECT_NE(Second, First);
    ASSERT_TRUE(FFileUtil::LoadFileToString(First, Read));
    EXPECT_EQ(Read, "{\"points\": 5}x");

    // KeepAside moves the file and does not copy it, so a further call finds nothing at the path
    // and returns an empty string.
    EXPECT_EQ(FFileUtil::KeepAside(Path), "") << "nothing left to keep";
    EXPECT_EQ(FFileUtil::KeepAside(Temp.Get()), "") << "folders stay";
}

namespace
{
// The replace-over-read-only steps; returns the first failed step's number, 0 when all hold.
int ReplaceReadOnlySteps(const std::string& Dir)
{
    // The steps share the folder and run in order, each one relying on the files the step before
    // it left. They return numbers instead of using test macros because they may run in a child
    // whose exit status is all the parent sees.
    const std::string Target = Dir + "/run.json";
    const std::string Temp = Dir + "/run.json.tmp";
    std::string Read;
    if (!FFileUtil::SaveStringToFile(Target, "old") || chmod(Target.c_str(), 0444) != 0)
        return 1;
    if (!FFileUtil::SaveStringToFile(Temp, "new"))
        return 2;
    // The refused move must leave the source in place, as the next step moves it again.
    if (FFileUtil::Move(Temp, Target, /*bReplace=*/false))
        return 3;
    // On Linux a rename needs write access to the folder, not to the file it replaces, so the 0444
    // mode is no obstacle.
    if (!FFileUtil::Move(Temp, Target, /*bReplace=*/true))
        return 4;
    if (!FFileUtil::LoadFileToString(Target, Read) || Read != "new" || FFileUtil::FileExists(Temp))
        return 5;
    if (FFileUtil::Move(Dir + "/gone.tmp", Target))
        return 6;
    // Copy over a read-only target as well; the source stays.
    if (chmod(Target.c_str(), 0444) != 0 || !FFileUtil::SaveStringToFile(Dir + "/src.txt", "copied"))
        return 7;
    if (FFileUtil::Copy(Dir + "/src.txt", Target, /*bReplace=*/false))
        return 8;
    if (!FFileUtil::Copy(Dir + "/src.txt", Target))
        return 9;
    if (!FFileUtil::LoadFileToString(Target, Read) || Read != "copied" || !FFileUtil::FileExists(Dir + "/src.txt"))
        return 10;
    // The exact list also shows that neither the move nor the copies left a helper file behind.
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
        // The group has to change first: once the user id is no longer root, the process may not
        // set its group any more. The status 100 lies above the step numbers, so it cannot be
        // mistaken for a failed step.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(100);
        _exit(ReplaceReadOnlySteps(Temp.Get()));
    }
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    // A child ended by a signal has no exit status to compare, so this is checked first.
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0);
}

TEST(FileUtil, TreesAndSortedListings)
{
    FCoreTestTemp Temp;
    const std::string Root = Temp / "Saved/Cinema/Jobs";
    EXPECT_TRUE(FFileUtil::MakeDirectory(Root));
    EXPECT_TRUE(FFileUtil::MakeDirectory(Root)); // already there
    // Created out of order, so that a listing in creation order would fail the sorted check below.
    for (const char* Dir : {"20260518_142233_B", "20260101_000000_A", "20261231_235959_C"})
        EXPECT_TRUE(FFileUtil::MakeDirectory(Root + "/" + Dir));
    for (const char* File : {"b.PNG", "a.png", "c.mp4", "noext"})
        EXPECT_TRUE(FFileUtil::SaveStringToFile(Root + "/" + File, "x"));

    EXPECT_EQ(FFileUtil::ListDirectories(Root),
              (std::vector<std::string>{"20260101_000000_A", "20260518_142233_B", "20261231_235959_C"}));
    EXPECT_EQ(FFileUtil::ListFiles(Root), (std::vector<std::string>{"a.png", "b.PNG", "c.mp4", "noext"}));
    // The filter ignores case, so "b.PNG" matches, and it works with or without the leading dot.
    EXPECT_EQ(FFileUtil::ListFiles(Root, ".png"), (std::vector<std::string>{"a.png", "b.PNG"}));
    EXPECT_EQ(FFileUtil::ListFiles(Root, "mp4"), (std::vector<std::string>{"c.mp4"}));
    EXPECT_TRUE(FFileUtil::ListFiles(Temp / "missing").empty());

    EXPECT_FALSE(FFileUtil::DeleteDirectory(Temp / "Saved", /*bTree=*/false)); // not empty
    EXPECT_TRUE(FFileUtil::DeleteDirectory(Temp / "Saved"));
    EXPECT_FALSE(FFileUtil::DirectoryExists(Temp / "Saved"));
    // Deleting what is already gone succeeds, because the call is judged by the end state.
    EXPECT_TRUE(FFileUtil::DeleteDirectory(Temp / "Saved")); // already gone
}
