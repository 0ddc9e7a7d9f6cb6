// The take cache's queries of a replayed take: the action centre, camera subjects and their
// points, and the checks the self-tests make of a seek.
#include "Takes/RBLTakeCache.h"

#include "Takes/RBLCachedPose.h"
#include "Takes/RBLTakeData.h"

#include "Render/ParticleSystemComponent.h"

#include "Audio/AudioComponent.h"

#include "World/InstancedStaticMeshComponent.h"
#include "World/SkeletalMesh.h"

#include "Core/Crc.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr double MaxSubjectRise = 220.0;            // cm
// Compared with the squared horizontal distance, so no square root is needed. Height has its own
// limit above.
constexpr double MaxSubjectTravelSquared = 12.25e6; // (3500 cm)^2
constexpr double SubjectCenterLift = 75.0;          // cm
constexpr double HeadAboveBody = 65.0;              // cm
// An absolute tolerance applied to each component by itself: centimetres for a location, plain
// numbers for a quaternion or a scale.
constexpr double SeekTolerance = 0.001;

bool IsFinite(const FVector& V)
{
    return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}

// Where a bone of a key stands in the world (the key's origin when it has no such bone).
FVector KeyPoint(const FRBLTakeKey& Key, int32_t Bone)
{
    // Bone translations are stored relative to the component, so the key's own transform carries
    // them into the world. An index of -1, or one past the key's bones, falls through to the
    // origin.
    const FTransform World = Key.Transform.ToTransform();
    if (Bone >= 0 && Bone < static_cast<int32_t>(Key.Bones.size()))
    {
        const FVector3f& T = Key.Bones[static_cast<size_t>(Bone)].Translation;
        return World.TransformPosition(FVector(T.X, T.Y, T.Z));
    }
    return World.GetLocation();
}

bool Near(double A, double B)
{
    // A NaN on either side makes the comparison false, so it counts as a difference.
    return std::abs(A - B) <= SeekTolerance;
}

bool NearVector(const FVector& A, const FVector3f& B)
{
    return Near(A.X, B.X) && Near(A.Y, B.Y) && Near(A.Z, B.Z);
}

bool NearRotation(const FQuat& Q, const FTransform3f& T)
{
    // A quaternion and its negation describe the same rotation, so either sign is accepted. The
    // sign has to match over all four components: a mix of the two fails both tests.
    const bool bSame =
        Near(Q.X, T.RotationX) && Near(Q.Y, T.RotationY) && Near(Q.Z, T.RotationZ) && Near(Q.W, T.RotationW);
    const bool bNegated =
        Near(Q.X, -T.RotationX) && Near(Q.Y, -T.RotationY) && Near(Q.Z, -T.RotationZ) && Near(Q.W, -T.RotationW);
    return bSame || bNegated;
}

bool NearTransform(const FTransform& A, const FTransform3f& B)
{
    return NearVector(A.GetLocation(), B.Translation) && NearRotation(A.GetRotation(), B) &&
           NearVector(A.GetScale3D(), B.Scale3D);
}

// h = h ^ (v + 0x9E3779B9 + (h << 6) + (h >> 2)).
uint32_t Combine(uint32_t Hash, uint32_t Value)
{
    // The shifts make the result depend on order. Starting from 0, a value of 0 gives 0x9E3779B9
    // and a value of 1 gives 0x9E3779BA, so even a zero value moves the hash.
    return Hash ^ (Value + 0x9E3779B9u + (Hash << 6) + (Hash >> 2));
}

uint32_t CrcTransform(uint32_t Hash, const FTransform& T)
{
    const FQuat R = T.GetRotation();
    const FVector L = T.GetLocation();
    const FVector S = T.GetScale3D();
    // The zeros pad location and scale to four floats each, which gives 48 bytes with every one of
    // them set. Unlike NearRotation, the checksum tells a quaternion from its negation.
    const float Floats[12] = {
        static_cast<float>(R.X), static_cast<float>(R.Y), static_cast<float>(R.Z), static_cast<float>(R.W),
        static_cast<float>(L.X), static_cast<float>(L.Y), static_cast<float>(L.Z), 0.f,
        static_cast<float>(S.X), static_cast<float>(S.Y), static_cast<float>(S.Z), 0.f};
    return FCrc::Crc32(Floats, sizeof(Floats), Hash);
}
} // namespace

// Averages the bone 0 positions of the enemy bodies visible at the playhead, leaving out those
// that strayed too far from where their track began. Each track counts once, with equal weight.
FVector ARBLTakeCache::GetTakeBounds(const FVector& Fallback) const
{
    const FRBLTakeData& Data = *Take;
    FVector Sum = FVector::ZeroVector;
    int32_t Count = 0;
    for (const FRBLTakeTrack& Track : Data.Tracks)
    {
        if (!Track.bEnabled || !Track.bEnemyBody || Track.Keys.empty())
        {
            continue;
        }
        const int32_t KeyIndex = FindKeyAt(Track, Data.Playhead);
        if (KeyIndex < 0 || !Track.Keys[static_cast<size_t>(KeyIndex)].bVisible)
        {
            continue;
        }
        // Bone 0 is used for both points, so the distance below compares like with like. A key
        // without bones gives its origin instead.
        const FVector Now = KeyPoint(Track.Keys[static_cast<size_t>(KeyIndex)], 0);
        const FVector Start = KeyPoint(Track.Keys.front(), 0);
        const double DX = Now.X - Start.X;
        const double DY = Now.Y - Start.Y;
        // The finite test has to be explicit: comparisons with NaN are false, so a NaN position
        // would pass both limits and spoil the sum. The travel limit is a circle: 3000 cm by 2000
        // cm gives 13.0e6, over 12.25e6, and is skipped although neither axis alone exceeds 3500.
        if (!IsFinite(Now) || std::abs(Now.Z - Start.Z) > MaxSubjectRise || DX * DX + DY * DY > MaxSubjectTravelSquared)
        {
            continue;
        }
        Sum += Now;
        ++Count;
    }
    // Also keeps the division below from dividing by zero. The fallback is returned as given,
    // without the lift.
    if (Count == 0)
    {
        return Fallback;
    }
    FVector Center = Sum / static_cast<double>(Count);
    // The lift is added once, after averaging: bodies at heights 80 and 100 give 90, then 165.
    Center.Z += SubjectCenterLift;
    return Center;
}

// Gives indices into the take's tracks, in track order, for use with GetSubjectPoint. Visibility
// is not looked at, so that call can still return false for one of them. A body whose asset
// changed during the take has a track for each asset and can be listed more than once.
int32_t ARBLTakeCache::GetCameraSubjects(std::vector<int32_t>& OutTracks) const
{
    OutTracks.clear();
    for (size_t Index = 0; Index < Take->Tracks.size(); ++Index)
    {
        const FRBLTakeTrack& Track = Take->Tracks[Index];
        if (Track.bEnemyBody && Track.bEnabled && !Track.Keys.empty())
        {
            OutTracks.push_back(static_cast<int32_t>(Index));
        }
    }
    return static_cast<int32_t>(OutTracks.size());
}

// The early returns leave both outputs untouched. The last one has already written them, so a
// caller must not use the points when the result is false.
bool ARBLTakeCache::GetSubjectPoint(int32_t TrackIndex, float FilmTime, FVector& OutBody, FVector& OutHead) const
{
    if (TrackIndex < 0 || TrackIndex >= static_cast<int32_t>(Take->Tracks.size()))
    {
        return false;
    }
    const FRBLTakeTrack& Track = Take->Tracks[static_cast<size_t>(TrackIndex)];
    const int32_t KeyIndex = FindKeyAt(Track, FilmTime);
    if (KeyIndex < 0 || !Track.Keys[static_cast<size_t>(KeyIndex)].bVisible)
    {
        return false;
    }
    const FRBLTakeKey& Key = Track.Keys[static_cast<size_t>(KeyIndex)];
    // These defaults serve a track whose asset is not a skeletal mesh: the body is bone 0, or the
    // origin if the key has no bones, and the head is estimated from it.
    int32_t BodyBone = 0;
    int32_t HeadBone = -1;
    if (const auto* Mesh = dynamic_cast<const USkeletalMesh*>(Track.Asset))
    {
        const FReferenceSkeleton& Skeleton = Mesh->GetRefSkeleton();
        // A negative result for a missing pelvis is raised to 0, the root bone.
        BodyBone = std::max(Skeleton.FindBoneIndex(FName("pelvis")), 0);
        HeadBone = Skeleton.FindBoneIndex(FName("head"));
    }
    OutBody = KeyPoint(Key, BodyBone);
    // The range is tested here although KeyPoint tests it too, because KeyPoint would answer with
    // the component's origin and put the head there instead of above the body.
    if (HeadBone >= 0 && HeadBone < static_cast<int32_t>(Key.Bones.size()))
    {
        OutHead = KeyPoint(Key, HeadBone);
    }
    else
    {
        OutHead = OutBody + FVector(0.0, 0.0, HeadAboveBody);
    }
    return !OutBody.ContainsNaN() && !OutHead.ContainsNaN();
}

bool ARBLTakeCache::HasOrphanSliceTrack() const
{
    for (const FRBLTakeTrack& Track : Take->Tracks)
    {
        // The recorder fills sections just for procedural meshes, so this finds recorded geometry
        // whose source component no longer exists.
        if (!Track.Sections.empty() && !Track.Component.IsValid())
        {
            return true;
        }
    }
    return false;
}

// Compares the proxies with the keys at FilmTime and stops at the first difference. It changes
// nothing in the scene, so the seek to the same time must come first. OutMessage is written on
// failure alone.
bool ARBLTakeCache::VerifyTakeSeek(float FilmTime, std::string& OutMessage) const
{
    auto Fail = [&OutMessage](const char* Message)
    {
        OutMessage = Message;
        return false;
    };
    for (const UAudioComponent* Sound : PlayingSounds)
    {
        if (IsValid(Sound) && Sound->IsPlaying())
        {
            return Fail("seek emitted audio");
        }
    }
    for (const FRBLTakeTrack& Track : Take->Tracks)
    {
        // Must come before the proxy test: RemoveEffectTrack disables a track and drops its proxy,
        // which would otherwise be reported as missing.
        if (!Track.bEnabled)
        {
            continue;
        }
        const UPrimitiveComponent* Proxy = Track.Proxy;
        if (!Proxy)
        {
            return Fail("missing proxy");
        }
        const int32_t KeyIndex = FindKeyAt(Track, FilmTime);
        const FRBLTakeKey* Key = KeyIndex >= 0 ? &Track.Keys[static_cast<size_t>(KeyIndex)] : nullptr;
        // True only with a key in hand, so the code past the hidden case below can use Key without
        // another null test.
        const bool bExpected = Key && Key->bVisible;
        if (bExpected != Proxy->IsVisible())
        {
            return Fail("visibility mismatch");
        }
        if (!bExpected)
        {
            continue;
        }
        const FTransform& World = Proxy->GetComponentTransform();
        if (!NearVector(World.GetLocation(), Key->Transform.Translation) ||
            !NearRotation(World.GetRotation(), Key->Transform) ||
            !NearVector(World.GetScale3D(), Key->Transform.Scale3D))
        {
            return Fail("transform mismatch");
        }
        if (const auto* Instanced = dynamic_cast<const UInstancedStaticMeshComponent*>(Proxy))
        {
            const std::vector<FTransform>& Instances = Instanced->GetInstanceTransforms();
            if (Instances.size() != Key->Instances.size())
            {
                return Fail("instance count mismatch");
            }
            for (size_t Index = 0; Index < Instances.size(); ++Index)
            {
                // Instances are matched by index, so the same set in another order is a mismatch.
                if (!NearTransform(Instances[Index], Key->Instances[Index]))
                {
                    return Fail("instance transform mismatch");
                }
            }
        }
        else if (const auto* Pose = dynamic_cast<const URBLCachedPose*>(Proxy))
        {
            const std::vector<FTransform>& Bones = Pose->GetComponentSpaceTransforms();
            const std::vector<std::uint8_t>& Visibility = Pose->GetBoneVisibilityStates();
            // A costume has its own bone order: entry i of the map names the key's bone that
            // drives costume bone i. With a map of {0, 2}, costume bone 1 is checked against the
            // key's bone 2.
            if (!Pose->CostumeBoneMap.empty())
            {
                const std::vector<int32_t>& Map = Pose->CostumeBoneMap;
                if (Map.size() != Bones.size() || (!Visibility.empty() && Map.size() != Visibility.size()))
                {
                    return Fail("costume bone count mismatch");
                }
                for (size_t Bone = 0; Bone < Map.size(); ++Bone)
                {
                    const int32_t Source = Map[Bone];
                    if (Source < 0 || Source >= static_cast<int32_t>(Key->Bones.size()) ||
                        !NearTransform(Bones[Bone], Key->Bones[static_cast<size_t>(Source)]))
                    {
                        return Fail("costume bone pose mismatch");
                    }
                    // Visibility is compared where both sides have an entry for the bone. A bone
                    // without one on either side passes.
                    if (Source < static_cast<int32_t>(Key->BoneVisibility.size()) && Bone < Visibility.size() &&
                        Visibility[Bone] != Key->BoneVisibility[static_cast<size_t>(Source)])
                    {
                        return Fail("costume bone visibility mismatch");
                    }
                }
            }
            else
            {
                // Without a map the two skeletons share one order, so counts and visibility have
                // to be equal as a whole, and the loop below can index both arrays alike.
                if (Bones.size() != Key->Bones.size() || Visibility != Key->BoneVisibility)
                {
                    return Fail("bone count/visibility mismatch");
                }
                for (size_t Bone = 0; Bone < Bones.size(); ++Bone)
                {
                    if (!NearTransform(Bones[Bone], Key->Bones[Bone]))
                    {
                        return Fail("bone pose mismatch");
                    }
                }
            }
        }
        else if (const auto* Particles = dynamic_cast<const UParticleSystemComponent*>(Proxy))
        {
            if (Key->ParticleState < 0 || Key->ParticleState >= static_cast<int32_t>(Track.ParticleSnapshots.size()))
            {
                return Fail("missing particle frame");
            }
            const FRBLParticleSnapshot& Snapshot = Track.ParticleSnapshots[static_cast<size_t>(Key->ParticleState)];
            for (const FRBLEmitterState& State : Snapshot.Emitters)
            {
                const FParticleEmitterInstance* Instance =
                    State.EmitterIndex >= 0 &&
                            State.EmitterIndex < static_cast<int32_t>(Particles->EmitterInstances.size())
                        ? Particles->EmitterInstances[static_cast<size_t>(State.EmitterIndex)].get()
                        : nullptr;
                // The size test comes before memcmp so that the compare cannot read past the live
                // buffer, which may be larger than the recorded one. The recorded bytes must match
                // exactly, with no tolerance. Emitters the snapshot does not list are not looked
                // at.
                if (!Instance || Instance->ActiveParticles != State.ActiveParticles ||
                    Instance->ParticleStride != State.ParticleStride ||
                    Instance->ParticleData.size() < State.ParticleData.size() ||
                    std::memcmp(Instance->ParticleData.data(), State.ParticleData.data(), State.ParticleData.size()) !=
                        0)
                {
                    return Fail("particle state mismatch");
                }
            }
        }
    }
    return true;
}

// Folds the proxies into one number in track order, so two hashes compare fairly only with the
// same tracks in the same order. A missing proxy adds nothing. A hidden one adds its visibility
// alone, so moving it while hidden leaves the hash unchanged. Of a particle proxy only visibility
// and transform count, not its particles.
uint32_t ARBLTakeCache::HashSceneState() const
{
    uint32_t Hash = 0;
    for (const FRBLTakeTrack& Track : Take->Tracks)
    {
        const UPrimitiveComponent* Proxy = Track.Proxy;
        if (!Proxy)
        {
            continue;
        }
        const bool bVisible = Proxy->IsVisible();
        Hash = Combine(Hash, bVisible ? 1u : 0u);
        if (!bVisible)
        {
            continue;
        }
        Hash = CrcTransform(Hash, Proxy->GetComponentTransform());
        if (const auto* Instanced = dynamic_cast<const UInstancedStaticMeshComponent*>(Proxy))
        {
            for (const FTransform& Instance : Instanced->GetInstanceTransforms())
            {
                Hash = CrcTransform(Hash, Instance);
            }
        }
        else if (const auto* Skinned = dynamic_cast<const USkinnedMeshComponent*>(Proxy))
        {
            for (const FTransform& Bone : Skinned->GetComponentSpaceTransforms())
            {
                Hash = CrcTransform(Hash, Bone);
            }
        }
    }
    return Hash;
}
