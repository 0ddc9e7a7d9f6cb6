// The whole AI cinema with the local stand-in and the real encoder: films cut, "rendered",
// conformed and joined until Ready; and a queue process killed mid-film whose job resumes after a
// restart without any clip being submitted twice.
#include "CinemaTestEnv.h"

#include "Cinema/RBLCinemaJobRunner.h"
#include "Cinema/RBLCinemaPaths.h"
#include "Cinema/RBLMockService.h"

#include "Core/ChildProcess.h"
#include "Core/CommandLine.h"
#include "Core/FileUtil.h"
#include "Core/Paths.h"
#include "Core/PlatformTime.h"
#include "Core/StringUtil.h"
#include "Core/UserSettings.h"
#include "World/Object.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <set>
#include <thread>

namespace
{
// The stand-in that notes each clip submission (the uploaded clip's path) in a log file, so a test
// can count submissions across processes.
class FLoggingMock : public FRBLMockService
{
public:
    explicit FLoggingMock(std::string InLog) : Log(std::move(InLog)) {}
    void SubmitClip(const FRBLVideoRequest& Request, FRBLVideoReplyFn Done) override
    {
        const std::string Line = Request.VideoUrl + "\n";
        // Opened, written and closed for each clip, so no line waits in a buffer that a SIGKILL
        // would lose. O_APPEND adds the lines of a restarted process after those of the killed
        // one, and O_CLOEXEC keeps the file out of encoder processes. If the open fails the clip
        // still goes on, only uncounted.
        const int File = ::open(Log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (File >= 0)
        {
            (void)!::write(File, Line.data(), Line.size());
            ::close(File);
        }
        // The line is written first, so a submission counts even if the process dies before its
        // reply is handled.
        FRBLMockService::SubmitClip(Request, std::move(Done));
    }

private:
    std::string Log;
};

void LogSubmissions(URBLCinemaSubsystem& Cinema, const std::string& Log)
{
    // The factory outlives this call, so it holds its own copy of Log. Callers install it before
    // the first pump; a clip sent through another client would be missing from the count.
    Cinema.JobRunner->ClientFactory = [Log](ERBLCinemaService) { return std::make_shared<FLoggingMock>(Log); };
}

// Pumps the queue every 20 ms until Done says so or Seconds pass; false on the time-out.
bool PumpUntil(URBLCinemaSubsystem& Cinema, double Seconds, const std::function<bool()>& Done)
{
    const double Deadline = FPlatformTime::Seconds() + Seconds;
    while (FPlatformTime::Seconds() < Deadline)
    {
        // The queue is told 0.1 s have passed while the loop sleeps 20 ms, so whatever it counts
        // from this step runs ahead of the clock. Done is asked only after a tick, so even a
        // condition that already holds costs one.
        Cinema.TickJobs(0.1f);
        if (Done())
        {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Given an input and no output, ffmpeg describes the input's streams and then exits with an error.
// The text is what is wanted, so neither the exit code nor the result of Run is looked at.
std::string EncoderReport(const std::string& Movie)
{
    FChildProcessParams Params;
    Params.Program = "ffmpeg";
    Params.Args = {"-hide_banner", "-nostdin", "-i", Movie};
    int32_t Code = 0;
    std::string Output;
    FChildProcess::Run(Params, 30.0, Code, &Output);
    return Output;
}

bool SaveFrame(const std::string& Movie, double Seconds, const std::string& Png)
{
    FChildProcessParams Params;
    Params.Program = "ffmpeg";
    // -ss stands before -i, so ffmpeg seeks in the input instead of decoding and dropping
    // everything up to that time. A relative Png lands in the test's working directory.
    Params.Args = {"-y", "-nostdin", "-loglevel", "error", "-ss", FStringUtil::Printf("%.2f", Seconds),
                   "-i", Movie,      "-frames:v", "1",     Png};
    Params.bCaptureOutput = false;
    // Starts as a failure, so a run that sets no code cannot pass for exit code 0.
    int32_t Code = -1;
    return FChildProcess::Run(Params, 30.0, Code) && Code == 0;
}

// Waits until no process whose command line names Folder is left (encoder runs orphaned by a kill).
bool WaitForOrphans(const std::string& Folder, double Seconds)
{
    // Orphans are no longer children of this process, so they cannot be waited for and are looked
    // up in /proc instead. The deadline is tested after a scan, so at least one scan is made
    // however small Seconds is.
    const double Deadline = FPlatformTime::Seconds() + Seconds;
    for (;;)
    {
        bool bFound = false;
        for (const std::string& Pid : FFileUtil::ListDirectories("/proc"))
        {
            std::string Line;
            // Names made of digits alone are processes. One that ends between the listing and the
            // read has no command line to load and counts as gone. This process is left out, so
            // that it cannot wait for itself.
            if (Pid.find_first_not_of("0123456789") == std::string::npos &&
                FFileUtil::LoadFileToString("/proc/" + Pid + "/cmdline", Line) &&
                Line.find(Folder) != std::string::npos && std::to_string(::getpid()) != Pid)
            {
                bFound = true;
            }
        }
        if (!bFound)
            return true;
        if (FPlatformTime::Seconds() > Deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::vector<std::string> ReadLines(const std::string& Path)
{
    // Two submissions must give two entries although the text ends in a newline, since the tests
    // compare the size with the number of clips.
    return FStringUtil::Split(CinemaRead(Path), "\n", true);
}

class CinemaEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The scenes last 3.0 s and 2.5 s, 30 frames to the second, so a whole joined film is 5.5
        // s long. That is the length the tests below measure, and a lost or cut clip shows in it.
        // A failed ASSERT here keeps the test body from running.
        Movies = Env.Saved() + "/Movies";
        ASSERT_TRUE(CinemaMakeSceneMovie(Movies + "/Scene01.mp4", 3.0, CinemaTestScene(90)));
        ASSERT_TRUE(CinemaMakeSceneMovie(Movies + "/Scene02.mp4", 2.5, CinemaTestScene(75)));
    }

    FCinemaTestEnv Env;
    std::string Movies;
};
} // namespace

TEST_F(CinemaEndToEnd, TwoScenesRenderUntilReady)
{
    URBLCinemaSubsystem* Cinema = Env.Boot("-RBLCinemaMock");
    Cinema->Height = 0; // the scenes' own picture height keeps the test movies tiny
    const std::string Log = Env.Root() + "/submissions.txt";
    LogSubmissions(*Cinema, Log);
    std::string Message;
    ASSERT_TRUE(Cinema->SendFilm({Movies + "/Scene01.mp4", Movies + "/Scene02.mp4"}, Movies + "/Run.mp4",
                                 Movies + "/Run_Vertical.mp4", "Run 1", Message))
        << Message;
    // The 3.0 s and 2.5 s make 5.5 s, which the message gives as 6 s.
    EXPECT_EQ(Message, "Sent to MOCK local stand-in: 2 clips, 6 s of film");
    FRBLCinemaJobRunner& Runner = *Cinema->JobRunner;
    // A shared pointer of its own, so the film can still be read after it is finished, whatever
    // the runner does with its list.
    const std::shared_ptr<FRBLCinemaJob> Job = Runner.Jobs[0];

    bool bSawRendering = false;
    ASSERT_TRUE(PumpUntil(*Cinema, 120.0,
                          [&]
                          {
                              // Setting RBL_CINEMA_TRACE prints a line after each tick: the time,
                              // the stage and error of each clip, the join step and whether the
                              // encoder is busy. It shows where a film that times out is stuck.
                              if (std::getenv("RBL_CINEMA_TRACE"))
                              {
                                  std::string T;
                                  for (const auto& S : Job->Segments)
                                      T += std::string(RBLCinemaStageWord(S.Stage)) + "(" + S.Error + ") ";
                                  fprintf(stderr, "%.2f %s js=%d busy=%d\n", FPlatformTime::Seconds(), T.c_str(),
                                          Job->JoinStep, int(Runner.IsEncoderBusy()));
                              }
                              // Kept once seen: the status line has moved on by the time the film
                              // is finished, so it has to be sampled during the run.
                              bSawRendering =
                                  bSawRendering || Runner.GetStatusLine().find("rendering") != std::string::npos;
                              // True for a film that failed as well as for one that is ready,
                              // which is why the state is asserted right after the pump.
                              return !Runner.HasActiveFilm();
                          }))
        << Runner.GetStatusLine();
    ASSERT_EQ(Job->State, ERBLCinemaJobState::Ready) << Job->Error;
    EXPECT_TRUE(bSawRendering);
    EXPECT_FALSE(FFileUtil::DirectoryExists(Job->Folder)) << "a finished film's working folder is deleted";
    EXPECT_EQ(Runner.LastOutput, Movies + "/Run.mp4");
    EXPECT_EQ(Runner.Message, "AI CINEMATIC CUT READY  (MOCK)\n" + Movies + "/Run.mp4");
    EXPECT_EQ(Runner.ReadyText, "YOUR AI VIDEO IS READY\nRun 1 by MOCK\nSaved as Run.mp4");
    EXPECT_TRUE(Runner.bFilmReady);
    std::string News;
    bool bReady = false;
    ASSERT_TRUE(Runner.PopNews(News, bReady));
    EXPECT_TRUE(bReady);
    EXPECT_EQ(ReadLines(Log).size(), 2u) << "each clip submitted once";

    const FRBLMovieProbe Film = RBLRunEncoderProbe("ffmpeg", Movies + "/Run.mp4");
    // 3.0 + 2.5 s. The margin is wider than for a single movie, as cutting, conforming and joining
    // may each shift the length a little.
    EXPECT_NEAR(Film.Seconds, 5.5, 0.3);
    EXPECT_TRUE(Film.bHasAudio) << "the scenes' sound is laid back under the clips";
    EXPECT_NE(EncoderReport(Movies + "/Run_Vertical.mp4").find("720x1280"), std::string::npos);
    EXPECT_TRUE(RBLFileAtLeast(Movies + "/Scene01_Cinematic.mp4", 1024));
    EXPECT_TRUE(RBLFileAtLeast(Movies + "/Scene02_Cinematic.mp4", 1024));
    EXPECT_TRUE(RBLFileAtLeast(Movies + "/Run.prompts.txt", 100));
    // The unfinished name must be gone once the film is ready.
    EXPECT_FALSE(FFileUtil::Exists(Movies + "/Run.partial.mp4"));
    // For looking at: a frame of the joined film (desaturated stand-in render with the watermark bar).
    EXPECT_TRUE(SaveFrame(Movies + "/Run.mp4", 1.0, "CinemaEndToEnd_RunFrame.png"));
    // 4.0 s lies past the first scene's 3.0 s, so this frame shows the second scene, while the one
    // at 1.0 s shows the first.
    EXPECT_TRUE(SaveFrame(Movies + "/Run_Vertical.mp4", 4.0, "CinemaEndToEnd_VerticalFrame.png"));
}

TEST_F(CinemaEndToEnd, WithoutAnEncoderClipsAreKeptApart)
{
    for (const char* Name : {"Scene01", "Scene02"})
    {
        FRBLCinemaScene Scene;
        RBLLoadCinemaScene(Movies + "/" + Name + ".mp4", Scene);
        // No encoder can cut the scene later, so it gets its clip list in advance: one clip from
        // frame 0 over all frames. The listed name takes the place of the movie's extension, so
        // Scene01.mp4 has Scene01.clip00.mp4 beside it, here a plain copy of the scene. Both must
        // be there before SendFilm.
        Scene.clips = {{0, Scene.frames, "clip00.mp4"}};
        RBLSaveCinemaScene(Movies + "/" + Name + ".mp4", Scene);
        FFileUtil::Copy(Movies + "/" + Name + ".mp4", Movies + "/" + Name + ".clip00.mp4");
    }
    URBLCinemaSubsystem* Cinema = Env.Boot("-RBLCinemaMock -RBLCinemaNoEncoder");
    std::string Message;
    ASSERT_TRUE(
        Cinema->SendFilm({Movies + "/Scene01.mp4", Movies + "/Scene02.mp4"}, Movies + "/Run.mp4", "", "Run 2", Message))
        << Message;
    FRBLCinemaJobRunner& Runner = *Cinema->JobRunner;
    ASSERT_TRUE(PumpUntil(*Cinema, 30.0, [&] { return !Runner.HasActiveFilm(); }));
    const FRBLCinemaJob& Job = *Runner.Jobs[0];
    ASSERT_EQ(Job.State, ERBLCinemaJobState::Ready) << Job.Error;
    EXPECT_EQ(Job.KeptClipCount, 2);
    // Nothing is joined, so Output names the first kept clip instead of Run.mp4. Kept clips count
    // from 01 while the source clips count from 00.
    EXPECT_EQ(Job.Output, Movies + "/Scene01_Cinematic_01.mp4");
    // Equal sizes show that the clip came back as it was sent, without being encoded again.
    EXPECT_EQ(FFileUtil::FileSize(Movies + "/Scene02_Cinematic_01.mp4"),
              FFileUtil::FileSize(Movies + "/Scene02.clip00.mp4"));
    // With several files to show, the text gives their number and folder, where a joined film
    // gives its file name.
    EXPECT_EQ(Runner.ReadyText, "YOUR AI VIDEO IS READY\nRun 2: 2 clips by MOCK\nSaved to " + Movies);
}

// The queue process of the kill test: restores the film, pumps it, and stops pumping (waiting to
// be killed) once a clip is done, another is still on its way and no clip is at the stand-in's
// submit or render step (a new stand-in knows no old task). Runs only when the test below starts it.
TEST(CinemaQueueChild, RunUntilPaused)
{
    // The variable reaches only a process started by the kill test. In an ordinary run of all
    // tests it is not set, and without the skip the endless loop below would hang the run.
    const char* Marker = std::getenv("RBL_CINEMA_CHILD_MARKER");
    if (!Marker)
    {
        GTEST_SKIP() << "started only by CinemaEndToEnd.KilledQueueResumesAfterARestart";
    }
    FCommandLine::Set("-RBLCinemaMock");
    FUserSettings::Reset();
    // Set up by hand, without an FCinemaTestEnv: the film to restore lies in the parent's saved
    // folder, and an environment of its own would have no job to take back.
    URBLCinemaSubsystem* Cinema = NewObject<URBLCinemaSubsystem>();
    FSubsystemCollectionBase Collection;
    Cinema->Initialize(Collection);
    LogSubmissions(*Cinema, std::getenv("RBL_CINEMA_CHILD_LOG"));
    FRBLCinemaJobRunner& Runner = *Cinema->JobRunner;
    // This process sent no film, so the one job must have been read back from what the parent left
    // on disk.
    ASSERT_EQ(Runner.Jobs.size(), 1u);
    const FRBLCinemaJob& Job = *Runner.Jobs[0];
    const bool bPaused =
        PumpUntil(*Cinema, 60.0,
                  [&]
                  {
                      int32_t Done = 0;
                      bool bAtSubmit = false;
                      for (const FRBLCinemaSegment& S : Job.Segments)
                      {
                          Done += S.Stage == ERBLCinemaStage::Done ? 1 : 0;
                          bAtSubmit = bAtSubmit || S.Stage == ERBLCinemaStage::Submitting ||
                                      S.Stage == ERBLCinemaStage::Rendering;
                      }
                      // With two clips, one Done and the other being conformed gives Done = 1 and
                      // pauses. Both Done is too late, as nothing would be left to resume, and one
                      // Done with the other Rendering pumps on.
                      return Done > 0 && Done < static_cast<int32_t>(Job.Segments.size()) && !bAtSubmit;
                  });
    ASSERT_TRUE(bPaused) << Runner.GetStatusLine();
    // Written only after the last tick, so the saved job no longer changes once the parent sees
    // the file. If the pump had failed, the assertion above would have ended the process, which
    // the parent notices as well.
    FFileUtil::SaveStringToFile(Marker, "paused");
    // Returning would end the process in an orderly way, and the test needs an end without any
    // shutdown.
    for (;;)
    {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

TEST_F(CinemaEndToEnd, KilledQueueResumesAfterARestart)
{
    const std::string Log = Env.Root() + "/submissions.txt";
    const std::string Marker = Env.Root() + "/paused";
    {
        URBLCinemaSubsystem* Cinema = Env.Boot("-RBLCinemaMock");
        Cinema->Height = 0;
        std::string Message;
        ASSERT_TRUE(Cinema->SendFilm({Movies + "/Scene01.mp4", Movies + "/Scene02.mp4"}, Movies + "/Run.mp4", "",
                                     "Run 3", Message))
            << Message;
        // The film is handed in and saved but not pumped here, so all its work is left to the
        // queue process.
        Env.Shutdown();
    }

    Env.SetEnv("RBL_CINEMA_CHILD_MARKER", Marker);
    Env.SetEnv("RBL_CINEMA_CHILD_LOG", Log);
    FChildProcess Queue;
    FChildProcessParams Params;
    Params.Program = FPaths::ExecutablePath();
    // The queue process is this same test program, filtered down to one test. It inherits the
    // variables set above, so they must be set before Launch.
    Params.Args = {"--gtest_filter=CinemaQueueChild.RunUntilPaused"};
    Params.bCaptureOutput = true;
    ASSERT_TRUE(Queue.Launch(Params)) << Queue.GetError();
    // The child has its copy by now. Left set here, the variable would make RunUntilPaused wait
    // for ever if this process ran it later.
    unsetenv("RBL_CINEMA_CHILD_MARKER");
    // Longer than the child's own 60 s limit, so a stuck child fails first and its output tells
    // why. The IsRunning test below ends the wait early in that case.
    const double Deadline = FPlatformTime::Seconds() + 90.0;
    while (!FFileUtil::Exists(Marker) && Queue.IsRunning() && FPlatformTime::Seconds() < Deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(FFileUtil::Exists(Marker)) << Queue.GetOutput();
    // A child that ended by itself after writing the marker would make the kill below prove
    // nothing.
    ASSERT_TRUE(Queue.IsRunning());
    Queue.Kill(); // SIGKILL, mid-film
    int32_t Code = 0;
    ASSERT_TRUE(Queue.GetReturnCode(Code));
    // A death by signal is reported as 128 plus its number, so 128 + 9 = 137 for SIGKILL. Any
    // other code means the child ended in another way.
    EXPECT_EQ(Code, 128 + SIGKILL);
    // An encoder run the queue had started lives on by itself; let it end before the restart.
    ASSERT_TRUE(WaitForOrphans(Env.Root(), 60.0));

    const std::vector<std::string> BeforeKill = ReadLines(Log);
    ASSERT_GE(BeforeKill.size(), 1u);

    URBLCinemaSubsystem* Cinema = Env.Boot("-RBLCinemaMock");
    // Installed before the first pump and with the same file, so the log runs on from the killed
    // process.
    LogSubmissions(*Cinema, Log);
    FRBLCinemaJobRunner& Runner = *Cinema->JobRunner;
    ASSERT_EQ(Runner.Jobs.size(), 1u) << "the film is taken back at start-up";
    const std::shared_ptr<FRBLCinemaJob> Job = Runner.Jobs[0];
    EXPECT_EQ(Job->State, ERBLCinemaJobState::Active);
    const int32_t DoneAtRestart = static_cast<int32_t>(std::count_if(Job->Segments.begin(), Job->Segments.end(),
                                                                     [](const FRBLCinemaSegment& S)
                                                                     { return S.Stage == ERBLCinemaStage::Done; }));
    // The child paused with more than none and fewer than two clips done, so exactly one is right.
    // It is counted before any pump, so the value comes from disk alone.
    EXPECT_EQ(DoneAtRestart, 1) << "what was finished before the kill stays finished";

    ASSERT_TRUE(PumpUntil(*Cinema, 120.0, [&] { return !Runner.HasActiveFilm(); })) << Runner.GetStatusLine();
    ASSERT_EQ(Job->State, ERBLCinemaJobState::Ready) << Job->Error;
    EXPECT_TRUE(RBLFileAtLeast(Movies + "/Run.mp4", 1024));

    const std::vector<std::string> Submitted = ReadLines(Log);
    // Two lines alone could be one clip sent twice and the other never. The set shows that they
    // are two different clips.
    const std::set<std::string> Unique(Submitted.begin(), Submitted.end());
    EXPECT_EQ(Submitted.size(), 2u) << "two clips, each submitted once across the kill";
    EXPECT_EQ(Unique.size(), Submitted.size());
}

namespace
{
// The stand-in whose tasks outlive the process, as a real service's do: a task id carries its
// submission's wall-clock time and source, so a restarted game can ask about it. Every clip
// submission is noted in a log file (a paid submit). Renders take 2 s.
class FLastingMock : public FRBLMockService
{
public:
    explicit FLastingMock(std::string InLog) : Log(std::move(InLog)) {}
    void SubmitClip(const FRBLVideoRequest& Request, FRBLVideoReplyFn Done) override
    {
        const std::string Line = Request.VideoUrl + "\n";
        const int File = ::open(Log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (File >= 0)
        {
            (void)!::write(File, Line.data(), Line.size());
            ::close(File);
        }
        FRBLVideoReply Reply;
        Reply.bOk = true;
        Reply.HttpCode = 200;
        // All a later process needs is in the id itself, so nothing is kept in this object. The
        // source goes last because it may hold colons of its own.
        Reply.Value = "lasting:" + std::to_string(NowMs()) + ":" + Request.VideoUrl;
        Done(Reply);
    }
    void Poll(const std::string& TaskId, FRBLVideoPollFn Done) override
    {
        FRBLVideoPoll Record;
        const size_t Colon = TaskId.find(':', 8);
        if (TaskId.rfind("lasting:", 0) != 0 || Colon == std::string::npos)
        {
            Record.State = ERBLVideoTaskState::Failed;
            Record.Error = "no such task";
            Done(true, Record);
            return;
        }
        const long long Elapsed = NowMs() - std::stoll(TaskId.substr(8, Colon - 8));
        // At 500 ms the task is Running with a progress of 0.25; from 2000 ms on it is Done with
        // 1. Time spent between a kill and the restart counts too, so the first poll after a
        // restart may already find it finished.
        Record.State = Elapsed < 2000 ? ERBLVideoTaskState::Running : ERBLVideoTaskState::Done;
        Record.Progress = Elapsed < 2000 ? static_cast<float>(Elapsed) / 2000.0f : 1.0f;
        if (Record.State == ERBLVideoTaskState::Done)
        {
            Record.VideoUrl = "mock://" + TaskId.substr(Colon + 1);
        }
        Done(true, Record);
    }

private:
    static long long NowMs()
    {
        // Milliseconds since the system clock's epoch mean the same in the killed process and in
        // the restarted one, which the subtraction in Poll relies on.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    std::string Log;
};

void UseLastingMock(URBLCinemaSubsystem& Cinema, const std::string& Log)
{
    Cinema.JobRunner->ClientFactory = [Log](ERBLCinemaService) { return std::make_shared<FLastingMock>(Log); };
}

// Whether a film's pump stands where a kill test kills it.
bool StandsAt(const std::string& Moment, const FRBLCinemaJobRunner& Runner, const FRBLCinemaJob& Job)
{
    if (Moment == "encoding")
    {
        // Any encoder run counts, also one from before the first submission, so this moment
        // promises nothing about the log.
        return Runner.IsEncoderBusy();
    }
    for (const FRBLCinemaSegment& S : Job.Segments)
    {
        // One clip rendering is enough, wherever the others stand. Any Moment other than
        // "encoding" is treated as this one.
        if (S.Stage == ERBLCinemaStage::Rendering)
        {
            return true;
        }
    }
    return false;
}
} // namespace

// The queue process of the kill tests below: restores the film and pumps it until it stands at
// the moment named (a clip at the service rendering, or an encoder run under way), then waits to
// be killed.
TEST(CinemaQueueChild, RunUntilTheMoment)
{
    const char* Marker = std::getenv("RBL_CINEMA_CHILD_MARKER");
    const char* Moment = std::getenv("RBL_CINEMA_CHILD_MOMENT");
    if (!Marker || !Moment)
    {
        GTEST_SKIP() << "started only by CinemaKilled";
    }
    FCommandLine::Set("-RBLCinemaMock");
    FUserSettings::Reset();
    URBLCinemaSubsystem* Cinema = NewObject<URBLCinemaSubsystem>();
    FSubsystemCollectionBase Collection;
    Cinema->Initialize(Collection);
    UseLastingMock(*Cinema, std::getenv("RBL_CINEMA_CHILD_LOG"));
    FRBLCinemaJobRunner& Runner = *Cinema->JobRunner;
    ASSERT_EQ(Runner.Jobs.size(), 1u);
    const FRBLCinemaJob& Job = *Runner.Jobs[0];
    // A render lasts 2 s and the queue is looked at about every 20 ms, so the rendering stage is
    // not missed.
    ASSERT_TRUE(PumpUntil(*Cinema, 60.0, [&] { return StandsAt(Moment, Runner, Job); })) << Runner.GetStatusLine();
    // Only the pumping stops: a started encoder process and a render's 2 s go on while the parent
    // comes to kill this process.
    FFileUtil::SaveStringToFile(Marker, "stopped");
    for (;;)
    {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

// Takes over the two scenes of CinemaEndToEnd and adds the moment of the kill as a parameter, so
// the same test runs once for each.
class CinemaKilled : public CinemaEndToEnd, public ::testing::WithParamInterface<const char*>
{
};

// Killed (SIGKILL) while a clip renders at the service, or while an encoder run writes, the
// restarted game finishes the film without a second paid submit and without taking the killed
// run's half-written output (the orphaned encoder is not waited for).
TEST_P(CinemaKilled, RestartFinishesWithoutASecondSubmitOrAHalfWrittenClip)
{
    const std::string Moment = GetParam();
    const std::string Log = Env.Root() + "/submissions.txt";
    const std::string Marker = Env.Root() + "/stopped";
    {
        URBLCinemaSubsystem* Cinema = Env.Boot("-RBLCinemaMock");
        Cinema->Height = 0;
        std::string Message;
        ASSERT_TRUE(Cinema->SendFilm({Movies + "/Scene01.mp4", Movies + "/Scene02.mp4"}, Movies + "/Run.mp4", "",
                                     "Run 4", Message))
            << Message;
        Env.Shutdown();
    }
    Env.SetEnv("RBL_CINEMA_CHILD_MARKER", Marker);
    Env.SetEnv("RBL_CINEMA_CHILD_MOMENT", Moment);
    Env.SetEnv("RBL_CINEMA_CHILD_LOG", Log);
    FChildProcess Queue;
    FChildProcessParams Params;
    Params.Program = FPaths::ExecutablePath();
    Params.Args = {"--gtest_filter=CinemaQueueChild.RunUntilTheMoment"};
    Params.bCaptureOutput = true;
    ASSERT_TRUE(Queue.Launch(Params)) << Queue.GetError();
    unsetenv("RBL_CINEMA_CHILD_MARKER");
    // As in the test above, both are cleared once the child has them, so that RunUntilTheMoment
    // skips in this process.
    unsetenv("RBL_CINEMA_CHILD_MOMENT");
    const double Deadline = FPlatformTime::Seconds() + 90.0;
    while (!FFileUtil::Exists(Marker) && Queue.IsRunning() && FPlatformTime::Seconds() < Deadline)
    {
        // Shorter than the other wait in this kind of test, as an encoder run on such small scenes
        // may be over quickly.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(FFileUtil::Exists(Marker)) << Queue.GetOutput();
    ASSERT_TRUE(Queue.IsRunning());
    Queue.Kill();
    int32_t Code = 0;
    ASSERT_TRUE(Queue.GetReturnCode(Code));
    EXPECT_EQ(Code, 128 + SIGKILL);
    // The writer is dead and the restart has not begun, so the count is final for the first
    // process.
    const size_t SubmittedBeforeKill = ReadLines(Log).size();
    // Killed while encoding, the film may still have been at its first cut, so an empty log is
    // right there and is not checked.
    if (Moment == "rendering")
    {
        EXPECT_GE(SubmittedBeforeKill, 1u) << "killed with a clip at the service";
    }

    URBLCinemaSubsystem* Cinema = Env.Boot("-RBLCinemaMock");
    UseLastingMock(*Cinema, Log);
    FRBLCinemaJobRunner& Runner = *Cinema->JobRunner;
    ASSERT_EQ(Runner.Jobs.size(), 1u) << "the film is taken back at start-up";
    const std::shared_ptr<FRBLCinemaJob> Job = Runner.Jobs[0];
    ASSERT_TRUE(PumpUntil(*Cinema, 120.0, [&] { return !Runner.HasActiveFilm(); })) << Runner.GetStatusLine();
    ASSERT_EQ(Job->State, ERBLCinemaJobState::Ready) << Job->Error;

    const std::vector<std::string> Submitted = ReadLines(Log);
    const std::set<std::string> Unique(Submitted.begin(), Submitted.end());
    EXPECT_EQ(Submitted.size(), 2u) << "two clips, each submitted once across the kill";
    EXPECT_EQ(Unique.size(), Submitted.size());
    const FRBLMovieProbe Film = RBLRunEncoderProbe("ffmpeg", Movies + "/Run.mp4");
    // A half-written clip taken into the film would make it shorter than 3.0 + 2.5 s.
    EXPECT_NEAR(Film.Seconds, 5.5, 0.3) << "every clip whole in the film";
    EXPECT_TRUE(Film.bHasAudio);
    // An orphaned encoder can write its file until it ends, so the folder is listed only after the
    // last one is gone.
    ASSERT_TRUE(WaitForOrphans(Env.Root(), 60.0));
    for (const std::string& File : CinemaListFilesDeep(Movies))
    {
        EXPECT_EQ(File.find(".enc"), std::string::npos) << File << ": an encoder's unfinished output";
    }
}

// The words must match those in StandsAt and in the check after the kill, which compare them as
// text.
INSTANTIATE_TEST_SUITE_P(Moments, CinemaKilled, ::testing::Values("rendering", "encoding"));
