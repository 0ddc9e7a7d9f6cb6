// The cinema's readers against damaged files: seeded mutations of a good shot sheet and a good job
// file never crash a reader, and whatever a reader accepts keeps its promises (shots inside the
// scene, clips that tile it or none, segments inside their scenes).
#include "CinemaTestEnv.h"

#include "Cinema/RBLCinemaJobRunner.h"

#include "Core/FileUtil.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// Pieces of JSON syntax, wrong types and out-of-range values that an insertion can drop into the
// text. The last entry is the six-character escape as text, not a real zero byte, so the reader
// has to decode it.
const char* const Tokens[] = {
    "{",    "}",      "[",  "]",      ",",         ":",    "\"",        "null", "true", "0",        "-1",
    "1e9",  "432001", "-5", "\"..\"", "\"a.mp4\"", "[{}]", "\"stage\"", "99",   "1.5",  "\"DONE\"", "\"/etc/passwd\"",
    "4001", "\\u0000"};

// Takes the text by value, so each call starts from the undamaged original and damage does not
// build up between rounds. One call makes one to four random edits, each working on the result of
// the one before.
std::string Mutate(std::string Text, std::mt19937& Random)
{
    const int Count = 1 + static_cast<int>(Random() % 4);
    // The loop stops once an erase has emptied the text, because the default case takes a
    // remainder by Text.size(), which must not be zero.
    for (int K = 0; K < Count && !Text.empty(); ++K)
    {
        // At may equal the size, which lets insertions append at the end. Erasing there removes
        // nothing, and only the overwrite has to guard against it.
        const size_t At = Random() % (Text.size() + 1);
        switch (Random() % 4)
        {
        case 0:
            if (At < Text.size())
                Text[At] = static_cast<char>(Random() % 256);
            break;
        case 1:
            Text.erase(At, 1 + Random() % 16);
            break;
        case 2:
            Text.insert(At, Tokens[Random() % std::size(Tokens)]);
            break;
        default:
        {
            // Copies up to 40 bytes from one place to another, which yields doubled keys, repeated
            // brackets and overlapping records. substr cuts the length short at the end of the
            // text.
            const size_t From = Random() % Text.size();
            Text.insert(At, Text.substr(From, 1 + Random() % 40));
            break;
        }
        }
    }
    return Text;
}
} // namespace

TEST(CinemaReaders, DamagedShotSheetsAreRefusedOrSound)
{
    FRBLCinemaScene Good = CinemaTestScene(300);
    Good.beats = {{ERBLCinemaBeat::Kill, 10, "x"}};
    // The clips are half-open spans: 0 to 100 and 100 to 300 share no frame and together cover the
    // 300 frames of the scene.
    Good.clips = {{0, 100, "clip00.mp4"}, {100, 300, "clip01.mp4"}};
    Good.stillFile = "still.png";
    Good.stillFrame = 5;
    const std::string Text = RBLWriteCinemaScene(Good);
    // The fixed seed makes each run try the same 3000 damaged texts, so a failure can be repeated.
    std::mt19937 Random(1234);
    int32_t Accepted = 0;
    for (int I = 0; I < 3000; ++I)
    {
        FRBLCinemaScene Scene;
        if (!RBLReadCinemaScene(Mutate(Text, Random), Scene))
            continue;
        ++Accepted;
        ASSERT_GE(Scene.frames, 1);
        for (const FRBLCinemaShot& Shot : Scene.shots)
        {
            // Here first may equal end, so an empty shot is accepted. The end is exclusive and may
            // therefore equal the frame count.
            ASSERT_LE(0, Shot.first);
            ASSERT_LE(Shot.first, Shot.end);
            ASSERT_LE(Shot.end, Scene.frames);
        }
        if (!Scene.clips.empty())
        {
            ASSERT_EQ(Scene.clips.front().first, 0);
            ASSERT_EQ(Scene.clips.back().end, Scene.frames);
        }
        // The still must be a real frame index whatever the damage did to stillFrame or the beats:
        // for 300 frames that is 0 to 299.
        const int32_t Still = Scene.PickStillFrame();
        ASSERT_GE(Still, 0);
        ASSERT_LT(Still, Scene.frames);
    }
    // Guards against an empty pass: if the reader refused everything, none of the checks in the
    // loop would run.
    EXPECT_GT(Accepted, 100) << "the mutations also keep many files readable";
}

TEST(CinemaReaders, DamagedJobFilesAreRefusedOrSound)
{
    FCinemaTestEnv Env;
    const std::string Movie = Env.Saved() + "/Movies/A.mp4";
    CinemaWriteBytes(Movie, 4096);
    // The scene file has to be beside the movie before SendFilm, whose job file is the undamaged
    // text for the rounds below.
    ASSERT_TRUE(RBLSaveCinemaScene(Movie, CinemaTestScene(900)));
    auto Runner = std::make_shared<FRBLCinemaJobRunner>(Env.Saved() + "/AICinema/Jobs", "ffmpeg");
    FRBLCinemaFilmRequest Request;
    Request.Movies = {Movie};
    Request.Service = ERBLCinemaService::Fal;
    std::string Message;
    ASSERT_TRUE(Runner->SendFilm(Request, Message)) << Message;
    const std::string Folder = Runner->Jobs[0]->Folder;
    const std::string Text = CinemaRead(Folder + "/job.json");
    std::mt19937 Random(99);
    int32_t Accepted = 0;
    for (int I = 0; I < 500; ++I)
    {
        // Each round replaces the file with fresh damage to the original text, then loads it from
        // the same folder.
        FFileUtil::SaveStringToFile(Folder + "/job.json", Mutate(Text, Random));
        const std::shared_ptr<FRBLCinemaJob> Job = Runner->LoadJob(Folder);
        if (!Job)
            continue;
        ++Accepted;
        ASSERT_FALSE(Job->Sources.empty());
        // The cast to an unsigned byte makes a negative state show up as a large number, so one
        // comparison covers both ends of the range.
        ASSERT_LE(static_cast<uint8_t>(Job->State), 5);
        ASSERT_NE(Job->State, ERBLCinemaJobState::Joining);
        for (const FRBLCinemaSegment& S : Job->Segments)
        {
            // The source index is checked first because it is used to index Sources below; a
            // failed ASSERT leaves the test before that access. Unlike a shot, a segment must hold
            // at least one frame.
            ASSERT_GE(S.Source, 0);
            ASSERT_LT(S.Source, static_cast<int32_t>(Job->Sources.size()));
            ASSERT_LT(S.First, S.End);
            ASSERT_LE(S.End, Job->Sources[S.Source].Scene.frames);
            ASSERT_LT(static_cast<uint8_t>(S.Stage), RBLCinemaStageCount);
        }
    }
    EXPECT_GT(Accepted, 10);
}
