// The job file keeps what a restart needs: each clip's spent tries, its task at the service, its
// stage and its prompt, and the film's own settings.
#include "CinemaTestEnv.h"

#include "Cinema/RBLCinemaJobFile.h"
#include "Cinema/RBLCinemaJobRunner.h"

#include <gtest/gtest.h>

namespace
{
// Sends a film of at least three clips, overwrites its segments with states a live run would only
// reach over time, saves the job and loads it back from its folder. The loaded job is compared
// field by field with the one in memory, so a value lost on the way out or on the way in shows up
// as a difference.
TEST(CinemaJobFile, ARestartKeepsEveryClipsTriesTaskAndStage)
{
    FCinemaTestEnv Env;
    const std::string Movies = Env.Saved() + "/Movies";
    // The sheet claims 1500 frames, 50 s at 30 a second, over a movie of 3 s: the clips are
    // planned from the sheet, so a tiny file is enough.
    FRBLCinemaScene Scene = CinemaTestScene(1500);
    Scene.shots.resize(1);
    Scene.shots[0].end = 1500;
    ASSERT_TRUE(CinemaMakeSceneMovie(Movies + "/A.mp4", 3.0, Scene));
    FRBLCinemaJobRunner Runner(Env.Saved() + "/AICinema/Jobs", "ffmpeg");
    FRBLCinemaFilmRequest Request;
    Request.Movies = {Movies + "/A.mp4"};
    Request.Output = Movies + "/Run.mp4";
    Request.Service = ERBLCinemaService::Kling;
    Request.Style = 3;
    Request.Height = 540;
    Request.Label = "Run 7";
    std::string Message;
    ASSERT_TRUE(Runner.SendFilm(Request, Message)) << Message;
    ASSERT_EQ(Runner.Jobs.size(), 1u);
    FRBLCinemaJob& Job = *Runner.Jobs[0];
    // Segments 0 to 2 are written below, so a shorter plan has to end the test here.
    ASSERT_GE(Job.Segments.size(), 3u);

    // Clip 0 waits at the service after two failed sends, clip 1 failed for good, clip 2 is new.
    Job.Segments[0].Stage = ERBLCinemaStage::Rendering;
    Job.Segments[0].Task = "task-41";
    Job.Segments[0].Tries = 2;
    Job.Segments[0].Uri = "https://cdn.example/up/0.mp4";
    Job.Segments[1].Stage = ERBLCinemaStage::Failed;
    Job.Segments[1].Tries = 5;
    Job.Segments[1].Error = "too many requests, or the account is out of credits (HTTP 429)";
    Job.Segments[1].Url = "https://cdn.example/v1.mp4";
    Job.Segments[2].PromptChars = 640;
    Job.Error = "clip 2: no";
    // Until this save the edits exist only in memory, and the file still holds the job as SendFilm
    // wrote it.
    RBLSaveCinemaJob(Job);

    const std::shared_ptr<FRBLCinemaJob> Back = RBLLoadCinemaJob(Job.Folder, true);
    ASSERT_NE(Back, nullptr);
    EXPECT_EQ(Back->Id, Job.Id);
    EXPECT_EQ(Back->Label, "Run 7");
    EXPECT_EQ(Back->Service, ERBLCinemaService::Kling);
    EXPECT_EQ(Back->Style, 3);
    EXPECT_EQ(Back->Height, 540);
    EXPECT_EQ(Back->Seed, Job.Seed);
    EXPECT_EQ(Back->Output, Job.Output);
    EXPECT_EQ(Back->State, Job.State);
    EXPECT_EQ(Back->Error, "clip 2: no");
    ASSERT_EQ(Back->Segments.size(), Job.Segments.size());
    for (size_t I = 0; I < Job.Segments.size(); ++I)
    {
        SCOPED_TRACE(I);
        const FRBLCinemaSegment& A = Job.Segments[I];
        const FRBLCinemaSegment& B = Back->Segments[I];
        EXPECT_EQ(B.Source, A.Source);
        EXPECT_EQ(B.First, A.First);
        EXPECT_EQ(B.End, A.End);
        EXPECT_EQ(B.bMidShot, A.bMidShot);
        EXPECT_EQ(B.Prompt, A.Prompt);
        EXPECT_EQ(B.PromptChars, A.PromptChars);
        EXPECT_EQ(B.Stage, A.Stage);
        EXPECT_EQ(B.Task, A.Task);
        EXPECT_EQ(B.Uri, A.Uri);
        EXPECT_EQ(B.Url, A.Url);
        EXPECT_EQ(B.Error, A.Error);
        EXPECT_EQ(B.Tries, A.Tries);
    }
    // The loop compared the two jobs with each other; these literals also catch a save that
    // changed both.
    EXPECT_EQ(Back->Segments[0].Tries, 2) << "the spent tries count against the limit after a restart";
    EXPECT_EQ(Back->Segments[1].Tries, 5);
}
} // namespace
