/*
 * Builds a film camera out of simple parts and keeps its look, aim and capture in step with its
 * stored setup. SetSetup copies a setup in and refreshes rig and label; GetSetup hands the same
 * values back. In post production each Tick runs Aim, which turns the actor toward LookPoint and
 * sets the capture's field of view, then spins the drone rotors and turns the label. SetLive
 * connects the capture to a render target, and leaving post production disconnects it, so SetLive
 * has to be called again after coming back.
 */
#include "Takes/RBLMovieCamera.h"

#include "Takes/RBLTakeAssetPaths.h"

#include "SceneFlow/RBLTextUtilities.h"

#include "Render/Font.h"
#include "Render/SceneCaptureComponent2D.h"
#include "Render/TextRenderComponent.h"

#include "World/AssetRegistry.h"
#include "World/Class.h"
#include "World/MaterialInterface.h"
#include "World/PropertyJson.h"
#include "World/SceneComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"

#include "Core/PlatformTime.h"

#include <cmath>
#include <cstdio>

namespace
{
// The one RigMode that gets the drone body and visible rotors; every other value is drawn as the
// stand camera.
constexpr int32_t DroneRig = 1;
// The FollowMode for which Aim leaves the actor's rotation alone, AimOffset included.
constexpr int32_t HoldsItsAim = 3;
constexpr double RotorDegreesPerSecond = 1400.0;
const FVector StandBodyScale(0.36, 0.2, 0.24);
const FVector DroneBodyScale(0.26, 0.2, 0.12);
const FColor LiveLabelColor(255, 60, 40, 255);

// Indexed directly by shot kind, so the order matters; entry 0 is blank for a camera without a
// shot.
constexpr const char* ShotNames[9] = {"",          "MASTER",  "OVER THE SHOULDER", "HERO", "PROFILE",
                                      "LONG LENS", "REVERSE", "TOP SHOT",          "DRONE"};

struct FRotorPlace
{
    const char* Name;
    FVector Location;
};
// Offsets in the body's space, in the order of Rotors, with negative Y on the left. The parent's
// scale shrinks them: under the drone body's Y scale of 0.2, 105 becomes 21 cm from the centre.
constexpr FRotorPlace RotorPlaces[4] = {
    {"RotorFL", FVector(58.0, -105.0, 58.0)},
    {"RotorFR", FVector(58.0, 105.0, 58.0)},
    {"RotorBL", FVector(-58.0, -105.0, 58.0)},
    {"RotorBR", FVector(-58.0, 105.0, 58.0)},
};

// Makes default subobjects, so it may be called only from the constructor. A null Material leaves
// the mesh with its own. Parts are hidden in scene captures so that no film camera films its own
// body or another camera's.
UStaticMeshComponent* MakePart(ARBLMovieCamera& Camera, const char* Name, const char* MeshPath,
                               UMaterialInterface* Material)
{
    UStaticMeshComponent* Part = Camera.CreateDefaultSubobject<UStaticMeshComponent>(Name);
    Part->SetStaticMesh(FAssetRegistry::Find<UStaticMesh>(MeshPath));
    if (Material)
    {
        Part->SetMaterial(0, Material);
    }
    Part->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Part->SetCastShadow(false);
    Part->SetHiddenInSceneCapture(true);
    return Part;
}
} // namespace

ARBLMovieCamera::ARBLMovieCamera()
{
    PrimaryActorTick.bCanEverTick = true;
    UMaterialInterface* Black = FAssetRegistry::Find<UMaterialInterface>(RBLTakeAssetPaths::ClapBlack);
    UMaterialInterface* Red = FAssetRegistry::Find<UMaterialInterface>(RBLTakeAssetPaths::ClapRed);

    Body = MakePart(*this, "Body", RBLTakeAssetPaths::Cube, Black);
    SetRootComponent(Body);
    Body->SetRelativeScale3D(StandBodyScale);

    Lens = MakePart(*this, "Lens", RBLTakeAssetPaths::Cylinder, Red);
    Lens->SetupAttachment(Body);
    Lens->SetRelativeLocation(FVector(62.0, 0.0, 0.0));
    // The cylinder's long axis is Z; a pitch of 90 degrees lays it along the camera's forward X
    // axis.
    Lens->SetRelativeRotation(FRotator(90.0, 0.0, 0.0));
    // Absolute scale keeps the lens round: the body's scale is uneven and changes with the rig,
    // and would otherwise be inherited. The capture, label and rotors do the same.
    Lens->SetUsingAbsoluteScale(true);
    Lens->SetRelativeScale3D(FVector(0.14, 0.14, 0.16));

    Capture = CreateDefaultSubobject<USceneCaptureComponent2D>("Capture");
    Capture->SetupAttachment(Body);
    Capture->SetRelativeLocation(FVector(70.0, 0.0, 0.0));
    Capture->SetUsingAbsoluteScale(true);
    // Off until SetLive turns it on. Capture on movement stays off as well, because Aim can turn
    // the actor every tick and would trigger captures of its own.
    Capture->bCaptureEveryFrame = false;
    Capture->bCaptureOnMovement = false;
    // The monitor is drawn for frames that show a picture (a window); headless, only when it is
    // read (the export films its frames itself), so a headless sound pass draws nothing.
    Capture->bOnlyOnDrawnFrames = true;
    Capture->CaptureSource = SCS_FinalColorLDR;
    Capture->FOVAngle = FieldOfView;

    Label = CreateDefaultSubobject<UTextRenderComponent>("Label");
    Label->SetupAttachment(Body);
    Label->SetRelativeLocation(FVector(0.0, 0.0, 90.0));
    Label->SetUsingAbsoluteScale(true);
    Label->SetHorizontalAlignment(EHTA_Center);
    Label->SetVerticalAlignment(EVRTA_TextCenter);
    if (UFont* Font = FAssetRegistry::Find<UFont>(RBLTakeAssetPaths::ReadableFont))
    {
        Label->SetFont(Font);
    }
    Label->SetWorldSize(14.f);
    Label->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Label->SetHiddenInSceneCapture(true);

    for (size_t Index = 0; Index < Rotors.size(); ++Index)
    {
        UStaticMeshComponent* Rotor = MakePart(*this, RotorPlaces[Index].Name, RBLTakeAssetPaths::Cylinder, Red);
        Rotor->SetupAttachment(Body);
        Rotor->SetRelativeLocation(RotorPlaces[Index].Location);
        Rotor->SetUsingAbsoluteScale(true);
        Rotor->SetRelativeScale3D(FVector(0.3, 0.3, 0.015));
        Rotor->SetVisibility(false);
        Rotors[Index] = Rotor;
    }

    DisplayName = "Camera";
    EditHint = "Hold to carry - twist your wrist to reel it in and out";
    bCuttable = false;
    bMovable = true;
    bTracked = false;
    UpdateLabel();
}

ARBLMovieCamera::~ARBLMovieCamera() = default;

void ARBLMovieCamera::DeclareProperties(UClass& Class)
{
    Class.AddProperty("CameraIndex", &ARBLMovieCamera::CameraIndex);
    Class.AddProperty("FieldOfView", &ARBLMovieCamera::FieldOfView);
}

const char* ARBLMovieCamera::GetShotName(std::uint8_t Kind)
{
    // The range check also guards the array: kind 9 or above would read past ShotNames.
    return Kind >= 1 && Kind <= 8 ? ShotNames[Kind] : "";
}

void ARBLMovieCamera::UpdateLabel()
{
    if (!Label)
    {
        return;
    }
    // The rig wins over the shot kind: a drone with kind 1 is labelled DRONE, not MASTER.
    // CameraIndex is 0-based, so index 2 reads "CAM 3".
    const char* Name = RigMode == DroneRig ? "DRONE" : GetShotName(ShotKind);
    char Text[64];
    if (Name[0] != '\0')
    {
        std::snprintf(Text, sizeof(Text), "CAM %d\n%s", CameraIndex + 1, Name);
    }
    else
    {
        std::snprintf(Text, sizeof(Text), "CAM %d", CameraIndex + 1);
    }
    Label->SetText(Text);
}

void ARBLMovieCamera::ShowRig()
{
    if (Body)
    {
        Body->SetRelativeScale3D(RigMode == DroneRig ? DroneBodyScale : StandBodyScale);
    }
    for (UStaticMeshComponent* Rotor : Rotors)
    {
        if (Rotor)
        {
            Rotor->SetVisibility(RigMode == DroneRig, true);
        }
    }
}

void ARBLMovieCamera::SetSetup(const FRBLCameraSetup& Setup)
{
    ShotKind = Setup.ShotKind;
    RigMode = Setup.RigMode;
    FollowMode = Setup.FollowMode;
    FollowBlend = Setup.FollowBlend;
    FieldOfView = Setup.FieldOfView;
    ZoomMinFov = Setup.ZoomMinFov;
    ZoomMaxFov = Setup.ZoomMaxFov;
    ShakeAmount = Setup.ShakeAmount;
    PushIn = Setup.PushIn;
    OrbitRadius = Setup.OrbitRadius;
    OrbitHeight = Setup.OrbitHeight;
    OrbitSpeed = Setup.OrbitSpeed;
    OrbitPhase = Setup.OrbitPhase;
    // The override, offset and flight path belong to the previous setup and are not part of
    // FRBLCameraSetup, so they are reset here; otherwise an old zoom or shake offset would carry
    // over. LookPoint and CameraIndex are kept.
    FovOverride = 0.f;
    AimOffset = FRotator(0.0, 0.0, 0.0);
    FlightPath.clear();
    SetActorLocationAndRotation(Setup.Transform.GetLocation(), Setup.Transform.GetRotation());
    ShowRig();
    UpdateLabel();
}

FRBLCameraSetup ARBLMovieCamera::GetSetup() const
{
    FRBLCameraSetup Setup;
    Setup.ShotKind = ShotKind;
    Setup.Transform = FTransform(GetActorQuat(), GetActorLocation(), FVector::OneVector);
    Setup.RigMode = RigMode;
    Setup.FollowMode = FollowMode;
    Setup.FollowBlend = FollowBlend;
    Setup.FieldOfView = FieldOfView;
    Setup.ZoomMinFov = ZoomMinFov;
    Setup.ZoomMaxFov = ZoomMaxFov;
    Setup.ShakeAmount = ShakeAmount;
    Setup.PushIn = PushIn;
    Setup.OrbitRadius = OrbitRadius;
    Setup.OrbitHeight = OrbitHeight;
    Setup.OrbitSpeed = OrbitSpeed;
    Setup.OrbitPhase = OrbitPhase;
    return Setup;
}

void ARBLMovieCamera::SetLive(bool bOn, UTextureRenderTarget2D* Target)
{
    // Asking for live without a target counts as off, so the capture never runs each frame with
    // nowhere to draw. When off, the target pointer is dropped too and the label returns to the
    // camera's palette colour.
    bLive = bOn && Target;
    if (Capture)
    {
        Capture->TextureTarget = bLive ? Target : nullptr;
        Capture->bCaptureEveryFrame = bLive;
    }
    if (Label)
    {
        Label->SetTextRenderColor(bLive ? LiveLabelColor : RBLPaletteColor(CameraIndex));
    }
}

void ARBLMovieCamera::SetInPostProduction(bool bOn)
{
    bInPostProduction = bOn;
    if (!bOn)
    {
        bLive = false;
        if (Capture)
        {
            Capture->TextureTarget = nullptr;
            Capture->bCaptureEveryFrame = false;
        }
        if (Label)
        {
            Label->SetTextRenderColor(RBLPaletteColor(CameraIndex));
        }
    }
    // Redrawn because CameraIndex is a plain public field that can change without the label being
    // told.
    UpdateLabel();
    for (UStaticMeshComponent* Rotor : Rotors)
    {
        if (Rotor)
        {
            Rotor->SetVisibility(RigMode == DroneRig, true);
        }
    }
    // Applies the new visibility. The argument is ignored, so bInPostProduction must already be
    // set by this point.
    SetSceneActive(true);
}

void ARBLMovieCamera::SetSceneActive(bool bActive)
{
    (void)bActive;
    SetActorHiddenInGame(!bInPostProduction);
    SetActorEnableCollision(false);
}

void ARBLMovieCamera::Aim()
{
    if (FollowMode != HoldsItsAim)
    {
        const FRotator Toward = (LookPoint - GetActorLocation()).Rotation();
        // The offset is added to pitch and yaw, while roll comes from the offset alone. From the
        // origin, LookPoint (500, 0, 110) gives a pitch of about 12.4 and a yaw of 0; an offset
        // yaw of 5 makes that yaw 5.
        SetActorRotation(FRotator(Toward.Pitch + AimOffset.Pitch, Toward.Yaw + AimOffset.Yaw, AimOffset.Roll));
    }
    if (Capture)
    {
        // Applied even when the camera holds its aim, so a zoom still works on a fixed camera.
        Capture->FOVAngle = FovOverride > 0.f ? FovOverride : FieldOfView;
    }
}

USceneCaptureComponent2D* ARBLMovieCamera::UpdateAim()
{
    // Does not check bInPostProduction and takes no picture itself; it lets a caller capture with
    // the current aim without waiting for the next Tick.
    Aim();
    return Capture;
}

void ARBLMovieCamera::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    if (!bInPostProduction)
    {
        return;
    }
    Aim();
    if (RigMode == DroneRig)
    {
        // Taken from the clock rather than summed per frame, so the speed does not depend on the
        // frame rate. At 0.5 s it is 700 degrees, wrapped to 340.
        const double Angle = std::fmod(FPlatformTime::Seconds() * RotorDegreesPerSecond, 360.0);
        for (size_t Index = 0; Index < Rotors.size(); ++Index)
        {
            if (Rotors[Index])
            {
                // The left rotors turn one way, the right ones the other.
                const double Yaw = Index == 0 || Index == 2 ? -Angle : Angle;
                Rotors[Index]->SetRelativeRotation(FRotator(0.0, Yaw, 0.0));
            }
        }
    }
    if (Label)
    {
        // Must follow Aim, since the label hangs on the body and turns with it. It faces the world
        // origin by yaw only, which keeps the text upright: a label at (300, 300) gets yaw -135.
        const FVector ToOrigin = -Label->GetComponentLocation();
        Label->SetWorldRotation(FRotator(0.0, ToOrigin.Rotation().Yaw, 0.0));
    }
}
