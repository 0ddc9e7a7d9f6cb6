#pragma once

#include "World/Name.h"
#include "World/Object.h"

#include "Core/Quat.h"
#include "Core/Rotator.h"
#include "Core/Vector.h"

#include <cstdint>
#include <vector>

struct FReferenceSkeleton;

// One key of a bone track: at Time (s) the bone's local rotation is Rotation applied on top of its
// reference rotation (parent space), and its local translation is the reference offset plus
// Translation (cm) when the track moves the bone.
struct FAnimKey
{
    float Time = 0.f;
    FQuat Rotation = FQuat::Identity;
    FVector Translation = FVector::ZeroVector;
};

// The keys of one bone, sorted by time.
struct FAnimBoneTrack
{
    FName BoneName;
    bool bTranslation = false; // the keys move the bone as well as turn it
    std::vector<FAnimKey> Keys;
};

// A clip as key poses: a play length and, per animated bone, keys read with spherical (rotation) and
// linear (translation) interpolation. A clip names bones, not indices, so it plays on any skeleton
// that has them; bones without a track keep the skeleton's reference pose. Between the last key and
// the end of a looping clip the pose runs back to the first key, so a loop needs no closing key.
// Shared asset data: built once, then only read.
class UAnimSequence : public UObject
{
public:
    using Super = UObject;

    float GetPlayLength() const { return PlayLength; }
    void SetPlayLength(float Seconds) { PlayLength = Seconds > 0.f ? Seconds : 0.f; }

    // Adds a key to the bone's track (a key at the same time is replaced). A translation makes the
    // whole track a moving one (keys without it then hold no offset).
    void AddKey(FName BoneName, float Time, const FQuat& Rotation);
    void AddKey(FName BoneName, float Time, const FRotator& Rotation) { AddKey(BoneName, Time, FQuat(Rotation)); }
    void AddKey(FName BoneName, float Time, const FRotator& Rotation, const FVector& Translation);
    const std::vector<FAnimBoneTrack>& GetTracks() const { return Tracks; }
    // Null when the clip has no track for the bone.
    const FAnimBoneTrack* FindTrack(FName BoneName) const;

    // The pose at Time in parent-bone space, one transform per bone of the skeleton (OutPose is
    // resized). Time is wrapped into the clip when looping, else clamped to 0..length.
    void SamplePose(const FReferenceSkeleton& Skeleton, float Time, bool bLoop, std::vector<FTransform>& OutPose) const;
    // The local transform of one track at Time on top of a reference local transform.
    FTransform SampleTrack(const FAnimBoneTrack& Track, float Time, bool bLoop, const FTransform& RefLocal) const;

    // A still clip of Length seconds that holds a captured pose (parent-bone space, one transform
    // per bone of the skeleton): every bone gets one key. Null when the pose does not fit.
    static UAnimSequence* CreateFromPose(UObject* Outer, FName Name, const FReferenceSkeleton& Skeleton,
                                         const std::vector<FTransform>& LocalPose, float Length);

private:
    FAnimBoneTrack& FindOrAddTrack(FName BoneName);
    float WrapTime(float Time, bool bLoop) const;
    // The track index of each bone of the skeleton last sampled (-1: none), rebuilt when the
    // skeleton or the tracks change.
    const std::vector<int32_t>& TrackOfBone(const FReferenceSkeleton& Skeleton) const;

    float PlayLength = 0.f;
    std::vector<FAnimBoneTrack> Tracks;
    mutable const FReferenceSkeleton* CachedSkeleton = nullptr;
    mutable int32_t CachedBoneCount = -1;
    mutable std::vector<int32_t> CachedTrackOfBone;
};
