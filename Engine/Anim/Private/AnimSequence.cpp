/*
 * Builds clips from keys stored as differences from the reference pose, and samples them back into
 * full local poses. AddKey keeps each track sorted, which the binary searches in sampling depend
 * on. SamplePose starts from the reference pose, looks up each bone's track through a cached index
 * map, and lets SampleTrack wrap the time, pick two neighbouring keys and interpolate.
 * CreateFromPose runs the same arithmetic backwards to turn a captured pose into single-key
 * tracks. The index map is filled inside const calls, so sampling does write to the clip.
 */
#include "Anim/AnimSequence.h"

#include "World/SkeletalMesh.h"

#include "Core/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
bool IsSameTime(float A, float B)
{
    // Times within a microsecond count as one key. From 16 s on, neighbouring floats are about
    // 1.9e-6 apart, so there the test amounts to exact equality.
    return std::fabs(A - B) <= 1e-6f;
}
} // namespace

FAnimBoneTrack& UAnimSequence::FindOrAddTrack(FName BoneName)
{
    for (FAnimBoneTrack& Track : Tracks)
    {
        if (Track.BoneName == BoneName)
        {
            return Track;
        }
    }
    Tracks.push_back(FAnimBoneTrack{BoneName, false, {}});
    // The map is checked against the skeleton alone, so a new track has to invalidate it here. The
    // returned reference holds until another track is added, since the vector may then move its
    // elements.
    CachedSkeleton = nullptr;
    return Tracks.back();
}

const FAnimBoneTrack* UAnimSequence::FindTrack(FName BoneName) const
{
    for (const FAnimBoneTrack& Track : Tracks)
    {
        if (Track.BoneName == BoneName)
        {
            return &Track;
        }
    }
    return nullptr;
}

void UAnimSequence::AddKey(FName BoneName, float Time, const FQuat& Rotation)
{
    FAnimBoneTrack& Track = FindOrAddTrack(BoneName);
    const FAnimKey Key{Time, Rotation.GetNormalized(), FVector::ZeroVector};
    // Treating nearly equal times as not less makes the search stop on such a key. With a key at
    // 0.4999995 and a new time of 0.5, a plain comparison would step past it and insert a near
    // duplicate.
    auto It = std::lower_bound(Track.Keys.begin(), Track.Keys.end(), Time,
                               [](const FAnimKey& K, float T) { return K.Time < T && !IsSameTime(K.Time, T); });
    if (It != Track.Keys.end() && IsSameTime(It->Time, Time))
    {
        // Replaces the rotation alone; the existing key keeps its time and any translation it had.
        It->Rotation = Key.Rotation;
        return;
    }
    Track.Keys.insert(It, Key);
}

void UAnimSequence::AddKey(FName BoneName, float Time, const FRotator& Rotation, const FVector& Translation)
{
    // The rotation overload goes first so that a key at this time exists; the loop below then
    // finds it and fills in the offset.
    AddKey(BoneName, Time, FQuat(Rotation));
    FAnimBoneTrack& Track = FindOrAddTrack(BoneName);
    Track.bTranslation = true;
    for (FAnimKey& Key : Track.Keys)
    {
        if (IsSameTime(Key.Time, Time))
        {
            Key.Translation = Translation;
        }
    }
}

float UAnimSequence::WrapTime(float Time, bool bLoop) const
{
    // Also keeps fmod from dividing by a zero length.
    if (PlayLength <= 1e-4f)
    {
        return 0.f;
    }
    if (bLoop)
    {
        float T = std::fmod(Time, PlayLength);
        // fmod keeps the sign of its input: with a length of 2, a time of -0.5 gives -0.5 and
        // becomes 1.5. A looping time equal to the length wraps to 0.
        return T < 0.f ? T + PlayLength : T;
    }
    return std::clamp(Time, 0.f, PlayLength);
}

FTransform UAnimSequence::SampleTrack(const FAnimBoneTrack& Track, float Time, bool bLoop,
                                      const FTransform& RefLocal) const
{
    if (Track.Keys.empty())
    {
        return RefLocal;
    }
    const float T = WrapTime(Time, bLoop);
    const std::vector<FAnimKey>& Keys = Track.Keys;
    // By default both ends are the first key with Alpha 0, which holds that key for one-key tracks
    // and for times before it in a clip that doesn't loop.
    const FAnimKey* A = &Keys.front();
    const FAnimKey* B = A;
    double Alpha = 0.0;
    if (T <= Keys.front().Time)
    {
        if (bLoop && Keys.size() > 1 && PlayLength > Keys.back().Time)
        {
            // Before the first key of a loop: still on the way back from the last key.
            const double Span = PlayLength - Keys.back().Time + Keys.front().Time;
            A = &Keys.back();
            B = &Keys.front();
            // With length 2 and keys at 0.5 and 1.5, the span is 2 - 1.5 + 0.5 = 1; time 0.25
            // gives (0.25 + 2 - 1.5) / 1 = 0.75 of the way to the first key.
            Alpha = Span > 1e-6 ? (T + PlayLength - Keys.back().Time) / Span : 1.0;
        }
    }
    else if (T >= Keys.back().Time)
    {
        A = &Keys.back();
        B = A;
        if (bLoop && Keys.size() > 1)
        {
            const double Span = PlayLength - Keys.back().Time + Keys.front().Time;
            B = &Keys.front();
            // The first part of the same run back: in that example time 1.75 gives 0.25, so the
            // motion carries on smoothly across the wrap.
            Alpha = Span > 1e-6 ? (T - Keys.back().Time) / Span : 0.0;
        }
    }
    else
    {
        // T lies strictly between the first and last key times here, so the search can return
        // neither begin nor end, and the key before it exists.
        const auto It = std::upper_bound(Keys.begin(), Keys.end(), T,
                                         [](float Value, const FAnimKey& K) { return Value < K.Time; });
        B = &*It;
        A = &*(It - 1);
        const double Span = B->Time - A->Time;
        Alpha = Span > 1e-6 ? (T - A->Time) / Span : 0.0;
    }
    Alpha = FMath::Clamp(Alpha, 0.0, 1.0);
    const FQuat Rotation = FQuat::Slerp(A->Rotation, B->Rotation, Alpha);
    // Starting from the reference keeps its scale, and its location too when the track doesn't
    // move the bone.
    FTransform Out = RefLocal;
    Out.SetRotation((Rotation * RefLocal.GetRotation()).GetNormalized());
    if (Track.bTranslation)
    {
        Out.SetLocation(RefLocal.GetLocation() + A->Translation + (B->Translation - A->Translation) * Alpha);
    }
    return Out;
}

const std::vector<int32_t>& UAnimSequence::TrackOfBone(const FReferenceSkeleton& Skeleton) const
{
    // The skeleton is recognised by address and bone count, not by its contents.
    if (CachedSkeleton != &Skeleton || CachedBoneCount != Skeleton.GetNum())
    {
        CachedSkeleton = &Skeleton;
        CachedBoneCount = Skeleton.GetNum();
        CachedTrackOfBone.assign(static_cast<size_t>(Skeleton.GetNum()), -1);
        for (int32_t I = 0; I < static_cast<int32_t>(Tracks.size()); ++I)
        {
            // Tracks whose bone this skeleton lacks are skipped, so they have no effect on the
            // pose.
            const int32_t Bone = Skeleton.FindBoneIndex(Tracks[I].BoneName);
            if (Bone >= 0)
            {
                CachedTrackOfBone[Bone] = I;
            }
        }
    }
    return CachedTrackOfBone;
}

void UAnimSequence::SamplePose(const FReferenceSkeleton& Skeleton, float Time, bool bLoop,
                               std::vector<FTransform>& OutPose) const
{
    const std::vector<FTransform>& Ref = Skeleton.GetRefBonePose();
    OutPose.assign(Ref.begin(), Ref.end());
    const std::vector<int32_t>& TrackIndex = TrackOfBone(Skeleton);
    for (size_t Bone = 0; Bone < OutPose.size(); ++Bone)
    {
        if (TrackIndex[Bone] >= 0)
        {
            OutPose[Bone] = SampleTrack(Tracks[TrackIndex[Bone]], Time, bLoop, Ref[Bone]);
        }
    }
}

UAnimSequence* UAnimSequence::CreateFromPose(UObject* Outer, FName Name, const FReferenceSkeleton& Skeleton,
                                             const std::vector<FTransform>& LocalPose, float Length)
{
    if (static_cast<int32_t>(LocalPose.size()) != Skeleton.GetNum() || LocalPose.empty())
    {
        return nullptr;
    }
    UAnimSequence* Clip = NewObject<UAnimSequence>(Outer, Name);
    Clip->SetPlayLength(Length);
    const std::vector<FTransform>& Ref = Skeleton.GetRefBonePose();
    for (int32_t Bone = 0; Bone < Skeleton.GetNum(); ++Bone)
    {
        // Solves Delta x reference = captured rotation, the inverse of the product in SampleTrack,
        // so sampling gives the captured pose back.
        const FQuat Delta = (LocalPose[Bone].GetRotation() * Ref[Bone].GetRotation().Inverse()).GetNormalized();
        const FVector Offset = LocalPose[Bone].GetLocation() - Ref[Bone].GetLocation();
        Clip->AddKey(Skeleton.GetBoneName(Bone), 0.f, Delta.Rotator(), Offset);
        // Keep the exact rotation (the rotator round trip loses a little).
        Clip->FindOrAddTrack(Skeleton.GetBoneName(Bone)).Keys.front().Rotation = Delta;
    }
    return Clip;
}
