#include "SetPieceFixture.h"

#include "SceneFlow/RBLConsoleVariables.h"
#include "SetPieces/RBLEdgeGlass.h"
#include "SetPieces/RBLGlassBudget.h"

#include "World/Actor.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/SceneComponent.h"
#include "World/Url.h"
#include "World/World.h"

#include "Core/ConsoleManager.h"
#include "Core/RandomStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// A bare actor holding one pane's shard component (thin along X, no turn).
class AGlassProbe : public AActor
{
public:
    using Super = AActor;

    AGlassProbe()
    {
        SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
        Glass = CreateDefaultSubobject<URBLEdgeGlass>("Glass");
        Glass->SetupAttachment(GetRootComponent());
    }

    URBLEdgeGlass* Glass = nullptr;
};

namespace
{
const FVector PaneSize(2.0, 100.0, 200.0);

class FEdgeGlassTest : public FSetPieceTest
{
protected:
    void SetUp() override
    {
        FSetPieceTest::SetUp();
        OpenStage(false);
    }

    AGlassProbe* SpawnPane(const FVector& Location, const FRotator& Rotation = FRotator::ZeroRotator)
    {
        return GetWorld()->SpawnActor<AGlassProbe>(Location, Rotation);
    }
    URBLGlassBudget* Budget() const { return GetWorld()->GetSubsystem<URBLGlassBudget>(); }
};

TEST_F(FEdgeGlassTest, NinePanesShareTheWorldsBudget)
{
    std::vector<AGlassProbe*> Panes;
    std::vector<int32_t> Counts;
    for (int32_t I = 0; I < 9; ++I)
    {
        Panes.push_back(SpawnPane(FVector(0.0, 300.0 * I, 120.0)));
        Counts.push_back(
            Panes.back()->Glass->Shatter(PaneSize, Panes.back()->GetActorLocation(), FVector(1.0, 0, 0), 2.f, 17 + I));
    }
    EXPECT_EQ(Counts, (std::vector<int32_t>{24, 24, 24, 24, 24, 24, 24, 24, 0}));
    EXPECT_EQ(Budget()->LiveShards, 192);
    EXPECT_FALSE(Panes[8]->Glass->IsVisible());
    EXPECT_TRUE(Panes[0]->Glass->IsVisible());
    EXPECT_EQ(Panes[0]->Glass->GetInstanceCount(), 24);

    // A second shatter of a pane that still holds shards returns them first.
    EXPECT_EQ(Panes[3]->Glass->Shatter(PaneSize, FVector::ZeroVector, FVector(1.0, 0, 0), 2.f, 5), 24);
    EXPECT_EQ(Budget()->LiveShards, 192);

    // Clearing gives the shards back; the ninth pane then gets its full share.
    Panes[0]->Glass->ClearShards();
    EXPECT_EQ(Budget()->LiveShards, 168);
    EXPECT_FALSE(Panes[0]->Glass->IsVisible());
    EXPECT_EQ(Panes[0]->Glass->GetInstanceCount(), 0);
    EXPECT_EQ(Panes[8]->Glass->Shatter(PaneSize, FVector::ZeroVector, FVector(1.0, 0, 0), 2.f, 9), 24);

    // Ending play returns a pane's shards.
    Panes[6]->Destroy();
    EXPECT_EQ(Budget()->LiveShards, 168);
    EXPECT_EQ(Panes[0]->Glass->Shatter(PaneSize, FVector::ZeroVector, FVector(1.0, 0, 0), 2.f, 9), 24);
    EXPECT_EQ(Budget()->LiveShards, 192);
}

TEST_F(FEdgeGlassTest, PartialShareWhenTheBudgetIsNearlySpent)
{
    Budget()->LiveShards = 180;
    AGlassProbe* Pane = SpawnPane(FVector(0.0, 0.0, 120.0));
    EXPECT_EQ(Pane->Glass->Shatter(PaneSize, FVector::ZeroVector, FVector(1.0, 0, 0), 1.f, 2), 12);
    EXPECT_EQ(Pane->Glass->ShardsHeld, 12);
    EXPECT_EQ(Budget()->LiveShards, 192);
    Pane->Glass->ClearShards();
    EXPECT_EQ(Budget()->LiveShards, 180);
}

TEST_F(FEdgeGlassTest, ShardsStartInTheirCellOfTheGridAndRepeatWithTheSeed)
{
    AGlassProbe* Pane = SpawnPane(FVector(100.0, 0.0, 150.0));
    const FVector Impact(100.0, 10.0, 160.0);
    ASSERT_EQ(Pane->Glass->Shatter(PaneSize, Impact, FVector(3.0, 0, 0), 2.f, 4242), 24);
    const std::vector<FRBLGlassShard> First = Pane->Glass->Shards;

    // Shard i sits in column i mod 6 and row i div 6 of the pane, in the pane's plane.
    for (int32_t I = 0; I < 24; ++I)
    {
        const FVector Local = First[I].Location - FVector(100.0, 0.0, 150.0);
        EXPECT_NEAR(Local.X, 0.0, 1e-9);
        const double Column = (Local.Y / 100.0 + 0.5) * 6.0;
        const double Row = (Local.Z / 200.0 + 0.5) * 4.0;
        EXPECT_EQ(static_cast<int32_t>(std::floor(Column)), I % 6) << I;
        EXPECT_EQ(static_cast<int32_t>(std::floor(Row)), I / 6) << I;
        EXPECT_EQ(First[I].Scale.X, 1.0);
        EXPECT_GE(First[I].SpinRate, 2.f);
        EXPECT_LT(First[I].SpinRate, 9.f);
        EXPECT_NEAR(First[I].SpinAxis.Size(), 1.0, 1e-6);
    }
    // The first two draws place shard 0: the row fraction, then the column fraction.
    const FRandomStream Stream(4242);
    const float A = Stream.GetFraction();
    const float B = Stream.GetFraction();
    EXPECT_DOUBLE_EQ(First[0].Location.Z - 150.0, static_cast<double>(A * 0.25f - 0.5f) * 200.0);
    EXPECT_DOUBLE_EQ(First[0].Location.Y, static_cast<double>(B * (1.f / 6.f) - 0.5f) * 100.0);

    // The same seed again gives the same shards; another seed other ones.
    Pane->Glass->Shatter(PaneSize, Impact, FVector(3.0, 0, 0), 2.f, 4242);
    ASSERT_EQ(Pane->Glass->Shards.size(), First.size());
    for (size_t I = 0; I < First.size(); ++I)
    {
        EXPECT_EQ(Pane->Glass->Shards[I].Location, First[I].Location);
        EXPECT_EQ(Pane->Glass->Shards[I].Velocity, First[I].Velocity);
        EXPECT_EQ(Pane->Glass->Shards[I].Rotation, First[I].Rotation);
    }
    Pane->Glass->Shatter(PaneSize, Impact, FVector(3.0, 0, 0), 2.f, 4243);
    EXPECT_NE(Pane->Glass->Shards[0].Location, First[0].Location);
}

TEST_F(FEdgeGlassTest, ShardsFlyAlongTheHitAndAwayFromIt)
{
    AGlassProbe* Pane = SpawnPane(FVector(0.0, 0.0, 150.0));
    // A zero direction sends the shards along world +X; an impact in the pane's plane adds no X.
    ASSERT_EQ(Pane->Glass->Shatter(PaneSize, FVector(0.0, 0.0, 150.0), FVector::ZeroVector, 2.f, 77), 24);
    for (const FRBLGlassShard& Shard : Pane->Glass->Shards)
    {
        EXPECT_GE(Shard.Velocity.X, 160.0);
        EXPECT_LT(Shard.Velocity.X, 350.0);
        // Outward from the impact across the pane, and upward.
        const FVector Across(0.0, Shard.Location.Y, Shard.Location.Z - 150.0);
        EXPECT_GT((FVector(0.0, Shard.Velocity.Y, 0.0) | Across), -1e-9);
    }
    // An impact at a shard's own spawn point gives it no outward push.
    const FRBLGlassShard Probe = Pane->Glass->Shards[5];
    Pane->Glass->Shatter(PaneSize, Probe.Location, FVector(0.0, 2.0, 0.0), 2.f, 77);
    const FVector V = Pane->Glass->Shards[5].Velocity;
    EXPECT_EQ(V.X, 0.0);
    EXPECT_GE(V.Y, 160.0);
    EXPECT_LT(V.Y, 350.0);
    EXPECT_GE(V.Z, 30.0);
    EXPECT_LT(V.Z, 110.0);
}

TEST_F(FEdgeGlassTest, ShardsLandBounceOnceAndStop)
{
    AGlassProbe* Pane = SpawnPane(FVector(0.0, 0.0, 130.0));
    ASSERT_EQ(Pane->Glass->Shatter(PaneSize, FVector(-10.0, 0.0, 130.0), FVector(1.0, 0, 0), 3.f, 99), 24);
    EXPECT_FLOAT_EQ(Pane->Glass->FloorZ, 1.f); // the floor's top is at 0
    const double G = GetWorld()->GetGravityZ();
    const float Dt = 1.f / 60.f;
    std::vector<int32_t> Contacts(24, 0);
    for (int32_t Frame = 0; Frame < 170; ++Frame)
    {
        const std::vector<FRBLGlassShard> Before = Pane->Glass->Shards;
        Pane->Glass->Advance(Dt);
        ASSERT_EQ(Pane->Glass->Shards.size(), 24u);
        for (size_t I = 0; I < 24; ++I)
        {
            const FRBLGlassShard& Old = Before[I];
            const FRBLGlassShard& Now = Pane->Glass->Shards[I];
            EXPECT_GE(Now.Location.Z, 1.0);
            const double FreeZ = Old.Location.Z + Old.Velocity.Z * Dt + 0.5 * Dt * Dt * G;
            if (FreeZ < 1.0)
            {
                ++Contacts[I];
                const double Falling = Old.Velocity.Z + G * Dt;
                if (!Old.bLanded)
                {
                    EXPECT_NEAR(Now.Velocity.Z, 0.24 * std::fabs(Falling), 1e-6);
                    EXPECT_NEAR(Now.Velocity.X, 0.45 * Old.Velocity.X, 1e-6);
                }
                else
                {
                    EXPECT_EQ(Now.Velocity, FVector::ZeroVector);
                }
                EXPECT_FLOAT_EQ(Now.SpinRate, Old.SpinRate * 0.4f);
                EXPECT_TRUE(Now.bLanded);
            }
        }
    }
    // Every shard came down, bounced and lay still before its life ended.
    for (size_t I = 0; I < 24; ++I)
    {
        EXPECT_GE(Contacts[I], 2) << I;
        EXPECT_EQ(Pane->Glass->Shards[I].Velocity, FVector::ZeroVector) << I;
    }
    // The instances follow the shards, shrinking over the last 0.35 s.
    FTransform Instance;
    ASSERT_TRUE(Pane->Glass->GetInstanceTransform(3, Instance, true));
    EXPECT_TRUE(Instance.GetLocation().Equals(Pane->Glass->Shards[3].Location, 1e-6));
    const float Fade = (3.f - Pane->Glass->Elapsed) * 2.857143f;
    ASSERT_LT(Fade, 1.f);
    EXPECT_NEAR(Instance.GetScale3D().Y, Pane->Glass->Shards[3].Scale.Y * Fade, 1e-6);

    // The life ends: the shards are cleared and the budget given back.
    Pane->Glass->Advance(1.f);
    EXPECT_TRUE(Pane->Glass->Shards.empty());
    EXPECT_EQ(Budget()->LiveShards, 0);
    EXPECT_FALSE(Pane->Glass->IsVisible());
}

TEST_F(FEdgeGlassTest, NoFloorBelowMeansShardsFallTheirWholeLife)
{
    AGlassProbe* Pane = SpawnPane(FVector(5000.0, 0.0, 130.0));
    ASSERT_EQ(Pane->Glass->Shatter(PaneSize, FVector(5000.0, 0.0, 130.0), FVector(1.0, 0, 0), 1.f, 1), 24);
    EXPECT_EQ(Pane->Glass->FloorZ, URBLEdgeGlass::NoFloorZ);
    Pane->Glass->Advance(0.9f);
    for (const FRBLGlassShard& Shard : Pane->Glass->Shards)
    {
        EXPECT_FALSE(Shard.bLanded);
        EXPECT_LT(Shard.Location.Z, 0.0);
    }
}

// The floor is looked for straight down from 30 cm along the hit: a pane 27 cm from the floor's edge
// (x 2000) hit outward finds none, one 33 cm from it still does; a pane beyond the edge hit back
// over the floor finds it from 27 cm out, not from 33.
TEST_F(FEdgeGlassTest, TheFloorIsLookedForThirtyCentimetresAlongTheHit)
{
    struct FCase
    {
        double X;
        FVector Direction;
        bool bFloor;
    };
    for (const FCase& Case : {FCase{1973.0, FVector(1.0, 0, 0), false}, FCase{1967.0, FVector(1.0, 0, 0), true},
                              FCase{2027.0, FVector(-1.0, 0, 0), true}, FCase{2033.0, FVector(-1.0, 0, 0), false}})
    {
        AGlassProbe* Pane = SpawnPane(FVector(Case.X, 0.0, 130.0));
        ASSERT_EQ(Pane->Glass->Shatter(PaneSize, Pane->GetActorLocation(), Case.Direction, 1.f, 1), 24) << Case.X;
        if (Case.bFloor)
        {
            EXPECT_FLOAT_EQ(Pane->Glass->FloorZ, 1.f) << Case.X;
        }
        else
        {
            EXPECT_EQ(Pane->Glass->FloorZ, URBLEdgeGlass::NoFloorZ) << Case.X;
        }
        Pane->Destroy();
    }
}

// Without its mesh a pane makes no shards and takes nothing from the budget.
TEST_F(FEdgeGlassTest, NoMeshNoShards)
{
    AGlassProbe* Pane = SpawnPane(FVector(0.0, 0.0, 130.0));
    Pane->Glass->SetStaticMesh(nullptr);
    EXPECT_EQ(Pane->Glass->Shatter(PaneSize, FVector(0.0, 0.0, 130.0), FVector(1.0, 0, 0), 1.f, 1), 0);
    EXPECT_EQ(Pane->Glass->ShardsHeld, 0);
    EXPECT_EQ(Budget()->LiveShards, 0);
    EXPECT_FALSE(Pane->Glass->IsVisible());
}

TEST_F(FEdgeGlassTest, AdvanceNeedsTimeAndDurationIsClamped)
{
    AGlassProbe* Pane = SpawnPane(FVector(0.0, 0.0, 130.0));
    EXPECT_FLOAT_EQ(Pane->Glass->Duration, 2.4f);
    struct FCase
    {
        float Seconds;
        float Duration;
    };
    for (const FCase& Case : {FCase{5.f, 3.f}, FCase{0.1f, 0.3f}, FCase{1.5f, 1.5f}})
    {
        Pane->Glass->Shatter(PaneSize, FVector::ZeroVector, FVector(1.0, 0, 0), Case.Seconds, 3);
        EXPECT_FLOAT_EQ(Pane->Glass->Duration, Case.Duration) << Case.Seconds;
    }
    const std::vector<FRBLGlassShard> Before = Pane->Glass->Shards;
    Pane->Glass->Advance(0.f);
    Pane->Glass->Advance(-1.f);
    EXPECT_EQ(Pane->Glass->Elapsed, 0.f);
    EXPECT_EQ(Pane->Glass->Shards[0].Location, Before[0].Location);
    Pane->Glass->Advance(1.49f);
    EXPECT_EQ(Pane->Glass->Shards.size(), 24u);
    Pane->Glass->Advance(0.01f);
    EXPECT_TRUE(Pane->Glass->Shards.empty());
}

TEST_F(FEdgeGlassTest, BigPanesMakeBiggerShards)
{
    // The same draws at two sizes: the scales differ by the size factor (1 up to 160 cm, 1.875 at
    // 300 x 300, 2.2 at most).
    struct FCase
    {
        FVector Size;
        float Factor;
    };
    AGlassProbe* Pane = SpawnPane(FVector(0.0, 0.0, 200.0));
    Pane->Glass->Shatter(FVector(2.0, 100.0, 100.0), FVector::ZeroVector, FVector(1.0, 0, 0), 2.f, 8);
    const FRBLGlassShard Unit = Pane->Glass->Shards[2];
    for (const FCase& Case : {FCase{FVector(2.0, 300.0, 300.0), 1.875f}, FCase{FVector(2.0, 400.0, 400.0), 2.2f},
                              FCase{FVector(2.0, 160.0, 160.0), 1.f}})
    {
        Pane->Glass->Shatter(Case.Size, FVector::ZeroVector, FVector(1.0, 0, 0), 2.f, 8);
        EXPECT_NEAR(Pane->Glass->Shards[2].Scale.Y, Unit.Scale.Y * Case.Factor, 1e-6) << Case.Size.Y;
        EXPECT_NEAR(Pane->Glass->Shards[2].Scale.Z, Unit.Scale.Z * Case.Factor, 1e-6) << Case.Size.Y;
    }
}

TEST_F(FEdgeGlassTest, APaneThinAlongYIsLaidOutAfterItsQuarterTurn)
{
    AGlassProbe* Pane = SpawnPane(FVector(0.0, 0.0, 150.0));
    const FVector Size(100.0, 2.0, 200.0);
    Pane->Glass->SetRelativeRotation(RBLPaneRotation(Size));
    ASSERT_EQ(Pane->Glass->Shatter(Size, FVector::ZeroVector, FVector(0.0, 1.0, 0), 2.f, 6), 24);
    for (const FRBLGlassShard& Shard : Pane->Glass->Shards)
    {
        EXPECT_NEAR(Shard.Location.Y, 0.0, 1e-4);
        EXPECT_LE(std::fabs(Shard.Location.X), 50.0 + 1e-4);
        EXPECT_LE(std::fabs(Shard.Location.Z - 150.0), 100.0 + 1e-4);
    }
}

TEST(GlassPaneRules, LooksLikePane)
{
    struct FCase
    {
        FVector Size;
        bool bPane;
    };
    const FCase Cases[] = {
        {FVector(2.0, 100.0, 200.0), true},
        {FVector(2.0, 100.0, 10.0), false}, // only one side above 16
        {FVector(6.0, 100.0, 200.0), false},
        {FVector(5.0, 41.0, 30.0), false}, // 30 is not above 40
        {FVector(5.0, 41.0, 41.0), true},
        {FVector(0.0, 100.0, 200.0), false},
        {FVector(1.0, 20.0, 20.0), false},
        {FVector(-2.0, 100.0, -200.0), true},
        {FVector(100.0, 200.0, 2.0), true},
        // The edges of each rule: a largest side of exactly 30 is enough; a side of exactly 8 times
        // the thinnest is not long, whichever axis it lies on.
        {FVector(1.0, 30.0, 30.0), true},
        {FVector(1.0, 29.9, 29.9), false},
        {FVector(2.0, 16.0, 100.0), false},
        {FVector(16.0, 2.0, 100.0), false},
        {FVector(100.0, 2.0, 16.0), false},
        {FVector(2.0, 16.1, 100.0), true},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(RBLLooksLikePane(Case.Size), Case.bPane) << Case.Size.X << " " << Case.Size.Y << " " << Case.Size.Z;
    }
}

TEST(GlassPaneRules, PaneRotationTurnsTheThinSideToX)
{
    const FQuat AboutZ(0.0, 0.0, 0.7071067966408575, 0.7071067657322372);
    const FQuat AboutY(0.0, 0.7071067966408575, 0.0, 0.7071067657322372);
    EXPECT_EQ(RBLPaneRotation(FVector(100.0, 2.0, 200.0)), AboutZ);
    EXPECT_EQ(RBLPaneRotation(FVector(100.0, 200.0, 2.0)), AboutY);
    EXPECT_EQ(RBLPaneRotation(FVector(2.0, 100.0, 200.0)), FQuat::Identity);
    EXPECT_EQ(RBLPaneRotation(FVector(5.0, 5.0, 5.0)), AboutZ); // ties go to Y first
    EXPECT_EQ(RBLPaneRotation(FVector(9.0, 5.0, 5.0)), AboutZ);
    EXPECT_EQ(RBLPaneRotation(FVector(9.0, 6.0, 5.0)), AboutY);
    EXPECT_EQ(RBLPaneRotation(FVector(5.0, 6.0, 5.0)), AboutY); // Z ties with X and is thinner than Y
    EXPECT_EQ(RBLPaneRotation(FVector(5.0, 6.0, 7.0)), FQuat::Identity);
    // The turned size puts the thin side on X.
    const FVector Turned = AboutZ.UnrotateVector(FVector(100.0, 2.0, 200.0));
    EXPECT_NEAR(std::fabs(Turned.X), 2.0, 1e-5);
}

TEST_F(FEdgeGlassTest, OneSheenForTheWorldUnlessSwitchedOff)
{
    AGlassProbe* A = SpawnPane(FVector::ZeroVector);
    AGlassProbe* B = SpawnPane(FVector(0.0, 500.0, 0.0));
    UMaterialInterface* Sheen = RBLGetGlassSheen(A);
    ASSERT_NE(Sheen, nullptr);
    EXPECT_EQ(RBLGetGlassSheen(B), Sheen);
    EXPECT_EQ(Budget()->Sheen, Sheen);
    float Opacity = 0.f;
    FLinearColor Color;
    ASSERT_TRUE(Sheen->GetScalarParameterValue("Opacity", Opacity));
    ASSERT_TRUE(Sheen->GetVectorParameterValue("Color", Color));
    EXPECT_FLOAT_EQ(Opacity, 0.17f);
    EXPECT_EQ(Color, FLinearColor(0.5f, 0.76f, 1.f, 1.f));
    EXPECT_EQ(RBLGetGlassSheen(nullptr), nullptr);

    FConsoleVariable* Var = FConsoleManager::Get().Find(RBLCVar::GlassSheen);
    ASSERT_NE(Var, nullptr);
    Var->SetInt(0);
    EXPECT_EQ(RBLGetGlassSheen(A), nullptr);
    Var->SetInt(1);
    EXPECT_EQ(RBLGetGlassSheen(A), Sheen);

    // Only game and play-in-editor worlds get a sheen; editor worlds draw the edges alone.
    struct FCase
    {
        EWorldType::Type Type;
        bool bSheen;
    };
    for (const FCase& Case : {FCase{EWorldType::PIE, true}, FCase{EWorldType::Editor, false}})
    {
        UWorld* Other = NewObject<UWorld>(nullptr, FName("OtherWorld"));
        Other->WorldType = Case.Type;
        Other->InitWorld(nullptr, FURL(), "/Game/Test/L_OtherWorld");
        AActor* InIt = Other->SpawnActor<AActor>();
        ASSERT_NE(InIt, nullptr);
        ASSERT_NE(Other->GetSubsystem<URBLGlassBudget>(), nullptr) << static_cast<int>(Case.Type);
        EXPECT_EQ(RBLGetGlassSheen(InIt) != nullptr, Case.bSheen) << static_cast<int>(Case.Type);
        Other->CleanupWorld(EEndPlayReason::RemovedFromWorld);
        Other->MarkAsGarbage();
    }
}
} // namespace
