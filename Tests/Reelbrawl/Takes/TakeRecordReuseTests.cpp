// Take recording keeps what it found on each actor (its components' kinds and tracks) from frame to
// frame: what changes on an actor mid-take must still show in the take.
#include "TakeSceneWorld.h"

#include "SceneFlow/RBLGameMode.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTakeData.h"

#include "World/AssetRegistry.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"

#include <gtest/gtest.h>

class TakeRecordReuse : public FTakeSceneTest
{
protected:
    // Plays First up to but not including Last, so 0 to 10 followed by 10 to 20 makes twenty
    // frames with none repeated or skipped.
    void StepFrames(int First, int Last)
    {
        for (int Frame = First; Frame < Last; ++Frame)
        {
            StepScene(Frame);
        }
    }

    static UStaticMesh* Shape(const char* Path) { return FAssetRegistry::Find<UStaticMesh>(Path); }
};

TEST_F(TakeRecordReuse, AComponentAddedOrTakenAwayMidTakeStartsOrEndsItsTrack)
{
    OpenScene();
    GameMode()->StartTake();
    StepFrames(0, 10);
    // Created after ten recorded frames, so whatever the recorder kept about the actor from frames
    // 0 to 9 does not list it.
    UStaticMeshComponent* Extra = NewObject<UStaticMeshComponent>(Still);
    Extra->SetStaticMesh(Shape("/Engine/BasicShapes/Sphere.Sphere"));
    Extra->AttachToComponent(Still->GetRootComponent(), FAttachmentTransformRules::KeepRelativeTransform);
    // Placed before it is registered, so the first key, taken from frame 10 on, must already stand
    // 80 above the actor.
    Extra->SetRelativeLocation(FVector(0.0, 0.0, 80.0));
    Still->AddInstanceComponent(Extra);
    Extra->RegisterComponent();
    StepFrames(10, 20);
    const FRBLTakeTrack* Track = TrackOf(Extra);
    ASSERT_NE(Track, nullptr) << "the added component is recorded";
    ASSERT_FALSE(Track->Keys.empty());
    EXPECT_TRUE(Track->Keys.front().bVisible);
    EXPECT_FLOAT_EQ(Track->Keys.front().Transform.Translation.Z,
                    static_cast<float>(Still->GetActorLocation().Z + 80.0));
    ASSERT_NE(TrackOf(Still->Mesh), nullptr) << "the actor's first component keeps its track";

    Extra->DestroyComponent();
    StepFrames(20, 25);
    // Looked up again instead of reusing the old pointer, since the five frames in between can add
    // keys. The destroyed component must still lead to its track.
    Track = TrackOf(Extra);
    ASSERT_NE(Track, nullptr);
    EXPECT_FALSE(Track->Keys.back().bVisible) << "its track ends when it goes";
}

TEST_F(TakeRecordReuse, AnAssetChangedBackAndForthStartsATrackEachTime)
{
    OpenScene();
    GameMode()->StartTake();
    UStaticMesh* Cube = Still->Mesh->GetStaticMesh();
    UStaticMesh* Sphere = Shape("/Engine/BasicShapes/Sphere.Sphere");
    ASSERT_NE(Sphere, nullptr);
    StepFrames(0, 5);
    Still->Mesh->SetStaticMesh(Sphere);
    StepFrames(5, 10);
    Still->Mesh->SetStaticMesh(Cube);
    StepFrames(10, 15);
    // The first and third tracks share both component and asset. A move made now shows which of
    // them is live, because its key has to land in the third.
    Still->Mesh->SetWorldLocation(Still->GetActorLocation() + FVector(0.0, 40.0, 0.0));
    StepFrames(15, 20);

    // The second argument counts this component's tracks in the order they began: cube from frame
    // 0, sphere from 5, cube again from 10.
    const FRBLTakeTrack* Tracks[] = {TrackOf(Still->Mesh, 0), TrackOf(Still->Mesh, 1), TrackOf(Still->Mesh, 2)};
    const UStaticMesh* Assets[] = {Cube, Sphere, Cube};
    for (int Index = 0; Index < 3; ++Index)
    {
        ASSERT_NE(Tracks[Index], nullptr) << Index;
        EXPECT_EQ(Tracks[Index]->Asset, Assets[Index]) << Index;
    }
    EXPECT_FALSE(Tracks[0]->Keys.back().bVisible) << "the first cube's track ended";
    EXPECT_FALSE(Tracks[1]->Keys.back().bVisible) << "the sphere's track ended";
    EXPECT_TRUE(Tracks[2]->Keys.back().bVisible);
    EXPECT_GE(Tracks[2]->Keys.size(), 2u) << "the move after the change back goes to the newest track";
    EXPECT_EQ(TrackOf(Still->Mesh, 3), nullptr);
}
