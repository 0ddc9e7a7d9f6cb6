// The encoder arguments of the segment pipeline and the join, read back from a stand-in encoder
// that notes its arguments and writes its output file: the held last frame of a short clip, the
// watermark crop, the gamma lift of a dark scene, the film's picture size and the join's bar.
#include "CinemaTestEnv.h"

#include "Cinema/RBLCinemaJobRunner.h"
#include "Cinema/RBLMockService.h"
#include "Cinema/RBLServiceRequests.h"
#include "Cinema/RBLVideoService.h"
#include "Http/HttpManager.h"
#include "Support/LoopbackHttpsServer.h"

#include "Core/ChildProcess.h"
#include "Core/FileUtil.h"
#include "Core/Paths.h"
#include "Core/PlatformTime.h"
#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace
{
// Notes each run's arguments (one a line) in args_N.txt and writes 2 KiB to its last argument;
// answers a probe with nothing.
std::string RecordingEncoder(const std::string& Dir)
{
    // The script sits in Dir under a name that does not start with "args_", so it never counts
    // itself among the notes.
    const std::string Path = Dir + "/recording-ffmpeg";
    // A run whose first argument is not "-y" leaves no note and exits with success, so probes do
    // not shift the numbers. The number is the count of args_ files already there: the first run
    // writes args_0.txt, the next args_1.txt. This holds only while runs follow one another, since
    // two at once could take the same number. The empty for loop leaves the last argument in
    // "last", and that names the output file.
    FFileUtil::SaveStringToFile(Path, "#!/bin/sh\n"
                                      "[ \"$1\" = \"-y\" ] || exit 0\n"
                                      "n=$(ls '" +
                                          Dir +
                                          "' | grep -c '^args_')\n"
                                          "printf '%s\\n' \"$@\" > '" +
                                          Dir +
                                          "/args_'$n.txt\n"
                                          "for last; do :; done\n"
                                          "head -c 2048 /dev/zero > \"$last\"\n");
    ::chmod(Path.c_str(), 0755);
    return Path;
}

// Puts the noted lines of run N back on one line, parted by single spaces. An argument that itself
// holds spaces can no longer be told from several, so a comparison checks the text and order but
// not where each argument ends.
std::string Args(const std::string& Dir, int N)
{
    return FStringUtil::Join(FStringUtil::Split(CinemaRead(Dir + "/args_" + std::to_string(N) + ".txt"), "\n", true),
                             " ");
}
} // namespace

// Runs a whole film through the mock service and compares the four noted runs word for word: the
// cut, the mock's own picture, the conform and the join. A change to an option, a filter or the
// order of the runs fails here.
TEST(CinemaPipelineArgs, CutConformAndJoinOfAShortDarkScene)
{
    FCinemaTestEnv Env;
    const std::string Movie = Env.Saved() + "/Movies/Dark.mp4";
    CinemaWriteBytes(Movie, 4096);
    // 45 frames are 1.5 s at 30 fps, which is shorter than the clip that gets sent, so the cut has
    // to hold the last frame.
    FRBLCinemaScene Scene = CinemaTestScene(45);
    Scene.width = 1280;
    Scene.height = 720;
    // A scene this dark is what brings the eq gamma step into the cut expected below.
    Scene.luma = 0.1f;
    ASSERT_TRUE(RBLSaveCinemaScene(Movie, Scene));

    const std::string Record = Env.Root() + "/runs";
    FFileUtil::MakeDirectory(Record);
    auto Runner = std::make_shared<FRBLCinemaJobRunner>(Env.Saved() + "/AICinema/Jobs", RecordingEncoder(Record));
    Runner->ClientFactory = [](ERBLCinemaService) { return std::make_shared<FRBLMockService>(); };
    FRBLCinemaFilmRequest Request;
    Request.Movies = {Movie};
    Request.Service = ERBLCinemaService::Mock;
    Request.Height = 480;
    std::string Message;
    ASSERT_TRUE(Runner->SendFilm(Request, Message)) << Message;
    const std::shared_ptr<FRBLCinemaJob> Job = Runner->Jobs[0];
    const double Deadline = FPlatformTime::Seconds() + 60.0;
    // The film moves on only through Pump, and its encoder runs are child processes that need real
    // time. The loop ends without an error on a timeout, so the state check after it is what
    // reports a film that hung.
    while (Runner->HasActiveFilm() && FPlatformTime::Seconds() < Deadline)
    {
        Runner->Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(Job->State, ERBLCinemaJobState::Ready) << Job->Error << " / " << Runner->GetStatusLine();

    const std::string Clip = Job->Folder + "/clip_000.mp4";
    // The cut keeps frames 0 to 44 and holds the last one for 0.533 s, which is 16 frames: 45 + 16
    // = 61, and 61 / 30 = 2.033 s, the length of the silent track. The crop to 672 rows drops the
    // bottom 48 of 720; scaling back to 720 rows widens the picture to about 1371, so a second
    // crop restores 1280. The size 854 is 480 * 16 / 9 = 853.3 taken to an even number.
    EXPECT_EQ(Args(Record, 0),
              "-y -nostdin -loglevel error -i " + Movie +
                  " -f lavfi -t 2.033 -i anullsrc=r=48000:cl=stereo -vf trim=start_frame=0:end_frame=45,setpts=PTS-"
                  "STARTPTS,crop=1280:672:0:0,scale=-2:720:flags=lanczos,crop=1280:720,eq=gamma=1.91:saturation=1.1,"
                  "scale=854:480:flags=lanczos,setsar=1,tpad=stop_mode=clone:stop_duration=0.533 -map 0:v:0 -map "
                  "1:a:0 -r 30 -frames:v 61 -c:v libx264 -preset medium -crf 15 -pix_fmt yuv420p -c:a aac -b:a 160k "
                  "-movflags +faststart " +
                  RBLEncoderTempPath(Clip))
        << "written under a temporary name, renamed once the run succeeds";
    // The mock's picture differs from the clip on purpose in rate, size and sound: 24 fps, three
    // quarters of the width and no audio. That gives the conform run after it something to put
    // right.
    EXPECT_EQ(Args(Record, 1), "-y -nostdin -loglevel error -i " + Clip +
                                   " -vf fps=24,eq=saturation=0.35:contrast=1.25,scale=iw*3/4:-2 -an -c:v libx264 "
                                   "-preset veryfast -crf 20 -pix_fmt yuv420p " +
                                   RBLEncoderTempPath(Job->Folder + "/raw_000.mp4"));
    // The conform brings any answer back to the scene's own length. It goes to 30 fps, fills
    // 854x480 and crops the excess, holds the last frame for up to 3 s if the answer is short,
    // then stops at exactly 45 frames. The 16 frames added by the cut are gone again here.
    EXPECT_EQ(Args(Record, 2), "-y -nostdin -loglevel error -i " + Job->Folder +
                                   "/raw_000.mp4 -vf fps=30,scale=854:480:flags=lanczos:force_original_aspect_ratio="
                                   "increase,crop=854:480,setsar=1,tpad=stop_mode=clone:stop_duration=3 -frames:v 45 "
                                   "-an -r 30 -c:v libx264 -preset medium -crf 16 -pix_fmt yuv420p " +
                                   RBLEncoderTempPath(Job->Folder + "/done_000.mp4"));
    // The picture comes from the list of finished clips and the sound from the player's movie,
    // input 1; the "?" lets a movie without sound through. The bar covers the bottom 32 rows, 448
    // to 479 of a 480-row film, and its text starts at row 456.
    EXPECT_EQ(Args(Record, 3),
              "-y -nostdin -loglevel error -f concat -safe 0 -i " + Job->Folder + "/scene_00.ffconcat -i " + Movie +
                  " -filter_complex [0:v]drawbox=x=0:y=ih-32:w=iw:h=32:color=0x121212:t=fill,drawtext=text='REELBRAWL "
                  " /  QUENBOR STUDIO':fontsize=15:fontcolor=0xd2d2c8:x=16:y=h-24[v] -map [v] -map 1:a:0? -r 30 -c:v "
                  "libx264 -preset medium -crf 17 -pix_fmt yuv420p -c:a aac -b:a 192k -movflags +faststart " +
                  Env.Saved() + "/Movies/Dark_Cinematic.partial.mp4");
    EXPECT_FALSE(FFileUtil::Exists(Record + "/args_4.txt")) << "a one-scene film needs no film join";
    EXPECT_EQ(FFileUtil::FileSize(Env.Saved() + "/Movies/Dark_Cinematic.mp4"), 2048) << "the partial moved over";
}

namespace
{
// The still-based service played by the stand-in: it notes the stills and clips it is sent.
class FStillMock : public FRBLMockService
{
public:
    // Reports the real still-based service so that the runner takes the path with a still, while
    // the answers still come from the base mock.
    ERBLCinemaService GetService() const override { return ERBLCinemaService::HiggsfieldReal; }
    // Notes the call first and then lets the base class answer, so the film goes on as with the
    // plain mock.
    void SubmitStill(const std::vector<std::string>& ImageUrls, const std::string& Prompt,
                     FRBLVideoReplyFn Done) override
    {
        ++Stills;
        StillPrompt = Prompt;
        FRBLMockService::SubmitStill(ImageUrls, Prompt, std::move(Done));
    }
    // Keeps a copy of the whole request, so the test can read its image addresses and seed after
    // the film is done.
    void SubmitClip(const FRBLVideoRequest& Request, FRBLVideoReplyFn Done) override
    {
        Clips.push_back(Request);
        FRBLMockService::SubmitClip(Request, std::move(Done));
    }
    int32_t Stills = 0;
    std::string StillPrompt;
    std::vector<FRBLVideoRequest> Clips;
};
} // namespace

// Sends a scene long enough for two clips and checks that both start from a single edited still,
// which keeps their look the same and asks the service for one still only.
TEST(CinemaPipelineArgs, OneStillServesEveryClipOfItsScene)
{
    FCinemaTestEnv Env;
    const std::string Movie = Env.Saved() + "/Movies/Long.mp4";
    CinemaWriteBytes(Movie, 4096);
    FRBLCinemaScene Scene = CinemaTestScene(1200); // 40 s: two clips for a 20 s service
    ASSERT_TRUE(RBLSaveCinemaScene(Movie, Scene));
    const std::string Record = Env.Root() + "/runs";
    FFileUtil::MakeDirectory(Record);
    auto Runner = std::make_shared<FRBLCinemaJobRunner>(Env.Saved() + "/AICinema/Jobs", RecordingEncoder(Record));
    auto Service = std::make_shared<FStillMock>();
    // The factory hands out the same object on each call, so the counts add up over the whole film
    // however often a client is asked for.
    Runner->ClientFactory = [Service](ERBLCinemaService) { return Service; };
    FRBLCinemaFilmRequest Request;
    Request.Movies = {Movie};
    Request.Service = ERBLCinemaService::HiggsfieldReal;
    std::string Message;
    ASSERT_TRUE(Runner->SendFilm(Request, Message)) << Message;
    const std::shared_ptr<FRBLCinemaJob> Job = Runner->Jobs[0];
    // The split into clips is settled by SendFilm itself, before the first pump.
    ASSERT_EQ(Job->Segments.size(), 2u);
    const double Deadline = FPlatformTime::Seconds() + 60.0;
    while (Runner->HasActiveFilm() && FPlatformTime::Seconds() < Deadline)
    {
        Runner->Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(Job->State, ERBLCinemaJobState::Ready) << Job->Error << " / " << Runner->GetStatusLine();

    EXPECT_EQ(Service->Stills, 1) << "only the scene's first clip makes the still";
    EXPECT_FALSE(Service->StillPrompt.empty());
    ASSERT_EQ(Service->Clips.size(), 2u);
    const std::string Key = Job->Folder + "/key_000.png";
    for (const FRBLVideoRequest& Clip : Service->Clips)
    {
        ASSERT_EQ(Clip.ImageUrls.size(), 1u);
        EXPECT_EQ(Clip.ImageUrls[0], "mock://" + Key) << "both clips follow the one edited still";
        // Both clips carry the job's one seed and not one each.
        EXPECT_EQ(Clip.Seed, static_cast<uint32_t>(Job->Seed));
    }
    // The key frame is the still frame of the scene, taken once, before the first clip is sent.
    bool bFramed = false;
    // The notes are numbered without gaps, so the first missing file marks the end of the runs.
    for (int N = 0; FFileUtil::Exists(Record + "/args_" + std::to_string(N) + ".txt"); ++N)
    {
        const std::string Run = Args(Record, N);
        // A run is known by the file it writes; the key frame too is written under its temporary
        // name first.
        if (Run.find(RBLEncoderTempPath(Key)) != std::string::npos)
        {
            EXPECT_FALSE(bFramed) << "one key frame";
            bFramed = true;
            // The backslash keeps the comma inside eq() from ending the filter. For frame 600 the
            // text is -vf select='eq(n\,600)', and the closing comma shows that more filters
            // follow.
            EXPECT_NE(Run.find(FStringUtil::Printf("-vf select='eq(n\\,%d)',", Scene.PickStillFrame())),
                      std::string::npos)
                << Run;
            EXPECT_NE(Run.find(" -frames:v 1 " + RBLEncoderTempPath(Key)), std::string::npos) << Run;
        }
    }
    // Without this the loop would pass when no run made a key frame at all.
    EXPECT_TRUE(bFramed);
}

// Calls the retry rule directly, with no runner. It reads NextTime against the platform clock, so
// no test clock may still be set when it runs.
TEST(CinemaPipeline, RetryRuleWaitsLongerEachTimeThenFails)
{
    FRBLCinemaSegment S;
    S.Stage = ERBLCinemaStage::Uploading;
    // The wait grows by 15 s a try with up to half as much again on top: 15 to 22.5 s, then 30 to
    // 45 s, then 45 to 67.5 s. The time is read before and after the call because the rule reads
    // the clock somewhere between the two.
    for (int32_t Try = 1; Try <= 3; ++Try)
    {
        const double Before = FPlatformTime::Seconds();
        RBLRetryOrFailSegment(S, ERBLCinemaStage::Cut, "upload: no", true);
        const double After = FPlatformTime::Seconds();
        EXPECT_EQ(S.Stage, ERBLCinemaStage::Cut);
        EXPECT_EQ(S.Tries, Try);
        EXPECT_GE(S.NextTime, Before + Try * 15.0);
        EXPECT_LE(S.NextTime, After + Try * 22.5);
    }
    // Three tries are used up, so the fourth fault fails the segment and keeps the message it was
    // given.
    RBLRetryOrFailSegment(S, ERBLCinemaStage::Cut, "upload: no", true);
    EXPECT_EQ(S.Stage, ERBLCinemaStage::Failed);
    EXPECT_EQ(S.Error, "upload: no");

    // With the last argument false the fault is final: the segment fails on the first call, no try
    // is counted and the stage passed in is not used.
    FRBLCinemaSegment Final;
    RBLRetryOrFailSegment(Final, ERBLCinemaStage::Uploaded, "refused", false);
    EXPECT_EQ(Final.Stage, ERBLCinemaStage::Failed);
    EXPECT_EQ(Final.Tries, 0);
}

namespace
{
// Runway played on the loopback address: the send answers Statuses in turn (then an id), a
// "cut" status ends the answer before its body; a finished task names VideoUrl.
class FLoopbackRunway
{
public:
    // Sets up the routes before the server starts, then turns the process-wide hosts, CA file and
    // clock towards this object. The destructor puts them back, so only one of these may live at a
    // time.
    explicit FLoopbackRunway(std::vector<std::string> InStatuses) : Statuses(std::move(InStatuses))
    {
        httplib::Server& R = Server.Routes();
        R.Post("/v1/uploads",
               [this](const httplib::Request&, httplib::Response& Res)
               {
                   Res.set_content("{\"uploadUrl\":\"" + Server.Url("/bucket") +
                                       "\",\"runwayUri\":\"runway://u/1\",\"fields\":{}}",
                                   "application/json");
               });
        R.Post("/bucket", [](const httplib::Request&, httplib::Response& Res) { Res.status = 204; });
        R.Post("/v1/video_to_video",
               [this](const httplib::Request&, httplib::Response& Res)
               {
                   // The count before the increment picks the answer. With {"500", "503"} the
                   // sends get 500, 503 and then 200 for each one after that. The count is atomic
                   // because the server's threads write it while the test reads it.
                   const int N = Submits++;
                   const std::string Status = N < static_cast<int>(Statuses.size()) ? Statuses[N] : "200";
                   if (Status == "cut")
                   {
                       // The header promises 400 bytes but only the 5 of {"id" are written; the
                       // second call returns false and the connection ends. The client has seen
                       // the send answered but never learns the id.
                       Res.set_content_provider(400, "application/json",
                                                [](size_t Offset, size_t, httplib::DataSink& Sink)
                                                {
                                                    if (Offset > 0)
                                                        return false;
                                                    Sink.write("{\"id\"", 5);
                                                    return true;
                                                });
                       return;
                   }
                   Res.status = std::stoi(Status);
                   Res.set_content(Res.status == 200 ? "{\"id\":\"t1\"}" : "upstream down", "application/json");
               });
        R.Get("/v1/tasks/t1",
              [this](const httplib::Request&, httplib::Response& Res)
              {
                  // The first poll already finds the task finished. VideoUrl is a plain string, so
                  // a test sets it before it sends the film.
                  const std::string Url = VideoUrl.empty() ? Server.Url("/out.mp4") : VideoUrl;
                  Res.set_content("{\"status\":\"SUCCEEDED\",\"output\":[\"" + Url + "\"]}", "application/json");
              });
        R.Get("/out.mp4", [](const httplib::Request&, httplib::Response& Res)
              { Res.set_content(std::string(3000, 'v'), "video/mp4"); });
        R.Get("/slow.mp4",
              [this](const httplib::Request&, httplib::Response& Res)
              {
                  // The first 64 KiB at once, the rest once the test opens the gate.
                  ++SlowFetches;
                  Res.set_content_provider(3 * 65536, "video/mp4",
                                           [this](size_t Offset, size_t, httplib::DataSink& Sink)
                                           {
                                               if (Offset > 0)
                                               {
                                                   std::unique_lock<std::mutex> Lock(GateMutex);
                                                   // The limit keeps a handler from waiting for ever if
                                                   // the gate is never opened; after 60 s it goes on
                                                   // regardless.
                                                   Gate.wait_for(Lock, std::chrono::seconds(60),
                                                                 [this] { return bGateOpen; });
                                               }
                                               // Each call writes 64 KiB, so the 192 KiB video
                                               // takes three calls, at offsets 0, 65536 and 131072.
                                               // The last two wait at the gate.
                                               const std::string Part(65536, 'v');
                                               return Sink.write(Part.data(), Part.size());
                                           });
              });
        bStarted = Server.Start();
        // Points every service host at this server, so a request to any of them stays on this
        // machine.
        for (uint8_t H = 0; H < static_cast<uint8_t>(ERBLServiceHost::Count); ++H)
            RBLSetServiceHost(static_cast<ERBLServiceHost>(H), "127.0.0.1:" + std::to_string(Server.GetPort()));
        // The old CA file is kept before the test certificate replaces it, for the destructor to
        // put back.
        OldCa = FHttpManager::Get().GetCaFile();
        FHttpManager::Get().SetCaFile(FLoopbackHttpsServer::CertFile());
        RBLSetCinemaClock([] { return FakeNow; });
    }
    ~FLoopbackRunway()
    {
        // The gate is opened first because the server waits for its handlers when it is destroyed,
        // and one still held at the gate would stall that for up to a minute.
        OpenGate();
        RBLSetCinemaClock(nullptr);
        RBLResetServiceHosts();
        FHttpManager::Get().SetCaFile(OldCa);
    }

    // Pumps with the wait clock running 1 s a pump, until the film is no longer active (at most a
    // minute of real time: the encoder runs are real children).
    static void PumpFilm(FRBLCinemaJobRunner& Runner)
    {
        const double Deadline = FPlatformTime::Seconds() + 60.0;
        while (Runner.HasActiveFilm() && FPlatformTime::Seconds() < Deadline)
        {
            Runner.Pump();
            FHttpManager::Get().WaitForAll(0.01);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // A retry wait of at most 22.5 s on this clock is over after 23 pumps, a fraction of a
            // second of real waiting. The 60 s deadline stays on the platform clock.
            FakeNow += 1.0;
        }
    }

    void OpenGate()
    {
        {
            // The flag is set under the lock, so a handler that has just found the gate closed
            // cannot miss the wake-up. The gate stays open from then on, which makes a second call
            // harmless.
            std::lock_guard<std::mutex> Lock(GateMutex);
            bGateOpen = true;
        }
        Gate.notify_all();
    }

    // Static because the clock function captures nothing. It is not set back between tests but
    // runs on, so only differences in it mean anything.
    static inline double FakeNow = 1000.0;
    // The gate "/slow.mp4" waits at; declared before the server, which waits for its handlers.
    std::mutex GateMutex;
    std::condition_variable Gate;
    bool bGateOpen = false;
    // Counts the requests for the slow video, which tells a video fetched again from one taken
    // from disk.
    std::atomic<int> SlowFetches{0};
    FLoopbackHttpsServer Server;
    // A constructor cannot fail a test by itself, so each test checks this before it sends
    // anything.
    bool bStarted = false;
    // The answers to the sends in order; once they run out, a send succeeds.
    std::vector<std::string> Statuses;
    std::atomic<int> Submits{0};
    std::string VideoUrl;
    std::string OldCa;
};

// Makes the real client whatever service is asked for, so these tests go through the true requests
// and replies. The parent and the child process of the kill test both use it.
std::shared_ptr<IRBLVideoService> RunwayClients(ERBLCinemaService)
{
    FRBLVideoServiceConfig Config;
    Config.Key = "rw-key-0123456789";
    return RBLMakeVideoService(0, Config);
}

// Sends a 90-frame film but does not pump it. Keep owns the runner and OutRunner is only a plain
// pointer to it, valid as long as Keep holds on. The checks are EXPECT because a function that
// returns a value cannot use ASSERT; a caller must test the result for null.
std::shared_ptr<FRBLCinemaJob> SendToRunway(FCinemaTestEnv& Env, FRBLCinemaJobRunner*& OutRunner,
                                            std::shared_ptr<FRBLCinemaJobRunner>& Keep)
{
    const std::string Movie = Env.Saved() + "/Movies/Alley.mp4";
    CinemaWriteBytes(Movie, 4096);
    EXPECT_TRUE(RBLSaveCinemaScene(Movie, CinemaTestScene(90)));
    const std::string Record = Env.Root() + "/runs";
    FFileUtil::MakeDirectory(Record);
    Keep = std::make_shared<FRBLCinemaJobRunner>(Env.Saved() + "/AICinema/Jobs", RecordingEncoder(Record));
    Keep->ClientFactory = RunwayClients;
    FRBLCinemaFilmRequest Request;
    Request.Movies = {Movie};
    Request.Service = ERBLCinemaService::Runway;
    std::string Message;
    EXPECT_TRUE(Keep->SendFilm(Request, Message)) << Message;
    OutRunner = Keep.get();
    return Keep->Jobs.empty() ? nullptr : Keep->Jobs[0];
}
} // namespace

TEST(CinemaPipelineRunway, TwoServerFaultsAreTriedAgainAndTheThirdSendFinishes)
{
    FCinemaTestEnv Env;
    FLoopbackRunway Runway({"500", "503"});
    ASSERT_TRUE(Runway.bStarted);
    FRBLCinemaJobRunner* Runner = nullptr;
    std::shared_ptr<FRBLCinemaJobRunner> Keep;
    const std::shared_ptr<FRBLCinemaJob> Job = SendToRunway(Env, Runner, Keep);
    ASSERT_TRUE(Job);
    FLoopbackRunway::PumpFilm(*Runner);
    EXPECT_EQ(Job->State, ERBLCinemaJobState::Ready) << Job->Error << " / " << Runner->GetStatusLine();
    // Two faults and the send that worked make three; the try count below stays at two, as a
    // success adds none.
    EXPECT_EQ(Runway.Submits.load(), 3);
    EXPECT_EQ(Job->Segments[0].Tries, 2);
}

// Unlike a 500, an answer that breaks off leaves open whether the service took the job, so the
// segment must fail rather than go back for another send.
TEST(CinemaPipelineRunway, ASendWhoseAnswerIsCutShortIsNotSentAgain)
{
    FCinemaTestEnv Env;
    FLoopbackRunway Runway({"cut"});
    ASSERT_TRUE(Runway.bStarted);
    FRBLCinemaJobRunner* Runner = nullptr;
    std::shared_ptr<FRBLCinemaJobRunner> Keep;
    const std::shared_ptr<FRBLCinemaJob> Job = SendToRunway(Env, Runner, Keep);
    ASSERT_TRUE(Job);
    FLoopbackRunway::PumpFilm(*Runner);
    EXPECT_EQ(Runway.Submits.load(), 1) << "the service may have it: never sent blindly again";
    EXPECT_EQ(Job->Segments[0].Stage, ERBLCinemaStage::Failed);
    EXPECT_NE(Job->Segments[0].Error.find("may have been accepted and billed"), std::string::npos)
        << Job->Segments[0].Error;
}

TEST(CinemaPipelineRunway, ARealServiceCannotNameALocalFile)
{
    FCinemaTestEnv Env;
    FLoopbackRunway Runway({});
    ASSERT_TRUE(Runway.bStarted);
    const std::string Secret = Env.Saved() + "/Movies/Alley.clean.mp4";
    // The mock uses this scheme to hand over files on this disk. Here it comes from a service
    // reached over the network, and the runner must refuse it instead of copying the file.
    Runway.VideoUrl = "mock://" + Secret;
    FRBLCinemaJobRunner* Runner = nullptr;
    std::shared_ptr<FRBLCinemaJobRunner> Keep;
    const std::shared_ptr<FRBLCinemaJob> Job = SendToRunway(Env, Runner, Keep);
    ASSERT_TRUE(Job);
    FLoopbackRunway::PumpFilm(*Runner);
    EXPECT_NE(Job->State, ERBLCinemaJobState::Ready);
    EXPECT_EQ(Job->Segments[0].Error, "the finished video is not at an https address");
    EXPECT_EQ(Job->Segments[0].Tries, 0) << "not tried again: another try cannot mend it";
}

// The queue process of the kill test below: takes the film back, pumps it against the parent's
// loopback Runway until its video has begun to arrive, then waits to be killed.
TEST(CinemaDownloadChild, PumpUntilTheVideoArrives)
{
    const char* Marker = std::getenv("RBL_CINEMA_CHILD_MARKER");
    const char* Jobs = std::getenv("RBL_CINEMA_CHILD_JOBS");
    const char* Encoder = std::getenv("RBL_CINEMA_CHILD_ENCODER");
    const char* Host = std::getenv("RBL_CINEMA_CHILD_HOST");
    // In a normal run of the tests these variables are not set, and the test must skip: its last
    // loop never ends.
    if (!Marker || !Jobs || !Encoder || !Host)
    {
        GTEST_SKIP() << "started only by CinemaPipelineRunway.AKillDuringADownloadLeavesNoPartialVideoTaken";
    }
    for (uint8_t H = 0; H < static_cast<uint8_t>(ERBLServiceHost::Count); ++H)
        RBLSetServiceHost(static_cast<ERBLServiceHost>(H), Host);
    // Static so that the clock function, which captures nothing, can read it. The parent's fake
    // clock lives in another process and does not reach this one.
    static double Clock = 1000.0;
    RBLSetCinemaClock([] { return Clock; });
    const auto Runner = std::make_shared<FRBLCinemaJobRunner>(Jobs, Encoder);
    Runner->ClientFactory = RunwayClients;
    // No film is sent here; the job comes from the folder the parent filled.
    Runner->RestoreJobs();
    ASSERT_EQ(Runner->Jobs.size(), 1u);
    const FRBLCinemaJob& Job = *Runner->Jobs[0];
    const std::string Part = Job.RawClipPath(0) + ".part";
    const double Deadline = FPlatformTime::Seconds() + 60.0;
    // Both conditions are needed: the stage changes when the fetch begins, but only bytes in the
    // part file show that the video has started to arrive. The closed gate then keeps the download
    // from finishing.
    while (!(Job.Segments[0].Stage == ERBLCinemaStage::Downloading && FFileUtil::FileSize(Part) > 0) &&
           FPlatformTime::Seconds() < Deadline)
    {
        Runner->Pump();
        FHttpManager::Get().WaitForAll(0.01);
        Clock += 1.0;
    }
    ASSERT_EQ(Job.Segments[0].Stage, ERBLCinemaStage::Downloading) << Job.Segments[0].Error;
    // Written only once the part file holds data, since the parent kills this process as soon as
    // it sees the marker.
    FFileUtil::SaveStringToFile(Marker, "downloading");
    // Never returns, so no destructor runs and nothing is tidied up before the kill.
    for (;;)
    {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

// Killed (SIGKILL) while the finished video streams in, the game leaves only the temporary part:
// the restarted game takes no clip of it, fetches the video again (no second submit) and finishes.
TEST(CinemaPipelineRunway, AKillDuringADownloadLeavesNoPartialVideoTaken)
{
    FCinemaTestEnv Env;
    FLoopbackRunway Runway({});
    ASSERT_TRUE(Runway.bStarted);
    Runway.VideoUrl = Runway.Server.Url("/slow.mp4");
    FRBLCinemaJobRunner* Runner = nullptr;
    std::shared_ptr<FRBLCinemaJobRunner> Keep;
    const std::shared_ptr<FRBLCinemaJob> Job = SendToRunway(Env, Runner, Keep);
    ASSERT_TRUE(Job);
    const std::string Jobs = Env.Saved() + "/AICinema/Jobs";
    const std::string Encoder = Keep->EncoderPath;
    // Lets go of the runner before its first pump, so the child is the only one working on the
    // folder. Job stays alive by its own pointer and serves below to name the paths.
    Keep.reset();

    const std::string Marker = Env.Root() + "/downloading";
    Env.SetEnv("RBL_CINEMA_CHILD_MARKER", Marker);
    Env.SetEnv("RBL_CINEMA_CHILD_JOBS", Jobs);
    Env.SetEnv("RBL_CINEMA_CHILD_ENCODER", Encoder);
    Env.SetEnv("RBL_CINEMA_CHILD_HOST", "127.0.0.1:" + std::to_string(Runway.Server.GetPort()));
    Env.SetEnv("RBL_HTTP_CA_FILE", FLoopbackHttpsServer::CertFile());
    FChildProcess Queue;
    FChildProcessParams Params;
    // The child is this same test program, limited by the filter to the one test that plays the
    // queue.
    Params.Program = FPaths::ExecutablePath();
    Params.Args = {"--gtest_filter=CinemaDownloadChild.PumpUntilTheVideoArrives"};
    Params.bCaptureOutput = true;
    ASSERT_TRUE(Queue.Launch(Params)) << Queue.GetError();
    // The child got its copy at launch. Clearing them here lets its test skip if this process
    // reaches it later, instead of looping for ever.
    for (const char* Name :
         {"RBL_CINEMA_CHILD_MARKER", "RBL_CINEMA_CHILD_JOBS", "RBL_CINEMA_CHILD_ENCODER", "RBL_CINEMA_CHILD_HOST"})
        unsetenv(Name);
    // Longer than the child's own 60 s, so a child that gives up has ended by then and its output
    // can be shown.
    const double Deadline = FPlatformTime::Seconds() + 90.0;
    while (!FFileUtil::Exists(Marker) && Queue.IsRunning() && FPlatformTime::Seconds() < Deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(FFileUtil::Exists(Marker)) << Queue.GetOutput();
    // Still running means that the kill, not an exit of its own, is what ends it.
    ASSERT_TRUE(Queue.IsRunning());
    Queue.Kill();
    int32_t Code = 0;
    ASSERT_TRUE(Queue.GetReturnCode(Code));
    // A death by signal is reported as 128 plus its number, here 128 + 9 = 137.
    EXPECT_EQ(Code, 128 + SIGKILL);
    EXPECT_EQ(Runway.Submits.load(), 1);
    EXPECT_FALSE(FFileUtil::Exists(Job->RawClipPath(0))) << "a half-fetched video never has the clip's name";
    EXPECT_GT(FFileUtil::FileSize(Job->RawClipPath(0) + ".part"), 0) << "the kill came mid-download";

    // A second runner on the same folder stands for the restarted game and knows only what was
    // saved there.
    const auto Again = std::make_shared<FRBLCinemaJobRunner>(Jobs, Encoder);
    Again->ClientFactory = RunwayClients;
    Again->RestoreJobs();
    ASSERT_EQ(Again->Jobs.size(), 1u);
    const std::shared_ptr<FRBLCinemaJob> Restored = Again->Jobs[0];
    EXPECT_EQ(Restored->Segments[0].Stage, ERBLCinemaStage::Rendered) << "fetched again, not taken as downloaded";
    // The video's address was saved with the job, which is why the fetch can start over without a
    // new send.
    EXPECT_EQ(Restored->Segments[0].Url, Runway.VideoUrl);
    // Opened only after the kill, or the child's download could have finished; opened before the
    // pumping, or this second fetch would hang at the gate as well.
    Runway.OpenGate();
    FLoopbackRunway::PumpFilm(*Again);
    EXPECT_EQ(Restored->State, ERBLCinemaJobState::Ready) << Restored->Error << " / " << Again->GetStatusLine();
    EXPECT_EQ(Runway.Submits.load(), 1) << "the clip was paid for once";
    // One fetch by the killed child and one by the restarted runner.
    EXPECT_EQ(Runway.SlowFetches.load(), 2);
}
