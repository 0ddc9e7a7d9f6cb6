// The services' vocabulary and the clip splitter.
#include "Cinema/RBLCinemaClips.h"
#include "Cinema/RBLCinemaService.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
FRBLCinemaScene SceneWithCuts(int32_t Frames, int32_t Fps, std::vector<int32_t> ShotStarts)
{
    FRBLCinemaScene Scene;
    Scene.frames = Frames;
    Scene.fps = Fps;
    for (size_t I = 0; I < ShotStarts.size(); ++I)
    {
        FRBLCinemaShot Shot;
        Shot.first = ShotStarts[I];
        Shot.end = I + 1 < ShotStarts.size() ? ShotStarts[I + 1] : Frames;
        Scene.shots.push_back(Shot);
    }
    return Scene;
}
} // namespace

TEST(CinemaClips, SplitterTable)
{
    struct FCase
    {
        const char* Name;
        ERBLCinemaService Service;
        int32_t Frames;
        int32_t Fps;
        std::vector<int32_t> Starts;
        // In these rows the third field of a span is true when the span starts inside a shot and
        // false when it starts at frame 0 or on a film cut.
        std::vector<FRBLClipSpan> Expected;
    };
    // At 30 fps Runway still takes 600 frames (20 s) whole. 1500 frames need three clips because
    // two hold only 1200. With 620 frames, cutting at 590 would leave a one-second clip, so the
    // halves at 310 win although no shot starts there. Fal's 14 s are 420 frames, so the same 600
    // frames must split there.
    const FCase Cases[] = {
        {"no frames", ERBLCinemaService::Runway, 0, 30, {0}, {}},
        {"fits whole", ERBLCinemaService::Runway, 600, 30, {0, 100, 200}, {{0, 600, false}}},
        {"50 s single shot: three even clips",
         ERBLCinemaService::Runway,
         1500,
         30,
         {0},
         {{0, 500, false}, {500, 1000, true}, {1000, 1500, true}}},
        {"620 frames cut at 590: equal split",
         ERBLCinemaService::Runway,
         620,
         30,
         {0, 590},
         {{0, 310, false}, {310, 620, true}}},
        {"cuts fall on the film's own cuts",
         ERBLCinemaService::Runway,
         900,
         30,
         {0, 450},
         {{0, 450, false}, {450, 900, false}}},
        {"starts at 0, at N, beyond and repeated add nothing",
         ERBLCinemaService::Runway,
         900,
         30,
         {0, 450, 450, 900, 1200},
         {{0, 450, false}, {450, 900, false}}},
        {"fps 0 splits as 1 frame per second", ERBLCinemaService::Runway, 30, 0, {0}, {{0, 15, false}, {15, 30, true}}},
        {"fal keeps clips to 14 s", ERBLCinemaService::Fal, 600, 30, {0, 300}, {{0, 300, false}, {300, 600, false}}},
    };
    for (const FCase& C : Cases)
    {
        // The output starts with a junk span, so the "no frames" row passes only if the splitter
        // clears the vector instead of appending to it.
        std::vector<FRBLClipSpan> Spans{{7, 8, true}};
        RBLSplitSceneIntoClips(SceneWithCuts(C.Frames, C.Fps, C.Starts), FRBLServiceLimits(C.Service), Spans);
        // The sizes must match before the loop below indexes Expected. A mismatch ends the whole
        // test, so later rows do not run.
        ASSERT_EQ(Spans.size(), C.Expected.size()) << C.Name;
        for (size_t I = 0; I < Spans.size(); ++I)
        {
            EXPECT_EQ(Spans[I], C.Expected[I]) << C.Name << " span " << I;
        }
    }
}

TEST(CinemaClips, PreferredBandPullsClipLengths)
{
    // Cuts every 5 s over 40 s: 20 s clips (two) beat 10 s or 5 s ones for Runway (10..20 s).
    std::vector<int32_t> Starts;
    // Gives eight shot starts, 0 to 1050, so a clip could also end on a film cut at 10 s or at 5
    // s.
    for (int32_t F = 0; F < 1200; F += 150)
        Starts.push_back(F);
    std::vector<FRBLClipSpan> Spans;
    RBLSplitSceneIntoClips(SceneWithCuts(1200, 30, Starts), FRBLServiceLimits(ERBLCinemaService::Runway), Spans);
    ASSERT_EQ(Spans.size(), 2u);
    // The extra parentheses keep the commas inside the braces from being read as macro arguments.
    EXPECT_EQ(Spans[0], (FRBLClipSpan{0, 600, false}));
}

TEST(CinemaVocabulary, NamesSlotsPricesAndLooks)
{
    EXPECT_STREQ(RBLCinemaServiceName(ERBLCinemaService::HiggsfieldReal), "higgsfield-real");
    // A value that names no service still has to give a printable title.
    EXPECT_STREQ(RBLCinemaServiceTitle(static_cast<ERBLCinemaService>(200)), "MOCK");
    EXPECT_EQ(RBLCinemaKeySlot(ERBLCinemaService::HiggsfieldReal), 2);
    EXPECT_EQ(RBLCinemaKeySlot(ERBLCinemaService::FalLucy), 4);
    EXPECT_EQ(RBLCinemaKeySlot(ERBLCinemaService::Kling), 1);
    // Starts as a different service, so a parser that returns true without writing its result is
    // caught.
    ERBLCinemaService Parsed = ERBLCinemaService::Mock;
    EXPECT_TRUE(RBLParseCinemaService("FAL-Lucy", Parsed));
    EXPECT_EQ(Parsed, ERBLCinemaService::FalLucy);
    EXPECT_FALSE(RBLParseCinemaService("veo", Parsed));

    // The price goes by steps of height and 480 still belongs to the lower one: one line more
    // moves from 0.318 to 0.681 a second.
    EXPECT_FLOAT_EQ(RBLCinemaPricePerSecond(ERBLCinemaService::Higgsfield, 480), 0.318f);
    EXPECT_FLOAT_EQ(RBLCinemaPricePerSecond(ERBLCinemaService::Higgsfield, 481), 0.681f);
    EXPECT_FLOAT_EQ(RBLCinemaPricePerSecond(ERBLCinemaService::Higgsfield, 1080), 1.632f);
    // A service without a price answers below zero, so callers must test the sign before
    // multiplying by seconds.
    EXPECT_LT(RBLCinemaPricePerSecond(ERBLCinemaService::Kling, 720), 0.0f);
    EXPECT_LT(RBLCinemaPricePerSecond(ERBLCinemaService::Mock, 720), 0.0f);

    // Index -1 still yields a look, and which one depends on the service.
    EXPECT_STREQ(RBLGetCinemaLook(ERBLCinemaService::Runway, -1).Label, "GRAPHIC NOVEL");
    EXPECT_STREQ(RBLGetCinemaLook(ERBLCinemaService::Higgsfield, -1).Label, "RETRO GAME");
    EXPECT_STREQ(RBLGetCinemaLook(ERBLCinemaService::Runway, 8).Label, "NEO NOIR");
    EXPECT_EQ(RBLCinemaLookCount(ERBLCinemaService::HiggsfieldReal), 6);
    EXPECT_TRUE(RBLCinemaUsesStill(ERBLCinemaService::HiggsfieldReal));
    EXPECT_FALSE(RBLCinemaUsesStill(ERBLCinemaService::Higgsfield));

    const FRBLServiceLimits Fal(ERBLCinemaService::Fal);
    EXPECT_FALSE(Fal.bClipAudio);
    EXPECT_EQ(Fal.MaxHeight, 720);
    // The limits too must be usable for a value outside the enum: the prompt length is then 2000.
    EXPECT_EQ(FRBLServiceLimits(static_cast<ERBLCinemaService>(9)).MaxPromptChars, 2000);
}
