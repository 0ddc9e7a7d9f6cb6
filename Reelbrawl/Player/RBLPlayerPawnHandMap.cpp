/*
 * Derives from a hand mesh's reference pose the data that lets the same mesh serve as a controller
 * hand and as a tracked one. The bones are laid out in mesh space, the hand is measured from its
 * wrist and knuckles, and the finger bones are listed; from these come the mesh's place on the
 * controller and the finger rotations of three fixed poses. UpdateHandTracking reads the reference
 * data to turn the same bones after live joints, and SetTrackedHandMode goes back to the rest
 * transform, so the map has to be built before a tracked hand can fit its mesh.
 */
#include "Player/RBLPlayerPawn.h"

#include "Player/RBLHandTrackingRules.h"

#include "Render/PoseableMeshComponent.h"

#include "World/SkeletalMesh.h"

#include "Core/Matrix.h"

#include <string>
#include <vector>

namespace
{
// One mapped finger bone: the bone, the bone its reference direction points to, the tracked
// keypoints whose direction it follows, its finger (0 thumb .. 4 little) and segment (-1 unposed).
struct FMappedBone
{
    const char* Bone;
    const char* Toward;
    // Indices into the tracked joint positions: index1, with 7 and 8, follows J[8] - J[7].
    int32_t From;
    int32_t To;
    int32_t Finger;
    int32_t Segment;
};

// Order matters: each finger runs from root to tip, because an ancestor is looked for only among
// entries already listed, and the pose loop needs its result first.
constexpr FMappedBone MappedBones[] = {
    {"thumb1", "thumb2", 2, 3, 0, 0},         {"thumb2", "thumb3", 3, 4, 0, 1},
    {"thumb3", "thumb_null", 4, 5, 0, 2},     {"index1", "index2", 7, 8, 1, 0},
    {"index2", "index3", 8, 9, 1, 1},         {"index3", "index_null", 9, 10, 1, 2},
    {"middle1", "middle2", 12, 13, 2, 0},     {"middle2", "middle3", 13, 14, 2, 1},
    {"middle3", "middle_null", 14, 15, 2, 2}, {"ring1", "ring2", 17, 18, 3, 0},
    {"ring2", "ring3", 18, 19, 3, 1},         {"ring3", "ring_null", 19, 20, 3, 2},
    {"pinky0", "pinky1", 21, 22, 4, -1},      {"pinky1", "pinky2", 22, 23, 4, 0},
    {"pinky2", "pinky3", 23, 24, 4, 1},       {"pinky3", "pinky_null", 24, 25, 4, 2},
};

// The direction each finger segment points in each pose (open, reaching, gripping), in the hand
// frame of the right hand; the left hand negates y.
constexpr double FingerPoses[3][5][3][3] = {
    {{{0.718, -0.597, -0.359}, {0.792, -0.334, -0.511}, {0.678, -0.517, -0.523}},
     {{0.943, 0.061, -0.328}, {0.855, 0.145, -0.498}, {0.926, 0.065, -0.371}},
     {{0.955, 0.111, -0.276}, {0.872, 0.123, -0.474}, {0.962, 0.168, -0.214}},
     {{0.945, 0.180, -0.272}, {0.855, 0.179, -0.487}, {0.948, 0.155, -0.278}},
     {{0.931, 0.307, -0.197}, {0.877, 0.286, -0.385}, {0.893, 0.219, -0.394}}},
    {{{0.731, -0.454, -0.509}, {0.676, -0.350, -0.648}, {0.382, -0.689, -0.616}},
     {{0.971, 0.023, -0.240}, {0.959, 0.045, -0.280}, {0.994, -0.061, -0.088}},
     {{0.955, 0.111, -0.276}, {0.939, 0.106, -0.327}, {0.988, 0.147, -0.056}},
     {{0.867, 0.153, -0.474}, {0.537, 0.094, -0.838}, {0.515, 0.036, -0.856}},
     {{0.797, 0.208, -0.567}, {0.400, 0.048, -0.915}, {0.028, -0.157, -0.987}}},
    {{{0.701, -0.324, -0.635}, {0.655, 0.510, -0.558}, {0.277, 0.959, 0.060}},
     {{-0.065, 0.378, -0.924}, {-0.978, 0.156, -0.135}, {-0.319, -0.309, 0.896}},
     {{-0.027, 0.182, -0.983}, {-0.994, -0.093, -0.053}, {-0.277, -0.182, 0.944}},
     {{-0.131, 0.016, -0.991}, {-0.986, -0.098, 0.138}, {0.125, -0.040, 0.991}},
     {{-0.093, -0.081, -0.992}, {-0.913, -0.343, 0.221}, {0.539, 0.262, 0.800}}},
};

} // namespace

// Can be run again for the same hand, since the list of bones is cleared and refilled.
void ARBLPlayerPawn::BuildHandBoneMap(int32_t Hand)
{
    FRBLHandRig& H = Hands[Hand];
    const USkeletalMesh* Asset = H.HandMesh ? H.HandMesh->GetSkeletalMeshAsset() : nullptr;
    if (!Asset)
    {
        return;
    }
    const FReferenceSkeleton& Skeleton = Asset->GetRefSkeleton();
    const std::vector<FTransform>& Ref = Skeleton.GetRefBonePose();
    std::vector<FTransform> Space(Ref.size());
    for (int32_t Bone = 0; Bone < Skeleton.GetNum(); ++Bone)
    {
        const int32_t Parent = Skeleton.GetParentIndex(Bone);
        // Local transform times the parent's mesh-space one. This needs parents to stand before
        // their children, as they do in a reference skeleton.
        Space[Bone] = Parent >= 0 ? Ref[Bone] * Space[Parent] : Ref[Bone];
    }
    const std::string Prefix = Hand == 0 ? "b_l_" : "b_r_";
    auto Find = [&](const char* Name) { return Skeleton.FindBoneIndex(FName(Prefix + Name)); };
    const int32_t Wrist = Find("wrist");
    const int32_t Index1 = Find("index1");
    const int32_t Middle1 = Find("middle1");
    const int32_t Pinky1 = Find("pinky1");
    if (Wrist < 0 || Index1 < 0 || Middle1 < 0 || Pinky1 < 0)
    {
        // Nothing in the rig has been written yet, so it keeps what it held before.
        return;
    }
    const FVector W = Space[Wrist].GetLocation();
    const FVector I = Space[Index1].GetLocation();
    const FVector M = Space[Middle1].GetLocation();
    const FVector P = Space[Pinky1].GetLocation();
    H.RefWrist = W;
    // UpdateHandTracking divides by this length, hence the floor of 0.01. A reference of 9 and a
    // tracked hand of 9.9 scale the mesh by 1.1.
    H.RefHandLength = static_cast<float>(FMath::Max((M - W).Size(), 0.01));
    // Multiplied after a live basis, this gives the turn from the reference hand to the live one.
    // That holds only while both bases take wrist, index, middle and little knuckle in the same
    // order.
    H.RefRotation = RBLMakeHandBasis(W, I, M, P).Inverse();

    // The finger bones, each with its nearest listed ancestor.
    H.PoseBones.clear();
    std::vector<int32_t> BoneOfEntry;
    for (const FMappedBone& Mapped : MappedBones)
    {
        const int32_t Bone = Find(Mapped.Bone);
        const int32_t Toward = Find(Mapped.Toward);
        // A bone that is missing, or lies on top of the bone it points to, has no direction and is
        // left out; its children then link to the next listed bone further up.
        if (Bone < 0 || Toward < 0 || FVector::Dist(Space[Bone].GetLocation(), Space[Toward].GetLocation()) <= 1e-4)
        {
            continue;
        }
        FRBLPoseBone Entry;
        Entry.BoneName = FName(Prefix + Mapped.Bone);
        Entry.KeypointFrom = Mapped.From;
        Entry.KeypointTo = Mapped.To;
        Entry.Finger = Mapped.Finger;
        Entry.Segment = Mapped.Segment;
        Entry.RefRotation = Space[Bone].GetRotation();
        Entry.RefDirection = (Space[Toward].GetLocation() - Space[Bone].GetLocation()).GetSafeNormal();
        const int32_t Parent = Skeleton.GetParentIndex(Bone);
        Entry.ParentRefRotation = Parent >= 0 ? Space[Parent].GetRotation() : FQuat::Identity;
        // Climbs from the parent until a listed bone is met. The loop relies on a new entry's
        // Ancestor starting negative, which is also how it stays when none is found.
        for (int32_t Up = Parent; Up >= 0 && Entry.Ancestor < 0; Up = Skeleton.GetParentIndex(Up))
        {
            for (size_t Listed = 0; Listed < BoneOfEntry.size(); ++Listed)
            {
                if (BoneOfEntry[Listed] == Up)
                {
                    Entry.Ancestor = static_cast<int32_t>(Listed);
                    break;
                }
            }
        }
        // The parent's reference rotation as seen from the listed ancestor. It carries unlisted
        // bones in between along rigidly, and is the identity when the ancestor is the parent
        // itself.
        Entry.StoredParentRotation =
            Entry.Ancestor >= 0
                ? H.PoseBones[static_cast<size_t>(Entry.Ancestor)].RefRotation.Inverse() * Entry.ParentRefRotation
                : Entry.ParentRefRotation;
        H.PoseBones.push_back(Entry);
        BoneOfEntry.push_back(Bone);
    }

    H.WristBone = FName(Prefix + "wrist");
    // The first three were found above; only middle3 may be absent, and its slot then holds no
    // name.
    H.GripBones = {FName(Prefix + "index1"), FName(Prefix + "pinky1"), FName(Prefix + "middle1"),
                   Find("middle3") >= 0 ? FName(Prefix + "middle3") : NAME_None};

    // The controller hand sits in the grip frame; s mirrors the left hand.
    const double S = Hand == 1 ? 1.0 : -1.0;
    // The cross product points to opposite sides on mirrored hands; S turns it back, so Z means
    // the same side of either hand.
    const FQuat HandFrameRotation =
        FRotationMatrix::MakeFromXZ((M - W).GetSafeNormal(), (FVector::CrossProduct(I - W, P - W) * S).GetSafeNormal())
            .ToQuat();
    const FTransform HandFrame(HandFrameRotation, M, FVector::OneVector);
    const FTransform GripFrame(
        FRotationMatrix::MakeFromXZ(FVector(0.97229, -0.03272 * S, 0.23146), FVector(-0.22297, 0.16762 * S, 0.96031))
            .ToQuat(),
        FVector(11.984, -0.403 * S, 2.853), FVector::OneVector);
    // Goes from mesh space through the hand frame into the grip's space: on the right hand the
    // middle knuckle M lands on (11.984, -0.403, 2.853).
    H.GripOffset = HandFrame.Inverse() * GripFrame;
    const FQuat Pitch(FRotator(-90.0, 0.0, 0.0));
    const FQuat Roll(FRotator(0.0, 0.0, 90.0 * S));
    // A quaternion product applies its right side first, so the roll comes before the pitch. The
    // offset is written in axes before the pitch and has to be turned with it.
    const FTransform Mounting(Pitch * Roll, Pitch.RotateVector(FVector(-12.8, -2.85 * S, -0.4)), FVector::OneVector);
    H.RestTransform = H.GripOffset * Mounting;

    // The three finger poses of every entry, relative to its parent.
    std::vector<FQuat> PoseSpace(H.PoseBones.size());
    for (int32_t Pose = 0; Pose < 3; ++Pose)
    {
        for (size_t Index = 0; Index < H.PoseBones.size(); ++Index)
        {
            FRBLPoseBone& Entry = H.PoseBones[Index];
            const FQuat ParentNow = Entry.Ancestor >= 0
                                        ? PoseSpace[static_cast<size_t>(Entry.Ancestor)] * Entry.StoredParentRotation
                                        : Entry.StoredParentRotation;
            // How far the parent has turned from its reference in this pose; the identity for an
            // entry without a listed ancestor.
            const FQuat ParentTurn = ParentNow * Entry.ParentRefRotation.Inverse();
            FQuat Bend = FQuat::Identity;
            if (Entry.Segment >= 0)
            {
                const double* Row = FingerPoses[Pose][Entry.Finger][Entry.Segment];
                // The table's direction is absolute in the hand frame, not relative to the
                // previous segment, so a bend lower in the finger is not counted twice.
                const FVector Wanted =
                    HandFrameRotation.RotateVector(FVector(Row[0], Row[1] * S, Row[2])).GetSafeNormal();
                // The shortest turn from where the parent has already carried the bone, which adds
                // no twist. Unposed entries keep the identity and simply follow their parent.
                Bend = FQuat::FindBetweenNormals(ParentTurn.RotateVector(Entry.RefDirection), Wanted);
            }
            PoseSpace[Index] = (Bend * ParentTurn * Entry.RefRotation).GetNormalized();
            // Stored relative to the parent, so the pose holds however the hand as a whole is
            // turned.
            Entry.PoseRotations[static_cast<size_t>(Pose)] = (ParentNow.Inverse() * PoseSpace[Index]).GetNormalized();
        }
    }
    for (FRBLPoseBone& Entry : H.PoseBones)
    {
        // The fingers start in pose 0, the open hand.
        Entry.CurrentRotation = Entry.PoseRotations[0];
    }
    H.bPoseDirty = true;
    H.HandMesh->SetRelativeTransform(H.RestTransform);
}
