#pragma once

#include "Cinema/RBLCinemaScene.h"
#include "Cinema/RBLCinemaService.h"

#include "Core/Transform.h"

#include <cstdint>
#include <string>
#include <vector>

// The shot analysis of an exported scene: one record per captured frame (which camera was live,
// how fast the film ran, how many attackers the camera saw, how well it framed the lead), the
// shots built from them, and in the mode without an outside encoder the clip spans a scene is sent
// in. Pure rules: the game mode fills the records.

struct FRBLExportFrameFacts
{
    float Time = 0.0f; // film s at the playhead
    int32_t Camera = 0;
    float Speed = 1.0f;
    int32_t Attackers = -1; // -1: the view could not be judged
    bool bLeadVisible = false;
    float LeadSize = 0.0f; // 0..1
};

// A camera's view for the judgement: its world transform (x forward) and vertical field of view.
struct FRBLCameraView
{
    FTransform Transform;
    float Fov = 62.0f; // degrees
};

// The horizontal half-extent factor tan(clamp(fov, 5, 170) / 2).
float RBLViewHalfExtent(float FovDegrees);
// In view: x > 30 cm, |y| < 0.95 g x, |z| < 0.95 x 0.5625 g x in the camera's frame.
bool RBLIsInView(const FRBLCameraView& View, const FVector& WorldPoint);
// The lead's framing score 0..1 at a point in view: centred and near (260 g / x) gives 1.
float RBLLeadSize(const FRBLCameraView& View, const FVector& WorldPoint);

// The recorded records shifted one place later (record 0 keeps its own), so record k describes the
// picture of frame k.
void RBLShiftFrameFacts(std::vector<FRBLExportFrameFacts>& Records);

// What a shot takes from its camera; a camera that no longer exists gives the defaults.
struct FRBLShotCamera
{
    bool bExists = false;
    std::string Name;
    float Fov = 62.0f;
    bool bDrone = false;
    bool bHandheld = false;
    bool bPushIn = false;
};
// Shots: one starts at record 0 and wherever the camera changes; speed the slowest, attackers the
// most, hero when unmeasured or the lead was visible in a third of the records.
std::vector<FRBLCinemaShot> RBLBuildCinemaShots(const std::vector<FRBLExportFrameFacts>& Records,
                                                const std::vector<FRBLShotCamera>& Cameras);

// Whether a new clip starts at a frame (fps 30 margins): never when the movie fits one clip, the
// current clip is shorter than MinLen or fewer than MinLen frames remain; at a new shot once the
// clip has min(preferred, MaxLen / 2) frames, otherwise once it has MaxLen - MinLen.
bool RBLShouldStartClip(const FRBLServiceLimits& Limits, int32_t Fps, int32_t TotalFrames, int32_t ClipFirst,
                        int32_t Frame, bool bNewShot);
// The clip spans of a movie of TotalFrames frames whose shots start at ShotStarts (sorted), at most
// 32, named "clip%02d.mp4".
std::vector<FRBLCinemaClip> RBLPlanCinemaClips(const FRBLServiceLimits& Limits, int32_t Fps, int32_t TotalFrames,
                                               const std::vector<int32_t>& ShotStarts);

// The encoder arguments that cut one clip span out of a movie into Output (frame-exact trim,
// picture and sound).
std::vector<std::string> RBLClipTrimArgs(const std::string& Movie, const FRBLCinemaClip& Clip, int32_t Fps,
                                         const std::string& Output);
