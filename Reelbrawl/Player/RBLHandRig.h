#pragma once

#include "Player/RBLWeapon.h"

#include "World/Name.h"
#include "World/WeakObjectPtr.h"

#include "Core/Quat.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

#include <array>
#include <cstdint>
#include <vector>

class ARBLEnemy;
class ARBLWeaponPickup;
class UMaterialInstanceDynamic;
class UMotionControllerComponent;
class UParticleSystemComponent;
class UPoseableMeshComponent;
class USceneComponent;
class USkeletalMeshComponent;
class UStaticMeshComponent;

// One mapped finger bone of a hand mesh: how it follows the tracked joints and its three finger
// poses. Rotations are in the mesh's component space unless named relative; A * B applies B first.
struct FRBLPoseBone
{
    FName BoneName;
    int32_t KeypointFrom = 0; // tracked joint the bone's direction starts at
    int32_t KeypointTo = 0;   // ... and points to
    int32_t Finger = 0;       // 0 thumb .. 4 little
    int32_t Segment = 0;      // 0..2; -1 for the little finger's metacarpal (not posed)
    FQuat RefRotation = FQuat::Identity;
    FVector RefDirection = FVector(1.0, 0.0, 0.0); // unit, toward the next bone of its row
    FQuat ParentRefRotation = FQuat::Identity;
    int32_t Ancestor = -1; // nearest ancestor in the list
    FQuat StoredParentRotation = FQuat::Identity;
    std::array<FQuat, 3> PoseRotations{FQuat::Identity, FQuat::Identity, FQuat::Identity}; // relative to the parent
    FQuat CurrentRotation = FQuat::Identity;
};

// One of the lead's two hands (index 0 left, 1 right): the components that show and place it and
// what it remembers from frame to frame. The components are made by the pawn's constructor and
// never replaced; every reader tolerates null. Times are in seconds, real-time clock values are
// the world's real-time seconds.
struct FRBLHandRig
{
    // ---- components and frames ----
    UMotionControllerComponent* AimMC = nullptr;
    UMotionControllerComponent* GripMC = nullptr;
    USceneComponent* Aim = nullptr;  // pointing frame
    USceneComponent* Grip = nullptr; // holding frame
    UPoseableMeshComponent* HandMesh = nullptr;

    // ---- hand model and tracking reference ----
    std::vector<FRBLPoseBone> PoseBones;
    FQuat RefRotation = FQuat::Identity; // the hand's reference frame in the mesh's component space
    FVector RefWrist = FVector::ZeroVector;
    float RefHandLength = 9.f;                       // wrist to the middle finger's first bone, at least 0.01 cm
    float TrackedSign = 1.f;                         // mirror sign of hand tracking, +1 or -1
    bool bTrackedHand = false;                       // a bare tracked hand rather than a controller
    FTransform RestTransform = FTransform::Identity; // HandMesh relative to its parent at rest
    FTransform GripOffset = FTransform::Identity;    // HandMesh inside the grip frame (controller mode)
    bool bPoseDirty = true;

    // ---- gun, bolt and grip buttons ----
    USceneComponent* GunPivot = nullptr;
    UStaticMeshComponent* BoltMesh = nullptr;
    UStaticMeshComponent* BoltMeshOther = nullptr;
    float BoltSide = 1.f;
    UMaterialInstanceDynamic* BoltHighlight = nullptr;
    bool bBoltDue = false;
    bool bBoltBack = false;
    float BoltPull = 0.f; // 0..1
    double FirstGripPressTime = -1.0;
    double NextDropTime = 0.0;
    bool bGripReleased = false;
    double GrabBlockedUntil = 0.0;
    int32_t BoltHand = -1;
    float BoltGrabX = 0.f;
    float BoltPullAtGrab = 0.f;
    bool bSupporting = false;  // holds the other hand's long gun at the fore-grip this frame
    bool bWorkingBolt = false; // works the other hand's bolt this frame
    int32_t SupportHand = -1;
    FVector AssistAimDir = FVector(1.0, 0.0, 0.0);
    bool bAssistAimValid = false;
    TWeakObjectPtr<ARBLEnemy> LockedEnemy;
    FName LockedBone;
    FName WristBone;
    std::array<FName, 4> GripBones{}; // index1, pinky1, middle1 (the grip bone), middle3
    USkeletalMeshComponent* GunMesh = nullptr;
    USceneComponent* Muzzle = nullptr;
    UParticleSystemComponent* MuzzleFX = nullptr;

    // ---- grabbing ----
    UStaticMeshComponent* GrabBeam = nullptr;
    UMaterialInstanceDynamic* BeamMID = nullptr;
    TWeakObjectPtr<ARBLWeaponPickup> GrabTarget; // the item highlighted in the grab cone
    TWeakObjectPtr<ARBLWeaponPickup> Pulling;    // the item flying into the hand
    TWeakObjectPtr<ARBLEnemy> TargetEnemy;
    TWeakObjectPtr<ARBLEnemy> HeldBody;

    // ---- held items ----
    USceneComponent* ItemPivot = nullptr;
    UStaticMeshComponent* ItemMesh = nullptr;
    float ItemReach = 0.f; // cm beyond the grip
    FVector PrevPivot = FVector::ZeroVector;
    FVector PrevTip = FVector::ZeroVector;
    FVector SweepStartPivot = FVector::ZeroVector;
    FVector SweepStartTip = FVector::ZeroVector;
    bool bSweepValid = false;
    FVector VelocityTip = FVector::ZeroVector;
    bool bVelocityTipValid = false;
    float UseCooldown = 0.f;
    float SwooshCooldown = 0.f;
    FVector SmoothVelocity = FVector::ZeroVector;
    FVector PeakVelocity = FVector::ZeroVector;
    float PeakSpeed = 0.f;
    float HeldTime = 0.f;
    float OpenHandTime = 0.f;
    bool bUseLatch = false;
    bool bBowDrawing = false;

    // ---- grapple reach ----
    TWeakObjectPtr<ARBLEnemy> GrappleEnemy;
    FName GrappleBone;
    float GrappleBlend = 0.f; // 0..1
    FVector GrapplePoint = FVector::ZeroVector;

    // ---- hand state ----
    bool bPosedOnBody = false;
    FTransform PrePoseMeshTransform = FTransform::Identity;
    ERBLWeapon WeaponKind = ERBLWeapon::None;
    float FireCooldown = 0.f;
    float Recoil = 0.f; // at most 1.2
    float FlashTimer = 0.f;
    float PullTime = 0.f;
    float SwingAnim = 0.f; // flat-screen swing, falling from 1 to 0
    FVector PullStart = FVector::ZeroVector;
    FVector PrevGripPoint = FVector::ZeroVector;
    FVector HandVelocity = FVector::ZeroVector; // cm/s
    FVector PrevAimLocal = FVector::ZeroVector; // Aim in VROrigin's frame last frame
    float PrevAimRoll = 0.f;                    // degrees, relative to VROrigin
    bool bPrevGripValid = false;
    int32_t Pose = -1; // 0 open, 1 reaching, 2 gripping; -1 before the first pose
};
