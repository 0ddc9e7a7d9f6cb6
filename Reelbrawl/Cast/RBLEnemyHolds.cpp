// ARBLEnemy: what the lead's hands do with him. The grab moves a hand point offers and where on his
// body, the touchable shape of the body, the holds (a carried body, a head lock, a wrist lock that
// a sideways push throws), how a held ragdoll follows the hand, how a takedown starts, and how he
// loses his weapon.
#include "Cast/RBLEnemy.h"
#include "Cast/RBLEnemyRules.h"
#include "Cast/RBLMeleeRules.h"
#include "Cast/RBLReactionMesh.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Player/RBLPlayerPawn.h"

#include "Anim/AnimSequence.h"

#include "Render/ParticleSystemComponent.h"

#include "World/CapsuleComponent.h"
#include "World/PhysicsBody.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/Matrix.h"

#include <cmath>
#include <limits>

namespace
{
const FName NameSpine03("spine_03");
const FName NameSpine02("spine_02");
const FName NameSpine01("spine_01");
const FName NameNeck("neck_01");
const FName NameUpperArmL("upperarm_l");
const FName NameUpperArmR("upperarm_r");

// BuildBodySpheres pushes the head, the neck, four spine and pelvis spheres and two for each
// shoulder first, 1 + 1 + 4 + 4 = 10. KeepBodyOutOfHead tells torso from limbs by this index
// alone, so the count and that push order must change together.
constexpr int32_t TorsoSpheres = 10;
constexpr double LeadReach = 100.0; // cm from the lead's head a held body's grip may be

// The chain of spheres from A to B of radius R: n + 1 spheres, n = ceil(|AB| / R), at least 1.
void AddChain(std::vector<FRBLBodySphere>& Out, const FVector& A, const FVector& B, double R)
{
    // A 30 cm bone with R = 11 gives ceil(2.73) = 3, so four spheres 10 cm apart. Centres are
    // never further apart than R, which leaves no gaps, and the minimum of 1 avoids dividing by
    // zero when A and B coincide.
    const int32_t N = std::max(1, static_cast<int32_t>(std::ceil((B - A).Size() / R)));
    for (int32_t I = 0; I <= N; ++I)
    {
        Out.push_back({A + (B - A) * (static_cast<double>(I) / N), R});
    }
}

bool IsLivePlay(const ARBLGameMode* GameMode)
{
    return GameMode && (GameMode->Phase == ERBLPhase::Action || GameMode->Phase == ERBLPhase::Practice);
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Queries

ERBLGrabMove ARBLEnemy::FindGrabMoveAt(const FVector& HandPoint, float Radius, FVector& OutPoint) const
{
    // A hostage is refused only while his taker still exists. OutPoint is written only together
    // with a move, so callers must not read it after None.
    if (!bAlive || bCut || HoldingHand.IsValid() || bBoss || bWaitingToEnter || KnockdownTime >= 0.f ||
        (bHeldHostage && HostageTaker.IsValid()))
    {
        return ERBLGrabMove::None;
    }
    const FVector Head = GetHeadPoint();
    // The head of a doubled-over man wins before the zones are compared: a hand 14 cm from it gets
    // the head lock even if another zone is nearer. The reach here is capped at 16 cm however
    // large Radius is.
    if (IsDoubledOver() && (HandPoint - Head).Size() < std::min(Radius, 16.f))
    {
        OutPoint = Head;
        return ERBLGrabMove::HeadLock;
    }
    ERBLGrabMove Best = ERBLGrabMove::None;
    // Starting from the squared radius makes one comparison do both jobs, range check and nearest
    // zone. It is strict, so a point exactly at Radius is refused and a tie keeps the zone listed
    // first.
    float BestSquared = Radius * Radius;
    for (const FRBLGrabZone& Zone : RBLGetGrabZones())
    {
        FVector Point;
        if (Zone.Move == ERBLGrabMove::HeadLock)
        {
            Point = Head;
        }
        else
        {
            Point = Body->GetBoneLocation(Zone.Bone);
            if (Zone.SecondBone)
            {
                // A zone with two bones is grabbed at the midpoint between them.
                Point = (Point + Body->GetBoneLocation(Zone.SecondBone)) * 0.5;
            }
        }
        const FVector D = HandPoint - Point;
        const float Squared = static_cast<float>(D.X) * static_cast<float>(D.X) +
                              static_cast<float>(D.Y) * static_cast<float>(D.Y) +
                              static_cast<float>(D.Z) * static_cast<float>(D.Z);
        if (Squared < BestSquared)
        {
            BestSquared = Squared;
            Best = Zone.Move;
            OutPoint = Point;
        }
    }
    return Best;
}

FVector ARBLEnemy::GetGrabMoveBoneLocation(ERBLGrabMove Move, bool bLeft) const
{
    if (Move == ERBLGrabMove::HeadLock)
    {
        return GetHeadPoint();
    }
    return Body->GetBoneLocation(RBLGrabMoveBone(Move, bLeft));
}

// Rebuilds the list from the current bone positions, so it follows animation and ragdoll alike.
// The list comes back empty when he is cut, waiting to enter or not visible, and callers have to
// cope with that.
void ARBLEnemy::BuildBodySpheres(std::vector<FRBLBodySphere>& OutSpheres) const
{
    OutSpheres.clear();
    if (bCut || bWaitingToEnter || IsHidden() || !Body->IsVisible())
    {
        return;
    }
    auto At = [this](const char* Bone) { return Body->GetBoneLocation(Bone); };
    OutSpheres.push_back({GetHeadPoint(), 15.0});
    OutSpheres.push_back({At("neck_01"), 16.0});
    for (const char* Bone : {"spine_03", "spine_02", "spine_01", "pelvis"})
    {
        OutSpheres.push_back({At(Bone), 21.0});
    }
    const FVector Chest = At("spine_03");
    for (const char* Bone : {"upperarm_l", "upperarm_r"})
    {
        const FVector Shoulder = At(Bone);
        // Half way between shoulder and chest, this fills the hollow that the spine and shoulder
        // spheres would leave.
        OutSpheres.push_back({(Shoulder + Chest) * 0.5, 18.0});
        OutSpheres.push_back({Shoulder, 15.0});
    }
    for (const char Side : {'r', 'l'})
    {
        auto Bone = [&](const char* Base) { return At((std::string(Base) + "_" + Side).c_str()); };
        // Neighbouring chains both place a sphere on the joint they share, so elbows and knees are
        // covered twice, with the two radii.
        AddChain(OutSpheres, Bone("upperarm"), Bone("lowerarm"), 11.0);
        AddChain(OutSpheres, Bone("lowerarm"), Bone("hand"), 9.0);
        AddChain(OutSpheres, Bone("thigh"), Bone("calf"), 13.0);
        AddChain(OutSpheres, Bone("calf"), Bone("foot"), 10.0);
    }
}

// Measured to the sphere surfaces, so it is negative inside the body: a point 10 cm from the
// pelvis bone gives -11 or less. With no spheres it returns the largest float, which reads as out
// of reach.
float ARBLEnemy::DistanceToBody(const FVector& Point) const
{
    std::vector<FRBLBodySphere> Spheres;
    BuildBodySpheres(Spheres);
    float Best = std::numeric_limits<float>::max();
    for (const FRBLBodySphere& S : Spheres)
    {
        Best = std::min(Best, static_cast<float>((Point - S.Center).Size() - S.Radius));
    }
    return Best;
}

// Depends on the move and side that StartGrabMove stored; a move without a grapple bone yields the
// none name.
FName ARBLEnemy::GetGrappleBone(bool bSecond) const
{
    const char* Bone = RBLGrappleBone(CurrentGrabMove, bSecond, bGrabMoveLeft);
    return Bone ? FName(Bone) : FName();
}

FVector ARBLEnemy::GetWeaponLocation() const
{
    if (GetMeleeWeaponIndex() >= 0 && GetArmedLoopAnim(0))
    {
        return MeleeWeapon->GetComponentLocation();
    }
    return Weapon->GetWorldBounds().GetCenter();
}

// Runs the grab relation backwards. StartBeingHeld stores GripRotation as inverse(hand) * body, so
// body * inverse(GripRotation) gives the hand rotation again, and GripOffset gives the held point.
// The result follows the body, so it can differ from the real hand when the reach clamp or the
// head push has moved him.
FTransform ARBLEnemy::GetGripTransform() const
{
    const FPhysicsBody Grip = GripBone.IsNone() ? FPhysicsBody() : Body->GetBody(GripBone);
    if (!Grip.IsValid())
    {
        return FTransform::Identity;
    }
    const FTransform G = Grip.GetTransform();
    return FTransform((G.GetRotation() * GripRotation.Inverse()).GetNormalized(), G.TransformPosition(GripOffset));
}

// ---------------------------------------------------------------------------------------------------
// Holds

bool ARBLEnemy::GrabBody(USceneComponent* Grip)
{
    if (!Grip || bAlive || bCut || IsHidden() || bCarried || bSliced)
    {
        return false;
    }
    bCarried = true;
    StartBeingHeld(Grip);
    BodyImpactTime = 0.f;
    TwitchTime = 0.f;
    return true;
}

// Takes hold of a living man, unlike GrabBody, which accepts only the dead. His weapon, target,
// stun and any running grab move are dropped first.
void ARBLEnemy::GrabBy(USceneComponent* Grip)
{
    if (!Grip || !bAlive || bCut)
    {
        return;
    }
    if (ARBLGameMode* GameMode = GetGameMode())
    {
        GameMode->NotifyActionStarted();
    }
    FlingWeapon(false, FVector::ZeroVector);
    CurrentTarget.Reset();
    bOutOfFight = false;
    bStunned = false;
    RecoverTime = 0.f;
    CurrentGrabMove = ERBLGrabMove::None;
    if (HoldingHand.IsValid())
    {
        // Changing hands keeps the stored GripRotation and GripOffset, so the body moves at once
        // to the same relative pose in the new hand.
        HoldingHand = Grip;
        UpdateHold();
    }
    else
    {
        StartBeingHeld(Grip);
    }
}

void ARBLEnemy::TakeAsShield(USceneComponent* Grip, bool bSide, int32_t Hand)
{
    if (!Grip || !bAlive || bCut)
    {
        return;
    }
    if (HoldingHand.IsValid())
    {
        // Only a shield hold passes to another hand here; any other hold stays as it is.
        if (bHeldAsShield)
        {
            HoldingHand = Grip;
            UpdateHold();
        }
        return;
    }
    // The flag and the bone must be set before StartBeingHeld, which reads both to choose the
    // grip.
    bHeldAsShield = true;
    ShieldGripBone = bSide ? FName("hand_l") : FName("hand_r");
    // The hand and head positions at the take are the origins from which UpdateHold measures the
    // throw.
    ShieldHandStart = Grip->GetComponentLocation();
    ShieldTakenTime = GetWorld() ? GetWorld()->GetTimeSeconds() : 0.0;
    double Yaw = 0.0;
    if (const ARBLPlayerPawn* Lead = RBLGetPlayerPawn(this))
    {
        ShieldHeadStart = Lead->GetHeadLocation();
        Yaw = Lead->GetViewYaw();
    }
    else
    {
        ShieldHeadStart = ShieldHandStart - FVector(50.0, 0.0, 0.0);
    }
    if (ARBLGameMode* GameMode = GetGameMode())
    {
        GameMode->NotifyActionStarted();
    }
    // Only yaw is used, so the throw direction stays level even if the lead looks up or down. At
    // yaw 0, hand 1 throws along +Y and the other hand along -Y.
    const FVector Right = FRotationMatrix(FRotator(0.0, Yaw, 0.0)).GetScaledAxis(EAxis::Y);
    ShieldThrowDir = Hand == 1 ? Right : -Right;
    FlingWeapon(false, FVector::ZeroVector);
    CurrentTarget.Reset();
    bOutOfFight = false;
    bStunned = false;
    bMoving = false;
    RecoverTime = 0.f;
    CurrentGrabMove = ERBLGrabMove::None;
    StartBeingHeld(Grip);
    // StartBeingHeld can find no physics body to grip, and then the shield flag must not outlive
    // the failed take.
    if (!HoldingHand.IsValid())
    {
        bHeldAsShield = false;
    }
}

// Letting go of a carried body just drops it, while letting go of a living man kills him, with the
// release velocity passed on to Die.
void ARBLEnemy::ReleaseFromGrip(const FVector& Velocity)
{
    if (!HoldingHand.IsValid())
    {
        return;
    }
    ClearHold();
    if (bCarried)
    {
        bCarried = false;
        return;
    }
    if (bAlive)
    {
        Die(Velocity, 260.f, NameSpine03, false, 0.f, true);
        // Death keeps a held body in the hand; this one was let go.
        if (HoldingHand.IsValid())
        {
            ClearHold();
        }
        bCarried = false;
    }
}

// Pulls a point back along the line to the lead's head: one 150 cm away is scaled by 100 / 150 and
// ends up 100 cm away. A point at the head itself passes the first test, so the division never
// sees zero.
FVector ARBLEnemy::ClampToLeadReach(const FVector& P) const
{
    const ARBLPlayerPawn* Lead = RBLGetPlayerPawn(this);
    if (!Lead)
    {
        return P;
    }
    const FVector E = Lead->GetHeadLocation();
    const double D = (P - E).Size();
    return D <= LeadReach ? P : E + (P - E) * (LeadReach / D);
}

// Takes a proposed pose of the grip body and returns a location, moved horizontally if needed, at
// which no body sphere covers the lead's head. Outside live play, or without a lead or grip, the
// location comes back unchanged.
FVector ARBLEnemy::KeepBodyOutOfHead(const FVector& Location, const FQuat& Rotation) const
{
    const ARBLPlayerPawn* Lead = RBLGetPlayerPawn(this);
    const FPhysicsBody Grip = GripBone.IsNone() ? FPhysicsBody() : Body->GetBody(GripBone);
    if (!Lead || !IsLivePlay(GetGameMode()) || !Grip.IsValid())
    {
        return Location;
    }
    const FVector E = Lead->GetHeadLocation();
    std::vector<FRBLBodySphere> Spheres;
    BuildBodySpheres(Spheres);
    const FTransform G = Grip.GetTransform();
    bool bInside = false;
    for (size_t I = 0; I < Spheres.size(); ++I)
    {
        FRBLBodySphere& S = Spheres[I];
        // The spheres describe the body where it is now; this carries each one over to the
        // proposed pose, relative to the grip body.
        S.Center = Location + Rotation.RotateVector(G.InverseTransformPositionNoScale(S.Center));
        // Torso spheres get a wide margin and limbs a narrow one, so an arm may come closer to the
        // view than the chest.
        S.Radius += I < TorsoSpheres ? 15.0 : 3.0;
        bInside = bInside || (S.Center - E).Size() < S.Radius;
    }
    if (!bInside)
    {
        return Location;
    }
    FVector U = FVector(Location.X - E.X, Location.Y - E.Y, 0.0);
    // With the grip straight above or below the head there is no horizontal direction to push
    // along, so his backward direction is used.
    if (RBLNearlyZero(U) || U.SizeSquared() < 1e-8)
    {
        U = RBLHorizontalUnit(-GetActorForwardVector());
    }
    else
    {
        U = U.GetSafeNormal();
    }
    // T is the push along U so far. Clearing one sphere can bring the head into another, so the
    // passes repeat until T settles. Each sphere can raise T only once, to its own exit, so as
    // many passes as spheres are enough.
    double T = 0.0;
    for (size_t Pass = 0; Pass < Spheres.size(); ++Pass)
    {
        const double Before = T;
        for (const FRBLBodySphere& S : Spheres)
        {
            const FVector V = S.Center - E;
            const double B = FVector::DotProduct(V, U);
            // S2 is positive when the sphere would cross the head somewhere along U, covering it
            // from -B - Root to Root - B. A pelvis sphere of 21 + 15 = 36 cm centred 20 cm out
            // along U has B = 20 and Root = 36, so T becomes 16 and the centre ends 36 cm away.
            const double S2 = S.Radius * S.Radius - (V.SizeSquared() - B * B);
            if (S2 > 0.0)
            {
                const double Root = std::sqrt(S2);
                if (-B - Root <= T)
                {
                    T = std::max(T, Root - B);
                }
            }
        }
        if (std::fabs(T - Before) <= 1e-8)
        {
            break;
        }
    }
    return Location + U * T;
}

// Turns him into a ragdoll, fixes one body to the hand and records the hand-to-body relation that
// UpdateHold replays. HoldingHand is set only when a grip body was found, which is how
// TakeAsShield detects failure.
void ARBLEnemy::StartBeingHeld(USceneComponent* Hand)
{
    StopHeadTurn();
    if (!Hand)
    {
        return;
    }
    StartRagdoll();
    FName Bone = bHeldAsShield ? ShieldGripBone : NameSpine03;
    FPhysicsBody Grip = Body->GetBody(Bone);
    // Climbs towards the root until a bone has a physics body of its own. The name check rejects a
    // body that belongs to a different bone.
    while (!Bone.IsNone() && (!Grip.IsValid() || Grip.GetBoneName() != Bone))
    {
        Bone = Body->GetParentBone(Bone);
        Grip = Bone.IsNone() ? FPhysicsBody() : Body->GetBody(Bone);
    }
    if (Bone.IsNone())
    {
        // No body to hold him by. A living man goes back on his feet rather than hanging limp
        // until the next take (the stand-in humanoid always has spine bodies, so this is rare).
        GripBone = FName();
        if (bAlive)
        {
            StopRagdoll();
            Capsule->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
            PlayPoseLoop();
        }
        return;
    }
    GripBone = Bone;
    HoldingHand = Hand;
    Capsule->SetCollisionEnabled(ECollisionEnabled::NoCollision);

    FVector GripPoint;
    if (bHeldAsShield)
    {
        GripPoint = Body->GetBoneLocation(ShieldGripBone);
    }
    else
    {
        const FVector Chest = Body->GetBoneLocation(NameSpine03);
        const FVector UpDir = (Body->GetBoneLocation(NameNeck) - Body->GetBoneLocation(NameSpine01)).GetSafeNormal();
        const FVector Side =
            (Body->GetBoneLocation(NameUpperArmR) - Body->GetBoneLocation(NameUpperArmL)).GetSafeNormal();
        // The cross product points out of his chest or his back, depending on the pose. Comparing
        // it with his facing picks the sign that puts the grip 12 cm behind the chest bone.
        const FVector D = FVector::CrossProduct(Side, UpDir);
        GripPoint = FVector::DotProduct(D, GetActorForwardVector()) < 0.0 ? Chest + D * 12.0 : Chest - D * 12.0;
    }
    const FTransform G = Grip.GetTransform();
    const FTransform H = Hand->GetComponentTransform();
    GripRotation = (H.GetRotation().Inverse() * G.GetRotation()).GetNormalized();
    GripOffset = G.InverseTransformPositionNoScale(GripPoint);
    // Solves for the body location that lands the grip point on the clamped hand while his
    // rotation stays as it is.
    FVector L = ClampToLeadReach(H.GetLocation()) - G.GetRotation().RotateVector(GripOffset);
    L = KeepBodyOutOfHead(L, G.GetRotation());
    const FVector Shift = L - G.GetLocation();
    // Every body gets the same shift, so the pose is kept and the joints are not stretched by the
    // jump to the hand.
    Body->ForEachBody(
        [&Shift](FPhysicsBody& B)
        {
            const FTransform T = B.GetTransform();
            B.SetTransform(FTransform(T.GetRotation(), T.GetLocation() + Shift), ETeleportType::ResetPhysics);
        });
    // The grip body stops simulating and is driven by the hand, while the others go on simulating
    // and hang from it. ClearHold undoes both settings.
    Grip.SetSimulatePhysics(false);
    Grip.SetPhysicsBlendWeight(1.f);
    UpdateHold();
}

void ARBLEnemy::UpdateHold()
{
    USceneComponent* Hand = HoldingHand.Get();
    FPhysicsBody Grip = GripBone.IsNone() ? FPhysicsBody() : Body->GetBody(GripBone);
    if (!Hand || !Grip.IsValid())
    {
        return;
    }
    const FTransform H = Hand->GetComponentTransform();
    const FQuat R = (H.GetRotation() * GripRotation).GetNormalized();
    FVector L = ClampToLeadReach(H.GetLocation()) - R.RotateVector(GripOffset);
    L = KeepBodyOutOfHead(L, R);
    // The grip pose is copied before the loop, because the loop moves the grip body too and the
    // others still need its old pose as their reference.
    const FTransform G = Grip.GetTransform();
    const FQuat D = (R * G.GetRotation().Inverse()).GetNormalized();
    const FPhysicsBodyHandle GripHandle = Grip.GetHandle();
    Body->ForEachBody(
        [&](FPhysicsBody& B)
        {
            const FTransform T = B.GetTransform();
            // Velocities are read before the teleport and written back turned by D, so the limbs
            // keep their swing relative to the body. The grip body is skipped because it is not
            // simulated.
            const FVector Linear = B.GetLinearVelocity();
            const FVector Angular = B.GetAngularVelocityInRadians();
            B.SetTransform(FTransform((D * T.GetRotation()).GetNormalized(),
                                      L + R.RotateVector(G.InverseTransformPositionNoScale(T.GetLocation()))),
                           ETeleportType::TeleportPhysics);
            if (B.GetHandle() != GripHandle)
            {
                B.SetLinearVelocity(D.RotateVector(Linear));
                B.SetAngularVelocityInRadians(D.RotateVector(Angular));
            }
        });

    // No throw counts in the first quarter second, so the movement of the take itself cannot set
    // one off.
    if (!bHeldAsShield || !GetWorld() || GetWorld()->GetTimeSeconds() - ShieldTakenTime <= 0.25)
    {
        return;
    }
    const FVector P = H.GetLocation();
    // The hand must get more than 55 cm to the side of where the head was and more than 25 cm from
    // where it took hold. Taken 40 cm out, it has to pass 65 cm; taken 10 cm out, 55 cm.
    if (FVector::DotProduct(P - ShieldHeadStart, ShieldThrowDir) <= 55.0 ||
        FVector::DotProduct(P - ShieldHandStart, ShieldThrowDir) <= 25.0)
    {
        return;
    }
    // The wrist-lock throw.
    ClearHold();
    bShieldThrown = true;
    bCarried = false;
    if (bAlive)
    {
        Die(ShieldThrowDir, 450.f, NameSpine02, false, 120.f, true);
        if (HoldingHand.IsValid())
        {
            ClearHold();
        }
        bCarried = false;
    }
    else if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        // He may have died while held, since death leaves the body in the hand. Die is not called
        // again then, and the corpse gets the throw as an impulse.
        Time->AddImpulse(Body, ShieldThrowDir * 450.0 + FVector(0.0, 0.0, 120.0), FName());
    }
    BodyImpactTime = 0.9f;
    BodyImpactDirection = ShieldThrowDir;
    if (ARBLGameMode* GameMode = GetGameMode())
    {
        GameMode->NotifyGrabMove(ERBLGrabMove::WristThrow, this);
    }
}

// Ends any hold and can be called when there is none. GripBone is needed to give the grip body
// back to the simulation, so it is blanked only afterwards; the wake-up keeps resting bodies from
// hanging in the air.
void ARBLEnemy::ClearHold()
{
    HoldingHand.Reset();
    bHeldAsShield = false;
    if (!GripBone.IsNone())
    {
        FPhysicsBody Grip = Body->GetBody(GripBone);
        Grip.SetPhysicsBlendWeight(0.f);
        Grip.SetSimulatePhysics(true);
    }
    GripBone = FName();
    Body->WakeAllRigidBodies();
}

// ---------------------------------------------------------------------------------------------------
// Grab moves

void ARBLEnemy::StartGrabMove(ERBLGrabMove Move, const FVector& FromLead, const FVector& HandDirection, bool bLeftSide)
{
    // The upper bound also protects the MoveAnims lookup below, which uses Move as its index.
    if (!bAlive || bCut || Move == ERBLGrabMove::None || Move >= ERBLGrabMove::Count)
    {
        return;
    }
    if (ARBLGameMode* GameMode = GetGameMode())
    {
        GameMode->NotifyActionStarted();
    }
    // A move in progress is never replaced, though the attempt has already been reported as an
    // action.
    if (CurrentGrabMove != ERBLGrabMove::None)
    {
        return;
    }
    bMoving = false;
    CurrentGrabMove = Move;
    GrabMoveAway = FromLead;
    GrabMoveMotion = HandDirection;
    CurrentTarget.Reset();
    MuzzleFX->Deactivate();
    FlingWeapon(Move == ERBLGrabMove::FingerSnap, FVector::ZeroVector);

    // A hip toss turns him along the hand's motion; other moves turn him to face the lead. With
    // FromLead = (1, 0, 0) he faces (-1, 0, 0), yaw 180. A direction with no horizontal part keeps
    // his present yaw.
    const FVector Face =
        Move == ERBLGrabMove::HipToss ? RBLHorizontalUnit(HandDirection) : -RBLHorizontalUnit(FromLead);
    GrabMoveYaw =
        RBLNearlyZero(Face) ? static_cast<float>(GetActorRotation().Yaw) : static_cast<float>(Face.Rotation().Yaw);

    UAnimSequence* Clip = nullptr;
    if (Move == ERBLGrabMove::HipToss)
    {
        // The side comes from whichever shoulder is nearer to a point 60 cm from him towards the
        // lead.
        const FVector P = GetActorLocation() - RBLHorizontalUnit(FromLead) * 60.0;
        bGrabMoveLeft = (P - Body->GetBoneLocation(NameUpperArmL)).SizeSquared() <
                        (P - Body->GetBoneLocation(NameUpperArmR)).SizeSquared();
        Clip = MoveAnims[static_cast<size_t>(Move)];
    }
    else if (Move == ERBLGrabMove::ArmBar)
    {
        bGrabMoveLeft = bLeftSide;
        bGrabMoveEffectDone = false;
        Clip = ArmBarAnims[bLeftSide ? 1 : 0];
    }
    else
    {
        bGrabMoveLeft = false;
        Clip = MoveAnims[static_cast<size_t>(Move)];
    }
    if (Clip)
    {
        PlayAnim(Clip, false, 0.1f);
        GrabMoveTime = Clip->GetPlayLength();
    }
    else
    {
        // Without a clip the move still gets a short positive duration instead of zero.
        GrabMoveTime = 0.01f;
    }
}

// ---------------------------------------------------------------------------------------------------
// Losing the weapon

ARBLWeaponPickup* ARBLEnemy::Disarm()
{
    if (!bAlive || bCut || bUnarmed)
    {
        return nullptr;
    }
    ARBLGameMode* GameMode = GetGameMode();
    if (GameMode)
    {
        GameMode->NotifyActionStarted();
    }
    ARBLWeaponPickup* Pickup = DropWeapon(FVector::ZeroVector);
    // A man already out of the fight can still lose his weapon, but he is not reported a second
    // time.
    if (bAlive && !bOutOfFight)
    {
        bOutOfFight = true;
        CurrentTarget.Reset();
        HoldingHand.Reset();
        MuzzleFX->Deactivate();
        // A ragdoll cannot kneel, so the clip is left out for him.
        if (!bRagdoll && KneelAnim)
        {
            PlayAnim(KneelAnim, false, 0.15f);
        }
        if (GameMode)
        {
            // Disarming is reported as a kill although he is still alive at this point.
            GameMode->NotifyEnemyKilled(this);
        }
    }
    return Pickup;
}

// Gives the pose in which a melee weapon leaves him. In close combat with a non-classic weapon it
// is worked out from the hand bone; otherwise the weapon component's location is used with his own
// rotation.
FTransform ARBLEnemy::GetMeleeDropTransform() const
{
    const int32_t W = GetMeleeWeaponIndex();
    if (bCloseCombat && W >= 0 && !IsClassicMelee())
    {
        // D is the weapon's long axis in blade space, about (-0.29, -0.07, 0.96) once normalized.
        // It becomes the mesh's Z axis, and MeshOffset slides the mesh along it from the grip
        // point.
        const FVector D = FVector(-2.0, -0.5, 6.7).GetSafeNormal();
        const FQuat Rotation = FRotationMatrix::MakeFromZX(D, FVector(1.0, 0.0, 0.0)).ToQuat();
        const FVector Location = RBLBladeGripPoint + D * RBLGetMeleeWeaponDef(W).MeshOffset;
        // The product applies from left to right: mesh to blade space, blade to hand socket, then
        // hand to world. Swapping the factors would put the weapon somewhere else.
        return FTransform(Rotation, Location) * RBLBladeToHandSocket() * Body->GetSocketTransform("hand_r");
    }
    return FTransform(GetActorRotation(), MeleeWeapon->GetComponentLocation());
}
