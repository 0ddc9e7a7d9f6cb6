#pragma once

#include "SceneFlow/RBLSceneActor.h"

#include "Takes/RBLCameraSetup.h"

#include "Core/Rotator.h"
#include "Core/Vector.h"

#include <array>
#include <cstdint>
#include <vector>

class UMaterialInterface;
class USceneCaptureComponent2D;
class UStaticMeshComponent;
class UTextRenderComponent;
class UTextureRenderTarget2D;

// A film camera standing in the set: a small box with a lens, a scene capture that films into the
// cutting room's monitor, a floating label with the camera number, and four rotors that make it a
// drone. It stores its setup (shot kind, place, rig, follow mode, lens and motion values); the
// cutting room's camera rig computes the aim (LookPoint, AimOffset, FovOverride) that the camera
// applies. Outside post production it is hidden, without collision, and neither aims nor captures.
// Film cameras are not recorded into takes (bTracked false); the take payload writes and reads
// every camera's setup.
class ARBLMovieCamera : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;

    ARBLMovieCamera();
    ~ARBLMovieCamera() override;

    static void DeclareProperties(UClass& Class);

    void Tick(float DeltaSeconds) override;

    // Applies a setup: its values, the place (no sweep), the rig's body shape and rotors, the label.
    void SetSetup(const FRBLCameraSetup& Setup);
    // The current setup: the stored values and the actor's world rotation and location, scale 1.
    FRBLCameraSetup GetSetup() const;
    // "MASTER" ... "DRONE" for shot kinds 1..8; "" otherwise.
    static const char* GetShotName(std::uint8_t ShotKind);
    // "CAM n" with the shot name (DRONE for a drone rig) on a second line when it has one.
    void UpdateLabel();
    // The live camera captures into Target every frame; live needs a target.
    void SetLive(bool bOn, UTextureRenderTarget2D* Target);
    // Shown, aimed and labelled only in post production; leaving it ends live capture.
    void SetInPostProduction(bool bOn);
    // Aims the camera now (unless it holds its aim), applies the field of view and returns Capture.
    USceneCaptureComponent2D* UpdateAim();
    // Hidden in game unless in post production, whatever is asked; never any collision.
    void SetSceneActive(bool bActive) override;

    // ---- properties ----
    UStaticMeshComponent* Body = nullptr;
    UStaticMeshComponent* Lens = nullptr;
    USceneCaptureComponent2D* Capture = nullptr;
    UTextRenderComponent* Label = nullptr;
    std::int32_t CameraIndex = 0;                  // 0-based number of the camera in the film
    float FieldOfView = 62.f;                      // degrees
    std::array<UStaticMeshComponent*, 4> Rotors{}; // front left, front right, back left, back right

    // ---- runtime (as in FRBLCameraSetup) ----
    std::int32_t FollowMode = 0;
    std::uint8_t ShotKind = 0;
    std::int32_t RigMode = 0;
    float FollowBlend = 0.5f;
    float ZoomMinFov = 0.f;
    float ZoomMaxFov = 0.f;
    float ShakeAmount = 0.f;
    float PushIn = 0.f;
    float OrbitRadius = 420.f;
    float OrbitHeight = 230.f;
    float OrbitSpeed = 12.f;
    float OrbitPhase = 0.f;
    // ---- runtime (written by the camera rig) ----
    std::vector<FVector> FlightPath; // the drone's path, one point per film sample
    float FovOverride = 0.f;         // degrees; 0 uses FieldOfView
    FRotator AimOffset = FRotator(0.0, 0.0, 0.0);
    FVector LookPoint = FVector(500.0, 0.0, 110.0);
    bool bLive = false;
    bool bInPostProduction = false;

private:
    // Turns toward LookPoint (plus AimOffset) unless the camera holds its aim; sets the lens.
    void Aim();
    void ShowRig();
};
