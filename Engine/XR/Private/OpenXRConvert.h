#pragma once

#include "Core/Quat.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

#include <openxr/openxr.h>

// An OpenXR structure with its type set and everything else zero.
template <typename T> T MakeXrStruct(XrStructureType Type)
{
    T Struct{};
    Struct.type = Type;
    return Struct;
}

// OpenXR's frame (metres, right-handed, X right, Y up, -Z forward) to the engine's (centimetres,
// left-handed, X forward, Y right, Z up) and back. Engine X = -OpenXR Z, Y = OpenXR X,
// Z = OpenXR Y. The axis map flips handedness, so a rotation keeps its axis (mapped) and
// reverses its sense: the quaternion's vector part maps with the axes and W changes sign.
namespace OpenXRConvert
{
inline constexpr double CentimetresPerMetre = 100.0;

inline FVector ToFVector(const XrVector3f& V, double Scale = CentimetresPerMetre)
{
    return FVector(-V.z * Scale, V.x * Scale, V.y * Scale);
}

inline FQuat ToFQuat(const XrQuaternionf& Q)
{
    return FQuat(-Q.z, Q.x, Q.y, -Q.w);
}

inline FTransform ToFTransform(const XrPosef& Pose)
{
    return FTransform(ToFQuat(Pose.orientation), ToFVector(Pose.position));
}
} // namespace OpenXRConvert
