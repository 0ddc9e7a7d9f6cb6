#pragma once

#include "World/Name.h"

class UObject;
class UPhysicsAsset;
class USkeletalMesh;

// A stand-in human, registered under a game's paths by FPhysicsModule::RegisterHumanoidMesh: a 180 cm
// figure with the bone names the game uses (root, pelvis, spine_01..03, neck_01, head, clavicle, upperarm, lowerarm,
// hand, the five fingers with three joints each, thigh, calf, foot, ball; sides _l and _r) and the sockets "hand_r" and
// "head". Component space faces +Y with the figure's left at +X and its feet at Z 0 (a mesh component
// turned by yaw -90 faces its actor's forward). The reference pose is the table in
// ProceduralHumanoid.cpp. Its physics asset has a capsule body per major bone (pelvis, spine_01..03,
// neck_01, head, upperarm, lowerarm, hand, thigh, calf, foot) and a joint with human limits per body.
struct FProceduralHumanoid
{
    static constexpr float Height = 180.f; // cm, floor to the top of the head

    // A new skeletal mesh (skeleton, sockets, a low-poly skinned surface of capsules); null never.
    static USkeletalMesh* CreateSkeletalMesh(UObject* Outer, FName Name);
    // A new physics asset for a mesh made by CreateSkeletalMesh.
    static UPhysicsAsset* CreatePhysicsAsset(UObject* Outer, FName Name);
};
