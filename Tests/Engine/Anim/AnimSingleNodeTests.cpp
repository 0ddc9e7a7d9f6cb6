/*
 * Plays one short clip on a two-bone skeletal mesh and checks where the second bone ends up after
 * each hand-made tick. The mesh supplies the reference pose and the clip supplies offsets from it,
 * so the expected X values are 10 plus the clip's interpolated offset. Mesh, clip and expectations
 * therefore have to be changed together.
 */
#include "Anim/AnimSequence.h"
#include "Anim/AnimSingleNodeInstance.h"

#include "Support/GameTestWorld.h"

#include "World/Actor.h"
#include "World/MapData.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"

#include <gtest/gtest.h>

namespace
{
// A gun-like mesh: a root and a slide 10 cm ahead of it.
USkeletalMesh* MakeMesh()
{
    USkeletalMesh* Mesh = NewObject<USkeletalMesh>();
    // The second argument is the parent's index, so the root has to be added first for the slide
    // to name it as 0.
    Mesh->GetRefSkeleton().AddBone(FName("root"), -1, FTransform::Identity);
    Mesh->GetRefSkeleton().AddBone(FName("slide"), 0, FTransform(FVector(10.0, 0.0, 0.0)));
    return Mesh;
}

// The slide kicks 4 cm back at 0.05 s and is home again at 0.2 s.
UAnimSequence* MakeKick()
{
    UAnimSequence* Clip = NewObject<UAnimSequence>();
    Clip->SetPlayLength(0.2f);
    Clip->AddKey(FName("slide"), 0.f, FRotator(0.0, 0.0, 0.0), FVector::ZeroVector);
    Clip->AddKey(FName("slide"), 0.05f, FRotator(0.0, 0.0, 0.0), FVector(-4.0, 0.0, 0.0));
    Clip->AddKey(FName("slide"), 0.2f, FRotator(0.0, 0.0, 0.0), FVector::ZeroVector);
    return Clip;
}

// Index 1 is the slide because it was added second. The root is at identity, so this equals the
// slide's own X.
double SlideX(const USkeletalMeshComponent& Mesh)
{
    return Mesh.GetComponentSpaceTransforms()[1].GetLocation().X;
}
} // namespace

TEST(AnimSingleNode, APlayedClipPosesTheMeshOnceThenHoldsItsLastPose)
{
    FGameTestWorld Game;
    FMapData Map;
    Map.PackagePath = "/Game/Test/L_Anim";
    ASSERT_TRUE(Game.OpenMap(Map));
    AActor* Actor = Game.GetWorld()->SpawnActor<AActor>();
    USkeletalMeshComponent* Mesh = NewObject<USkeletalMeshComponent>(Actor);
    Actor->SetRootComponent(Mesh);
    Mesh->RegisterComponent();
    Mesh->SetSkeletalMesh(MakeMesh());

    UAnimSequence* Clip = MakeKick();
    UAnimSingleNodeInstance::PlayAnimation(*Mesh, Clip, false);
    UAnimSingleNodeInstance* Single = UAnimSingleNodeInstance::Get(*Mesh);
    ASSERT_NE(Single, nullptr);
    EXPECT_EQ(Single->GetAnimationAsset(), Clip);

    Mesh->TickComponent(0.05f, LEVELTICK_All, nullptr);
    EXPECT_NEAR(SlideX(*Mesh), 6.0, 1e-6);
    // Total time is 0.125 s, halfway between the keys at 0.05 and 0.2, so the offset is -2 and X
    // is 8.
    Mesh->TickComponent(0.075f, LEVELTICK_All, nullptr);
    EXPECT_NEAR(SlideX(*Mesh), 8.0, 1e-6);
    // Runs far past the 0.2 s length; without looping, the last key holds.
    Mesh->TickComponent(1.f, LEVELTICK_All, nullptr);
    EXPECT_NEAR(SlideX(*Mesh), 10.0, 1e-6);
    EXPECT_FALSE(Single->IsPlaying());

    // Played again it starts over from the kick.
    UAnimSingleNodeInstance::PlayAnimation(*Mesh, Clip, false);
    // Playing again reuses the existing instance, so pointers to it stay good across replays on
    // the same mesh.
    EXPECT_EQ(UAnimSingleNodeInstance::Get(*Mesh), Single);
    Mesh->TickComponent(0.05f, LEVELTICK_All, nullptr);
    EXPECT_NEAR(SlideX(*Mesh), 6.0, 1e-6);

    // A new mesh starts without a clip, in its reference pose.
    Mesh->SetSkeletalMesh(MakeMesh());
    Mesh->TickComponent(0.01f, LEVELTICK_All, nullptr);
    ASSERT_NE(UAnimSingleNodeInstance::Get(*Mesh), nullptr);
    EXPECT_EQ(UAnimSingleNodeInstance::Get(*Mesh)->GetAnimationAsset(), nullptr);
    EXPECT_NEAR(SlideX(*Mesh), 10.0, 1e-6);
}
