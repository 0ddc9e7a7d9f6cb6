// The take's byte budget and how the recorder thins its frames as it fills; a placed effect that
// never ends is simulated only up to its step limit.
#include "TakeSceneWorld.h"

#include "SceneFlow/RBLGameMode.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTakeData.h"

#include "Render/ParticleEmitter.h"
#include "Render/ParticleLODLevel.h"
#include "Render/ParticleModules.h"
#include "Render/ParticleSystem.h"

#include "World/AssetRegistry.h"

#include <gtest/gtest.h>

namespace
{
class TakeLimits : public FTakeSceneTest
{
};

// Each case pins the fill at one percentage, steps 64 frames and measures the smallest gap between
// the new samples. The percentages sit close on either side of the points where the spacing
// doubles: 69 gives 2 frames and 71 gives 4, 84 gives 4 and 86 gives 8, 92 gives 8 and 94 gives
// 16.
TEST_F(TakeLimits, TheBudgetIs192MiBAndTheFramesThinAsItFills)
{
    EXPECT_EQ(RBLTakeByteBudget, 192ll * 1024 * 1024);
    OpenScene();
    GameMode()->StartTake();
    FRBLTakeData& Take = Cache()->GetTakeData();
    // The fill, in hundredths of the budget, and the fewest frames of 1/90 s between samples.
    struct FCase
    {
        int64_t Percent;
        int Spacing;
    };
    const FCase Cases[] = {{50, 1}, {69, 2}, {71, 4}, {84, 4}, {86, 8}, {92, 8}, {94, 16}};
    int Frame = 0;
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Percent);
        // Percent is 64-bit because the product is formed before the division: at 94 it is about
        // 18.9 billion.
        Take.BytesUsed = RBLTakeByteBudget * Case.Percent / 100;
        const size_t First = Take.FrameTimes.size();
        for (int Step = 0; Step < 64; ++Step)
        {
            Take.BytesUsed = RBLTakeByteBudget * Case.Percent / 100; // what the frames add does not count
            StepScene(Frame++);
        }
        // Three new samples at least, so that there are two gaps to measure; at a spacing of 16
        // the 64 steps bring only about four.
        ASSERT_GT(Take.FrameTimes.size(), First + 2);
        float Smallest = 1e9f;
        // The loop starts at the second new sample, since the gap back to the case before spans
        // two different fills.
        for (size_t Index = First + 1; Index < Take.FrameTimes.size(); ++Index)
        {
            Smallest = std::min(Smallest, Take.FrameTimes[Index] - Take.FrameTimes[Index - 1]);
        }
        EXPECT_NEAR(Smallest * 90.f, static_cast<float>(Case.Spacing), 0.05f);
        EXPECT_FALSE(Take.bOverflow);
    }
    Take.BytesUsed = RBLTakeByteBudget;
    StepScene(Frame++);
    EXPECT_FALSE(Take.bOverflow) << "a full budget is not yet over it";
}

TEST_F(TakeLimits, AnEffectThatNeverEndsIsSimulatedFor600Steps)
{
    OpenScene();
    UParticleSystem* System = FAssetRegistry::CreateAsset<UParticleSystem>("/Game/Test/FX/P_Endless.P_Endless");
    UParticleLODLevel* Level = System->AddEmitter(FName("Endless"))->GetLODLevel(0);
    Level->RequiredModule->EmitterDuration = 1.f;
    // Zero loops means the emitter starts over without end, so nothing but the step limit can stop
    // the simulation.
    Level->RequiredModule->EmitterLoops = 0;
    Level->SpawnModule->Rate = {30.f, 30.f};
    Level->AddModule<UParticleModuleLifetime>()->Lifetime = {0.5f, 0.5f};
    const int32_t Index = Cache()->AddEffectTrack(System, FVector(0.0, 0.0, 100.0), 3.f);
    ASSERT_GE(Index, 0);
    const FRBLTakeTrack& Track = Cache()->GetTakeData().Tracks[static_cast<size_t>(Index)];
    ASSERT_EQ(Track.Keys.size(), 602u) << "the placed state, 600 steps and the closing key";
    // Key 0 is the placed state at 3 s, so key 600 falls 600 steps of 1/60 s later, at 13 s, and
    // key 601 hides the effect one step after that.
    EXPECT_FLOAT_EQ(Track.Keys[600].Time, 3.f + 600.f / 60.f);
    EXPECT_TRUE(Track.Keys[600].bVisible) << "still going when the limit ends it";
    EXPECT_FLOAT_EQ(Track.Keys[601].Time, Track.Keys[600].Time + 1.f / 60.f);
    EXPECT_FALSE(Track.Keys[601].bVisible);
}
} // namespace
