/*
 * Runs real shell commands and small system programs through FChildProcess and checks what the
 * parent sees: output, exit codes, time-outs, input pipes, program lookup, environment and
 * ownership. The usual order is Launch, then Wait or Kill, then GetReturnCode and GetOutput; Run
 * covers it in one call. Gate files and polling with deadlines steer the timing where a child must
 * still be running, and /proc shows whether a process is really gone. Tests that change state of
 * the whole process, such as PATH, the current folder or a signal handler, put it back for the
 * tests after them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Core/ChildProcess.h"
#include "Core/FileUtil.h"
#include "Core/PlatformTime.h"
#include "Core/StringUtil.h"
#include "Support/CoreTestTemp.h"

namespace
{
bool ProcessAlive(int Pid)
{
    // Signal 0 delivers nothing; kill only reports whether the process could be signalled.
    if (kill(Pid, 0) != 0)
        return false;
    // A zombie (exited, waiting for its parent) counts as gone.
    std::string Stat;
    if (!FFileUtil::LoadFileToString("/proc/" + std::to_string(Pid) + "/stat", Stat))
        return false;
    // The state letter follows the program name, which stands in parentheses and may itself
    // contain spaces or a closing parenthesis, so the last one is searched for. In "123 (sh) Z 1"
    // it is at index 7 and the state at 9. A line too short to hold a state counts as alive.
    const size_t Close = Stat.rfind(')');
    return Close == std::string::npos || Close + 2 >= Stat.size() || Stat[Close + 2] != 'Z';
}

// Live processes with an argument containing the given text.
std::vector<int> LivePidsWithArgument(const std::string& Text)
{
    std::vector<int> Found;
    for (const auto& Entry : std::filesystem::directory_iterator("/proc"))
    {
        const std::string Name = Entry.path().filename().string();
        // Process folders have names made of digits only; the rest of /proc is passed over, which
        // also keeps std::stoi from throwing on a name such as "self".
        if (Name.empty() || Name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string CommandLine;
        // A process may end between the listing and this read, so a failed read is skipped and not
        // reported.
        if (!FFileUtil::LoadFileToString(Entry.path().string() + "/cmdline", CommandLine))
            continue;
        const int Pid = std::stoi(Name);
        // Arguments in cmdline are separated by zero bytes, which std::string::find passes over,
        // so the text is found in whichever argument holds it. The state is looked at last, to
        // drop a process that has ended since.
        if (CommandLine.find(Text) != std::string::npos && Pid != getpid() && ProcessAlive(Pid))
            Found.push_back(Pid);
    }
    return Found;
}

// Writes a shell script that can be launched by its path: the first line names the interpreter and
// the mode makes it executable. Returns that path.
std::string WriteScript(const FCoreTestTemp& Temp, const char* Name, const std::string& Body)
{
    const std::string Path = Temp / Name;
    FFileUtil::SaveStringToFile(Path, "#!/bin/sh\n" + Body);
    chmod(Path.c_str(), 0755);
    return Path;
}
} // namespace

TEST(ChildProcess, CapturesOutputAndExitCode)
{
    FChildProcessParams Params;
    Params.Program = "sh";
    // With sh -c, the first argument after the script becomes $0 and the rest become "$@", so the
    // extra "sh" is not printed. printf repeats its format for each remaining argument, and the
    // bar after each one shows where it ended. One line goes to standard error to show that both
    // streams land in the same output, in order.
    Params.Args = {"-c", "echo out; echo err 1>&2; printf '%s|' \"$@\"; exit 3", "sh", "two words", "a;b", "$HOME"};
    int32_t Code = -1;
    std::string Output;
    ASSERT_TRUE(FChildProcess::Run(Params, 10.0, Code, &Output));
    EXPECT_EQ(Code, 3);
    // Arguments arrive as they were given: no shell splits or expands them.
    EXPECT_EQ(Output, "out\nerr\ntwo words|a;b|$HOME|");
}

TEST(ChildProcess, WorkingFolderAndNullOutput)
{
    FCoreTestTemp Temp;
    FChildProcessParams Params;
    Params.Program = "/bin/sh";
    Params.Args = {"-c", "pwd; echo hi > made.txt"};
    Params.WorkingDirectory = Temp.Get();
    int32_t Code = -1;
    std::string Output;
    ASSERT_TRUE(FChildProcess::Run(Params, 10.0, Code, &Output));
    EXPECT_EQ(Code, 0);
    // pwd ends its line with a newline, which has to go before the comparison.
    EXPECT_EQ(FStringUtil::Trim(Output), Temp.Get());
    EXPECT_TRUE(FFileUtil::FileExists(Temp / "made.txt"));

    Params.bCaptureOutput = false;
    // Output still holds the folder name from the first run, so the empty result shows that Run
    // overwrites it even when nothing is captured.
    ASSERT_TRUE(FChildProcess::Run(Params, 10.0, Code, &Output));
    EXPECT_EQ(Output, "");

    Params.WorkingDirectory = Temp / "missing";
    FChildProcess Process;
    // A folder that cannot be entered must fail the launch itself, not show up later as an exit
    // code of the child.
    EXPECT_FALSE(Process.Launch(Params));
    EXPECT_FALSE(Process.GetError().empty());
}

TEST(ChildProcess, MissingProgramIsAClearFailure)
{
    EXPECT_EQ(FChildProcess::FindProgram("rbl-no-such-program-x"), "");
    EXPECT_EQ(FChildProcess::FindProgram(""), "");
    EXPECT_FALSE(FChildProcess::FindProgram("sh").empty());

    // A bare name goes through the search path, a name with a slash does not, and an empty one
    // names nothing; the three must fail in the same way.
    for (const char* Program : {"rbl-no-such-program-x", "/no/such/dir/prog", ""})
    {
        FChildProcessParams Params;
        Params.Program = Program;
        FChildProcess Process;
        EXPECT_FALSE(Process.Launch(Params)) << Program;
        EXPECT_FALSE(Process.IsValid());
        EXPECT_NE(Process.GetError().find("not found"), std::string::npos) << Process.GetError();
        EXPECT_FALSE(Process.IsRunning());
        int32_t Code = 0;
        // On an object without a process the queries answer false, and Wait does so too, because
        // no end was ever seen.
        EXPECT_FALSE(Process.GetReturnCode(Code));
        EXPECT_FALSE(Process.Wait(0.1));
        Process.Kill(); // harmless
    }
    // A file that is there but not executable.
    FCoreTestTemp Temp;
    FFileUtil::SaveStringToFile(Temp / "plain.txt", "data");
    FChildProcessParams Params;
    Params.Program = Temp / "plain.txt";
    FChildProcess Process;
    EXPECT_FALSE(Process.Launch(Params));
}

TEST(ChildProcess, KillEndsTheWholeGroup)
{
    FCoreTestTemp Temp;
    // The script starts a grandchild, reports its pid, then both wait.
    const std::string Script = WriteScript(Temp, "fork.sh", "sleep 30 &\necho $!\nwait\n");
    FChildProcessParams Params;
    Params.Program = Script;
    FChildProcess Process;
    ASSERT_TRUE(Process.Launch(Params)) << Process.GetError();
    const int ChildPid = Process.GetPid();

    // Poll until the grandchild's pid has been printed.
    const double Deadline = FPlatformTime::Seconds() + 10.0;
    // The newline is waited for, not just some output, so that the pid is not read half-printed.
    while (Process.GetOutput().find('\n') == std::string::npos && FPlatformTime::Seconds() < Deadline)
    {
        // The script stays in its final wait until the sleep ends, so it has to be running on each
        // round.
        EXPECT_TRUE(Process.IsRunning());
        FPlatformTime::Sleep(0.005);
    }
    int32_t GrandchildPid = 0;
    // The output still carries the newline, as in "12345\n", and the parser has to accept it.
    ASSERT_TRUE(FStringUtil::ParseInt32(Process.GetOutput(), GrandchildPid)) << Process.GetOutput();
    EXPECT_TRUE(ProcessAlive(ChildPid));
    // Both must be alive here, or the checks after Kill would pass without proving anything.
    EXPECT_TRUE(ProcessAlive(GrandchildPid));
    EXPECT_FALSE(Process.Wait(0.05)); // times out while they run

    Process.Kill();
    EXPECT_FALSE(Process.IsRunning());
    int32_t Code = 0;
    ASSERT_TRUE(Process.GetReturnCode(Code));
    // Death by a signal is reported as 128 plus its number: SIGKILL is 9, so 137.
    EXPECT_EQ(Code, 128 + SIGKILL);
    // No polling for the direct child: its return code is already known, so it has been reaped by
    // now.
    EXPECT_FALSE(ProcessAlive(ChildPid));
    // The grandchild is re-parented and reaped by the system; give it a moment.
    const double GoneBy = FPlatformTime::Seconds() + 5.0;
    while (ProcessAlive(GrandchildPid) && FPlatformTime::Seconds() < GoneBy)
        FPlatformTime::Sleep(0.01);
    EXPECT_FALSE(ProcessAlive(GrandchildPid));
}

TEST(ChildProcess, RunTimesOutAndKills)
{
    // The child sleeps far longer than the time-out. Its sleep length is unique to this run,
    // so whether the time-out came before or after the shell's exec, the child is found by it.
    const std::string Token = "600." + std::to_string(getpid());
    FChildProcessParams Params;
    Params.Program = "sh";
    // exec replaces the shell with sleep, so there is one process to kill and no grandchild left
    // behind.
    Params.Args = {"-c", "exec sleep " + Token};
    int32_t Code = 0;
    EXPECT_FALSE(FChildProcess::Run(Params, 0.2, Code));
    // Checked at once and without polling: Run has to kill and reap the child before it returns.
    EXPECT_TRUE(LivePidsWithArgument(Token).empty()) << "Run returned with the child still running";
}

TEST(ChildProcess, InputPipeCarriesMoreThanItsBufferAndEndsWithEndOfFile)
{
    // More than a pipe holds, so the writes must wait for the reader; the child sees end of file
    // once the input is closed, and its output is read meanwhile.
    std::string Sent(3u << 20, '\0');
    // The repeating alphabet only fills the 3 MiB (3145728 bytes); the child counts bytes and does
    // not compare them.
    for (size_t Index = 0; Index < Sent.size(); ++Index)
        Sent[Index] = static_cast<char>('a' + Index % 26);
    FChildProcessParams Params;
    Params.Program = "sh";
    Params.Args = {"-c", "wc -c; echo done"};
    Params.bPipeInput = true;
    FChildProcess Process;
    ASSERT_TRUE(Process.Launch(Params)) << Process.GetError();
    // Two writes of half the data each show that the pipe stays open and usable between calls.
    EXPECT_TRUE(Process.WriteInput(Sent.data(), Sent.size() / 2, 10.0));
    EXPECT_TRUE(Process.WriteInput(Sent.data() + Sent.size() / 2, Sent.size() - Sent.size() / 2, 10.0));
    // wc prints its count only at end of file, so without this call the wait below would time out.
    Process.CloseInput();
    ASSERT_TRUE(Process.Wait(10.0));
    // Some versions of wc pad the count with leading spaces, hence the trim at the start. The
    // expected text is "3145728\ndone".
    EXPECT_EQ(FStringUtil::TrimStart(FStringUtil::TrimEnd(Process.GetOutput())),
              std::to_string(Sent.size()) + "\ndone");
}

// Writing to a pipe without a reader raises SIGPIPE, whose default action ends the process.
// Reaching the checks after the write therefore already shows that the signal did not take the
// test program down.
TEST(ChildProcess, WritingToAChildThatStoppedReadingFailsWithoutEndingUs)
{
    const std::vector<char> Block(1u << 20, 'x');
    struct FCase
    {
        const char* Script;
        double Timeout;
    } const Cases[] = {
        {"head -c 10 > /dev/null; exit 4", 10.0}, // reads a little, then exits: a broken pipe
        {"exec sleep 30", 0.3},                   // never reads: the write times out
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Script);
        FChildProcessParams Params;
        Params.Program = "sh";
        Params.Args = {"-c", Case.Script};
        Params.bPipeInput = true;
        FChildProcess Process;
        ASSERT_TRUE(Process.Launch(Params)) << Process.GetError();
        bool bAllWritten = true;
        // An early write may succeed while the pipe still has room, so up to 8 rounds of 1 MiB are
        // tried and the loop stops at the first failure.
        for (int32_t Round = 0; Round < 8 && bAllWritten; ++Round)
            bAllWritten = Process.WriteInput(Block.data(), Block.size(), Case.Timeout);
        EXPECT_FALSE(bAllWritten);
        // Even a single byte is refused now: part of the earlier block may have gone through, and
        // continuing would leave a gap in what the child reads.
        EXPECT_FALSE(Process.WriteInput(Block.data(), 1, Case.Timeout)) << "a failed input stays failed";
        // Ends the second case at once instead of after its 30 seconds of sleep.
        Process.Kill();
    }
    FChildProcess NoPipe;
    FChildProcessParams Params;
    Params.Program = "true";
    ASSERT_TRUE(NoPipe.Launch(Params));
    EXPECT_FALSE(NoPipe.WriteInput(Block.data(), 1, 1.0)) << "no input pipe was asked for";
    NoPipe.Wait(10.0);
}

TEST(ChildProcess, ExitCodesAndSignalsAsTheShellReportsThem)
{
    // Each script ends the shell in one way and names the code expected for it. $$ is the shell's
    // own pid, so it signals itself: SIGHUP is 1 and gives 129, SIGTERM is 15 and gives 143.
    struct FCase
    {
        const char* Script;
        int32_t Code;
    } const Cases[] = {
        {"exit 0", 0},
        {"exit 1", 1},
        {"exit 255", 255},
        {"kill -HUP $$", 128 + SIGHUP},
        {"kill -TERM $$", 128 + SIGTERM},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Script);
        FChildProcessParams Params;
        Params.Program = "sh";
        Params.Args = {"-c", Case.Script};
        FChildProcess Process;
        ASSERT_TRUE(Process.Launch(Params)) << Process.GetError();
        // A start value that matches none of the expected codes, so a call that leaves it
        // untouched cannot pass.
        int32_t Code = -7;
        // This holds even if the child has already exited: the code appears only once a call such
        // as Wait has noticed the end.
        EXPECT_FALSE(Process.GetReturnCode(Code)) << "no code before the end is seen";
        ASSERT_TRUE(Process.Wait(10.0));
        ASSERT_TRUE(Process.GetReturnCode(Code));
        EXPECT_EQ(Code, Case.Code);
        EXPECT_FALSE(Process.IsRunning());
    }
}

TEST(ChildProcess, AZeroWaitOnlyLooksAndANegativeOneWaitsForTheEnd)
{
    FCoreTestTemp Temp;
    // The child cannot end before this file exists, so the checks made while it runs do not depend
    // on the speed of the machine.
    const std::string Gate = Temp / "gate";
    FChildProcessParams Params;
    Params.Program = "sh";
    // Runs until the test makes the gate file, then exits 6.
    Params.Args = {"-c", "while [ ! -e '" + Gate + "' ]; do sleep 0.01; done; exit 6"};
    FChildProcess Process;
    ASSERT_TRUE(Process.Launch(Params)) << Process.GetError();
    // A zero time-out returns at once with false, since the gate is still closed.
    EXPECT_FALSE(Process.Wait(0.0));
    EXPECT_TRUE(Process.IsRunning());
    int32_t Code = 0;
    EXPECT_FALSE(Process.GetReturnCode(Code));
    FFileUtil::SaveStringToFile(Gate, "open");
    // Any negative time-out would do; it has no deadline, so the gate must be opened first or this
    // would never return.
    ASSERT_TRUE(Process.Wait(-1.0));
    ASSERT_TRUE(Process.GetReturnCode(Code));
    EXPECT_EQ(Code, 6);
    // Once it has ended, a zero wait says so.
    EXPECT_TRUE(Process.Wait(0.0));
}

TEST(ChildProcess, CapturedOutputStopsAt64MiBWhileTheChildRunsOn)
{
    // The child writes past the cap and then exits 5: it is never blocked on a full pipe.
    FChildProcessParams Params;
    Params.Program = "sh";
    // 70000000 bytes are 2891136 more than the 64 MiB (67108864) that are kept. The rest must
    // still be read and dropped, or the child would block and never reach its exit.
    Params.Args = {"-c", "head -c 70000000 /dev/zero; echo end; exit 5"};
    int32_t Code = -1;
    std::string Output;
    ASSERT_TRUE(FChildProcess::Run(Params, 60.0, Code, &Output));
    EXPECT_EQ(Code, 5);
    EXPECT_EQ(Output.size(), size_t(64) << 20);
    // Only the leading zero bytes are kept; the word "end", printed after the cap was reached,
    // must not appear.
    EXPECT_EQ(Output.find_first_not_of('\0'), std::string::npos);
}

TEST(ChildProcess, TheSearchPathTakesOnlyAbsoluteFoldersOfExecutableFiles)
{
    FCoreTestTemp Temp;
    const std::string Name = "rbl-path-probe-" + std::to_string(getpid());
    for (const char* Folder : {"first", "second", "rel", "dir"})
        ASSERT_TRUE(FFileUtil::MakeDirectory(Temp / Folder, true));
    // "first" holds a plain file of the name, "dir" a folder of it; "second" and "rel" the program.
    FFileUtil::SaveStringToFile(Temp / "first/" + Name, "not a program");
    // Folders normally carry the execute bit too, so a lookup that tested only for that permission
    // would take this one for the program.
    ASSERT_TRUE(FFileUtil::MakeDirectory(Temp / "dir/" + Name, true));
    for (const char* Folder : {"second", "rel"})
    {
        const std::string Path = Temp / (std::string(Folder) + "/" + Name);
        FFileUtil::SaveStringToFile(Path, "#!/bin/sh\nexit 0\n");
        chmod(Path.c_str(), 0755);
    }
    // A copy in Temp itself gives "." and the empty entries something to find if they were ever
    // searched.
    FFileUtil::SaveStringToFile(Temp / Name, "#!/bin/sh\nexit 0\n");
    chmod((Temp / Name).c_str(), 0755);

    // Relative entries and empty ones (the current folder) are searched from Temp.
    char OldFolder[4096];
    ASSERT_NE(getcwd(OldFolder, sizeof(OldFolder)), nullptr);
    // From here on "rel" and "." lead to real executables, so an empty result means that the entry
    // was refused and not merely absent.
    ASSERT_EQ(chdir(Temp.Get().c_str()), 0);
    struct FCase
    {
        std::string Path;
        std::string Found;
    } const Cases[] = {
        {Temp / "second", Temp / "second/" + Name},
        {Temp / "first:" + Temp / "second", Temp / "second/" + Name},
        {Temp / "dir:" + Temp / "second", Temp / "second/" + Name},
        {Temp / "first", ""},
        {"rel", ""},
        {"rel:.", ""},
        {"::" + Temp / "first" + ":", ""},
        {Temp / "first:rel:" + Temp / "second", Temp / "second/" + Name},
    };
    // Where a usable absolute folder follows an unusable entry, the search has to go on to it;
    // otherwise the result is the empty string.
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Path);
        const FScopedEnv Path("PATH", Case.Path);
        EXPECT_EQ(FChildProcess::FindProgram(Name), Case.Found);
    }
    // A name with a folder in it is taken as it is.
    EXPECT_EQ(FChildProcess::FindProgram("./" + Name), "./" + Name);
    // The same relative folder that is ignored as a search path entry is accepted when the caller
    // spells it out.
    EXPECT_EQ(FChildProcess::FindProgram("rel/" + Name), "rel/" + Name);
    // Such a name skips the search but not the checks: a file without the execute bit and a folder
    // are still refused.
    EXPECT_EQ(FChildProcess::FindProgram("first/" + Name), "");
    EXPECT_EQ(FChildProcess::FindProgram("dir/" + Name), "");
    // The process must leave Temp's folder again, or later tests would resolve relative paths from
    // there.
    ASSERT_EQ(chdir(OldFolder), 0);
}

TEST(ChildProcess, WithoutAPathTheSystemFoldersAreSearched)
{
    const char* Old = std::getenv("PATH");
    // The text is copied first because the pointer from getenv may no longer be valid once the
    // environment changes. Afterwards Old serves only to tell an unset PATH from an empty one.
    const std::string Kept = Old ? Old : "";
    unsetenv("PATH");
    const std::string Found = FChildProcess::FindProgram("sh");
    if (Old)
        setenv("PATH", Kept.c_str(), 1);
    // Which folder wins depends on the system, so any of the three is accepted. PATH is back in
    // place by now, whatever the outcome.
    EXPECT_TRUE(Found == "/usr/local/bin/sh" || Found == "/usr/bin/sh" || Found == "/bin/sh") << Found;
}

TEST(ChildProcess, AHiddenVariableNeverReachesAChild)
{
    // The pid makes the name unique to this run. The two other variables test that whole names are
    // compared: one extends the hidden name and the other is the beginning of it.
    const std::string Name = "RBL_CHILD_TEST_KEY_" + std::to_string(getpid());
    const FScopedEnv Hidden(Name.c_str(), "hidden-secret");
    const std::string Longer = Name + "_NOT";
    const FScopedEnv Kept(Longer.c_str(), "kept");
    const FScopedEnv Shorter("RBL_CHILD_TEST_KEY", "short");
    FChildProcess::HideEnvironmentVariable(Name);
    FChildProcess::HideEnvironmentVariable(Name); // twice is once
    // An empty name must hide nothing; the variables checked below would otherwise be missing.
    FChildProcess::HideEnvironmentVariable("");
    FChildProcessParams Params;
    Params.Program = "env";
    int32_t Code = -1;
    std::string Output;
    ASSERT_TRUE(FChildProcess::Run(Params, 10.0, Code, &Output));
    EXPECT_EQ(Code, 0);
    EXPECT_EQ(Output.find("hidden-secret"), std::string::npos);
    // The newlines on both sides make this match a complete line of the output of env, not part of
    // a longer one.
    EXPECT_NE(Output.find("\n" + Longer + "=kept\n"), std::string::npos);
    EXPECT_NE(Output.find("\nRBL_CHILD_TEST_KEY=short\n"), std::string::npos);
    EXPECT_NE(Output.find("\nPATH="), std::string::npos) << "the rest of the environment goes as it is";
}

TEST(ChildProcess, OneChildAtATimeAndANewLaunchStartsClean)
{
    FCoreTestTemp Temp;
    const std::string Gate = Temp / "gate";
    FChildProcessParams Params;
    Params.Program = "sh";
    // The gate keeps the first child alive while the second launch is tried.
    Params.Args = {"-c", "echo first; while [ ! -e '" + Gate + "' ]; do sleep 0.01; done; exit 2"};
    FChildProcess Process;
    ASSERT_TRUE(Process.Launch(Params)) << Process.GetError();
    const int32_t FirstPid = Process.GetPid();
    FChildProcessParams Second;
    Second.Program = "true";
    // The refused launch must leave the first child untouched: its pid, its running state and,
    // further down, its output are checked after it.
    EXPECT_FALSE(Process.Launch(Second));
    EXPECT_EQ(Process.GetError(), "a process is already running");
    EXPECT_EQ(Process.GetPid(), FirstPid);
    EXPECT_TRUE(Process.IsRunning());

    FFileUtil::SaveStringToFile(Gate, "open");
    ASSERT_TRUE(Process.Wait(10.0));
    EXPECT_EQ(Process.GetOutput(), "first\n");
    Second.Program = "sh";
    Second.Args = {"-c", "echo second"};
    // The same object can be used again because Wait has seen the first child end. Error text,
    // return code and output all start afresh, so the output is "second\n" and not both lines.
    ASSERT_TRUE(Process.Launch(Second)) << Process.GetError();
    EXPECT_EQ(Process.GetError(), "");
    int32_t Code = -1;
    EXPECT_FALSE(Process.GetReturnCode(Code)) << "the first child's code is gone";
    ASSERT_TRUE(Process.Wait(10.0));
    ASSERT_TRUE(Process.GetReturnCode(Code));
    EXPECT_EQ(Code, 0);
    EXPECT_EQ(Process.GetOutput(), "second\n");
}

TEST(ChildProcess, AMovedChildIsOwnedOnceAndADetachedOneRunsOn)
{
    // The length differs from the 600 used by the time-out test, so the search at the end finds
    // only children started here.
    const std::string Token = "601." + std::to_string(getpid());
    FChildProcessParams Params;
    Params.Program = "sh";
    Params.Args = {"-c", "exec sleep " + Token};
    int32_t MovedPid = 0;
    {
        // The three objects live in one scope so that their destructors run together: only the
        // last holder may act on the process, while the two that were moved from have nothing left
        // to end.
        FChildProcess First;
        ASSERT_TRUE(First.Launch(Params)) << First.GetError();
        MovedPid = First.GetPid();
        FChildProcess Second(std::move(First));
        // Reading a moved-from object is deliberate here: it has to be empty, as if it had never
        // launched anything.
        EXPECT_FALSE(First.IsValid());
        EXPECT_FALSE(First.IsRunning());
        EXPECT_EQ(Second.GetPid(), MovedPid);
        EXPECT_TRUE(Second.IsRunning());
        FChildProcess Third;
        Third = std::move(Second);
        EXPECT_FALSE(Second.IsValid());
        EXPECT_TRUE(Third.IsRunning());
    }
    // The last owner killed it on its way out.
    EXPECT_FALSE(ProcessAlive(MovedPid));

    int32_t DetachedPid = 0;
    {
        FChildProcess Process;
        ASSERT_TRUE(Process.Launch(Params)) << Process.GetError();
        DetachedPid = Process.GetPid();
        // Gives up ownership without ending the process, so the destructor at the end of this
        // scope leaves it running.
        Process.Detach();
        EXPECT_FALSE(Process.IsValid());
        EXPECT_FALSE(Process.IsRunning());
    }
    EXPECT_TRUE(ProcessAlive(DetachedPid));
    kill(DetachedPid, SIGKILL);
    // A detached process is still a child of this one, so it would stay a zombie after the kill
    // until it is waited for.
    waitpid(DetachedPid, nullptr, 0); // nobody else reaps it
    // Both launches used the same token, so this covers the moved child as well as the detached
    // one.
    EXPECT_TRUE(LivePidsWithArgument(Token).empty());
}

namespace
{
// Counts the entries of /proc/self/fd. The listing itself holds a descriptor open, which adds the
// same amount to each call, so two results can be compared but the number is not exact on its own.
int OpenDescriptorCount()
{
    int Count = 0;
    for (const auto& Entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        (void)Entry;
        ++Count;
    }
    return Count;
}
} // namespace

TEST(ChildProcess, NoLaunchLeavesADescriptorOpen)
{
    FCoreTestTemp Temp;
    FFileUtil::SaveStringToFile(Temp / "file", "not a folder");
    // One launch set-up and whether it should start. The failing ones matter most, because pipes
    // may already be open when the launch gives up.
    struct FCase
    {
        const char* What;
        const char* Program;
        bool bCapture;
        bool bPipeInput;
        std::string Folder;
        bool bStarts;
    };
    const FCase Cases[] = {
        {"output captured", "true", true, false, "", true},
        {"output to /dev/null", "true", false, false, "", true},
        {"input piped", "true", false, true, "", true},
        {"both", "true", true, true, "", true},
        {"a missing program", "rbl-no-such-program-x", true, true, "", false},
        {"a missing folder", "true", true, true, Temp / "missing", false},
        {"a file for a folder", "true", true, true, Temp / "file", false},
    };
    // Taken after the temporary folder and file are made, so that only the launches can change the
    // count.
    const int Before = OpenDescriptorCount();
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        FChildProcessParams Params;
        Params.Program = Case.Program;
        Params.bCaptureOutput = Case.bCapture;
        Params.bPipeInput = Case.bPipeInput;
        Params.WorkingDirectory = Case.Folder;
        {
            // The inner scope destroys the object before the descriptors are counted, so pipes
            // that it keeps until its end do not count as leaks.
            FChildProcess Process;
            EXPECT_EQ(Process.Launch(Params), Case.bStarts) << Process.GetError();
            if (Case.bStarts)
                EXPECT_TRUE(Process.Wait(10.0));
            else
                EXPECT_FALSE(Process.GetError().empty());
        }
        EXPECT_EQ(OpenDescriptorCount(), Before);
    }
}

TEST(ChildProcess, AnInputPipeKeepsTheCallersOwnBrokenPipeHandler)
{
    // Static because sa_handler is a plain function pointer: the lambda can only become one
    // without captures. Atomic because a signal may arrive on any thread.
    static std::atomic<int> Caught{0};
    struct sigaction Own = {};
    Own.sa_handler = [](int) { ++Caught; };
    sigemptyset(&Own.sa_mask);
    struct sigaction Old = {};
    ASSERT_EQ(sigaction(SIGPIPE, &Own, &Old), 0);
    FChildProcessParams Params;
    Params.Program = "true";
    Params.bPipeInput = true;
    FChildProcess Process;
    ASSERT_TRUE(Process.Launch(Params)) << Process.GetError();
    struct sigaction Now = {};
    // A null new action changes nothing and only reads the handler now in place. It is read while
    // the input pipe is still open, when a replaced handler would show.
    sigaction(SIGPIPE, nullptr, &Now);
    EXPECT_EQ(Now.sa_handler, Own.sa_handler);
    ASSERT_TRUE(Process.Wait(10.0));
    // Puts back the earlier handler, as signal actions belong to the whole process and would
    // otherwise stay set for later tests.
    sigaction(SIGPIPE, &Old, nullptr);
}

TEST(ChildProcess, AChildReapedElsewhereStillEnds)
{
    // With SIGCHLD ignored the system reaps children itself: the wait still ends, with no code to give.
    struct sigaction Ignore = {};
    Ignore.sa_handler = SIG_IGN;
    sigemptyset(&Ignore.sa_mask);
    struct sigaction Old = {};
    ASSERT_EQ(sigaction(SIGCHLD, &Ignore, &Old), 0);
    FChildProcessParams Params;
    Params.Program = "true";
    FChildProcess Process;
    // Results are only collected while SIGCHLD is ignored. A failing ASSERT returns from the test
    // at once and would skip the restoring call, so the checks come after it.
    const bool bLaunched = Process.Launch(Params);
    const bool bEnded = bLaunched && Process.Wait(10.0);
    int32_t Code = 0;
    const bool bCode = Process.GetReturnCode(Code);
    sigaction(SIGCHLD, &Old, nullptr);
    ASSERT_TRUE(bLaunched) << Process.GetError();
    EXPECT_TRUE(bEnded);
    // The end is known although its code is lost: the call succeeds and gives -1, which no normal
    // exit (0 to 255) or signal death (128 plus the number) can produce.
    EXPECT_TRUE(bCode);
    EXPECT_EQ(Code, -1);
    EXPECT_FALSE(Process.IsRunning());
}
