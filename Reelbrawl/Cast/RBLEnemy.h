#pragma once

#include "Cast/RBLGrabMove.h"
#include "Cast/RBLGunSpec.h"
#include "Cast/RBLReactionMesh.h"
#include "Player/RBLWeapon.h"
#include "SceneFlow/RBLSceneActor.h"

#include "World/Name.h"
#include "World/WeakObjectPtr.h"

#include "Core/Quat.h"
#include "Core/RandomStream.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

#include <array>
#include <string>
#include <vector>

class ARBLGameMode;
class ARBLPlayerPawn;
class ARBLWeaponPickup;
class UAnimSequence;
class UCapsuleComponent;
class UMaterialInterface;
class UParticleSystem;
class UParticleSystemComponent;
class URBLBlendAnimInstance;
class USceneComponent;
class USkeletalMesh;
class USkeletalMeshComponent;
class UStaticMesh;
class UStaticMeshComponent;
class UTextRenderComponent;
struct FHitResult;

// One sphere of an enemy's touchable body, in world space.
struct FRBLBodySphere
{
    FVector Center = FVector::ZeroVector;
    double Radius = 0.0;
};

// Every person of the cast: gunmen (rifle, pistol, sniper), close-combat fighters, brawlers,
// bosses, armoured men, VIPs, bystanders, seated figures and hostage takers. One class serves them
// all; a handful of flags and the weapon kind set the role. The root is a capsule (radius 38, half
// height 92) standing on the floor; the body is the stand-in humanoid, animated by a blend instance
// and falling as a ragdoll. Every take starts with ResetToHome: alive, at home, full health, with
// his own random stream seeded again, so the same setup plays the same fight in every take.
//
// The class is split by concern: lifecycle and roles here (RBLEnemy.cpp), damage, death and
// knockdown (RBLEnemyDamage.cpp), behaviour and firearms (RBLEnemyBehaviour.cpp), hostage takers
// and the dodge roll (RBLEnemyHostage.cpp), the lead's holds and grab moves (RBLEnemyHolds.cpp),
// armed close combat (RBLEnemyMelee.cpp) and the brawlers' strikes (RBLEnemyBrawl.cpp). The pure rules and tables are
// in RBLEnemyRules.h. Times are the enemy's dilated seconds, so the scene's slow motion slows him too.
class ARBLEnemy : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;

    ARBLEnemy();

    static void DeclareProperties(UClass& Class);

    // The firing parameters of a weapon kind (the one gun table); kinds without a row and values
    // outside the enumeration get the default row.
    static FRBLGunSpec GetGunSpec(ERBLWeapon Kind);

    // ================= lifecycle and roles =================
    void BeginPlay() override;
    void Tick(float DeltaSeconds) override;
    // Back to the start of a take (every hold, fall and timer undone, the stream seeded again).
    void ResetToHome() override;
    void SetEditView(bool bOn) override;
    void SetSceneActive(bool bActive) override;
    bool GetOverlayTint(FLinearColor& OutColor) override;

    // Alive, in the scene and fighting: not out of the fight, a civilian, shut out or a turncoat.
    bool IsActiveHostile() const;

    // ================= the lead's hands on him =================
    // A whole body a hand may pick up: dead, in the scene, shown, not carried and not sliced.
    bool IsGrabbableBody() const;
    // A hand of the lead holds him (a carried body, a head lock or a wrist hold).
    bool IsHeldByHand() const { return HoldingHand.IsValid(); }
    // The body mesh's bone (the actor's location without a body).
    FVector GetBodyBoneLocation(FName Bone) const;
    // The boss bar's text from health (bosses only).
    void UpdateBossBar();
    bool CanBeRecast() const;
    // RECAST: a pistol and at most 1400 cm of engage range; off restores what it replaced.
    void SetRecast(bool bOn);
    bool CanTurncoat() const;
    // TURNCOAT: he fights the other enemies.
    void SetTurncoat(bool bOn);
    // The seed of his stream: RandomSeed, or from his object name when it is 0.
    int32_t GetStreamSeed() const;

    // ================= animation =================
    // Plays through the blend instance (with the fade), or as the mesh's only clip without one.
    // Nothing for null.
    void PlayAnim(UAnimSequence* Anim, bool bLoop, float BlendSeconds);
    // A loop with a 0.2 s fade, unless null or ragdolling.
    void PlayLoopAnim(UAnimSequence* Anim);
    // The pose loop now: his alert pose once the action started and he is not passive.
    void PlayPoseLoop();
    // The pose loop for his state (seated, shield, hostage, weapon...).
    UAnimSequence* GetPoseAnim(bool bAlert) const;
    // The locomotion loop for a speed (cm/s).
    UAnimSequence* GetMoveAnim(float Speed) const;
    // The clip the blend instance plays now; null without one.
    UAnimSequence* GetCurrentAnim() const;
    URBLBlendAnimInstance* GetBlendInstance() const;

    // ================= damage, death and knockdown =================
    // A round's hit (Direction the unit flight direction; Shooter the enemy who fired it, null for
    // the lead's rounds). False only for a dead body that is neither carried nor a ragdoll.
    bool TakeBulletHit(int32_t Damage, const FHitResult& Hit, const FVector& Direction, ARBLEnemy* Shooter);
    // A held or thrown melee weapon at Point; false when cut from the scene or when it did nothing
    // (a katana through a body that is already in two, or one that would not cut).
    bool TakeMeleeHit(ERBLWeapon Kind, const FVector& Point, const FVector& Velocity, const FVector& BladeAxis);
    // A fist (Bone from the fist sweep) or a blunt weapon (bHeavy for the bat, Bone none).
    bool TakePunch(const FVector& Point, const FVector& Velocity, bool bHeavy, FName Bone);
    // A katana stroke through the body along the cut plane, living or dead, carried or lying: it
    // cuts the body in two (or kills a living man it cannot cut). False when cut from the scene,
    // already in two, or dead and the cut did not take.
    bool TakeBladeCut(const FVector& Point, const FVector& PlaneNormal, const FVector& Velocity);
    // A taser hit; false when refused.
    bool Tase();
    // A blast at Origin with the caller's strength factor.
    void ApplyBlast(const FVector& Origin, float Factor);
    // A flung body knocks him over.
    void PushBody(const FVector& Direction);
    // Death: the ragdoll falls with the impulses of the cause; the game mode hears of it.
    void Die(const FVector& Direction, float Strength, FName Bone, bool bWeaponToLead, float Lift,
             bool bReportBystander);

    // ---- queries ----
    // The bone of the hit-bone list nearest to Point (spine_03 without bones).
    FName FindNearestBone(const FVector& Point) const;
    // The fist sweep against the body's bone capsules; true with the nearest hit.
    bool TraceBodySegments(const FVector& Start, const FVector& End, float Radius, FVector& OutPoint, FName& OutBone,
                           float& OutDistanceSquared) const;
    // The pelvis while ragdolling, else the root's location (zero without a root).
    FVector GetPelvisLocation() const;
    // The body still moves: the wind-down of a take waits for it.
    bool IsBodyMoving() const;
    // A hostage freed less than 1.6 s ago.
    bool IsJustFreed() const;
    // The head bone moved 7 cm further along the neck-to-head line.
    FVector GetHeadPoint() const;
    // Doubled over: alive, stunned while recovering, not held and in no grab move.
    bool IsDoubledOver() const;

    // ---- steps of damage ----
    bool TakeArmoredHit(int32_t Damage, const FVector& Direction, FName Bone);
    // True when it killed him.
    bool TakeBossDamage(int32_t Damage, const FVector& Direction, FName Bone);
    void QueueReturnFire();
    void FlingWeapon(bool bTowardLead, const FVector& Velocity);
    // He lets his weapon fall as a loose item (his DropPickup); null when unarmed.
    ARBLWeaponPickup* DropWeapon(const FVector& Velocity);
    void StartRagdoll();
    void StopRagdoll();
    bool TryKnockdown(const FVector& Direction, FName Bone);
    void UpdateKnockdown(float DeltaSeconds);
    void GetUp();
    void ResolveGrabMove();
    void StartHeadSnap(const FVector& Direction);
    void StartHeadTilt();
    void UpdateHeadTurn(float DeltaSeconds);
    void StopHeadTurn();

    // ================= behaviour and firearms =================
    void FireAimedShot(const FVector& Target);
    void FireReturnShot();
    void UpdateScopeGlint();
    // Starts a walk to Point (at his height) at Speed.
    void MoveTo(const FVector& Point, float Speed);
    // The practice button's charge at the lead: a walk at 135.
    void ChargeTo(const FVector& Point);
    // The point the run bot aims at.
    FVector GetHeadTarget() const;

    // ================= hostage takers and the dodge roll =================
    void UpdateHumanShield(float DeltaSeconds);
    // True when the frame is used up.
    bool UpdateShieldTaking(float DeltaSeconds);
    void UpdateHostage(float DeltaSeconds);
    bool TryTakeHumanShield();
    // DeltaSeconds -1 places the hostage at once.
    void PlaceHostage(float DeltaSeconds);
    void EndHumanShield();
    void FreeHostage(const FVector& Away);
    // 0 standing (38, 92), 1 held (22, 82), 2 cowering (38, 75): radius and half height.
    void SetCapsulePose(int32_t Pose);
    void ResetShieldState();
    bool TryDodgeRoll();
    bool FindRollTarget(float Side, FVector& OutPoint);
    void UpdateDodgeRoll(float DeltaSeconds);

    // ================= holds and grab moves (RBLEnemyHolds.cpp) =================
    // The move a hand point offers within Radius and the point it is taken at; None when none.
    ERBLGrabMove FindGrabMoveAt(const FVector& HandPoint, float Radius, FVector& OutPoint) const;
    // Where a move works on him, on his left (bLeft) or right side.
    FVector GetGrabMoveBoneLocation(ERBLGrabMove Move, bool bLeft) const;
    // The touchable shape of his body now: the first ten spheres are the torso's.
    void BuildBodySpheres(std::vector<FRBLBodySphere>& OutSpheres) const;
    // The least distance from Point to the surface of a body sphere (negative inside); the largest
    // float without spheres.
    float DistanceToBody(const FVector& Point) const;
    // The first or second bone the lead's hands hold during his grab move; none without one.
    FName GetGrappleBone(bool bSecond) const;
    // His katana or bat for an armed fighter, else the centre of his gun's bounds.
    FVector GetWeaponLocation() const;
    // Where the holding hand belongs on him now; the identity when no bone is held.
    FTransform GetGripTransform() const;
    // A hand picks up his dead body; false with nothing done when refused.
    bool GrabBody(USceneComponent* Grip);
    // A head lock: the hand holds him alive.
    void GrabBy(USceneComponent* Grip);
    // A wrist lock by his left (bSide) or right wrist with the lead's hand 0 or 1: held as a shield
    // that a sideways push of the hand throws.
    void TakeAsShield(USceneComponent* Grip, bool bSide, int32_t Hand);
    // The hand lets go: a carried body drops, a living one is thrown along Velocity and dies.
    void ReleaseFromGrip(const FVector& Velocity);
    // A takedown begins: FromLead the flat direction from the lead to him, HandDirection the hand's.
    void StartGrabMove(ERBLGrabMove Move, const FVector& FromLead, const FVector& HandDirection, bool bLeftSide);
    // The lead takes his gun: the pickup (null when he had nothing to give); he kneels, out of the fight.
    ARBLWeaponPickup* Disarm();
    // Where a dropped katana or bat starts.
    FTransform GetMeleeDropTransform() const;
    // The hold mechanics: the ragdoll follows the holding hand.
    void StartBeingHeld(USceneComponent* Hand);
    void UpdateHold();
    void ClearHold();
    // P, or the point 100 cm from the lead's head toward it.
    FVector ClampToLeadReach(const FVector& P) const;
    // The held body's grip location moved so that no body sphere takes in the lead's head.
    FVector KeepBodyOutOfHead(const FVector& Location, const FQuat& Rotation) const;

    // ================= close combat (RBLEnemyMelee.cpp, RBLEnemyBrawl.cpp) =================
    // 0 katana, 1 bat for a close-combat fighter still armed with one; -1 otherwise.
    int32_t GetMeleeWeaponIndex() const;
    // Shows or hides his katana or bat, places it in his hand and works out his blade's ends now.
    void UpdateMeleeWeapon();
    // The lead's katana segment of this frame meets his blade; he parries (and plays the clash).
    bool TryParry(const FVector& BladeStart, const FVector& BladeEnd, ARBLPlayerPawn* Lead);
    float GetMeleeStartDistance() const;
    UAnimSequence* GetGuardAnim() const;
    // The armed move clips are left out ("RBLClassicMelee", read when he is built).
    bool IsClassicMelee() const;
    // The free share (0..1) of a step by Delta; MoveStep takes that share, true when all of it.
    float SweepStep(const FVector& Delta, FHitResult& OutHit) const;
    bool MoveStep(const FVector& Delta, FHitResult* OutHit);
    // A step toward the lead that walks round what blocks it: the free share of Delta is taken and
    // the rest goes along the obstacle's face toward its nearer end (RBLSteerAround), or toward the
    // side he went round last (for a second after his way was last blocked).
    void StepAround(const FVector& Delta, float DeltaSeconds);
    bool CanMoveLunge(const FVector& Direction, float Distance) const;
    bool CanStrikeLunge(const FVector& Direction, float Distance) const;
    // The lead's fist swept from From to To meets the limb of a blockable strike of his.
    bool TryBlockPunch(const FVector& From, const FVector& To, float Radius, int32_t Hand);
    void StartBlockedStrike(const FVector& Point);
    void EndBlockedStrike();
    bool IsStrikeBlockable() const;
    // The limb and striking bone of his strike (lowerarm_r and hand_r without one).
    void GetStrikeBones(FName& OutLimb, FName& OutStrike) const;
    float GetStrikeStartDistance() const;

    // ================= components =================
    UCapsuleComponent* Capsule = nullptr;
    URBLReactionMesh* Body = nullptr;
    USkeletalMeshComponent* Weapon = nullptr;
    UStaticMeshComponent* MeleeWeapon = nullptr;
    UParticleSystemComponent* MuzzleFX = nullptr;
    UStaticMeshComponent* ScopeGlint = nullptr;
    UTextRenderComponent* BossBar = nullptr;

    // ================= editable properties =================
    int32_t MaxHealth = 2;
    bool bArmored = false; // 10 health whatever MaxHealth says
    ERBLWeapon WeaponType = ERBLWeapon::Rifle;
    bool bVIP = false;
    bool bCivilian = false;
    bool bBoss = false;
    bool bSeated = false;
    std::vector<FVector> BossSpots; // offsets from home he runs to as his phases rise
    float EnterAfter = -1.f;        // s after the action starts; negative: present from the start
    FVector EnterFrom = FVector::ZeroVector;
    int32_t EnterOnBossPhase = 0;
    int32_t EntranceIndex = -1;
    int32_t RandomSeed = 0; // 0: from his object name
    FVector PatrolOffset = FVector::ZeroVector;
    float PatrolSpeed = 90.f; // cm/s
    bool bPassive = false;
    bool bCloseCombat = false;
    bool bFacesPlayerWhenCold = false;
    float FirstShotDelay = 0.6f; // s
    FVector StuntFall = FVector::ZeroVector;
    float BurstInterval = 1.4f; // s
    int32_t ShotsPerBurst = 1;
    float ShotInterval = 0.12f;     // s
    float ProjectileSpeed = 1500.f; // cm/s
    float AimErrorDegrees = 1.6f;
    float EngageRange = 2600.f; // cm, horizontal
    // cm: the floor under his home; entrance paths keep his height above it (not reflected).
    float FloorHeight = 0.f;
    int32_t BulletDamage = 1;
    FTransform WeaponOffset = FTransform(FRotator(0.0, 90.0, 0.0), FVector(-9.0, 3.0, 2.0));

    // ================= assets (looked up once per process) =================
    UAnimSequence* IdleAnim = nullptr;
    UAnimSequence* AimAnim = nullptr;
    UAnimSequence* PistolAnim = nullptr;
    std::vector<UAnimSequence*> HitAnims; // only those that load
    USkeletalMesh* RifleAsset = nullptr;
    USkeletalMesh* PistolAsset = nullptr;
    USkeletalMesh* SniperAsset = nullptr;
    UParticleSystem* SniperMuzzleFX = nullptr;
    UParticleSystem* WrittenMuzzleFX = nullptr;
    TWeakObjectPtr<ARBLWeaponPickup> DropPickup; // given by the game mode at scene start
    UAnimSequence* KneelAnim = nullptr;
    std::array<UAnimSequence*, 10> MoveAnims{}; // by ERBLGrabMove
    UAnimSequence* HeadLockAnim = nullptr;
    std::array<UAnimSequence*, 2> ArmBarAnims{}; // right, left
    UAnimSequence* GuardAnim = nullptr;
    UAnimSequence* StandAnim = nullptr;
    UMaterialInterface* FleshMaterial = nullptr;
    UAnimSequence* WalkAnim = nullptr;
    UAnimSequence* DoubleOverAnim = nullptr;
    UAnimSequence* PellixBodyHitAnim = nullptr;
    std::array<UAnimSequence*, 2> HoldArmAnims{};
    UAnimSequence* JogAnim = nullptr;
    UAnimSequence* SitAnim = nullptr;
    UAnimSequence* PunchAttackAnim = nullptr;
    UAnimSequence* SwordAttackAnim = nullptr;
    UAnimSequence* UnarmedRunAnim = nullptr;
    UAnimSequence* UnarmedChargeAnim = nullptr;
    UAnimSequence* UnarmedJogAnim = nullptr;
    UAnimSequence* UnarmedWalkAnim = nullptr;
    UAnimSequence* FightIdleAnim = nullptr;
    std::array<UAnimSequence*, 6> StrikeAnims{};
    std::array<UAnimSequence*, 2> BlockedAnims{};
    std::array<UAnimSequence*, 10> ArmedLoopAnims{};  // katana run, charge, walk, guard, stand; then the bat's
    std::array<UAnimSequence*, 8> ArmedStrikeAnims{}; // four moves per weapon (the bat's fourth empty)
    std::array<UStaticMesh*, 2> ArmsMeshes{};         // katana, bat
    std::array<UAnimSequence*, 2> RollAnims{};        // left, right
    std::array<UAnimSequence*, 2> GetUpAnims{};       // from the back, from the front
    UMaterialInterface* CivilianSuit = nullptr;
    UAnimSequence* ShieldHoldAnim = nullptr;
    UAnimSequence* ShieldGrabAnim = nullptr;
    UAnimSequence* HostageHeldAnim = nullptr;
    UAnimSequence* HostageSeizedAnim = nullptr;
    UAnimSequence* HostageFreedAnim = nullptr;
    UAnimSequence* HostageCowerAnim = nullptr;

    // ================= runtime state =================
    bool bAlive = true;
    bool bCarried = false;
    bool bEngaged = false;
    bool bRagdoll = false;
    bool bUnarmed = false;
    int32_t Health = 2;
    int32_t ShotsLeftInBurst = 1;
    float FireTimer = 0.f; // s to the next aimed shot; negative: shots owed
    float StaggerTime = 0.f;
    int32_t ReturnShotsQueued = 0;
    float ReturnShotTimer = 0.f;
    float TwitchTime = 0.f;
    float TwitchTimer = 0.f;
    FRandomStream Random;
    bool bWaitingToEnter = false;
    float EnterClock = 0.f;
    float PatrolClock = 0.f;
    int32_t CurrentEntrance = -1;
    float EntranceDelay = -1.f;
    bool bEntrancePulsed = false;
    bool bShutOut = false;
    bool bMoving = false;
    FVector MoveTarget = FVector::ZeroVector;
    float MoveSpeed = 135.f;
    std::vector<FVector> MovePath; // front first
    bool bFollowingPath = false;
    int32_t BossPhase = 0;
    FName LimpBone;
    float RecoverTime = 0.f;
    bool bStunned = false;
    bool bSliced = false;
    ERBLGrabMove CurrentGrabMove = ERBLGrabMove::None;
    float GrabMoveTime = 0.f;
    FVector GrabMoveAway = FVector::ZeroVector;
    FVector GrabMoveMotion = FVector::ZeroVector;
    float GrabMoveYaw = 0.f;
    bool bGrabMoveLeft = false;
    bool bGrabMoveEffectDone = false;
    TWeakObjectPtr<USceneComponent> HoldingHand;
    FName GripBone;
    bool bHeldAsShield = false;
    bool bShieldThrown = false;
    bool bOutOfFight = false;
    float BodyImpactTime = 0.f;
    FVector BodyImpactDirection = FVector::ZeroVector;
    TWeakObjectPtr<ARBLEnemy> CurrentTarget;
    bool bRecast = false;
    ERBLWeapon RecastSavedWeapon = ERBLWeapon::Rifle;
    float RecastSavedEngageRange = 2600.f;
    bool bTurncoat = false;
    // knockdown and head turn
    float KnockdownTime = -1.f; // -1 standing; from 0 seconds down
    float GetUpTime = 0.f;
    FVector KnockdownLocation = FVector::ZeroVector;
    bool bHeadTurnActive = false;
    FQuat HeadTurnRotation = FQuat::Identity;
    float HeadTurnTime = 0.f;
    // human shields (taker) and hostages (bystander)
    int32_t ShieldState = 0; // 0 none, 1 going for him, 2 seizing, 3 holding
    float ShieldStateTime = 0.f;
    float ShieldCheckTimer = 0.f;
    bool bShieldDone = false;
    TWeakObjectPtr<ARBLEnemy> ShieldHostage;
    TWeakObjectPtr<ARBLEnemy> HostageTaker;
    bool bHeldHostage = false;
    float FreedTime = -1.f;
    FVector FreedWay = FVector::ZeroVector;
    float FreedDistance = 0.f;
    int32_t CapsulePose = 0;
    // the dodge roll
    float RollTime = -1.f;
    float RollDuration = 0.f;
    FVector RollFrom = FVector::ZeroVector;
    FVector RollTo = FVector::ZeroVector;
    bool bRollDecided = false;
    // close combat and unarmed fighting (reset here; driven by the melee steps)
    bool bClassicMelee = false;
    float MeleeClock = -0.8f; // >= 0 s into the move; < 0 the pause left
    bool bStrikeResolved = false;
    int32_t MeleeMoveIndex = -1;
    int32_t MeleeMoveCount = 0;
    FVector BladeBase = FVector::ZeroVector;
    FVector BladeTip = FVector::ZeroVector;
    FVector PrevBladeBase = FVector::ZeroVector;
    FVector PrevBladeTip = FVector::ZeroVector;
    bool bPrevBladeValid = false;
    int32_t SteerSide = 0; // the side of his way he goes round things by: 1 right, -1 left, 0 none
    float SteerHold = 0.f; // s left before SteerSide is forgotten
    int32_t StrikeIndex = -1;
    int32_t StrikeCount = 0;
    FVector PrevLimbLocation = FVector::ZeroVector;
    FVector PrevStrikeLocation = FVector::ZeroVector;
    bool bPrevStrikeValid = false;
    float BlockedTime = -1.f;
    bool bBlockedKick = false;
    bool bRecoilStarted = false;
    FVector RecoilDirection = FVector::ZeroVector;
    FVector RecoilOffset = FVector::ZeroVector;
    // holds
    FQuat GripRotation = FQuat::Identity;
    FVector GripOffset = FVector::ZeroVector;
    FName ShieldGripBone;
    FVector ShieldThrowDir = FVector::ZeroVector;
    FVector ShieldHandStart = FVector::ZeroVector;
    FVector ShieldHeadStart = FVector::ZeroVector;
    double ShieldTakenTime = 0.0;

private:
    ARBLGameMode* GetGameMode() const;
    // A live phase: Action or Practice, or a take played back.
    bool IsLivePhase(const ARBLGameMode& GameMode) const;
    void SetWeaponMeshByKind();
    void SeedStream();
    // The entry steps while he waits off stage.
    void TickEntering(ARBLGameMode& GameMode, float DeltaSeconds);
    void StepWalk(ARBLGameMode& GameMode, float DeltaSeconds);
    void StepPatrol(float DeltaSeconds);
    // The target point this frame; false when a turncoat has nobody to fight.
    bool ChooseTarget(ARBLGameMode& GameMode, FVector& OutPoint);
    void TurnToward(const FRotator& Target, float DegreesPerSecond, float DeltaSeconds);
    void FireShot(const FVector& Direction);
    // The close-combat frame: keep the reach, step in or back, start, run and end moves.
    void TickCloseCombat(float DeltaSeconds);
    void UpdateArmedStrike(float DeltaSeconds, ARBLPlayerPawn* Lead, float Distance, const FVector& Direction);
    void UpdateUnarmedStrike(float DeltaSeconds, ARBLPlayerPawn* Lead, float Distance, const FVector& Direction);
    // The fixed-timing punch or swing without move clips.
    void UpdateClassicStrike(ARBLPlayerPawn* Lead, float Distance, const FVector& Direction, float Reach);
    void UpdateBlockedRecoil(float DeltaSeconds);
    void LoadArmedAnims();
    // One lunge step of a move or strike (d is shortened when the whole step was free).
    void StepLunge(float DeltaSeconds, float LungeStart, float HitTime, float StrikeDistance, float& Distance,
                   const FVector& Direction);
    void PickStrike(float Distance);
    void PickMeleeMove(float Distance);
    void LoadBlockClips();
    UAnimSequence* GetArmedLoopAnim(int32_t Index) const;
    bool HasArmedKit() const;
    // One impulse through the time subsystem (skipped without one).
    void AddBodyImpulse(const FVector& Impulse, FName Bone);
};
