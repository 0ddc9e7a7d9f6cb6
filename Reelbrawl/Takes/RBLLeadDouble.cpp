/*
 * Poses a body double of the lead from recorded samples, for scene captures only. The constructor
 * builds the components, BeginPlay measures the body before it is posed, and ApplyLeadSample then
 * poses it sample by sample. The order inside ApplyLeadSample matters, because later bones are
 * placed from where earlier ones ended up. Body yaw, planted feet and the shown weapon carry over
 * between samples until SetShown makes the next sample start afresh.
 */
#include "Takes/RBLLeadDouble.h"

#include "Takes/RBLTakeAssetPaths.h"

#include "Player/RBLWeapon.h"
#include "Player/RBLWeaponTables.h"

#include "Render/ParticleSystem.h"
#include "Render/ParticleSystemComponent.h"
#include "Render/PoseableMeshComponent.h"

#include "World/AssetRegistry.h"
#include "World/SceneComponent.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"

#include "Core/MathUtil.h"
#include "Core/Matrix.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
const FName Pelvis("pelvis");
const FName Spine("spine_01");
const FName Neck("neck_01");
const FName Head("head");
const std::array<FName, 2> Upperarm{FName("upperarm_l"), FName("upperarm_r")};
const std::array<FName, 2> Lowerarm{FName("lowerarm_l"), FName("lowerarm_r")};
const std::array<FName, 2> HandBone{FName("hand_l"), FName("hand_r")};
const std::array<FName, 2> Thigh{FName("thigh_l"), FName("thigh_r")};
const std::array<FName, 2> Calf{FName("calf_l"), FName("calf_r")};
const std::array<FName, 2> Foot{FName("foot_l"), FName("foot_r")};
constexpr const char* Fingers[5] = {"thumb", "index", "middle", "ring", "pinky"};

// A limit per sample, not per second, so how fast the body turns depends on how often samples are
// applied.
constexpr float MaxTurnPerSample = 14.f; // degrees
// The body sinks by this share of the distance the head has dropped.
constexpr float CrouchShare = 0.7f;
constexpr float CrouchLean = 0.35f;
constexpr double SpineAimDrop = 17.0; // cm under the head
// The square of 26, compared with a squared length to spare the root.
constexpr double StepDistanceSquared = 676.0;
constexpr double StepReach = 8.0;
constexpr double FootStagger = 6.0;
constexpr double NearlyZero = 0.0001;
// The right hand's gun placement on its socket.
const FTransform RightGunPlacement(FRotator(0.0, 90.0, 0.0), FVector(-9.0, 3.0, 2.0));

// Builds the bone name from its parts: finger 1, joint 2, hand 0 gives "index_02_l". Joints count
// from 1, fingers and hands from 0.
FName FingerJoint(int32_t Finger, int32_t Joint, int32_t Hand)
{
    char Name[32];
    std::snprintf(Name, sizeof(Name), "%s_%02d%s", Fingers[Finger], Joint, Hand == 0 ? "_l" : "_r");
    return FName(Name);
}

// Kinds not listed here are treated as having no gun to show, and ShowWeapon hides the component
// for them.
bool IsGunModelKind(std::uint8_t Kind)
{
    switch (static_cast<ERBLWeapon>(Kind))
    {
    case ERBLWeapon::Pistol:
    case ERBLWeapon::Rifle:
    case ERBLWeapon::Uzi:
    case ERBLWeapon::Shotgun:
    case ERBLWeapon::Sniper:
    case ERBLWeapon::MP5:
    case ERBLWeapon::MissileLauncher:
    case ERBLWeapon::ScopedRifle:
        return true;
    default:
        return false;
    }
}

// Used to spot a failed normalisation. A unit vector has at least one component above 0.5, so only
// the zero result of GetSafeNormal passes.
bool IsNearlyZero(const FVector& V)
{
    return std::abs(V.X) <= NearlyZero && std::abs(V.Y) <= NearlyZero && std::abs(V.Z) <= NearlyZero;
}

FQuat FrameFromXZ(const FVector& X, const FVector& Z)
{
    return FQuat(FRotationMatrix::MakeFromXZ(X, Z));
}

// The reference-pose grip frame of a hand (X along the fingers, Z from pinky to index) in its hand
// bone's space.
FTransform GripInBoneSpace(const USkinnedMeshComponent& Mesh, int32_t Hand)
{
    auto At = [&Mesh](FName Bone) { return Mesh.GetBoneLocation(Bone, EBoneSpaces::ComponentSpace); };
    // Fingers 2, 1 and 4 are middle, index and pinky, and hand bone to middle knuckle gives X.
    // PoseHand measures its frame from the same joints, so the two must stay in step.
    const FQuat Grip = FrameFromXZ(At(FingerJoint(2, 1, Hand)) - At(HandBone[Hand]),
                                   At(FingerJoint(1, 1, Hand)) - At(FingerJoint(4, 1, Hand)));
    const FQuat Bone = Mesh.GetBoneQuaternion(HandBone[Hand], EBoneSpaces::ComponentSpace);
    return FTransform(Bone.Inverse() * Grip);
}
} // namespace

// The shortest signed turn from one yaw to another, from -180 to 180. From 170 to -170 the
// difference is -340, Rest is 160 and the result 20, not a swing the long way round. A half turn
// keeps the sign of the original difference.
float RBLDeltaAngle(float From, float To)
{
    const float Delta = To - From;
    if (Delta < -180.f)
    {
        const float Rest = std::fmod(-180.f - Delta, 360.f);
        return Rest == 0.f ? -180.f : 180.f - Rest;
    }
    if (Delta > 180.f)
    {
        const float Rest = std::fmod(Delta - 180.f, 360.f);
        return Rest == 0.f ? 180.f : Rest - 180.f;
    }
    return Delta;
}

ARBLLeadDouble::ARBLLeadDouble()
{
    SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));

    Body = CreateDefaultSubobject<UPoseableMeshComponent>("Body");
    Body->SetupAttachment(GetRootComponent());
    Body->SetSkeletalMesh(FAssetRegistry::Find<USkeletalMesh>(RBLTakeAssetPaths::LeadMesh));
    Body->SetRelativeRotation(FRotator(0.0, -90.0, 0.0));
    Body->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Body->SetCastShadow(false);
    Body->SetVisibleInSceneCaptureOnly(true);

    Weapon = CreateDefaultSubobject<USkeletalMeshComponent>("Weapon");
    // Starts on the right hand; ShowWeapon moves it when the left hand holds the gun.
    Weapon->SetupAttachment(Body, HandBone[1]);
    Weapon->SetRelativeTransform(RightGunPlacement);
    Weapon->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Weapon->SetCastShadow(false);
    Weapon->SetVisibleInSceneCaptureOnly(true);
    Weapon->SetVisibility(false, true);

    MuzzleFX = CreateDefaultSubobject<UParticleSystemComponent>("MuzzleFX");
    MuzzleFX->SetupAttachment(GetRootComponent());
    // The absolute location keeps the effect where it was placed while the body moves on.
    MuzzleFX->SetUsingAbsoluteLocation(true);
    MuzzleFX->SetAutoActivate(false);
    MuzzleFX->SetVisibleInSceneCaptureOnly(true);

    RBLLoadGunMeshes(GunMeshes);
    PistolFlash = FAssetRegistry::Find<UParticleSystem>(RBLTakeAssetPaths::PistolFlash);
    RifleFlash = FAssetRegistry::Find<UParticleSystem>(RBLTakeAssetPaths::RifleFlash);
}

// Measures the skeleton before the first sample poses it. ApplyLeadSample works out crouch, hip
// width and foot height from these numbers, so they must not be taken from a body already posed.
void ARBLLeadDouble::BeginPlay()
{
    Super::BeginPlay();
    if (!Body || !Body->GetSkeletalMeshAsset())
    {
        return;
    }
    const double ActorZ = GetActorLocation().Z;
    auto Height = [this, ActorZ](FName Bone) { return static_cast<float>(BoneLocation(Bone).Z - ActorZ); };
    PelvisHeight = Height(Pelvis);
    HeadHeight = Height(Head) + 9.f;
    FootHeight = Height(Foot[0]);
    const FVector Left = BoneLocation(Thigh[0]);
    const FVector Right = BoneLocation(Thigh[1]);
    HipHalfWidth = static_cast<float>(0.5 * FVector::Dist2D(Left, Right));
}

FVector ARBLLeadDouble::BoneLocation(FName Bone) const
{
    return Body->GetBoneLocationByName(Bone, EBoneSpaces::WorldSpace);
}

FQuat ARBLLeadDouble::BoneRotation(FName Bone) const
{
    return Body->GetBoneTransformByName(Bone, EBoneSpaces::WorldSpace).GetRotation();
}

// Replaces the rotation and keeps the bone's position and scale. Bones further down the chain
// swing along, which is why callers work from the root of a limb towards its tip.
void ARBLLeadDouble::SetBoneWorldRotation(FName Bone, const FQuat& Rotation)
{
    FTransform World = Body->GetBoneTransformByName(Bone, EBoneSpaces::WorldSpace);
    World.SetRotation(Rotation.GetNormalized());
    Body->SetBoneTransformByName(Bone, World, EBoneSpaces::WorldSpace);
}

void ARBLLeadDouble::SetBoneWorldLocation(FName Bone, const FVector& Location)
{
    FTransform World = Body->GetBoneTransformByName(Bone, EBoneSpaces::WorldSpace);
    World.SetLocation(Location);
    Body->SetBoneTransformByName(Bone, World, EBoneSpaces::WorldSpace);
}

// Turns Bone by the shortest rotation that points it at Child along Direction. Only the heading of
// Direction counts, not its length. In spite of the name, arms, legs and thumbs use it too. With
// no usable direction the bone is left as it is.
void ARBLLeadDouble::AimSpineChain(FName Bone, FName Child, const FVector& Direction)
{
    if (!Body)
    {
        return;
    }
    const FVector Current = (BoneLocation(Child) - BoneLocation(Bone)).GetSafeNormal();
    const FVector Wanted = Direction.GetSafeNormal();
    if (IsNearlyZero(Current) || IsNearlyZero(Wanted))
    {
        return;
    }
    SetBoneWorldRotation(Bone, FQuat::FindBetweenNormals(Current, Wanted) * BoneRotation(Bone));
}

// Bends a two-bone limb so that its end reaches for Target, with the joint pushed towards Pole.
// ApplyLeadSample uses it for legs as well as arms.
void ARBLLeadDouble::SolveArmIK(FName Upper, FName Lower, FName End, const FVector& Target, const FVector& Pole)
{
    if (!Body)
    {
        return;
    }
    // Back to the reference pose first, so turns from the previous sample do not pile up and the
    // lengths are measured on clean bones.
    Body->ResetBoneTransformByName(Upper);
    Body->ResetBoneTransformByName(Lower);
    Body->ResetBoneTransformByName(End);
    const FVector Root = BoneLocation(Upper);
    const double L1 = (BoneLocation(Lower) - Root).Size();
    const double L2 = (BoneLocation(End) - BoneLocation(Lower)).Size();
    const double Distance = (Target - Root).Size();
    // Keeps the limb from folding flat or locking straight. With lengths 30 and 25 the reach stays
    // between 6 and 54.725, so for a target 80 away the limb points at it and stops short.
    const double Reach = std::max(std::abs(L1 - L2) + 1.0, std::min(Distance, 0.995 * (L1 + L2)));
    const FVector Dir = (Target - Root).GetSafeNormal();
    if (IsNearlyZero(Dir))
    {
        return;
    }
    // The part of Pole at right angles to the limb. If Pole runs along the limb nothing is left,
    // and a sideways direction is used instead.
    FVector Bend = (Pole - Dir * FVector::DotProduct(Pole, Dir)).GetSafeNormal();
    if (IsNearlyZero(Bend))
    {
        Bend = FVector::CrossProduct(Dir, FVector::UpVector).GetSafeNormal();
    }
    // Places the joint by the law of cosines. With lengths 30 and 25 and a reach of 45, Along is
    // 2300 / 90 = 25.6 and Rise is 15.7, which leaves exactly 25 from the joint to the end.
    const double Along = (L1 * L1 - L2 * L2 + Reach * Reach) / (2.0 * Reach);
    const double Rise = std::sqrt(std::max(L1 * L1 - Along * Along, 0.0));
    const FVector Elbow = Root + Dir * Along + Bend * Rise;
    // The upper bone goes first, because turning it carries the lower bone to its final place.
    AimSpineChain(Upper, Lower, Elbow - Root);
    AimSpineChain(Lower, End, Root + Dir * Reach - Elbow);
}

// Puts the model for Kind in the given hand, or hides the weapon when the kind has no gun model or
// its mesh is missing. A Kind beyond the table counts as missing.
void ARBLLeadDouble::ShowWeapon(std::uint8_t Kind, int32_t Hand)
{
    USkeletalMesh* Mesh = Kind < GunMeshes.size() ? GunMeshes[Kind] : nullptr;
    if (!Weapon || !IsGunModelKind(Kind) || !Mesh)
    {
        if (Weapon)
        {
            Weapon->SetVisibility(false, true);
        }
        return;
    }
    // The gun goes on the hand that holds it: the left hand's placement is the right hand's moved
    // from the right grip to the left one.
    if (Hand != WeaponHand && Body)
    {
        FTransform Placement = RightGunPlacement;
        if (Hand == 0 && Body->GetSkeletalMeshAsset())
        {
            // Read from left to right: from the right hand's bone into its grip frame, then out of
            // the left hand's grip frame into that bone.
            Placement = RightGunPlacement * GripInBoneSpace(*Body, 1).Inverse() * GripInBoneSpace(*Body, 0);
        }
        Weapon->AttachToComponent(Body, FAttachmentTransformRules::KeepRelativeTransform, HandBone[Hand]);
        Weapon->SetRelativeTransform(Placement);
        WeaponHand = Hand;
    }
    Weapon->SetSkeletalMesh(Mesh);
    Weapon->SetVisibility(true, true);
}

// Turns the hand and closes the fingers according to HandState. In state 0 the fingers stay in
// their reference pose, states 1 to 3 fit the grip to the recorded rotation in different ways, and
// state 4 uses that rotation as it is. It must run after SolveArmIK, which resets the hand bone.
void ARBLLeadDouble::PoseHand(int32_t Hand, const FRBLLeadSample& Sample)
{
    Body->ResetBoneTransformByName(HandBone[Hand]);
    for (int32_t Finger = 0; Finger < 5; ++Finger)
    {
        for (int32_t Joint = 1; Joint <= 3; ++Joint)
        {
            Body->ResetBoneTransformByName(FingerJoint(Finger, Joint, Hand));
        }
    }
    const std::uint8_t Hold = Sample.HandState[Hand];
    const FQuat& Q = Sample.HandRotation[Hand];
    if (Hold >= 1 && Hold <= 3)
    {
        // Measured after the fingers were reset, so it is the open hand's frame in the world.
        // Wanted times its inverse is then the turn the hand bone still needs.
        const FQuat Present =
            FrameFromXZ(BoneLocation(FingerJoint(2, 1, Hand)) - BoneLocation(HandBone[Hand]),
                        BoneLocation(FingerJoint(1, 1, Hand)) - BoneLocation(FingerJoint(4, 1, Hand)));
        FQuat Wanted;
        if (Hold == 1)
        {
            Wanted = FrameFromXZ(Q.GetAxisX(), Q.GetAxisZ());
        }
        else if (Hold == 2)
        {
            // The side axis is flipped between the hands because they mirror each other.
            Wanted = FrameFromXZ(Hand == 1 ? -Q.GetAxisY() : Q.GetAxisY(), Q.GetAxisX());
        }
        else
        {
            Wanted = FrameFromXZ(Q.GetAxisZ(), Q.GetAxisX());
        }
        SetBoneWorldRotation(HandBone[Hand], Wanted * Present.Inverse() * BoneRotation(HandBone[Hand]));
        // The arm may have stopped short of its target, so the hand is set on the recorded point
        // itself.
        SetBoneWorldLocation(HandBone[Hand], Sample.HandLocation[Hand]);
    }
    else if (Hold == 4)
    {
        SetBoneWorldRotation(HandBone[Hand], Q);
    }
    if (Hold == 0)
    {
        return;
    }
    // The curl axis runs across the knuckles from pinky to index, negated for the left hand so
    // that the same negative angles close both hands.
    const FVector Axis =
        (BoneLocation(FingerJoint(1, 1, Hand)) - BoneLocation(FingerJoint(4, 1, Hand))).GetSafeNormal() *
        (Hand == 0 ? -1.0 : 1.0);
    for (int32_t Finger = 1; Finger < 5; ++Finger)
    {
        for (int32_t Joint = 1; Joint <= 3; ++Joint)
        {
            // Joints further out ride on the ones before them, so the turns add up: 60 + 75 + 75 =
            // 210 degrees at a fingertip, and 20 + 35 + 35 = 90 for finger 1 in state 1.
            double Degrees = Joint == 1 ? -60.0 : -75.0;
            if (Hold == 1 && Finger == 1)
            {
                Degrees = Joint == 1 ? -20.0 : -35.0; // the trigger finger
            }
            const FName Bone = FingerJoint(Finger, Joint, Hand);
            SetBoneWorldRotation(Bone, FQuat(Axis, FMath::DegreesToRadians(Degrees)) * BoneRotation(Bone));
        }
    }
    // The thumb is not curled but aimed, first at the index knuckle and then at the middle one, so
    // that it closes over the grip.
    AimSpineChain(FingerJoint(0, 1, Hand), FingerJoint(0, 2, Hand),
                  BoneLocation(FingerJoint(1, 1, Hand)) - BoneLocation(FingerJoint(0, 1, Hand)));
    AimSpineChain(FingerJoint(0, 2, Hand), FingerJoint(0, 3, Hand),
                  BoneLocation(FingerJoint(2, 1, Hand)) - BoneLocation(FingerJoint(0, 2, Hand)));
}

// Poses the whole body for one sample, with FloorZ as the ground the feet stand on. LastHead is
// kept even when there is no mesh to pose.
void ARBLLeadDouble::ApplyLeadSample(const FRBLLeadSample& Sample, float FloorZ)
{
    LastHead = Sample.Head;
    if (!Body || !Body->GetSkeletalMeshAsset())
    {
        return;
    }

    // The gun hand: the right one when it holds something, else the left.
    const int32_t GunHand = Sample.HandWeapon[1] != 0 ? 1 : (Sample.HandWeapon[0] != 0 ? 0 : -1);
    const std::uint8_t Kind = GunHand >= 0 ? Sample.HandWeapon[GunHand] : 0;
    // The weapon is set up again only when its kind or hand changes, or on the first sample after
    // SetShown, which has hidden it. With no gun the current WeaponHand is passed on, so the
    // attachment stays where it is.
    if (Kind != ShownWeapon || !bPosed || (GunHand >= 0 && GunHand != WeaponHand))
    {
        ShownWeapon = Kind;
        ShowWeapon(Kind, GunHand >= 0 ? GunHand : WeaponHand);
    }

    float TargetYaw = Sample.ViewYaw;
    if (GunHand >= 0)
    {
        const float HandYaw = static_cast<float>(Sample.HandRotation[GunHand].Rotator().Yaw);
        // The body faces halfway between view and gun: a view of 0 and a hand at 60 give 30.
        TargetYaw = Sample.ViewYaw + 0.5f * RBLDeltaAngle(Sample.ViewYaw, HandYaw);
    }
    // The first sample takes the target yaw at once; later ones approach it by at most 14 degrees.
    // RBLDeltaAngle makes the body turn the short way across the 180 mark.
    BodyYaw = bPosed ? BodyYaw + std::clamp(RBLDeltaAngle(BodyYaw, TargetYaw), -MaxTurnPerSample, MaxTurnPerSample)
                     : TargetYaw;
    const FRotator Facing(0.0, BodyYaw, 0.0);
    const FVector Forward = Facing.Vector();
    const FVector Right = FRotator(0.0, BodyYaw + 90.0, 0.0).Vector();

    const float Depth = std::clamp(HeadHeight - static_cast<float>(Sample.Head.Z - FloorZ), -6.f, 100.f);
    // With HeadHeight 170 and the head 140 above the floor, Depth is 30 and Crouch 21. The body
    // then sinks by 21 and moves 7.35 back from the head. A head above HeadHeight gives no crouch.
    const double Crouch = std::max(Depth, 0.f) * CrouchShare;
    const FVector Place(Sample.Head.X - CrouchLean * Crouch * Forward.X,
                        Sample.Head.Y - CrouchLean * Crouch * Forward.Y, FloorZ - Crouch);
    SetActorLocationAndRotation(Place, Facing.Quaternion());
    const FVector PelvisPoint(Place.X, Place.Y, FloorZ + PelvisHeight - Crouch);

    // Done after the actor has moved, since the aim below reads bone positions in the world.
    Body->ResetBoneTransformByName(Spine);
    Body->ResetBoneTransformByName(Neck);
    Body->ResetBoneTransformByName(Head);
    AimSpineChain(Spine, Neck, Sample.Head - FVector(0.0, 0.0, SpineAimDrop) - BoneLocation(Spine));
    // The head makes up the part of the view's yaw that the body has not turned.
    const double HeadTurn = FMath::DegreesToRadians(static_cast<double>(RBLDeltaAngle(BodyYaw, Sample.ViewYaw)));
    SetBoneWorldRotation(Head, FQuat(FVector::UpVector, HeadTurn) * BoneRotation(Head));

    // Elbows point down, outwards and slightly back, mirrored between the two sides.
    const std::array<FVector, 2> Poles{-0.8 * FVector::UpVector - 0.5 * Right - 0.3 * Forward,
                                       -0.8 * FVector::UpVector + 0.5 * Right - 0.3 * Forward};
    // The arms come after the spine because the shoulders move with it.
    for (int32_t Hand = 0; Hand < 2; ++Hand)
    {
        SolveArmIK(Upperarm[Hand], Lowerarm[Hand], HandBone[Hand], Sample.HandLocation[Hand], Poles[Hand]);
    }
    for (int32_t Hand = 0; Hand < 2; ++Hand)
    {
        PoseHand(Hand, Sample);
    }

    for (int32_t Side = 0; Side < 2; ++Side)
    {
        const double Sign = Side == 0 ? -1.0 : 1.0;
        const FVector Hip = PelvisPoint + Right * (HipHalfWidth * Sign);
        const FVector Stagger = Forward * (Side == 0 ? FootStagger : -FootStagger);
        FVector& Planted = FootTargets[Side];
        if (bPosed)
        {
            const FVector Away(Hip.X - Planted.X, Hip.Y - Planted.Y, 0.0);
            // A foot stays planted until the hip is more than 26 away, then lands 8 beyond the hip
            // in the direction of travel, plus its stagger. A gap of 20 gives 400 and the foot
            // stays; a gap of 30 gives 900 and it steps.
            if (Away.SizeSquared() > StepDistanceSquared)
            {
                Planted = Hip + Away.GetSafeNormal() * StepReach + Stagger;
            }
        }
        else
        {
            Planted = Hip + Stagger;
        }
        // The foot aims at the real floor while the hips have sunk by Crouch, so the knees bend,
        // and the Forward pole sends them to the front.
        SolveArmIK(Thigh[Side], Calf[Side], Foot[Side], FVector(Planted.X, Planted.Y, FloorZ + FootHeight), Forward);
    }
    bPosed = true;
}

// Showing and hiding both clear the pose state, so the next sample snaps to its yaw, plants the
// feet anew and sets the weapon up again. Until then the weapon stays hidden.
void ARBLLeadDouble::SetShown(bool bShown)
{
    SetActorHiddenInGame(!bShown);
    ShownWeapon = 0;
    bPosed = false;
    if (Weapon)
    {
        Weapon->SetVisibility(false, true);
    }
    if (MuzzleFX)
    {
        MuzzleFX->DeactivateSystem();
        MuzzleFX->KillParticlesForced();
    }
}

// Poses the double from a made-up rifle sample, for looking at one hand's grip without a take.
// SetShown comes first so that no yaw or planted feet from an earlier pose are used.
void ARBLLeadDouble::PreviewGripPose(bool bLeftHand, bool bSupportHand)
{
    FRBLLeadSample Sample;
    Sample.Head = FVector(0.0, 0.0, 165.0);
    Sample.HandLocation = {FVector(20.0, -25.0, 100.0), FVector(20.0, 25.0, 100.0)};
    const int32_t Hand = bLeftHand ? 0 : 1;
    const double Side = bLeftHand ? -1.0 : 1.0;
    Sample.HandWeapon[Hand] = static_cast<std::uint8_t>(ERBLWeapon::Rifle);
    Sample.HandState[Hand] = bSupportHand ? 2 : 1;
    Sample.HandLocation[Hand] = bSupportHand ? FVector(64.0, 28.0 * Side, 126.0) : FVector(25.0, 22.4 * Side, 123.0);
    SetShown(true);
    ApplyLeadSample(Sample, 0.f);
    if (Body)
    {
        Body->RefreshBoneTransforms();
    }
    if (Weapon)
    {
        // ApplyLeadSample has just set up the rifle, so it is hidden last, leaving the bare hand
        // in view.
        Weapon->SetVisibility(false, true);
    }
}
