#include "Player/RBLPlayerStandIns.h"

#include "Player/RBLHandHints.h"

#include "World/AssetRegistry.h"
#include "World/BasicShapes.h"
#include "World/MaterialInterface.h"
#include "World/MeshBuilder.h"
#include "World/StaticMesh.h"

#include <cmath>
#include <cstring>
#include <functional>

// Stand-ins for the hint cards' pose models: a hand (about 18 cm tall, fingers up, palm toward +X)
// in each pose, and a touch controller with the input in question lit amber.

namespace
{
const FColor Skin(222, 170, 138, 255);
const FColor Shell(44, 46, 52, 255);
const FColor Lit(255, 176, 32, 255);

// The four fingers from the knuckles at height Z, each bent by Bend (0 straight up, 1 folded
// into the palm), the thumb out to the side or (bThumbIn) across the palm.
void AddHand(FMeshBuilder& B, double Side, double Bend, bool bThumbIn, const FVector& At = FVector::ZeroVector)
{
    B.SetColor(Skin).AddBox(At + FVector(0.0, 0.0, 0.0), FVector(1.4, 4.0, 4.5));
    const double Lengths[4] = {7.2, 8.0, 7.4, 5.8};
    for (int32_t F = 0; F < 4; ++F)
    {
        const FVector Knuckle = At + FVector(0.0, Side * (-3.0 + 2.0 * F), 4.3);
        const FVector Dir = FVector(Bend * 1.0, 0.0, 1.0 - Bend * 1.6).GetSafeNormal();
        const FVector Mid = Knuckle + Dir * (Lengths[F] * 0.55);
        const FVector Tip = Mid + FVector(Bend * 0.4, 0.0, -Bend * 1.0).GetSafeNormal() * (Lengths[F] * 0.45) +
                            FVector(0.0, 0.0, (1.0 - Bend) * Lengths[F] * 0.45);
        B.SetColor(Skin).AddCylinder(Knuckle, Mid, 0.8, 8);
        B.AddCylinder(Mid, Tip, 0.75, 8);
    }
    const FVector ThumbBase = At + FVector(0.6, Side * -3.6, -2.0);
    const FVector ThumbTip =
        bThumbIn ? ThumbBase + FVector(2.4, Side * 4.0, 3.0) : ThumbBase + FVector(1.0, Side * -3.5, 4.5);
    B.SetColor(Skin).AddCylinder(ThumbBase, ThumbTip, 0.9, 8);
}

// An arrow along Direction from From, Length long.
void AddArrow(FMeshBuilder& B, const FVector& From, const FVector& Direction, double Length)
{
    const FVector D = Direction.GetSafeNormal();
    B.SetColor(Lit).AddCylinder(From, From + D * Length, 0.5, 8);
    B.AddBox(From + D * Length, FVector(1.2, 1.2, 1.2));
}

// An arc of short beams about the vertical, Radius cm, at height Z.
void AddArc(FMeshBuilder& B, double Radius, double Z)
{
    for (int32_t S = 0; S < 6; ++S)
    {
        const double A0 = -1.2 + 0.4 * S;
        const double A1 = A0 + 0.4;
        const FVector P0(Radius * std::cos(A0), Radius * std::sin(A0), Z);
        const FVector P1(Radius * std::cos(A1), Radius * std::sin(A1), Z);
        B.SetColor(Lit).AddCylinder(P0, P1, 0.5, 6);
    }
}

// A touch controller: the handle, the ring and the face with two buttons and the stick. Lit
// names the part to light: "trigger", "grip", "low", "high" or "" for none.
void AddController(FMeshBuilder& B, const char* LitPart)
{
    auto Part = [LitPart](const char* Name) { return std::strcmp(LitPart, Name) == 0 ? Lit : Shell; };
    B.SetColor(Shell).AddCylinder(FVector(0.0, 0.0, -9.0), FVector(0.0, 0.0, 2.0), 2.2, 12);
    B.AddBox(FVector(0.0, 0.0, 3.5), FVector(3.6, 3.6, 1.5));
    B.AddCylinder(FVector(0.0, 0.0, 5.0), FVector(0.0, 0.0, 5.3), 4.6, 16);
    B.SetColor(Part("trigger")).AddBox(FVector(2.6, 0.0, 0.5), FVector(0.9, 1.4, 1.8));
    B.SetColor(Part("grip")).AddBox(FVector(0.0, 2.2, -4.0), FVector(1.4, 0.6, 3.0));
    B.SetColor(Part("low")).AddCylinder(FVector(-1.2, -1.2, 5.0), FVector(-1.2, -1.2, 5.9), 0.7, 10);
    B.SetColor(Part("high")).AddCylinder(FVector(-1.2, 1.2, 5.0), FVector(-1.2, 1.2, 5.9), 0.7, 10);
    B.SetColor(Shell).AddCylinder(FVector(1.3, 0.0, 5.0), FVector(1.3, 0.0, 6.6), 0.5, 8);
}

void Build(const std::string& Name, FMeshBuilder& B)
{
    if (Name == "Hand_Pinch")
    {
        AddHand(B, 1.0, 0.15, true);
        B.SetColor(Lit).AddBox(FVector(2.8, -2.4, 7.5), FVector(0.9, 0.9, 0.9));
    }
    else if (Name == "Hand_Fist")
    {
        AddHand(B, 1.0, 1.0, true);
    }
    else if (Name == "Hand_Punch")
    {
        AddHand(B, 1.0, 1.0, true);
        AddArrow(B, FVector(-6.0, 0.0, 1.0), FVector(1.0, 0.0, 0.0), 4.0);
    }
    else if (Name == "Hand_Grab")
    {
        AddHand(B, 1.0, 0.55, false);
    }
    else if (Name == "Hand_Together")
    {
        AddHand(B, 1.0, 0.0, false, FVector(0.0, 0.0, 0.0));
        AddHand(B, -1.0, 0.0, false, FVector(3.2, 0.0, 0.0));
    }
    else if (Name == "Hand_Open")
    {
        AddHand(B, 1.0, 0.0, false);
    }
    else if (Name == "Hand_Twist")
    {
        AddHand(B, 1.0, 0.0, false);
        AddArc(B, 6.0, -6.0);
    }
    else if (Name == "Hand_Throw")
    {
        AddHand(B, 1.0, 0.0, false);
        AddArrow(B, FVector(2.0, 0.0, 12.0), FVector(1.0, 0.0, 0.4), 6.0);
    }
    else if (Name == "Hand_Trigger")
    {
        AddHand(B, 1.0, 1.0, true);
        B.SetColor(Lit).AddCylinder(FVector(0.0, -3.0, 4.3), FVector(2.6, -3.0, 7.0), 0.8, 8);
    }
    else if (Name == "Ctrl_Trigger")
    {
        AddController(B, "trigger");
    }
    else if (Name == "Ctrl_Grip")
    {
        AddController(B, "grip");
    }
    else if (Name == "Ctrl_ButtonLow")
    {
        AddController(B, "low");
    }
    else if (Name == "Ctrl_ButtonHigh")
    {
        AddController(B, "high");
    }
    else if (Name == "Ctrl_Twist")
    {
        AddController(B, "");
        AddArc(B, 6.0, -3.0);
    }
}
} // namespace

void RBLRegisterHintStandIns()
{
    UMaterialInterface* Paint = FAssetRegistry::Find<UMaterialInterface>(FBasicShapes::MaterialPath);
    for (const char* Name : RBLHintModelNames())
    {
        if (UStaticMesh* Mesh = FAssetRegistry::CreateAsset<UStaticMesh>(RBLHintMeshPath(Name)))
        {
            Mesh->StaticMaterials = {FMeshMaterialSlot{Paint, FName("Material")}};
            FMeshBuilder Builder;
            Build(Name, Builder);
            Builder.WriteTo(*Mesh);
        }
    }
}
