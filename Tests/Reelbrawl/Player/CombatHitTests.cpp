/*
 * Fires the lead's guns on the combat stage and checks where the rounds stop, what the take
 * records and whether a shotgun's spread repeats. Each test calls RollTake first, since that opens
 * the map the pawn, the game mode and its projectiles are read from. The head shot goes through
 * scripted input, is stepped until its round turns inactive, and is then retraced as a line to
 * learn which bone it met. The pellet test fires the hand gun directly and compares flight
 * directions across two takes.
 */
#include "CombatTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLProjectile.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "Takes/RBLTakeData.h"
#include "Takes/RBLTakeEvent.h"

#include "Physics/PhysicsModule.h"

#include "Render/ParticleSystemComponent.h"

#include "World/AssetRegistry.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"
#include "World/World.h"

#include <gtest/gtest.h>

namespace
{
class FCombatHits : public FCombatTest
{
protected:
    // The stage's dummy given a standing humanoid body with a body per major bone.
    ARBLEnemy* DummyWithBody()
    {
        ARBLEnemy* Dummy = nullptr;
        for (const TWeakObjectPtr<ARBLEnemy>& Enemy : GameMode()->Enemies)
        {
            if (Enemy->GetName() == "Dummy")
            {
                Dummy = Enemy.Get();
            }
        }
        EXPECT_NE(Dummy, nullptr);
        // Registered under the same path that Find looks up below, so the lookup has a mesh to
        // return.
        FPhysicsModule::RegisterHumanoidMesh("/Game/Test/SK_Dummy", "/Game/Test/PA_Dummy");
        URBLReactionMesh* Body = NewObject<URBLReactionMesh>(Dummy);
        Body->SetupAttachment(Dummy->GetRootComponent());
        Body->SetSkeletalMesh(FAssetRegistry::Find<USkeletalMesh>("/Game/Test/SK_Dummy"));
        Body->SetCollisionProfileName("PhysicsActor");
        Dummy->AddInstanceComponent(Body);
        // Registration comes after the mesh, attachment and collision profile are set, so the
        // physics state is built with them in place.
        Body->RegisterComponent();
        Dummy->Body = Body;
        return Dummy;
    }
};

TEST_F(FCombatHits, AShotAtTheDummysHeadStopsThereAndTheFeedbackIsRecorded)
{
    RollTake(1.f);
    ARBLPlayerPawn* P = Pawn();
    ARBLGameMode* GM = GameMode();
    ARBLEnemy* Dummy = DummyWithBody();
    ASSERT_NE(Dummy, nullptr);
    // The head bone sits at the top of the neck; its body's middle is a little above it.
    const FVector Head = Dummy->Body->GetSocketLocation("head") + FVector(0.0, 0.0, 10.0);
    P->SetHandWeapon(1, ERBLWeapon::Pistol);
    // Both the sounds and the event log are emptied here, so what is counted at the end comes from
    // this one shot.
    ClearSounds();
    GM->LiveLog.Events.clear();

    // The first flag is on for a single step and then off again, and exactly one round must be in
    // the air afterwards.
    P->SetScriptedInput(true, false, false, true, Head);
    Game().Step(1);
    P->SetScriptedInput(false, false, false, true, Head);
    ASSERT_EQ(FlyingRounds().size(), 1u);
    ARBLProjectile* Round = FlyingRounds()[0];
    const FVector Muzzle = P->Hands[1].Muzzle->GetComponentLocation();
    EXPECT_TRUE(Time()->PulseTime > 0.f && Time()->PulseMinMotion >= 0.75f) << "the shot moves time";
    EXPECT_GT(P->RumbleAmplitude[1], 0.9f) << "the pistol's kick in the hand";
    // Up to 30 steps, half a second at 60 Hz; a round still active after that fails the assertion
    // below.
    for (int32_t Step = 0; Step < 30 && Round->bActive; ++Step)
    {
        Game().Step(1);
    }
    ASSERT_FALSE(Round->bActive);
    EXPECT_LT(FVector::Dist(Round->GetActorLocation(), Head), 25.0) << "the round stops on the head";

    // The body part the round met is the head, the bone its receiver is handed.
    FHitResult Hit;
    // The trace leaves out the lead himself and runs 50 cm past the aim point, so it passes
    // through the head's body instead of ending inside it.
    FCollisionQueryParams Params(FName("RBLBullet"), false, P);
    ASSERT_TRUE(GetWorld()->LineTraceSingleByChannel(Hit, Muzzle, Head + (Head - Muzzle).GetSafeNormal() * 50.0,
                                                     ECC_Visibility, Params));
    EXPECT_EQ(Hit.GetActor(), Dummy);
    EXPECT_EQ(Hit.BoneName, FName("head")) << Hit.BoneName.ToString();

    // The take holds the shot, its sound and the impact's.
    int32_t Shots = 0;
    for (const FRBLTakeEvent& Event : GM->LiveLog.Events)
    {
        Shots += Event.Kind == static_cast<uint8_t>(ERBLTakeEventKind::Shot) ? 1 : 0;
    }
    EXPECT_EQ(Shots, 1);
    bool bShotHeard = false;
    bool bImpactHeard = false;
    for (const FRBLTakeSound& Sound : Sounds())
    {
        bShotHeard |= Sound.Sound == GM->PistolShot;
        // Either impact sound will do; the test does not fix which of the two a hit on the dummy
        // plays.
        bImpactHeard |= Sound.Sound == GM->SurfaceImpact || Sound.Sound == GM->BodyImpact;
    }
    EXPECT_TRUE(bShotHeard);
    EXPECT_TRUE(bImpactHeard);
    EXPECT_LT(FVector::Dist(Round->ImpactFX->GetComponentLocation(), Round->GetActorLocation()), 1e-6);
}

TEST_F(FCombatHits, AShotgunsPelletsRepeatFromTakeToTake)
{
    RollTake(1.f);
    ARBLPlayerPawn* P = Pawn();
    auto Pellets = [&]()
    {
        P->SetHandWeapon(1, ERBLWeapon::Shotgun);
        P->FireHandGun(1);
        std::vector<FVector> Directions;
        for (const ARBLProjectile* Round : FlyingRounds())
        {
            Directions.push_back(Round->Velocity.GetSafeNormal());
        }
        return Directions;
    };
    const std::vector<FVector> First = Pellets();
    ASSERT_EQ(First.size(), 8u);
    EXPECT_NE(First[0], First[1]) << "spread";
    GameMode()->Phase = ERBLPhase::Edit;
    GameMode()->StartTake();
    Game().Step(1);
    // Vector equality compares length, order and exact values, so a round left flying from the
    // first take would fail it as surely as a changed direction.
    EXPECT_EQ(Pellets(), First) << "the same pull in a new take throws the same pellets";
}
} // namespace
