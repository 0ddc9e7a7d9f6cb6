#pragma once

#include "Core/Box.h"
#include "Core/Vector.h"

#include <cstdint>
#include <string>

// Pure rules of a take and of the director's edit, kept apart from the game mode so they can be
// checked without a world. Distances in cm, times in seconds.

// What a piece costs of the edit budget: 1 when its cut state differs from the script's, plus 1
// when it was moved and its moves are not free; an untracked piece costs nothing.
int32_t RBLPieceEditCost(bool bTracked, bool bCut, bool bStartsCut, bool bMoved, bool bFreeMove);

// Whether the wind-down of an ended take goes on: never once skipped; otherwise while WrapUpTime
// is below 5 s, unless it has reached 1.2 s with at least 0.5 s of quiet.
bool RBLWindDownGoesOn(float WrapUpTime, float QuietTime, bool bSkip);

// The film left on the HUD: FilmSeconds - FilmTime rounded up to a whole second, not below 0.
int32_t RBLFilmSecondsLeft(float FilmSeconds, float FilmTime);

// Whether the segment from Start to End touches the box (faces included).
bool RBLSegmentMeetsBox(const FVector& Start, const FVector& End, const FBox& Box);

// How the director's pointer meets one piece's edit bounds.
enum class ERBLPickResult : uint8_t
{
    Behind,   // the bounds centre is not ahead along the ray: skipped
    Miss,     // neither test passes
    NearMiss, // within the larger of 1 % of the distance and 6 cm of the bounds
    Hit,      // the 14000 cm ray meets the bounds grown by 6 cm
};

// Tests one piece against the pointer ray (Dir a unit vector). OutDistance is the projection of the
// bounds centre on the ray, set whatever the result.
ERBLPickResult RBLPickTest(const FVector& Origin, const FVector& Dir, const FBox& Bounds, double& OutDistance);

// The hover label of a piece in the edit. bVRPlay picks the prompt words ("Trigger:"/"Grip:" in VR,
// "LMB:"/"RMB:" on a flat screen); an empty ToolTitle means no armed run tool targets the piece.
std::string RBLComposeHoverLabel(const std::string& DisplayName, const std::string& EditHint, bool bCut, bool bMovable,
                                 bool bCuttable, const std::string& ToolTitle, bool bLastKiller, bool bVRPlay);

// One frame of carrying a piece along the pointer ray.
struct FRBLCarryFrame
{
    // Read
    FVector Origin = FVector::ZeroVector; // pointer ray
    FVector Dir = FVector::ForwardVector; // unit
    float CarryHeight = 0.f;              // height of the carry plane
    FVector GrabOffset = FVector::ZeroVector;
    FVector BoundsMin = FVector::ZeroVector; // edit bounds, X and Y used
    FVector BoundsMax = FVector::ZeroVector;
    float Turn = 0.f; // turn axis
    float DeltaSeconds = 0.f;
    // Read and written
    FVector CarryPosition = FVector::ZeroVector; // the eased carry target
    FVector HomeLocation = FVector::ZeroVector;  // the piece's home; its height never changes
    double HomeYaw = 0.0;                        // degrees
};

// Advances a carry by one frame: while the ray points downward the carry target follows the ray's
// point on the carry plane (at most 2500 cm along the ray, kept inside the edit bounds) with the
// engine's easing at speed 5, and the home moves toward it horizontally at 2.2 times the distance
// per second, never faster than 150 cm/s nor past it; a turn axis beyond 0.45 turns the home at
// 55 degrees per second per unit (at most 1.5 units).
void RBLCarryStep(FRBLCarryFrame& Frame);

// Greatest carry speed toward the pointer, cm/s.
inline constexpr float RBLMaxCarrySpeed = 150.f;
