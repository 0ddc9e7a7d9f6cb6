#include "CastTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "SceneFlow/RBLGameMode.h"
#include "SetPieces/RBLDoor.h"
#include "SetPieces/RBLEntrance.h"
#include "SetPieces/RBLProp.h"

#include "Render/TextRenderComponent.h"

#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using FEntranceReadouts = FCastTest;

std::string EntranceJson(const char* Name, const char* Title, int32_t Index, const FVector& At)
{
    return FStringUtil::Printf(R"({ "class": "RBLEntrance", "name": "%s", "location": [%g, %g, %g],
        "rotation": [0, 180, 0], "properties": { "DisplayName": "%s", "EntranceIndex": %d, "Recess": 60,
        "Kind": "Door_Double" } },
)",
                               Name, At.X, At.Y, At.Z, Title, Index);
}

std::string DueJson(const char* Name, int32_t Entrance, const char* Extra)
{
    return FCastTest::EnemyJson(Name, FVector(1000, 0, 0), 180,
                                FStringUtil::Printf(R"("EntranceIndex": %d, %s)", Entrance, Extra)) +
           ",\n";
}

const char* CrateJson = R"({ "class": "RBLProp", "name": "Crate", "location": [1400, 900, 60], "scale": [1.2, 1.2, 1.2],
    "properties": { "DisplayName": "CRATE" },
    "components": { "Mesh": { "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } })";

// Two entrances 6 m apart: seven men due through the left one (a boss call among them), one
// through the right one; a crate can be dropped into a doorway.
std::string ReadoutStage()
{
    return DueJson("LATE", 0, R"("EnterAfter": 60, "bBoss": true)") + DueJson("EARLY", 0, R"("EnterAfter": 0.4)") +
           DueJson("HEAVY", 0, R"("EnterAfter": 2, "bArmored": true)") +
           DueJson("CALLED", 0, R"("EnterOnBossPhase": 2, "bCloseCombat": true, "WeaponType": "None")") +
           DueJson("SCOPE", 0, R"("EnterAfter": 10, "WeaponType": "Sniper")") +
           DueJson("NEXT", 0, R"("EnterAfter": 70)") + DueJson("LAST", 0, R"("EnterAfter": 80)") +
           DueJson("LONE", 1, R"("EnterAfter": 3)") + EntranceJson("Left", "LEFT DOOR", 0, FVector(1500, -300, 0)) +
           EntranceJson("Right", "RIGHT DOOR", 1, FVector(1500, 300, 0)) + CrateJson;
}

std::string Text(const ARBLEntrance* E)
{
    return E->Readout->GetText();
}

// Who is due through each doorway and when, earliest first (at most four lines and a count of the
// rest), with an icon per arrival (at most six); a rescheduled entrance is 3 s later; a shut one
// says by what and where its men go round, or that nobody gets in.
TEST_F(FEntranceReadouts, EachDoorwaySaysWhoIsDueAndWhatShutsIt)
{
    OpenStage(ReadoutStage());
    ARBLGameMode* Mode = GameMode();
    ARBLEntrance* Left = Mode->FindEntrance(0);
    ARBLEntrance* Right = Mode->FindEntrance(1);
    AActor* Crate = GetWorld()->FindActorByName(FName("Crate"));
    ASSERT_TRUE(Left && Right && Crate);
    ASSERT_TRUE(Left->Door && Right->Door) << "the stage's start gave the recessed entrances their doors";
    EXPECT_EQ(Text(Left), "LEFT DOOR\n0:00  EARLY\n0:02  HEAVY\n0:10  SCOPE\n1:00  LATE\n+ 3 more");
    EXPECT_EQ(Left->IconKinds, (std::vector<int32_t>{0, 1, 2, 4, 0, 0}))
        << "gunman, armoured, sniper, boss, gunman, gunman: the first six";
    EXPECT_EQ(Text(Right), "RIGHT DOOR\n0:03  LONE");
    EXPECT_FALSE(Left->bBarred || Right->bBarred);

    Left->SetRescheduled(true);
    for (const char* Cut : {"LATE", "NEXT", "LAST"})
    {
        Enemy(Cut)->bCut = true; // the director's cut leaves the readout
    }
    Mode->UpdateEntranceReadouts();
    EXPECT_EQ(Text(Left), "LEFT DOOR  +3s\n0:03  EARLY\n0:05  HEAVY\n0:13  SCOPE\nboss call 2  CALLED");
    EXPECT_EQ(Left->IconKinds, (std::vector<int32_t>{0, 1, 2, 3}));
    // Five due: four lines and one more.
    Enemy("NEXT")->bCut = false;
    Mode->UpdateEntranceReadouts();
    EXPECT_EQ(Text(Left), "LEFT DOOR  +3s\n0:03  EARLY\n0:05  HEAVY\n0:13  SCOPE\n1:13  NEXT\n+ 1 more");
    Enemy("NEXT")->bCut = true;

    // The crate in the right doorway shuts it: its man goes round to the left door.
    Crate->SetActorLocation(Right->GetActorLocation() + FVector(-60, 0, 60));
    Mode->UpdateEntranceReadouts();
    EXPECT_TRUE(Right->bBarred);
    EXPECT_EQ(Text(Right), "RIGHT DOOR\n0:03  LONE\nCRATE: ROUND TO LEFT DOOR, 4s LATE");
    // Locked too, the left door shows its lock (not a bar) and nobody gets in anywhere.
    Left->SetDoorLocked(true);
    Mode->UpdateEntranceReadouts();
    EXPECT_FALSE(Left->bBarred);
    EXPECT_TRUE(Left->bDoorLocked);
    EXPECT_EQ(Text(Right), "RIGHT DOOR\n0:03  LONE\nCRATE: NOBODY GETS IN");
    EXPECT_NE(Text(Left).find("\nLOCKED: NOBODY GETS IN"), std::string::npos) << Text(Left);
    // A broken door holds nothing shut; with nobody due a shut doorway names only what shuts it.
    Left->Door->Break(FVector(1, 0, 0));
    Enemy("LONE")->bCut = true;
    Mode->UpdateEntranceReadouts();
    EXPECT_TRUE(Left->IsDoorBroken());
    EXPECT_EQ(Text(Left).find("LOCKED"), std::string::npos) << Text(Left);
    EXPECT_EQ(Text(Right), "RIGHT DOOR\nCRATE");
    // The broken-open locked door with the crate in it is barred by the crate.
    Crate->SetActorLocation(Left->GetActorLocation() + FVector(-60, 0, 60));
    Mode->UpdateEntranceReadouts();
    EXPECT_TRUE(Left->bBarred);
    EXPECT_EQ(Text(Right), "RIGHT DOOR\nnobody is due");
    EXPECT_FALSE(Right->bBarred);
}

// The fog machine of a generated set hides who is coming (names and icons), not when; a hand-made
// stage has no fog whatever the plan record holds.
TEST_F(FEntranceReadouts, TheFogMachineHidesWhoNotWhen)
{
    OpenStage(ReadoutStage());
    ARBLGameMode* Mode = GameMode();
    ARBLEntrance* Right = Mode->FindEntrance(1);
    ASSERT_TRUE(Right && !Mode->bGeneratedLevel);
    Mode->Plan.heat = 16;
    Mode->UpdateEntranceReadouts();
    EXPECT_EQ(Text(Right), "RIGHT DOOR\n0:03  LONE");
    Mode->bGeneratedLevel = true;
    Mode->Plan.heat = 16 | 1;
    Mode->UpdateEntranceReadouts();
    EXPECT_EQ(Text(Right), "RIGHT DOOR\n0:03  ?");
    EXPECT_EQ(Right->IconKinds, (std::vector<int32_t>{5}));
    Mode->Plan.heat = 32 | 15;
    Mode->UpdateEntranceReadouts();
    EXPECT_EQ(Text(Right), "RIGHT DOOR\n0:03  LONE") << "no fog bit";
    Mode->bGeneratedLevel = false;
    Mode->Plan.heat = 0;
}

// A shut doorway's men go round to the nearest open entrance of the setup within 100 cm of its
// height: a nearer one on the floor above does not take them.
TEST_F(FEntranceReadouts, TheMenOfAShutDoorwayGoRoundToTheNearestOneOnItsLevel)
{
    OpenStage(DueJson("LONE", 1, R"("EnterAfter": 3)") + EntranceJson("Right", "RIGHT DOOR", 1, {1500, 300, 0}) +
              EntranceJson("Far", "FAR DOOR", 0, {1500, -700, 0}) +
              EntranceJson("Step", "STEP DOOR", 2, {1500, -400, 90}) +
              EntranceJson("Upstairs", "UPSTAIRS", 3, {1500, 100, 110}) + CrateJson);
    ARBLGameMode* Mode = GameMode();
    ARBLEntrance* Right = Mode->FindEntrance(1);
    ASSERT_TRUE(Right);
    GetWorld()->FindActorByName(FName("Crate"))->SetActorLocation(Right->GetActorLocation() + FVector(-60, 0, 60));
    Mode->UpdateEntranceReadouts();
    EXPECT_EQ(Text(Right), "RIGHT DOOR\n0:03  LONE\nCRATE: ROUND TO STEP DOOR, 4s LATE");
    Mode->FindEntrance(2)->SetDoorLocked(true);
    Mode->UpdateEntranceReadouts();
    EXPECT_EQ(Text(Right), "RIGHT DOOR\n0:03  LONE\nCRATE: ROUND TO FAR DOOR, 4s LATE");
}

// What shuts an entrance: a heavy prop in its doorway (at least 70 cm tall and 100 cm across, not
// cut, broken or a stair piece), or fallen stairs within 40 cm of the middle of its approach's last
// leg.
TEST_F(FEntranceReadouts, WhatShutsAnEntrance)
{
    OpenStage(EntranceJson("Door", "DOOR", 0, {1500, 300, 0}) + CrateJson);
    ARBLGameMode* Mode = GameMode();
    ARBLEntrance* Door = Mode->FindEntrance(0);
    ARBLProp* Prop = Cast<ARBLProp>(GetWorld()->FindActorByName(FName("Crate")));
    ASSERT_TRUE(Door && Prop);
    const FVector InDoorway = Door->GetActorLocation() + FVector(-60, 0, 0);
    struct FCase
    {
        const char* What;
        FVector Size; // cm
        bool bCut;
        bool bBroken;
        bool bStairs;
        bool bShuts;
    };
    const FCase Cases[] = {
        {"a crate", {120, 120, 120}, false, false, false, true},
        {"just heavy enough", {100, 60, 70}, false, false, false, true},
        {"wide along the other axis", {60, 100, 70}, false, false, false, true},
        {"too low", {120, 120, 68}, false, false, false, false},
        {"too narrow", {98, 98, 120}, false, false, false, false},
        {"cut by the director", {120, 120, 120}, true, false, false, false},
        {"broken", {120, 120, 120}, false, true, false, false},
        {"a stair piece", {120, 120, 120}, false, false, true, false},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.What);
        Prop->SetActorScale3D(C.Size / 100.0);
        Prop->SetActorLocation(InDoorway + FVector(0, 0, C.Size.Z / 2.0));
        Prop->bCut = C.bCut;
        Prop->bBroken = C.bBroken;
        Prop->Tags.clear();
        if (C.bStairs)
        {
            Prop->Tags.emplace_back("RBL_Stairs");
        }
        std::string Reason = "unchanged";
        EXPECT_EQ(Mode->IsEntranceBlocked(Door, &Reason), C.bShuts);
        EXPECT_EQ(Reason, C.bShuts ? "CRATE" : "unchanged");
    }
    EXPECT_FALSE(Mode->IsEntranceBlocked(nullptr, nullptr));

    // Fallen stairs: a broken stair piece of the set, 120 cm on a side, by the approach.
    Prop->SetActorScale3D(FVector(1.2));
    Prop->SetActorLocation(FVector(3000, 0, 60));
    Prop->bCut = false;
    Prop->bBroken = true;
    Prop->Tags = {FName("RBL_Stairs")};
    Mode->AllSceneActors.emplace_back(Prop);
    const FBox Box = Prop->Mesh->GetWorldBounds();
    const FVector Center = Box.GetCenter();
    const FVector Edge = Box.GetExtent() + FVector(40.0);
    const auto ShutWithLastLegAt = [&](const FVector& M)
    {
        // The leg's middle is M; the path's first point lies far off, so only the last leg counts.
        Door->ApproachPath = {M + FVector(0, 0, 5000), M - FVector(100, 0, 0), M + FVector(100, 0, 0)};
        return Mode->IsEntranceBlocked(Door, nullptr);
    };
    EXPECT_TRUE(ShutWithLastLegAt(Center));
    std::string Reason;
    EXPECT_TRUE(Mode->IsEntranceBlocked(Door, &Reason));
    EXPECT_EQ(Reason, "STAIRS DOWN");
    for (int32_t Axis = 0; Axis < 3; ++Axis)
    {
        for (const double Sign : {-1.0, 1.0})
        {
            SCOPED_TRACE(Axis * 2 + (Sign > 0.0 ? 1 : 0));
            FVector Near = Center;
            FVector Off = Center;
            Near[Axis] += Sign * (Edge[Axis] - 1.0);
            Off[Axis] += Sign * (Edge[Axis] + 1.0);
            EXPECT_TRUE(ShutWithLastLegAt(Near));
            EXPECT_FALSE(ShutWithLastLegAt(Off));
        }
    }
    Prop->bBroken = false;
    EXPECT_FALSE(ShutWithLastLegAt(Center)) << "standing stairs";
    Prop->bBroken = true;
    Prop->Tags.clear();
    EXPECT_FALSE(ShutWithLastLegAt(Center)) << "a broken prop that is no stair piece";
    Door->ApproachPath = {Center};
    Prop->Tags = {FName("RBL_Stairs")};
    EXPECT_FALSE(Mode->IsEntranceBlocked(Door, nullptr)) << "a path of one point has no last leg";
}
} // namespace
