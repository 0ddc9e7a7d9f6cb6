/*
 * Checks how one plan actor at a time becomes a live actor in a bare level. Each test fills an
 * FRBLPlanActor, passes it through the fixture's Spawn, which calls RBLSpawnPlanActor with a
 * shared plan, setup and cube mesh, and then reads the fields of the resulting actor. The expected
 * numbers pin down the plan's integer units, its fallbacks and the offsets added to an actor's
 * position. Later actors in a test share the level with earlier ones, so they get their own names
 * and places.
 */
#include "SetTestFixture.h"

#include "Locations/RBLPlanActors.h"
#include "Locations/RBLSeedHash.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLVehicle.h"
#include "Player/RBLWeaponPickup.h"
#include "Player/RBLWeaponTables.h"
#include "SetPieces/RBLBarrel.h"
#include "SetPieces/RBLProp.h"
#include "SetPieces/RBLShutDoor.h"

#include "World/AssetRegistry.h"
#include "World/SkeletalMeshComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"

#include <gtest/gtest.h>

namespace
{
// Holds a minimal plan that the spawner can read: a seed, a theme, one entrance and a setup index.
// The tests change only the plan actor, so differences in the result come from that actor.
class FPlanActors : public FSetTest
{
protected:
    void SetUp() override
    {
        FSetTest::SetUp();
        OpenBareLevel();
        Plan.seed = 1234;
        // Location and setup count from zero here, while names count from one: location 1 and
        // setup 2 belong to the Gen_L2_S3 names used below.
        Plan.location = 1;
        Plan.theme = ERBLTheme::Office;
        FRBLPlanEntrance Door;
        Door.at = FVector(1000.0, 0.0, 0.0);
        Door.yaw = 180;
        Plan.entrances.push_back(Door);
        Setup.index = 2;
        Cube = FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube.Cube");
    }

    // Reports a missing or misnamed actor without stopping, and reads the name only when there is
    // an actor. The result is null when the actor is not a T, so callers assert on it before using
    // it.
    template <class T> T* Spawn(const FRBLPlanActor& Actor)
    {
        AActor* Spawned = RBLSpawnPlanActor(*GetWorld(), Plan, Setup, Actor, Cube);
        EXPECT_NE(Spawned, nullptr) << Actor.name;
        EXPECT_EQ(Spawned ? Spawned->GetName() : std::string(), Actor.name);
        return Cast<T>(Spawned);
    }

    static FRBLPlanActor Actor(ERBLPlanActorType Type, const char* Name, const FVector& At)
    {
        FRBLPlanActor A;
        A.type = Type;
        A.name = Name;
        A.at = At;
        return A;
    }

    FRBLLocationPlan Plan;
    FRBLPlanSetup Setup;
    UStaticMesh* Cube = nullptr;
};

TEST_F(FPlanActors, CastTakesThePlansValuesInSecondsAndDegrees)
{
    // Scale is in percent, so 120 becomes 1.2, and the man is lifted by 92 cm times that scale: 92
    // * 1.2 = 110.4 above his floor point. FloorHeight keeps the unlifted 30.
    FRBLPlanActor A = Actor(ERBLPlanActorType::Cast, "Gen_L2_S3_Goon_01", FVector(100.0, 50.0, 30.0));
    A.scale = 120;
    // Times are in tenths of a second and the aim error in tenths of a degree: 8 becomes 0.8 s, 25
    // becomes 2.5 s and 35 becomes 3.5 degrees. The range stays in whole centimetres.
    A.firstShot = 8;
    A.burst = 25;
    A.shots = 3;
    A.aimError = 35;
    A.range = 1800;
    A.enterAfter = 25;
    // An index into the plan's entrances. Entrance 0 stands at x 1000, so the entry point is x
    // 955, which is 855 from the man at x 100.
    A.entrance = 0;
    A.health = 4;
    A.civilian = true;
    A.near = true;
    A.seed = 77;
    A.label = "Goon";
    A.cuttable = true;
    A.yaw = 40;
    ARBLEnemy* Enemy = Spawn<ARBLEnemy>(A);
    ASSERT_NE(Enemy, nullptr);
    EXPECT_NEAR(Enemy->GetActorLocation().Z, 30.0 + 110.4, 1e-3);
    EXPECT_NEAR(Enemy->GetActorScale3D().X, 1.2, 1e-6);
    EXPECT_NEAR(Enemy->GetActorRotation().Yaw, 40.0, 1e-4);
    EXPECT_FLOAT_EQ(Enemy->FirstShotDelay, 0.8f);
    EXPECT_FLOAT_EQ(Enemy->BurstInterval, 2.5f);
    EXPECT_EQ(Enemy->ShotsPerBurst, 3);
    EXPECT_FLOAT_EQ(Enemy->ShotInterval, 0.14f);
    EXPECT_FLOAT_EQ(Enemy->AimErrorDegrees, 3.5f);
    EXPECT_FLOAT_EQ(Enemy->EngageRange, 1800.f);
    EXPECT_FLOAT_EQ(Enemy->EnterAfter, 2.5f);
    EXPECT_EQ(Enemy->MaxHealth, 4);
    EXPECT_TRUE(Enemy->bCivilian && Enemy->bPassive && Enemy->bFacesPlayerWhenCold);
    EXPECT_EQ(Enemy->RandomSeed, 77);
    EXPECT_FLOAT_EQ(Enemy->FloorHeight, 30.f);
    EXPECT_EQ(Enemy->SetupIndex, 2);
    EXPECT_EQ(Enemy->DisplayName, "Goon");
    EXPECT_TRUE(Enemy->bCuttable);
    // 45 cm inside the entrance (facing -x from x 1000), relative to his position.
    EXPECT_TRUE(Enemy->EnterFrom.Equals(FVector(955.0 - 100.0, -50.0, -30.0), 1e-3));
    EXPECT_TRUE(Enemy->BossSpots.empty());

    struct FInterval
    {
        bool bBoss;
        int32_t Shots;
        float Interval;
    };
    // A boss fires at 0.1 s whatever his shot count; another man takes 0.14 s between the shots of
    // a burst and 0.12 s when he fires just one.
    const FInterval Intervals[] = {{true, 3, 0.1f}, {true, 1, 0.1f}, {false, 2, 0.14f}, {false, 1, 0.12f}};
    int32_t N = 0;
    for (const FInterval& I : Intervals)
    {
        // The counter goes up here, before the name is built from it, so the men are numbered from
        // 1 and stand 300 cm apart.
        FRBLPlanActor B = Actor(ERBLPlanActorType::Cast, "", FVector(0.0, 300.0 * ++N, 0.0));
        B.name = "Gen_L2_S3_Man_0" + std::to_string(N);
        B.boss = I.bBoss;
        B.shots = I.Shots;
        B.entrance = 5;                 // out of range: no entry point
        B.enterAfter = N == 1 ? 0 : -1; // 0 enters at once, below 0 waits for no time
        // Both spots are set on every man, though only a boss may take them over as his BossSpots.
        B.auxA = FVector(100.0, 0.0, 0.0);
        B.auxB = FVector(0.0, 100.0, 0.0);
        ARBLEnemy* Man = Spawn<ARBLEnemy>(B);
        ASSERT_NE(Man, nullptr);
        EXPECT_FLOAT_EQ(Man->ShotInterval, I.Interval);
        EXPECT_FLOAT_EQ(Man->EnterAfter, N == 1 ? 0.f : -1.f);
        EXPECT_EQ(Man->EnterFrom, FVector::ZeroVector);
        EXPECT_EQ(Man->BossSpots.size(), I.bBoss ? 2u : 0u);
    }
}

TEST_F(FPlanActors, ShutDoorsPropsAndBarrelsFromTheirSlots)
{
    FRBLPlanActor Shut = Actor(ERBLPlanActorType::Prop, "Gen_L2_S3_ShutDoor_01", FVector(500.0, 0.0, 0.0));
    // The prefix is recognised in capitals too, and what follows it becomes the door's Kind.
    Shut.slot = "SHUT_Door_Double";
    // Width and height are rounded to the nearest centimetre, not cut off: 170.4 gives 170 and
    // 229.6 gives 230.
    Shut.size = FVector(20.0, 170.4, 229.6);
    ARBLShutDoor* Door = Spawn<ARBLShutDoor>(Shut);
    ASSERT_NE(Door, nullptr);
    EXPECT_EQ(Door->GetActorScale3D(), FVector(1.0)) << "shut doors, barrels and cars keep their own size";
    EXPECT_EQ(Door->Kind, "Door_Double");
    EXPECT_EQ(Door->Width, 170);
    EXPECT_EQ(Door->Height, 230);
    EXPECT_EQ(Door->Recess, 90);
    // The door's seed is derived from the plan's seed and the setup index, so the expected value
    // can be worked out here without building a whole set.
    EXPECT_EQ(Door->Seed, static_cast<int32_t>(RBLSeedHash(1234u, 2u + 9100u, 500u)));

    // The kit's surface and health win over the plan's when set; a window lets the cast fire through.
    struct FPropCase
    {
        const char* Slot;
        int32_t PlanSurface;
        int32_t PlanHealth;
        ERBLSurface Surface;
        int32_t Health;
        bool bFiresThrough;
    };
    const FPropCase Cases[] = {
        {"Cover_Skip", 1, 3, ERBLSurface::Metal, 6, false},       // the kit sets Metal and 6
        {"Cover_Desk", 2, 5, ERBLSurface::Wood, 5, false},        // kit surface, no kit health
        {"Floor_Nothing", 3, 4, ERBLSurface::Concrete, 4, false}, // no kit entry: the plan's
        {"Floor_Nothing", 9, 2, ERBLSurface::Glass, 2, false},    // a surface past the last is the last
        {"glass_window", 2, 1, ERBLSurface::Glass, 1, true},
    };
    int32_t N = 0;
    for (const FPropCase& Case : Cases)
    {
        FRBLPlanActor P = Actor(ERBLPlanActorType::Prop, "", FVector(0.0, 400.0 * ++N, 0.0));
        P.name = "Gen_L2_S3_Prop_0" + std::to_string(N);
        P.slot = Case.Slot;
        P.surface = Case.PlanSurface;
        P.breakHealth = Case.PlanHealth;
        // The plan's point is the middle of the box's underside: a size of 160 by 70 by 95 reaches
        // 80 and 35 to the sides and from the point up to 95.
        P.size = FVector(160.0, 70.0, 95.0);
        ARBLProp* Prop = Spawn<ARBLProp>(P);
        ASSERT_NE(Prop, nullptr);
        EXPECT_EQ(Prop->Surface, Case.Surface) << Case.Slot;
        EXPECT_EQ(Prop->BreakHealth, Case.Health) << Case.Slot;
        EXPECT_EQ(Prop->bCastFiresThrough, Case.bFiresThrough) << Case.Slot;
        // A box-fit kit mesh fills the plan's box from its own bounds, not as a cube would.
        const FBox Bounds = Prop->Mesh->GetWorldBounds();
        EXPECT_TRUE(Bounds.Equals(FBox(P.at - FVector(80.0, 35.0, 0.0), P.at + FVector(80.0, 35.0, 95.0)), 0.05))
            << Case.Slot << " " << Bounds.Min.X << " " << Bounds.Max.Z;
    }

    FRBLPlanActor B = Actor(ERBLPlanActorType::Barrel, "Gen_L2_S3_Barrel_01", FVector(0.0, -500.0, 10.0));
    B.startsCut = true;
    ARBLBarrel* Barrel = Spawn<ARBLBarrel>(B);
    ASSERT_NE(Barrel, nullptr);
    // The barrel's own origin lies 44 cm above the plan's point, hence 10 + 44.
    EXPECT_NEAR(Barrel->GetActorLocation().Z, 54.0, 1e-6);
    EXPECT_EQ(Barrel->GetActorScale3D(), FVector(1.0));
    EXPECT_TRUE(Barrel->bStartsCut);
}

TEST_F(FPlanActors, CarsDriveFromTheirKitAndCircuit)
{
    FRBLPlanActor C = Actor(ERBLPlanActorType::Car, "Gen_L2_S3_Car_01", FVector(0.0, 0.0, 0.0));
    C.slot = "Car_Suv";
    C.speed = 900;
    C.distance = 3000;
    // A time below zero becomes no delay for a car, whereas a cast member keeps -1.
    C.enterAfter = -1;
    // For a car this vector is not a place: X is the circuit's width, Y its lead-in and Z the
    // paint index. The lead-in of -40 is raised to 0, and 3.4 gives paint 3.
    C.auxA = FVector(520.0, -40.0, 3.4);
    ARBLVehicle* Car = Spawn<ARBLVehicle>(C);
    ASSERT_NE(Car, nullptr);
    EXPECT_EQ(Car->GetActorScale3D(), FVector(1.0));
    EXPECT_FLOAT_EQ(Car->Speed, 900.f);
    EXPECT_FLOAT_EQ(Car->Distance, 3000.f);
    EXPECT_FLOAT_EQ(Car->StartDelay, 0.f);
    EXPECT_TRUE(Car->bStartWhenHot && Car->bStopsForObstacles);
    EXPECT_FALSE(Car->bEscapeFails);
    EXPECT_TRUE(Car->bKitBuilt);
    EXPECT_EQ(Car->KitName, "Suv");
    EXPECT_EQ(Car->PaintIndex, 3);
    EXPECT_FLOAT_EQ(Car->CircuitWidth, 520.f);
    EXPECT_FLOAT_EQ(Car->CircuitLeadIn, 0.f);

    FRBLPlanActor Plain = Actor(ERBLPlanActorType::Car, "Gen_L2_S3_Car_02", FVector(0.0, 1000.0, 0.0));
    // This slot yields no kit-built car, and the circuit width then stays 0 although auxA asks for
    // 520.
    Plain.slot = "Truck";
    Plain.enterAfter = 35;
    Plain.auxA = FVector(520.0, 40.0, 1.0);
    ARBLVehicle* Other = Spawn<ARBLVehicle>(Plain);
    ASSERT_NE(Other, nullptr);
    EXPECT_FLOAT_EQ(Other->StartDelay, 3.5f);
    EXPECT_FALSE(Other->bKitBuilt);
    EXPECT_FLOAT_EQ(Other->CircuitWidth, 0.f);
}

TEST_F(FPlanActors, PickupsLieInTheirRestPoseJustAboveTheirPoint)
{
    struct FCase
    {
        ERBLWeapon Kind;
        const char* Label;
        double Pitch, Roll;
    };
    const FCase Cases[] = {{ERBLWeapon::Knife, "", 0.0, 90.0},
                           {ERBLWeapon::Bat, "Lucky Bat", 0.0, 90.0},
                           {ERBLWeapon::Pistol, "", 90.0, 0.0}};
    int32_t N = 0;
    for (const FCase& Case : Cases)
    {
        // The counter rises before the name uses it, and the spacing of 300 cm keeps the pickups
        // apart.
        FRBLPlanActor P = Actor(ERBLPlanActorType::Pickup, "", FVector(0.0, 300.0 * ++N, 80.0));
        P.name = "Gen_L2_S3_Pickup_0" + std::to_string(N);
        P.weapon = Case.Kind;
        P.label = Case.Label;
        ARBLWeaponPickup* Pickup = Spawn<ARBLWeaponPickup>(P);
        ASSERT_NE(Pickup, nullptr);
        EXPECT_EQ(Pickup->WeaponType, Case.Kind);
        EXPECT_NEAR(Pickup->GetActorRotation().Roll, Case.Roll, 1e-3) << static_cast<int>(Case.Kind);
        // A gun is drawn by the skeletal mesh and other weapons by the static Item, so the bounds
        // must come from whichever one carries the shape.
        const bool bGun = Pickup->Mesh->GetSkeletalMeshAsset() != nullptr;
        const FBox Bounds = bGun ? Pickup->Mesh->GetWorldBounds() : Pickup->Item->GetWorldBounds();
        // The lowest point, not the origin, rests 0.4 cm above the plan's height of 80, whichever
        // way the weapon is turned.
        EXPECT_NEAR(Bounds.Min.Z, 80.4, 0.05) << static_cast<int>(Case.Kind);
        EXPECT_NEAR(Bounds.GetCenter().X, 0.0, 0.05);
        // A label in the plan wins; an empty one falls back to the weapon's own display name.
        EXPECT_EQ(Pickup->DisplayName,
                  *Case.Label ? std::string(Case.Label) : std::string(RBLWeaponDisplayName(Case.Kind)));
        EXPECT_EQ(Pickup->SetupIndex, 2);
    }
}
} // namespace
