#pragma once

#include "Takes/RBLLeadSample.h"

#include "World/Actor.h"

#include "Core/Transform.h"
#include "Core/Vector.h"

#include <array>
#include <cstdint>
#include <vector>

class UParticleSystem;
class UParticleSystemComponent;
class UPoseableMeshComponent;
class USkeletalMesh;
class USkeletalMeshComponent;

// The lead's double: stands in for the player in replays and in the film. The player's body is
// never recorded; the double is posed from the lead samples instead: turned and crouched under the
// recorded head, the spine aimed at it, the arms reaching the recorded hands, the hands gripping
// as recorded and the feet stepping after the hips. It is drawn only into scene captures (the film
// cameras), never in the player's own view. All bone positions are world space, in cm.
class ARBLLeadDouble : public AActor
{
public:
    using Super = AActor;

    ARBLLeadDouble();

    // Measures the body from its reference pose (pelvis, head, foot heights, hip half width).
    void BeginPlay() override;

    // The head position of the last applied sample (zero before any).
    FVector GetHeadLocation() const { return LastHead; }
    // Poses the double for one sample over a floor at FloorZ. The caller refreshes the body's
    // bones when it needs them at once.
    void ApplyLeadSample(const FRBLLeadSample& Sample, float FloorZ);
    // Shows or hides the double; the next sample starts afresh (yaw, feet and weapon jump).
    void SetShown(bool bShown);
    // Poses a sample at the origin with a rifle in one hand (its support grip with SupportHand), to
    // look at the grips; the weapon mesh stays hidden.
    void PreviewGripPose(bool bLeftHand, bool bSupportHand);
    // Turns Bone so that the line from Bone to Child points along Direction (nothing for a zero
    // vector).
    void AimSpineChain(FName Bone, FName Child, const FVector& Direction);
    // Two-bone reach of End toward Target, bending toward Pole; the chain never straightens fully.
    void SolveArmIK(FName Upper, FName Lower, FName End, const FVector& Target, const FVector& Pole);

    // ---- properties ----
    UPoseableMeshComponent* Body = nullptr;
    USkeletalMeshComponent* Weapon = nullptr;
    UParticleSystemComponent* MuzzleFX = nullptr;
    std::vector<USkeletalMesh*> GunMeshes; // by ERBLWeapon
    UParticleSystem* PistolFlash = nullptr;
    UParticleSystem* RifleFlash = nullptr;

    // ---- runtime ----
    float PelvisHeight = 97.f; // cm above the actor origin
    float HeadHeight = 165.f;  // the head bone's height plus 9
    float FootHeight = 13.f;
    float HipHalfWidth = 9.f;
    FVector LastHead = FVector::ZeroVector;
    std::array<FVector, 2> FootTargets{FVector::ZeroVector, FVector::ZeroVector}; // left, right
    float BodyYaw = 0.f;                                                          // degrees
    std::uint8_t ShownWeapon = 0;                                                 // ERBLWeapon
    bool bPosed = false;

private:
    FVector BoneLocation(FName Bone) const;
    FQuat BoneRotation(FName Bone) const;
    void SetBoneWorldRotation(FName Bone, const FQuat& Rotation);
    void SetBoneWorldLocation(FName Bone, const FVector& Location);
    void PoseHand(int32_t Hand, const FRBLLeadSample& Sample);
    // Shows the kind's gun in the given hand (0 left, 1 right), or hides it.
    void ShowWeapon(std::uint8_t Kind, int32_t Hand);

    int32_t WeaponHand = 1; // the hand the weapon mesh is attached to
};

// To - From wrapped into -180..180 degrees.
float RBLDeltaAngle(float From, float To);
