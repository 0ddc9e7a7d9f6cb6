#include "PhysicsTestWorld.h"

#include "Physics/BlastMesh.h"
#include "Physics/BlastMeshComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Flat fracture chunks (a door's panel, 52 x 6 x 44 cm, in two pieces) thrown onto a road 10 cm thick,
// as a blast throws them: they land on the road, whatever edge they land on and however they spin, and
// come to rest there; a piece sliding fast along the road slides on.

namespace
{
UBlastMeshComponent* SpawnSlab(FPhysicsTestWorld& W, const FTransform& At)
{
    std::vector<FVector> Corners;
    for (int I = 0; I < 8; ++I)
    {
        Corners.push_back({(I & 1) ? 26.0 : -26.0, (I & 2) ? 3.0 : -3.0, (I & 4) ? 22.0 : -22.0});
    }
    UBlastMesh* Mesh = NewObject<UBlastMesh>();
    EXPECT_TRUE(Mesh->BuildFromPoints(Corners, 2, 7));
    UBlastMeshComponent* Slab =
        W.Spawn<UBlastMeshComponent>(At,
                                     [&](UBlastMeshComponent& C)
                                     {
                                         C.SetCollisionObjectType(ECC_PhysicsBody);
                                         C.SetCollisionResponseToAllChannels(ECR_Ignore);
                                         C.SetCollisionResponseToChannel(ECC_WorldStatic, ECR_Block);
                                         C.SetCollisionEnabled(ECollisionEnabled::QueryAndPhysics);
                                         C.SetBlastMesh(Mesh);
                                     });
    EXPECT_EQ(Slab->ApplyRadialDamage(At.GetLocation(), 100.f, 1e5f, 1.1e5f), 2);
    return Slab;
}

std::vector<FPhysicsBodyHandle> Pieces(UBlastMeshComponent* Slab)
{
    std::vector<FPhysicsBodyHandle> Bodies;
    for (int32_t Chunk = 0; Chunk < Slab->GetChunkCount(); ++Chunk)
    {
        Bodies.push_back(Slab->GetActorBody(Slab->GetChunkActorIndex(Chunk)));
    }
    return Bodies;
}

struct FLanding
{
    const char* Name;
    FRotator Tilt;
    FVector Velocity; // cm/s
    FVector Spin;     // rad/s
};

TEST(SlabLanding, AThrownSlabLandsOnAThinRoadAndComesToRest)
{
    const FLanding Landings[] = {
        {"edge first, spinning", FRotator(0.0, 20.0, 70.0), {-400, -120, -250}, {5.0, 2.0, -3.0}},
        {"corner first, fast", FRotator(35.0, 10.0, 60.0), {150, -130, -420}, {-4.0, 5.0, 4.0}},
        {"flat side down", FRotator(0.0, 0.0, 90.0), {300, 200, -300}, {1.0, 0.0, 2.0}},
        {"on its long edge", FRotator(0.0, 45.0, 0.0), {-200, 300, -400}, {6.0, -3.0, 0.0}},
    };
    for (const FLanding& L : Landings)
    {
        SCOPED_TRACE(L.Name);
        FPhysicsTestWorld W;
        W.SpawnBox({0, 0, -5}, {3000, 3000, 5}); // the road: its top at 0, 10 cm thick
        UBlastMeshComponent* Slab = SpawnSlab(W, FTransform(L.Tilt, FVector(0, 0, 60)));
        IPhysicsScene& Scene = W.Scene();
        const std::vector<FPhysicsBodyHandle> Bodies = Pieces(Slab);
        ASSERT_EQ(Bodies.size(), 2u);
        for (FPhysicsBodyHandle Body : Bodies)
        {
            ASSERT_TRUE(Scene.IsSimulatingPhysics(Body));
            Scene.SetLinearVelocity(Body, L.Velocity);
            Scene.SetAngularVelocityInRadians(Body, L.Spin);
        }
        std::vector<double> Lowest(Bodies.size(), 1e9);
        for (int F = 0; F < 180; ++F)
        {
            W.Step(1);
            for (std::size_t I = 0; I < Bodies.size(); ++I)
            {
                Lowest[I] = std::min(Lowest[I], Scene.GetBodyCenterOfMass(Bodies[I]).Z);
            }
        }
        for (std::size_t I = 0; I < Bodies.size(); ++I)
        {
            // On the road, never through it, and lying flat on it at the end.
            EXPECT_GT(Lowest[I], -10.0) << "went through the road";
            EXPECT_GT(Scene.GetBodyCenterOfMass(Bodies[I]).Z, 2.0);
            EXPECT_LT(Scene.GetBodyCenterOfMass(Bodies[I]).Z, 4.0) << "lies flat";
            EXPECT_LT(Scene.GetLinearVelocity(Bodies[I]).Size(), 12.0) << "at rest";
        }
    }
}

// Sliding fast along the road (faster in a step than its thickness), slightly into it: the road's
// contacts hold it up, and it slides on under friction instead of stopping where it touched.
TEST(SlabLanding, ASlabSlidingFastAlongTheRoadSlidesOn)
{
    FPhysicsTestWorld W;
    W.SpawnBox({0, 0, -5}, {3000, 3000, 5});
    UBlastMeshComponent* Slab = SpawnSlab(W, FTransform(FRotator(0.0, 0.0, 90.0), FVector(0, 0, 3.05)));
    IPhysicsScene& Scene = W.Scene();
    const FPhysicsBodyHandle Body = Pieces(Slab)[0];
    W.Step(10); // resting on the road
    const FVector Start = Scene.GetBodyCenterOfMass(Body);
    Scene.SetLinearVelocity(Body, {600, 0, -60});
    W.Step(6);
    const FVector After = Scene.GetBodyCenterOfMass(Body);
    EXPECT_GT(After.X - Start.X, 30.0) << "slid 0.1 s at 6 m/s, less friction";
    EXPECT_GT(After.Z, 2.0);
    EXPECT_LT(FVector(Scene.GetLinearVelocity(Body)).Z, 60.0);
}
} // namespace
