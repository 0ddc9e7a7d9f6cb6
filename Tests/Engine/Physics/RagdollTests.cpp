#include "PhysicsTestWorld.h"

#include "Physics/PhysicsAsset.h"
#include "Physics/ProceduralHumanoid.h"

#include "World/AssetRegistry.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
USkeletalMesh* Stunt()
{
    FWorldModule::Startup();
    FPhysicsModule::Startup();
    return TestHumanoid();
}

// A humanoid standing at Location, turned like the cast's bodies (yaw -90: facing +X).
USkeletalMeshComponent* SpawnHuman(FPhysicsTestWorld& W, const FVector& Location)
{
    USkeletalMesh* Mesh = Stunt();
    return W.Spawn<USkeletalMeshComponent>(FTransform(FRotator(0.0, -90.0, 0.0), Location),
                                           [&](USkeletalMeshComponent& C)
                                           {
                                               C.SetSkeletalMesh(Mesh);
                                               C.SetCollisionProfileName("Ragdoll");
                                           });
}
} // namespace

TEST(Humanoid, RegisteredUnderGivenPathsWithTheReferencePose)
{
    Stunt();
    // Two meshes naming one physics asset share it; each is its own mesh.
    ASSERT_TRUE(FPhysicsModule::RegisterHumanoidMesh("/Game/Test/Crew/SK_A", "/Game/Test/Crew/PA_Crew"));
    ASSERT_TRUE(FPhysicsModule::RegisterHumanoidMesh("/Game/Test/Crew/SK_B.SK_B", "/Game/Test/Crew/PA_Crew.PA_Crew"));
    USkeletalMesh* A = FAssetRegistry::Find<USkeletalMesh>("/Game/Test/Crew/SK_A.SK_A");
    USkeletalMesh* B = FAssetRegistry::Find<USkeletalMesh>("/Game/Test/Crew/SK_B");
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    EXPECT_NE(A, B);
    ASSERT_NE(A->GetPhysicsAsset(), nullptr);
    EXPECT_EQ(A->GetPhysicsAsset(), B->GetPhysicsAsset());
    EXPECT_EQ(FAssetRegistry::Find<UPhysicsAsset>("/Game/Test/Crew/PA_Crew"), A->GetPhysicsAsset());
    EXPECT_NE(A->FindSocket("hand_r"), nullptr);
    EXPECT_NE(A->FindSocket("head"), nullptr);
    EXPECT_FALSE(FPhysicsModule::RegisterHumanoidMesh("/Game/Test/../SK_C", "/Game/Test/PA_C"));
    EXPECT_FALSE(FPhysicsModule::RegisterHumanoidMesh("/Game/Test/SK_C", "Test/PA_C"));
    EXPECT_FALSE(FPhysicsModule::RegisterHumanoidMesh("/Game/Test/SK_C", "/Game/Test/SK_C"));

    const USkeletalMesh* Mesh = Stunt();
    const FReferenceSkeleton& Skeleton = Mesh->GetRefSkeleton();
    const std::vector<FTransform> Pose = Skeleton.ComputeComponentSpaceRefPose();
    auto At = [&](const char* Bone)
    {
        const int32_t Index = Skeleton.FindBoneIndex(Bone);
        EXPECT_GE(Index, 0) << Bone;
        return Index >= 0 ? Pose[Index].GetLocation() : FVector::ZeroVector;
    };
    for (const char* Bone :
         {"pelvis",      "spine_01",    "spine_02",   "spine_03",   "neck_01",    "head",    "clavicle_l",
          "clavicle_r",  "upperarm_l",  "upperarm_r", "lowerarm_l", "lowerarm_r", "hand_l",  "hand_r",
          "middle_01_l", "middle_01_r", "index_01_l", "thumb_03_r", "thigh_l",    "thigh_r", "calf_l",
          "calf_r",      "foot_l",      "foot_r",     "ball_l",     "ball_r"})
    {
        At(Bone);
    }
    // The heights other code measures from the reference pose.
    EXPECT_DOUBLE_EQ(At("pelvis").Z, 97.0);
    EXPECT_DOUBLE_EQ(At("head").Z, 156.0);
    EXPECT_DOUBLE_EQ(At("foot_l").Z, 13.0);
    EXPECT_DOUBLE_EQ(At("thigh_l").X - At("thigh_r").X, 18.0);
    EXPECT_GT(At("thigh_l").X, 0.0); // the figure's left at +X
    // 180 cm tall: the top of the mesh.
    EXPECT_NEAR(Mesh->GetImportedBounds().Max.Z, FProceduralHumanoid::Height, 0.5);

    const UPhysicsAsset* Asset = Mesh->GetPhysicsAsset();
    EXPECT_EQ(Asset->Bodies.size(), 18u);
    EXPECT_EQ(Asset->Constraints.size(), 17u);
    float Mass = 0.f;
    for (const FPhysicsAssetBody& B : Asset->Bodies)
    {
        Mass += B.MassKg;
    }
    EXPECT_NEAR(Mass, 81.5f, 0.01f);
    EXPECT_GE(Asset->FindBodyIndex("head"), 0);
    EXPECT_EQ(Asset->FindBodyIndex("ball_l"), -1);
}

TEST(Ragdoll, TracesAndSweepsReportTheBoneHit)
{
    FPhysicsTestWorld W;
    USkeletalMeshComponent* Body = SpawnHuman(W, {0, 0, 0});
    IPhysicsScene& Scene = W.Scene();
    struct FCase
    {
        FVector Start;
        FVector End;
        float Radius;
        const char* Bone;
    };
    // The figure faces +X: its left side is -Y.
    const FCase Cases[] = {
        {{-100, 0, 172}, {100, 0, 172}, 0.f, "head"},     {{-100, 0, 140}, {100, 0, 140}, 0.f, "spine_03"},
        {{-100, 0, 97}, {100, 0, 97}, 0.f, "pelvis"},     {{-100, -9, 70}, {100, -9, 70}, 0.f, "thigh_l"},
        {{-100, 9, 30}, {100, 9, 30}, 0.f, "calf_r"},     {{100, 0, 165}, {-100, 0, 165}, 4.f, "head"},
        {{100, 0, 112}, {-100, 0, 112}, 3.f, "spine_01"}, {{0, -100, 110}, {0, 100, 110}, 3.f, "lowerarm_l"},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.Bone);
        FHitResult Hit;
        const FCollisionShape Shape = C.Radius > 0.f ? FCollisionShape::MakeSphere(C.Radius) : FCollisionShape();
        ASSERT_TRUE(Scene.SweepSingleByChannel(Hit, C.Start, C.End, FQuat::Identity, ECC_Visibility, Shape));
        EXPECT_EQ(Hit.BoneName, FName(C.Bone));
        EXPECT_EQ(Hit.GetComponent(), Body);
        EXPECT_EQ(Scene.GetBodyBoneName(Scene.FindBody(Body, Hit.BoneName)), Hit.BoneName);
    }
    EXPECT_FALSE(Scene.FindBody(Body, "ball_l").IsValid());
}

TEST(Ragdoll, DroppedOnAFloorComesToRest)
{
    FPhysicsTestWorld W;
    W.SpawnBox({0, 0, -50}, {1000, 1000, 50});
    USkeletalMeshComponent* Body = SpawnHuman(W, {0, 0, 60});
    Body->SetSimulatePhysics(true);
    IPhysicsScene& Scene = W.Scene();
    EXPECT_FALSE(Body->IsAtRest());
    int Frames = 0;
    while (!Body->IsAtRest() && Frames < 60 * 15)
    {
        Scene.Step(1.f / 60.f);
        ++Frames;
    }
    EXPECT_TRUE(Body->IsAtRest());
    EXPECT_GT(Frames, 30); // it fell first
    // On the floor, and the pose read back from the bodies.
    const FVector Pelvis = Body->GetBoneLocation("pelvis");
    EXPECT_LT(Pelvis.Z, 30.0);
    EXPECT_GT(Pelvis.Z, 0.0);
    const FTransform PelvisBody = Scene.GetBodyTransform(Scene.FindBody(Body, "pelvis"));
    EXPECT_TRUE(Pelvis.Equals(PelvisBody.GetLocation(), 0.01));
    for (const char* Bone : {"head", "hand_l", "foot_r", "middle_01_r"})
    {
        EXPECT_GT(Body->GetBoneLocation(Bone).Z, -1.0) << Bone;
        EXPECT_LT(Body->GetBoneLocation(Bone).Z, 40.0) << Bone;
    }
    // Joints hold the figure together: the head stays within reach of the neck.
    EXPECT_LT((Body->GetBoneLocation("head") - Body->GetBoneLocation("neck_01")).Size(), 12.0);
}

TEST(Ragdoll, HeldBodyStaysKinematicWhileTheRestHangs)
{
    FPhysicsTestWorld W;
    USkeletalMeshComponent* Body = SpawnHuman(W, {0, 0, 0});
    IPhysicsScene& Scene = W.Scene();
    Body->SetSimulatePhysics(true);
    const FPhysicsBodyHandle Grip = Scene.FindBody(Body, "spine_03");
    Scene.SetSimulatePhysics(Grip, false);
    Scene.SetPhysicsBlendWeight(Grip, 1.f);
    // Lift the held body 60 cm every frame for a second, as a hand would.
    const FVector Start = Scene.GetBodyTransform(Grip).GetLocation();
    for (int F = 1; F <= 60; ++F)
    {
        FTransform T = Scene.GetBodyTransform(Grip);
        T.SetLocation(Start + FVector(0, 0, F * 1.0));
        Scene.SetBodyTransform(Grip, T);
        Scene.Step(1.f / 60.f);
    }
    EXPECT_FALSE(Scene.IsSimulatingPhysics(Grip));
    EXPECT_TRUE(Scene.IsSimulatingPhysics(Scene.FindBody(Body, "pelvis")));
    EXPECT_NEAR(Body->GetBoneLocation("spine_03").Z, Start.Z + 60.0, 0.01);
    // The legs hang from the held chest, below it and within the figure's size.
    const double Foot = Body->GetBoneLocation("foot_l").Z;
    EXPECT_LT(Foot, Start.Z + 60.0 - 80.0);
    EXPECT_GT(Foot, Start.Z + 60.0 - 150.0);
}

TEST(Ragdoll, SimulateBelowABoneAndBlendWeight)
{
    FPhysicsTestWorld W;
    USkeletalMeshComponent* Body = SpawnHuman(W, {0, 0, 0});
    IPhysicsScene& Scene = W.Scene();
    const FVector HandBefore = Body->GetBoneLocation("hand_r");
    const FVector HeadBefore = Body->GetBoneLocation("head");
    Body->SetAllBodiesBelowSimulatePhysics("upperarm_r", true);
    Body->SetAllBodiesBelowPhysicsBlendWeight("upperarm_r", 1.f);
    EXPECT_TRUE(Scene.IsSimulatingPhysics(Scene.FindBody(Body, "lowerarm_r")));
    EXPECT_FALSE(Scene.IsSimulatingPhysics(Scene.FindBody(Body, "upperarm_l")));
    EXPECT_FALSE(Scene.IsSimulatingPhysics(Scene.FindBody(Body, "spine_03")));
    W.Step(60);
    // The limp arm swings down to hang; the rest of the body stays posed.
    EXPECT_LT(Body->GetBoneLocation("hand_r").Z, HandBefore.Z - 5.0);
    EXPECT_TRUE(Body->GetBoneLocation("head").Equals(HeadBefore, 0.01));
    // With blending on and a weight of 0 the pose goes back to the animation's.
    Body->bBlendPhysics = true;
    Body->SetAllBodiesBelowPhysicsBlendWeight("upperarm_r", 0.f);
    Body->ResetToRefPose();
    W.Step(1);
    EXPECT_TRUE(Body->GetBoneLocation("hand_r").Equals(HandBefore, 0.01));
}

TEST(Ragdoll, TeleportMovesTheWholeRagdollRigidly)
{
    FPhysicsTestWorld W;
    USkeletalMeshComponent* Body = SpawnHuman(W, {0, 0, 500});
    IPhysicsScene& Scene = W.Scene();
    Body->SetSimulatePhysics(true);
    W.Step(10);
    const FVector Pelvis = Scene.GetBodyTransform(Scene.FindBody(Body, "pelvis")).GetLocation();
    const FVector Head = Scene.GetBodyTransform(Scene.FindBody(Body, "head")).GetLocation();
    const FVector Velocity = Scene.GetLinearVelocity(Scene.FindBody(Body, "pelvis"));
    FTransform Target = Body->GetComponentTransform();
    Target.AddToTranslation({1000, 0, 0});
    Body->TeleportAllBodies(Target);
    const FVector PelvisAfter = Scene.GetBodyTransform(Scene.FindBody(Body, "pelvis")).GetLocation();
    const FVector HeadAfter = Scene.GetBodyTransform(Scene.FindBody(Body, "head")).GetLocation();
    EXPECT_TRUE((PelvisAfter - Pelvis).Equals({1000, 0, 0}, 0.05));
    EXPECT_TRUE((HeadAfter - Head).Equals({1000, 0, 0}, 0.05));
    EXPECT_TRUE(Scene.GetLinearVelocity(Scene.FindBody(Body, "pelvis")).Equals(Velocity, 0.01));
}

TEST(Ragdoll, SameStartGivesTheSameFallBitForBit)
{
    auto Fall = []
    {
        FPhysicsTestWorld W;
        W.SpawnBox({0, 0, -50}, {1000, 1000, 50});
        USkeletalMeshComponent* Body = SpawnHuman(W, {0, 0, 80});
        Body->SetSimulatePhysics(true);
        W.Scene().AddImpulse(W.Scene().FindBody(Body, "head"), {300, 120, 0}, true);
        W.Step(120, 1.f / 90.f);
        return Body->GetComponentSpaceTransforms();
    };
    const std::vector<FTransform> A = Fall();
    const std::vector<FTransform> B = Fall();
    ASSERT_EQ(A.size(), B.size());
    for (std::size_t I = 0; I < A.size(); ++I)
    {
        EXPECT_TRUE(A[I].Equals(B[I], 0.0)) << I;
    }
}

TEST(Ragdoll, JointsBendTheWayAHumanBends)
{
    struct FCase
    {
        const char* Limb; // simulated from here down; the rest stays posed
        const char* Tip;  // the bone whose motion is measured
        double Forward;   // most the tip may reach forward (cm) ...
        double Back;      // ... and back, after a push each way
        bool bForwardFar; // which way it must reach far
    };
    // Elbows flex forward, knees back; a hip swings forward far more than back.
    const FCase Cases[] = {
        {"lowerarm_l", "hand_l", 15.0, 6.0, true}, {"lowerarm_r", "hand_r", 15.0, 6.0, true},
        {"calf_l", "foot_l", 5.0, 15.0, false},    {"calf_r", "foot_r", 5.0, 15.0, false},
        {"thigh_l", "calf_l", 25.0, 18.0, true},   {"thigh_r", "calf_r", 25.0, 18.0, true},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.Limb);
        double Reach[2] = {0.0, 0.0}; // forward after the forward push, back after the back push
        for (int Way = 0; Way < 2; ++Way)
        {
            FPhysicsTestWorld W;
            W.Scene().SetGravityZ(0.f);
            USkeletalMeshComponent* Body = SpawnHuman(W, {0, 0, 0}); // faces +X
            const double Start = Body->GetBoneLocation(C.Tip).X;
            Body->SetAllBodiesBelowSimulatePhysics(C.Limb, true);
            Body->SetAllBodiesBelowPhysicsBlendWeight(C.Limb, 1.f);
            const double Sign = Way == 0 ? 1.0 : -1.0;
            W.Scene().AddImpulse(W.Scene().FindBody(Body, C.Tip), FVector(300.0 * Sign, 0, 0), true);
            for (int F = 0; F < 120; ++F)
            {
                W.Step(1);
                Reach[Way] = std::max(Reach[Way], (Body->GetBoneLocation(C.Tip).X - Start) * Sign);
            }
        }
        if (C.bForwardFar)
        {
            EXPECT_GT(Reach[0], C.Forward);
            EXPECT_LT(Reach[1], C.Back);
        }
        else
        {
            EXPECT_LT(Reach[0], C.Forward);
            EXPECT_GT(Reach[1], C.Back);
        }
    }
}

// Thrown hard against a wall, spinning: the joints stretch a little in the impact but the figure stays
// whole, elbows and knees stay hinges (however far they are forced, they do not twist round), and it
// comes to rest on the floor, joints together, without sinking into it.
TEST(Ragdoll, ThrownAgainstAWallStaysWhole)
{
    FPhysicsTestWorld W;
    W.SpawnBox({0, 0, -50}, {2000, 2000, 50});
    W.SpawnBox({400, 0, 150}, {20, 600, 150});
    USkeletalMeshComponent* Body = SpawnHuman(W, {0, 0, 0});
    IPhysicsScene& Scene = W.Scene();
    Body->SetSimulatePhysics(true);
    std::vector<FPhysicsBodyHandle> Bodies;
    Scene.GetBodies(Body, Bodies);
    for (FPhysicsBodyHandle B : Bodies)
    {
        Scene.AddImpulse(B, {1200, 0, 200}, true);
    }
    Scene.AddImpulse(Scene.FindBody(Body, "head"), {0, 600, 300}, true);
    Scene.AddImpulse(Scene.FindBody(Body, "foot_l"), {0, -600, -300}, true);

    const UPhysicsAsset* Asset = Body->GetPhysicsAsset();
    const FReferenceSkeleton& Skeleton = Body->GetSkeletalMeshAsset()->GetRefSkeleton();
    const std::vector<FTransform> Ref = Skeleton.ComputeComponentSpaceRefPose();
    // Each joint's two frames in world space, from its child's and its parent's body.
    auto Frames = [&](const FPhysicsAssetConstraint& C, FTransform& OutParent, FTransform& OutChild)
    {
        const FTransform InParent = (C.FrameInChild * Ref[Skeleton.FindBoneIndex(C.ChildBone)])
                                        .GetRelativeTransform(Ref[Skeleton.FindBoneIndex(C.ParentBone)]);
        OutParent = InParent * Scene.GetBodyTransform(Scene.FindBody(Body, C.ParentBone));
        OutChild = C.FrameInChild * Scene.GetBodyTransform(Scene.FindBody(Body, C.ChildBone));
    };
    double WorstGap = 0.0;
    double WorstHinge = 0.0; // degrees between a hinge's two axes
    for (int F = 0; F < 600; ++F)
    {
        W.Step(1, 1.f / 90.f);
        for (const FPhysicsAssetConstraint& C : Asset->Constraints)
        {
            FTransform P, Ch;
            Frames(C, P, Ch);
            WorstGap = std::max(WorstGap, (P.GetLocation() - Ch.GetLocation()).Size());
            if (C.AngularLower.X == C.AngularUpper.X && C.AngularLower.Y == C.AngularUpper.Y)
            {
                const double Dot = P.GetRotation().GetAxisZ() | Ch.GetRotation().GetAxisZ();
                WorstHinge = std::max(WorstHinge, FMath::RadiansToDegrees(std::acos(FMath::Clamp(Dot, -1.0, 1.0))));
            }
        }
    }
    EXPECT_LT(WorstGap, 10.0);
    EXPECT_LT(WorstHinge, 60.0);
    EXPECT_TRUE(Body->IsAtRest());
    double RestGap = 0.0;
    for (const FPhysicsAssetConstraint& C : Asset->Constraints)
    {
        FTransform P, Ch;
        Frames(C, P, Ch);
        RestGap = std::max(RestGap, (P.GetLocation() - Ch.GetLocation()).Size());
    }
    EXPECT_LT(RestGap, 1.0);
    // The lowest point of each capsule, from the asset's shape and the body's place.
    for (const FPhysicsAssetBody& A : Asset->Bodies)
    {
        const FKSphylElem& Capsule = A.AggGeom.SphylElems[0];
        const FTransform Place = Scene.GetBodyTransform(Scene.FindBody(Body, A.BoneName));
        const FVector Center = Place.TransformPosition(Capsule.Center);
        const FVector Axis = Place.GetRotation() * FQuat(Capsule.Rotation) * FVector(0.0, 0.0, 1.0);
        const double Lowest = Center.Z - std::fabs(Axis.Z) * Capsule.Length * 0.5 - Capsule.Radius;
        EXPECT_GT(Lowest, -1.0) << A.BoneName.ToString();
    }
}

// Fallen figures kept awake, as the time subsystem keeps its bodies, lie still: once down they do not
// creep over the floor.
TEST(Ragdoll, KeptAwakeOnTheFloorTheyLieStill)
{
    FPhysicsTestWorld W;
    W.SpawnBox({0, 0, -50}, {2000, 2000, 50});
    IPhysicsScene& Scene = W.Scene();
    std::vector<FPhysicsBodyHandle> Bodies;
    for (int I = 0; I < 6; ++I)
    {
        USkeletalMeshComponent* Body = SpawnHuman(W, {300.0 * I, 0, 30});
        Body->SetSimulatePhysics(true);
        // Each falls its own way.
        Scene.AddImpulse(Scene.FindBody(Body, I % 2 ? "spine_03" : "thigh_l"), {60.0 * (I - 2), 40.0 * (3 - I), 0},
                         true);
        std::vector<FPhysicsBodyHandle> Own;
        Scene.GetBodies(Body, Own);
        Bodies.insert(Bodies.end(), Own.begin(), Own.end());
    }
    auto StepAwake = [&](int Frames)
    {
        for (int F = 0; F < Frames; ++F)
        {
            for (FPhysicsBodyHandle B : Bodies)
            {
                Scene.WakeBody(B);
            }
            W.Step(1);
        }
    };
    StepAwake(600);
    std::vector<FVector> Before;
    for (FPhysicsBodyHandle B : Bodies)
    {
        Before.push_back(Scene.GetBodyTransform(B).GetLocation());
    }
    StepAwake(300);
    double Total = 0.0;
    int Far = 0;
    for (std::size_t I = 0; I < Bodies.size(); ++I)
    {
        EXPECT_TRUE(Scene.IsBodyAwake(Bodies[I]));
        const double Moved = (Scene.GetBodyTransform(Bodies[I]).GetLocation() - Before[I]).Size();
        Total += Moved;
        Far += Moved > 2.0 ? 1 : 0;
    }
    // Ten seconds after the fall, over the next five: under a centimetre on average, few bodies more
    // than 2 cm (friction along the sliding direction only let them creep several times as far).
    EXPECT_LT(Total / static_cast<double>(Bodies.size()), 1.0);
    EXPECT_LE(Far, static_cast<int>(Bodies.size()) / 6);
}

// The physics step's two passes over a figure: before it, bodies that do not simulate are put where
// the pose has their bones; after it, the component follows its root body, so the root bone keeps its
// reference place in the component while the figure falls.
TEST(Ragdoll, KinematicBodiesFollowThePoseAndAFallingFigureCarriesItsComponent)
{
    FPhysicsTestWorld W;
    W.SpawnBox({0, 0, -50}, {2000, 2000, 50});
    IPhysicsScene& Scene = W.Scene();

    USkeletalMeshComponent* Posed = SpawnHuman(W, {0, -300, 0});
    const FReferenceSkeleton& Skeleton = Posed->GetSkeletalMeshAsset()->GetRefSkeleton();
    const int32_t Head = Skeleton.FindBoneIndex("head");
    std::vector<FTransform> Pose = Posed->GetComponentSpaceTransforms();
    Pose[Head].SetLocation(Pose[Head].GetLocation() + FVector(0.0, 20.0, -15.0));
    Posed->SetComponentSpaceTransforms(Pose);
    W.Step(1);
    const FTransform HeadBody = Scene.GetBodyTransform(Scene.FindBody(Posed, "head"));
    EXPECT_LT((HeadBody.GetLocation() - Posed->GetBoneTransform(Head).GetLocation()).Size(), 1e-3)
        << "the kinematic head body follows the posed bone";

    USkeletalMeshComponent* Falling = SpawnHuman(W, {0, 300, 120});
    Falling->SetSimulatePhysics(true);
    const int32_t Root = Skeleton.FindBoneIndex("pelvis");
    const FVector RootRef = Skeleton.ComputeComponentSpaceRefPose()[Root].GetLocation();
    const FVector Start = Falling->GetComponentLocation();
    W.Step(45);
    EXPECT_LT(Falling->GetComponentLocation().Z, Start.Z - 40.0) << "the component came down with the body";
    EXPECT_LT((Falling->GetComponentSpaceTransforms()[Root].GetLocation() - RootRef).Size(), 1e-3);
}

// The step keeps the list of components it syncs between steps. A figure without collision, made
// after that list (its bodies never enter the world), still has its bodies put on its posed bones.
TEST(Ragdoll, AFigureWithoutCollisionMadeLaterFollowsItsPose)
{
    FPhysicsTestWorld W;
    W.SpawnBox({0, 0, -50}, {2000, 2000, 50});
    W.Step(2);
    USkeletalMesh* Mesh = Stunt();
    USkeletalMeshComponent* Posed = W.Spawn<USkeletalMeshComponent>(FTransform(FVector(0, 0, 0)),
                                                                    [&](USkeletalMeshComponent& C)
                                                                    {
                                                                        C.SetSkeletalMesh(Mesh);
                                                                        C.SetCollisionProfileName("NoCollision");
                                                                    });
    const int32_t Head = Mesh->GetRefSkeleton().FindBoneIndex("head");
    std::vector<FTransform> Pose = Posed->GetComponentSpaceTransforms();
    Pose[Head].SetLocation(Pose[Head].GetLocation() + FVector(0.0, 20.0, -15.0));
    Posed->SetComponentSpaceTransforms(Pose);
    W.Step(1);
    const FPhysicsBodyHandle Body = W.Scene().FindBody(Posed, "head");
    ASSERT_TRUE(Body.IsValid());
    EXPECT_LT((W.Scene().GetBodyTransform(Body).GetLocation() - Posed->GetBoneTransform(Head).GetLocation()).Size(),
              1e-3);
}
