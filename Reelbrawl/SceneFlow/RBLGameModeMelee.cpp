// The game mode's side of blows: what a swung blade, bat or bottle meets, what a bare fist meets
// (and an enemy's guard stopping it), what a thrown item does to what it strikes, and a round,
// blow or thrown item pressing a 3D button. The pawn only measures the motion; the enemies and the
// set pieces play their own reactions.
#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Cast/RBLDrone.h"
#include "Cast/RBLEnemy.h"
#include "Cast/RBLReactionMesh.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponPickup.h"
#include "Player/RBLWeaponTables.h"
#include "Runs/RBLGameOptions.h"
#include "SetPieces/RBLBarrel.h"
#include "SetPieces/RBLProp.h"
#include "SetPieces/RBLSliceDebris.h"
#include "Takes/RBLRecordedSound.h"

#include "Render/ParticleSystemComponent.h"

#include "World/ActorIterator.h"
#include "World/CapsuleComponent.h"
#include "World/PhysicsTypes.h"
#include "World/World.h"

#include "Core/MathUtil.h"

#include <limits>

namespace
{
const FName TagMelee("RBLMelee");
const FName TagFistGlass("RBLFistGlass");
const FVector Up(0.0, 0.0, 1.0);

// Both reaches are squared because HandleMeleeSwing compares them with a squared distance.
constexpr double LivingReachSquared = 900.0;  // (30 cm)^2 from a standing body's axis
constexpr double FallenReachSquared = 650.25; // (25.5 cm)^2 from a fallen body's pelvis-head line
constexpr double FistGlassSpeed = 100.0;      // cm/s a fist needs to break a pane

bool IsLive(ERBLPhase Phase)
{
    return Phase == ERBLPhase::Action || Phase == ERBLPhase::Practice;
}

// A vector shorter than 0.0001 becomes zero, so a blade or item that barely moves yields no
// arbitrary direction.
FVector UnitOrZero(const FVector& V)
{
    return V.SizeSquared() < 0.0001 * 0.0001 ? FVector::ZeroVector : V.GetSafeNormal();
}

// The plane a blade cuts along: B x S, or up when the two are (nearly) parallel.
FVector CutPlaneNormal(const FVector& Axis, const FVector& Direction)
{
    const FVector N = FVector::CrossProduct(Axis, Direction);
    // For unit inputs the cross product's length is the sine of the angle between them, so only a
    // nearly exact thrust along the blade ends here. A zero Direction from UnitOrZero does too,
    // and still gets a usable normal.
    if (std::fabs(N.X) <= 0.0001 && std::fabs(N.Y) <= 0.0001 && std::fabs(N.Z) <= 0.0001)
    {
        return Up;
    }
    return N.GetSafeNormal();
}

void HitStop(const UObject* Context, float Seconds, float Scale)
{
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(Context))
    {
        Time->HitStop(Seconds, Scale);
    }
}

void Shake(const UObject* Context, uint8_t Channel)
{
    if (ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(Context))
    {
        Pawn->AddViewShake(Channel, 1.f);
    }
}
} // namespace

// Takes at most one press at a time: while PendingPress holds an id, further hits are ignored, so
// a blade resting on a button does not press it again and again. With bOnlyWhenLive the press also
// needs a live phase; both callers below ask for that.
void ARBLGameMode::PressButtonByHit(ARBLButton* Button, bool bOnlyWhenLive)
{
    if (bOnlyWhenLive && !IsLive(Phase))
    {
        return;
    }
    const UWorld* World = GetWorld();
    if (!Button || !Button->bEnabled || PendingPress != 0 || !bMenuActive ||
        (World && PressCooldownTime > World->GetTimeSeconds()))
    {
        return;
    }
    Button->Press();
    PendingPress = Button->Id;
    PlayUISound(CutSound, 1.2f);
}

// ---------------------------------------------------------------------------------------------------
// A held item swung

bool ARBLGameMode::HandleMeleeSwing(ERBLWeapon Kind, const FVector& Base, const FVector& Tip, const FVector& PrevTip,
                                    const FVector& TipVelocity)
{
    if (!IsLive(Phase))
    {
        return false;
    }
    // B runs along the blade from grip to tip, S along the tip's motion; together they give the
    // cutting plane.
    const FVector B = UnitOrZero(Tip - Base);
    const FVector S = UnitOrZero(TipVelocity);
    const bool bKatana = Kind == ERBLWeapon::Katana;
    ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this);
    const bool bBlood = RBLGetGameOptions().bBlood && FleshImpactFX;
    // Slice sounds rotate through four slots. HandleThrownItemHit advances the same counter, so
    // swings and throws share one sequence.
    const auto NextSlice = [this]() { return SliceSounds[static_cast<size_t>(BladeSoundIndex++ % 4)]; };

    // An armed enemy's blade stops the katana.
    if (bKatana)
    {
        // Every enemy may parry before any body is tested; in a single loop, a body early in the
        // list would be cut although a later enemy's blade was in the way.
        for (const TWeakObjectPtr<ARBLEnemy>& Weak : Enemies)
        {
            ARBLEnemy* Enemy = Weak.Get();
            if (Enemy && Enemy->TryParry(Base, Tip, Pawn))
            {
                return true;
            }
        }
    }

    // Bodies, in list order.
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : Enemies)
    {
        ARBLEnemy* Enemy = Weak.Get();
        // Dead enemies stay in the loop, as a fallen body can still be struck; only those cut from
        // the scene are skipped.
        if (!Enemy || Enemy->bCut)
        {
            continue;
        }
        FVector Low;
        FVector High;
        double Reach;
        if (Enemy->bAlive)
        {
            const FVector At = Enemy->GetActorLocation();
            // The component's scale is applied by hand to the unscaled half height. With a half
            // height of 88 and a scale of 1 the axis runs 79.2 cm up and down from the actor's
            // location.
            const double H =
                0.9 * Enemy->Capsule->GetUnscaledCapsuleHalfHeight() * Enemy->Capsule->GetComponentScale().Z;
            Low = At - FVector(0.0, 0.0, H);
            High = At + FVector(0.0, 0.0, H);
            Reach = LivingReachSquared;
        }
        else
        {
            // A fallen body no longer follows an upright axis, so its line is taken from the bones
            // where the mesh lies.
            Low = Enemy->Body->GetBoneLocation("pelvis");
            High = Enemy->Body->GetBoneLocation("head");
            Reach = FallenReachSquared;
        }
        FVector OnBlade;
        FVector P;
        // Finds the closest pair of points, one on the blade and one on the body's line. P, the
        // one on the body, then serves as the place of the hit, the sound and the blood.
        FMath::SegmentDistToSegmentSafe(Base, Tip, Low, High, OnBlade, P);
        // Exactly 30 cm still counts for a living enemy. TakeMeleeHit is asked only within reach,
        // and if it refuses, the search goes on to the next enemy.
        if ((OnBlade - P).SizeSquared() > Reach || !Enemy->TakeMeleeHit(Kind, P, TipVelocity, B))
        {
            continue;
        }
        if (Pawn)
        {
            Pawn->AddViewShake(2, 1.f);
        }
        if (bKatana)
        {
            ++BladeCuts;
            RBLPlaySoundAtLocationRecorded(this, NextSlice(), P, 1.f, RBLSlowMotionPitch(this));
        }
        else
        {
            RBLPlaySoundAtLocationRecorded(this, Kind == ERBLWeapon::Bat ? BatHitSound : BodyImpact, P, 1.f,
                                           RBLSlowMotionPitch(this));
            RBLPlaySoundAtLocationRecorded(this, PunchSound, P, 0.9f, RBLSlowMotionPitch(this));
        }
        if (bBlood)
        {
            // The spray points back against the swing.
            FParticleSpawn::SpawnEmitterAtLocation(this, FleshImpactFX, P, (-S).Rotation());
        }
        HitStop(this, bKatana ? 0.07f : 0.12f, 0.04f);
        return true;
    }

    // A katana that met no body may sever a slice of debris.
    UWorld* World = GetWorld();
    if (bKatana && World)
    {
        for (TActorIterator<ARBLSliceDebris> It(World); It; ++It)
        {
            // Sever itself decides whether the blade met this piece; the first one severed ends
            // the swing.
            if (!(*It)->Sever(Base, Tip, TipVelocity))
            {
                continue;
            }
            ++BladeCuts;
            RBLPlaySoundAtLocationRecorded(this, NextSlice(), Tip, 1.f, RBLSlowMotionPitch(this));
            if (bBlood)
            {
                FParticleSpawn::SpawnEmitterAtLocation(this, FleshImpactFX, (Base + Tip) * 0.5, (-S).Rotation());
            }
            return true;
        }
    }

    // Set pieces.
    if (!World)
    {
        return false;
    }
    FCollisionQueryParams Params(TagMelee, false, Pawn);
    ForEachEnemy(Params);
    FHitResult Hit;
    // The first trace follows the tip from its last position, so a fast swing does not skip a thin
    // piece between two updates. Only if that misses is the blade's own length traced, which finds
    // things touched nearer the grip.
    if (!World->LineTraceSingleByChannel(Hit, PrevTip, Tip, ECC_Visibility, Params) &&
        !World->LineTraceSingleByChannel(Hit, Base, Tip, ECC_Visibility, Params))
    {
        return false;
    }
    AActor* Actor = Hit.GetActor();
    const FVector I = Hit.ImpactPoint;
    if (ARBLDrone* Drone = Cast<ARBLDrone>(Actor))
    {
        Drone->TakeHits(2);
        if (Pawn)
        {
            Pawn->AddViewShake(2, 1.f);
        }
        return true;
    }
    if (ARBLProp* Prop = Cast<ARBLProp>(Actor))
    {
        // A broken prop no longer stops the blade, and the swing counts as a miss.
        if (Prop->bBroken)
        {
            return false;
        }
        NotifyActionStarted();
        if (bKatana)
        {
            Prop->CutWithBlade(I, CutPlaneNormal(B, S), TipVelocity);
            RBLPlaySoundAtLocationRecorded(this, NextSlice(), I, 1.f, RBLSlowMotionPitch(this));
        }
        else
        {
            Prop->Break(I, S);
            RBLPlaySoundAtLocationRecorded(this, BatHitSound, I, 1.f, RBLSlowMotionPitch(this));
        }
        return true;
    }
    if (ARBLBarrel* Barrel = Cast<ARBLBarrel>(Actor))
    {
        Barrel->TakeHit();
        return true;
    }
    if (ARBLButton* Button = Cast<ARBLButton>(Actor))
    {
        // The result is true even when the press is refused, because the blade did meet the
        // button.
        PressButtonByHit(Button, true);
        return true;
    }
    // Anything without a branch of its own, such as a wall, gives just a sound.
    RBLPlaySoundAtLocationRecorded(this, bKatana ? BladeHitSound : SurfaceImpact, I, 0.6f, RBLSlowMotionPitch(this));
    return true;
}

// ---------------------------------------------------------------------------------------------------
// A bare fist

bool ARBLGameMode::HandlePunch(const FVector& From, const FVector& To, float Radius, const FVector& HandVelocity)
{
    if (!IsLive(Phase))
    {
        return false;
    }
    ARBLEnemy* Nearest = nullptr;
    FVector NearestPoint;
    FName NearestBone;
    // Starting at the largest float lets the first enemy in, and with no enemy it lets a pane at
    // any distance along the sweep pass the comparison below.
    float NearestSquared = std::numeric_limits<float>::max();
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : Enemies)
    {
        ARBLEnemy* Enemy = Weak.Get();
        FVector Point;
        FName Bone;
        float Squared = 0.f;
        if (Enemy && Enemy->IsActiveHostile() && Enemy->TraceBodySegments(From, To, Radius, Point, Bone, Squared) &&
            Squared < NearestSquared)
        {
            Nearest = Enemy;
            NearestPoint = Point;
            NearestBone = Bone;
            NearestSquared = Squared;
        }
    }

    ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this);
    UWorld* World = GetWorld();
    if (World && HandVelocity.Size() >= FistGlassSpeed)
    {
        FCollisionQueryParams Params(TagFistGlass, false, Pawn);
        FHitResult Hit;
        // Distances are compared squared: a pane struck 20 cm from From gives 400, so it breaks
        // first if NearestSquared is 900 but not if it is 100. The radius is kept to at least 1 cm
        // so that the sweep has a real sphere.
        if (World->SweepSingleByChannel(Hit, From, To, FQuat::Identity, ECC_Visibility,
                                        FCollisionShape::MakeSphere(std::max(Radius, 1.f)), Params) &&
            (Hit.ImpactPoint - From).SizeSquared() <= static_cast<double>(NearestSquared))
        {
            ARBLProp* Pane = Cast<ARBLProp>(Hit.GetActor());
            if (Pane && Pane->bIsPane && !Pane->bBroken && Pane->bBreakable)
            {
                Pane->Break(Hit.ImpactPoint, HandVelocity);
                NotifyActionStarted();
                Shake(this, 1);
                return true;
            }
        }
    }

    // A refused punch returns before the shake, the log and the sounds, so it leaves no trace.
    if (!Nearest || !Nearest->TakePunch(NearestPoint, HandVelocity, false, NearestBone))
    {
        return false;
    }
    Shake(this, 1);
    LogTakeEvent(1, Nearest, NearestPoint, HandVelocity, 0);
    RBLPlaySoundAtLocationRecorded(this, PunchSound, NearestPoint, 1.f, 0.85f);
    RBLPlaySoundAtLocationRecorded(this, BodyImpact, NearestPoint, 1.f, 0.8f);
    HitStop(this, 0.14f, 0.03f);
    return true;
}

// The first hostile enemy in list order who blocks ends the search, not the nearest. The hand that
// was stopped gets the pulse.
bool ARBLGameMode::TryHandDeflect(const FVector& From, const FVector& To, float Radius, int32_t Hand)
{
    if (!IsLive(Phase))
    {
        return false;
    }
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : Enemies)
    {
        ARBLEnemy* Enemy = Weak.Get();
        if (Enemy && Enemy->IsActiveHostile() && Enemy->TryBlockPunch(From, To, Radius, Hand))
        {
            if (ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this))
            {
                Pawn->PulseHand(Hand);
            }
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------
// A thrown item

void ARBLGameMode::HandleThrownItemHit(ARBLWeaponPickup* Item, const FHitResult& Hit, const FVector& Velocity)
{
    if (!Item)
    {
        return;
    }
    const ERBLWeapon Kind = Item->WeaponType;
    const FVector I = Hit.ImpactPoint;
    const FVector N = Hit.ImpactNormal;
    const FVector V = UnitOrZero(Velocity);
    const FVector F = Item->GetActorForwardVector();
    AActor* Actor = Hit.GetActor();
    const float Pitch = RBLSlowMotionPitch(this);

    if (RBLIsExplosive(Kind))
    {
        // An explosive does no harm by its impact. It is set 4 cm off the surface along the normal
        // so that it does not start inside it; a satchel then sticks there and the other kinds
        // bounce.
        Item->SetActorLocation(I + N * 4.0);
        if (Kind == ERBLWeapon::Satchel)
        {
            Item->StickToSurface(Hit.GetComponent(), Hit.BoneName, I, N);
        }
        else
        {
            Item->Deflect(N);
        }
        RBLPlaySoundAtLocationRecorded(this, SurfaceImpact, I, 0.35f, Pitch);
        return;
    }
    if (ARBLDrone* Drone = Cast<ARBLDrone>(Actor))
    {
        Drone->TakeHits(2);
        Item->Deflect(N);
        return;
    }
    if (ARBLEnemy* Enemy = Cast<ARBLEnemy>(Actor))
    {
        // The item's forward vector stands in for the blade direction that a swing passes.
        const bool bHurt = Enemy->TakeMeleeHit(Kind, I, Velocity, F);
        if (bHurt)
        {
            ++ThrownHits;
            if (RBLGetGameOptions().bBlood && FleshImpactFX)
            {
                FParticleSpawn::SpawnEmitterAtLocation(this, FleshImpactFX, I, (-V).Rotation());
            }
            USoundBase* Sound =
                Kind == ERBLWeapon::Katana ? SliceSounds[static_cast<size_t>(BladeSoundIndex++ % 4)] : BodyImpact;
            RBLPlaySoundAtLocationRecorded(this, Sound, I, 1.f, Pitch);
            HitStop(this, 0.08f, 0.04f);
        }
        if (Kind == ERBLWeapon::Bottle)
        {
            // A bottle breaks on an enemy whether or not it hurt him.
            PlayGlassBreak(I);
            Item->Consume();
        }
        else if (RBLIsStickingKind(Kind) && bHurt && !Enemy->bSliced)
        {
            // Sticks only after a hit that hurt and left the body unsliced; otherwise the item
            // bounces. It is attached to the body mesh at the struck bone, or at spine_02 when the
            // hit names none.
            Item->StickToSurface(Enemy->Body, Hit.BoneName.IsNone() ? FName("spine_02") : Hit.BoneName, I, V);
        }
        else
        {
            Item->Deflect(N);
        }
        return;
    }
    if (ARBLButton* Button = Cast<ARBLButton>(Actor))
    {
        PressButtonByHit(Button, true);
    }
    else if (ARBLBarrel* Barrel = Cast<ARBLBarrel>(Actor))
    {
        Barrel->TakeHit();
    }
    else if (ARBLProp* Prop = Cast<ARBLProp>(Actor))
    {
        if (Kind == ERBLWeapon::Katana)
        {
            Prop->CutWithBlade(I, CutPlaneNormal(F, V), Velocity);
            RBLPlaySoundAtLocationRecorded(this, SliceSounds[static_cast<size_t>(BladeSoundIndex++ % 4)], I, 1.f,
                                           Pitch);
        }
        else if (Kind == ERBLWeapon::Bat)
        {
            Prop->Break(I, V);
        }
        else
        {
            Prop->TakeHit(Hit, V);
        }
        // Read after the blow, so a prop that withstood it adds nothing to the count.
        if (Prop->bBroken)
        {
            ++ThrownHits;
        }
    }
    // The generic end: the item's own fate.
    if (Kind == ERBLWeapon::Bottle)
    {
        // Buttons, barrels and props come through here after their own reaction, along with
        // surfaces that have none; a bottle that broke a prop is therefore still used up.
        PlayGlassBreak(I);
        Item->Consume();
    }
    else if (RBLIsStickingKind(Kind))
    {
        Item->StickInto(I, V);
        RBLPlaySoundAtLocationRecorded(this, SurfaceImpact, I, 0.7f, Pitch);
    }
    else
    {
        Item->Deflect(N);
        RBLPlaySoundAtLocationRecorded(this, SurfaceImpact, I, 0.6f, Pitch);
    }
}
