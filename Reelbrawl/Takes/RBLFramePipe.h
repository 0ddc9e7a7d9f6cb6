#pragma once

#include "Core/ChildProcess.h"
#include "Core/Color.h"
#include "Core/Future.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// The export's picture frames fed raw into one running encoder (ffmpeg reading its stdin), written
// in order on the worker pool so the game thread only reads the pixels back and hands them over.
// At most MaxInFlight frames wait at once; beyond that the game thread waits for the oldest. Once
// the encoder stops taking frames (it exited or failed, or took none for WriteTimeout seconds) the
// pipe counts as failed and later frames are dropped. Start, Write and Finish on one thread.
class FRBLFramePipe
{
public:
    explicit FRBLFramePipe(std::int32_t InMaxInFlight, double InWriteTimeout = 120.0);
    // Abandons the frames still queued and kills an encoder that is still running (at once, or
    // once the write under way has ended).
    ~FRBLFramePipe();
    FRBLFramePipe(const FRBLFramePipe&) = delete;
    FRBLFramePipe& operator=(const FRBLFramePipe&) = delete;

    // Starts the encoder with its stdin piped; false (GetError says why) when it cannot start.
    [[nodiscard]] bool Start(FChildProcessParams Params);
    // Queues one frame's bytes (moved from): its BGRA pixels as they lie in memory.
    void Write(std::vector<FColor>&& Pixels);
    // Waits for the queued frames, ends the encoder's input and waits for it to exit (killing it
    // after TimeoutSeconds). True when every frame went in and the encoder exited with code 0.
    [[nodiscard]] bool Finish(double TimeoutSeconds);

    bool HasFailed() const { return State->bFailed.load(); }
    // Frames the encoder took whole.
    std::int32_t GetWritten() const { return State->Written.load(); }
    // The encoder's exit code once Finish saw it exit; -1 before, or when it was killed.
    std::int32_t GetExitCode() const { return ExitCode; }
    // Why the encoder could not start, or its first line of output after it failed.
    const std::string& GetError() const { return Error; }

private:
    // What the queued writes share with the pipe; the last of them to end ends the encoder.
    struct FState
    {
        FChildProcess Encoder;
        double WriteTimeout = 0.0;
        std::atomic<bool> bFailed{false};
        std::atomic<bool> bAbandoned{false};
        std::atomic<std::int32_t> Written{0};
    };
    std::shared_ptr<FState> State;
    std::int32_t MaxInFlight;
    std::deque<TFuture<bool>> InFlight;
    bool bStarted = false;
    bool bFinished = false;
    std::int32_t ExitCode = -1;
    std::string Error;
};
