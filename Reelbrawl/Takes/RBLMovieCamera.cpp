#include "Takes/RBLMovieCamera.h"

#include "World/Class.h"
#include "World/SceneComponent.h"

ARBLMovieCamera::ARBLMovieCamera()
{
    SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
    DisplayName = "Camera";
    EditHint = "Hold to carry - twist your wrist to reel it in and out";
    bCuttable = false;
    bMovable = true;
    bTracked = false;
}

ARBLMovieCamera::~ARBLMovieCamera() = default;

void ARBLMovieCamera::DeclareProperties(UClass& Class)
{
    Class.AddProperty("CameraIndex", &ARBLMovieCamera::CameraIndex);
    Class.AddProperty("FieldOfView", &ARBLMovieCamera::FieldOfView);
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
    SetActorLocationAndRotation(Setup.Transform.GetLocation(), Setup.Transform.GetRotation());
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
