#pragma once

class UCameraComponent;

// Moves a camera that is locked to the headset onto the head pose: the pose is in the tracking
// space, and the camera hangs under the component that stands for the tracking origin, so the
// pose becomes its relative transform. Nothing without an enabled headset, for a camera that is
// not locked, or while the head is not tracked (the camera keeps its last pose).
void RBLFollowHeadset(UCameraComponent* Camera);
