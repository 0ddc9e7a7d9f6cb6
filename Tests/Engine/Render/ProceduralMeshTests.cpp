/*
 * Checks procedural mesh sections, cutting them with a plane and colliding with their convex
 * hulls, then posing, skinning and hiding the bones of a small skeleton. The slicing tests start
 * from a box whose triangles and hull are given separately, because a cut has to treat both. The
 * bone tests share a three-bone chain with one vertex per bone, so a moved bone can be read
 * straight from a vertex. World startup comes first in each test, and the collision test also
 * needs physics started before its world is initialised.
 */
#include "Render/CpuSkinning.h"
#include "Render/PoseableMeshComponent.h"
#include "Render/ProceduralMeshComponent.h"

#include "Physics/PhysicsModule.h"

#include "World/Actor.h"
#include "World/Material.h"
#include "World/SkeletalMesh.h"
#include "World/Url.h"
#include "World/World.h"
#include "World/WorldModule.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A closed box of 12 triangles, 100 cm on a side, centred on the origin.
void MakeBox(UProceduralMeshComponent& Mesh, double Half = 50.0)
{
    std::vector<FVector> Vertices;
    std::vector<int32_t> Triangles;
    const FVector Corners[8] = {{-Half, -Half, -Half}, {Half, -Half, -Half}, {Half, Half, -Half}, {-Half, Half, -Half},
                                {-Half, -Half, Half},  {Half, -Half, Half},  {Half, Half, Half},  {-Half, Half, Half}};
    // Corners run so that (B - A) ^ (C - A) points out of the box on all six faces; for the top
    // face 4, 5, 6 it gives +Z. The cap check in the slice test relies on the same convention.
    const int Faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const auto& Face : Faces)
    {
        // Faces share no vertices, so the box has 24 vertices, not 8. Base shifts each face to its
        // own four: the second face starts at 4 and yields 4, 5, 6 and 4, 6, 7.
        const int32_t Base = static_cast<int32_t>(Vertices.size());
        for (int Corner : Face)
        {
            Vertices.push_back(Corners[Corner]);
        }
        Triangles.insert(Triangles.end(), {Base, Base + 1, Base + 2, Base, Base + 2, Base + 3});
    }
    Mesh.CreateMeshSection(0, Vertices, Triangles, {}, {}, {}, {}, false);
    // Collision is supplied apart from the triangles, as one hull over the same eight corners.
    std::vector<FVector> Hull(std::begin(Corners), std::end(Corners));
    Mesh.AddCollisionConvexMesh(Hull);
}

FBox SectionsBox(const UProceduralMeshComponent& Mesh)
{
    // Joins the sections' local boxes, so the extents of a sliced half can be checked without
    // walking its vertices.
    FBox Box;
    for (int32_t S = 0; S < Mesh.GetNumSections(); ++S)
    {
        Box += Mesh.GetProcMeshSection(S)->SectionLocalBox;
    }
    return Box;
}
} // namespace

TEST(ProceduralMesh, SectionsKeepTheirGeometryAndDropBadTriangles)
{
    // Each test in this file calls this first and so does not lean on another having run. Repeated
    // calls in one process must therefore be harmless.
    FWorldModule::Startup();
    UProceduralMeshComponent* Mesh = NewObject<UProceduralMeshComponent>(nullptr);
    // Filling section 2 of an empty mesh also creates 0 and 1 as empty sections, hence a count of
    // 3. Index 7 points past the three vertices, so the whole second triangle is dropped and 3 of
    // the 6 indices remain.
    Mesh->CreateMeshSection(2, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {0, 1, 2, 0, 1, 7}, {}, {}, {}, {}, false);
    EXPECT_EQ(Mesh->GetNumSections(), 3);
    const FProcMeshSection* Section = Mesh->GetProcMeshSection(2);
    ASSERT_NE(Section, nullptr);
    EXPECT_EQ(Section->ProcIndexBuffer.size(), 3u);
    EXPECT_TRUE(Section->SectionLocalBox.Equals(FBox(FVector(0, 0, 0), FVector(10, 10, 0))));
    EXPECT_EQ(Mesh->GetProcMeshSection(0)->ProcVertexBuffer.size(), 0u);
    Mesh->SetMeshSectionVisible(2, false);
    EXPECT_FALSE(Mesh->IsMeshSectionVisible(2));
    Mesh->ClearMeshSection(2);
    // Clearing empties the section but keeps its slot, so the sections after it would keep their
    // numbers. Only an index past the end gives null.
    EXPECT_TRUE(Mesh->GetProcMeshSection(2)->ProcVertexBuffer.empty());
    EXPECT_EQ(Mesh->GetProcMeshSection(9), nullptr);
}

TEST(ProceduralMesh, SliceSplitsIntoTwoCappedHalves)
{
    FWorldModule::Startup();
    UProceduralMeshComponent* Mesh = NewObject<UProceduralMeshComponent>(nullptr);
    MakeBox(*Mesh);
    UMaterial* Cap = NewObject<UMaterial>(nullptr);
    UProceduralMeshComponent* Other = nullptr;
    // The mesh passed in is cut in place and keeps the side the normal points to. The flag asks
    // for the rest as a second component, returned through Other.
    FProceduralMeshLibrary::SliceProceduralMesh(Mesh, FVector(0.0, 0.0, 10.0), FVector(0.0, 0.0, 1.0), true, Other,
                                                EProcMeshSliceCapOption::CreateNewSectionForCap, Cap);
    ASSERT_NE(Other, nullptr);
    // The kept half lies above the plane, the other below; each got a cap section with the cap material.
    const FBox Upper = SectionsBox(*Mesh);
    const FBox Lower = SectionsBox(*Other);
    EXPECT_NEAR(Upper.Min.Z, 10.0, 1e-6);
    EXPECT_NEAR(Upper.Max.Z, 50.0, 1e-6);
    EXPECT_NEAR(Lower.Min.Z, -50.0, 1e-6);
    EXPECT_NEAR(Lower.Max.Z, 10.0, 1e-6);
    // Section 0 is the cut box and section 1 the new cap, which is why the cap material is looked
    // up at 1.
    ASSERT_EQ(Mesh->GetNumSections(), 2);
    ASSERT_EQ(Other->GetNumSections(), 2);
    EXPECT_EQ(Mesh->GetMaterial(1), Cap);
    EXPECT_EQ(Other->GetMaterial(1), Cap);
    const FProcMeshSection* UpperCap = Mesh->GetProcMeshSection(1);
    ASSERT_FALSE(UpperCap->ProcIndexBuffer.empty());
    // The cap closes the cut: a 100 x 100 square facing down on the kept half.
    double Area = 0.0;
    // Written as T + 2 < size rather than T < size - 2, as the size is unsigned and would wrap
    // when small.
    for (size_t T = 0; T + 2 < UpperCap->ProcIndexBuffer.size(); T += 3)
    {
        const FVector& A = UpperCap->ProcVertexBuffer[UpperCap->ProcIndexBuffer[T]].Position;
        const FVector& B = UpperCap->ProcVertexBuffer[UpperCap->ProcIndexBuffer[T + 1]].Position;
        const FVector& C = UpperCap->ProcVertexBuffer[UpperCap->ProcIndexBuffer[T + 2]].Position;
        // The cross product points where the triangle faces and is twice its area long. The cut is
        // the underside of the kept half, so Z must be negative.
        const FVector N = (B - A) ^ (C - A);
        EXPECT_LT(N.Z, 0.0);
        Area += N.Size() * 0.5;
        EXPECT_NEAR(A.Z, 10.0, 1e-9);
    }
    // The areas must add up to the whole cut face. A gap would make the sum too small and
    // overlapping triangles would make it too large.
    EXPECT_NEAR(Area, 100.0 * 100.0, 1e-6);
    EXPECT_EQ(UpperCap->ProcVertexBuffer[0].Normal, FVector(0.0, 0.0, -1.0));
    // Hulls are cut too.
    ASSERT_EQ(Mesh->GetCollisionConvexMeshes().size(), 1u);
    for (const FVector& P : Mesh->GetCollisionConvexMeshes()[0])
    {
        EXPECT_GE(P.Z, 10.0 - 1e-9);
    }
    ASSERT_EQ(Other->GetCollisionConvexMeshes().size(), 1u);
}

TEST(ProceduralMesh, CollidesAsItsConvexHulls)
{
    FWorldModule::Startup();
    // Physics has to be running before the world is initialised, as the traces below need its
    // collision.
    FPhysicsModule::Startup();
    UWorld* World = NewObject<UWorld>();
    World->InitWorld(nullptr, FURL(), "");
    AActor* Actor = World->SpawnActor<AActor>();
    UProceduralMeshComponent* Mesh = NewObject<UProceduralMeshComponent>(Actor);
    Actor->SetRootComponent(Mesh);
    Mesh->SetCollisionProfileName("BlockAll");
    // Geometry and hull are in place before the component is registered below.
    MakeBox(*Mesh);
    Actor->AddInstanceComponent(Mesh);
    Mesh->RegisterComponent();
    // Cut along the plane z = -x: the lower half's hull has a sloping top, its bounds a flat one.
    UProceduralMeshComponent* Lower = nullptr;
    // The normal (1, 0, 1) through the origin keeps x + z >= 0 in Mesh; Lower receives the wedge
    // beneath, whose top follows z = -x.
    FProceduralMeshLibrary::SliceProceduralMesh(Mesh, FVector::ZeroVector, FVector(1.0, 0.0, 1.0), true, Lower,
                                                EProcMeshSliceCapOption::CreateNewSectionForCap, nullptr);
    ASSERT_NE(Lower, nullptr);
    // The upper half still sits on the wedge and would stop a trace from above first.
    Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    // Drops a vertical ray and returns the height it hits. A miss gives -1000, far from any
    // expected height, so it fails the comparison clearly.
    auto TopAt = [&](double X)
    {
        FHitResult Hit;
        return World->LineTraceSingleByChannel(Hit, FVector(X, 0.0, 200.0), FVector(X, 0.0, -200.0), ECC_Visibility)
                   ? Hit.ImpactPoint.Z
                   : -1000.0;
    };
    // On the slope z = -x the top is 25 at x = -25 and -25 at x = 25. The wedge's bounds reach up
    // to z = 50, so a collision box built from them would give 50 at both.
    EXPECT_NEAR(TopAt(-25.0), 25.0, 0.1);
    EXPECT_NEAR(TopAt(25.0), -25.0, 0.1);
    // Without hulls it is the box of its bounds again.
    Lower->ClearCollisionConvexMeshes();
    EXPECT_NEAR(TopAt(25.0), 50.0, 0.1);
    // The world is closed down before it is marked as garbage, and collection comes last.
    World->CleanupWorld(EEndPlayReason::Destroyed);
    World->MarkAsGarbage();
    CollectGarbage();
}

TEST(ProceduralMesh, SliceWithATiltedPlaneAndNoCap)
{
    FWorldModule::Startup();
    UProceduralMeshComponent* Mesh = NewObject<UProceduralMeshComponent>(nullptr);
    MakeBox(*Mesh);
    UProceduralMeshComponent* Other = nullptr;
    const FVector Normal = FVector(1.0, 1.0, 0.0).GetSafeNormal();
    // With the flag false the other half is thrown away, so Other stays null; without a cap no
    // second section appears.
    FProceduralMeshLibrary::SliceProceduralMesh(Mesh, FVector::ZeroVector, Normal, false, Other,
                                                EProcMeshSliceCapOption::NoCap, nullptr);
    EXPECT_EQ(Other, nullptr);
    ASSERT_EQ(Mesh->GetNumSections(), 1);
    for (const FProcMeshVertex& V : Mesh->GetProcMeshSection(0)->ProcVertexBuffer)
    {
        // The operator | is the dot product. The plane passes through the origin and Normal has
        // unit length, so this is the signed distance from the plane.
        EXPECT_GE(V.Position | Normal, -1e-6);
    }
}

TEST(ProceduralMesh, ZeroNormalChangesNothing)
{
    FWorldModule::Startup();
    UProceduralMeshComponent* Mesh = NewObject<UProceduralMeshComponent>(nullptr);
    MakeBox(*Mesh);
    const size_t Before = Mesh->GetProcMeshSection(0)->ProcIndexBuffer.size();
    UProceduralMeshComponent* Other = nullptr;
    // A zero normal describes no plane, so the call backs out before creating anything, even
    // though the other half was asked for.
    FProceduralMeshLibrary::SliceProceduralMesh(Mesh, FVector::ZeroVector, FVector::ZeroVector, true, Other,
                                                EProcMeshSliceCapOption::CreateNewSectionForCap, nullptr);
    EXPECT_EQ(Other, nullptr);
    EXPECT_EQ(Mesh->GetProcMeshSection(0)->ProcIndexBuffer.size(), Before);
}

TEST(ProceduralMesh, PlaneMissingTheMeshLeavesTheOtherHalfEmpty)
{
    FWorldModule::Startup();
    UProceduralMeshComponent* Mesh = NewObject<UProceduralMeshComponent>(nullptr);
    MakeBox(*Mesh);
    UProceduralMeshComponent* Other = nullptr;
    FProceduralMeshLibrary::SliceProceduralMesh(Mesh, FVector(0.0, 0.0, -80.0), FVector(0.0, 0.0, 1.0), true, Other,
                                                EProcMeshSliceCapOption::CreateNewSectionForCap, nullptr);
    // The box ends at z = -50, above the plane at -80, so all of it is kept. Other still exists
    // but has no sections, unlike the null result for a zero normal; a caller has to handle both.
    ASSERT_NE(Other, nullptr);
    EXPECT_EQ(Other->GetNumSections(), 0);
    EXPECT_EQ(Mesh->GetNumSections(), 1); // no cut, so no cap
}

namespace
{
// Root at the origin, "spine" 50 cm up, "head" 30 cm above the spine, each with one vertex.
USkeletalMesh* MakeSkeleton()
{
    USkeletalMesh* Mesh = NewObject<USkeletalMesh>(nullptr);
    FReferenceSkeleton& Skeleton = Mesh->GetRefSkeleton();
    Skeleton.AddBone(FName("root"), -1, FTransform::Identity);
    // Bone transforms are relative to the parent, while vertex positions are not. The head's 30 on
    // top of the spine's 50 gives 80, where the third vertex lies.
    Skeleton.AddBone(FName("spine"), 0, FTransform(FVector(0.0, 0.0, 50.0)));
    Skeleton.AddBone(FName("head"), 1, FTransform(FVector(0.0, 0.0, 30.0)));
    Mesh->Positions = {FVector3f(0.f, 0.f, 0.f), FVector3f(0.f, 0.f, 50.f), FVector3f(0.f, 0.f, 80.f)};
    Mesh->Normals = {FVector3f(1.f, 0.f, 0.f), FVector3f(1.f, 0.f, 0.f), FVector3f(1.f, 0.f, 0.f)};
    Mesh->UVs.resize(3);
    Mesh->SkinWeights.resize(3);
    for (uint16_t Bone = 0; Bone < 3; ++Bone)
    {
        // Vertex i follows bone i through its first influence; the weights are left as resize made
        // them.
        Mesh->SkinWeights[Bone].InfluenceBones[0] = Bone;
    }
    Mesh->Indices = {0, 1, 2};
    // Called last, once all the arrays are filled.
    Mesh->MarkDataChanged();
    return Mesh;
}
} // namespace

TEST(PoseableMesh, BonesSetByNameCarryTheirChildren)
{
    FWorldModule::Startup();
    UPoseableMeshComponent* Pose = NewObject<UPoseableMeshComponent>(nullptr);
    Pose->SetSkeletalMesh(MakeSkeleton());
    EXPECT_TRUE(
        Pose->GetBoneLocationByName(FName("head"), EBoneSpaces::ComponentSpace).Equals(FVector(0.0, 0.0, 80.0)));
    Pose->SetBoneLocationByName(FName("spine"), FVector(10.0, 0.0, 50.0), EBoneSpaces::ComponentSpace);
    // The spine moved 10 along X and the head kept its offset of 30 above it.
    EXPECT_TRUE(
        Pose->GetBoneLocationByName(FName("head"), EBoneSpaces::ComponentSpace).Equals(FVector(10.0, 0.0, 80.0)));
    // A quarter turn of the spine about X swings the head over to -Y.
    Pose->SetBoneRotationByName(FName("spine"), FRotator(0.0, 0.0, 90.0), EBoneSpaces::ComponentSpace);
    const FVector Head = Pose->GetBoneLocationByName(FName("head"), EBoneSpaces::ComponentSpace);
    // The head's offset of (0, 0, 30) turns into the Y axis: X stays at 10 and Z drops from 80 to
    // the spine's 50. The absolute value leaves the side open.
    EXPECT_NEAR(Head.X, 10.0, 1e-6);
    EXPECT_NEAR(std::abs(Head.Y), 30.0, 1e-6);
    EXPECT_NEAR(Head.Z, 50.0, 1e-6);
    Pose->ResetBoneTransformByName(FName("spine"));
    EXPECT_TRUE(
        Pose->GetBoneLocationByName(FName("head"), EBoneSpaces::ComponentSpace).Equals(FVector(0.0, 0.0, 80.0)));
    // Unknown bones change nothing and read as identity.
    Pose->SetBoneLocationByName(FName("tail"), FVector(1.0, 2.0, 3.0), EBoneSpaces::ComponentSpace);
    EXPECT_TRUE(Pose->GetBoneTransformByName(FName("tail"), EBoneSpaces::ComponentSpace).Equals(FTransform::Identity));
}

TEST(PoseableMesh, WorldSpaceBonesFollowTheComponent)
{
    FWorldModule::Startup();
    UPoseableMeshComponent* Pose = NewObject<UPoseableMeshComponent>(nullptr);
    Pose->SetSkeletalMesh(MakeSkeleton());
    Pose->SetWorldLocation(FVector(100.0, 0.0, 0.0));
    EXPECT_TRUE(Pose->GetBoneLocationByName(FName("spine"), EBoneSpaces::WorldSpace).Equals(FVector(100.0, 0.0, 50.0)));
    // Taking off the component's offset of (100, 0, 0) leaves (0, 20, 80) in component space.
    Pose->SetBoneLocationByName(FName("head"), FVector(100.0, 20.0, 80.0), EBoneSpaces::WorldSpace);
    EXPECT_TRUE(
        Pose->GetBoneLocationByName(FName("head"), EBoneSpaces::ComponentSpace).Equals(FVector(0.0, 20.0, 80.0)));
}

TEST(CpuSkinning, VerticesFollowTheirBones)
{
    FWorldModule::Startup();
    UPoseableMeshComponent* Pose = NewObject<UPoseableMeshComponent>(nullptr);
    Pose->SetSkeletalMesh(MakeSkeleton());
    Pose->SetBoneLocationByName(FName("spine"), FVector(0.0, 25.0, 50.0), EBoneSpaces::ComponentSpace);
    std::vector<FVector3f> Positions;
    std::vector<FVector3f> Normals;
    ASSERT_TRUE(FCpuSkinning::ComputeSkinnedPositions(*Pose, Positions, &Normals));
    ASSERT_EQ(Positions.size(), 3u);
    EXPECT_TRUE(Positions[0].ToDouble().Equals(FVector(0.0, 0.0, 0.0)));
    // Only the spine was moved, by 25 along Y. Its vertex and the head's move by that much, the
    // root's stays, and normals do not change under a pure shift.
    EXPECT_TRUE(Positions[1].ToDouble().Equals(FVector(0.0, 25.0, 50.0), 1e-4));
    EXPECT_TRUE(Positions[2].ToDouble().Equals(FVector(0.0, 25.0, 80.0), 1e-4));
    EXPECT_TRUE(Normals[2].ToDouble().Equals(FVector(1.0, 0.0, 0.0), 1e-5));
}

TEST(SkinnedMesh, HiddenBonesHideTheirBranchAndCollapseTheirSurface)
{
    FWorldModule::Startup();
    UPoseableMeshComponent* Pose = NewObject<UPoseableMeshComponent>(nullptr);
    Pose->SetSkeletalMesh(MakeSkeleton());
    using States = std::vector<uint8_t>;
    // One byte per bone, in the order the bones were added. The extra parentheses stop the macro
    // from splitting its arguments at the commas inside the braces.
    EXPECT_EQ(Pose->GetBoneVisibilityStates(), (States{BVS_Visible, BVS_Visible, BVS_Visible}));
    Pose->HideBoneByName("spine");
    // A bone hidden by name is told apart from one hidden through its parent, so that showing the
    // parent later can bring back only the latter.
    EXPECT_EQ(Pose->GetBoneVisibilityStates(), (States{BVS_Visible, BVS_ExplicitlyHidden, BVS_HiddenByParent}));
    EXPECT_TRUE(Pose->IsBoneHiddenByName("head"));
    EXPECT_FALSE(Pose->IsBoneHiddenByName("root"));
    EXPECT_FALSE(Pose->IsBoneHiddenByName("nose"));

    // The spine's and head's vertices collapse to the spine bone; the root's stays.
    Pose->SetBoneLocationByName(FName("spine"), FVector(0.0, 25.0, 50.0), EBoneSpaces::ComponentSpace);
    std::vector<FVector3f> Positions;
    std::vector<FVector3f> Normals;
    ASSERT_TRUE(FCpuSkinning::ComputeSkinnedPositions(*Pose, Positions, &Normals));
    EXPECT_TRUE(Positions[0].ToDouble().Equals(FVector(0.0, 0.0, 0.0)));
    EXPECT_TRUE(Positions[1].ToDouble().Equals(FVector(0.0, 25.0, 50.0), 1e-4));
    // Compared with wherever the head bone now is, not with a fixed point, so the surface and the
    // bone query must agree while the branch is hidden.
    const FVector Head = Pose->GetBoneLocation("head", EBoneSpaces::ComponentSpace);
    EXPECT_TRUE(Positions[2].ToDouble().Equals(Head, 1e-4));
    for (const FVector3f& N : Normals)
    {
        // A collapsed branch can leave a normal with no length, and normalising that would give
        // NaN.
        EXPECT_FALSE(std::isnan(N.X) || std::isnan(N.Y) || std::isnan(N.Z));
    }

    // Hiding the head too, then showing the spine: the head stays hidden by itself.
    Pose->HideBoneByName("head");
    Pose->UnHideBoneByName("spine");
    EXPECT_EQ(Pose->GetBoneVisibilityStates(), (States{BVS_Visible, BVS_Visible, BVS_ExplicitlyHidden}));
    Pose->UnHideBoneByName("root"); // not hidden: nothing
    Pose->UnHideBoneByName("head");
    EXPECT_EQ(Pose->GetBoneVisibilityStates(), (States{BVS_Visible, BVS_Visible, BVS_Visible}));

    // States played back whole; a list of the wrong length is ignored.
    Pose->SetBoneVisibilityStates({BVS_ExplicitlyHidden, BVS_HiddenByParent, BVS_HiddenByParent});
    EXPECT_TRUE(Pose->IsBoneHiddenByName("root"));
    // One state for three bones does not fit, so the earlier states stand and the root is still
    // hidden.
    Pose->SetBoneVisibilityStates({BVS_Visible});
    EXPECT_TRUE(Pose->IsBoneHiddenByName("root"));
    // A new mesh shows every bone.
    Pose->SetSkeletalMesh(MakeSkeleton());
    EXPECT_EQ(Pose->GetBoneVisibilityStates(), (States{BVS_Visible, BVS_Visible, BVS_Visible}));
}
