#include "Cast/RBLCastStandIns.h"

#include "Cast/RBLCastAssetPaths.h"
#include "Cast/RBLDojoStandIns.h"

#include "Anim/AnimPose.h"
#include "Anim/AnimSequence.h"

#include "World/AssetRegistry.h"
#include "World/BasicShapes.h"
#include "World/Material.h"
#include "World/MeshBuilder.h"
#include "World/SkeletalMesh.h"
#include "World/StaticMesh.h"

#include <vector>

namespace
{
namespace P = RBLCastAssetPaths;

UMaterial* MakeMaterial(const char* Path, const FLinearColor& Color)
{
    UMaterial* Material = FAssetRegistry::CreateAsset<UMaterial>(Path);
    if (Material)
    {
        Material->SetVectorParameterDefault("Color", Color);
    }
    return Material;
}

// A flat body with four arms out to the rotor hubs, a camera pod in front (+X) and landing skids.
void BuildQuadcopter(UStaticMesh& Mesh, UMaterialInterface* Paint)
{
    const FColor Shell(52, 56, 62);
    const FColor Dark(22, 24, 27);
    const FColor Lamp(255, 70, 40);
    FMeshBuilder B;
    B.SetColor(Shell).AddBox(FVector(0.0, 0.0, 0.0), FVector(11.0, 9.0, 4.0));
    B.SetColor(Dark).AddBeam(FVector(-4.0, 4.0, 2.0), FVector(-18.0, 18.0, 3.0), FVector(0.0, 0.0, 1.0), 3.0, 2.0);
    B.AddBeam(FVector(-4.0, -4.0, 2.0), FVector(-18.0, -18.0, 3.0), FVector(0.0, 0.0, 1.0), 3.0, 2.0);
    B.AddBeam(FVector(4.0, 4.0, 2.0), FVector(18.0, 18.0, 3.0), FVector(0.0, 0.0, 1.0), 3.0, 2.0);
    B.AddBeam(FVector(4.0, -4.0, 2.0), FVector(18.0, -18.0, 3.0), FVector(0.0, 0.0, 1.0), 3.0, 2.0);
    for (const FVector Hub : {FVector(-18, 18, 1), FVector(-18, -18, 1), FVector(18, 18, 1), FVector(18, -18, 1)})
    {
        B.SetColor(Dark).AddCylinder(Hub, Hub + FVector(0.0, 0.0, 3.0), 2.5, 8);
    }
    B.SetColor(Dark).AddBox(FVector(12.0, 0.0, -2.0), FVector(3.0, 3.0, 3.0));
    B.SetColor(Lamp).AddBox(FVector(15.2, 0.0, -2.0), FVector(0.4, 1.4, 1.4));
    B.SetColor(Dark).AddBoxMinMax(FVector(-8.0, 6.0, -9.0), FVector(8.0, 7.5, -7.5));
    B.AddBoxMinMax(FVector(-8.0, -7.5, -9.0), FVector(8.0, -6.0, -7.5));
    Mesh.StaticMaterials = {FMeshMaterialSlot{Paint, FName("Material")}};
    B.WriteTo(Mesh);
}

// A two-bladed rotor about its hub, 26 cm across.
void BuildRotor(UStaticMesh& Mesh, UMaterialInterface* Paint)
{
    FMeshBuilder B;
    B.SetColor(FColor(28, 30, 33)).AddBox(FVector(0.0, 0.0, 0.5), FVector(13.0, 1.3, 0.3));
    Mesh.StaticMaterials = {FMeshMaterialSlot{Paint, FName("Material")}};
    B.WriteTo(Mesh);
}
// The right hand's socket is turned so that in the aim clip's pose the cast's weapon offset (a
// quarter turn of yaw) points a gun, which lies along its +Y, straight ahead of the body (+Y).
void FitGunHand(USkeletalMesh& Humanoid)
{
    FMeshSocket* Socket = nullptr;
    for (FMeshSocket& S : Humanoid.Sockets)
    {
        Socket = S.SocketName == FName("hand_r") ? &S : Socket;
    }
    const UAnimSequence* Aim = FAssetRegistry::Find<UAnimSequence>(P::AimAnim);
    const FReferenceSkeleton& Skeleton = Humanoid.GetRefSkeleton();
    const int32_t Hand = Skeleton.FindBoneIndex("hand_r");
    if (!Socket || !Aim || Hand < 0)
    {
        return;
    }
    std::vector<FTransform> Local;
    std::vector<FTransform> Pose;
    Aim->SamplePose(Skeleton, 0.f, true, Local);
    FAnimPose::LocalToComponent(Skeleton, Local, Pose);
    const FQuat HandRotation = Pose[Hand].GetRotation();
    const FQuat Offset(FRotator(0.0, 90.0, 0.0));  // the cast's weapon offset in the hand
    const FQuat Hanging(FRotator(90.0, 0.0, 0.0)); // lays the gun along the hanging arm
    const FVector Gun = (HandRotation * Hanging * Offset).RotateVector(FVector(0.0, 1.0, 0.0));
    const FQuat Fix = FQuat::FindBetweenNormals(Gun, FVector(0.0, 1.0, 0.0));
    Socket->RelativeRotation = (HandRotation.Inverse() * Fix * HandRotation * Hanging).Rotator();
}
} // namespace

void RBLRegisterCastStandIns()
{
    RBLRegisterDojoStandIns();
    // The marker suit the cast wears on the set; bystanders wear a light civilian suit.
    UMaterial* Stunt = MakeMaterial(P::StuntSuit, FLinearColor(0.16f, 0.18f, 0.22f, 1.f));
    MakeMaterial(P::CivilianSuit, FLinearColor(0.72f, 0.62f, 0.46f, 1.f));
    MakeMaterial(P::FleshMaterial, FLinearColor(0.55f, 0.06f, 0.05f, 1.f));
    if (USkeletalMesh* Humanoid = FAssetRegistry::Find<USkeletalMesh>(P::StuntMesh))
    {
        if (!Humanoid->Materials.empty())
        {
            Humanoid->Materials[0].MaterialInterface = Stunt;
        }
        FitGunHand(*Humanoid);
    }
    UMaterialInterface* Paint = FAssetRegistry::Find<UMaterialInterface>(FBasicShapes::MaterialPath);
    if (UStaticMesh* Hull = FAssetRegistry::CreateAsset<UStaticMesh>(P::Quadcopter))
    {
        BuildQuadcopter(*Hull, Paint);
    }
    if (UStaticMesh* Rotor = FAssetRegistry::CreateAsset<UStaticMesh>(P::DroneRotor))
    {
        BuildRotor(*Rotor, Paint);
    }
}
