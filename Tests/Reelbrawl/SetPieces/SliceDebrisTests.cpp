#include "SetPieceFixture.h"

#include "SceneFlow/RBLTimeSubsystem.h"
#include "SetPieces/RBLSliceDebris.h"

#include "Render/CpuSkinning.h"
#include "Render/ProceduralMeshComponent.h"

#include "World/Actor.h"
#include "World/ActorIterator.h"
#include "World/AssetRegistry.h"
#include "World/PhysicsTypes.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

// A cube (or any mesh) standing in the world, the thing a blade cuts.
class ASliceSource : public AActor
{
public:
    using Super = AActor;

    ASliceSource()
    {
        Mesh = CreateDefaultSubobject<UStaticMeshComponent>("Mesh");
        SetRootComponent(Mesh);
        Mesh->SetStaticMesh(LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Cube.Cube"));
        Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    }

    UStaticMeshComponent* Mesh = nullptr;
};

// A body of the cast's humanoid mesh.
class ASliceBody : public AActor
{
public:
    using Super = AActor;

    ASliceBody()
    {
        Body = CreateDefaultSubobject<USkeletalMeshComponent>("Body");
        SetRootComponent(Body);
        Body->SetSkeletalMesh(LoadObject<USkeletalMesh>(nullptr, "/Game/RBL/Characters/SK_RBL_Stunt.SK_RBL_Stunt"));
        Body->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    }

    USkeletalMeshComponent* Body = nullptr;
};

namespace
{
// Volume of a half (component space): the signed tetrahedra of its triangles; and whether every edge
// of its surface is shared by exactly two triangles (a closed surface), matching corners by position.
double HalfVolume(const UProceduralMeshComponent& Half, bool& bOutClosed)
{
    using FKey = std::tuple<long long, long long, long long>;
    const auto Key = [](const FVector& P)
    { return FKey(std::llround(P.X * 1000.0), std::llround(P.Y * 1000.0), std::llround(P.Z * 1000.0)); };
    std::map<std::pair<FKey, FKey>, int> Edges;
    double Volume = 0.0;
    for (int32_t S = 0; S < Half.GetNumSections(); ++S)
    {
        const FProcMeshSection* Section = Half.GetProcMeshSection(S);
        for (size_t I = 0; Section && I + 2 < Section->ProcIndexBuffer.size(); I += 3)
        {
            const FVector A = Section->ProcVertexBuffer[Section->ProcIndexBuffer[I]].Position;
            const FVector B = Section->ProcVertexBuffer[Section->ProcIndexBuffer[I + 1]].Position;
            const FVector C = Section->ProcVertexBuffer[Section->ProcIndexBuffer[I + 2]].Position;
            Volume += (A | (B ^ C)) / 6.0;
            const FKey K[3] = {Key(A), Key(B), Key(C)};
            for (int E = 0; E < 3; ++E)
            {
                FKey P = K[E];
                FKey Q = K[(E + 1) % 3];
                if (Q < P)
                {
                    std::swap(P, Q);
                }
                if (P != Q)
                {
                    ++Edges[{P, Q}];
                }
            }
        }
    }
    bOutClosed = !Edges.empty();
    for (const auto& Edge : Edges)
    {
        bOutClosed = bOutClosed && Edge.second % 2 == 0;
    }
    return Volume;
}

int32_t CountDebris(UWorld* World)
{
    int32_t Count = 0;
    for (TActorIterator<ARBLSliceDebris> It(World); It; ++It)
    {
        ++Count;
    }
    return Count;
}

class FSliceDebrisTest : public FSetPieceTest
{
protected:
    void SetUp() override
    {
        FSetPieceTest::SetUp();
        OpenStage(false);
        Time()->ForcedTimeScale = 1.f;
        Game().Step(1);
    }

    URBLTimeSubsystem* Time() const { return URBLTimeSubsystem::Get(GetWorld()); }

    // A 50 cm cube whose centre stands 100 cm above the floor.
    ASliceSource* SpawnCube()
    {
        ASliceSource* Source = GetWorld()->SpawnActor<ASliceSource>(FVector(0.0, 0.0, 100.0), FRotator::ZeroRotator);
        Source->SetActorScale3D(FVector(0.5));
        return Source;
    }
};

TEST_F(FSliceDebrisTest, ACubeCutByAPlaneGivesTwoClosedHalvesOfItsVolume)
{
    ASliceSource* Cube = SpawnCube();
    ARBLSliceDebris* Debris = ARBLSliceDebris::SpawnFromStaticMesh(
        Cube->Mesh, FVector(5.0, 0.0, 102.0), FVector(0.3, 0.2, 1.0), FVector::ZeroVector, nullptr);
    ASSERT_NE(Debris, nullptr);
    ASSERT_NE(Debris->OtherHalf, nullptr);
    EXPECT_EQ(Debris->GetActorScale3D(), FVector(0.5));
    bool bClosedA = false;
    bool bClosedB = false;
    const double A = HalfVolume(*Debris->Mesh, bClosedA);
    const double B = HalfVolume(*Debris->OtherHalf, bClosedB);
    EXPECT_TRUE(bClosedA);
    EXPECT_TRUE(bClosedB);
    EXPECT_GT(A, 0.0);
    EXPECT_GT(B, 0.0);
    // Mesh space: the engine cube is 100 cm across.
    EXPECT_NEAR(A + B, 1e6, 1e4);
    // Mesh keeps the side the normal points to: the upper part of the tilted cut.
    EXPECT_GT(Debris->Mesh->GetBounds().Origin.Z, Debris->OtherHalf->GetBounds().Origin.Z);
    // Each half carries a sliced hull and the cut face in its own section; between them the hulls
    // keep all eight corners of the mesh's box (mesh space, 50 cm either way).
    EXPECT_FALSE(Debris->Mesh->GetCollisionConvexMeshes().empty());
    EXPECT_FALSE(Debris->OtherHalf->GetCollisionConvexMeshes().empty());
    for (int32_t Corner = 0; Corner < 8; ++Corner)
    {
        const FVector Want(Corner & 1 ? 50.0 : -50.0, Corner & 2 ? 50.0 : -50.0, Corner & 4 ? 50.0 : -50.0);
        bool bFound = false;
        for (const UProceduralMeshComponent* Half : {Debris->Mesh, Debris->OtherHalf})
        {
            for (const std::vector<FVector>& Hull : Half->GetCollisionConvexMeshes())
            {
                for (const FVector& Point : Hull)
                {
                    bFound = bFound || Point.Equals(Want, 1e-3);
                }
            }
        }
        EXPECT_TRUE(bFound) << Corner;
    }
    EXPECT_GE(Debris->Mesh->GetNumSections(), 2);
    EXPECT_EQ(Debris->Mesh->GetMaterial(Debris->Mesh->GetNumSections() - 1), Cube->Mesh->GetMaterial(0));

    // Both halves are physics bodies that meet only the set, damped 0.7 and 1.5 per second, and
    // pushed out of what they overlap at no more than 20 cm/s.
    for (UProceduralMeshComponent* Half : {Debris->Mesh, Debris->OtherHalf})
    {
        EXPECT_EQ(Half->GetCollisionEnabled(), ECollisionEnabled::QueryAndPhysics);
        EXPECT_EQ(Half->GetCollisionObjectType(), ECC_PhysicsBody);
        EXPECT_EQ(Half->GetCollisionResponseToChannel(ECC_WorldStatic), ECR_Block);
        EXPECT_EQ(Half->GetCollisionResponseToChannel(ECC_WorldDynamic), ECR_Block);
        EXPECT_EQ(Half->GetCollisionResponseToChannel(ECC_Pawn), ECR_Ignore);
        EXPECT_FLOAT_EQ(Half->GetLinearDamping(), 0.7f);
        EXPECT_FLOAT_EQ(Half->GetAngularDamping(), 1.5f);
        EXPECT_FLOAT_EQ(Half->GetBody().GetMaxDepenetrationVelocity(), 20.f);
    }
}

TEST_F(FSliceDebrisTest, TheHalvesCollideAsTheirCutHullsNotTheirBoxes)
{
    // A diagonal cut through the 50 cm cube: the upper half is the wedge above x + z = 0 (around
    // the centre), yet its bounds box is the whole cube.
    ASliceSource* Cube = SpawnCube();
    ARBLSliceDebris* Debris = ARBLSliceDebris::SpawnFromStaticMesh(
        Cube->Mesh, FVector(0.0, 0.0, 100.0), FVector(1.0, 0.0, 1.0), FVector::ZeroVector, nullptr);
    ASSERT_NE(Debris, nullptr);
    ASSERT_NE(Debris->OtherHalf, nullptr);
    const FCollisionObjectQueryParams Bodies(ECC_PhysicsBody);
    // Which halves a line across the cube (along Y) at X, Z meets.
    const auto Meets = [&](double X, double Z, const UPrimitiveComponent* Half)
    {
        std::vector<FHitResult> Hits;
        GetWorld()->LineTraceMultiByObjectType(Hits, FVector(X, -200.0, Z), FVector(X, 200.0, Z), Bodies);
        for (const FHitResult& Hit : Hits)
        {
            if (Hit.GetComponent() == Half)
            {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(Meets(15.0, 115.0, Debris->Mesh));
    EXPECT_FALSE(Meets(15.0, 115.0, Debris->OtherHalf));
    EXPECT_TRUE(Meets(-15.0, 85.0, Debris->OtherHalf));
    EXPECT_FALSE(Meets(-15.0, 85.0, Debris->Mesh)) << "inside the upper half's box, outside its hull";
}

TEST_F(FSliceDebrisTest, HalvesFallApartFollowTheTimeScaleAndGoAfterTheirSceneLife)
{
    ASliceSource* Cube = SpawnCube();
    ARBLSliceDebris* Debris = ARBLSliceDebris::SpawnFromStaticMesh(
        Cube->Mesh, FVector(0.0, 0.0, 100.0), FVector(1.0, 0.0, 0.0), FVector(1000.0, 0.0, 600.0), nullptr);
    ASSERT_NE(Debris, nullptr);
    ASSERT_FLOAT_EQ(Time()->PhysicsScale, 1.f);
    // The blade's motion is cut to 260 cm/s and halved, never lifts, and the halves part at 25 cm/s.
    const FVector V0 = Debris->Mesh->GetPhysicsLinearVelocity();
    const FVector V1 = Debris->OtherHalf->GetPhysicsLinearVelocity();
    EXPECT_NEAR(V0.X, 25.0 + 1000.0 / std::sqrt(1000.0 * 1000.0 + 600.0 * 600.0) * 130.0, 0.01);
    EXPECT_NEAR(V1.X, -25.0 + 1000.0 / std::sqrt(1000.0 * 1000.0 + 600.0 * 600.0) * 130.0, 0.01);
    EXPECT_NEAR(V0.Z, 0.0, 0.01);
    EXPECT_NEAR(Debris->Mesh->GetPhysicsAngularVelocityInRadians().Y, 1.2, 0.01);
    EXPECT_TRUE(Debris->Mesh->IsSimulatingPhysics());
    EXPECT_FLOAT_EQ(Debris->Mesh->GetMass(), 25.f);

    // They fall; a halved scale halves their speed at once.
    Game().StepSeconds(0.2);
    const FVector Before = Debris->Mesh->GetPhysicsLinearVelocity();
    EXPECT_LT(Before.Z, -100.0);
    Time()->ForcedTimeScale = 0.5f;
    Game().Step(1);
    const FVector After = Debris->Mesh->GetPhysicsLinearVelocity();
    EXPECT_NEAR(After.X, Before.X * 0.5, std::fabs(Before.X) * 0.05 + 1.0);

    // 14 s of scene time: at half speed the debris is still there after 14 s of world time.
    Game().StepSeconds(14.0);
    EXPECT_EQ(CountDebris(GetWorld()), 1);
    Time()->ForcedTimeScale = 1.f;
    Game().StepSeconds(7.5);
    EXPECT_EQ(CountDebris(GetWorld()), 0);
}

TEST_F(FSliceDebrisTest, UnderSlowMotionTheHalvesStartSlowAndSpinSlowly)
{
    Time()->ForcedTimeScale = 0.02f;
    Game().Step(1);
    ASSERT_FLOAT_EQ(Time()->PhysicsScale, 0.02f);
    ASliceSource* Cube = SpawnCube();
    ARBLSliceDebris* Debris = ARBLSliceDebris::SpawnFromStaticMesh(
        Cube->Mesh, FVector(0.0, 0.0, 100.0), FVector(0.0, 1.0, 0.0), FVector::ZeroVector, nullptr);
    ASSERT_NE(Debris, nullptr);
    EXPECT_NEAR(Debris->Mesh->GetPhysicsLinearVelocity().Y, 0.5, 1e-3);
    EXPECT_NEAR(Debris->Mesh->GetPhysicsAngularVelocityInRadians().X, -0.024, 1e-4);
    EXPECT_FALSE(Debris->Mesh->IsGravityEnabled());
}

TEST_F(FSliceDebrisTest, NothingToCutLeavesNothingBehind)
{
    ASliceSource* Cube = SpawnCube();
    EXPECT_EQ(ARBLSliceDebris::SpawnFromStaticMesh(Cube->Mesh, FVector(0.0, 0.0, 100.0), FVector::ZeroVector,
                                                   FVector::ZeroVector, nullptr),
              nullptr);
    // A plane that misses the cube, above it or below it: one side would be empty.
    EXPECT_EQ(ARBLSliceDebris::SpawnFromStaticMesh(Cube->Mesh, FVector(0.0, 0.0, 400.0), FVector(0.0, 0.0, 1.0),
                                                   FVector::ZeroVector, nullptr),
              nullptr);
    EXPECT_EQ(ARBLSliceDebris::SpawnFromStaticMesh(Cube->Mesh, FVector(0.0, 0.0, 40.0), FVector(0.0, 0.0, 1.0),
                                                   FVector::ZeroVector, nullptr),
              nullptr);
    EXPECT_EQ(ARBLSliceDebris::SpawnFromStaticMesh(nullptr, FVector::ZeroVector, FVector(0.0, 0.0, 1.0),
                                                   FVector::ZeroVector, nullptr),
              nullptr);
    Cube->Mesh->SetStaticMesh(nullptr);
    EXPECT_EQ(ARBLSliceDebris::SpawnFromStaticMesh(Cube->Mesh, FVector::ZeroVector, FVector(0.0, 0.0, 1.0),
                                                   FVector::ZeroVector, nullptr),
              nullptr);
    Game().Step(1);
    EXPECT_EQ(CountDebris(GetWorld()), 0);
    ARBLSliceDebris* Debris = GetWorld()->SpawnActor<ARBLSliceDebris>();
    EXPECT_FALSE(Debris->Sever(FVector::ZeroVector, FVector(0.0, 0.0, 100.0), FVector(100.0, 0.0, 0.0)));
}

TEST_F(FSliceDebrisTest, ACutBodyKeepsThePoseItHadAtTheCut)
{
    ASliceBody* Body = GetWorld()->SpawnActor<ASliceBody>(FVector(0.0, 0.0, 0.0), FRotator::ZeroRotator);
    ASSERT_NE(Body->Body->GetSkeletalMeshAsset(), nullptr);
    // Bend the upper body 70 degrees about the first spine joint, out of the arms' plane.
    const FReferenceSkeleton& Skeleton = Body->Body->GetSkeletalMeshAsset()->GetRefSkeleton();
    const int32_t Spine = Skeleton.FindBoneIndex("spine_01");
    ASSERT_GE(Spine, 0);
    std::vector<FTransform> Pose = Body->Body->GetComponentSpaceTransforms();
    const FVector Pivot = Pose[Spine].GetLocation();
    const FQuat Bend(FVector(1.0, 0.0, 0.0), 70.0 * 3.14159265358979 / 180.0);
    for (int32_t Bone = 0; Bone < Skeleton.GetNum(); ++Bone)
    {
        if (Skeleton.BoneIsChildOf(Bone, Spine))
        {
            Pose[Bone].SetLocation(Pivot + Bend.RotateVector(Pose[Bone].GetLocation() - Pivot));
            Pose[Bone].SetRotation(Bend * Pose[Bone].GetRotation());
        }
    }
    Body->Body->SetComponentSpaceTransforms(Pose);
    std::vector<FVector3f> Skinned;
    ASSERT_TRUE(FCpuSkinning::ComputeSkinnedPositions(*Body->Body, Skinned));
    FBox Posed;
    for (const FVector3f& P : Skinned)
    {
        Posed += P.ToDouble();
    }

    ARBLSliceDebris* Debris = ARBLSliceDebris::SpawnFromSkinnedMesh(
        Body->Body, FVector(0.0, 0.0, 100.0), FVector(0.0, 0.0, 1.0), FVector::ZeroVector, nullptr);
    ASSERT_NE(Debris, nullptr);
    ASSERT_NE(Debris->OtherHalf, nullptr);
    // The upper half reaches as far out as the bent body does, far beyond the standing body.
    FBox Upper;
    for (int32_t S = 0; S < Debris->Mesh->GetNumSections(); ++S)
    {
        for (const FProcMeshVertex& V : Debris->Mesh->GetProcMeshSection(S)->ProcVertexBuffer)
        {
            Upper += V.Position;
        }
    }
    const FBox Standing = Body->Body->GetSkeletalMeshAsset()->GetImportedBounds();
    const double Reach = std::max(std::fabs(Upper.Min.Y), std::fabs(Upper.Max.Y));
    EXPECT_NEAR(Reach, std::max(std::fabs(Posed.Min.Y), std::fabs(Posed.Max.Y)), 0.5);
    EXPECT_GT(Reach, std::max(std::fabs(Standing.Min.Y), std::fabs(Standing.Max.Y)) + 30.0);
    EXPECT_GE(Upper.Min.Z, 100.0 - 1e-3);
    // The body's sections and materials, the cap in the body's first material.
    EXPECT_EQ(Debris->Mesh->GetMaterial(0), Body->Body->GetMaterial(0));
    EXPECT_GE(Debris->Mesh->GetNumSections(), Body->Body->GetSkeletalMeshAsset()->GetNumMaterials());
}
} // namespace
