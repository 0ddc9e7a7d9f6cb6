// The outside encoder as the AI cinema runs it: one child at a time (an argument vector, never a
// shell), its end taken up by the pump, and probes on workers.
#include "Cinema/RBLCinemaJobRunner.h"

#include "Core/ChildProcess.h"
#include "Core/PlatformTime.h"
#include "Core/StringUtil.h"
#include "Core/WorkerPool.h"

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

bool FRBLCinemaJobRunner::StartEncoder(const std::vector<std::string>& Args, FRBLEncoderDone Done)
{
    if (EncoderDone)
    {
        return false;
    }
    FChildProcessParams Params;
    Params.Program = EncoderPath;
    Params.Args = Args;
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
