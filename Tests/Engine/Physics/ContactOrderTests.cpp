#include "PhysicsTestWorld.h"

#include "World/SkeletalMeshComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
struct FBodyState
{
    FVector Location;
    FQuat Rotation;
    FVector Velocity;
};

// A heap of crates and balls tumbling into a pit and onto each other. With bDistractions, bodies that
// touch nothing of the heap are made between the heap's bodies (a far floor with balls resting on
// it, far walls): they reshape the broadphase trees and the islands, so Bullet finds the heap's
// contact pairs in another order. Returns the heap's bodies after two seconds.
std::vector<FBodyState> PlayHeap(bool bDistractions)
{
    FPhysicsTestWorld W;
    W.SpawnBox({0, 0, -50}, {400, 400, 50});
    // A pit 100 cm square, so the heap piles up.
    W.SpawnBox({-60, 0, 100}, {10, 60, 100});
    W.SpawnBox({60, 0, 100}, {10, 60, 100});
    W.SpawnBox({0, -60, 100}, {60, 10, 100});
    W.SpawnBox({0, 60, 100}, {60, 10, 100});
    if (bDistractions)
    {
        W.SpawnBox({5000, 0, -50}, {600, 600, 50});
    }
    std::vector<UPrimitiveComponent*> Heap;
    for (int I = 0; I < 24; ++I)
    {
        if (bDistractions)
        {
            if (I % 3 == 0)
            {
                W.SpawnBox({-4000.0 - 150.0 * I, 300.0 * (I % 5), 200.0}, {40, 40, 40});
            }
            else
            {
                W.SpawnBall({4700.0 + 90.0 * (I % 7), 80.0 * (I % 4), 30.0 + 40.0 * (I % 2)}, 20.f, true);
            }
        }
        // Close enough that neighbours start inside each other and are pushed apart at a capped speed.
        const FVector At(25.0 * (I % 3) - 25.0, 20.0 * ((I / 3) % 2), 30.0 + 15.0 * I);
        if (I % 4 == 3)
        {
            Heap.push_back(W.SpawnBall(At, 14.f, true));
        }
        else
        {
            Heap.push_back(W.Spawn<UBoxComponent>(FTransform(FRotator(7.0 * I, 13.0 * I, 5.0 * I), At),
                                                  [](UBoxComponent& Box)
                                                  {
                                                      Box.SetBoxExtent({18, 12, 9});
                                                      Box.SetCollisionProfileName("PhysicsActor");
                                                      Box.SetSimulatePhysics(true);
                                                  }));
        }
        W.Scene().SetMaxDepenetrationVelocity(Heap.back()->GetBodyHandle(), 40.f);
    }
    // A stuntman falls onto the heap, his joints solved with its contacts; another lies far away.
    USkeletalMesh* Humanoid = TestHumanoid();
    const auto SpawnHuman = [&](const FVector& At)
    {
        USkeletalMeshComponent* Human = W.Spawn<USkeletalMeshComponent>(FTransform(FRotator(0.0, -90.0, 0.0), At),
                                                                        [&](USkeletalMeshComponent& C)
                                                                        {
                                                                            C.SetSkeletalMesh(Humanoid);
                                                                            C.SetCollisionProfileName("Ragdoll");
                                                                        });
        Human->SetSimulatePhysics(true);
        return Human;
    };
    if (bDistractions)
    {
        SpawnHuman({5100, 200, 30});
    }
    USkeletalMeshComponent* Stuntman = SpawnHuman({0, 0, 420});
    W.Step(120);
    std::vector<FBodyState> States;
    for (UPrimitiveComponent* Body : Heap)
    {
        States.push_back({Body->GetComponentLocation(), Body->GetComponentQuat(), Body->GetPhysicsLinearVelocity()});
    }
    for (const char* Bone : {"pelvis", "head", "hand_l", "foot_r"})
    {
        States.push_back({Stuntman->GetBoneLocation(FName(Bone)), Stuntman->GetComponentQuat(),
                          Stuntman->GetPhysicsLinearVelocity(FName(Bone))});
    }
    return States;
}

// The solver meets contacts and joints in an order of their own, not in the order the broadphase
// found them: bodies elsewhere in the scene change nothing of the heap, to the bit.
TEST(ContactOrder, BodiesElsewhereDoNotChangeTheHeap)
{
    const std::vector<FBodyState> Alone = PlayHeap(false);
    const std::vector<FBodyState> Among = PlayHeap(true);
    ASSERT_EQ(Alone.size(), Among.size());
    for (size_t I = 0; I < Alone.size(); ++I)
    {
        SCOPED_TRACE(I);
        EXPECT_EQ(Alone[I].Location, Among[I].Location);
        EXPECT_EQ(Alone[I].Rotation.X, Among[I].Rotation.X);
        EXPECT_EQ(Alone[I].Rotation.Y, Among[I].Rotation.Y);
        EXPECT_EQ(Alone[I].Rotation.Z, Among[I].Rotation.Z);
        EXPECT_EQ(Alone[I].Rotation.W, Among[I].Rotation.W);
        EXPECT_EQ(Alone[I].Velocity, Among[I].Velocity);
    }
    // The heap piled up: its bodies met each other, not only the floor.
    double Highest = 0.0;
    for (const FBodyState& S : Alone)
    {
        Highest = std::max(Highest, S.Location.Z);
    }
    EXPECT_GT(Highest, 40.0);
}
} // namespace
