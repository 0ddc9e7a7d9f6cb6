#include "Player/RBLPlayerStandIns.h"

#include "Player/RBLPawnAssetPaths.h"

#include "World/AssetRegistry.h"
#include "World/Material.h"
#include "World/MeshBuilder.h"
#include "World/SkeletalMesh.h"

#include <string>
#include <vector>

namespace
{
// One bone of the hand skeleton: its name without the hand prefix, its parent, and its reference
// position in the hand's frame (cm). The frame is the hand frame of the bone map: X from the wrist to
// the middle knuckle, Y across the knuckles toward the little finger (right hand; mirrored for the
// left), Z out of the back of the hand. The finger rows start open, along the directions of the
// open finger pose, so the reference pose is the open hand.
struct FHandBone
{
    const char* Name;
    const char* Parent;
    FVector Position;
};

FVector Along(const FVector& From, double Length, const FVector& Direction)
{
    return From + Direction.GetSafeNormal() * Length;
}

std::vector<FHandBone> RightHandBones()
{
    std::vector<FHandBone> Bones;
    Bones.push_back({"wrist", nullptr, FVector(0.0, 0.0, 0.0)});

    struct FRow
    {
        const char* Names[4];
        const char* Parent;
        FVector Base;
        double Lengths[3];
        FVector Directions[3];
    };
    const FRow Rows[] = {
        {{"thumb1", "thumb2", "thumb3", "thumb_null"},
         "wrist",
         FVector(1.6, -2.2, -1.2),
         {4.5, 3.3, 2.8},
         {FVector(0.718, -0.597, -0.359), FVector(0.792, -0.334, -0.511), FVector(0.678, -0.517, -0.523)}},
        {{"index1", "index2", "index3", "index_null"},
         "wrist",
         FVector(8.6, -2.4, 0.0),
         {4.2, 2.5, 2.1},
         {FVector(0.943, 0.061, -0.328), FVector(0.855, 0.145, -0.498), FVector(0.926, 0.065, -0.371)}},
        {{"middle1", "middle2", "middle3", "middle_null"},
         "wrist",
         FVector(9.0, 0.0, 0.0),
         {4.6, 2.9, 2.2},
         {FVector(0.955, 0.111, -0.276), FVector(0.872, 0.123, -0.474), FVector(0.962, 0.168, -0.214)}},
        {{"ring1", "ring2", "ring3", "ring_null"},
         "wrist",
         FVector(8.5, 2.1, -0.2),
         {4.2, 2.7, 2.1},
         {FVector(0.945, 0.180, -0.272), FVector(0.855, 0.179, -0.487), FVector(0.948, 0.155, -0.278)}},
        {{"pinky1", "pinky2", "pinky3", "pinky_null"},
         "pinky0",
         FVector(7.7, 3.9, 0.0),
         {3.4, 2.0, 1.9},
         {FVector(0.931, 0.307, -0.197), FVector(0.877, 0.286, -0.385), FVector(0.893, 0.219, -0.394)}},
    };
    for (const FRow& Row : Rows)
    {
        if (std::string(Row.Parent) == "pinky0")
        {
            Bones.push_back({"pinky0", "wrist", FVector(1.8, 1.9, -0.4)});
        }
        FVector At = Row.Base;
        Bones.push_back({Row.Names[0], Row.Parent, At});
        for (int32_t Segment = 0; Segment < 3; ++Segment)
        {
            At = Along(At, Row.Lengths[Segment], Row.Directions[Segment]);
            Bones.push_back({Row.Names[Segment + 1], Row.Names[Segment], At});
        }
    }
    return Bones;
}

// Finger thickness by row (cm): thumb, index, middle, ring, little.
double FingerWidth(const std::string& Name)
{
    if (Name.rfind("thumb", 0) == 0)
    {
        return 2.1;
    }
    if (Name.rfind("index", 0) == 0)
    {
        return 1.8;
    }
    if (Name.rfind("middle", 0) == 0)
    {
        return 1.9;
    }
    if (Name.rfind("ring", 0) == 0)
    {
        return 1.75;
    }
    return 1.5;
}

USkeletalMesh* RegisterHand(const char* Path, const char* Prefix, double Mirror, UMaterialInterface* Skin)
{
    USkeletalMesh* Mesh = FAssetRegistry::CreateAsset<USkeletalMesh>(Path);
    if (!Mesh)
    {
        return nullptr;
    }
    const std::vector<FHandBone> Bones = RightHandBones();
    auto Place = [Mirror](const FVector& P) { return FVector(P.X, P.Y * Mirror, P.Z); };
    FReferenceSkeleton& Skeleton = Mesh->GetRefSkeleton();
    for (const FHandBone& Bone : Bones)
    {
        int32_t Parent = -1;
        FVector Local = Place(Bone.Position);
        if (Bone.Parent)
        {
            Parent = Skeleton.FindBoneIndex(FName(std::string(Prefix) + Bone.Parent));
            for (const FHandBone& Other : Bones)
            {
                if (std::string(Other.Name) == Bone.Parent)
                {
                    Local = Local - Place(Other.Position);
                }
            }
        }
        Skeleton.AddBone(FName(std::string(Prefix) + Bone.Name), Parent, FTransform(Local));
    }

    // The surface: palm and wrist on the wrist bone, one block per finger segment on its bone.
    const FColor Tone(255, 255, 255, 255);
    FMeshBuilder Builder;
    Builder.SetColor(Tone);
    const double Top = 1.1;
    const double Bottom = -1.5;
    // Palm and wrist blocks, their sides mirrored for the left hand.
    Builder.AddBoxMinMax(FVector(-1.0, Mirror > 0 ? -3.2 : -4.7, Bottom), FVector(9.4, Mirror > 0 ? 4.7 : 3.2, Top));
    Builder.AddBoxMinMax(FVector(-5.0, Mirror > 0 ? -2.6 : -3.4, -1.7), FVector(-0.8, Mirror > 0 ? 3.4 : 2.6, 1.2));
    for (size_t Index = 0; Index < Bones.size(); ++Index)
    {
        const FHandBone& Bone = Bones[Index];
        const std::string Name = Bone.Name;
        if (Name == "wrist" || Name == "pinky0" || Name.find("_null") != std::string::npos)
        {
            continue;
        }
        // The segment runs from this bone to the next one of its row.
        const FHandBone& Next = Bones[Index + 1];
        const FVector A = Place(Bone.Position);
        const FVector B = Place(Next.Position);
        const FVector Dir = (B - A).GetSafeNormal();
        const double Width = FingerWidth(Name);
        Builder.SetBone(static_cast<uint16_t>(Index))
            .AddBeam(A - Dir * 0.3, B + Dir * 0.3, FVector(0.0, 1.0, 0.0), Width, Width * 0.85);
    }
    Mesh->Materials = {FMeshMaterialSlot{Skin, FName("Skin")}};
    Builder.WriteTo(*Mesh);
    return Mesh;
}
} // namespace

void RBLRegisterHandStandIns()
{
    UMaterial* Skin = FAssetRegistry::CreateAsset<UMaterial>("/Game/Hands/Materials/M_RBL_HandSkin.M_RBL_HandSkin");
    if (Skin)
    {
        Skin->SetVectorParameterDefault("Color", FLinearColor(0.62f, 0.42f, 0.31f, 1.f));
    }
    RegisterHand(RBLPawnAssetPaths::HandLeft, "b_l_", -1.0, Skin);
    RegisterHand(RBLPawnAssetPaths::HandRight, "b_r_", 1.0, Skin);
}
