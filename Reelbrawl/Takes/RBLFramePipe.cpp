/*
 * Streams frames to a child encoder through a chain of pool tasks, each waiting on its
 * predecessor's future. The encoder and its flags live in a state that the tasks share, so it
 * outlasts the pipe while a write is under way. Start launches the child, Write extends the chain,
 * and Finish drains it before closing the input.
 */
#include "Takes/RBLFramePipe.h"

#include "Core/StringUtil.h"
#include "Core/WorkerPool.h"

#include <algorithm>

FRBLFramePipe::FRBLFramePipe(std::int32_t InMaxInFlight, double InWriteTimeout)
    : State(std::make_shared<FState>()), MaxInFlight(std::max(InMaxInFlight, 1))
{
    State->WriteTimeout = InWriteTimeout;
}

FRBLFramePipe::~FRBLFramePipe()
{
    // Nothing is waited for here: queued tasks see the flag, skip their write and let go of the
    // state.
    State->bAbandoned.store(true);
}

bool FRBLFramePipe::Start(FChildProcessParams Params)
{
    Params.bPipeInput = true;
    Params.bCaptureOutput = true;
    bStarted = State->Encoder.Launch(Params);
    if (!bStarted)
    {
        Error = State->Encoder.GetError();
        State->bFailed.store(true);
    }
    return bStarted;
}

void FRBLFramePipe::Write(std::vector<FColor>&& Pixels)
{
    // A frame offered before Start or after Finish marks the whole pipe failed, not just that
    // frame.
    if (!bStarted || bFinished || State->bFailed.load())
    {
        State->bFailed.store(true);
        return;
    }
    while (static_cast<std::int32_t>(InFlight.size()) >= MaxInFlight)
    {
        InFlight.front().Wait();
        InFlight.pop_front();
    }
    while (!InFlight.empty() && InFlight.front().IsReady())
    {
        InFlight.pop_front();
    }
    // Each write waits for the one before, so the frames reach the encoder in order.
    TFuture<bool> Before = InFlight.empty() ? TFuture<bool>() : InFlight.back();
    InFlight.push_back(FWorkerPool::Get().Launch(
        [Shared = State, Before, Frame = std::move(Pixels)]
        {
            Before.Wait();
            if (Shared->bFailed.load() || Shared->bAbandoned.load())
            {
                return false;
            }
            if (!Shared->Encoder.WriteInput(Frame.data(), Frame.size() * sizeof(FColor), Shared->WriteTimeout))
            {
                Shared->bFailed.store(true);
                return false;
            }
            Shared->Written.fetch_add(1);
            return true;
        }));
}

bool FRBLFramePipe::Finish(double TimeoutSeconds)
{
    while (!InFlight.empty())
    {
        InFlight.front().Wait();
        InFlight.pop_front();
    }
    if (!bStarted || bFinished)
    {
        return false;
    }
    bFinished = true;
    FChildProcess& Encoder = State->Encoder;
    // Closed only after the queue is drained, because end of input tells the encoder that the film
    // is complete.
    Encoder.CloseInput();
    if (!Encoder.Wait(TimeoutSeconds))
    {
        Encoder.Kill();
        Error = "the encoder took too long and was stopped";
        State->bFailed.store(true);
        return false;
    }
    int32_t Code = -1;
    if (Encoder.GetReturnCode(Code))
    {
        ExitCode = Code;
    }
    // An exit code that could not be read leaves -1, so it counts as a failure too.
    if (ExitCode != 0)
    {
        const std::string Output = FStringUtil::TrimStart(Encoder.GetOutput());
        Error = Output.substr(0, Output.find('\n'));
        State->bFailed.store(true);
    }
    return !State->bFailed.load();
}
