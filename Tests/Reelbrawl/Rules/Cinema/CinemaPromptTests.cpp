// Prompts and reference pictures: the action and camera words, the detail levels under a length
// limit, cuts that never split a character, and goldens for every service and look.
#include "Cinema/RBLCinemaPrompts.h"

#include "Support/CoreTestTemp.h"

#include "Core/FileUtil.h"
#include "Core/StringUtil.h"
#include "Core/Utf8.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// The fields not passed here, such as fov, speed and drone, keep the defaults of the struct.
// Unless told otherwise, the lead is in the shot at a middling size.
FRBLCinemaShot MakeShot(int32_t First, int32_t End, const char* Camera, int32_t Attackers, bool bHero = true,
                        float HeroSize = 0.4f)
{
    FRBLCinemaShot Shot;
    Shot.first = First;
    Shot.end = End;
    Shot.camera = Camera;
    Shot.attackers = Attackers;
    Shot.hero = bHero;
    Shot.heroSize = HeroSize;
    return Shot;
}

// The beats are spread so that each shot owns some: entrance and gunshot in the first, punches,
// kill and effect in the second, throw and fall in the third. Several tests and the golden file
// depend on this exact scene, so a change here alters their expected texts.
FRBLCinemaScene FightScene()
{
    FRBLCinemaScene S;
    S.title = "THE WAREHOUSE";
    S.setting = "a warehouse";
    S.light = "Hard light falls through the high windows.";
    S.hero = "a lean stunt lead in a black jacket";
    S.cast = "stunt performers in grey suits";
    S.props = "crates, forklifts";
    S.frames = 600;
    S.shots = {MakeShot(0, 200, "MASTER", 2), MakeShot(200, 400, "OVER THE SHOULDER", 3),
               MakeShot(400, 600, "LONG LENS", 1)};
    // Slows only the last shot, which is why its phrase alone ends in "in slow motion".
    S.shots[2].speed = 0.5f;
    // The third field is the detail. "the pistol" comes out as "a prop pistol" in the action text,
    // while the effect's detail is used word for word.
    S.beats = {{ERBLCinemaBeat::Entrance, 10, ""}, {ERBLCinemaBeat::Gunshot, 20, "the pistol"},
               {ERBLCinemaBeat::Punch, 210, ""},   {ERBLCinemaBeat::Punch, 220, ""},
               {ERBLCinemaBeat::Kill, 230, ""},    {ERBLCinemaBeat::Effect, 240, "a barrel explodes"},
               {ERBLCinemaBeat::Throw, 410, ""},   {ERBLCinemaBeat::Fall, 420, ""}};
    return S;
}
} // namespace

TEST(CinemaPrompts, NumberAndCameraWords)
{
    // Zero reads as "no" so that it fits into a sentence. Twelve is still spelled out and 13 is
    // written in digits.
    EXPECT_EQ(RBLNumberWord(0), "no");
    EXPECT_EQ(RBLNumberWord(12), "twelve");
    EXPECT_EQ(RBLNumberWord(13), "13");
    struct FCase
    {
        const char* Camera;
        float Fov;
        bool bDrone;
        float Speed;
        const char* Phrase;
    };
    // The rows fix the order of the rules. A drone wins over the camera's name, a name matches in
    // any case, and only a shot without a name goes by its field of view: 34.9 is telephoto, 35
    // medium and 56 wide. Slow motion begins below 0.95, so 0.94 adds the words and 0.95 does not.
    const FCase Cases[] = {
        {"MASTER", 62, true, 1, "an aerial shot circling the action"},
        {"master", 62, false, 1, "a wide master shot"},
        {"OVER THE SHOULDER", 62, false, 1, "an over-the-shoulder shot"},
        {"HERO", 62, false, 0.94f, "a low-angle shot in slow motion"},
        {"TOP SHOT", 62, false, 0.95f, "a high overhead shot"},
        {"", 34.9f, false, 1, "a telephoto shot"},
        {"", 35, false, 1, "a medium shot"},
        {"", 56, false, 1, "a wide shot"},
    };
    for (const FCase& C : Cases)
    {
        FRBLCinemaShot Shot;
        Shot.camera = C.Camera;
        Shot.fov = C.Fov;
        Shot.drone = C.bDrone;
        Shot.speed = C.Speed;
        EXPECT_EQ(RBLDescribeShot(Shot), C.Phrase) << C.Camera << " " << C.Fov;
    }
}

TEST(CinemaPrompts, ActionCountsWhatTheShotsShow)
{
    FRBLCinemaScene S;
    S.frames = 300;
    S.shots = {MakeShot(0, 300, "MASTER", 2)};
    S.beats = {{ERBLCinemaBeat::Kill, 10, ""},
               {ERBLCinemaBeat::Kill, 20, ""},
               {ERBLCinemaBeat::Kill, 30, ""},
               {ERBLCinemaBeat::Fall, 40, ""}};
    // Three kills are told as two because the shot never shows more than two attackers, and the
    // fall adds no words of its own.
    EXPECT_EQ(RBLDescribeAction(S, 0, 300), "two stunt performers drop to the ground");

    // Without beats the text is empty rather than a filler phrase, so whoever builds a sentence
    // from it must handle that.
    S.beats = {};
    EXPECT_EQ(RBLDescribeAction(S, 0, 300), "");

    const FRBLCinemaScene F = FightScene();
    // Beats are grouped by kind, not told in frame order: the kill at 230 follows the throw at
    // 410, and the effect at 240 comes last. The punches at 210 and 220 merge into "two
    // choreographed blows".
    EXPECT_EQ(RBLDescribeAction(F, 0, 600),
              "one more stunt performer runs in, the lead aims a prop pistol, the lead lands two choreographed blows, "
              "the lead grapples a stunt performer and throws him, one stunt performer drops to the ground, one stunt "
              "performer takes a high fall, a barrel explodes");
    // Beats outside every shot count for nothing.
    FRBLCinemaScene Gap = F;
    // The beats at 210 to 240 do lie inside the range asked for below, so only the lack of a shot
    // around them can make the text empty.
    Gap.shots = {MakeShot(0, 100, "MASTER", 2)};
    EXPECT_EQ(RBLDescribeAction(Gap, 200, 300), "");
}

TEST(CinemaPrompts, WhoNamesTheAttackers)
{
    FRBLCinemaScene S = FightScene();
    // One shot over the whole scene without the lead, so the sentence names the attackers alone.
    S.shots = {MakeShot(0, 600, "MASTER", 3, false)};
    // With no beats there is no action text, which could otherwise mention stunt performers as
    // well.
    S.beats.clear();
    // A length limit of 0 means no limit, and the null pointer means no reference pictures.
    const std::string Three = RBLBuildVideoPrompt(S, {0, 600, false}, ERBLCinemaService::Runway, 4, 0, nullptr);
    EXPECT_NE(Three.find(", with up to three stunt performers in grey suits."), std::string::npos) << Three;
    S.shots[0].attackers = 13;
    EXPECT_NE(RBLBuildVideoPrompt(S, {0, 600, false}, ERBLCinemaService::Runway, 4, 0, nullptr).find("up to 13 "),
              std::string::npos);
    // A single attacker together with the lead takes another wording: "and one of the" replaces
    // "up to".
    S.shots[0].attackers = 1;
    S.shots[0].hero = true;
    EXPECT_NE(RBLBuildVideoPrompt(S, {0, 600, false}, ERBLCinemaService::Runway, 4, 0, nullptr)
                  .find("with a lean stunt lead in a black jacket and one of the stunt performers in grey suits."),
              std::string::npos);
}

TEST(CinemaPrompts, LevelsShedTextUnderALimit)
{
    const FRBLCinemaScene S = FightScene();
    const FRBLClipSpan All{0, 600, false};
    const std::string Full = RBLBuildVideoPrompt(S, All, ERBLCinemaService::Runway, 0, 0, nullptr);
    EXPECT_NE(Full.find(S.light), std::string::npos);
    EXPECT_NE(Full.find(" It cuts between a wide master shot, an over-the-shoulder shot, a telephoto close shot in "
                        "slow motion."),
              std::string::npos);

    // Just short of the full text: level 1 drops the light and the cut sentence.
    const int32_t FullChars = static_cast<int32_t>(FUtf8::CodePointCount(Full));
    const std::string Level1 = RBLBuildVideoPrompt(S, All, ERBLCinemaService::Runway, 0, FullChars - 1, nullptr);
    EXPECT_EQ(Level1.find(S.light), std::string::npos);
    EXPECT_EQ(Level1.find("It cuts between"), std::string::npos);
    // The action outlives the first cut in detail: light and camera work go before what happens.
    EXPECT_NE(Level1.find("prop pistol"), std::string::npos);

    // A tight limit: level 4, only the style and keep-the-camera sentences, cut to the limit.
    const std::string Tight = RBLBuildVideoPrompt(S, All, ERBLCinemaService::Runway, 4, 120, nullptr);
    // The text fills the limit exactly, so an overlong last level is cut short rather than
    // refused.
    EXPECT_EQ(FUtf8::CodePointCount(Tight), 120u);
    EXPECT_TRUE(FStringUtil::StartsWith(Tight, "Transform the visual style of the entire video into a painterly"));

    // A cut never splits a UTF-8 character: the setting is made of two-byte letters.
    FRBLCinemaScene Wide = S;
    Wide.setting = "";
    // Makes 400 characters of 800 bytes. The limits 300 and 301 differ by one, so a cut counted in
    // bytes inside this run would split a letter at one of them.
    for (int I = 0; I < 400; ++I)
        Wide.setting += "\xC3\xA9"; // é
    for (int32_t Limit : {300, 301, 555, 999})
    {
        const std::string Cut = RBLBuildVideoPrompt(Wide, All, ERBLCinemaService::HiggsfieldReal, 0, Limit, nullptr);
        EXPECT_TRUE(FUtf8::IsValid(Cut)) << Limit;
        // Only an upper bound, since a shorter detail level may end well below the limit.
        EXPECT_LE(FUtf8::CodePointCount(Cut), static_cast<size_t>(Limit));
    }
}

TEST(CinemaPrompts, ReferencePicturesAndStills)
{
    FCoreTestTemp Content;
    // The loader takes no path, so this variable is what points it at the temporary folder.
    FScopedEnv ContentEnv("RBL_CONTENT_DIR", Content.Get());
    const std::string Folder = Content / "RBL/Data/CinemaReferences";
    FFileUtil::MakeDirectory(Folder);
    for (const char* Name : {"lead_face.png", "lead_figure.png", "cast_face.png"})
    {
        // The content is just the text "png": the parser is expected to check that a picture
        // exists, not that it can be decoded.
        FFileUtil::SaveStringToFile(Folder + "/" + Name, "png");
    }
    FRBLCinemaReferences Refs;
    // Only the lead is complete. The cast's figure has a folder part and the bystanders' face
    // names a file that was not written, so each tries one reason to drop a picture while its
    // group's words remain.
    const char* Text = R"({"lead": {"words": "a tall woman in red", "take": "she moves like a dancer",
        "face": "lead_face.png", "figure": "lead_figure.png"},
        "cast": {"words": "masked raiders", "one": "raider", "many": "raiders", "face": "cast_face.png",
                 "figure": "../cast_figure.png"},
        "bystanders": {"words": "shoppers", "face": "missing.png"}})";
    ASSERT_TRUE(RBLParseCinemaReferences(Text, Folder, Refs));
    FFileUtil::SaveStringToFile(Folder + "/references.json", Text);
    FRBLCinemaReferences Loaded;
    ASSERT_TRUE(RBLLoadCinemaReferences(Loaded)) << "read from the content folder";
    EXPECT_EQ(Loaded.Lead.figure, Refs.Lead.figure);
    // Overwrites the good sheet. It still parses as JSON, but words without a figure are not
    // enough for the loader.
    FFileUtil::SaveStringToFile(Folder + "/references.json", "{\"lead\": {\"words\": \"only words\"}}");
    EXPECT_FALSE(RBLLoadCinemaReferences(Loaded)) << "no group with both words and a figure";
    EXPECT_EQ(Refs.Lead.face, Folder + "/lead_face.png");
    EXPECT_TRUE(Refs.Cast.figure.empty()) << "a picture with a folder part is dropped";
    EXPECT_TRUE(Refs.Bystanders.face.empty()) << "a picture that is not in the folder is dropped";

    FRBLCinemaScene S = FightScene();
    S.shots[0].heroSize = 0.1f; // the lead is small at the still frame (the middle of shot 0)
    // All three shots are equally small and all have attackers, so they tie and the earliest one
    // keeps the still at frame 100.
    S.shots[1].heroSize = 0.1f;
    S.shots[2].heroSize = 0.1f;
    std::vector<std::string> Pictures;
    RBLClipReferencePictures(S, {0, 600, false}, Refs, Pictures);
    // The order matters because the prompt numbers the pictures by it. Image 1 is the film frame,
    // so the lead's face at index 0 becomes image 2 and the cast's face image 3.
    EXPECT_EQ(Pictures, (std::vector<std::string>{Refs.Lead.face, Refs.Cast.face}));
    const std::string Video = RBLBuildVideoPrompt(S, {0, 600, false}, ERBLCinemaService::HiggsfieldReal, 0, 0, &Refs);
    EXPECT_TRUE(FStringUtil::StartsWith(Video, "Footage in the look of image 1, which is a frame of this film."));
    EXPECT_NE(Video.find(" Image 2 is close-ups of the lead"), std::string::npos);
    EXPECT_NE(Video.find(" Image 3 is close-ups of the raiders"), std::string::npos);

    S.shots[0].heroSize = 0.5f;
    RBLStillReferencePictures(S, 100, Refs, Pictures);
    // The cast has no usable figure, so the lead's is the only picture and becomes Figure 2 after
    // the film frame. The other fighters are then described by the cast's words. The faces left in
    // Pictures by the earlier call must be gone.
    EXPECT_EQ(Pictures, std::vector<std::string>{Refs.Lead.figure});
    const std::string Still = RBLBuildStillPrompt(S, 100, ERBLCinemaService::HiggsfieldReal, 0, &Refs);
    EXPECT_NE(Still.find("is played by the person in Figure 2: she moves like a dancer."), std::string::npos);
    EXPECT_NE(Still.find(" Every other fighter in Figure 1 becomes one of the masked raiders, where they stand."),
              std::string::npos);
    RBLClipReferencePictures(S, {0, 600, false}, Refs, Pictures);
    EXPECT_EQ(Pictures, std::vector<std::string>{Refs.Cast.face})
        << "a lead already large in the still needs no close-ups";
}

// Every service and look at full detail and under a tight limit, against the checked-in goldens
// (run with RBL_UPDATE_GOLDENS=1 to rewrite them after a deliberate change, then read the diff).
TEST(CinemaPrompts, Goldens)
{
    const FRBLCinemaScene S = FightScene();
    std::string Sheet;
    // The bound is written out, so a service with a value above 6 gets no golden until it is
    // raised.
    for (int32_t Service = 0; Service <= 6; ++Service)
    {
        const ERBLCinemaService Kind = static_cast<ERBLCinemaService>(Service);
        // Takes every third look from 0, so a service with six looks contributes looks 0 and 3.
        for (int32_t Look = 0; Look < RBLCinemaLookCount(Kind); Look += 3)
        {
            for (int32_t Limit : {0, 700})
            {
                // The span covers the first two shots only, so the slow third shot with its throw
                // and fall does not reach these prompts.
                const std::string Prompt = RBLBuildVideoPrompt(S, {0, 400, false}, Kind, Look, Limit, nullptr);
                if (Limit > 0)
                {
                    EXPECT_LE(FUtf8::CodePointCount(Prompt), static_cast<size_t>(Limit));
                }
                // The header line shows which prompt a difference belongs to. The nesting of the
                // loops sets the order in the file, so reordering them changes the golden as well.
                Sheet += FStringUtil::Printf("== %s look %d limit %d\n%s\n", RBLCinemaServiceName(Kind), Look, Limit,
                                             Prompt.c_str());
            }
        }
        if (RBLCinemaUsesStill(Kind))
        {
            Sheet += "== still\n" + RBLBuildStillPrompt(S, 100, Kind, 1, nullptr) + "\n";
        }
    }
    const std::string Path = std::string(RBL_TEST_DIR) + "/Fixtures/Prompts.golden.txt";
    // Only the presence of the variable counts: setting it to 0 rewrites the file too. The file is
    // read back afterwards, so an updating run also goes through the comparison.
    if (std::getenv("RBL_UPDATE_GOLDENS"))
    {
        FFileUtil::SaveStringToFile(Path, Sheet);
    }
    std::string Golden;
    ASSERT_TRUE(FFileUtil::LoadFileToString(Path, Golden));
    EXPECT_EQ(Sheet, Golden);
}
