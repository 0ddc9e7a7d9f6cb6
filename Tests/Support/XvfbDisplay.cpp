#include "Support/XvfbDisplay.h"

#include "Core/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// The descriptor the server writes its display number to, in the child.
constexpr int DisplayFd = 3;

using FClock = std::chrono::steady_clock;

double SecondsSince(FClock::time_point Start)
{
    return std::chrono::duration<double>(FClock::now() - Start).count();
}

// Waits for the child to exit, up to TimeoutSeconds; true once it has been reaped.
bool Reap(pid_t Pid, double TimeoutSeconds)
{
    const FClock::time_point Start = FClock::now();
    for (;;)
    {
        int Status = 0;
        const pid_t Done = waitpid(Pid, &Status, WNOHANG);
        if (Done == Pid || (Done < 0 && errno != EINTR))
        {
            return true;
        }
        if (SecondsSince(Start) >= TimeoutSeconds)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
} // namespace

FXvfbDisplay::~FXvfbDisplay()
{
    Stop();
}

bool FXvfbDisplay::Start(double TimeoutSeconds)
{
    Stop();
    Error.clear();
    const std::string Program = FChildProcess::FindProgram("Xvfb");
    if (Program.empty())
    {
        Error = "Xvfb is not installed";
        return false;
    }
    int Pipe[2] = {-1, -1};
    if (pipe2(Pipe, O_CLOEXEC) != 0)
    {
        Error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }

    // The child gets the pipe's write end as descriptor 3 (dup2 clears close-on-exec) and the
    // null device for its standard streams; it runs in its own process group.
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], DisplayFd);
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t Attributes;
    posix_spawnattr_init(&Attributes);
    posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&Attributes, 0);

    const std::string Fd = std::to_string(DisplayFd);
    const char* Argv[] = {Program.c_str(), "-displayfd", Fd.c_str(),    "-nolisten", "tcp",
                          "-screen",       "0",          "1024x768x24", nullptr};
    pid_t Child = -1;
    const int SpawnError =
        posix_spawn(&Child, Program.c_str(), &Actions, &Attributes, const_cast<char* const*>(Argv), environ);
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attributes);
    close(Pipe[1]);
    if (SpawnError != 0)
    {
        close(Pipe[0]);
        Error = std::string("Xvfb did not start: ") + std::strerror(SpawnError);
        return false;
    }
    Pid = Child;

    // The server writes the display number and a newline once it accepts connections.
    std::string Number;
    const FClock::time_point Begin = FClock::now();
    bool bDone = false;
    while (!bDone)
    {
        const double Left = TimeoutSeconds - SecondsSince(Begin);
        if (Left <= 0.0)
        {
            Error = "Xvfb reported no display in time";
            break;
        }
        pollfd Poll{Pipe[0], POLLIN, 0};
        const int Ready = poll(&Poll, 1, static_cast<int>(Left * 1000.0) + 1);
        if (Ready < 0 && errno == EINTR)
        {
            continue;
        }
        if (Ready <= 0)
        {
            continue;
        }
        char Buffer[32];
        const ssize_t Read = read(Pipe[0], Buffer, sizeof(Buffer));
        if (Read < 0 && errno == EINTR)
        {
            continue;
        }
        if (Read <= 0)
        {
            Error = "Xvfb ended without a display";
            break;
        }
        for (ssize_t i = 0; i < Read && !bDone; ++i)
        {
            if (Buffer[i] == '\n')
            {
                bDone = !Number.empty();
            }
            else if (Buffer[i] >= '0' && Buffer[i] <= '9')
            {
                Number += Buffer[i];
            }
        }
    }
    close(Pipe[0]);
    if (!bDone)
    {
        Stop();
        return false;
    }

    DisplayName = ":" + Number;
    const char* Current = std::getenv("DISPLAY");
    bHadDisplay = Current != nullptr;
    SavedDisplay = Current != nullptr ? Current : "";
    setenv("DISPLAY", DisplayName.c_str(), 1);
    return true;
}

void FXvfbDisplay::Stop()
{
    if (Pid <= 0)
    {
        return;
    }
    kill(-Pid, SIGTERM);
    if (!Reap(Pid, 5.0))
    {
        kill(-Pid, SIGKILL);
        Reap(Pid, 5.0);
    }
    Pid = -1;
    if (!DisplayName.empty())
    {
        if (bHadDisplay)
        {
            setenv("DISPLAY", SavedDisplay.c_str(), 1);
        }
        else
        {
            unsetenv("DISPLAY");
        }
    }
    DisplayName.clear();
}
