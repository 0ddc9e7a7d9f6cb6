// The outside encoder as the AI cinema runs it: one child at a time (an argument vector, never a
// shell), its end taken up by the pump, and probes on workers.
#include "Cinema/RBLCinemaJobRunner.h"

#include "Core/ChildProcess.h"
#include "Core/FileUtil.h"
#include "Core/PlatformTime.h"
#include "Core/StringUtil.h"
#include "Core/WorkerPool.h"

#include <unistd.h>

FRBLMovieProbe RBLRunEncoderProbe(const std::string& EncoderPath, const std::string& Movie, double TimeoutSeconds)
{
    FRBLMovieProbe Probe;
    FChildProcessParams Params;
    Params.Program = EncoderPath;
    Params.Args = {"-hide_banner", "-nostdin", "-i", Movie};
    Params.bCaptureOutput = true;
    int32_t Code = 0;
    std::string Output;
    // The exit code says nothing here (ffmpeg ends with an error when given no output); a probe
    // that hangs is killed by the time-out and reads as nothing.
    if (!FChildProcess::Run(Params, TimeoutSeconds, Code, &Output))
    {
        return Probe;
    }
    const size_t At = FStringUtil::Find(Output, "Duration: ", true);
    if (At != std::string::npos)
    {
        const std::string Field = Output.substr(At + 10, 11);
        const std::vector<std::string> Parts = FStringUtil::Split(Field, ":", true);
        double H = 0.0, M = 0.0, S = 0.0;
        if (Parts.size() == 3 && FStringUtil::ParseDouble(Parts[0], H) && FStringUtil::ParseDouble(Parts[1], M) &&
            FStringUtil::ParseDouble(Parts[2], S))
        {
            Probe.Seconds = static_cast<float>(H * 3600.0 + M * 60.0 + S);
        }
    }
    Probe.bHasAudio = FStringUtil::Contains(Output, "Audio:", true);
    return Probe;
}

std::string RBLJoinEncoderArgs(const std::vector<std::string>& Args)
{
    return FStringUtil::Join(Args, " ");
}

std::string RBLEncoderTempPath(const std::string& Output)
{
    const size_t Slash = Output.find_last_of('/');
    const size_t Dot = Output.find_last_of('.');
    const std::string Stamp = ".enc" + std::to_string(static_cast<long long>(::getpid()));
    if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash))
    {
        return Output + Stamp;
    }
    return Output.substr(0, Dot) + Stamp + Output.substr(Dot);
}

bool FRBLCinemaJobRunner::StartEncoder(const std::vector<std::string>& Args, FRBLEncoderDone Done, bool bTempOutput)
{
    if (EncoderDone)
    {
        return false;
    }
    FChildProcessParams Params;
    Params.Program = EncoderPath;
    Params.Args = Args;
    // The output is written under a name of this process and takes its own name only when the run
    // succeeded, so a half-written file (an encoder orphaned by a killed game) is never taken.
    if (bTempOutput && !Args.empty() && !Args.back().empty() && Args.back().front() == '/')
    {
        const std::string Output = Args.back();
        const std::string Temp = RBLEncoderTempPath(Output);
        Params.Args.back() = Temp;
        Done = [Output, Temp, Inner = std::move(Done)](bool bOk)
        {
            const bool bKept = bOk && FFileUtil::Move(Temp, Output, true);
            if (!bKept)
            {
                FFileUtil::Delete(Temp);
            }
            Inner(bKept);
        };
    }
    Params.bCaptureOutput = false;
    auto Child = std::make_unique<FChildProcess>();
    if (EncoderPath.empty() || !Child->Launch(Params))
    {
        Done(false);
        return true;
    }
    EncoderProcess = std::move(Child);
    EncoderDone = std::move(Done);
    EncoderDeadline = FPlatformTime::Seconds() + EncoderTimeoutSeconds;
    return true;
}

void FRBLCinemaJobRunner::ProbeMovie(const std::string& Movie, FRBLProbeDone Done)
{
    auto Step = std::make_shared<FProbeStep>();
    Step->Done = std::move(Done);
    Step->Result = FWorkerPool::Get().Launch([Encoder = EncoderPath, Movie, Timeout = ProbeTimeoutSeconds]
                                             { return RBLRunEncoderProbe(Encoder, Movie, Timeout); });
    Steps.push_back(std::move(Step));
}
