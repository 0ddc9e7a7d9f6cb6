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
#include <sys/socket.h>
#include <sys/un.h>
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

// Opens an X connection to display Number (the setup request, no authorisation) and returns its
// socket once the server accepted it; -1 otherwise.
int ConnectToDisplay(const std::string& Number)
{
    const int Socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Socket < 0)
    {
        return -1;
    }
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    const std::string Path = "/tmp/.X11-unix/X" + Number;
    std::strncpy(Address.sun_path, Path.c_str(), sizeof(Address.sun_path) - 1);
    // Little-endian, protocol 11.0, no authorisation.
    const unsigned char Setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    unsigned char Reply = 0;
    if (connect(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)) != 0 ||
        write(Socket, Setup, sizeof(Setup)) != static_cast<ssize_t>(sizeof(Setup)) || read(Socket, &Reply, 1) != 1 ||
        Reply != 1)
    {
        close(Socket);
        return -1;
    }
    return Socket;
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

bool FXvfbDisplay::Start(double TimeoutSeconds, const std::string& Screen)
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
    // -terminate: the server ends when its last client goes, so it cannot outlive a test program
    // that dies (the connection kept below is that last client).
    const char* Argv[] = {Program.c_str(), "-displayfd", Fd.c_str(), "-nolisten",    "tcp",
                          "-terminate",    "-screen",    "0",        Screen.c_str(), nullptr};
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
    if (bDone)
    {
        Connection = ConnectToDisplay(Number);
        if (Connection < 0)
        {
            Error = "could not connect to the Xvfb display :" + Number;
            bDone = false;
        }
    }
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
    if (Connection >= 0)
    {
        close(Connection);
        Connection = -1;
    }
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
