// The AI cinema queue's pump with 20 films of 30 clips taken back at start-up: the cost of one
// 0.1 s tick while the active film waits on the service (goal: under 0.2 ms), and of the restore.
#include "Cinema/RBLCinemaJobRunner.h"
#include "Cinema/RBLCinemaScene.h"
#include "Cinema/RBLVideoService.h"

#include "Core/FileUtil.h"
#include "Core/StringUtil.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
// A service that never answers: requests stay under way, as they do while a real service renders.
class FSilentService : public IRBLVideoService
{
public:
    ERBLCinemaService GetService() const override { return ERBLCinemaService::Mock; }
    std::string CheckKey() const override { return std::string(); }
    void UploadClip(const std::string&, FRBLVideoReplyFn) override {}
    void SubmitClip(const FRBLVideoRequest&, FRBLVideoReplyFn) override {}
    void UploadStill(const std::string&, FRBLVideoReplyFn) override {}
    void SubmitStill(const std::vector<std::string>&, const std::string&, FRBLVideoReplyFn) override {}
    void Poll(const std::string&, FRBLVideoPollFn) override {}
    void TestKey(FRBLVideoReplyFn) override {}
    float GetPollSeconds() const override { return 0.3f; }
};

constexpr int32_t Films = 20;
constexpr int32_t Clips = 30;

// Saved data with one scene movie and 20 job folders of 30 clips: the first film active with two
// clips rendering and the rest cut, the others waiting.
std::string MakeJobs()
{
    char Pattern[] = "/tmp/rbl-cinema-bench-XXXXXX";
    const std::string Root = mkdtemp(Pattern);
    setenv("RBL_SAVED_DIR", Root.c_str(), 1);
    const std::string Movie = Root + "/Movies/Scene01.mp4";
    FFileUtil::MakeDirectory(Root + "/Movies");
    FFileUtil::SaveStringToFile(Movie, std::string(4096, 'm'));
    FRBLCinemaScene Scene;
    Scene.frames = Clips * 30;
    RBLSaveCinemaScene(Movie, Scene);

    auto Writer = std::make_shared<FRBLCinemaJobRunner>(Root + "/AICinema/Jobs", "ffmpeg");
    for (int32_t F = 0; F < Films; ++F)
    {
        FRBLCinemaJob Job;
        Job.Id = FStringUtil::Printf("20260101_0000%02d_ABCDEF", F);
        Job.Folder = Root + "/AICinema/Jobs/" + Job.Id;
        Job.Output = Root + "/Movies/Film.mp4";
        Job.State = F == 0 ? ERBLCinemaJobState::Active : ERBLCinemaJobState::Waiting;
        FRBLCinemaSource Source;
        Source.Movie = Movie;
        Job.Sources.push_back(Source);
        for (int32_t C = 0; C < Clips; ++C)
        {
            FRBLCinemaSegment S;
            S.First = C * 30;
            S.End = S.First + 30;
            S.Prompt = std::string(900, 'p');
            S.Stage = C < 2 ? ERBLCinemaStage::Rendering : ERBLCinemaStage::Cut;
            S.Task = C < 2 ? "task" : "";
            Job.Segments.push_back(S);
        }
        FFileUtil::MakeDirectory(Job.Folder);
        if (F == 0)
        {
            for (int32_t C = 0; C < Clips; ++C)
                FFileUtil::SaveStringToFile(Job.CutClipPath(C), std::string(2048, 'c'));
        }
        Writer->SaveJob(Job);
    }
    return Root;
}

// The folder, removed when the program ends.
struct FBenchFolder
{
    std::string Root = MakeJobs();
    ~FBenchFolder() { FFileUtil::DeleteDirectory(Root, true); }
};

const std::string& BenchRoot()
{
    static const FBenchFolder Folder;
    return Folder.Root;
}

std::shared_ptr<FRBLCinemaJobRunner> Restore()
{
    auto Runner = std::make_shared<FRBLCinemaJobRunner>(BenchRoot() + "/AICinema/Jobs", "ffmpeg");
    Runner->ClientFactory = [](ERBLCinemaService) { return std::make_shared<FSilentService>(); };
    Runner->RestoreJobs();
    return Runner;
}
} // namespace

static void BM_CinemaPumpTick(benchmark::State& State)
{
    const auto Runner = Restore();
    if (Runner->Jobs.size() != Films)
    {
        State.SkipWithError("the films were not restored");
        return;
    }
    Runner->Pump(); // the first tick makes the client and sends the two polls
    for (auto _ : State)
    {
        Runner->Pump();
    }
    State.counters["films"] = static_cast<double>(Runner->Jobs.size());
}
BENCHMARK(BM_CinemaPumpTick)->Unit(benchmark::kMicrosecond);

static void BM_CinemaRestoreJobs(benchmark::State& State)
{
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(Restore());
    }
}
BENCHMARK(BM_CinemaRestoreJobs)->Unit(benchmark::kMillisecond);
