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

std::string EntranceJson(const char* Name, const char* Title, int32_t Index, double Y)
{
    return FStringUtil::Printf(R"({ "class": "RBLEntrance", "name": "%s", "location": [1500, %g, 0],
        "rotation": [0, 180, 0], "properties": { "DisplayName": "%s", "EntranceIndex": %d, "Recess": 60,
        "Kind": "Door_Double" } })",
                               Name, Y, Title, Index);
}

// Two entrances 6 m apart: five men due through the left one (a boss call among them), one
// through the right one; a crate can be dropped into the right one's doorway.
std::string ReadoutStage()
{
    const auto Due = [](const char* Name, int32_t Entrance, const char* Extra)
    {
        return FCastTest::EnemyJson(Name, FVector(1000, 0, 0), 180,
                                    FStringUtil::Printf(R"("EntranceIndex": %d, %s)", Entrance, Extra)) +
               ",\n";
    };
    return Due("LATE", 0, R"("EnterAfter": 65)") + Due("EARLY", 0, R"("EnterAfter": 0.4)") +
           Due("HEAVY", 0, R"("EnterAfter": 2, "bArmored": true)") +
           Due("CALLED", 0, R"("EnterOnBossPhase": 2, "bCloseCombat": true, "WeaponType": "None")") +
           Due("SCOPE", 0, R"("EnterAfter": 10, "WeaponType": "Sniper")") + Due("LONE", 1, R"("EnterAfter": 3)") +
           EntranceJson("Left", "LEFT DOOR", 0, -300) + ",\n" + EntranceJson("Right", "RIGHT DOOR", 1, 300) +
           R"(,
        { "class": "RBLProp", "name": "Crate", "location": [1400, 900, 60], "scale": [1.2, 1.2, 1.2],
          "properties": { "DisplayName": "CRATE" },
          "components": { "Mesh": { "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } })";
}

// Who is due through each doorway and when, earliest first (at most four lines and a count of the
// rest), with an icon per arrival; a rescheduled entrance is 3 s later; a shut one says by what
// and where its men go round, or that nobody gets in.
TEST_F(FEntranceReadouts, EachDoorwaySaysWhoIsDueAndWhatShutsIt)
{
    OpenStage(ReadoutStage());
    ARBLGameMode* Mode = GameMode();
    ARBLEntrance* Left = Mode->FindEntrance(0);
    ARBLEntrance* Right = Mode->FindEntrance(1);
    ASSERT_TRUE(Left && Right);
    ASSERT_TRUE(Left->Door && Right->Door) << "the stage's start gave the recessed entrances their doors";
    const auto Text = [](const ARBLEntrance* E) { return E->Readout->GetText(); };
    EXPECT_EQ(Text(Left), "LEFT DOOR\n0:00  EARLY\n0:02  HEAVY\n0:10  SCOPE\n1:05  LATE\n+ 1 more");
    EXPECT_EQ(Left->IconKinds, (std::vector<int32_t>{0, 1, 2, 0, 3})) << "gunman, armoured, sniper, gunman, fighter";
    EXPECT_EQ(Text(Right), "RIGHT DOOR\n0:03  LONE");
    EXPECT_FALSE(Left->bBarred || Right->bBarred);

    Left->SetRescheduled(true);
    Enemy("LATE")->bCut = true; // the director's cut leaves the readout
    Mode->UpdateEntranceReadouts();
    EXPECT_EQ(Text(Left), "LEFT DOOR  +3s\n0:03  EARLY\n0:05  HEAVY\n0:13  SCOPE\nboss call 2  CALLED");

    // The crate in the right doorway shuts it: its man goes round to the left door.
    GetWorld()->FindActorByName(FName("Crate"))->SetActorLocation(Right->GetActorLocation() + FVector(-60, 0, 60));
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
    GetWorld()->FindActorByName(FName("Crate"))->SetActorLocation(FVector(1400, 900, 60));
    Mode->UpdateEntranceReadouts();
    EXPECT_EQ(Text(Right), "RIGHT DOOR\nnobody is due");
    EXPECT_FALSE(Right->bBarred);

    // Fallen stairs within 40 cm of the middle of the last leg of an entrance's approach shut it.
    ARBLProp* Stairs = Cast<ARBLProp>(GetWorld()->FindActorByName(FName("Crate")));
    ASSERT_NE(Stairs, nullptr);
    Stairs->Tags.emplace_back("RBL_Stairs");
    Stairs->bBroken = true;
    Mode->AllSceneActors.emplace_back(Stairs);
    const FBox Box = Stairs->Mesh->GetWorldBounds();
    const FVector Mid(Box.GetCenter().X, Box.Max.Y + 39.0, Box.GetCenter().Z);
    Right->ApproachPath = {Mid - FVector(200, 0, 0), Mid - FVector(100, 0, 0), Mid + FVector(100, 0, 0)};
    std::string Reason;
    EXPECT_TRUE(Mode->IsEntranceBlocked(Right, &Reason));
    EXPECT_EQ(Reason, "STAIRS DOWN");
    Right->ApproachPath = {Mid - FVector(100, 0, 0) + FVector(0, 2, 0), Mid + FVector(100, 2, 0)};
    EXPECT_FALSE(Mode->IsEntranceBlocked(Right, nullptr)) << "41 cm off";
    Right->ApproachPath = {Mid};
    EXPECT_FALSE(Mode->IsEntranceBlocked(Right, nullptr)) << "a path of one point has no last leg";
}
} // namespace
