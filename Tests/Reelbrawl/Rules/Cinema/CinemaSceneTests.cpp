// The shot sheet: its writer, the reader's clamps and refusals, and the still frame.
#include "Cinema/RBLCinemaScene.h"

#include "Core/Json.h"
#include "Core/JsonWriter.h"

#include <gtest/gtest.h>

namespace
{
// Several numbers carry more decimals than the writer keeps, so that the rounding shows. The clips
// tile 0..300 without a gap and the still lies inside the scene, because the reader drops them
// otherwise. Fields not set here, such as fps, width and height, keep their defaults.
FRBLCinemaScene FullScene()
{
    FRBLCinemaScene S;
    S.title = "THE ROOFTOP";
    S.setting = "the rooftop of a tower";
    S.light = "Neon signs light the rain.";
    S.hero = "a stunt lead";
    S.cast = "gunmen";
    S.props = "crates, bystanders";
    S.look = 2;
    S.frames = 300;
    S.luma = 0.123456f;
    FRBLCinemaShot A;
    A.first = 0;
    A.end = 100;
    A.camera = "MASTER";
    A.fov = 61.6f;
    A.speed = 0.456f;
    A.attackers = 2;
    A.heroSize = 0.333f;
    // B inherits the lens, speed, attackers and lead size of A, so only the fields set below
    // differ between the two shots.
    FRBLCinemaShot B = A;
    B.first = 100;
    B.end = 300;
    B.camera = "DRONE";
    B.drone = true;
    B.hero = false;
    S.shots = {A, B};
    S.beats = {{ERBLCinemaBeat::Gunshot, 10, "pistol"}, {ERBLCinemaBeat::Kill, 20, ""}};
    S.clips = {{0, 100, "clip00.mp4"}, {100, 300, "clip01.mp4"}};
    S.stillFile = "still.png";
    S.stillFrame = 42;
    return S;
}

// A scene text from the full scene with one edit applied to its JSON.
std::string Edited(const std::function<void(FJson&)>& Edit)
{
    FJson Root;
    FJsonUtil::ParseObject(RBLWriteCinemaScene(FullScene()), Root);
    Edit(Root);
    return FJsonWriter::WritePretty(Root);
}
} // namespace

TEST(CinemaScene, RoundTripKeepsEverythingButRounding)
{
    FRBLCinemaScene Read;
    ASSERT_TRUE(RBLReadCinemaScene(RBLWriteCinemaScene(FullScene()), Read));
    const FRBLCinemaScene Want = FullScene();
    EXPECT_EQ(Read.title, Want.title);
    EXPECT_EQ(Read.props, Want.props);
    EXPECT_EQ(Read.look, 2);
    // Luma keeps three decimals, so 0.123456 reads back as 0.123. The field of view goes to whole
    // degrees (61.6 to 62), speed and lead size to two decimals (0.456 to 0.46, 0.333 to 0.33).
    EXPECT_FLOAT_EQ(Read.luma, 0.123f);
    ASSERT_EQ(Read.shots.size(), 2u);
    EXPECT_FLOAT_EQ(Read.shots[0].fov, 62.0f);
    EXPECT_FLOAT_EQ(Read.shots[0].speed, 0.46f);
    EXPECT_FLOAT_EQ(Read.shots[0].heroSize, 0.33f);
    EXPECT_TRUE(Read.shots[1].drone);
    EXPECT_FALSE(Read.shots[1].hero);
    ASSERT_EQ(Read.beats.size(), 2u);
    EXPECT_EQ(Read.beats[0].detail, "pistol");
    EXPECT_EQ(Read.beats[1].kind, ERBLCinemaBeat::Kill);
    ASSERT_EQ(Read.clips.size(), 2u);
    EXPECT_EQ(Read.clips[1].file, "clip01.mp4");
    EXPECT_EQ(Read.stillFile, "still.png");
    EXPECT_EQ(Read.stillFrame, 42);

    const std::string Text = RBLWriteCinemaScene(Want);
    // Searching backwards from position 0 can only match at the very start, so this fixes the
    // first keys, their order, the tabs and the CRLF line ends.
    EXPECT_EQ(Text.rfind("{\r\n\t\"version\": 1,\r\n\t\"title\": \"THE ROOFTOP\"", 0), 0u);
    EXPECT_EQ(Text.find("\"detail\": \"\""), std::string::npos) << "an empty detail is left out";
}

TEST(CinemaScene, WriterLeavesOutEmptyClipsAndBadStill)
{
    FRBLCinemaScene S = FullScene();
    S.clips.clear();
    // The file name is still set: a negative frame alone is enough to leave the still out.
    S.stillFrame = -1;
    const std::string Text = RBLWriteCinemaScene(S);
    EXPECT_EQ(Text.find("\"clips\""), std::string::npos);
    EXPECT_EQ(Text.find("\"stillFile\""), std::string::npos);
    EXPECT_NE(Text.find("\"beats\""), std::string::npos);
}

TEST(CinemaScene, ReaderTable)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FJson&)> Edit;
        bool bAccepted;
        // Runs only for accepted rows. Refused rows pass nullptr, which makes an empty function
        // that tests as false.
        std::function<void(const FRBLCinemaScene&)> Check;
    };
    // Sets the two bounds only, so the reader must supply every other field of the shot.
    auto Shot = [](int First, int End)
    {
        FJson S = FJson::object();
        S["first"] = First;
        S["end"] = End;
        return S;
    };
    auto Clip = [](int First, int End, const char* File)
    {
        FJson C = FJson::object();
        C["first"] = First;
        C["end"] = End;
        C["file"] = File;
        return C;
    };
    // Three kinds of answer are tried. A bad version, length, rate or picture size refuses the
    // whole text. A luma or shot bound out of range is clamped. Bad beats, clips and stills are
    // dropped while the rest of the scene is still read.
    const FCase Cases[] = {
        {"version 2", [](FJson& R) { R["version"] = 2; }, false, nullptr},
        {"no version", [](FJson& R) { R.erase("version"); }, false, nullptr},
        {"version as text", [](FJson& R) { R["version"] = "1"; }, false, nullptr},
        {"frames 0", [](FJson& R) { R["frames"] = 0; }, false, nullptr},
        {"frames 432001", [](FJson& R) { R["frames"] = 432001; }, false, nullptr},
        {"fps 121", [](FJson& R) { R["fps"] = 121; }, false, nullptr},
        {"width 15", [](FJson& R) { R["width"] = 15; }, false, nullptr},
        {"height 8193", [](FJson& R) { R["height"] = 8193; }, false, nullptr},
        {"luma clamped", [](FJson& R) { R["luma"] = 7.5; }, true,
         [](const FRBLCinemaScene& S) { EXPECT_FLOAT_EQ(S.luma, 1.0f); }},
        {"shot clamped into the scene",
         [&](FJson& R) {
             R["shots"] = FJson::array({Shot(-5, 99999), Shot(400, 500)});
         },
         true,
         [](const FRBLCinemaScene& S)
         {
             ASSERT_EQ(S.shots.size(), 2u);
             EXPECT_EQ(S.shots[0].first, 0);
             EXPECT_EQ(S.shots[0].end, 300);
             // The shot 400..500 lies wholly past the end and shrinks to 300..300. It stays in the
             // list, so code that walks the shots can meet one of length 0.
             EXPECT_EQ(S.shots[1].first, 300);
             EXPECT_EQ(S.shots[1].end, 300);
         }},
        {"beat words any case, unknown dropped, detail cut",
         [](FJson& R)
         {
             // Of three beats only the first survives: "explosion" is no known kind and the last
             // has no kind at all. The detail of 200 letters is cut to 80.
             R["beats"] = FJson::array({FJson{{"kind", "GUNSHOT"}, {"frame", 3}, {"detail", std::string(200, 'd')}},
                                        FJson{{"kind", "explosion"}, {"frame", 4}}, FJson{{"frame", 5}}});
         },
         true,
         [](const FRBLCinemaScene& S)
         {
             ASSERT_EQ(S.beats.size(), 1u);
             EXPECT_EQ(S.beats[0].kind, ERBLCinemaBeat::Gunshot);
             EXPECT_EQ(S.beats[0].detail.size(), 80u);
         }},
        {"clips that tile the scene",
         [&](FJson& R) {
             // Also shows which names pass: a hyphen, an underscore and an extension in capitals.
             R["clips"] = FJson::array({Clip(0, 100, "a.mp4"), Clip(100, 300, "b-1_x.MP4")});
         },
         true, [](const FRBLCinemaScene& S) { EXPECT_EQ(S.clips.size(), 2u); }},
        {"clips that stop short of the end",
         [&](FJson& R)
         {
             // One more frame than the clips cover. The last clip ends at 300 of 301, and that
             // single gap discards the whole list.
             R["frames"] = 301;
             R["clips"] = FJson::array({Clip(0, 100, "a.mp4"), Clip(100, 300, "b.mp4")});
         },
         true, [](const FRBLCinemaScene& S) { EXPECT_TRUE(S.clips.empty()); }},
        {"clip name with two dots",
         [&](FJson& R) {
             // The first clip is fine, yet it goes as well: one bad name empties the list, since
             // the remaining clips would no longer tile the scene.
             R["clips"] = FJson::array({Clip(0, 100, "a.mp4"), Clip(100, 300, "b..c.mp4")});
         },
         true, [](const FRBLCinemaScene& S) { EXPECT_TRUE(S.clips.empty()); }},
        {"clip name with a slash",
         [&](FJson& R) {
             R["clips"] = FJson::array({Clip(0, 100, "a.mp4"), Clip(100, 300, "x/b.mp4")});
         },
         true, [](const FRBLCinemaScene& S) { EXPECT_TRUE(S.clips.empty()); }},
        {"clip name only the extension", [&](FJson& R) { R["clips"] = FJson::array({Clip(0, 300, ".mp4")}); }, true,
         [](const FRBLCinemaScene& S) { EXPECT_TRUE(S.clips.empty()); }},
        {"still at the last frame + 1", [](FJson& R) { R["stillFrame"] = 300; }, true,
         [](const FRBLCinemaScene& S)
         {
             // Frames count from 0, so 299 is the last of 300. Name and frame number are given up
             // together.
             EXPECT_TRUE(S.stillFile.empty());
             EXPECT_EQ(S.stillFrame, -1);
         }},
        {"still of another extension", [](FJson& R) { R["stillFile"] = "still.jpg"; }, true,
         [](const FRBLCinemaScene& S) { EXPECT_TRUE(S.stillFile.empty()); }},
    };
    for (const FCase& C : Cases)
    {
        FRBLCinemaScene Out;
        // A marker that shows whether the reader wrote to its target before deciding to refuse the
        // text.
        Out.title = "untouched";
        const bool bRead = RBLReadCinemaScene(Edited(C.Edit), Out);
        EXPECT_EQ(bRead, C.bAccepted) << C.Name;
        if (!C.bAccepted)
        {
            EXPECT_EQ(Out.title, "untouched") << C.Name << ": a refused text leaves the target as it was";
        }
        else if (C.Check)
        {
            // The checks do not print the row's name themselves, so this adds it to their
            // failures. An ASSERT inside a check leaves only that lambda, and the table goes on.
            SCOPED_TRACE(C.Name);
            C.Check(Out);
        }
    }
    FRBLCinemaScene Out;
    // Text that is not JSON must come back as a plain refusal, not as an exception.
    EXPECT_FALSE(RBLReadCinemaScene("not json", Out));
}

TEST(CinemaScene, StillFrameFollowsTheLead)
{
    FRBLCinemaScene S;
    S.frames = 600;
    EXPECT_EQ(S.PickStillFrame(), 300) << "no shots: the middle";

    // Values are given by position, so they depend on the order of the struct's fields. The last
    // four are speed, attackers, lead in shot and lead size; the two shots differ in attackers, 0
    // against 3.
    FRBLCinemaShot Wide{0, 200, "MASTER", 62, false, false, false, 1, 0, true, 0.5f};
    FRBLCinemaShot Close{200, 400, "HERO", 62, false, false, false, 1, 3, true, 0.5f};
    S.shots = {Wide, Close};
    // Shot 0 scores 0.5 and shot 1 scores 0.5 times 1.5, or 0.75, so the middle of 200..400 is
    // taken.
    EXPECT_EQ(S.PickStillFrame(), 300) << "with attackers the same framing scores 1.5 times as high";
    S.shots[1].attackers = 0;
    EXPECT_EQ(S.PickStillFrame(), 100) << "on equal scores the earlier shot stays";

    S.stillFile = "still.png";
    S.stillFrame = 17;
    // A still that is already stored wins over any scoring of the shots.
    EXPECT_EQ(S.PickStillFrame(), 17);
    S.frames = 1;
    S.stillFile.clear();
    // The answer must lie inside the scene. With one frame only 0 is valid, although stillFrame
    // still holds 17 and the middles of both shots are past the end.
    EXPECT_EQ(S.PickStillFrame(), 0);
}
