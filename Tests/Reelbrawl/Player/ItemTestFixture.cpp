/*
 * Sets up the item stage and gives the tests their way to look into it. RollTake opens the map
 * through OpenItemStage, starts a take and holds the time scale; the other helpers need that stage
 * open. Piece and Item search the world by name, while FreeThrowItem searches the game mode's
 * throw pool. The sound helpers all work on the one list in the take cache, so clearing it
 * restarts every count.
 */
#include "ItemTestFixture.h"

#include "Player/RBLWeaponPickup.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTakeData.h"
#include "Takes/RBLTakeSound.h"

#include "XR/SimulatedXRDevice.h"

#include "World/ActorIterator.h"

#include <gtest/gtest.h>

namespace
{
// The table carries a tag, so scenery instancing leaves it an actor of its own a test can take away.
constexpr const char* ItemStage = R"({
	"version": 1,
	"gameMode": "RBLGameMode",
	"gravityZ": -980,
	"actors": [
		{"class": "StaticMeshActor", "name": "Floor", "location": [1000, 0, -5], "scale": [40, 20, 0.1],
		 "components": {"StaticMeshComponent0": {"StaticMesh": "/Engine/BasicShapes/Cube.Cube"}}},
		{"class": "StaticMeshActor", "name": "Wall", "location": [1200, 0, 200], "scale": [0.2, 20, 4],
		 "components": {"StaticMeshComponent0": {"StaticMesh": "/Engine/BasicShapes/Cube.Cube"}}},
		{"class": "StaticMeshActor", "name": "Table", "location": [300, 0, 40], "scale": [1, 1, 0.8],
		 "properties": {"Tags": ["TakenAway"]},
		 "components": {"StaticMeshComponent0": {"StaticMesh": "/Engine/BasicShapes/Cube.Cube"}}},
		{"class": "PlayerStart", "name": "Start", "location": [0, 0, 30], "rotation": [0, 0, 0]},
		{"class": "RBLProp", "name": "CrateA", "location": [-400, 600, 50], "properties": {"bBreakable": true},
		 "components": {"Mesh": {"StaticMesh": "/Engine/BasicShapes/Cube.Cube"}}},
		{"class": "RBLProp", "name": "CrateB", "location": [-400, -600, 50], "properties": {"bBreakable": true},
		 "components": {"Mesh": {"StaticMesh": "/Engine/BasicShapes/Cube.Cube"}}},
		{"class": "RBLBarrel", "name": "Barrel", "location": [-400, 900, 0], "properties": {"bStartsCut": false}},
		{"class": "RBLWeaponPickup", "name": "Knife", "location": [120, 40, 2],
		 "properties": {"DisplayName": "KNIFE", "WeaponType": "Knife", "bStartsCut": false}},
		{"class": "RBLEnemy", "name": "Gunman", "location": [600, 0, 92], "rotation": [0, 180, 0],
		 "properties": {"DisplayName": "GUNMAN", "WeaponType": "Pistol", "bCuttable": true}}
	]
})";
} // namespace

void FItemTest::OpenItemStage()
{
    // Only the VR fixture has a headset. The controllers are posed before the map opens, so they
    // are in place from its first frame: aim at (35, -20 or 20, 125), grip 5 cm further back and
    // lower.
    if (Headset())
    {
        for (const EControllerHand Hand : {EControllerHand::Left, EControllerHand::Right})
        {
            const FVector At(35.0, Hand == EControllerHand::Left ? -20.0 : 20.0, 125.0);
            Headset()->SetControllerPose(Hand, EXRControllerPose::Aim, FQuat::Identity, At);
            Headset()->SetControllerPose(Hand, EXRControllerPose::Grip, FQuat::Identity, At - FVector(5.0, 0.0, 5.0));
        }
    }
    ASSERT_TRUE(Game().OpenMapJson(ItemStage, "/Game/Test/L_ItemStage")) << Game().GetLastError();
    // A map can open and still have skipped entries, which would only show up later as a null
    // Piece. The message is built only on failure, so front() is not called on an empty list.
    ASSERT_TRUE(GetWorld()->GetLoadReport().IsClean()) << "skipped: " << GetWorld()->GetLoadReport().Skipped.front();
    Game().Step(1);
    ASSERT_NE(GameMode(), nullptr);
    ASSERT_NE(Pawn(), nullptr);
}

void FItemTest::RollTake(float Scale)
{
    OpenItemStage();
    GameMode()->StartTake();
    ASSERT_EQ(GameMode()->Phase, ERBLPhase::Action);
    // At scale 1 a frame is 1/60 s of take time, which the frame counts and cooldown sums in the
    // tests rely on.
    Time()->ForcedTimeScale = Scale;
    Game().Step(2); // the dilation reaches the registered actors
}

// Walks the actors until the name matches exactly; null when there is none.
AActor* FItemTest::Piece(const std::string& Name) const
{
    for (TActorIterator<AActor> It(GetWorld()); It; ++It)
    {
        if ((*It)->GetName() == Name)
        {
            return *It;
        }
    }
    return nullptr;
}

// Null also when the named actor is not a pickup.
ARBLWeaponPickup* FItemTest::Item(const std::string& Name) const
{
    return Cast<ARBLWeaponPickup>(Piece(Name));
}

// Free means neither armed nor in flight. An item that is tumbling or lying at rest still
// qualifies, so a second call may return one the test has already dropped.
ARBLWeaponPickup* FItemTest::FreeThrowItem() const
{
    for (const auto& Weak : GameMode()->ThrowPool)
    {
        ARBLWeaponPickup* Item = Weak.Get();
        if (Item && !Item->bArmed && !Item->bThrown)
        {
            return Item;
        }
    }
    return nullptr;
}

// This is the take's own list and not a copy, so the reference shows later sounds and is emptied
// by ClearSounds.
const std::vector<FRBLTakeSound>& FItemTest::Sounds() const
{
    return GameMode()->TakeCache->GetTakeData().Sounds;
}

void FItemTest::ClearSounds()
{
    GameMode()->TakeCache->GetTakeData().Sounds.clear();
}

// Compares the sound objects by address, not by name or content.
int32_t FItemTest::CountSounds(const USoundBase* Sound) const
{
    int32_t Count = 0;
    for (const FRBLTakeSound& Noted : Sounds())
    {
        Count += Noted.Sound == Sound ? 1 : 0;
    }
    return Count;
}
