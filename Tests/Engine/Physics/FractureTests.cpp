/*
 * Builds breakable meshes by cutting a box into chunks, breaks them in a physics scene, and looks
 * up a breakable twin by its asset path. Corner points feed a seeded mesh build, and the mesh goes
 * to a component spawned in a fresh test world. The damage tests then compare two views that must
 * agree: the component's chunk and actor indices, and the bodies the scene holds. Tests that make
 * no test world start the world and physics modules themselves. The twin folder is shared by the
 * whole process, so the test that changes it restores it.
 */
#include "PhysicsTestWorld.h"

#include "Physics/BlastMesh.h"
#include "Physics/BlastMeshComponent.h"

#include "World/AssetRegistry.h"
#include "World/StaticMesh.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Bits 0, 1 and 2 of the counter pick the sign of X, Y and Z, so 0 to 7 give each corner once: 5
// is binary 101 and gives (+X, -Y, +Z).
std::vector<FVector> BoxCorners(const FVector& Half)
{
    std::vector<FVector> P;
    for (int I = 0; I < 8; ++I)
    {
        P.push_back({(I & 1) ? Half.X : -Half.X, (I & 2) ? Half.Y : -Half.Y, (I & 4) ? Half.Z : -Half.Z});
    }
    return P;
}

// A cube 100 cm on a side, centred on its own origin. The fixed default seed makes the cuts
// repeatable. A failed build marks the test as failed but still returns the mesh, because EXPECT
// does not stop the test.
UBlastMesh* MakeCrate(int32_t Chunks, int32_t Seed = 7)
{
    UBlastMesh* Mesh = NewObject<UBlastMesh>();
    EXPECT_TRUE(Mesh->BuildFromPoints(BoxCorners({50, 50, 50}), Chunks, Seed));
    return Mesh;
}

UBlastMeshComponent* SpawnBreakable(FPhysicsTestWorld& W, UBlastMesh* Mesh, const FVector& Location)
{
    return W.Spawn<UBlastMeshComponent>(FTransform(Location),
                                        [&](UBlastMeshComponent& C)
                                        {
                                            C.SetCollisionObjectType(ECC_PhysicsBody);
                                            // Has to come before the single-channel calls, since
                                            // it sets every channel and would wipe them.
                                            // ECC_PhysicsBody, the component's own object type,
                                            // stays ignored.
                                            C.SetCollisionResponseToAllChannels(ECR_Ignore);
                                            C.SetCollisionResponseToChannel(ECC_WorldStatic, ECR_Block);
                                            C.SetCollisionResponseToChannel(ECC_WorldDynamic, ECR_Block);
                                            // The line trace at the whole crate runs on this
                                            // channel and would pass through without it.
                                            C.SetCollisionResponseToChannel(ECC_Visibility, ECR_Block);
                                            C.SetCollisionEnabled(ECollisionEnabled::QueryAndPhysics);
                                            C.SetBlastMesh(Mesh);
                                        });
}
} // namespace

TEST(Fracture, SeededCutsGiveConvexChunksThatFillTheHull)
{
    FWorldModule::Startup();
    FPhysicsModule::Startup();
    UBlastMesh* A = MakeCrate(10);
    UBlastMesh* B = MakeCrate(10);
    UBlastMesh* C = MakeCrate(10, 8);
    ASSERT_EQ(A->GetChunkCount(), 10);
    double Volume = 0.0;
    for (int32_t I = 0; I < A->GetChunkCount(); ++I)
    {
        const FBlastChunk& Chunk = *A->GetChunk(I);
        Volume += Chunk.Volume;
        // Fewer than four points cannot enclose a volume.
        EXPECT_GE(Chunk.HullPoints.size(), 4u);
        EXPECT_FALSE(Chunk.Neighbours.empty());
        // Neighbour links must run both ways: if chunk 3 lists 7, then 7 has to list 3.
        for (int32_t N : Chunk.Neighbours)
        {
            const auto& Back = A->GetChunk(N)->Neighbours;
            EXPECT_NE(std::find(Back.begin(), Back.end(), I), Back.end());
        }
        // Same seed, same chunks.
        EXPECT_TRUE(Chunk.Centroid.Equals(B->GetChunk(I)->Centroid, 1e-4));
    }
    // The cube holds 100 * 100 * 100 = 1e6 cubic cm and the sum may be off by 2000. Gaps between
    // chunks would make it too small, overlaps too large.
    EXPECT_NEAR(Volume, 1e6, 1e6 * 0.002);
    // One moved centroid is enough to show that another seed cuts differently.
    bool bDiffers = false;
    for (int32_t I = 0; I < C->GetChunkCount(); ++I)
    {
        bDiffers = bDiffers || !C->GetChunk(I)->Centroid.Equals(A->GetChunk(I)->Centroid, 1e-3);
    }
    EXPECT_TRUE(bDiffers);
    // Ten chunks have indices 0 to 9, so 10 is the first one out of range and gives null.
    EXPECT_EQ(A->GetChunk(10), nullptr);
    UBlastMesh* Flat = NewObject<UBlastMesh>();
    // All four points lie in the plane Z = 0 and enclose no volume, so the build is refused and
    // the mesh stays invalid.
    EXPECT_FALSE(Flat->BuildFromPoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, 4, 1));
    EXPECT_FALSE(Flat->IsValidBlastMesh());
}

TEST(Fracture, RadialDamageFreesEveryChunkAndResetMakesItWhole)
{
    FPhysicsTestWorld W;
    W.SpawnBox({0, 0, -50}, {1000, 1000, 50});
    UBlastMesh* Mesh = MakeCrate(8);
    UBlastMeshComponent* Crate = SpawnBreakable(W, Mesh, {0, 0, 200});
    IPhysicsScene& Scene = W.Scene();

    // Whole: one actor holding every chunk, a body that does not simulate and answers traces.
    ASSERT_EQ(Crate->GetChunkCount(), 8);
    EXPECT_EQ(Crate->GetActorCount(), 1);
    for (int32_t I = 0; I < 8; ++I)
    {
        EXPECT_EQ(Crate->GetChunkActorIndex(I), 0);
    }
    const FPhysicsBodyHandle Whole = Crate->GetActorBody(0);
    ASSERT_TRUE(Whole.IsValid());
    EXPECT_FALSE(Scene.IsSimulatingPhysics(Whole));
    FHitResult Hit;
    ASSERT_TRUE(Scene.LineTraceSingleByChannel(Hit, {0, 0, 400}, {0, 0, 100}, ECC_Visibility));
    EXPECT_EQ(Hit.GetComponent(), Crate);
    // The crate's centre is at 200 and its half height is 50, so the top face is at 250.
    EXPECT_NEAR(Hit.ImpactPoint.Z, 250.0, 0.05);
    EXPECT_GE(Hit.Item, 0);

    // Damage that reaches far past the crate frees all of it.
    EXPECT_EQ(Crate->ApplyRadialDamage({0, 0, 200}, 100.f, 20000.f, 21000.f), 8);
    // Breaking removes the body of the whole crate, so a handle kept from before goes stale and
    // must be fetched again through the actor index.
    EXPECT_FALSE(Scene.IsValidBody(Whole));
    std::set<int32_t> Actors;
    for (int32_t I = 0; I < 8; ++I)
    {
        const int32_t Actor = Crate->GetChunkActorIndex(I);
        Actors.insert(Actor);
        const FPhysicsBodyHandle Body = Crate->GetActorBody(Actor);
        ASSERT_TRUE(Body.IsValid());
        EXPECT_TRUE(Scene.IsSimulatingPhysics(Body));
        // Body to actor must undo actor to body, or a hit on a fragment would be credited to the
        // wrong actor.
        EXPECT_EQ(Crate->GetBodyActorIndex(Body), Actor);
        EXPECT_EQ(Crate->GetActorChunks(Actor), std::vector<int32_t>{I});
        EXPECT_TRUE(Crate->IsChunkFree(I));
    }
    EXPECT_EQ(Actors.size(), 8u);
    // Nothing is left of the whole crate, so its index 0 is not given to any fragment. A partial
    // break differs: there the biggest remainder keeps 0.
    EXPECT_EQ(Actors.count(0), 0u);
    std::vector<FPhysicsBodyHandle> Bodies;
    Scene.GetBodies(Crate, Bodies);
    EXPECT_EQ(Bodies.size(), 8u);
    // A second blast finds nothing left to break.
    EXPECT_EQ(Crate->ApplyRadialDamage({0, 0, 200}, 100.f, 20000.f, 21000.f), 0);

    // The fragments fall onto the floor.
    W.Step(120);
    for (int32_t I = 0; I < 8; ++I)
    {
        // A chunk's transform starts at the crate's place, Z 200, whatever the chunk's own
        // centroid, so below 150 means it dropped more than 50 cm.
        EXPECT_LT(Crate->GetChunkWorldTransform(I).GetLocation().Z, 150.0);
    }

    Crate->ResetBlastActors();
    EXPECT_EQ(Crate->GetActorCount(), 1);
    for (int32_t I = 0; I < 8; ++I)
    {
        EXPECT_EQ(Crate->GetChunkActorIndex(I), 0);
        EXPECT_FALSE(Crate->IsChunkFree(I));
        EXPECT_TRUE(Crate->GetChunkWorldTransform(I).GetLocation().Equals({0, 0, 200}, 1e-3));
    }
    ASSERT_TRUE(Crate->GetActorBody(0).IsValid());
    EXPECT_FALSE(Scene.IsSimulatingPhysics(Crate->GetActorBody(0)));
    // The vector still holds the eight fragment handles, so a count of one also shows that
    // GetBodies replaces the old contents instead of adding to them.
    Scene.GetBodies(Crate, Bodies);
    EXPECT_EQ(Bodies.size(), 1u);
}

TEST(Fracture, DamageNearOneCornerFreesOnlyWhatItReaches)
{
    FPhysicsTestWorld W;
    UBlastMesh* Mesh = MakeCrate(12);
    // With the crate at the origin and not rotated, a centroid in mesh space is also its world
    // position and can be passed straight in as the damage centre.
    UBlastMeshComponent* Crate = SpawnBreakable(W, Mesh, {0, 0, 0});
    // Damage that reaches one chunk's centre only.
    int32_t Corner = 0;
    // Picks the chunk whose centroid is farthest from the middle. Squared lengths order the same
    // way as lengths.
    for (int32_t I = 1; I < Mesh->GetChunkCount(); ++I)
    {
        if (Mesh->GetChunk(I)->Centroid.SizeSquared() > Mesh->GetChunk(Corner)->Centroid.SizeSquared())
        {
            Corner = I;
        }
    }
    // The radii are only 1 and 2 cm, so the blast covers this centroid, at distance 0, and no
    // other.
    EXPECT_EQ(Crate->ApplyRadialDamage(Mesh->GetChunk(Corner)->Centroid, 100.f, 1.f, 2.f), 1);
    EXPECT_TRUE(Crate->IsChunkFree(Corner));
    EXPECT_NE(Crate->GetChunkActorIndex(Corner), 0);
    // Summing over all actors shows that the split neither loses a chunk nor gives one to two
    // actors.
    int32_t Counted = 0;
    for (int32_t Actor : Crate->GetActorIndices())
    {
        Counted += static_cast<int32_t>(Crate->GetActorChunks(Actor).size());
    }
    EXPECT_EQ(Counted, 12);
    // The biggest remaining fragment keeps actor 0 and stays in place.
    ASSERT_FALSE(Crate->GetActorChunks(0).empty());
    EXPECT_FALSE(W.Scene().IsSimulatingPhysics(Crate->GetActorBody(0)));
}

TEST(Fracture, BreakableMeshTwinIsFoundUnderTheTwinFolder)
{
    FWorldModule::Startup();
    FPhysicsModule::Startup();
    // Twins registered earlier in this process (a repeated run) are forgotten first.
    FAssetRegistry::ResetForTests();
    const std::string Folder = FPhysicsModule::GetBreakableTwinFolder();
    ASSERT_TRUE(FPhysicsModule::SetBreakableTwinFolder("/Game/Test/Blast/"));
    // Must be null before registering, or the lookup below could succeed on a leftover twin.
    EXPECT_EQ(FAssetRegistry::Find<UBlastMesh>("/Game/Test/Blast/BM_Sphere.BM_Sphere"), nullptr);
    // The twin's path is the folder, then BM_ and the mesh name, with that name repeated as the
    // object: Sphere becomes BM_Sphere.BM_Sphere.
    ASSERT_TRUE(FPhysicsModule::RegisterBreakableMesh("/Engine/BasicShapes/Sphere.Sphere", 6));
    UBlastMesh* Twin = FAssetRegistry::Find<UBlastMesh>("/Game/Test/Blast/BM_Sphere.BM_Sphere");
    ASSERT_NE(Twin, nullptr);
    EXPECT_EQ(Twin->GetChunkCount(), 6);
    EXPECT_FALSE(FPhysicsModule::RegisterBreakableMesh("/Engine/../Sphere"));
    // A folder must be an asset folder path.
    for (const char* Refused : {"", "/", "/Game/Test/Blast", "Game/Blast/", "/Game/../Blast/"})
    {
        // In turn: empty, a lone slash, no slash at the end, no slash at the start, and a path
        // that climbs with "..".
        EXPECT_FALSE(FPhysicsModule::SetBreakableTwinFolder(Refused)) << Refused;
    }
    // A refused folder leaves the one set before in force.
    EXPECT_EQ(FPhysicsModule::GetBreakableTwinFolder(), "/Game/Test/Blast/");
    if (!Folder.empty())
    {
        // Puts the earlier folder back for tests that run later in this process. An empty one is
        // skipped because the setter refuses it.
        FPhysicsModule::SetBreakableTwinFolder(Folder);
    }
}
