#pragma once

#include "SceneFlow/RBLSceneActor.h"

#include "Takes/RBLCameraSetup.h"

#include <cstdint>

// A film camera standing in the set. It stores its setup (shot kind, place, rig, follow mode, lens
// and motion values); the cutting room's camera rig aims it. Film cameras are not recorded into
// takes (bTracked false). The take payload writes and reads every camera's setup.
class ARBLMovieCamera : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;

    ARBLMovieCamera();
    ~ARBLMovieCamera() override;

    static void DeclareProperties(UClass& Class);

    // Applies a setup: copies its values and moves the camera to its location and rotation.
    void SetSetup(const FRBLCameraSetup& Setup);
    // The current setup: the stored values and the actor's world rotation and location, scale 1.
    FRBLCameraSetup GetSetup() const;

    // ---- properties ----
    std::int32_t CameraIndex = 0; // 0-based number of the camera in the film
    float FieldOfView = 62.f;     // degrees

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
};
