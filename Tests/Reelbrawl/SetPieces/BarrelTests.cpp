#include "SetPieceFixture.h"

#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "SetPieces/RBLBarrel.h"
#include "SetPieces/RBLProp.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTakeData.h"

#include "Physics/BlastMeshComponent.h"

#include "Render/ParticleSystemComponent.h"

#include "World/ActorIterator.h"
#include "World/PhysicsBody.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
std::string BarrelJson(const std::string& Name, const FVector& Location)
{
    char Buffer[256];
    std::snprintf(Buffer, sizeof(Buffer),
                  "{\"class\": \"RBLBarrel\", \"name\": \"%s\", \"location\": [%g, %g, %g],"
                  " \"properties\": {\"bStartsCut\": false}},",
                  Name.c_str(), Location.X, Location.Y, Location.Z);
    return Buffer;
}

// Three barrels in a row 150 cm apart and a wooden crate on a shelf beside the first.
std::string ChainJson()
{
    return BarrelJson("Barrel1", FVector(0.0, 0.0, 44.0)) + BarrelJson("Barrel2", FVector(150.0, 0.0, 44.0)) +
           BarrelJson("Barrel3", FVector(300.0, 0.0, 44.0)) +
           "{\"class\": \"RBLProp\", \"name\": \"Crate\", \"location\": [120, 140, 300], \"scale\": [0.5, 0.5, 0.5],"
           " \"properties\": {\"Surface\": \"Wood\"}, \"components\": {\"Mesh\": {\"StaticMesh\":"
           " \"/Engine/BasicShapes/Cube.Cube\"}}},";
}

template <class T> T* Find(UWorld* World, const char* Name)
{
    for (TActorIterator<T> It(World); It; ++It)
    {
        if (It->GetName() == Name)
        {
            return *It;
        }
    }
    return nullptr;
}

// The fuse a blast at Origin lights on a barrel: 0.12 s plus 0.1 s over the blast radius, measured
// to the centre of the barrel's edit bounds.
float ExpectedFuse(const FVector& Origin, const ARBLBarrel& Barrel, float Radius)
{
    return static_cast<float>(0.12 + 0.1 * FVector::Dist(Origin, Barrel.GetEditBounds().GetCenter()) / Radius);
}

class FBarrelTest : public FSetPiecePictureTest
{
protected:
    void OpenChain()
    {
        OpenStage(true, Lights() + ChainJson());
        Game().Step(1); // the scene start
        ASSERT_NE(GameMode(), nullptr);
        ForceScale(1.f);
        GameMode()->StartTake();
        Game().Step(1);
        ASSERT_EQ(GameMode()->Phase, ERBLPhase::Action);
    }
    void ForceScale(float Scale)
    {
        URBLTimeSubsystem::Get(GetWorld())->ForcedTimeScale = Scale;
        Game().Step(1);
    }
    ARBLBarrel* Barrel(int32_t Index) const
    {
        return Find<ARBLBarrel>(GetWorld(), ("Barrel" + std::to_string(Index)).c_str());
    }
    int32_t RedPixels(const std::string& PngName)
    {
        std::vector<FColor> Pixels;
        if (!Capture(FVector(150.0, -700.0, 140.0), FRotator(-8.0, 90.0, 0.0), 60.f, 320, 180, Pixels, PngName))
        {
            return -1;
        }
        int32_t Count = 0;
        for (const FColor& C : Pixels)
        {
            Count += C.R > 70 && C.R > 2 * C.G && C.R > 2 * C.B ? 1 : 0;
        }
        return Count;
    }
};

TEST_F(FBarrelTest, AShotBarrelSetsOffItsNeighboursAtTheirFuseDelays)
{
    OpenChain();
    ARBLBarrel* B1 = Barrel(1);
    ARBLBarrel* B2 = Barrel(2);
    ARBLBarrel* B3 = Barrel(3);
    ASSERT_TRUE(B1 && B2 && B3);
    const int32_t WholeRed = RedPixels("BarrelsWhole.png");
    const FVector Origin = B1->GetActorLocation() + FVector(0.0, 0.0, 40.0);
    const float Fuse2 = ExpectedFuse(Origin, *B2, 420.f);
    const float Fuse3 = ExpectedFuse(Origin, *B3, 420.f);

    B1->TakeHit();
    EXPECT_TRUE(B1->bExploded);
    EXPECT_FALSE(B1->Drum->IsVisible());
    EXPECT_EQ(B1->Drum->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
    EXPECT_TRUE(B1->BlastFX->IsActive());
    EXPECT_TRUE(B1->BlastFX->GetComponentLocation().Equals(Origin, 1e-6));
    EXPECT_NEAR(B2->FuseTime, Fuse2, 1e-5);
    EXPECT_NEAR(B3->FuseTime, Fuse3, 1e-5);
    EXPECT_NEAR(Fuse2, 0.157f, 0.002f);
    EXPECT_NEAR(Fuse3, 0.192f, 0.002f);
    // The crate beside the first barrel fractures in its blast.
    ARBLProp* Crate = Find<ARBLProp>(GetWorld(), "Crate");
    EXPECT_TRUE(Crate->bBroken);
    EXPECT_NE(Crate->Blast->GetBlastMesh(), nullptr);

    // Each goes off in the frame its fuse runs out (60 frames a second of scene time); the second
    // barrel's blast does not restart the third's fuse.
    int32_t Frame2 = -1;
    int32_t Frame3 = -1;
    for (int32_t Frame = 1; Frame <= 20; ++Frame)
    {
        Game().Step(1);
        if (B2->bExploded && Frame2 < 0)
        {
            Frame2 = Frame;
        }
        if (B3->bExploded && Frame3 < 0)
        {
            Frame3 = Frame;
        }
    }
    EXPECT_EQ(Frame2, static_cast<int32_t>(std::ceil(Fuse2 * 60.f - 1e-4f)));
    EXPECT_EQ(Frame3, static_cast<int32_t>(std::ceil(Fuse3 * 60.f - 1e-4f)));
    EXPECT_EQ(GameMode()->BarrelChain, 2);
    EXPECT_FALSE(B1->FuseTime >= 0.f); // the first barrel is never armed by the blasts it set off
    EXPECT_LT(RedPixels("BarrelsBlown.png"), WholeRed / 3);

    ForceScale(1.f);
    // The next take puts every piece back whole, drawn as before.
    GameMode()->StartTake();
    Game().Step(1);
    for (ARBLBarrel* B : {B1, B2, B3})
    {
        EXPECT_FALSE(B->bExploded);
        EXPECT_LT(B->FuseTime, 0.f);
        EXPECT_TRUE(B->Drum->IsVisible());
        EXPECT_EQ(B->Drum->GetCollisionEnabled(), ECollisionEnabled::QueryAndPhysics);
    }
    EXPECT_FALSE(Crate->bBroken);
    EXPECT_TRUE(Crate->Mesh->IsVisible());
    EXPECT_EQ(Crate->Blast->GetBlastMesh(), nullptr);
    const int32_t ResetRed = RedPixels("BarrelsReset.png");
    EXPECT_NEAR(ResetRed, WholeRed, WholeRed / 50 + 2);
    if (WholeRed >= 0)
    {
        EXPECT_GT(WholeRed, 500) << "the barrels are in the picture";
    }
    // And they can go off again.
    B3->TakeHit();
    EXPECT_TRUE(B3->bExploded);
}

TEST_F(FBarrelTest, TheCrateBesideTheBlastBreaksIntoChunksThatKeepPace)
{
    OpenChain();
    Barrel(1)->TakeHit();
    ARBLProp* Crate = Find<ARBLProp>(GetWorld(), "Crate");
    ASSERT_TRUE(Crate->bBroken);
    Game().Step(2);
    // The crate's chunks keep pace: halving the scale halves their speed.
    std::vector<FPhysicsBody> Bodies;
    for (int32_t Actor : Crate->Blast->GetActorIndices())
    {
        Bodies.emplace_back(Crate->Blast, Crate->Blast->GetActorBody(Actor));
    }
    ASSERT_FALSE(Bodies.empty());
    std::vector<FVector> Before;
    for (const FPhysicsBody& Body : Bodies)
    {
        Before.push_back(Body.GetLinearVelocity());
    }
    URBLTimeSubsystem::Get(GetWorld())->ForcedTimeScale = 0.5f;
    Game().Step(2);
    for (size_t I = 0; I < Bodies.size(); ++I)
    {
        const FVector Now = Bodies[I].GetLinearVelocity();
        EXPECT_NEAR(Now.X, Before[I].X * 0.5, std::fabs(Before[I].X) * 0.05 + 2.0) << I;
        EXPECT_NEAR(Now.Y, Before[I].Y * 0.5, std::fabs(Before[I].Y) * 0.05 + 2.0) << I;
    }
}

// In a recorded take the barrel booms 40 cm above its root and the crate it breaks crashes with its
// surface's sound at its middle, both at full volume and pitch.
TEST_F(FBarrelTest, TheBoomAndTheCratesCrashAreHeardWhereTheyHappen)
{
    OpenChain();
    GameMode()->NotifyActionStarted();
    ASSERT_TRUE(GameMode()->TakeCache->GetTakeData().bRecording);
    ARBLBarrel* Shot = Barrel(1);
    ARBLProp* Crate = Find<ARBLProp>(GetWorld(), "Crate");
    ASSERT_NE(Shot->BlastSound, nullptr);
    const USoundBase* Crash = Crate->BreakSoundBySurface[static_cast<size_t>(ERBLSurface::Wood)];
    ASSERT_NE(Crash, nullptr);
    const FVector Root = Shot->GetRootComponent()->GetComponentLocation();
    const size_t Before = GameMode()->TakeCache->GetTakeData().Sounds.size();
    Shot->TakeHit();
    ASSERT_TRUE(Crate->bBroken);
    const std::vector<FRBLTakeSound>& Sounds = GameMode()->TakeCache->GetTakeData().Sounds;
    int32_t Booms = 0;
    int32_t Crashes = 0;
    for (size_t I = Before; I < Sounds.size(); ++I)
    {
        const FRBLTakeSound& Sound = Sounds[I];
        if (Sound.Sound == Shot->BlastSound && Sound.Location.Equals(Root + FVector(0.0, 0.0, 40.0), 1e-6))
        {
            ++Booms;
            EXPECT_FLOAT_EQ(Sound.Volume, 1.f);
            EXPECT_FLOAT_EQ(Sound.Pitch, 1.f);
        }
        if (Sound.Sound == Crash)
        {
            ++Crashes;
            EXPECT_TRUE(Sound.Location.Equals(Crate->Mesh->GetBounds().Origin, 1e-6));
            EXPECT_FLOAT_EQ(Sound.Volume, 1.f);
            EXPECT_FLOAT_EQ(Sound.Pitch, 1.f);
        }
    }
    EXPECT_EQ(Booms, 1);
    EXPECT_EQ(Crashes, 1);
}

TEST_F(FBarrelTest, AFuseIsNeverShortenedAndShotsExplodeOnce)
{
    OpenChain();
    ARBLBarrel* B1 = Barrel(1);
    Barrel(2)->SetCut(true);
    Barrel(3)->SetCut(true);
    B1->ArmFuse(0.1f);
    B1->ArmFuse(0.5f);
    EXPECT_FLOAT_EQ(B1->FuseTime, 0.1f);
    B1->ArmFuse(0.05f);
    EXPECT_FLOAT_EQ(B1->FuseTime, 0.1f);
    // Shot while the fuse runs: it goes off at once, and twice in one frame is once.
    const int32_t Chain = GameMode()->BarrelChain;
    B1->TakeHit();
    B1->TakeHit();
    EXPECT_TRUE(B1->bExploded);
    const float LastBlast = GameMode()->LastBarrelTime;
    Game().StepSeconds(0.2); // the fuse runs out to no effect
    EXPECT_LT(B1->FuseTime, 0.f);
    EXPECT_EQ(GameMode()->LastBarrelTime, LastBlast);
    EXPECT_EQ(GameMode()->BarrelChain, Chain);
    B1->ArmFuse(0.3f);
    EXPECT_LT(B1->FuseTime, 0.f); // an exploded barrel takes no fuse
}

TEST_F(FBarrelTest, CutOrOutOfPlayBarrelsNeverGoOff)
{
    OpenChain();
    ARBLBarrel* B1 = Barrel(1);
    ARBLBarrel* B2 = Barrel(2);
    GameMode()->EnterDirectorsEdit();
    B1->SetCut(true);
    EXPECT_FALSE(B1->IsHidden()); // a ghost in the edit view
    EXPECT_EQ(B1->Drum->GetCollisionEnabled(), ECollisionEnabled::NoCollision) << "a ghost stops nothing";
    B1->TakeHit();
    B1->ArmFuse(0.2f);
    EXPECT_FALSE(B1->bExploded);
    EXPECT_LT(B1->FuseTime, 0.f);
    // Hidden with another setup: neither a hit nor a nearby blast sets it off.
    B2->SetInPlay(false);
    B2->TakeHit();
    B2->ArmFuse(0.2f);
    EXPECT_FALSE(B2->bExploded);
    EXPECT_LT(B2->FuseTime, 0.f);
    GameMode()->HandleExplosion(nullptr, B2->GetActorLocation(), 420.f);
    EXPECT_LT(B2->FuseTime, 0.f);
    EXPECT_LT(B1->FuseTime, 0.f);
    EXPECT_GE(Barrel(3)->FuseTime, 0.f);
}

TEST(BarrelDefaults, APlacedBarrelStartsCutAndMovesFree)
{
    const ARBLBarrel* Defaults = static_cast<const ARBLBarrel*>(StaticClass<ARBLBarrel>()->GetDefaultObject());
    ASSERT_NE(Defaults, nullptr);
    EXPECT_TRUE(Defaults->bStartsCut);
    EXPECT_TRUE(Defaults->bCuttable);
    EXPECT_TRUE(Defaults->bMovable);
    EXPECT_TRUE(Defaults->bFreeMove);
    EXPECT_EQ(Defaults->DisplayName, "Exploding Barrel");
    EXPECT_EQ(Defaults->EditHint, "Add it, drag it next to trouble, shoot it");
    EXPECT_FLOAT_EQ(Defaults->BlastRadius, 420.f);
    // A drum 58 cm across and 88 tall with its band 12 cm up, a little wider, a fifth as tall.
    EXPECT_TRUE(Defaults->Drum->GetRelativeScale3D().Equals(FVector(0.58, 0.58, 0.88), 1e-9));
    EXPECT_TRUE(Defaults->Band->GetRelativeLocation().Equals(FVector(0.0, 0.0, 12.0), 1e-9));
    EXPECT_TRUE(Defaults->Band->GetRelativeScale3D().Equals(FVector(1.03, 1.03, 0.2), 1e-9));
}
} // namespace
