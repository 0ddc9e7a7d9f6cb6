// Fuzz target of the cinema job reader ("job.json" of a film on its way). Any text must be read or
// refused without a crash; a job that reads names only files inside the saved data, keeps its
// segments on its sources, and is written to a file that reads back to the same job. "$SAVED" in
// the input stands for the saved-data folder, which holds one exported movie with its scene file.

#include "Cinema/RBLCinemaJobRunner.h"
#include "Cinema/RBLCinemaSavedPaths.h"
#include "Cinema/RBLCinemaScene.h"

#include "Core/FileUtil.h"
#include "Core/JsonWriter.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"

#include "FuzzJsonTokens.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

RBL_FUZZ_JSON_TOKENS("\"version\":1", "\"state\":", "\"provider\":\"mock\"", "\"provider\":\"runway\"",
                     "\"sources\":[\"$SAVED/Movies/Take1.mp4\"]", "\"output\":\"$SAVED/Movies/Film.mp4\"",
                     "\"segments\":[", "\"source\":0", "\"first\":", "\"end\":", "\"stage\":\"pending\"",
                     "\"stage\":\"rendering\"", "\"tries\":", "\"clip\":", "$SAVED/", "../", "/etc/passwd")

namespace
{
struct FSetup
{
    std::string Saved;
    std::string JobFolder;
    std::shared_ptr<FRBLCinemaJobRunner> Runner;

    FSetup()
    {
        Saved = "/tmp/rbl-fuzz-cinemajob-" + std::to_string(getpid());
        ::setenv("RBL_SAVED_DIR", Saved.c_str(), 1);
        FFileUtil::MakeDirectory(Saved + "/Movies");
        FFileUtil::SaveStringToFile(Saved + "/Movies/Take1.mp4", std::string(2048, 'm'));
        FRBLCinemaScene Scene;
        Scene.frames = 300;
        Scene.shots.push_back({});
        Scene.shots.back().end = 300;
        RBLSaveCinemaScene(Saved + "/Movies/Take1.mp4", Scene);
        JobFolder = Saved + "/AICinema/Jobs/job1";
        FFileUtil::MakeDirectory(JobFolder);
        Runner = std::make_shared<FRBLCinemaJobRunner>(Saved + "/AICinema/Jobs", std::string());
    }
};

FSetup& Setup()
{
    static FSetup* Instance = new FSetup();
    return *Instance;
}

void Fail(const char* What)
{
    std::fprintf(stderr, "%s\n", What);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    FSetup& S = Setup();
    const std::string Text =
        FStringUtil::Replace(std::string(reinterpret_cast<const char*>(Data), Size), "$SAVED", S.Saved);
    FFileUtil::SaveStringToFile(S.JobFolder + "/job.json", Text);
    const std::shared_ptr<FRBLCinemaJob> Job = S.Runner->LoadJob(S.JobFolder);
    if (!Job)
    {
        return 0;
    }
    if (!RBLIsSavedDataPath(Job->Output) || Job->Sources.empty() || Job->Segments.empty())
    {
        Fail("a job that reads writes outside the saved data or has nothing to do");
    }
    for (const FRBLCinemaSegment& Segment : Job->Segments)
    {
        if (Segment.Source < 0 || Segment.Source >= static_cast<int32_t>(Job->Sources.size()) || Segment.First < 0 ||
            Segment.First >= Segment.End)
        {
            Fail("a job that reads has a segment off its sources");
        }
    }
    S.Runner->SaveJob(*Job);
    const std::shared_ptr<FRBLCinemaJob> Again = S.Runner->LoadJob(S.JobFolder);
    if (!Again || Again->Segments.size() != Job->Segments.size() || Again->Sources.size() != Job->Sources.size())
    {
        Fail("a saved job does not read back");
    }
    return 0;
}
