/*
 * Builds an enemy from shared assets, returns him to his starting state for each take, and answers
 * which side he is on and which loop he should play. The constructor copies clip and mesh pointers
 * from a table filled once per process; BeginPlay then settles role and weapon and ends in
 * ResetToHome. WeaponType, bUnarmed and bCloseCombat are shared by the weapon's visibility and the
 * animation choice, so a change to them has to be followed by a refresh of both, as SetRecast
 * does. The loop choosers are ordered fallbacks in which a missing clip passes the choice on.
 */
#include "Cast/RBLEnemy.h"

#include "Cast/RBLBlendAnimInstance.h"
#include "Cast/RBLCastAssetPaths.h"
#include "Cast/RBLEnemyRules.h"
#include "Cast/RBLReactionMesh.h"
#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLWeaponPickup.h"

#include "Anim/AnimSequence.h"

#include "Render/Font.h"
#include "Render/ParticleSystem.h"
#include "Render/ParticleSystemComponent.h"
#include "Render/TextRenderComponent.h"

#include "World/AssetRegistry.h"
#include "World/CapsuleComponent.h"
#include "World/MaterialInterface.h"
#include "World/PropertyJson.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/Parse.h"

namespace
{
namespace P = RBLCastAssetPaths;

constexpr float CapsuleRadius = 38.f;
// Half the standing height: the body hangs this far below the capsule's centre, so the two must
// change together.
constexpr float CapsuleHalfHeight = 92.f;

template <class T> T* Load(const char* Path)
{
    return FAssetRegistry::Find<T>(Path);
}

// Every asset the cast's constructor loads, looked up once per process.
struct FEnemyAssets
{
    USkeletalMesh* Stunt = Load<USkeletalMesh>(P::StuntMesh);
    UStaticMesh* Katana = Load<UStaticMesh>(P::Katana);
    UParticleSystem* Muzzle = Load<UParticleSystem>(P::MuzzleFX);
    UStaticMesh* Sphere = Load<UStaticMesh>(P::Sphere);
    UMaterialInterface* Emissive = Load<UMaterialInterface>(P::Emissive);
    UFont* Font = Load<UFont>(P::ReadableFont);
    UAnimSequence* Idle = Load<UAnimSequence>(P::IdleAnim);
    UAnimSequence* Aim = Load<UAnimSequence>(P::AimAnim);
    UAnimSequence* Pistol = Load<UAnimSequence>(P::PistolAnim);
    // Paths that find no clip are skipped, so this list can be shorter than P::HitAnims, its
    // indices need not match that table, and it holds no null entries.
    std::vector<UAnimSequence*> Hits = []
    {
        std::vector<UAnimSequence*> Out;
        for (const char* Path : P::HitAnims)
        {
            if (UAnimSequence* Anim = Load<UAnimSequence>(Path))
            {
                Out.push_back(Anim);
            }
        }
        return Out;
    }();
    USkeletalMesh* Rifle = Load<USkeletalMesh>(P::RifleAsset);
    USkeletalMesh* PistolMesh = Load<USkeletalMesh>(P::PistolAsset);
    USkeletalMesh* Sniper = Load<USkeletalMesh>(P::SniperAsset);
    UParticleSystem* SniperMuzzle = Load<UParticleSystem>(P::SniperMuzzleFX);
    UAnimSequence* Kneel = Load<UAnimSequence>(P::KneelAnim);
    // Read by slot number, so the order matters. Slots 0 and 6 are deliberately null and slots 1
    // and 3 share the kneel clip; code that takes a clip from here has to allow for null.
    std::array<UAnimSequence*, 10> Moves{nullptr,
                                         Load<UAnimSequence>(P::KneelAnim),
                                         Load<UAnimSequence>(P::WristThrowAnim),
                                         Load<UAnimSequence>(P::KneelAnim),
                                         Load<UAnimSequence>(P::HipTossAnim),
                                         Load<UAnimSequence>(P::NeckSnapAnim),
                                         nullptr,
                                         Load<UAnimSequence>(P::TackleAnim),
                                         Load<UAnimSequence>(P::LegBarAnim),
                                         Load<UAnimSequence>(P::FootSweepAnim)};
    UAnimSequence* HeadLock = Load<UAnimSequence>(P::HeadLockAnim);
    std::array<UAnimSequence*, 2> ArmBars{Load<UAnimSequence>(P::ArmBarAnims[0]),
                                          Load<UAnimSequence>(P::ArmBarAnims[1])};
    UAnimSequence* Guard = Load<UAnimSequence>(P::GuardAnim);
    UAnimSequence* Stand = Load<UAnimSequence>(P::StandAnim);
    UMaterialInterface* Flesh = Load<UMaterialInterface>(P::FleshMaterial);
    UAnimSequence* Walk = Load<UAnimSequence>(P::WalkAnim);
    UAnimSequence* DoubleOver = Load<UAnimSequence>(P::DoubleOverAnim);
    UAnimSequence* PellixBodyHit = Load<UAnimSequence>(P::PellixBodyHitAnim);
    std::array<UAnimSequence*, 2> HoldArms{Load<UAnimSequence>(P::HoldArmAnims[0]),
                                           Load<UAnimSequence>(P::HoldArmAnims[1])};
    UAnimSequence* Jog = Load<UAnimSequence>(P::JogAnim);
    UAnimSequence* Sit = Load<UAnimSequence>(P::SitAnim);
    UAnimSequence* PunchAttack = Load<UAnimSequence>(P::PunchAttackAnim);
    UAnimSequence* SwordAttack = Load<UAnimSequence>(P::SwordAttackAnim);
    UAnimSequence* UnarmedRun = Load<UAnimSequence>(P::UnarmedRunAnim);
    UAnimSequence* UnarmedCharge = Load<UAnimSequence>(P::UnarmedChargeAnim);
    UAnimSequence* UnarmedJog = Load<UAnimSequence>(P::UnarmedJogAnim);
    UAnimSequence* UnarmedWalk = Load<UAnimSequence>(P::UnarmedWalkAnim);
    UAnimSequence* FightIdle = Load<UAnimSequence>(P::FightIdleAnim);
    std::array<UAnimSequence*, 6> Strikes{
        Load<UAnimSequence>(P::StrikeAnims[0]), Load<UAnimSequence>(P::StrikeAnims[1]),
        Load<UAnimSequence>(P::StrikeAnims[2]), Load<UAnimSequence>(P::StrikeAnims[3]),
        Load<UAnimSequence>(P::StrikeAnims[4]), Load<UAnimSequence>(P::StrikeAnims[5])};
    std::array<UAnimSequence*, 2> Rolls{Load<UAnimSequence>(P::RollAnims[0]), Load<UAnimSequence>(P::RollAnims[1])};
    std::array<UAnimSequence*, 2> GetUps{Load<UAnimSequence>(P::GetUpAnims[0]), Load<UAnimSequence>(P::GetUpAnims[1])};
    UMaterialInterface* Civilian = Load<UMaterialInterface>(P::CivilianSuit);
    UAnimSequence* ShieldHold = Load<UAnimSequence>(P::ShieldHoldAnim);
    UAnimSequence* ShieldGrab = Load<UAnimSequence>(P::ShieldGrabAnim);
    UAnimSequence* HostageHeld = Load<UAnimSequence>(P::HostageHeldAnim);
    UAnimSequence* HostageSeized = Load<UAnimSequence>(P::HostageSeizedAnim);
    UAnimSequence* HostageFreed = Load<UAnimSequence>(P::HostageFreedAnim);
    UAnimSequence* HostageCower = Load<UAnimSequence>(P::HostageCowerAnim);
};

const FEnemyAssets& Assets()
{
    // Built when the first enemy is constructed; later ones copy pointers and do no lookups.
    static const FEnemyAssets Loaded;
    return Loaded;
}

bool HasSwitch(const char* Name)
{
    return FParse::Param(FCommandLine::Get(), Name);
}
} // namespace

ARBLEnemy::ARBLEnemy()
{
    PrimaryActorTick.bCanEverTick = true;
    bCuttable = true;
    bMovable = true;

    Capsule = CreateDefaultSubobject<UCapsuleComponent>("Capsule");
    SetRootComponent(Capsule);
    Capsule->SetCapsuleSize(CapsuleRadius, CapsuleHalfHeight);
    Capsule->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
    Capsule->SetCollisionObjectType(ECC_Pawn);
    Capsule->SetCollisionResponseToAllChannels(ECR_Block);

    const FEnemyAssets& A = Assets();
    Body = CreateDefaultSubobject<URBLReactionMesh>("Body");
    Body->SetupAttachment(Capsule);
    // Lowers the mesh by 92 cm to put its origin at the capsule's bottom, and turns its own +Y
    // onto the actor's forward +X.
    Body->SetRelativeLocationAndRotation(FVector(0.0, 0.0, -CapsuleHalfHeight), FRotator(0.0, -90.0, 0.0));
    // GetBlendInstance casts to this class. With an unrelated one the cast gives null, and
    // PlayAnim would quietly do nothing.
    Body->AnimClass = StaticClass<URBLBlendAnimInstance>();
    Body->SetSkeletalMesh(A.Stunt);
    // Off for a standing enemy, whom the capsule represents. The responses set below matter once
    // SetSceneActive turns the body's collision on for a ragdoll.
    Body->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Body->SetCollisionObjectType(ECC_PhysicsBody);
    // Ignore everything first, then open the four channels; the other way round this call would
    // wipe them. The pawn channel stays ignored, so a fallen body does not block pawns.
    Body->SetCollisionResponseToAllChannels(ECR_Ignore);
    for (ECollisionChannel Channel : {ECC_WorldStatic, ECC_WorldDynamic, ECC_PhysicsBody, ECC_Visibility})
    {
        Body->SetCollisionResponseToChannel(Channel, ECR_Block);
    }

    Weapon = CreateDefaultSubobject<USkeletalMeshComponent>("Weapon");
    Weapon->SetupAttachment(Body, "hand_r");
    Weapon->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    // A starting mesh that SetWeaponMeshByKind replaces in BeginPlay, once the enemy's own weapon
    // type is known.
    Weapon->SetSkeletalMesh(A.Rifle);

    MeleeWeapon = CreateDefaultSubobject<UStaticMeshComponent>("MeleeWeapon");
    MeleeWeapon->SetupAttachment(Body, "hand_r");
    MeleeWeapon->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    MeleeWeapon->SetStaticMesh(A.Katana);
    MeleeWeapon->SetHiddenInGame(true);

    MuzzleFX = CreateDefaultSubobject<UParticleSystemComponent>("MuzzleFX");
    MuzzleFX->SetupAttachment(Capsule);
    // Fixed to the capsule and not to the gun: 95 cm ahead and 48 above the centre, which is 140
    // cm above the feet.
    MuzzleFX->SetRelativeLocation(FVector(95.0, 12.0, 48.0));
    MuzzleFX->SetAutoActivate(false);
    MuzzleFX->SetTemplate(A.Muzzle);

    ScopeGlint = CreateDefaultSubobject<UStaticMeshComponent>("ScopeGlint");
    ScopeGlint->SetupAttachment(Capsule);
    ScopeGlint->SetStaticMesh(A.Sphere);
    ScopeGlint->SetMaterial(0, A.Emissive);
    ScopeGlint->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    ScopeGlint->SetHiddenInGame(true);

    BossBar = CreateDefaultSubobject<UTextRenderComponent>("BossBar");
    BossBar->SetupAttachment(Capsule);
    // 118 above the centre is 26 cm over the capsule's top at 92.
    BossBar->SetRelativeLocation(FVector(0.0, 0.0, 118.0));
    BossBar->SetHorizontalAlignment(EHTA_Center);
    BossBar->SetVerticalAlignment(EVRTA_TextCenter);
    BossBar->SetFont(A.Font);
    BossBar->SetWorldSize(14.f);
    BossBar->SetTextRenderColor(FColor(255, 60, 40, 255));
    // Keeps the text from turning with the enemy; its rotation is its own, in world space.
    BossBar->SetUsingAbsoluteRotation(true);
    BossBar->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    BossBar->SetHiddenInGame(true);

    IdleAnim = A.Idle;
    AimAnim = A.Aim;
    PistolAnim = A.Pistol;
    HitAnims = A.Hits;
    RifleAsset = A.Rifle;
    PistolAsset = A.PistolMesh;
    SniperAsset = A.Sniper;
    SniperMuzzleFX = A.SniperMuzzle;
    KneelAnim = A.Kneel;
    MoveAnims = A.Moves;
    HeadLockAnim = A.HeadLock;
    ArmBarAnims = A.ArmBars;
    GuardAnim = A.Guard;
    StandAnim = A.Stand;
    FleshMaterial = A.Flesh;
    WalkAnim = A.Walk;
    DoubleOverAnim = A.DoubleOver;
    // Without this clip the pointer is null, so code that plays it needs another reaction to fall
    // back on or has to accept that PlayAnim ignores null.
    PellixBodyHitAnim = HasSwitch("RBLClassicBodyHit") ? nullptr : A.PellixBodyHit;
    HoldArmAnims = A.HoldArms;
    JogAnim = A.Jog;
    SitAnim = A.Sit;
    PunchAttackAnim = A.PunchAttack;
    SwordAttackAnim = A.SwordAttack;
    // The switch skips these assignments. Where a clip is null, GetMoveAnim and GetPoseAnim move
    // on to the jog, walk and standing clips.
    if (!HasSwitch("RBLClassicUnarmed"))
    {
        UnarmedRunAnim = A.UnarmedRun;
        UnarmedChargeAnim = A.UnarmedCharge;
        UnarmedJogAnim = A.UnarmedJog;
        UnarmedWalkAnim = A.UnarmedWalk;
        FightIdleAnim = A.FightIdle;
        StrikeAnims = A.Strikes;
    }
    LoadArmedAnims();
    RollAnims = A.Rolls;
    GetUpAnims = A.GetUps;
    CivilianSuit = A.Civilian;
    ShieldHoldAnim = A.ShieldHold;
    ShieldGrabAnim = A.ShieldGrab;
    HostageHeldAnim = A.HostageHeld;
    HostageSeizedAnim = A.HostageSeized;
    HostageFreedAnim = A.HostageFreed;
    HostageCowerAnim = A.HostageCower;
}

void ARBLEnemy::DeclareProperties(UClass& Class)
{
    Class.AddProperty("MaxHealth", &ARBLEnemy::MaxHealth);
    Class.AddProperty("bArmored", &ARBLEnemy::bArmored);
    Class.AddProperty("WeaponType", &ARBLEnemy::WeaponType);
    Class.AddProperty("bVIP", &ARBLEnemy::bVIP);
    Class.AddProperty("bCivilian", &ARBLEnemy::bCivilian);
    Class.AddProperty("bBoss", &ARBLEnemy::bBoss);
    Class.AddProperty("bSeated", &ARBLEnemy::bSeated);
    Class.AddProperty("BossSpots", &ARBLEnemy::BossSpots);
    Class.AddProperty("EnterAfter", &ARBLEnemy::EnterAfter);
    Class.AddProperty("EnterFrom", &ARBLEnemy::EnterFrom);
    Class.AddProperty("EnterOnBossPhase", &ARBLEnemy::EnterOnBossPhase);
    Class.AddProperty("EntranceIndex", &ARBLEnemy::EntranceIndex);
    // A seed of 0 is not used as a number: GetStreamSeed takes it to mean a seed made from the
    // actor's name.
    Class.AddProperty("RandomSeed", &ARBLEnemy::RandomSeed, FPropertyRange::Full());
    Class.AddProperty("PatrolOffset", &ARBLEnemy::PatrolOffset);
    Class.AddProperty("PatrolSpeed", &ARBLEnemy::PatrolSpeed);
    Class.AddProperty("bPassive", &ARBLEnemy::bPassive);
    Class.AddProperty("bCloseCombat", &ARBLEnemy::bCloseCombat);
    Class.AddProperty("bFacesPlayerWhenCold", &ARBLEnemy::bFacesPlayerWhenCold);
    Class.AddProperty("FirstShotDelay", &ARBLEnemy::FirstShotDelay);
    Class.AddProperty("StuntFall", &ARBLEnemy::StuntFall);
    Class.AddProperty("BurstInterval", &ARBLEnemy::BurstInterval);
    Class.AddProperty("ShotsPerBurst", &ARBLEnemy::ShotsPerBurst);
    Class.AddProperty("ShotInterval", &ARBLEnemy::ShotInterval);
    Class.AddProperty("ProjectileSpeed", &ARBLEnemy::ProjectileSpeed);
    Class.AddProperty("AimErrorDegrees", &ARBLEnemy::AimErrorDegrees);
    Class.AddProperty("EngageRange", &ARBLEnemy::EngageRange);
    Class.AddProperty("BulletDamage", &ARBLEnemy::BulletDamage);
    Class.AddProperty("WeaponOffset", &ARBLEnemy::WeaponOffset);
}

ARBLGameMode* ARBLEnemy::GetGameMode() const
{
    const UWorld* World = GetWorld();
    // Null without a world, so callers have to test the result; PlayPoseLoop treats null as no
    // action running.
    return World ? World->GetAuthGameMode<ARBLGameMode>() : nullptr;
}

bool ARBLEnemy::IsLivePhase(const ARBLGameMode& GameMode) const
{
    // Playback counts as live whatever the phase is.
    return GameMode.Phase == ERBLPhase::Action || GameMode.Phase == ERBLPhase::Practice || GameMode.bPlaybackOn;
}

void ARBLEnemy::SetWeaponMeshByKind()
{
    if (WeaponType == ERBLWeapon::None)
    {
        Weapon->SetSkeletalMesh(nullptr);
        return;
    }
    // Sniper and pistol have meshes of their own; the remaining armed kinds share the rifle.
    Weapon->SetSkeletalMesh(WeaponType == ERBLWeapon::Sniper   ? SniperAsset
                            : WeaponType == ERBLWeapon::Pistol ? PistolAsset
                                                               : RifleAsset);
}

void ARBLEnemy::BeginPlay()
{
    // A VIP cannot be a civilian. Settled before the civilian block, which would otherwise take
    // his weapon and make him passive.
    if (bVIP)
    {
        bCivilian = false;
    }
    if (bCivilian)
    {
        // Written to the property itself, so ResetToHome finds him unarmed on each take. It has to
        // come before SetWeaponMeshByKind reads the type.
        WeaponType = ERBLWeapon::None;
        bPassive = true;
        if (CivilianSuit)
        {
            Body->SetMaterial(0, CivilianSuit);
        }
    }
    Weapon->SetRelativeTransform(WeaponOffset);
    // Remembered before the sniper branch swaps the template, because SetRecast puts this one back
    // for weapons other than the sniper.
    WrittenMuzzleFX = MuzzleFX->GetTemplate();
    SetWeaponMeshByKind();
    if (WeaponType == ERBLWeapon::Sniper)
    {
        MuzzleFX->SetTemplate(SniperMuzzleFX);
        ShotsPerBurst = 1;
        // A floor, not a fixed value: a delay of 1 becomes 2.2, while 3 stays 3. The burst
        // interval below works the same way with 3.2.
        FirstShotDelay = std::max(FirstShotDelay, 2.2f);
        BurstInterval = std::max(BurstInterval, 3.2f);
    }
    MeleeWeapon->AttachToComponent(Body, FAttachmentTransformRules::KeepRelativeTransform, "hand_r");
    LoadBlockClips();
    Super::BeginPlay();
    // Last, because the reset copies ShotsPerBurst and FirstShotDelay into the running counters
    // and has to see the sniper's adjusted values.
    ResetToHome();
}

int32_t ARBLEnemy::GetStreamSeed() const
{
    return RandomSeed != 0 ? RandomSeed : RBLEnemySeedFromName(GetFName());
}

void ARBLEnemy::SeedStream()
{
    // Restarting from the same seed makes the draws repeat from take to take, as long as they are
    // made in the same order.
    Random.Initialize(GetStreamSeed());
}

// Undoes the physics and holds of the last take first, then sets flags and counters, and only then
// calls the base reset and picks a pose. The later steps read the flags: SetSceneActive needs
// bAlive and bRagdoll, and GetPoseAnim needs bUnarmed among others. New per-take state belongs
// before the base call, or it carries over into the next take.
void ARBLEnemy::ResetToHome()
{
    if (!LimpBone.IsNone())
    {
        // A limb left limp is handed back to animation: simulation off and blend weight zero for
        // the bone and those below it. Clearing the name afterwards marks that there is nothing
        // more to restore.
        Body->SetAllBodiesBelowSimulatePhysics(LimpBone, false, true);
        Body->SetAllBodiesBelowPhysicsBlendWeight(LimpBone, 0.f, false, true);
        LimpBone = FName();
    }
    MeleeClock = -0.8f;
    bStrikeResolved = false;
    SteerSide = 0;
    SteerHold = 0.f;
    BlockedTime = -1.f;
    bRecoilStarted = false;
    bPrevStrikeValid = false;
    bCarried = false;
    // A hand still holding him lets go, so nothing of the hold reaches the next take.
    ClearHold();
    StopRagdoll();
    ResetShieldState();
    bAlive = true;
    // Reset from the weapon type, so an enemy disarmed in the last take has his weapon back and
    // one written without a weapon stays unarmed.
    bUnarmed = WeaponType == ERBLWeapon::None;
    bEngaged = false;
    bSliced = false;
    bMoving = false;
    bFollowingPath = false;
    MovePath.clear();
    Body->SetVisibility(true, true);
    bOutOfFight = false;
    CurrentGrabMove = ERBLGrabMove::None;
    GrabMoveTime = 0.f;
    BodyImpactTime = 0.f;
    HoldingHand.Reset();
    CurrentTarget.Reset();
    // Armour sets 10 whatever MaxHealth says.
    Health = bArmored ? 10 : MaxHealth;
    ShotsLeftInBurst = ShotsPerBurst;
    FireTimer = FirstShotDelay;
    bHeldAsShield = false;
    bShieldThrown = false;
    StaggerTime = 0.f;
    ReturnShotsQueued = 0;
    ReturnShotTimer = 0.f;
    TwitchTime = 0.f;
    RollTime = -1.f;
    bRollDecided = false;
    KnockdownTime = -1.f;
    GetUpTime = 0.f;
    // Comes before PickStrike and PickMeleeMove, so any draw they make starts from the same point
    // of the stream on each take.
    SeedStream();
    StrikeCount = 0;
    MeleeMoveCount = 0;
    bPrevBladeValid = false;
    PickStrike(1000.f);
    PickMeleeMove(1000.f);
    CurrentEntrance = EntranceIndex;
    bShutOut = false;
    bEntrancePulsed = false;
    EntranceDelay = -1.f;
    MuzzleFX->Deactivate();
    // Close fighters hide the gun even when they have a weapon type.
    Weapon->SetHiddenInGame(!(WeaponType != ERBLWeapon::None && !bCloseCombat));
    UpdateMeleeWeapon();
    Super::ResetToHome();
    // Zero blend time, so the take opens in the pose itself and not in a mix with the last clip.
    PlayAnim(GetPoseAnim(false), true, 0.f);
    // An EnterAfter of 0 still counts as waiting; a negative one turns the timed entrance off.
    // Boss phases count from 1, so 0 means none.
    bWaitingToEnter = EnterAfter >= 0.f || EnterOnBossPhase >= 1;
    EnterClock = 0.f;
    PatrolClock = 0.f;
    RecoverTime = 0.f;
    bStunned = false;
    BossPhase = 0;
    MoveSpeed = 135.f;
    // In the edit view he stays visible so that he can be worked on; SetEditView hides him when
    // that view closes.
    if (bWaitingToEnter && !bEditView)
    {
        SetSceneActive(false);
    }
    BossBar->SetHiddenInGame(!((bBoss || bVIP) && !bCut));
    if (bVIP)
    {
        BossBar->SetText("TARGET");
        BossBar->SetTextRenderColor(FColor(255, 194, 50, 255));
    }
    // Runs after the VIP text. For an enemy who is both boss and VIP the health text replaces
    // TARGET, while the VIP colour stays.
    UpdateBossBar();
}

void ARBLEnemy::SetSceneActive(bool bActive)
{
    Super::SetSceneActive(bActive);
    // Capsule and body take turns: a living enemy is met by his capsule, a ragdoll by its physics
    // bodies. The flags are read at the moment of the call, so code that changes bAlive or
    // bRagdoll has to refresh the collision itself or call this again.
    Capsule->SetCollisionEnabled(bActive && bAlive ? ECollisionEnabled::QueryOnly : ECollisionEnabled::NoCollision);
    Body->SetCollisionEnabled(bActive && bRagdoll ? ECollisionEnabled::QueryAndPhysics
                                                  : ECollisionEnabled::NoCollision);
}

void ARBLEnemy::SetEditView(bool bOn)
{
    Super::SetEditView(bOn);
    // After the base has switched the view, an enemy whose entrance is still to come goes back out
    // of the scene.
    if (!bOn && bWaitingToEnter)
    {
        SetSceneActive(false);
    }
}

// The first match wins, so the order is a ranking: an armoured boss gets the boss colour, and a
// turncoat's colour beats the others. OutColor is left untouched when the result is false.
bool ARBLEnemy::GetOverlayTint(FLinearColor& OutColor)
{
    const auto Tint = [&OutColor](float R, float G, float B)
    {
        OutColor = FLinearColor(R, G, B, 1.f);
        return true;
    };
    if (bTurncoat)
    {
        return Tint(0.1f, 1.f, 0.9f);
    }
    if (bBoss)
    {
        return Tint(1.f, 0.22f, 0.08f);
    }
    if (bArmored)
    {
        return Tint(0.3f, 0.55f, 1.f);
    }
    if (WeaponType == ERBLWeapon::Sniper)
    {
        return Tint(1.f, 0.95f, 0.1f);
    }
    if (bCloseCombat)
    {
        return Tint(1.f, 0.2f, 0.85f);
    }
    if (bCivilian)
    {
        return Tint(0.08f, 0.38f, 1.f);
    }
    // A recast sniper gets this far because SetRecast has made his weapon type Pistol, so the
    // sniper test above no longer matches.
    if (bRecast)
    {
        return Tint(0.7f, 0.5f, 1.f);
    }
    return false;
}

bool ARBLEnemy::IsActiveHostile() const
{
    // bWaitingToEnter is not tested, so an enemy who has yet to come in still counts as hostile.
    return bAlive && !bCut && !bOutOfFight && !bCivilian && !bShutOut && !bTurncoat;
}

void ARBLEnemy::UpdateBossBar()
{
    if (bBoss)
    {
        BossBar->SetText(RBLBossBarText(MaxHealth, Health));
    }
}

bool ARBLEnemy::CanBeRecast() const
{
    // Must come first: a recast enemy carries a pistol, which the last line refuses, and he could
    // then not be offered the change back.
    if (bRecast)
    {
        return true;
    }
    if (bCloseCombat || bBoss || bCivilian)
    {
        return false;
    }
    return WeaponType != ERBLWeapon::None && WeaponType != ERBLWeapon::Pistol;
}

void ARBLEnemy::SetRecast(bool bOn)
{
    // Protects the saved values. A second call with true would otherwise store the pistol and the
    // shortened range as the originals.
    if (bOn == bRecast)
    {
        return;
    }
    bRecast = bOn;
    if (bOn)
    {
        RecastSavedEngageRange = EngageRange;
        RecastSavedWeapon = WeaponType;
        WeaponType = ERBLWeapon::Pistol;
        // Only ever shortens the range: 2000 becomes 1400, 900 stays 900.
        EngageRange = std::min(EngageRange, 1400.f);
        Weapon->SetSkeletalMesh(PistolAsset);
    }
    else
    {
        WeaponType = RecastSavedWeapon;
        EngageRange = RecastSavedEngageRange;
        // Reads WeaponType, so it has to follow the line that restores it.
        SetWeaponMeshByKind();
    }
    MuzzleFX->SetTemplate(WeaponType == ERBLWeapon::Sniper ? SniperMuzzleFX : WrittenMuzzleFX);
    // Unlike the reset, this also tests bUnarmed, so recasting a disarmed enemy does not put a gun
    // back in his hand.
    Weapon->SetHiddenInGame(!(WeaponType != ERBLWeapon::None && !bCloseCombat && !bUnarmed));
    if (!bRagdoll)
    {
        PlayAnim(GetPoseAnim(false), true, 0.f);
    }
    RefreshOverlay();
}

bool ARBLEnemy::CanTurncoat() const
{
    // Lets the role be taken back whatever the conditions below say by then.
    if (bTurncoat)
    {
        return true;
    }
    return !bBoss && !bCivilian && !bArmored && !bCloseCombat && !bVIP && WeaponType != ERBLWeapon::None;
}

void ARBLEnemy::SetTurncoat(bool bOn)
{
    bTurncoat = bOn;
    // The target was chosen for the old side, so it is dropped on both switching over and
    // switching back.
    CurrentTarget.Reset();
    RefreshOverlay();
}

// ---- animation ----

URBLBlendAnimInstance* ARBLEnemy::GetBlendInstance() const
{
    return Body ? dynamic_cast<URBLBlendAnimInstance*>(Body->GetAnimInstance()) : nullptr;
}

UAnimSequence* ARBLEnemy::GetCurrentAnim() const
{
    const URBLBlendAnimInstance* Anim = GetBlendInstance();
    return Anim ? Anim->Current : nullptr;
}

void ARBLEnemy::PlayAnim(UAnimSequence* Anim, bool bLoop, float BlendSeconds)
{
    // A null clip leaves the current one running, which lets callers pass an optional clip without
    // a test.
    if (!Anim)
    {
        return;
    }
    if (URBLBlendAnimInstance* Instance = GetBlendInstance())
    {
        Instance->PlaySequence(Anim, bLoop, BlendSeconds);
    }
}

void ARBLEnemy::PlayLoopAnim(UAnimSequence* Anim)
{
    // The ragdoll test is made here and not in PlayAnim, so direct callers of PlayAnim have to
    // make their own, as SetRecast does.
    if (Anim && !bRagdoll)
    {
        PlayAnim(Anim, true, 0.2f);
    }
}

void ARBLEnemy::PlayPoseLoop()
{
    const ARBLGameMode* GameMode = GetGameMode();
    // Alert needs the action to have started and an enemy who is not passive; before that he holds
    // his calm pose.
    PlayLoopAnim(GetPoseAnim(GameMode && GameMode->bActionStarted && !bPassive));
}

// Goes from the most specific state to the most general and takes the first whose clip exists.
// Seated beats the rest, then shield, hostage, freed, armed kit, plain gun and close combat. The
// result can still be null if the final fallbacks are missing, which PlayAnim tolerates.
UAnimSequence* ARBLEnemy::GetPoseAnim(bool bAlert) const
{
    if (bSeated && SitAnim)
    {
        return SitAnim;
    }
    if (ShieldState > 1 && ShieldHoldAnim)
    {
        return ShieldHoldAnim;
    }
    if (bHeldHostage && HostageHeldAnim)
    {
        return HostageHeldAnim;
    }
    if (FreedTime >= 0.f && HostageCowerAnim)
    {
        return HostageCowerAnim;
    }
    if (HasArmedKit())
    {
        if (UAnimSequence* Armed = GetArmedLoopAnim(bAlert ? 3 : 4))
        {
            return Armed;
        }
    }
    if (WeaponType != ERBLWeapon::None && !bUnarmed && !bCloseCombat)
    {
        // The pistol has one clip for both moods; other guns switch between aim and idle.
        UAnimSequence* Pose = WeaponType == ERBLWeapon::Pistol ? PistolAnim : (bAlert ? AimAnim : IdleAnim);
        if (Pose)
        {
            return Pose;
        }
    }
    if (bCloseCombat && bAlert && FightIdleAnim)
    {
        return FightIdleAnim;
    }
    if (StandAnim)
    {
        return StandAnim;
    }
    return GuardAnim ? GuardAnim : IdleAnim;
}

UAnimSequence* ARBLEnemy::GetMoveAnim(float Speed) const
{
    if (HasArmedKit())
    {
        // The limits are exclusive: 400 gives loop 0, 330 and 200 give 1, and 180 or the reset
        // speed of 135 gives 2. The unarmed choice below uses the same steps.
        if (UAnimSequence* Armed = GetArmedLoopAnim(Speed > 330.f ? 0 : (Speed > 180.f ? 1 : 2)))
        {
            return Armed;
        }
    }
    if (WeaponType == ERBLWeapon::None || bUnarmed || bCloseCombat)
    {
        UAnimSequence* Unarmed = Speed > 330.f   ? UnarmedRunAnim
                                 : Speed > 180.f ? (bCloseCombat ? UnarmedChargeAnim : UnarmedJogAnim)
                                                 : UnarmedWalkAnim;
        if (Unarmed)
        {
            return Unarmed;
        }
    }
    // Reached without an armed kit, or when the clips above are missing. There is a single limit
    // here, so at 200 a gunman walks where an unarmed enemy would jog.
    if (Speed > 250.f && JogAnim)
    {
        return JogAnim;
    }
    return WalkAnim ? WalkAnim : GetPoseAnim(false);
}
