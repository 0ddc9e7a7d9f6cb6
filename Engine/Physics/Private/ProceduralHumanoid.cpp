/*
 * Builds an 180 cm humanoid in code, as a skinned capsule mesh and as a ragdoll asset with bodies
 * and joints. Three constant tables drive both: bone positions, capsule bodies and joint limits,
 * linked by bone name. The mesh path turns bone rows into a skeleton, then skins one capsule to
 * each body's bone. The physics path turns the same body rows into collision capsules and the
 * joint rows into constraints. Since both read the same capsule segments, the drawn shape and the
 * collision shape agree, and the two creation functions can run in either order.
 */
#include "Physics/ProceduralHumanoid.h"

#include "Physics/PhysicsAsset.h"

#include "World/MeshBuilder.h"
#include "World/SkeletalMesh.h"

#include "Core/Matrix.h"
#include "Core/Quat.h"
#include "Core/Rotator.h"

#include <cmath>
#include <cstring>

namespace
{
// Reference pose of the 180 cm humanoid, component space (cm): +Y forward, +X the figure's left,
// Z up, feet on Z 0. Every bone's reference rotation is the identity, so a bone's local pose is its
// offset from its parent. Key heights: pelvis 97, head bone 156 (the skull's top at 180), ankle 13;
// hips 18 apart; shoulders at 144 and 34 apart; arms hang 35 degrees from vertical (upper arm 28,
// forearm 26, hand to fingertip 17); thigh 42, shin 37.
struct FBoneRow
{
    const char* Name;
    // Null only for the root, which then gets parent index -1.
    const char* Parent;
    // Absolute component-space position, not an offset; the offset from the parent is worked out
    // when the skeleton is built.
    float X, Y, Z;
};

// Parents must stand before their children, because a bone's parent index is looked up among the
// bones already added. The _r rows repeat the _l rows with X negated, so a change on one side
// needs the same change on the other.
constexpr FBoneRow RefPose[] = {
    {"root", nullptr, 0.f, 0.f, 0.f},
    {"pelvis", "root", 0.f, 0.f, 97.f},
    {"spine_01", "pelvis", 0.f, 0.f, 107.f},
    {"spine_02", "spine_01", 0.f, 0.f, 120.f},
    {"spine_03", "spine_02", 0.f, 0.f, 134.f},
    {"neck_01", "spine_03", 0.f, 0.f, 148.f},
    {"head", "neck_01", 0.f, 1.f, 156.f},
    {"clavicle_l", "spine_03", 3.f, 2.f, 143.f},
    {"upperarm_l", "clavicle_l", 17.f, 0.f, 144.f},
    {"lowerarm_l", "upperarm_l", 33.f, 0.f, 121.f},
    {"hand_l", "lowerarm_l", 48.f, 0.f, 99.5f},
    {"thumb_01_l", "hand_l", 50.f, 3.f, 97.f},
    {"thumb_02_l", "thumb_01_l", 51.5f, 5.f, 94.5f},
    {"thumb_03_l", "thumb_02_l", 52.5f, 6.5f, 92.5f},
    {"index_01_l", "hand_l", 53.5f, 2.5f, 91.5f},
    {"index_02_l", "index_01_l", 55.5f, 2.5f, 88.5f},
    {"index_03_l", "index_02_l", 57.f, 2.5f, 86.f},
    {"middle_01_l", "hand_l", 54.f, 0.5f, 91.f},
    {"middle_02_l", "middle_01_l", 56.f, 0.5f, 88.f},
    {"middle_03_l", "middle_02_l", 57.5f, 0.5f, 85.5f},
    {"ring_01_l", "hand_l", 53.5f, -1.5f, 91.5f},
    {"ring_02_l", "ring_01_l", 55.5f, -1.5f, 88.5f},
    {"ring_03_l", "ring_02_l", 57.f, -1.5f, 86.f},
    {"pinky_01_l", "hand_l", 52.5f, -3.5f, 92.5f},
    {"pinky_02_l", "pinky_01_l", 54.f, -3.5f, 90.f},
    {"pinky_03_l", "pinky_02_l", 55.f, -3.5f, 88.5f},
    {"clavicle_r", "spine_03", -3.f, 2.f, 143.f},
    {"upperarm_r", "clavicle_r", -17.f, 0.f, 144.f},
    {"lowerarm_r", "upperarm_r", -33.f, 0.f, 121.f},
    {"hand_r", "lowerarm_r", -48.f, 0.f, 99.5f},
    {"thumb_01_r", "hand_r", -50.f, 3.f, 97.f},
    {"thumb_02_r", "thumb_01_r", -51.5f, 5.f, 94.5f},
    {"thumb_03_r", "thumb_02_r", -52.5f, 6.5f, 92.5f},
    {"index_01_r", "hand_r", -53.5f, 2.5f, 91.5f},
    {"index_02_r", "index_01_r", -55.5f, 2.5f, 88.5f},
    {"index_03_r", "index_02_r", -57.f, 2.5f, 86.f},
    {"middle_01_r", "hand_r", -54.f, 0.5f, 91.f},
    {"middle_02_r", "middle_01_r", -56.f, 0.5f, 88.f},
    {"middle_03_r", "middle_02_r", -57.5f, 0.5f, 85.5f},
    {"ring_01_r", "hand_r", -53.5f, -1.5f, 91.5f},
    {"ring_02_r", "ring_01_r", -55.5f, -1.5f, 88.5f},
    {"ring_03_r", "ring_02_r", -57.f, -1.5f, 86.f},
    {"pinky_01_r", "hand_r", -52.5f, -3.5f, 92.5f},
    {"pinky_02_r", "pinky_01_r", -54.f, -3.5f, 90.f},
    {"pinky_03_r", "pinky_02_r", -55.f, -3.5f, 88.5f},
    {"thigh_l", "pelvis", 9.f, 0.f, 92.f},
    {"calf_l", "thigh_l", 9.f, 1.f, 50.f},
    {"foot_l", "calf_l", 9.f, -1.f, 13.f},
    {"ball_l", "foot_l", 9.f, 12.f, 3.f},
    {"thigh_r", "pelvis", -9.f, 0.f, 92.f},
    {"calf_r", "thigh_r", -9.f, 1.f, 50.f},
    {"foot_r", "calf_r", -9.f, -1.f, 13.f},
    {"ball_r", "foot_r", -9.f, 12.f, 3.f},
};

// Capsule bodies: a segment A-B in component space (the capsule spans it, caps included) and a
// radius. Masses sum to 81.5 kg.
struct FBodyRow
{
    // Must name a row of RefPose: the lookup result is dereferenced without a null check.
    const char* Bone;
    float AX, AY, AZ;
    float BX, BY, BZ;
    float Radius;
    float MassKg;
};

// Not every bone has a body; clavicles, fingers and the balls of the feet have none. Keep each
// segment longer than twice its radius, or the straight part shrinks to zero and the capsule
// becomes a sphere wider than the segment.
constexpr FBodyRow BodyRows[] = {
    {"pelvis", -16.f, 0.f, 97.f, 16.f, 0.f, 97.f, 11.f, 11.f},
    {"spine_01", -14.f, 0.f, 112.f, 14.f, 0.f, 112.f, 10.f, 8.f},
    {"spine_02", -15.f, 0.f, 126.f, 15.f, 0.f, 126.f, 10.f, 8.f},
    {"spine_03", -17.f, 0.f, 140.f, 17.f, 0.f, 140.f, 12.f, 12.f},
    {"neck_01", 0.f, 0.f, 145.f, 0.f, 0.f, 159.f, 5.5f, 1.5f},
    {"head", 0.f, 1.5f, 158.5f, 0.f, 1.5f, 180.f, 10.f, 5.f},
    {"upperarm_l", 17.f, 0.f, 144.f, 33.f, 0.f, 121.f, 5.5f, 2.2f},
    {"lowerarm_l", 33.f, 0.f, 121.f, 48.f, 0.f, 99.5f, 4.5f, 1.4f},
    {"hand_l", 48.f, 0.f, 99.5f, 57.5f, 0.5f, 85.5f, 4.f, 0.5f},
    {"upperarm_r", -17.f, 0.f, 144.f, -33.f, 0.f, 121.f, 5.5f, 2.2f},
    {"lowerarm_r", -33.f, 0.f, 121.f, -48.f, 0.f, 99.5f, 4.5f, 1.4f},
    {"hand_r", -48.f, 0.f, 99.5f, -57.5f, 0.5f, 85.5f, 4.f, 0.5f},
    {"thigh_l", 9.f, 0.f, 92.f, 9.f, 1.f, 50.f, 7.5f, 9.f},
    {"calf_l", 9.f, 1.f, 50.f, 9.f, -1.f, 13.f, 6.f, 3.8f},
    {"foot_l", 9.f, -5.f, 5.f, 9.f, 16.f, 5.f, 5.f, 1.1f},
    {"thigh_r", -9.f, 0.f, 92.f, -9.f, 1.f, 50.f, 7.5f, 9.f},
    {"calf_r", -9.f, 1.f, 50.f, -9.f, -1.f, 13.f, 6.f, 3.8f},
    {"foot_r", -9.f, -5.f, 5.f, -9.f, 16.f, 5.f, 5.f, 1.1f},
};

// Joints of each body to its parent body (degrees). The frame's X runs from the bone to its body's
// centre, Z is the bend axis (positive bends toward Flex), Y = Z x X. Limits are given for the left
// side; the right side mirrors twist and side swing. Elbows and knees are plain hinges (a zero range
// locks an axis).
struct FJointRow
{
    const char* Child;
    // The nearest ancestor that has a body, which need not be the bone's direct parent: the upper
    // arms attach to spine_03, since the clavicles between them have no body.
    const char* Parent;
    // Only a rough direction in component space. It needn't be perpendicular to the bone, but must
    // not be parallel to it, or the cross product that gives the bend axis vanishes.
    float FlexX, FlexY, FlexZ;
    float TwistLo, TwistHi;
    float SideLo, SideHi;
    float BendLo, BendHi;
};

// One row for each body but the pelvis, so the bodies form a tree rooted there. The calves flex
// toward -Y, so a knee folds 140 degrees backward and only 2 forward. The feet point mostly
// forward, so they flex toward +Z instead: 25 degrees toes up, 45 down.
constexpr FJointRow JointRows[] = {
    {"spine_01", "pelvis", 0.f, 1.f, 0.f, -12.f, 12.f, -15.f, 15.f, -15.f, 30.f},
    {"spine_02", "spine_01", 0.f, 1.f, 0.f, -12.f, 12.f, -15.f, 15.f, -15.f, 30.f},
    {"spine_03", "spine_02", 0.f, 1.f, 0.f, -12.f, 12.f, -15.f, 15.f, -15.f, 25.f},
    {"neck_01", "spine_03", 0.f, 1.f, 0.f, -30.f, 30.f, -25.f, 25.f, -30.f, 40.f},
    {"head", "neck_01", 0.f, 1.f, 0.f, -40.f, 40.f, -25.f, 25.f, -35.f, 35.f},
    {"upperarm_l", "spine_03", 0.f, 1.f, 0.f, -45.f, 45.f, -85.f, 30.f, -45.f, 110.f},
    {"lowerarm_l", "upperarm_l", 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 0.f, -5.f, 140.f},
    {"hand_l", "lowerarm_l", 0.f, 1.f, 0.f, -10.f, 10.f, -25.f, 25.f, -60.f, 60.f},
    {"upperarm_r", "spine_03", 0.f, 1.f, 0.f, -45.f, 45.f, -85.f, 30.f, -45.f, 110.f},
    {"lowerarm_r", "upperarm_r", 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 0.f, -5.f, 140.f},
    {"hand_r", "lowerarm_r", 0.f, 1.f, 0.f, -10.f, 10.f, -25.f, 25.f, -60.f, 60.f},
    {"thigh_l", "pelvis", 0.f, 1.f, 0.f, -30.f, 30.f, -45.f, 20.f, -20.f, 100.f},
    {"calf_l", "thigh_l", 0.f, -1.f, 0.f, 0.f, 0.f, 0.f, 0.f, -2.f, 140.f},
    {"foot_l", "calf_l", 0.f, 0.f, 1.f, -10.f, 10.f, -20.f, 20.f, -45.f, 25.f},
    {"thigh_r", "pelvis", 0.f, 1.f, 0.f, -30.f, 30.f, -45.f, 20.f, -20.f, 100.f},
    {"calf_r", "thigh_r", 0.f, -1.f, 0.f, 0.f, 0.f, 0.f, 0.f, -2.f, 140.f},
    {"foot_r", "calf_r", 0.f, 0.f, 1.f, -10.f, 10.f, -20.f, 20.f, -45.f, 25.f},
};

const FBoneRow* FindBoneRow(const char* Name)
{
    for (const FBoneRow& Row : RefPose)
    {
        if (std::strcmp(Row.Name, Name) == 0)
        {
            return &Row;
        }
    }
    return nullptr;
}

// Joint rows use this to find the child's capsule, so every joint's child needs a body row as well
// as a bone row.
const FBodyRow* FindBodyRow(const char* Bone)
{
    for (const FBodyRow& Row : BodyRows)
    {
        if (std::strcmp(Row.Bone, Bone) == 0)
        {
            return &Row;
        }
    }
    return nullptr;
}

FVector BonePosition(const FBoneRow& Row)
{
    return FVector(Row.X, Row.Y, Row.Z);
}

// Tests for the suffix "_r": true for "hand_r", false for "spine_01" or "head". The length check
// keeps the two index reads inside the string.
bool IsRightSide(const char* Name)
{
    const std::size_t Len = std::strlen(Name);
    return Len > 2 && Name[Len - 2] == '_' && Name[Len - 1] == 'r';
}

// The capsule of a body row as a simple-collision element in its bone's space.
FKSphylElem MakeSphyl(const FBodyRow& Row, const FVector& BonePos)
{
    const FVector A(Row.AX, Row.AY, Row.AZ);
    const FVector B(Row.BX, Row.BY, Row.BZ);
    const FVector Axis = (B - A).GetSafeNormal();
    FKSphylElem E;
    // Subtracting the position alone is enough to reach bone space, because the reference
    // rotations are identity.
    E.Center = (A + B) * 0.5 - BonePos;
    // The element's long axis is its local Z, so this turns Z onto the segment.
    E.Rotation = FQuat::FindBetweenNormals(FVector(0.0, 0.0, 1.0), Axis).Rotator();
    E.Radius = Row.Radius;
    // Length counts only the straight part between the caps. The pelvis segment is 32 long with
    // radius 11, which leaves 32 - 22 = 10.
    E.Length = FMath::Max((B - A).Size() - 2.0 * Row.Radius, 0.0);
    return E;
}

// A low-poly capsule around a body, skinned rigidly to its bone.
void AppendCapsuleSurface(FMeshBuilder& Builder, const FBodyRow& Row, uint16_t BoneIndex)
{
    const FVector A(Row.AX, Row.AY, Row.AZ);
    const FVector B(Row.BX, Row.BY, Row.BZ);
    const FVector Axis = (B - A).GetSafeNormal();
    const FQuat Q = FQuat::FindBetweenNormals(FVector(0.0, 0.0, 1.0), Axis);
    const FVector Center = (A + B) * 0.5;
    const double R = Row.Radius;
    // Half the straight part, measured from the centre: 16 - 11 = 5 for the pelvis. This is half
    // of the Length that MakeSphyl stores.
    const double L = FMath::Max((B - A).Size() * 0.5 - R, 0.0);
    constexpr int Segments = 8;
    constexpr int Rings = 6; // latitude rings between the poles
    Builder.SetBone(BoneIndex);
    auto AddVertex = [&](const FVector& LocalPos, const FVector& LocalNormal)
    { return Builder.AddVertex(Center + Q.RotateVector(LocalPos), Q.RotateVector(LocalNormal)); };
    // The bottom pole's index anchors all the index arithmetic below, as the builder is shared and
    // earlier capsules have already filled it. The ring vertices must follow it directly, ring by
    // ring.
    const uint32_t Base = AddVertex(FVector(0.0, 0.0, -L - R), FVector(0.0, 0.0, -1.0));
    for (int Ring = 0; Ring < Rings; ++Ring)
    {
        // Three rings on each cap: latitudes -60, -30, 0 (bottom) and 0, 30, 60 (top).
        const double Lat = FMath::DegreesToRadians(-60.0 + 30.0 * (Ring < 3 ? Ring : Ring - 1));
        // The lower three rings are centred on the bottom cap and the upper three on the top cap.
        // The two rings at latitude 0 thus have equal radius and lie 2L apart, and the band
        // between them is the straight wall.
        const double Zc = Ring < 3 ? -L : L;
        for (int S = 0; S < Segments; ++S)
        {
            const double Lon = FMath::TWO_PI * S / Segments;
            const FVector N(std::cos(Lat) * std::cos(Lon), std::cos(Lat) * std::sin(Lon), std::sin(Lat));
            AddVertex(FVector(N.X * R, N.Y * R, Zc + N.Z * R), N);
        }
    }
    const uint32_t Top = AddVertex(FVector(0.0, 0.0, L + R), FVector(0.0, 0.0, 1.0));
    for (int S = 0; S < Segments; ++S)
    {
        // Wraps the last segment back to the first, so segment 7 joins segment 0 and no seam
        // vertices are needed.
        const uint32_t S1 = (S + 1) % Segments;
        // The winding here and below makes (V1 - V0) x (V2 - V0) point out of the capsule. The
        // bottom fan therefore lists S1 before S, while the top fan lists S before S1.
        Builder.AddTriangle(Base, Base + 1 + S1, Base + 1 + S);
        for (int Ring = 0; Ring + 1 < Rings; ++Ring)
        {
            const uint32_t R0 = Base + 1 + Ring * Segments;
            const uint32_t R1 = R0 + Segments;
            Builder.AddTriangle(R0 + S, R0 + S1, R1 + S1);
            Builder.AddTriangle(R0 + S, R1 + S1, R1 + S);
        }
        const uint32_t Last = Base + 1 + (Rings - 1) * Segments;
        Builder.AddTriangle(Last + S, Last + S1, Top);
    }
}
} // namespace

USkeletalMesh* FProceduralHumanoid::CreateSkeletalMesh(UObject* Outer, FName Name)
{
    USkeletalMesh* Mesh = NewObject<USkeletalMesh>(Outer, Name);
    FReferenceSkeleton& Skeleton = Mesh->GetRefSkeleton();
    for (const FBoneRow& Row : RefPose)
    {
        int32_t ParentIndex = -1;
        FVector Local = BonePosition(Row);
        if (Row.Parent)
        {
            ParentIndex = Skeleton.FindBoneIndex(FName(Row.Parent));
            // Example: upperarm_l at (17, 0, 144) under clavicle_l at (3, 2, 143) gets the local
            // offset (14, -2, 1).
            Local = Local - BonePosition(*FindBoneRow(Row.Parent));
        }
        Skeleton.AddBone(FName(Row.Name), ParentIndex, FTransform(Local));
    }
    // Each socket shares its bone's name and keeps the default offset.
    for (const char* SocketName : {"hand_r", "head"})
    {
        FMeshSocket Socket;
        Socket.SocketName = FName(SocketName);
        Socket.BoneName = FName(SocketName);
        Mesh->Sockets.push_back(Socket);
    }
    FMeshBuilder Builder;
    for (const FBodyRow& Row : BodyRows)
    {
        // Must run after the skeleton is filled, since the bone index comes from it. Vertices go
        // in at their component-space reference positions.
        AppendCapsuleSurface(Builder, Row, static_cast<uint16_t>(Skeleton.FindBoneIndex(FName(Row.Bone))));
    }
    Mesh->Materials = {FMeshMaterialSlot{nullptr, FName("Body")}};
    Builder.WriteTo(*Mesh);
    return Mesh;
}

UPhysicsAsset* FProceduralHumanoid::CreatePhysicsAsset(UObject* Outer, FName Name)
{
    UPhysicsAsset* Asset = NewObject<UPhysicsAsset>(Outer, Name);
    for (const FBodyRow& Row : BodyRows)
    {
        FPhysicsAssetBody Body;
        Body.BoneName = FName(Row.Bone);
        Body.AggGeom.SphylElems.push_back(MakeSphyl(Row, BonePosition(*FindBoneRow(Row.Bone))));
        Body.MassKg = Row.MassKg;
        Body.LinearDamping = 0.01f;
        Body.AngularDamping = 0.5f; // a little, so a fallen figure settles in a few seconds
        Asset->Bodies.push_back(Body);
    }
    for (const FJointRow& Row : JointRows)
    {
        const FBoneRow& Bone = *FindBoneRow(Row.Child);
        const FBodyRow& Body = *FindBodyRow(Row.Child);
        const FVector Center = (FVector(Body.AX, Body.AY, Body.AZ) + FVector(Body.BX, Body.BY, Body.BZ)) * 0.5;
        // Needs a body centre away from the bone. The pelvis capsule is centred exactly on its
        // bone, which is harmless only because the pelvis is never a joint's child.
        const FVector X = (Center - BonePosition(Bone)).GetSafeNormal();
        // Crossing with Flex drops its part along X, so Y below ends up as the perpendicular part
        // of Flex, and a positive turn about Z swings the bone that way.
        const FVector Z = (X ^ FVector(Row.FlexX, Row.FlexY, Row.FlexZ)).GetSafeNormal();
        // Already unit length, as Z and X are perpendicular unit vectors.
        const FVector Y = Z ^ X;
        FPhysicsAssetConstraint Joint;
        Joint.ChildBone = FName(Row.Child);
        Joint.ParentBone = FName(Row.Parent);
        // With no translation the joint pivots at the child bone's origin. The component-space
        // axes serve as child-space axes because the bone's reference rotation is identity.
        Joint.FrameInChild = FTransform(FQuat(FMatrix(X, Y, Z, FVector::ZeroVector)));
        const bool bMirror = IsRightSide(Row.Child);
        // Mirroring a range negates its ends and swaps them, so lower stays below upper: the upper
        // arm's side swing of -85 to 30 becomes -30 to 85 on the right. Bend is kept as it is,
        // since Flex points the same way on both sides.
        Joint.AngularLower =
            FVector(bMirror ? -Row.TwistHi : Row.TwistLo, bMirror ? -Row.SideHi : Row.SideLo, Row.BendLo);
        Joint.AngularUpper =
            FVector(bMirror ? -Row.TwistLo : Row.TwistHi, bMirror ? -Row.SideLo : Row.SideHi, Row.BendHi);
        Asset->Constraints.push_back(Joint);
    }
    return Asset;
}
