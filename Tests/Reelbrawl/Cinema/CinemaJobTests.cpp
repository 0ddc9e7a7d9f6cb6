// The job model, the job file and the queue: sending films, the prompt sheet, the repair after a
// restart, the confinement of the paths a job names, retries, cancels, and the status and cost lines.
#include "CinemaTestEnv.h"

#include "Cinema/RBLCinemaJobRunner.h"
#include "Cinema/RBLCinemaPaths.h"
#include "Cinema/RBLMockService.h"

#include "Core/FileUtil.h"
#include "Core/Json.h"
#include "Core/JsonWriter.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// Gives each test a saved-data folder with two movies and their shot sheets, and a runner whose
// jobs folder lies beside them. Tests send films through the runner, then either look at the jobs
// it holds in memory or read and rewrite job.json on disk. A restart is played by making another
// runner on the same folder, since the files are all it shares with the first. Stages are often
// set by hand, so a rule can be checked without rendering anything.
class CinemaJobs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Movies = Env.Saved() + "/Movies";
        // A: a 50-second scene sheet (three Runway clips) over a tiny movie; B: 3 s, one clip.
        FRBLCinemaScene A = CinemaTestScene(1500);
        A.shots.resize(1);
        A.shots[0].end = 1500;
        // A's sheet has one shot from frame 0 to 1500, so its second and third clips have to start
        // inside that shot.
        ASSERT_TRUE(CinemaMakeSceneMovie(Movies + "/A.mp4", 3.0, A));
        ASSERT_TRUE(CinemaMakeSceneMovie(Movies + "/B.mp4", 3.0, CinemaTestScene(90)));
        Runner = MakeRunner("ffmpeg");
    }

    std::shared_ptr<FRBLCinemaJobRunner> MakeRunner(const std::string& Encoder)
    {
        // The jobs folder is the same for each runner made here. An empty encoder name plays a
        // device that cannot cut or join video itself.
        return std::make_shared<FRBLCinemaJobRunner>(Env.Saved() + "/AICinema/Jobs", Encoder);
    }

    FRBLCinemaFilmRequest Film(ERBLCinemaService Service = ERBLCinemaService::Runway)
    {
        FRBLCinemaFilmRequest R;
        // With Runway this comes to three clips from A and one from B, in that order, so segment 3
        // is the whole of B in the tests below.
        R.Movies = {Movies + "/A.mp4", Movies + "/B.mp4"};
        R.Output = Movies + "/Run.mp4";
        R.Service = Service;
        R.Label = "Run 1";
        return R;
    }

    std::shared_ptr<FRBLCinemaJob> SendOne(const FRBLCinemaFilmRequest& Request)
    {
        std::string Message;
        // A fatal assertion cannot be used in a function that returns a value, so a refusal is
        // only recorded here and callers check the pointer before using the job.
        EXPECT_TRUE(Runner->SendFilm(Request, Message)) << Message;
        return Runner->Jobs.empty() ? nullptr : Runner->Jobs.back();
    }

    FJson ReadJob(const FRBLCinemaJob& Job)
    {
        FJson Root;
        // Reads the file and not the job in memory, so a check on the result shows what was really
        // saved.
        FJsonUtil::ParseObject(CinemaRead(Job.Folder + "/job.json"), Root);
        return Root;
    }
    void WriteJob(const FRBLCinemaJob& Job, const FJson& Root)
    {
        // Changes the disk only: a runner that already holds this job keeps its own copy until the
        // file is loaded again.
        FFileUtil::SaveStringToFile(Job.Folder + "/job.json", FJsonWriter::WritePretty(Root));
    }

    // Declared first, so it is built before the runner that works in its folders and destroyed
    // after it.
    FCinemaTestEnv Env;
    std::string Movies;
    std::shared_ptr<FRBLCinemaJobRunner> Runner;
};
} // namespace

TEST_F(CinemaJobs, SendFilmWritesTheJobAndThePromptSheet)
{
    std::string Message;
    ASSERT_TRUE(Runner->SendFilm(Film(), Message));
    // 1500 and 90 frames make 1590, which is 53 s at 30 frames a second.
    EXPECT_EQ(Message, "Sent to RUNWAY Aleph 2: 4 clips, 53 s of film");
    const FRBLCinemaJob& Job = *Runner->Jobs[0];
    EXPECT_EQ(Job.State, ERBLCinemaJobState::Active);
    EXPECT_EQ(Job.Folder, Env.Saved() + "/AICinema/Jobs/" + Job.Id);
    // An id has the shape 20261219_112233_A1B2C3: 8, 6 and 6 characters with two underscores, 22
    // in all.
    EXPECT_EQ(Job.Id.size(), 22u) << Job.Id;
    EXPECT_GE(Job.Seed, 1);
    EXPECT_LE(Job.Seed, 1000000);

    const FJson Root = ReadJob(Job);
    EXPECT_EQ(FJsonUtil::GetStringField(Root, "provider"), "runway");
    const FJson* Segments = FJsonUtil::GetArrayField(Root, "segments");
    ASSERT_NE(Segments, nullptr);
    ASSERT_EQ(Segments->size(), 4u);
    EXPECT_EQ(FJsonUtil::GetStringField((*Segments)[0], "stage"), "pending");
    // A is cut every 500 frames, so its third clip starts at 1000. Segments are numbered on across
    // the movies, while "source" says which movie a clip belongs to.
    EXPECT_EQ(FJsonUtil::GetIntField((*Segments)[2], "first"), 1000);
    EXPECT_TRUE(FJsonUtil::GetBoolField((*Segments)[2], "midShot"));
    EXPECT_EQ(FJsonUtil::GetIntField((*Segments)[3], "source"), 1);

    const std::string Sheet = CinemaRead(Movies + "/Run.prompts.txt");
    // Searching backwards from position 0 can only match at the very start, so this also proves
    // that nothing stands before the first heading.
    EXPECT_EQ(Sheet.rfind("==== A.mp4  (THE WAREHOUSE, 50.0 s, 3 clips)\n", 0), 0u) << Sheet.substr(0, 200);
    EXPECT_NE(Sheet.find("\n-- clip 1 of 3: frames 0 to 499 (16.7 s)\n"), std::string::npos);
    EXPECT_NE(Sheet.find("\n-- clip 2 of 3: frames 500 to 999 (16.7 s), starts inside a shot\n"), std::string::npos);
    EXPECT_NE(Sheet.find("==== B.mp4  (THE WAREHOUSE, 3.0 s, 1 clip)\n"), std::string::npos);
    EXPECT_NE(Sheet.find(Job.Segments[3].Prompt), std::string::npos);

    // A second film waits its turn and starts once the first is no longer rendering.
    ASSERT_TRUE(Runner->SendFilm(Film(), Message));
    EXPECT_EQ(Message, "Queued for RUNWAY Aleph 2: 4 clips, 53 s of film - it starts after the 1 before it");
    EXPECT_EQ(Runner->Jobs[1]->State, ERBLCinemaJobState::Waiting);
    // Ending the first film by hand frees its place, and the next Pump is what starts the waiting
    // one.
    Runner->Jobs[0]->State = ERBLCinemaJobState::Stopped;
    Runner->Pump();
    EXPECT_EQ(Runner->Jobs[1]->State, ERBLCinemaJobState::Active);
    // State 0 is active. The file was first written while the film was waiting, so finding 0
    // proves that Pump saved it again.
    EXPECT_EQ(FJsonUtil::GetIntField(ReadJob(*Runner->Jobs[1]), "state"), 0) << "saved when it starts";
}

TEST_F(CinemaJobs, SendFilmRefusals)
{
    std::string Message;
    // Each refusal below starts from a good request and spoils one thing, so the message can only
    // come from that.
    FRBLCinemaFilmRequest None = Film();
    None.Movies.clear();
    EXPECT_FALSE(Runner->SendFilm(None, Message));
    EXPECT_EQ(Message, "There is no film to send.");

    FRBLCinemaFilmRequest NoOutput = Film();
    // An empty output is refused here because the film has two movies. Further down a request with
    // a single movie and no output is accepted and named after that movie.
    NoOutput.Output.clear();
    EXPECT_FALSE(Runner->SendFilm(NoOutput, Message));
    EXPECT_EQ(Message, "AI Cinema was not told where to put the film.");

    FRBLCinemaFilmRequest NoSheet = Film();
    // Only the movie is copied, so C has no sheet beside it.
    FFileUtil::Copy(Movies + "/A.mp4", Movies + "/C.mp4");
    NoSheet.Movies = {Movies + "/C.mp4"};
    EXPECT_FALSE(Runner->SendFilm(NoSheet, Message));
    EXPECT_EQ(Message, "C.mp4 has no shot sheet beside it: render the scene again (EXPORT VIDEO) and it will.");

    FRBLCinemaFilmRequest Outside = Film();
    // No such file exists, yet the answer is about where it lies: the place of a path is judged
    // before its content matters.
    Outside.Movies = {Env.Root() + "/elsewhere.mp4"};
    EXPECT_FALSE(Runner->SendFilm(Outside, Message));
    EXPECT_TRUE(FStringUtil::StartsWith(Message, "elsewhere.mp4 is not among the game's saved movies")) << Message;
    EXPECT_TRUE(Runner->Jobs.empty());
    EXPECT_FALSE(FFileUtil::DirectoryExists(Env.Saved() + "/AICinema/Jobs")) << "nothing is written for a refusal";

    // One scene: its own cinematic movie, never a vertical copy.
    FRBLCinemaFilmRequest One = Film();
    One.Movies = {Movies + "/B.mp4"};
    One.Output.clear();
    One.OutputVertical = Movies + "/V.mp4";
    const auto Job = SendOne(One);
    ASSERT_TRUE(Job);
    EXPECT_EQ(Job->Output, Movies + "/B_Cinematic.mp4");
    EXPECT_TRUE(Job->OutputVertical.empty());
    EXPECT_TRUE(FFileUtil::FileExists(Movies + "/B_Cinematic.prompts.txt"));

    // One film is already active, so the loop sends eleven more. The last of them is the twelfth,
    // with 11 before it, and the send after the loop goes over the limit of 12.
    for (int I = Runner->CountActiveFilms(); I < 12; ++I)
    {
        ASSERT_TRUE(Runner->SendFilm(One, Message)) << Message;
    }
    EXPECT_TRUE(FStringUtil::EndsWith(Message, " - it starts after the 11 before it")) << Message;
    EXPECT_FALSE(Runner->SendFilm(One, Message));
    EXPECT_EQ(Message, "12 films are already rendering or waiting their turn: let one finish first");
}

TEST_F(CinemaJobs, HeightsAndPromptLimits)
{
    struct FCase
    {
        ERBLCinemaService Service;
        int32_t Height;
        int32_t Expected;
    };
    // A height is held within the range of the chosen service: 100 is raised to 360, while 4000
    // drops to 1080 for Runway and to 720 for Fal. Zero is not a height to clamp and passes
    // through as it is.
    const FCase Cases[] = {{ERBLCinemaService::Runway, 100, 360},
                           {ERBLCinemaService::Runway, 4000, 1080},
                           {ERBLCinemaService::Fal, 4000, 720},
                           {ERBLCinemaService::Runway, 0, 0}};
    for (const FCase& C : Cases)
    {
        FRBLCinemaFilmRequest R = Film(C.Service);
        R.Height = C.Height;
        const auto Job = SendOne(R);
        ASSERT_TRUE(Job);
        EXPECT_EQ(Job->Height, C.Expected) << C.Height;
        // The request names no prompt length, so the service's own maximum is used.
        EXPECT_EQ(Job->Segments[0].PromptChars, FRBLServiceLimits(C.Service).MaxPromptChars);
        // Cancelled so that the next case does not queue behind this film.
        Runner->CancelAll();
    }
    FRBLCinemaFilmRequest R = Film();
    // A length below the service's maximum is kept, and the prompt is written to fit it.
    R.PromptChars = 300;
    const auto Job = SendOne(R);
    ASSERT_TRUE(Job);
    EXPECT_EQ(Job->Segments[0].PromptChars, 300);
    EXPECT_LE(Job->Segments[0].Prompt.size(), 300u);
}

TEST_F(CinemaJobs, WithoutAnEncoderScenesComeWithTheirClips)
{
    // Without an encoder the runner cannot cut a movie, so it depends on clip files listed in the
    // scene's sheet and lying beside the movie.
    const auto Headset = MakeRunner("");
    std::string Message;
    FRBLCinemaFilmRequest R = Film();
    R.Movies = {Movies + "/B.mp4"};
    EXPECT_FALSE(Headset->SendFilm(R, Message));
    EXPECT_EQ(Message, "B.mp4 was rendered before AI Cinema had a key here, so it has no clips to send: shoot it "
                       "again, or render it again in Post Production");

    // 750 frames are 25 s. With an encoder the scene could be cut shorter, but here the clip must
    // go as it is, and 25 is over Runway's 20.
    FRBLCinemaScene Long = CinemaTestScene(750);
    Long.clips = {{0, 750, "clip00.mp4"}};
    ASSERT_TRUE(RBLSaveCinemaScene(Movies + "/B.mp4", Long));
    // The sheet stores the short name clip00.mp4, and the file on disk carries the movie's name in
    // front of it.
    CinemaWriteBytes(Movies + "/B.clip00.mp4", 2000);
    EXPECT_FALSE(Headset->SendFilm(R, Message));
    EXPECT_EQ(Message, "RUNWAY takes clips of 2 to 20 s and this scene has one of 25.0 s: choose another SERVICE, or "
                       "shoot the scene again");

    FRBLCinemaScene Two = CinemaTestScene(150);
    // The clips run 3 s and 2 s and meet at frame 90. clip00 is still on disk from the case above,
    // so only clip01 has to be written.
    Two.clips = {{0, 90, "clip00.mp4"}, {90, 150, "clip01.mp4"}};
    ASSERT_TRUE(RBLSaveCinemaScene(Movies + "/B.mp4", Two));
    CinemaWriteBytes(Movies + "/B.clip01.mp4", 2000);
    R.Service = ERBLCinemaService::FalLucy;
    ASSERT_TRUE(Headset->SendFilm(R, Message)) << Message;
    const FRBLCinemaJob& Job = *Headset->Jobs[0];
    ASSERT_EQ(Job.Segments.size(), 2u);
    // There is nothing left to cut, so the segment starts at the stage after cutting, and the file
    // is sent from the movies folder where it already lies.
    EXPECT_EQ(Job.Segments[1].Stage, ERBLCinemaStage::Cut);
    EXPECT_EQ(Job.Segments[1].Clip, Movies + "/B.clip01.mp4");
    EXPECT_EQ(Job.ClipToSend(1), Movies + "/B.clip01.mp4");
    EXPECT_FALSE(Job.Segments[1].bMidShot) << "a shot starts at frame 90";
}

TEST_F(CinemaJobs, RepairTable)
{
    const auto Job = SendOne(Film());
    ASSERT_TRUE(Job);
    struct FCase
    {
        const char* Stored;
        const char* Task;
        const char* Url;
        std::vector<std::pair<const char*, size_t>> Files; // job-folder files and sizes
        bool bEncoder;
        ERBLCinemaStage Expected;
    };
    // Each row stores a stage, a task and an address for the first clip and puts files in the job
    // folder; loading must then pick the furthest point that these still support. A file counts
    // from 1024 bytes: with a done file of 1023 a finished clip falls back to its cut if there is
    // one, else to pending. A rendering clip needs a task to ask about, without which it starts
    // over. Without an encoder there is no conforming step, so a raw download alone already makes
    // a clip done.
    const FCase Cases[] = {
        {"cutting", "", "", {}, true, ERBLCinemaStage::Pending},
        {"UPLOADING", "", "", {{"clip_000.mp4", 2000}}, true, ERBLCinemaStage::Cut},
        {"uploading", "", "", {}, true, ERBLCinemaStage::Pending},
        {"stillSubmitting", "", "", {{"clip_000.mp4", 2000}}, true, ERBLCinemaStage::Failed}, // may be billed
        {"submitting", "t1", "", {{"clip_000.mp4", 2000}, {"raw_000.mp4", 2000}}, true, ERBLCinemaStage::Failed},
        {"rendering", "t1", "", {}, true, ERBLCinemaStage::Rendering},
        {"rendering", "", "", {}, true, ERBLCinemaStage::Pending},
        {"downloading", "", "https://x/v.mp4", {}, true, ERBLCinemaStage::Rendered},
        {"done", "", "", {{"done_000.mp4", 2000}}, true, ERBLCinemaStage::Done},
        {"done", "", "", {{"done_000.mp4", 1023}}, true, ERBLCinemaStage::Pending},
        {"done", "", "", {{"done_000.mp4", 1023}, {"clip_000.mp4", 2000}}, true, ERBLCinemaStage::Cut},
        {"done", "", "https://x/v.mp4", {}, true, ERBLCinemaStage::Rendered},
        {"done", "", "", {{"raw_000.mp4", 2000}}, false, ERBLCinemaStage::Done},
        {"conforming", "", "", {{"raw_000.mp4", 2000}}, true, ERBLCinemaStage::Downloaded},
        {"downloaded", "", "", {{"raw_000.mp4", 1024}}, true, ERBLCinemaStage::Downloaded},
        {"no such stage", "", "", {}, true, ERBLCinemaStage::Pending},
    };
    const FJson Original = ReadJob(*Job);
    for (const FCase& C : Cases)
    {
        // Files left by the row before would count as results for this one and change the stage it
        // is repaired to.
        for (const std::string& Name : FFileUtil::ListFiles(Job->Folder, "mp4"))
            FFileUtil::Delete(Job->Folder + "/" + Name);
        for (const auto& [Name, Size] : C.Files)
            CinemaWriteBytes(Job->Folder + "/" + Name, Size);
        // Starts again from the job as first saved, so the edits of one row do not carry over to
        // the next.
        FJson Root = Original;
        Root["segments"][0]["stage"] = C.Stored;
        Root["segments"][0]["task"] = C.Task;
        Root["segments"][0]["url"] = C.Url;
        WriteJob(*Job, Root);
        // A new runner is made for each row because the encoder is fixed when the runner is built,
        // and the repair depends on it.
        const auto Loaded = MakeRunner(C.bEncoder ? "ffmpeg" : "")->LoadJob(Job->Folder);
        ASSERT_TRUE(Loaded) << C.Stored;
        EXPECT_EQ(Loaded->Segments[0].Stage, C.Expected) << C.Stored << " with " << C.Files.size() << " files";
        if (C.Expected == ERBLCinemaStage::Failed)
        {
            EXPECT_TRUE(FStringUtil::StartsWith(Loaded->Segments[0].Error,
                                                "the game closed while this clip was being sent. It may have been "
                                                "accepted and billed"));
        }
    }

    // The file's own state and names: joining comes back active, the id is the folder's.
    FJson Root = Original;
    Root["state"] = 1;
    Root["id"] = "something else";
    // Jobs are saved with "runway", so this checks that the name is matched whatever its case.
    Root["provider"] = "RUNWAY";
    WriteJob(*Job, Root);
    const auto Loaded = Runner->LoadJob(Job->Folder);
    ASSERT_TRUE(Loaded);
    EXPECT_EQ(Loaded->State, ERBLCinemaJobState::Active);
    EXPECT_EQ(Loaded->Id, Job->Id);
    EXPECT_EQ(Loaded->Service, ERBLCinemaService::Runway);
    EXPECT_TRUE(Loaded->Sources[0].bWatermarked) << "no clean copy beside the movie";
    // With no separate clean copy, the movie itself takes its place, so the path is never left
    // empty.
    EXPECT_EQ(Loaded->Sources[0].CleanMovie, Loaded->Sources[0].Movie);
    // A number outside the known states does not make the job unusable: 9 comes back as waiting
    // and -3 as active.
    for (const auto& [State, Expected] : {std::pair{9, ERBLCinemaJobState::Waiting}, {-3, ERBLCinemaJobState::Active}})
    {
        Root["state"] = State;
        WriteJob(*Job, Root);
        ASSERT_TRUE(Runner->LoadJob(Job->Folder));
        EXPECT_EQ(Runner->LoadJob(Job->Folder)->State, Expected) << State;
    }
}

TEST_F(CinemaJobs, UnusableAndTamperedJobsAreRefused)
{
    const auto Job = SendOne(Film());
    ASSERT_TRUE(Job);
    const FJson Original = ReadJob(*Job);
    const std::string Outside = Env.Root() + "/outside.mp4";
    // The outside movie is real and has a valid sheet, so when a job naming it is refused, the
    // cause can only be its place.
    CinemaWriteBytes(Outside, 4000);
    RBLSaveCinemaScene(Outside, CinemaTestScene(90));
    // A link inside the saved data that leads out of it.
    ASSERT_EQ(::symlink(Env.Root().c_str(), (Env.Saved() + "/Movies/Out").c_str()), 0);
    struct FCase
    {
        const char* Name;
        std::function<void(FJson&)> Edit;
    };
    // Each edit spoils one field of an otherwise good job. The counts go one past their limits,
    // 200 sources and 4000 segments, and the end of 91 is one past B's 90 frames. The path cases
    // cover a plain outside path, one that climbs out through "..", one through the link and a
    // relative one.
    const FCase Cases[] = {
        {"no state", [](FJson& R) { R.erase("state"); }},
        {"version 2", [](FJson& R) { R["version"] = 2; }},
        {"unknown provider", [](FJson& R) { R["provider"] = "veo"; }},
        {"no output", [](FJson& R) { R["output"] = ""; }},
        {"no segments", [](FJson& R) { R["segments"] = FJson::array(); }},
        {"201 sources",
         [&](FJson& R)
         {
             R["sources"] = FJson::array();
             for (int I = 0; I < 201; ++I)
                 R["sources"].push_back(Original["sources"][0]);
         }},
        {"4001 segments",
         [&](FJson& R)
         {
             // The copied segment is valid by itself, so it is the number of them that gets the
             // job refused.
             R["segments"] = FJson::array();
             for (int I = 0; I < 4001; ++I)
                 R["segments"].push_back(Original["segments"][3]);
         }},
        {"empty clip", [](FJson& R) { R["segments"][3]["end"] = R["segments"][3]["first"]; }},
        {"end past the scene", [](FJson& R) { R["segments"][3]["end"] = 91; }},
        {"missing movie", [&](FJson& R) { R["sources"][1] = Env.Saved() + "/Movies/Gone.mp4"; }},
        {"source outside the saved data", [&](FJson& R) { R["sources"][1] = Outside; }},
        {"source climbing out", [&](FJson& R) { R["sources"][1] = Env.Saved() + "/Movies/../../outside.mp4"; }},
        {"output outside the saved data", [&](FJson& R) { R["output"] = Env.Root() + "/film.mp4"; }},
        {"vertical output outside", [](FJson& R) { R["outputVertical"] = "/tmp/v.mp4"; }},
        {"clip outside", [&](FJson& R) { R["segments"][0]["clip"] = Outside; }},
        {"source through a link", [&](FJson& R) { R["sources"][1] = Env.Saved() + "/Movies/Out/outside.mp4"; }},
        {"output through a link", [&](FJson& R) { R["output"] = Env.Saved() + "/Movies/Out/Film.mp4"; }},
        {"relative output", [](FJson& R) { R["output"] = "film.mp4"; }},
    };
    for (const FCase& C : Cases)
    {
        FJson Root = Original;
        C.Edit(Root);
        WriteJob(*Job, Root);
        // A bad job gives no job at all, not one with the bad part left out.
        EXPECT_EQ(Runner->LoadJob(Job->Folder), nullptr) << C.Name;
    }
    // The edges that are accepted: an end equal to the frame count, 200 sources, 4000 segments.
    FJson Root = Original;
    Root["segments"][3]["end"] = 90;
    Root["sources"] = FJson::array();
    // Each source is B, so a segment of 90 frames fits whichever one it names.
    for (int I = 0; I < 200; ++I)
        Root["sources"].push_back(Original["sources"][1]);
    Root["segments"] = FJson::array();
    for (int I = 0; I < 4000; ++I)
        Root["segments"].push_back(Original["segments"][3]);
    // The index is into the new list, where 0 is B and no longer A.
    for (auto& S : Root["segments"])
        S["source"] = 0;
    WriteJob(*Job, Root);
    EXPECT_NE(Runner->LoadJob(Job->Folder), nullptr);
}

TEST_F(CinemaJobs, RestoreRetryAndCancel)
{
    const auto First = SendOne(Film());
    const auto Second = SendOne(Film());
    ASSERT_TRUE(First && Second);
    // Both were left active by some crash: the second comes back waiting.
    FJson Root = ReadJob(*Second);
    // State 0 means active, and the first film is stored as active too. Only one may render at a
    // time, so the restore has to put one back in line.
    Root["state"] = 0;
    WriteJob(*Second, Root);
    auto Restored = MakeRunner("ffmpeg");
    Restored->RestoreJobs();
    ASSERT_EQ(Restored->Jobs.size(), 2u);
    // Films come back in the order of their ids, which need not be the order they were sent in, so
    // the smaller id is worked out here.
    EXPECT_EQ(Restored->Jobs[0]->Id, std::min(First->Id, Second->Id));
    EXPECT_EQ(Restored->Jobs[0]->State, ERBLCinemaJobState::Active);
    EXPECT_EQ(Restored->Jobs[1]->State, ERBLCinemaJobState::Waiting);

    // A stopped film: its message comes back, and RETRY sends only what has no result yet (a clip
    // with a task at the service is asked about, not sent again: this test used to pin a send).
    const std::shared_ptr<FRBLCinemaJob> Job = Restored->Jobs[0];
    // The clips now differ in what is left of them: clip 0 has a raw download, clip 1 only a task
    // at the service, and clip 2 a finished file. RETRY must treat each one differently.
    Job->Segments[0].Stage = ERBLCinemaStage::Failed;
    Job->Segments[1].Stage = ERBLCinemaStage::Failed;
    Job->Segments[1].Tries = 3;
    Job->Segments[1].Task = "t";
    Job->Segments[2].Stage = ERBLCinemaStage::Done;
    CinemaWriteBytes(Job->RawClipPath(0), 2000);
    CinemaWriteBytes(Job->DoneClipPath(2), 2000);
    // This stops the film and saves it, which lets the next runner find it stopped on disk.
    Restored->FinishJob(Job, false, "clip 2: no");
    EXPECT_EQ(Restored->Message,
              "AI CINEMA stopped: clip 2: no\nWhat was rendered is kept. RETRY sends only what is missing.");
    std::string News;
    // Set to true beforehand, so the false below must have been written by PopNews.
    bool bReady = true;
    ASSERT_TRUE(Restored->PopNews(News, bReady));
    EXPECT_FALSE(bReady);
    EXPECT_TRUE(Restored->HasStoppedFilm());

    auto Again = MakeRunner("ffmpeg");
    Again->RestoreJobs();
    // The second runner never saw FinishJob run, so it has rebuilt the message from the saved job.
    EXPECT_EQ(Again->Message, Restored->Message);
    ASSERT_TRUE(Again->RetryFailed());
    const FRBLCinemaJob& Retried = *Again->Jobs[0];
    EXPECT_EQ(Retried.Segments[0].Stage, ERBLCinemaStage::Downloaded) << "its raw download is there";
    EXPECT_EQ(Retried.Segments[1].Stage, ERBLCinemaStage::Rendering) << "its task is asked about again";
    // RETRY gives a clip its full number of tries again, whereas a mere restart keeps the count.
    EXPECT_EQ(Retried.Segments[1].Tries, 0);
    EXPECT_EQ(Retried.Segments[1].Task, "t");
    EXPECT_TRUE(Retried.Segments[1].bAskingAgain);
    EXPECT_EQ(Retried.Segments[2].Stage, ERBLCinemaStage::Done);
    EXPECT_EQ(Retried.State, ERBLCinemaJobState::Waiting) << "another film is active";

    Again->CancelAll();
    // Both the active film and the one that RETRY put in line are counted.
    EXPECT_EQ(Again->Message, "AI Cinema: 2 films cancelled. Clips already at the service may still be billed.");
    EXPECT_FALSE(Again->HasActiveFilm());
    EXPECT_FALSE(Again->RetryFailed());
    const std::string Before = Again->Message;
    Again->CancelAll();
    EXPECT_EQ(Again->Message, Before) << "cancelling nothing changes nothing";
    auto Later = MakeRunner("ffmpeg");
    Later->RestoreJobs();
    EXPECT_TRUE(Later->Jobs.empty()) << "cancelled films are never taken up again";
}

// A finished render whose video could not be fetched or conformed is fetched again on RETRY, never
// submitted (and paid for) again: the service is asked again where there is a task.
TEST_F(CinemaJobs, RetryFetchesAFinishedRenderAgain)
{
    const auto Job = SendOne(Film());
    ASSERT_TRUE(Job && Job->Segments.size() >= 3);
    using E = ERBLCinemaStage;
    // RETRY only takes up failed clips, so all of them are failed first and then differ only in
    // the task and address they kept.
    for (FRBLCinemaSegment& Segment : Job->Segments)
        Segment.Stage = E::Failed;
    Job->Segments[0].Task = "task-0";
    Job->Segments[0].Url = "https://cdn.example/expired.mp4";
    Job->Segments[1].Url = "https://cdn.example/direct.mp4"; // a service that gave no task to ask
    Job->Segments[2].Task = "task-2";                        // failed before the render finished
    Runner->FinishJob(Job, false, "clip 1: the model's video could not be read");
    // The wait clock stands still: a clip just sent is not asked about within this test.
    RBLSetCinemaClock([] { return 1000.0; });
    ASSERT_TRUE(Runner->RetryFailed());
    // A task wins over a stored address: the address may have expired, so it is cleared and the
    // service is asked for a new one.
    EXPECT_EQ(Job->Segments[0].Stage, E::Rendering);
    EXPECT_EQ(Job->Segments[0].Task, "task-0") << "asked again for a fresh address";
    EXPECT_TRUE(Job->Segments[0].Url.empty());
    // With no task to ask about, the stored address is the only way left to the finished video, so
    // the clip goes straight back to being fetched.
    EXPECT_EQ(Job->Segments[1].Stage, E::Rendered);
    EXPECT_EQ(Job->Segments[1].Url, "https://cdn.example/direct.mp4");
    EXPECT_EQ(Job->Segments[2].Stage, E::Rendering) << "its task is asked about, not sent again";
    EXPECT_EQ(Job->Segments[2].Task, "task-2");
}

namespace
{
// A service that knows one task ("known", finished) and no other; every send is counted.
class FAskedService : public FRBLMockService
{
public:
    void SubmitClip(const FRBLVideoRequest& Request, FRBLVideoReplyFn Done) override
    {
        // Counted before the mock takes the request, so each attempt to send is seen, whatever
        // becomes of it.
        ++Submits;
        FRBLMockService::SubmitClip(Request, std::move(Done));
    }
    void Poll(const std::string& TaskId, FRBLVideoPollFn Done) override
    {
        // Kept in order, so the test can check which tasks were asked about and that neither was
        // asked about twice.
        Polled.push_back(TaskId);
        FRBLVideoPoll Record;
        Record.State = TaskId == "known" ? ERBLVideoTaskState::Done : ERBLVideoTaskState::Failed;
        Record.VideoUrl = TaskId == "known" ? "https://cdn.example/known.mp4" : "";
        Record.Error = TaskId == "known" ? "" : "no such task";
        // The answer comes within the call itself, so the stages have already changed when Pump
        // returns. Both answers pass true, and an unknown task is told by the state in the record.
        Done(true, Record);
    }
    int32_t Submits = 0;
    std::vector<std::string> Polled;
};
} // namespace

// RETRY after the service stopped answering asks it about the clip's task first: a task it still
// has is fetched, one it has failed or does not know is sent again from its cut, and a clip whose
// send may have reached it without a task coming back is counted for the page to ask about.
TEST_F(CinemaJobs, RetryAsksTheServiceBeforeSendingAClipAgain)
{
    const auto Job = SendOne(Film());
    // Exactly four, because each clip plays its own case below.
    ASSERT_TRUE(Job && Job->Segments.size() == 4u);
    const auto Service = std::make_shared<FAskedService>();
    // The runner gets this same object for whichever service it asks for, which lets the test read
    // the counts afterwards.
    Runner->ClientFactory = [Service](ERBLCinemaService) { return Service; };
    using E = ERBLCinemaStage;
    const std::string StoppedAnswering =
        "the service stopped answering. The clip may still be finished there: RETRY later";
    Job->Segments[0].Stage = E::Failed;
    Job->Segments[0].Task = "known";
    Job->Segments[0].Error = StoppedAnswering;
    Job->Segments[1].Stage = E::Failed;
    Job->Segments[1].Task = "gone";
    Job->Segments[1].Error = StoppedAnswering;
    // An old upload address, there to show that it is dropped when the service no longer knows the
    // task.
    Job->Segments[1].Uri = "https://bucket.example/old";
    // With its cut still on disk, the clip can go back to the cut stage and need not be cut from
    // the movie again.
    CinemaWriteBytes(Job->CutClipPath(1), 2000);
    Job->Segments[2].Stage = E::Failed;
    // The maybe-billed text without a task is what marks a send as unsure. Clip 3 has no task
    // either, but it was plainly refused, so it is not counted.
    Job->Segments[2].Error = std::string("the service's answer to this clip was cut short. ") + RBLMaybeBilledText;
    Job->Segments[3].Stage = E::Failed;
    Job->Segments[3].Error = "send: the service refused the clip (HTTP 400)";
    EXPECT_EQ(Runner->CountUnsureSubmits(), 0) << "no film is stopped yet";
    Runner->FinishJob(Job, false, "clip 1: " + StoppedAnswering);
    EXPECT_EQ(Runner->CountUnsureSubmits(), 1) << "only the clip whose send may have arrived without a task";
    Job->Segments[2].Task = "t";
    EXPECT_EQ(Runner->CountUnsureSubmits(), 0) << "a clip with a task is asked about instead";
    // Taken away again so that RETRY meets clip 2 as an unsure send and not as one to ask about.
    Job->Segments[2].Task.clear();

    ASSERT_TRUE(Runner->RetryFailed());
    EXPECT_EQ(Job->Segments[0].Stage, E::Rendering);
    EXPECT_EQ(Job->Segments[1].Stage, E::Rendering);
    // One pump asks about both tasks and acts on the answers: the known one gains an address, and
    // the unknown one loses its task and its upload.
    Runner->Pump();
    EXPECT_EQ(Service->Polled, (std::vector<std::string>{"known", "gone"}));
    EXPECT_EQ(Job->Segments[0].Stage, E::Rendered) << "the service still had it: fetched, not paid again";
    EXPECT_EQ(Job->Segments[0].Url, "https://cdn.example/known.mp4");
    EXPECT_EQ(Job->Segments[1].Stage, E::Cut) << "the service does not know it: sent again from its cut";
    EXPECT_TRUE(Job->Segments[1].Task.empty());
    EXPECT_TRUE(Job->Segments[1].Uri.empty()) << "uploaded again";
    EXPECT_FALSE(Job->Segments[1].bAskingAgain);
    // Going back to the cut does not send anything yet; that is left to later pumps.
    EXPECT_EQ(Service->Submits, 0);
    // Leaves room for the clip to get from its cut back to rendering. The count must still be one
    // afterwards, since a second send could be paid for twice.
    for (int32_t Pumps = 0; Pumps < 3; ++Pumps)
        Runner->Pump();
    EXPECT_EQ(Service->Submits, 1) << "the unknown clip is sent again once";
    EXPECT_EQ(Job->Segments[1].Stage, E::Rendering);
    EXPECT_NE(Job->Segments[2].Stage, E::Failed) << "the unsure clip goes again once the page has asked";
    RBLSetCinemaClock(nullptr);
}

TEST_F(CinemaJobs, StatusAndCostLines)
{
    const auto Job = SendOne(Film());
    ASSERT_TRUE(Job);
    FRBLCinemaSegment Extra = Job->Segments[0];
    // A fifth clip makes room for two finished ones beside one that renders, one that failed and
    // one that is only cut.
    Job->Segments.push_back(Extra);
    using E = ERBLCinemaStage;
    Job->Segments[0].Stage = E::Done;
    Job->Segments[1].Stage = E::Done;
    Job->Segments[2].Stage = E::Rendering;
    Job->Segments[2].Progress = 0.4f;
    Job->Segments[3].Stage = E::Failed;
    Job->Segments[4].Stage = E::Cut;
    // The 40% is the rendering clip's own progress of 0.4, while the figure at the end covers the
    // whole film.
    EXPECT_EQ(Runner->GetStatusLine(),
              "AI CINEMA  RUNWAY Aleph 2  -  Run 1\n2 of 5 clips back, 1 rendering (40%), 1 failed   47%");
    // The first film is still active, so this one waits and becomes the "+1 waiting" of the next
    // line.
    SendOne(Film());
    // While joining, the counts of clips give way to what is being done, although the stages set
    // above have not changed.
    Job->State = ERBLCinemaJobState::Joining;
    EXPECT_EQ(Runner->GetStatusLine(), "AI CINEMA  RUNWAY Aleph 2  -  Run 1   (+1 waiting)\njoining the clips and "
                                       "laying the sound back under them");
    Runner->CancelAll();
    // With no film left to report on, the line falls back to the last message.
    EXPECT_EQ(Runner->GetStatusLine(), Runner->Message);

    // Ten seconds at US$2.80 make 28 cents a second. One second costs 56 cents because Runway's
    // shortest clip is 2 s, so 2 s are charged. A service without a known price gets no amount,
    // and 30 s at Fal are split in three and come to 3 cents a second.
    EXPECT_EQ(Runner->GetCostLine(ERBLCinemaService::Runway, 10.0f, 720), "10 s in 1 clip, about US$2.80");
    EXPECT_EQ(Runner->GetCostLine(ERBLCinemaService::Runway, 1.0f, 720), "1 s in 1 clip, about US$0.56");
    EXPECT_EQ(Runner->GetCostLine(ERBLCinemaService::Kling, 10.0f, 720),
              "10 s in 1 clip, billed by KLING by the second");
    EXPECT_EQ(Runner->GetCostLine(ERBLCinemaService::Mock, 10.0f, 720), "10 s in 1 clip");
    EXPECT_EQ(Runner->GetCostLine(ERBLCinemaService::Fal, 30.0f, 480), "30 s in 3 clips, about US$0.90");
}

TEST(CinemaJobSeed, IsTheFoldedCrcOfTheIdAndNeverNegative)
{
    // The fold written bit by bit, apart from the runner's table.
    auto Reference = [](const std::string& Id)
    {
        // An empty id never enters the loop, so H stays 0 and the seed is 1.
        uint32_t H = 0;
        for (char C : Id)
        {
            // Letters are folded to upper case first, so ids that differ only in case share a
            // seed.
            const unsigned char Up = (C >= 'a' && C <= 'z') ? static_cast<unsigned char>(C - 32) : C;
            // Each character goes in as two bytes, the letter and then a zero, as a 16-bit
            // character with its low byte first would.
            for (uint32_t Byte : {static_cast<uint32_t>(Up), 0u})
            {
                // Works out one table entry on the spot: the byte is put at the top and shifted
                // out to the left against the CRC-32 polynomial, while H itself moves to the
                // right. Mixing the two directions is part of the result, so a standard CRC-32
                // routine would give other seeds.
                uint32_t T = ((H ^ Byte) & 255u) << 24;
                for (int B = 0; B < 8; ++B)
                    T = (T & 0x80000000u) ? (T << 1) ^ 0x04C11DB7u : T << 1;
                H = (H >> 8) ^ T;
            }
        }
        // Widened to 64 bits before the sign is turned, because the lowest 32-bit value has no
        // positive counterpart: -2147483648 becomes 2147483648, whose remainder 483648 gives the
        // seed 483649.
        const int64_t Signed = static_cast<int32_t>(H);
        return static_cast<int32_t>((Signed < 0 ? -Signed : Signed) % 1000000 + 1);
    };
    // Covers an id and its lower-case twin, the empty id and a single letter.
    for (const char* Id : {"20261219_112233_A1B2C3", "20261219_112233_a1b2c3", "", "x"})
    {
        EXPECT_EQ(RBLCinemaSeedFromId(Id), Reference(Id)) << Id;
    }
    EXPECT_EQ(RBLCinemaSeedFromId("20261219_112233_A1B2C3"), RBLCinemaSeedFromId("20261219_112233_a1b2c3"));
    for (int I = 0; I < 2000; ++I)
    {
        // The multiplier spreads the endings from one digit up to eight, so ids of many lengths
        // are tried against the range.
        const int32_t Seed = RBLCinemaSeedFromId("20260101_000000_" + std::to_string(I * 7919));
        ASSERT_GE(Seed, 1);
        ASSERT_LE(Seed, 1000000);
    }
}
