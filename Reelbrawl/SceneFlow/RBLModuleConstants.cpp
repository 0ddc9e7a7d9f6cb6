/*
 * Holds fixed bone lists, a hand rotation and the film frame size, each defined once for use
 * across the game module.
 */
#include "SceneFlow/RBLModuleConstants.h"

const std::array<FName, 7> RBLTwitchBones = {
    FName("hand_l"), FName("hand_r"),     FName("foot_l"),     FName("foot_r"),
    FName("head"),   FName("lowerarm_l"), FName("lowerarm_r"),
};

const std::array<FName, 12> RBLHitBones = {
    FName("head"),       FName("spine_03"),   FName("spine_01"),   FName("pelvis"),
    FName("upperarm_l"), FName("upperarm_r"), FName("lowerarm_l"), FName("lowerarm_r"),
    FName("thigh_l"),    FName("thigh_r"),    FName("calf_l"),     FName("calf_r"),
};

// The rounded decimals give a length just under 1, so normalising makes it a true rotation.
const FQuat RBLHandSnapshotRotation = FQuat(-0.1483, -0.6797, 0.7126, -0.0902).GetNormalized();

const FIntPoint RBLFilmFrameSize = FIntPoint(1280, 720);
