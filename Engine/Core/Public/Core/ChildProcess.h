#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What to start. Arguments go to the program as they are: no shell is ever involved.
struct FChildProcessParams
{
    // A path, or a bare name looked up with FChildProcess::FindProgram.
    std::string Program;
    std::vector<std::string> Args;
    // Empty: the parent's current folder.
    std::string WorkingDirectory;
    // True: stdout and stderr are read into the output text; false: both go to /dev/null.
    bool bCaptureOutput = true;
    // True: the child's stdin is a pipe fed by WriteInput; false: /dev/null.
    bool bPipeInput = false;
};

// A child process in its own process group (so Kill ends its children too). Move-only; the
// destructor kills a child that is still running. Poll it from one thread.
class FChildProcess
{
public:
    FChildProcess() = default;
    ~FChildProcess();
    FChildProcess(FChildProcess&& Other) noexcept;
    FChildProcess& operator=(FChildProcess&& Other) noexcept;
    FChildProcess(const FChildProcess&) = delete;
    FChildProcess& operator=(const FChildProcess&) = delete;

    // Starts the program. False when it is missing or not executable, the working folder is
    // missing, or the start fails; GetError then says why and nothing runs.
    bool Launch(const FChildProcessParams& Params);
    bool IsValid() const { return Pid > 0; }

    // Polls without blocking (and reads any output waiting). False once the child has exited.
    bool IsRunning();
    // Waits until the child exits or TimeoutSeconds pass (a negative time-out waits for ever).
    // True when it has exited.
    bool Wait(double TimeoutSeconds);
    // The exit code once the child has exited (128 + signal number when a signal ended it);
    // false while it runs or when it never started.
    bool GetReturnCode(int32_t& OutCode) const;
    // Writes Size bytes to the child's stdin (bPipeInput), reading its output meanwhile. False when
    // the child closed its end (or exited), TimeoutSeconds passed without progress, or there is no
    // input pipe; the bytes are then not all written and later writes fail too.
    [[nodiscard]] bool WriteInput(const void* Data, size_t Size, double TimeoutSeconds);
    // Closes the child's stdin: it reads end of file.
    void CloseInput();
    // Sends SIGKILL to the whole process group and reaps the child.
    void Kill();
    // Lets the child run on by itself: this object forgets it and will neither kill nor reap it.
    void Detach();

    // Captured stdout and stderr so far (interleaved as written).
    const std::string& GetOutput() const { return Output; }
    const std::string& GetError() const { return Error; }
    int32_t GetPid() const { return Pid; }

    // Launches, waits up to TimeoutSeconds (killing the group on time-out) and returns true with the
    // exit code when the program ran to its end. False when it could not start or timed out.
    static bool Run(const FChildProcessParams& Params, double TimeoutSeconds, int32_t& OutReturnCode,
                    std::string* OutOutput = nullptr);

    // Names of environment variables no child is ever given (secrets the process read at start),
    // for every launch from now on.
    static void HideEnvironmentVariable(const std::string& Name);

    // Full path of an executable named Name, searched beside the running program, then on PATH.
    // A Name with a "/" is checked as it is. Empty when not found.
    static std::string FindProgram(std::string_view Name);

private:
    void ReadAvailable();
    void CloseOutput();
    bool Reap(bool bBlock);

    int32_t Pid = 0;
    int OutputFd = -1;
    int InputFd = -1;
    bool bExited = false;
    int32_t ReturnCode = -1;
    std::string Output;
    std::string Error;
};
