/*
 * Builds and runs the weapon scope, a round lens on the gun that shows a live picture rendered
 * from the muzzle. SetUpHandsAndScope creates the lens mesh, render target and material and stores
 * the normal field of view, so it must run before UpdateScope. UpdateScope follows whichever hand
 * holds a scoped gun, measures how well an eye lines up with it and blends the lens from its place
 * on the gun to a large disc in front of that eye. On the flat screen it also drives the grip
 * zoom.
 */
#include "Player/RBLPlayerPawn.h"

#include "Player/RBLHandHints.h"

#include "Render/CameraComponent.h"
#include "Render/ProceduralMeshComponent.h"
#include "Render/SceneCaptureComponent2D.h"
#include "Render/TextRenderComponent.h"
#include "Render/TextureRenderTarget2D.h"

#include "XR/XRModule.h"
#include "XR/XRTrackingSystem.h"

#include "World/MaterialInstanceDynamic.h"
#include "World/StaticMeshComponent.h"

#include "Core/CommandLine.h"
#include "Core/MathUtil.h"
#include "Core/Matrix.h"
#include "Core/Parse.h"
#include "Core/Vector2D.h"

#include <cmath>
#include <vector>

namespace
{
const FVector ScopeEye(-9.5, 0.0, 13.5); // the scope's eye point on the gun pivot, cm
constexpr double LensAhead = 5.0;        // the lens rests this far in front of the eye point
constexpr double LensFloat = 100.0;      // a full-view lens floats this far in front of the eye
constexpr int32_t LensRim = 96;
constexpr int32_t ScopeTargetSize = 768;
constexpr float ZoomedFOV = 16.f;
} // namespace

void ARBLPlayerPawn::SetUpHandsAndScope()
{
    if (!bVRPlay)
    {
        // Items follow the desktop hand.
        FRBLHandRig& Right = Hands[1];
        // Without VR there is a single hand in view, so the right hand's items hang on it.
        Right.ItemPivot->AttachToComponent(DesktopHand, FAttachmentTransformRules::KeepRelativeTransform);
        Right.ItemPivot->SetRelativeLocationAndRotation(FVector::ZeroVector, FRotator(0.0, 0.0, 0.0));
    }
    std::string HintMode;
    // -1 stands for no override on the command line.
    HintModeOverride =
        FParse::Value(FCommandLine::Get(), "RBLHintMode=", HintMode, true) ? RBLParseHintMode(HintMode) : -1;
    bHintsDirty = true;
    ApplyOptions();
    // UpdateScope changes the camera's field of view and returns to this value, so it has to be
    // read before any zoom.
    DefaultFOV = Camera->FieldOfView;

    // The lens: a disc of 96 segments facing back along the gun (-X), textured edge to edge.
    std::vector<FVector> Vertices{FVector::ZeroVector};
    std::vector<FVector2D> UVs{FVector2D(0.5, 0.5)};
    std::vector<int32_t> Triangles;
    // The rim has 97 vertices: the last repeats the first after a full turn, so the fan's final
    // triangle, 0, 96, 97, closes the disc. The radius is 1, which makes the component's scale the
    // lens radius in cm.
    for (int32_t Index = 0; Index <= LensRim; ++Index)
    {
        const double Angle = Index * 0.06544985;
        Vertices.emplace_back(0.0, std::cos(Angle), std::sin(Angle));
        // The picture's right edge lies at +Y and its top at +Z: angle 0 maps to (1, 0.5) and a
        // quarter turn to (0.5, 0).
        UVs.emplace_back((std::cos(Angle) + 1.0) * 0.5, 0.5 - std::sin(Angle) * 0.5);
    }
    for (int32_t Index = 0; Index < LensRim; ++Index)
    {
        Triangles.insert(Triangles.end(), {0, Index + 1, Index + 2});
    }
    const std::vector<FVector> Normals(Vertices.size(), FVector(-1.0, 0.0, 0.0));
    ScopeLens->CreateMeshSection(0, Vertices, Triangles, Normals, UVs, {}, {}, false);

    ScopeTarget = NewObject<UTextureRenderTarget2D>(this);
    if (ScopeTarget)
    {
        ScopeTarget->ClearColor = FLinearColor(0.f, 0.f, 0.f, 1.f);
        ScopeTarget->InitCustomFormat(ScopeTargetSize, ScopeTargetSize, RTF_RGBA8, false);
        ScopeCapture->TextureTarget = ScopeTarget;
    }
    // The capture sits at the muzzle, where the pawn's own gun and lens would otherwise get into
    // the picture.
    ScopeCapture->HiddenActors.emplace_back(this);
    // The lens is seen only in the window's picture: it is drawn at the window's render scale.
    ScopeCapture->bFollowRenderScale = true;
    ScopeMID = ScopeLens->CreateDynamicMaterialInstance(0);
    if (ScopeMID && ScopeTarget)
    {
        ScopeMID->SetTextureParameterValue("Screen", ScopeTarget);
    }
}

void ARBLPlayerPawn::UpdateScope(float DeltaSeconds)
{
    auto HoldsScopedGun = [this](int32_t Hand)
    {
        const ERBLWeapon Kind = Hands[Hand].WeaponKind;
        return Kind == ERBLWeapon::Sniper || Kind == ERBLWeapon::ScopedRifle;
    };
    // The right hand wins if both hold scoped guns, and the left is considered in VR alone.
    const int32_t Scoped = HoldsScopedGun(1) ? 1 : (bVRPlay && HoldsScopedGun(0) ? 0 : -1);
    // Attachment is redone only when the hand changes. ScopeBlend restarts at 0 so that a newly
    // taken gun begins with its lens at rest.
    if (Scoped != ScopedHand)
    {
        ScopedHand = Scoped;
        ScopeBlend = 0.f;
        if (Scoped >= 0)
        {
            const FRBLHandRig& H = Hands[Scoped];
            ScopeLens->AttachToComponent(H.GunPivot, FAttachmentTransformRules::SnapToTargetIncludingScale);
            // This is the rest position, ScopeEye moved LensAhead forward: -9.5 + 5 = -4.5.
            ScopeLens->SetRelativeLocationAndRotation(FVector(-4.5, 0.0, 13.5), FRotator(0.0, 0.0, 0.0));
            ScopeLens->SetRelativeScale3D(FVector(2.0));
            ScopeCross->SetRelativeLocationAndRotation(FVector(-0.15, 0.0, 0.0), FRotator(0.0, 180.0, 0.0));
            ScopeCapture->AttachToComponent(H.Muzzle, FAttachmentTransformRules::SnapToTargetIncludingScale);
        }
        ScopeLens->SetVisibility(Scoped >= 0);
        ScopeFrame->SetVisibility(false);
        ScopeCross->SetVisibility(false);
    }

    bool bCapture = false;
    if (ScopedHand >= 0)
    {
        const FRBLHandRig& H = Hands[ScopedHand];
        const FTransform Pivot = H.GunPivot->GetComponentTransform();
        const FVector Axis = Pivot.GetUnitAxisX();
        const FVector Eye = Pivot.TransformPosition(ScopeEye);

        // The eye nearer the scope's axis looks through it.
        const FVector Head = GetHeadLocation();
        const FQuat View = Camera->GetComponentQuat();
        IXRTrackingSystem* XR = bVRPlay ? FXRModule::Get() : nullptr;
        FVector Looker = Head;
        double OffAxis = 0.0;
        for (int32_t ViewIndex = 0; ViewIndex < 2; ++ViewIndex)
        {
            FQuat EyeTurn;
            FVector EyeOffset = FVector::ZeroVector;
            // Without a headset or a valid eye pose the offset is zero, so the centre of the head
            // serves as the eye.
            if (!XR || !XR->GetRelativeEyePose(ViewIndex, EyeTurn, EyeOffset))
            {
                EyeOffset = FVector::ZeroVector;
            }
            const FVector ViewEye = Head + View.RotateVector(EyeOffset);
            const FVector W = Eye - ViewEye;
            // Taking away the part of W along the axis leaves the sideways distance between this
            // eye and the scope's line of sight.
            const double R = (W - Axis * FVector::DotProduct(W, Axis)).Size();
            if (ViewIndex == 0 || R < OffAxis)
            {
                Looker = ViewEye;
                OffAxis = R;
            }
        }
        const double Along = FVector::DotProduct(Eye - Looker, Axis);
        // The eye must be 3 to 42 cm behind the eye point and less than 4 cm off the axis, with
        // the view within about 20 degrees of the gun's direction.
        const bool bAligned = Along > 3.0 && Along < 42.0 && OffAxis < 4.0 &&
                              FVector::DotProduct(Camera->GetForwardVector(), Axis) > 0.94;
        const bool bTestScope = FParse::Param(FCommandLine::Get(), "RBLTestScope");
        // Full strength needs an eye at most 1.5 cm off the axis and 10 cm behind; it fades to
        // nothing at 4 and 28 cm. An eye 2 cm off and 19 cm behind gives 0.8 * 0.5 = 0.4.
        // Flat-screen play stays at 0 unless RBLTestScope is passed.
        const float Target = bAligned && (bVRPlay || bTestScope)
                                 ? FMath::Clamp(static_cast<float>((4.0 - OffAxis) * 0.4), 0.f, 1.f) *
                                       FMath::Clamp(static_cast<float>((28.0 - Along) / 18.0), 0.f, 1.f)
                                 : 0.f;
        if (FMath::Square(Target - ScopeBlend) >= 1e-8f)
        {
            // The lens opens at half the speed at which it closes, so it gets out of the way
            // quickly when the eye leaves.
            ScopeBlend +=
                FMath::Clamp(DeltaSeconds * (Target > ScopeBlend ? 7.f : 14.f), 0.f, 1.f) * (Target - ScopeBlend);
        }
        // Softens both ends of the blend: 0.25 becomes about 0.16, while 0.5 stays 0.5.
        const double S = ScopeBlend * ScopeBlend * (3.0 - 2.0 * ScopeBlend);
        // Up is taken from the camera and not from the gun, so the picture stays upright to the
        // viewer when the gun is rolled.
        const FQuat Lens = FRotationMatrix::MakeFromXZ(Axis, Camera->GetUpVector()).ToQuat();
        const FVector Rest = Eye + Axis * LensAhead;
        const FVector LensAt = Rest + ((Looker + Axis * LensFloat) - Rest) * S;
        ScopeLens->SetWorldLocationAndRotation(LensAt, Lens);
        // The radius grows from 2 to 48 cm as the lens moves out to 100 cm from the eye, while the
        // capture narrows from 12 to 7 degrees.
        ScopeLens->SetWorldScale3D(FVector(2.0 + 46.0 * S));
        const FQuat CrossTurn = Lens * FQuat(FRotator(0.0, 180.0, 0.0));
        ScopeCross->SetWorldSize(static_cast<float>(0.35 + 1.65 * S));
        ScopeCross->SetWorldLocationAndRotation(LensAt - Axis * 0.2, CrossTurn);
        ScopeCapture->SetWorldRotation(Lens);
        ScopeCapture->FOVAngle = static_cast<float>(12.0 - 5.0 * S);

        // In VR the extra render runs only while an eye is lined up or the lens is still closing;
        // on the flat screen it runs for as long as a scoped gun is held.
        bCapture = !bVRPlay || bAligned || ScopeBlend > 0.01f;
        ScopeLens->SetVisibility(bCapture);
        ScopeCross->SetVisibility(false);
    }
    ScopeCapture->bCaptureEveryFrame = bCapture;

    if (!bVRPlay)
    {
        // The grip button zooms the flat-screen view while a scoped gun is in hand.
        const float Wanted = ScopedHand >= 0 && Input.Hand[ScopedHand].bGrip ? ZoomedFOV : DefaultFOV;
        float Now = Camera->FieldOfView;
        Now += (Wanted - Now) * FMath::Clamp(12.f * DeltaSeconds, 0.f, 1.f);
        if (FMath::Square(Wanted - Now) < 1e-8f)
        {
            Now = Wanted;
        }
        Camera->SetFieldOfView(Now);
    }
}
