#include "SetPieceFixture.h"

#include "Cast/RBLEnemy.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "SetPieces/RBLDoor.h"
#include "SetPieces/RBLEntrance.h"
#include "SetPieces/RBLShutDoor.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTakeData.h"

#include "Render/TextRenderComponent.h"

#include "World/ActorIterator.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/SceneComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
class FEntranceTest : public FSetPieceTest
{
protected:
    void SetUp() override
    {
        FSetPieceTest::SetUp();
        OpenStage(false);
        Game().Step(1);
    }
    ARBLEntrance* Spawn(const FVector& Location = FVector::ZeroVector, double Yaw = 0.0)
    {
        return GetWorld()->SpawnActor<ARBLEntrance>(Location, FRotator(0.0, Yaw, 0.0));
    }
    static FVector Rel(const UStaticMeshComponent* Part) { return Part->GetRelativeLocation(); }
    static FVector Scale(const UStaticMeshComponent* Part) { return Part->GetRelativeScale3D(); }
    static FLinearColor GlowColor(const ARBLEntrance& E) { return E.GlowMID->GetVectorParameterValue("Color"); }
    static float GlowIntensity(const ARBLEntrance& E) { return E.GlowMID->GetScalarParameterValue("Intensity"); }
};

TEST_F(FEntranceTest, TheFrameStandsRoundTheDoorwayAndTheRecessGetsItsDoor)
{
    ARBLEntrance* E = Spawn();
    E->Width = 40;
    E->Height = 50;
    E->Kind = "Door_Double";
    E->EntranceIndex = 2;
    E->SetRecess(100, 30); // no path: no head frame
    EXPECT_EQ(E->HeadRecess, 0);
    // Laid out as 60 by 60.
    EXPECT_TRUE(Rel(E->PostLeft).Equals(FVector(0.0, -37.0, 30.0), 1e-6));
    EXPECT_TRUE(Scale(E->PostRight).Equals(FVector(0.14, 0.14, 0.6), 1e-6));
    EXPECT_TRUE(Rel(E->Lintel).Equals(FVector(0.0, 0.0, 67.0), 1e-6));
    EXPECT_TRUE(Scale(E->Lintel).Equals(FVector(0.14, 0.88, 0.14), 1e-6));
    EXPECT_TRUE(Rel(E->Glow).Equals(FVector(8.0, 0.0, 67.0), 1e-6));
    EXPECT_TRUE(Rel(E->Panel).Equals(FVector(-108.0, 0.0, 37.0), 1e-6));
    EXPECT_TRUE(Scale(E->Panel).Equals(FVector(0.04, 0.88, 0.74), 1e-6));
    EXPECT_TRUE(E->Panel->IsVisible());
    EXPECT_FALSE(E->HeadLintel->IsVisible());
    // The recess's door: the entrance's style and size, seeded by its number.
    ASSERT_NE(E->Door, nullptr);
    ARBLDoor* Door = E->Door;
    EXPECT_EQ(Door->StyleName, "Door_Double");
    EXPECT_EQ(Door->Width, 60.f);
    EXPECT_EQ(Door->Thickness, 20.f);
    EXPECT_EQ(Door->Seed, 3 * 7919);
    EXPECT_TRUE(Door->GetActorLocation().Equals(E->GetActorLocation(), 1e-6));
    // A second call rebuilds the same door.
    E->Width = 170;
    E->Height = 230;
    E->SetRecess(100, 0);
    EXPECT_EQ(E->Door, Door);
    EXPECT_EQ(Door->Width, 170.f);
    int32_t Doors = 0;
    for (TActorIterator<ARBLDoor> It(GetWorld()); It; ++It)
    {
        ++Doors;
    }
    EXPECT_EQ(Doors, 1);

    // A gate's recess has no back panel; a bare frame gets no door; no recess, no door and the
    // panel right behind the frame.
    ARBLEntrance* Gate = Spawn(FVector(0.0, 500.0, 0.0));
    Gate->Kind = "gate";
    Gate->SetRecess(80, 0);
    EXPECT_FALSE(Gate->Panel->IsVisible());
    ARBLEntrance* Bare = Spawn(FVector(0.0, 1000.0, 0.0));
    Bare->Kind = "Door_Double";
    Bare->bOpenFrame = true;
    Bare->SetRecess(80, 0);
    EXPECT_EQ(Bare->Door, nullptr);
    EXPECT_FALSE(Bare->Panel->IsVisible());
    ARBLEntrance* Flat = Spawn(FVector(0.0, 1500.0, 0.0));
    Flat->Kind = "Door_Double";
    Flat->SetRecess(0, 0);
    EXPECT_EQ(Flat->Door, nullptr);
    EXPECT_TRUE(Rel(Flat->Panel).Equals(FVector(-4.0, 0.0, 115.0), 1e-6));
    EXPECT_TRUE(Scale(Flat->Panel).Equals(FVector(0.04, 1.7, 2.3), 1e-6));
}

TEST_F(FEntranceTest, AHeadFrameStandsAtThePathsHeadWithAStairwellDoor)
{
    ARBLEntrance* E = Spawn(FVector(0.0, 0.0, 0.0));
    E->Kind = "Lift";
    E->bOpenFrame = true;
    E->HeadYaw = 90;
    const FVector P(400.0, -300.0, 0.0);
    E->ApproachPath = {P, FVector(200.0, -300.0, 0.0)};
    E->SetRecess(0, 60);
    EXPECT_TRUE(E->HeadPostLeft->IsVisible());
    // Facing +Y: its right is -X.
    EXPECT_TRUE(E->HeadPostLeft->GetComponentLocation().Equals(P + FVector(77.0, 0.0, 115.0), 1e-6));
    EXPECT_TRUE(E->HeadLintel->GetComponentLocation().Equals(P + FVector(0.0, 0.0, 237.0), 1e-6));
    EXPECT_TRUE(E->Panel->GetComponentLocation().Equals(P + FVector(0.0, -68.0, 122.0), 1e-6));
    EXPECT_TRUE(E->Panel->IsVisible());
    ASSERT_NE(E->Door, nullptr);
    EXPECT_EQ(E->Door->StyleName, "Stairwell");
    EXPECT_EQ(E->Door->Width, 140.f);
    EXPECT_EQ(E->Door->Height, 230.f);
    EXPECT_TRUE(E->Door->GetActorLocation().Equals(P, 1e-6));
    EXPECT_NEAR(E->Door->GetActorRotation().Yaw, 90.0, 1e-6);
    // The cast starts 40 cm behind the head's recess.
    EXPECT_TRUE(E->GetApproachStart().Equals(P - FVector(0.0, 100.0, 0.0), 1e-6));
    E->HeadRecess = 0;
    EXPECT_TRUE(E->GetApproachStart().Equals(P, 1e-6));
    E->ApproachPath.clear();
    EXPECT_TRUE(E->GetApproachStart().Equals(E->GetActorLocation(), 1e-6));
}

TEST_F(FEntranceTest, IconsSpreadOverTheDoorwayAndGrowWithTheViewersDistance)
{
    ARBLEntrance* E = Spawn(FVector(0.0, 0.0, 0.0), 90.0); // facing +Y, its right is -X
    E->SetIcons({0, 4, 9});
    // Outside the edit view the row is laid out but hidden.
    EXPECT_FALSE(E->Icons[0]->IsVisible());
    E->SetEditView(true);
    for (int32_t I = 0; I < 3; ++I)
    {
        EXPECT_TRUE(E->Icons[I]->IsVisible()) << I;
    }
    EXPECT_FALSE(E->Icons[3]->IsVisible());
    // No view point: min((170 - 36) / 2, 38) = 38 cm apart along the right, 30 cm out at 193 cm up.
    const FVector Anchor(0.0, 30.0, 193.2);
    EXPECT_TRUE(E->GetIconAnchor().Equals(Anchor, 1e-4));
    EXPECT_TRUE(E->Icons[0]->GetComponentLocation().Equals(Anchor + FVector(38.0, 0.0, 0.0), 1e-4));
    EXPECT_TRUE(E->Icons[2]->GetComponentLocation().Equals(Anchor - FVector(38.0, 0.0, 0.0), 1e-4));
    // The boss's cube, the sniper's... and a kind past the table is the hidden arrival's sphere.
    EXPECT_EQ(E->Icons[1]->GetStaticMesh(), E->IconMeshes[1]);
    EXPECT_TRUE(E->Icons[1]->GetRelativeScale3D().Equals(FVector(0.32, 0.32, 0.38), 1e-6));
    EXPECT_TRUE(E->Icons[2]->GetRelativeScale3D().Equals(FVector(0.2, 0.2, 0.2), 1e-6));
    ASSERT_NE(E->IconMIDs[1], nullptr);
    EXPECT_EQ(E->IconMIDs[1]->GetVectorParameterValue("Color"), FLinearColor(1.f, 0.3f, 0.f, 1.f));
    // One arrival sits on the anchor.
    E->SetIcons({3});
    EXPECT_TRUE(E->Icons[0]->GetComponentLocation().Equals(Anchor, 1e-4));
    EXPECT_FALSE(E->Icons[1]->IsVisible());

    // Seen from straight ahead within 1100 cm: full size, 40 cm apart; at 4400 cm three times both.
    E->SetIcons({0, 0, 0});
    E->SetViewPoint(Anchor + FVector(0.0, 1000.0, 0.0), 0.f);
    EXPECT_FLOAT_EQ(E->IconScale, 1.f);
    EXPECT_NEAR(E->IconPush, 0.f, 1e-4);
    EXPECT_NEAR(FVector::Dist(E->Icons[0]->GetComponentLocation(), E->Icons[1]->GetComponentLocation()), 40.0, 1e-3);
    E->SetViewPoint(E->GetIconAnchor() + FVector(0.0, 4400.0, 0.0), 0.f);
    EXPECT_NEAR(E->IconScale, 3.f, 1e-3);
    EXPECT_NEAR(FVector::Dist(E->Icons[0]->GetComponentLocation(), E->Icons[1]->GetComponentLocation()), 120.0, 0.1);
    EXPECT_TRUE(E->Icons[0]->GetRelativeScale3D().Equals(FVector(0.66), 1e-3));
    EXPECT_NEAR(E->GetIconLegibility(), 3.0 * 22.0 / 4400.0 * 1000.0, 0.05);
    // Seen from the side, the row turns to the viewer and stands clear of the wall.
    E->SetViewPoint(E->GetIconAnchor() + FVector(-800.0, 30.0, 0.0), 0.f);
    EXPECT_GT(E->IconPush, 55.f);
    const FVector Row = E->Icons[2]->GetComponentLocation() - E->Icons[0]->GetComponentLocation();
    EXPECT_LT(std::fabs(Row.X), 5.0);
}

TEST_F(FEntranceTest, TheReadoutGrowsWithDistanceAndKeepsUnderTheCeiling)
{
    ARBLEntrance* E = Spawn(FVector(0.0, 0.0, 100.0));
    E->SetEditView(true);
    E->SetReadout("2 DUE\nIN 3 S");
    EXPECT_TRUE(E->Readout->IsVisible());
    EXPECT_FALSE(E->ReadoutCard->IsVisible());
    EXPECT_EQ(E->GetReadoutLegibility(), 0.f);
    const FVector Top(12.0, 0.0, 330.0); // P0 + H
    struct FCase
    {
        double Distance;
        float Size;
    };
    for (const FCase& Case : {FCase{600.0, 26.f}, FCase{1080.0, 26.f}, FCase{2000.0, 48.f}, FCase{2700.0, 64.f}})
    {
        E->SetViewPoint(Top + FVector(Case.Distance, 0.0, 0.0), 0.f);
        EXPECT_NEAR(E->Readout->WorldSize, Case.Size, 1e-3) << Case.Distance;
    }
    E->SetEditView(true);
    EXPECT_TRUE(E->ReadoutCard->IsVisible());

    // Near and high, the two lines stand 22 cm over the doorway; under a ceiling 260 cm up they drop
    // to 14 cm under it, and the icons under the text.
    E->SetViewPoint(Top + FVector(500.0, 0.0, 0.0), 0.f);
    EXPECT_NEAR(E->Readout->GetComponentLocation().Z, 100.0 + 252.0, 1e-3);
    EXPECT_NEAR(E->IconLift, 193.2f, 1e-3);
    E->SetViewPoint(Top + FVector(500.0, 0.0, 0.0), 260.f);
    EXPECT_NEAR(E->Readout->GetComponentLocation().Z, 100.0 + 187.76, 1e-3);
    EXPECT_NEAR(E->IconLift, 157.26f, 1e-3);
    EXPECT_NEAR(E->GetIconAnchor().Z, 100.0 + 157.26, 1e-3);
    // Straight ahead it stands 10 cm out and faces the eye; the card 4 cm behind it.
    EXPECT_NEAR(E->Readout->GetComponentLocation().X, 22.0, 1e-3);
    EXPECT_NEAR(E->Readout->GetComponentRotation().Yaw, 0.0, 1e-3);
    EXPECT_NEAR(E->ReadoutCard->GetComponentLocation().X, 18.0, 1e-3);
    const FVector ReadTop = E->GetReadoutTop();
    EXPECT_NEAR(ReadTop.Z, 100.0 + 187.76 + 2 * 26 * 0.56, 1e-3);
    EXPECT_NEAR(E->GetReadoutLegibility(), 26.0 / FVector::Dist(E->ViewPoint, ReadTop) * 1000.0, 1e-3);
    // A very low ceiling keeps it 40 cm over the floor at least.
    E->SetViewPoint(Top + FVector(500.0, 0.0, 0.0), 60.f);
    EXPECT_NEAR(E->Readout->GetComponentLocation().Z, 140.0, 1e-3);
    EXPECT_NEAR(E->IconLift, 40.f, 1e-4);
}

TEST_F(FEntranceTest, SpawnPointsWalksAndTheDoorwayBox)
{
    ARBLEntrance* E = Spawn(FVector(100.0, 200.0, 0.0), 90.0);
    EXPECT_EQ(E->GetRecessDelay(), 0.f);
    E->Kind = "Door_Double";
    E->SetRecess(345, 0);
    EXPECT_FLOAT_EQ(E->GetRecessDelay(), 1.f);
    EXPECT_TRUE(E->GetSpawnPoint().Equals(FVector(100.0, 200.0 - 385.0, 0.0), 1e-4));
    EXPECT_TRUE(E->GetPointAhead(45.f).Equals(FVector(100.0, 245.0, 0.0), 1e-4));
    EXPECT_EQ(E->GetBrokenDoorDelay(), 0.f);
    E->Door->Break(FVector(0.0, -1.0, 0.0));
    EXPECT_TRUE(E->IsDoorBroken());
    EXPECT_FLOAT_EQ(E->GetBrokenDoorDelay(), 0.6f);
    // Turned a quarter: 55 cm deep along Y, 75 cm across along X.
    const FBox Box = E->GetDoorwayBox();
    EXPECT_TRUE(Box.Min.Equals(FVector(25.0, 200.0, 5.0), 1e-4));
    EXPECT_TRUE(Box.Max.Equals(FVector(175.0, 310.0, 195.0), 1e-4));
    // A narrow doorway is clamped to 60 cm, so the box never turns inside out.
    E->Width = 10;
    const FBox Narrow = E->GetDoorwayBox();
    EXPECT_NEAR(Narrow.Max.X - Narrow.Min.X, 40.0, 1e-4);
}

TEST_F(FEntranceTest, ACueGlowsRedKnocksAndEndsInTheTakesAmber)
{
    ARBLEntrance* E = Spawn();
    E->Kind = "Door_Double";
    E->SetRecess(60, 0);
    ASSERT_NE(E->GlowMID, nullptr);
    EXPECT_EQ(GlowColor(*E), FLinearColor(0.9f, 0.55f, 0.08f, 1.f));
    EXPECT_FLOAT_EQ(GlowIntensity(*E), 0.6f);
    // The director's edit view: green, red when barred or locked, blue when rescheduled.
    E->SetEditView(true);
    EXPECT_EQ(GlowColor(*E), FLinearColor(0.2f, 1.f, 0.4f, 1.f));
    E->SetRescheduled(true);
    EXPECT_EQ(GlowColor(*E), FLinearColor(0.25f, 0.6f, 1.f, 1.f));
    E->SetDoorLocked(true);
    EXPECT_EQ(GlowColor(*E), FLinearColor(1.f, 0.08f, 0.05f, 1.f));
    EXPECT_FLOAT_EQ(GlowIntensity(*E), 2.5f);
    E->SetRescheduled(false);
    E->SetEditView(false);

    // A locked door does not knock on a cue.
    E->Cue(1.4f);
    EXPECT_EQ(E->Door->KnockDelay, -1.f);
    E->SetDoorLocked(false);
    E->Cue(0.5f);
    EXPECT_FLOAT_EQ(E->CueTime, 1.4f); // the longer of the two
    EXPECT_FLOAT_EQ(E->Door->KnockDelay, 0.12f);
    EXPECT_TRUE(E->IsActorTickEnabled());
    E->Tick(1.f / 6.f); // three pulses a second: the peak
    EXPECT_EQ(GlowColor(*E), FLinearColor(1.f, 0.12f, 0.04f, 1.f));
    EXPECT_NEAR(GlowIntensity(*E), 10.f, 1e-3);
    E->Tick(1.f / 6.f);
    EXPECT_NEAR(GlowIntensity(*E), 2.f, 1e-3);
    for (int32_t I = 0; I < 7; ++I)
    {
        E->Tick(0.2f);
    }
    EXPECT_EQ(E->CueTime, 0.f);
    EXPECT_FALSE(E->IsActorTickEnabled());
    EXPECT_EQ(GlowColor(*E), FLinearColor(0.9f, 0.55f, 0.08f, 1.f));
    // Someone through: the door knocks open at once.
    E->Door->ResetDoor();
    E->KnockDoor();
    EXPECT_EQ(E->Door->KnockDelay, 0.f);
    EXPECT_FLOAT_EQ(E->Door->KnockTime, 1.7f);
    // The take's reset puts the door back and the cue out.
    E->Cue(1.f);
    E->ResetToHome();
    EXPECT_EQ(E->CueTime, 0.f);
    EXPECT_EQ(E->CuePhase, 0.f);
    EXPECT_EQ(E->Door->KnockDelay, -1.f);
}

TEST_F(FEntranceTest, TheDoorGoesWithTheEntrancesPresence)
{
    ARBLEntrance* E = Spawn();
    E->Kind = "Stairwell";
    E->SetRecess(60, 0);
    ASSERT_NE(E->Door, nullptr);
    EXPECT_FALSE(E->Door->IsHidden());
    E->SetInPlay(false);
    E->SyncDoorVisibility();
    EXPECT_TRUE(E->Door->IsHidden());
    EXPECT_FALSE(E->Door->GetActorEnableCollision());
    E->SetInPlay(true);
    E->SetSceneActive(true);
    EXPECT_FALSE(E->Door->IsHidden());
    EXPECT_TRUE(E->Door->GetActorEnableCollision());
}

// ---- shut doors ----

class FShutDoorTest : public FSetPieceTest
{
protected:
    static std::string ShutJson(const std::string& Name, const FVector& At, const std::string& Properties)
    {
        return FStringUtil::Printf(R"({"class": "RBLShutDoor", "name": "%s", "location": [%g, %g, %g],
            "properties": {%s}},)",
                                   Name.c_str(), At.X, At.Y, At.Z, Properties.c_str());
    }
    ARBLShutDoor* Find(const std::string& Name) const
    {
        for (TActorIterator<ARBLShutDoor> It(GetWorld()); It; ++It)
        {
            if (It->GetName() == Name)
            {
                return *It;
            }
        }
        return nullptr;
    }
};

TEST_F(FShutDoorTest, TheFrameAndItsDarkRecessAndTheDoorInTheWall)
{
    OpenStage(false, ShutJson("Shut_A", FVector(0.0, 0.0, 0.0), R"("Kind": "Door_Double", "Seed": 5)") +
                         ShutJson("Shut_B", FVector(0.0, 600.0, 0.0), R"("Recess": 10, "Width": 20)"));
    Game().Step(1);
    ARBLShutDoor* A = Find("Shut_A");
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(A->DisplayName, "Door");
    EXPECT_FALSE(A->bCuttable || A->bMovable || A->bTracked);
    // The defaults: a 112 by 222 opening.
    EXPECT_TRUE(A->PostLeft->GetRelativeLocation().Equals(FVector(-20.0, -60.25, 115.5), 1e-6));
    EXPECT_TRUE(A->PostRight->GetRelativeLocation().Equals(FVector(-20.0, 60.25, 115.5), 1e-6));
    EXPECT_TRUE(A->Lintel->GetRelativeLocation().Equals(FVector(-20.0, 0.0, 226.25), 1e-6));
    EXPECT_NEAR(A->Lintel->GetRelativeScale3D().Y, 1.11, 1e-6);
    // Lined from 30 to 100 cm deep, closed by the back wall centred 99 cm deep.
    const FVector Side = A->Dark[1]->GetRelativeLocation();
    const double Depth = A->Dark[1]->GetRelativeScale3D().X * 100.0;
    EXPECT_NEAR(-Side.X - Depth / 2.0, 30.0, 1e-6);
    EXPECT_NEAR(-Side.X + Depth / 2.0, 100.0, 1e-6);
    EXPECT_NEAR(A->Dark[0]->GetRelativeLocation().X, -99.0, 1e-6);
    EXPECT_TRUE(A->Dark[4]->GetRelativeLocation().Equals(FVector(-65.0, 0.0, 1.0), 1e-6));
    // Its door, named for it and owned by it, in a wall 52 cm deep.
    ASSERT_NE(A->Door, nullptr);
    EXPECT_EQ(A->Door->GetName(), "Shut_A_Leaves");
    EXPECT_EQ(A->Door->GetOwner(), A);
    EXPECT_EQ(A->Door->StyleName, "Door_Double");
    EXPECT_EQ(A->Door->Width, 112.f);
    EXPECT_EQ(A->Door->Height, 222.f);
    EXPECT_EQ(A->Door->Seed, 5);
    EXPECT_EQ(A->Door->WallDepth, 52.f);

    // A shallow recess is lined as for 30 cm and the wall is 20 deep; a narrow one is 60 wide.
    ARBLShutDoor* B = Find("Shut_B");
    ASSERT_NE(B, nullptr);
    EXPECT_NEAR(B->Dark[1]->GetRelativeScale3D().X, 0.1, 1e-6);
    EXPECT_NEAR(B->Dark[0]->GetRelativeLocation().X, -39.0, 1e-6);
    EXPECT_NEAR(B->PostRight->GetRelativeLocation().Y, 34.25, 1e-6);
    ASSERT_NE(B->Door, nullptr);
    EXPECT_EQ(B->Door->WallDepth, 20.f);
    EXPECT_EQ(B->Door->MotionKind, 0); // no style: an empty door

    // The door goes with the frame's presence, and the reset makes it whole.
    A->SetActorHiddenInGame(true);
    A->SetSceneActive(false);
    EXPECT_TRUE(A->Door->IsHidden());
    EXPECT_FALSE(A->Door->GetActorEnableCollision());
    A->SetSceneActive(true);
    EXPECT_FALSE(A->Door->IsHidden());
    EXPECT_TRUE(A->Door->GetActorEnableCollision());
    A->Door->Break(FVector(-1.0, 0.0, 0.0));
    A->ResetToHome();
    EXPECT_FALSE(A->Door->bBroken);
    EXPECT_TRUE(A->Door->bPaneIntact[0]);
}

// Every part of the frame and its recess, for the defaults and for sizes below the floors (60 wide,
// 60 tall, lined as for a 30 cm recess), and the door's wall depth on each side of its floor of 20.
TEST_F(FShutDoorTest, EachPartOfTheFrameAndTheRecessSitsWhereItsSizeSays)
{
    OpenStage(false,
              ShutJson("Shut_Plain", FVector(0.0, 0.0, 0.0), R"("Kind": "Gate")") +
                  ShutJson("Shut_Small", FVector(0.0, 600.0, 0.0), R"("Width": 59, "Height": 40, "Recess": 29)") +
                  ShutJson("Shut_Deep", FVector(0.0, 1200.0, 0.0), R"("Width": 61, "Height": 61, "Recess": 59)"));
    Game().Step(1);
    struct FPart
    {
        const char* Name;
        FVector Location;
        FVector Scale;
    };
    struct FCase
    {
        const char* Shut;
        float WallDepth;
        FPart Parts[8];
    };
    // W = max(Width, 60), H = max(Height, 60), R = max(Recess, 30).
    const FCase Cases[] = {
        {"Shut_Plain",
         52.f, // 112 x 222, recess 90
         {{"PostLeft", FVector(-20.0, -60.25, 115.5), FVector(0.26, 0.095, 2.31)},
          {"PostRight", FVector(-20.0, 60.25, 115.5), FVector(0.26, 0.095, 2.31)},
          {"Lintel", FVector(-20.0, 0.0, 226.25), FVector(0.26, 1.11, 0.095)},
          {"Dark0", FVector(-99.0, 0.0, 111.0), FVector(0.02, 1.12, 2.22)},
          {"Dark1", FVector(-65.0, -55.0, 111.0), FVector(0.7, 0.02, 2.22)},
          {"Dark2", FVector(-65.0, 55.0, 111.0), FVector(0.7, 0.02, 2.22)},
          {"Dark3", FVector(-65.0, 0.0, 221.0), FVector(0.7, 1.12, 0.02)},
          {"Dark4", FVector(-65.0, 0.0, 1.0), FVector(0.7, 1.12, 0.02)}}},
        {"Shut_Small",
         20.f, // 60 x 60, recess 30
         {{"PostLeft", FVector(-20.0, -34.25, 34.5), FVector(0.26, 0.095, 0.69)},
          {"PostRight", FVector(-20.0, 34.25, 34.5), FVector(0.26, 0.095, 0.69)},
          {"Lintel", FVector(-20.0, 0.0, 64.25), FVector(0.26, 0.59, 0.095)},
          {"Dark0", FVector(-39.0, 0.0, 30.0), FVector(0.02, 0.6, 0.6)},
          {"Dark1", FVector(-35.0, -29.0, 30.0), FVector(0.1, 0.02, 0.6)},
          {"Dark2", FVector(-35.0, 29.0, 30.0), FVector(0.1, 0.02, 0.6)},
          {"Dark3", FVector(-35.0, 0.0, 59.0), FVector(0.1, 0.6, 0.02)},
          {"Dark4", FVector(-35.0, 0.0, 1.0), FVector(0.1, 0.6, 0.02)}}},
        {"Shut_Deep",
         21.f, // 61 x 61, recess 59
         {{"PostLeft", FVector(-20.0, -34.75, 35.0), FVector(0.26, 0.095, 0.7)},
          {"PostRight", FVector(-20.0, 34.75, 35.0), FVector(0.26, 0.095, 0.7)},
          {"Lintel", FVector(-20.0, 0.0, 65.25), FVector(0.26, 0.6, 0.095)},
          {"Dark0", FVector(-68.0, 0.0, 30.5), FVector(0.02, 0.61, 0.61)},
          {"Dark1", FVector(-49.5, -29.5, 30.5), FVector(0.39, 0.02, 0.61)},
          {"Dark2", FVector(-49.5, 29.5, 30.5), FVector(0.39, 0.02, 0.61)},
          {"Dark3", FVector(-49.5, 0.0, 60.0), FVector(0.39, 0.61, 0.02)},
          {"Dark4", FVector(-49.5, 0.0, 1.0), FVector(0.39, 0.61, 0.02)}}},
    };
    for (const FCase& Case : Cases)
    {
        ARBLShutDoor* Shut = Find(Case.Shut);
        ASSERT_NE(Shut, nullptr) << Case.Shut;
        const UStaticMeshComponent* Parts[8] = {Shut->PostLeft, Shut->PostRight, Shut->Lintel,  Shut->Dark[0],
                                                Shut->Dark[1],  Shut->Dark[2],   Shut->Dark[3], Shut->Dark[4]};
        for (int32_t I = 0; I < 8; ++I)
        {
            const FPart& Part = Case.Parts[I];
            EXPECT_EQ(Parts[I]->GetName(), Part.Name) << Case.Shut;
            EXPECT_TRUE(Parts[I]->GetRelativeLocation().Equals(Part.Location, 1e-6)) << Case.Shut << " " << Part.Name;
            EXPECT_TRUE(Parts[I]->GetRelativeScale3D().Equals(Part.Scale, 1e-6)) << Case.Shut << " " << Part.Name;
            EXPECT_EQ(Parts[I]->GetCollisionEnabled(), ECollisionEnabled::NoCollision) << Case.Shut << " " << Part.Name;
        }
        ASSERT_NE(Shut->Door, nullptr) << Case.Shut;
        EXPECT_EQ(Shut->Door->WallDepth, Case.WallDepth) << Case.Shut;
    }
    // The door is built 20 cm thick, at least 60 by 60, of the frame's kind.
    const ARBLDoor* Small = Find("Shut_Small")->Door;
    EXPECT_EQ(Small->Width, 60.f);
    EXPECT_EQ(Small->Height, 60.f);
    EXPECT_EQ(Find("Shut_Plain")->Door->Thickness, 20.f);
    EXPECT_EQ(Find("Shut_Plain")->Door->StyleName, "Gate");
    // The frame is dark, half rough and not metal.
    const UMaterialInstanceDynamic* Frame = Find("Shut_Plain")->FrameMID;
    ASSERT_NE(Frame, nullptr);
    EXPECT_EQ(Frame->GetVectorParameterValue("Color"), FLinearColor(0.05f, 0.055f, 0.065f, 1.f));
    EXPECT_FLOAT_EQ(Frame->GetScalarParameterValue("Roughness"), 0.6f);
    EXPECT_FLOAT_EQ(Frame->GetScalarParameterValue("Metallic"), 0.f);
    EXPECT_EQ(Find("Shut_Plain")->Lintel->GetMaterial(0), Frame);
    EXPECT_EQ(Find("Shut_Plain")->PostRight->GetMaterial(0), Frame);
}

// Only a game world's frame gets its leaves, and only once: a second begin play keeps the door it
// has, and a frame in an editor world is laid out without one.
TEST_F(FShutDoorTest, OnlyAGameWorldsFrameGetsItsLeavesAndOnlyOnce)
{
    OpenStage(false, ShutJson("Shut_A", FVector(0.0, 0.0, 0.0), R"("Kind": "Gate")"));
    Game().Step(1);
    ARBLShutDoor* A = Find("Shut_A");
    ASSERT_NE(A, nullptr);
    ARBLDoor* Door = A->Door;
    ASSERT_NE(Door, nullptr);
    A->BeginPlay();
    EXPECT_EQ(A->Door, Door);
    int32_t Leaves = 0;
    for (TActorIterator<ARBLDoor> It(GetWorld()); It; ++It)
    {
        Leaves += It->GetOwner() == A ? 1 : 0;
    }
    EXPECT_EQ(Leaves, 1);

    UWorld* Editor = NewObject<UWorld>(nullptr, FName("EditorWorld"));
    Editor->WorldType = EWorldType::Editor;
    Editor->InitWorld(nullptr, FURL(), "/Game/Test/L_EditorWorld");
    ARBLShutDoor* Frame = Editor->SpawnActor<ARBLShutDoor>();
    ASSERT_NE(Frame, nullptr);
    Frame->Kind = "Gate";
    Frame->BeginPlay();
    EXPECT_EQ(Frame->Door, nullptr);
    EXPECT_TRUE(Frame->Lintel->GetRelativeLocation().Equals(FVector(-20.0, 0.0, 226.25), 1e-6));
    Editor->CleanupWorld(EEndPlayReason::RemovedFromWorld);
    Editor->MarkAsGarbage();
}

TEST_F(FShutDoorTest, BlastsBreakTheDoorsOfShutFramesAndEntrancesInPlay)
{
    OpenStage(true, ShutJson("Shut_Near", FVector(300.0, 0.0, 0.0), R"("Kind": "Window")") +
                        ShutJson("Shut_Far", FVector(300.0, 900.0, 0.0), R"("Kind": "Stairwell")") +
                        ShutJson("Shut_Away", FVector(0.0, -300.0, 0.0), R"("Kind": "Stairwell")") +
                        R"({"class": "RBLEntrance", "name": "Way", "location": [0, 300, 0],
                            "properties": {"Kind": "Lift", "EntranceIndex": 0}},)");
    Game().Step(2);
    ARBLGameMode* Mode = GameMode();
    ASSERT_NE(Mode, nullptr);
    ARBLEntrance* Way = nullptr;
    for (TActorIterator<ARBLEntrance> It(GetWorld()); It; ++It)
    {
        Way = *It;
    }
    ASSERT_NE(Way, nullptr);
    Way->SetRecess(60, 0);
    ASSERT_NE(Way->Door, nullptr);
    ARBLShutDoor* Away = Find("Shut_Away");
    Away->SetInPlay(false);
    // 500 cm of blast from (0, 0, 110): the near door (300 cm) and the entrance's (300 cm) within
    // 425, the far one (950) out of reach, and the one out of play is left alone.
    Mode->HandleExplosion(nullptr, FVector(0.0, 0.0, 110.0), 500.f);
    EXPECT_TRUE(Find("Shut_Near")->Door->bBroken);
    EXPECT_FALSE(Find("Shut_Far")->Door->bBroken);
    EXPECT_FALSE(Away->Door->bBroken);
    EXPECT_TRUE(Way->Door->bBroken);
    // Blown away from the blast: the near window's slabs fly along +X.
    EXPECT_GT(Find("Shut_Near")->Door->ChunkMotion[0].Velocity.X, 60.0);
    // Measured to the point 110 cm above the door's root: just beyond 0.85 of the radius below it
    // nothing breaks, just inside it does.
    Find("Shut_Far")->Door->ResetDoor();
    EXPECT_FALSE(RBLBreakDoorInBlast(Find("Shut_Far")->Door, FVector(300.0, 900.0, 110.0 - 426.0), 500.f));
    EXPECT_TRUE(RBLBreakDoorInBlast(Find("Shut_Far")->Door, FVector(300.0, 900.0, 110.0 - 424.0), 500.f));
    // Broken already, it is not broken again.
    EXPECT_FALSE(RBLBreakDoorInBlast(Find("Shut_Far")->Door, FVector(300.0, 900.0, 110.0), 500.f));
}

// ---- the arrival ----

class FEntranceArrivalTest : public FSetPieceTest
{
};

TEST_F(FEntranceArrivalTest, AnEnemyDueInThreeSecondsMakesHisEntranceGlowAndKnock)
{
    OpenStage(true, R"({"class": "RBLEnemy", "name": "Late", "location": [1000, 0, 92], "rotation": [0, 180, 0],
                        "properties": {"EnterAfter": 3, "EntranceIndex": 0}},
                       {"class": "RBLEntrance", "name": "Door", "location": [1400, 300, 0],
                        "rotation": [0, 180, 0], "properties": {"EntranceIndex": 0, "Kind": "Door_Double"}},)");
    Game().Step(1);
    ARBLGameMode* Mode = GameMode();
    ASSERT_NE(Mode, nullptr);
    ARBLEntrance* E = Mode->FindEntrance(0);
    ASSERT_NE(E, nullptr);
    E->SetRecess(60, 0);
    ASSERT_NE(E->Door, nullptr);
    URBLTimeSubsystem::Get(GetWorld())->ForcedTimeScale = 1.f;
    Game().Step(1);
    Mode->StartTake();
    Game().Step(1);
    ASSERT_EQ(Mode->Phase, ERBLPhase::Action);
    Mode->NotifyActionStarted();
    // The cue comes 1.2 s before he is due: nothing at 1.7 s, the red pulse and the knock by 1.9 s.
    Game().StepSeconds(1.7);
    EXPECT_EQ(E->CueTime, 0.f);
    EXPECT_EQ(E->GlowMID->GetVectorParameterValue("Color"), FLinearColor(0.9f, 0.55f, 0.08f, 1.f));
    EXPECT_EQ(E->Door->OpenFraction, 0.f);
    Game().StepSeconds(0.2);
    EXPECT_GT(E->CueTime, 1.2f);
    EXPECT_EQ(E->GlowMID->GetVectorParameterValue("Color"), FLinearColor(1.f, 0.12f, 0.04f, 1.f));
    EXPECT_GE(E->Door->KnockDelay, 0.f);
    // The door opens 0.12 s after the cue and stands open when he comes through.
    Game().StepSeconds(0.6);
    EXPECT_EQ(E->Door->OpenFraction, 1.f);
    ARBLEnemy* Late = nullptr;
    for (TActorIterator<ARBLEnemy> It(GetWorld()); It; ++It)
    {
        Late = *It;
    }
    ASSERT_NE(Late, nullptr);
    EXPECT_TRUE(Late->bWaitingToEnter);
    Game().StepSeconds(1.0);
    EXPECT_FALSE(Late->bWaitingToEnter);
    EXPECT_GT(E->Door->OpenFraction, 0.f);

    // The cue's footsteps went into the take once; a cue during a running cue does not replay them,
    // a new one does.
    ASSERT_NE(E->CueSound, nullptr);
    ASSERT_NE(Mode->TakeCache.Get(), nullptr);
    const auto CueSounds = [&]
    {
        int32_t N = 0;
        for (const FRBLTakeSound& Sound : Mode->TakeCache->GetTakeData().Sounds)
        {
            N += Sound.Sound == E->CueSound ? 1 : 0;
        }
        return N;
    };
    EXPECT_EQ(CueSounds(), 1);
    E->Cue(0.5f);
    E->Cue(1.f);
    EXPECT_EQ(CueSounds(), 2);
}
} // namespace
