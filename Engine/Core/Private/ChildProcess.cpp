/*
 * Starts a program with posix_spawn, feeds its standard input, collects its output and ends or
 * reaps it. Launch makes the pipes and keeps the parent's ends as non-blocking descriptors. No
 * background thread reads them: output moves into Output while WriteInput, IsRunning, Wait or Kill
 * runs, through ReadAvailable. Reap is the one place that calls waitpid and settles bExited and
 * ReturnCode, which GetReturnCode then hands out.
 */
#include "Core/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Core/Paths.h"
#include "Core/PlatformTime.h"

extern char** environ;

namespace
{
std::vector<std::string>& HiddenNames()
{
    // A function-local static is built on first use, so names can be added even while other
    // globals are still being constructed.
    static std::vector<std::string> Names;
    return Names;
}
} // namespace

// Affects children launched afterwards; this process keeps the variable in its own environment.
// Empty and repeated names are ignored.
void FChildProcess::HideEnvironmentVariable(const std::string& Name)
{
    if (!Name.empty() && std::find(HiddenNames().begin(), HiddenNames().end(), Name) == HiddenNames().end())
    {
        HiddenNames().push_back(Name);
    }
}

namespace
{
constexpr size_t MaxOutputBytes = 64u << 20;
constexpr int InputPipeBytes = 1 << 20;

// A write into a pipe whose reader has gone fails with EPIPE instead of ending the process.
void IgnoreBrokenPipes()
{
    struct sigaction Current;
    // Replaces the default action alone, so a SIGPIPE handler installed elsewhere in the process
    // stays in place.
    if (sigaction(SIGPIPE, nullptr, &Current) == 0 && Current.sa_handler == SIG_DFL)
    {
        struct sigaction Ignore = {};
        Ignore.sa_handler = SIG_IGN;
        sigemptyset(&Ignore.sa_mask);
        sigaction(SIGPIPE, &Ignore, nullptr);
    }
}

bool IsExecutableFile(const std::string& Path)
{
    struct stat Info;
    // The regular-file test matters because folders usually carry execute permission too and would
    // pass access.
    return !Path.empty() && stat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode) && access(Path.c_str(), X_OK) == 0;
}

// Owns the spawn description objects for one launch.
struct FSpawnSetup
{
    // The destructor releases both objects on each way out of Launch, including a failed spawn.
    posix_spawn_file_actions_t Actions;
    posix_spawnattr_t Attributes;
    FSpawnSetup()
    {
        posix_spawn_file_actions_init(&Actions);
        posix_spawnattr_init(&Attributes);
    }
    ~FSpawnSetup()
    {
        posix_spawn_file_actions_destroy(&Actions);
        posix_spawnattr_destroy(&Attributes);
    }
};
} // namespace

FChildProcess::~FChildProcess()
{
    // Destroying the object while its child runs kills the child's process group and waits for the
    // child; call Detach first to let it live on.
    CloseInput();
    if (Pid > 0 && !bExited)
        Kill();
    CloseOutput();
}

FChildProcess::FChildProcess(FChildProcess&& Other) noexcept
{
    *this = std::move(Other);
}

FChildProcess& FChildProcess::operator=(FChildProcess&& Other) noexcept
{
    if (this != &Other)
    {
        // The process held so far is ended as in the destructor, before its Pid and descriptors
        // are overwritten.
        CloseInput();
        if (Pid > 0 && !bExited)
            Kill();
        CloseOutput();
        Pid = Other.Pid;
        OutputFd = Other.OutputFd;
        InputFd = Other.InputFd;
        bExited = Other.bExited;
        ReturnCode = Other.ReturnCode;
        Output = std::move(Other.Output);
        Error = std::move(Other.Error);
        // Other is left without a process, so its destructor neither kills the child nor closes
        // the descriptors that moved here.
        Other.Pid = 0;
        Other.OutputFd = -1;
        Other.InputFd = -1;
        Other.bExited = false;
        Other.ReturnCode = -1;
    }
    return *this;
}

bool FChildProcess::Launch(const FChildProcessParams& Params)
{
    // A finished process may be followed by a new launch on the same object; its output, error and
    // return code are cleared below.
    if (Pid > 0 && !bExited)
    {
        Error = "a process is already running";
        return false;
    }
    CloseInput();
    CloseOutput();
    Pid = 0;
    bExited = false;
    ReturnCode = -1;
    Output.clear();
    Error.clear();

    // A name with a slash is taken as a path; a bare name is searched for by FindProgram.
    const std::string Program = Params.Program.find('/') != std::string::npos
                                    ? (IsExecutableFile(Params.Program) ? Params.Program : std::string())
                                    : FindProgram(Params.Program);
    if (Program.empty())
    {
        Error = "program not found: " + Params.Program;
        return false;
    }
    if (!Params.WorkingDirectory.empty())
    {
        struct stat Info;
        if (stat(Params.WorkingDirectory.c_str(), &Info) != 0 || !S_ISDIR(Info.st_mode))
        {
            Error = "working folder not found: " + Params.WorkingDirectory;
            return false;
        }
    }

    int Pipe[2] = {-1, -1};
    // O_CLOEXEC keeps these ends out of other children started meanwhile; a stray copy of the
    // write end would hold back end of output. The dup2 actions below give this child copies that
    // survive exec.
    if (Params.bCaptureOutput && pipe2(Pipe, O_CLOEXEC) != 0)
    {
        Error = std::string("cannot make the output pipe: ") + std::strerror(errno);
        return false;
    }

    int InPipe[2] = {-1, -1};
    if (Params.bPipeInput)
    {
        if (pipe2(InPipe, O_CLOEXEC) != 0)
        {
            Error = std::string("cannot make the input pipe: ") + std::strerror(errno);
            if (Params.bCaptureOutput)
            {
                close(Pipe[0]);
                close(Pipe[1]);
            }
            return false;
        }
        IgnoreBrokenPipes();
    }

    FSpawnSetup Setup;
    if (Params.bPipeInput)
        posix_spawn_file_actions_adddup2(&Setup.Actions, InPipe[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&Setup.Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (Params.bCaptureOutput)
    {
        posix_spawn_file_actions_adddup2(&Setup.Actions, Pipe[1], STDOUT_FILENO);
        // Both streams share one pipe, so Output holds them in the order they were written.
        posix_spawn_file_actions_adddup2(&Setup.Actions, Pipe[1], STDERR_FILENO);
    }
    else
    {
        posix_spawn_file_actions_addopen(&Setup.Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&Setup.Actions, STDOUT_FILENO, STDERR_FILENO);
    }
    if (!Params.WorkingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&Setup.Actions, Params.WorkingDirectory.c_str());

    // Own process group (so Kill reaches grandchildren), default signal handling, nothing blocked.
    sigset_t Signals;
    sigemptyset(&Signals);
    posix_spawnattr_setsigmask(&Setup.Attributes, &Signals);
    // Ignored signals stay ignored across exec, so without this reset the child would inherit the
    // SIGPIPE setting made by IgnoreBrokenPipes. SIGKILL and SIGSTOP are left out because their
    // action cannot be changed.
    sigfillset(&Signals);
    sigdelset(&Signals, SIGKILL);
    sigdelset(&Signals, SIGSTOP);
    posix_spawnattr_setsigdefault(&Setup.Attributes, &Signals);
    // Group 0 makes the child's own pid the group id, which is why Kill can signal -Pid.
    posix_spawnattr_setpgroup(&Setup.Attributes, 0);
    // The attributes set above take effect only when their flags are given here.
    posix_spawnattr_setflags(&Setup.Attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> Argv;
    // Two more than the arguments: the program path in front and the closing null.
    Argv.reserve(Params.Args.size() + 2);
    Argv.push_back(const_cast<char*>(Program.c_str()));
    for (const std::string& Arg : Params.Args)
        Argv.push_back(const_cast<char*>(Arg.c_str()));
    Argv.push_back(nullptr);

    // The environment as it is, less the hidden names.
    std::vector<char*> Envp;
    for (char** Entry = environ; Entry && *Entry; ++Entry)
    {
        const std::string_view Line(*Entry);
        // An entry without '=' counts as a name in full, since find then returns npos.
        const std::string_view Name = Line.substr(0, Line.find('='));
        if (std::none_of(HiddenNames().begin(), HiddenNames().end(),
                         [Name](const std::string& Hidden) { return Hidden == Name; }))
        {
            Envp.push_back(*Entry);
        }
    }
    Envp.push_back(nullptr);

    pid_t Child = 0;
    const int Result =
        posix_spawn(&Child, Program.c_str(), &Setup.Actions, &Setup.Attributes, Argv.data(), Envp.data());
    // The parent must drop its copies of the child's ends: an open write end would keep read from
    // ever reporting end of output, and an open read end would keep write from failing with EPIPE.
    if (Params.bCaptureOutput)
        close(Pipe[1]);
    if (Params.bPipeInput)
        close(InPipe[0]);
    if (Result != 0)
    {
        if (Params.bCaptureOutput)
            close(Pipe[0]);
        if (Params.bPipeInput)
            close(InPipe[1]);
        // posix_spawn returns the error number instead of setting errno.
        Error = "cannot start " + Program + ": " + std::strerror(Result);
        return false;
    }
    Pid = static_cast<int32_t>(Child);
    if (Params.bCaptureOutput)
    {
        OutputFd = Pipe[0];
        fcntl(OutputFd, F_SETFL, fcntl(OutputFd, F_GETFL) | O_NONBLOCK);
    }
    if (Params.bPipeInput)
    {
        InputFd = InPipe[1];
        fcntl(InputFd, F_SETFL, fcntl(InputFd, F_GETFL) | O_NONBLOCK);
        fcntl(InputFd, F_SETPIPE_SZ, InputPipeBytes); // a larger buffer when the system allows it
    }
    return true;
}

// Sends all Size bytes or returns false, in which case part of the data may have gone out. The
// timeout limits a stall, not the whole transfer: with 2 seconds, a child that takes some bytes
// every 1.5 seconds is never cut off. When the write fails or stalls too long, the input is
// closed, so later calls with data fail at once.
bool FChildProcess::WriteInput(const void* Data, size_t Size, double TimeoutSeconds)
{
    const auto* Bytes = static_cast<const uint8_t*>(Data);
    double Deadline = FPlatformTime::Seconds() + TimeoutSeconds;
    while (Size > 0)
    {
        if (InputFd < 0)
            return false;
        const ssize_t Put = write(InputFd, Bytes, Size);
        if (Put > 0)
        {
            Bytes += Put;
            Size -= static_cast<size_t>(Put);
            Deadline = FPlatformTime::Seconds() + TimeoutSeconds;
            continue;
        }
        if (Put < 0 && errno == EINTR)
            continue;
        if (Put < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
        {
            CloseInput(); // EPIPE: the child stopped reading
            return false;
        }
        // Full: wait for room, draining the child's output so it never blocks on it.
        ReadAvailable();
        const double Left = Deadline - FPlatformTime::Seconds();
        if (Left <= 0.0)
        {
            CloseInput();
            return false;
        }
        pollfd Polls[2] = {{InputFd, POLLOUT, 0}, {OutputFd, POLLIN, 0}};
        // Waits in slices of at most 51 ms; the added millisecond keeps a tiny remainder from
        // becoming a zero timeout that spins. OutputFd is polled if it is still open after the
        // drain above.
        poll(Polls, OutputFd >= 0 ? 2 : 1, static_cast<int>(std::min(Left, 0.05) * 1000.0) + 1);
    }
    return true;
}

void FChildProcess::CloseInput()
{
    if (InputFd >= 0)
    {
        close(InputFd);
        InputFd = -1;
    }
}

// Reads until the pipe is empty for now or has ended, without blocking. Once closed, OutputFd is
// -1 and further calls do nothing.
void FChildProcess::ReadAvailable()
{
    char Buffer[16384];
    while (OutputFd >= 0)
    {
        const ssize_t Got = read(OutputFd, Buffer, sizeof(Buffer));
        if (Got > 0)
        {
            // Past MaxOutputBytes the bytes are still read but dropped, so that the child does not
            // block on a full pipe. With 10 bytes of room left, a read of 16384 adds 10.
            if (Output.size() < MaxOutputBytes)
                Output.append(Buffer, static_cast<size_t>(std::min<size_t>(Got, MaxOutputBytes - Output.size())));
            continue;
        }
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        CloseOutput(); // end of output, or a read error
    }
}

void FChildProcess::CloseOutput()
{
    if (OutputFd >= 0)
    {
        close(OutputFd);
        OutputFd = -1;
    }
}

// True once the child has ended, false while it runs or when there is none. bBlock waits for the
// end.
bool FChildProcess::Reap(bool bBlock)
{
    if (Pid <= 0)
        return false;
    // waitpid reports an ended child once, so later calls answer from the stored result.
    if (bExited)
        return true;
    int Status = 0;
    pid_t Result;
    do
    {
        Result = waitpid(static_cast<pid_t>(Pid), &Status, bBlock ? 0 : WNOHANG);
    } while (Result < 0 && errno == EINTR);
    // With WNOHANG, 0 means the child is still running.
    if (Result == 0)
        return false;
    bExited = true;
    if (Result < 0)
        ReturnCode = -1; // already reaped elsewhere: nothing to report
    else if (WIFEXITED(Status))
        ReturnCode = WEXITSTATUS(Status);
    else if (WIFSIGNALED(Status))
        ReturnCode = 128 + WTERMSIG(Status);
    // Picks up what the child wrote between the last read and its end.
    ReadAvailable();
    return true;
}

// More than a query: each call also drains output and reaps a child that has ended, so polling it
// keeps the child going.
bool FChildProcess::IsRunning()
{
    if (Pid <= 0)
        return false;
    ReadAvailable();
    return !Reap(false);
}

// True when the child has ended, false on timeout, which leaves it running. A negative timeout
// waits without limit; 0 checks once.
bool FChildProcess::Wait(double TimeoutSeconds)
{
    if (Pid <= 0)
        return false;
    const double Deadline = FPlatformTime::Seconds() + TimeoutSeconds;
    while (true)
    {
        ReadAvailable();
        if (Reap(false))
            return true;
        const double Left = Deadline - FPlatformTime::Seconds();
        if (TimeoutSeconds >= 0.0 && Left <= 0.0)
            return false;
        // Slices stay short because poll wakes for output, not for the child's exit. With 5 ms
        // left the slice is 6 ms; the longest is 11 ms.
        const int SliceMs = TimeoutSeconds < 0.0 ? 10 : static_cast<int>(std::min(10.0, Left * 1000.0)) + 1;
        if (OutputFd >= 0)
        {
            pollfd Poll{OutputFd, POLLIN, 0};
            poll(&Poll, 1, SliceMs);
        }
        else
        {
            // A slice of 10 gives a nap of 2 ms.
            FPlatformTime::Sleep(SliceMs * 0.0002); // short naps: exit is noticed quickly
        }
    }
}

// OutCode is written only when this returns true, that is after the end has been noticed by
// IsRunning, Wait or Kill.
bool FChildProcess::GetReturnCode(int32_t& OutCode) const
{
    if (Pid <= 0 || !bExited)
        return false;
    OutCode = ReturnCode;
    return true;
}

void FChildProcess::Kill()
{
    CloseInput();
    if (Pid <= 0)
        return;
    // The group is signalled even when the child has already been reaped, since grandchildren may
    // outlive it.
    kill(-static_cast<pid_t>(Pid), SIGKILL);
    if (!bExited)
    {
        kill(static_cast<pid_t>(Pid), SIGKILL); // in case the group could not be reached
        Reap(true);
    }
}

// Lets go of the child without ending it: with Pid at 0, the destructor and Kill leave it alone,
// and its exit can no longer be asked for here.
void FChildProcess::Detach()
{
    CloseInput();
    CloseOutput();
    Pid = 0;
    bExited = false;
}

// True means the program ended in time, whatever its exit code. On timeout it is killed and
// OutOutput still receives what was read, while OutReturnCode stays untouched; a failed launch
// touches neither.
bool FChildProcess::Run(const FChildProcessParams& Params, double TimeoutSeconds, int32_t& OutReturnCode,
                        std::string* OutOutput)
{
    FChildProcess Process;
    if (!Process.Launch(Params))
        return false;
    const bool bFinished = Process.Wait(TimeoutSeconds);
    if (!bFinished)
        Process.Kill();
    if (OutOutput)
        *OutOutput = Process.GetOutput();
    return bFinished && Process.GetReturnCode(OutReturnCode);
}

std::string FChildProcess::FindProgram(std::string_view Name)
{
    if (Name.empty())
        return {};
    const std::string Wanted(Name);
    if (Wanted.find('/') != std::string::npos)
        return IsExecutableFile(Wanted) ? Wanted : std::string();
    // A program next to this executable wins over one of the same name in PATH.
    const std::string Beside = FPaths::Combine(FPaths::ExecutableDir(), Wanted);
    if (!FPaths::ExecutableDir().empty() && IsExecutableFile(Beside))
        return Beside;
    const char* PathVariable = std::getenv("PATH");
    const std::string SearchPath = PathVariable ? PathVariable : "/usr/local/bin:/usr/bin:/bin";
    size_t Pos = 0;
    while (Pos <= SearchPath.size())
    {
        size_t End = SearchPath.find(':', Pos);
        if (End == std::string::npos)
            End = SearchPath.size();
        const std::string Dir = SearchPath.substr(Pos, End - Pos);
        // Stepping past the colon also ends the loop: for "/a:/b" Pos goes 0, 3, 6, and 6 is
        // beyond the size of 5.
        Pos = End + 1;
        // An empty entry would mean the current folder; only absolute entries are searched.
        if (Dir.empty() || Dir[0] != '/')
            continue;
        const std::string Candidate = FPaths::Combine(Dir, Wanted);
        if (IsExecutableFile(Candidate))
            return Candidate;
    }
    return {};
}
