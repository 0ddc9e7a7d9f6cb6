/*
 * Turns combat events into feedback: time stops, rumble, messages, screenshots, take events and
 * sounds. FinishConstruction has to run first, because it fills sound and particle pointers that
 * the Play methods use, while block sounds load on the first call to PickBlockSound. The Notify
 * methods reach time and rumble through StopTime and RumbleBoth, which do nothing without a time
 * subsystem or a player pawn. Sounds with a place in the world go through
 * RBLPlaySoundAtLocationRecorded; menu and weapon pick-up sounds play in 2D. Counters such as
 * BlockSoundCount and BladeSoundIndex persist between calls so that successive sounds vary.
 */
#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Cast/RBLDojoTrainer.h"
#include "Cast/RBLEnemy.h"
#include "Cast/RBLReactionMesh.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponTables.h"
#include "Runs/RBLGameOptions.h"
#include "SetPieces/RBLProp.h"
#include "Takes/RBLRecordedSound.h"
#include "Takes/RBLTakeEvent.h"

#include "Audio/AudioStatics.h"
#include "Audio/SoundBase.h"

#include "Render/ParticleSystem.h"
#include "Render/ParticleSystemComponent.h"

#include "World/AssetRegistry.h"
#include "World/SkeletalMeshComponent.h"
#include "World/StaticMeshComponent.h"

#include "Core/StringUtil.h"

namespace
{
const FColor Amber(255, 176, 32, 255);

// A kill gets the longest stop, the lowest time scale and the strongest rumble of the events here.
// NotifyEnemyHit, by comparison, uses 0.05 seconds at 0.08 with a rumble of 0.5.
constexpr float KillHitStopSeconds = 0.16f;
constexpr float KillHitStopScale = 0.02f;
constexpr float KillRumble = 1.f;
constexpr float KillRumbleSeconds = 0.14f;

// The position in this list is the bank number, so its order must match the numbers callers pass,
// such as the 2 in PlayEnemyGrunt. The names also become part of the asset paths.
constexpr const char* BlockBankNames[3] = {"BlockPunch", "BlockKick", "BlockGrunt"};
constexpr int32_t BlockVariants = 3;

void StopTime(const UObject* Context, float Seconds, float MaxScale)
{
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(Context))
    {
        Time->HitStop(Seconds, MaxScale);
    }
}

void RumbleBoth(const UObject* Context, float Amplitude, float Seconds)
{
    if (ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(Context))
    {
        Pawn->Rumble(Amplitude, Seconds, true);
    }
}

// The second part of the constructor's assets, each looked up once per process in this order.
struct FFeedbackAssets
{
    // Yields null when nothing is found at the path, which is why PlayWeaponShot tests the shotgun
    // and sniper sounds before using them.
    template <class T> static T* Find(const char* Path) { return ConstructorHelpers::FObjectFinder<T>(Path).Object; }

    // Member initialisers run in declaration order, so moving a member also moves its lookup.
    std::array<USoundBase*, 4> SliceSounds = {
        Find<USoundBase>("/Game/VR_Swords/Audio/SoundWaves/SW_Slice01.SW_Slice01"),
        Find<USoundBase>("/Game/VR_Swords/Audio/SoundWaves/SW_Slice02.SW_Slice02"),
        Find<USoundBase>("/Game/VR_Swords/Audio/SoundWaves/SW_Slice03.SW_Slice03"),
        Find<USoundBase>("/Game/VR_Swords/Audio/SoundWaves/SW_Slice04.SW_Slice04"),
    };
    // PlaySwooshAt takes its index modulo 3, so this length and that number must change together.
    std::array<USoundBase*, 3> SwooshSounds = {
        Find<USoundBase>("/Game/VR_Swords/Audio/SoundWaves/SW_Swoosh01.SW_Swoosh01"),
        Find<USoundBase>("/Game/VR_Swords/Audio/SoundWaves/SW_Swoosh03.SW_Swoosh03"),
        Find<USoundBase>("/Game/VR_Swords/Audio/SoundWaves/SW_Swoosh05.SW_Swoosh05"),
    };
    USoundBase* BladeHitSound =
        Find<USoundBase>("/Game/VR_Swords/Audio/SoundWaves/SW_SwordHitHard01.SW_SwordHitHard01");
    USoundBase* BatHitSound = Find<USoundBase>("/Game/VR_Swords/Audio/SoundWaves/SW_AxeHitHard02.SW_AxeHitHard02");
    USoundBase* GlassSound = Find<USoundBase>("/Game/RBL/Audio/SW_RBL_BreakGlass.SW_RBL_BreakGlass");
    UParticleSystem* GlassFX = Find<UParticleSystem>(
        "/Game/Realistic_Starter_VFX_Pack_Vol2/Particles/Destruction/P_Destruction_Glass.P_Destruction_Glass");
    USoundBase* ShotgunShot =
        Find<USoundBase>("/Game/MilitaryWeapDark/Sound/Shotgun/ShotgunB_Fire_Cue.ShotgunB_Fire_Cue");
    USoundBase* SniperShot =
        Find<USoundBase>("/Game/MilitaryWeapDark/Sound/SniperRifle/SniperRifleB_Fire_Cue.SniperRifleB_Fire_Cue");
    USoundBase* LauncherShot = Find<USoundBase>(
        "/Game/MilitaryWeapDark/Sound/RocketLauncher/RocketLauncherB_Fire_Cue.RocketLauncherB_Fire_Cue");
    UParticleSystem* PostExplosionFX = Find<UParticleSystem>(
        "/Game/Realistic_Starter_VFX_Pack_Vol2/Particles/Explosion/P_Explosion_Big_A.P_Explosion_Big_A");
    UParticleSystem* PostSparksFX =
        Find<UParticleSystem>("/Game/Realistic_Starter_VFX_Pack_Vol2/Particles/Sparks/P_Sparks_B.P_Sparks_B");
    UParticleSystem* PostDustFX = Find<UParticleSystem>(
        "/Game/Realistic_Starter_VFX_Pack_Vol2/Particles/Destruction/P_Destruction_Concrete.P_Destruction_Concrete");
    USoundBase* PostClapSound = Find<USoundBase>("/Game/RBL/Audio/SW_RBL_Clap.SW_RBL_Clap");
    USoundBase* PostBoomSound = Find<USoundBase>("/Game/RBL/Audio/SW_RBL_Explosion.SW_RBL_Explosion");
};
} // namespace

// Copies the shared asset set into this object. A new asset needs both a member in FFeedbackAssets
// and a line here.
void ARBLGameMode::FinishConstruction()
{
    // A function-local static is built on the first call and reused, so later game modes only copy
    // pointers. Unreal allows FObjectFinder only while an object's constructor is running, so that
    // first call has to come from there.
    static const FFeedbackAssets Assets;
    SliceSounds = Assets.SliceSounds;
    SwooshSounds = Assets.SwooshSounds;
    BladeHitSound = Assets.BladeHitSound;
    BatHitSound = Assets.BatHitSound;
    GlassSound = Assets.GlassSound;
    GlassFX = Assets.GlassFX;
    ShotgunShot = Assets.ShotgunShot;
    SniperShot = Assets.SniperShot;
    LauncherShot = Assets.LauncherShot;
    PostExplosionFX = Assets.PostExplosionFX;
    PostSparksFX = Assets.PostSparksFX;
    PostDustFX = Assets.PostDustFX;
    PostClapSound = Assets.PostClapSound;
    PostBoomSound = Assets.PostBoomSound;
}

// Records that the action has begun, but only in the Action or Practice phase or during playback;
// otherwise nothing changes. The phase is returned either way.
uint8_t ARBLGameMode::NotifyActionStarted()
{
    if (Phase == ERBLPhase::Action || Phase == ERBLPhase::Practice || bPlaybackOn)
    {
        bActionStarted = true;
    }
    return static_cast<uint8_t>(Phase);
}

void ARBLGameMode::NotifyEnemyHit(ARBLEnemy* Enemy)
{
    (void)Enemy;
    StopTime(this, 0.05f, 0.08f);
    RumbleBoth(this, 0.5f, 0.05f);
}

void ARBLGameMode::NotifyArmorHit(ARBLEnemy* Enemy)
{
    (void)Enemy;
    ShowMessage("ARMOR HIT - keep firing", 0.65f, Amber);
}

void ARBLGameMode::NotifyBodyShot(ARBLEnemy* Enemy)
{
    (void)Enemy;
    RumbleBoth(this, 0.35f, 0.04f);
}

// Counts the kill and gives the stop and rumble even when Enemy is null; only the take event needs
// the enemy.
void ARBLGameMode::NotifyEnemyKilled(ARBLEnemy* Enemy)
{
    ++Kills;
    if (Enemy)
    {
        const FVector Lead = GetLeadTargetPoint();
        // Runs from the lead's target point to the enemy with height dropped, so the logged
        // direction is level. An enemy 300 away along X and 400 along Y gives Length 500 and
        // direction (0.6, 0.8, 0).
        const FVector Flat(Enemy->GetActorLocation().X - Lead.X, Enemy->GetActorLocation().Y - Lead.Y, 0.0);
        const double Length = Flat.Size2D();
        // An enemy almost exactly above or below that point has no usable heading, so a zero
        // vector is logged instead of dividing by nearly zero.
        const FVector Direction = Length < 0.0001 ? FVector::ZeroVector : Flat / Length;
        LogTakeEvent(static_cast<uint8_t>(ERBLTakeEventKind::Kill), Enemy, Direction, FVector::ZeroVector, 0);
    }
    StopTime(this, KillHitStopSeconds, KillHitStopScale);
    RumbleBoth(this, KillRumble, KillRumbleSeconds);
}

void ARBLGameMode::NotifyPlayerHit(AActor* Instigator)
{
    (void)Instigator;
    // The flag limits the screenshot to one request, while the time stop below happens on every
    // hit.
    if (!bPlayerHitShotQueued)
    {
        bPlayerHitShotQueued = true;
        PendingScreenshot = "07_PlayerHit";
        ScreenshotDelay = 0.3f;
    }
    StopTime(this, 0.12f, 0.05f);
}

void ARBLGameMode::NotifyPropBroken(AActor* Prop)
{
    StopTime(this, 0.09f, 0.06f);
    RumbleBoth(this, 0.8f, 0.1f);

    // A broken stair piece knocks off whoever stands on or beside it.
    const ARBLProp* Piece = Cast<ARBLProp>(Prop);
    // The reach test below is built from the mesh bounds, so a piece without a mesh is left out. A
    // null Prop or another actor type makes the cast null and skips the whole block.
    if (Piece && Piece->ActorHasTag("RBL_Stairs") && Piece->Mesh)
    {
        const FBoxSphereBounds Bounds = Piece->Mesh->GetBounds();
        const FVector O = Bounds.Origin;
        const FVector E = Bounds.BoxExtent;
        for (const TWeakObjectPtr<ARBLEnemy>& Weak : Enemies)
        {
            ARBLEnemy* Enemy = Weak.Get();
            // Get returns null for a destroyed enemy, so that test must come before the flags are
            // read.
            if (!Enemy || !Enemy->bAlive || Enemy->bCut || Enemy->bWaitingToEnter)
            {
                continue;
            }
            const FVector L = Enemy->GetActorLocation();
            // The reach is the bounds widened by 30 on each side, from the underside to 220 above
            // the top. With origin (0, 0, 50) and extent (100, 60, 50), an enemy is caught for X
            // within 130, Y within 90 and Z between 0 and 320, limits excluded.
            if (L.X > O.X - E.X - 30.0 && L.X < O.X + E.X + 30.0 && L.Y > O.Y - E.Y - 30.0 && L.Y < O.Y + E.Y + 30.0 &&
                L.Z > O.Z - E.Z && L.Z < O.Z + E.Z + 220.0)
            {
                // The blast point lies 60 behind the enemy, so it depends on which way they face
                // and not on where the stair piece is.
                Enemy->ApplyBlast(L - Enemy->GetActorForwardVector() * 60.0, 0.25f);
            }
        }
    }

    if (bAutoPlay && !bPropBreakShotQueued)
    {
        bPropBreakShotQueued = true;
        PendingScreenshot = "08_PropBreak";
        ScreenshotDelay = 0.35f;
    }
}

void ARBLGameMode::NotifyTrainerStrike(int32_t StrikeKind, ARBLEnemy* Enemy)
{
    if (ARBLDojoTrainer* Trainer = DojoTrainer.Get())
    {
        Trainer->OnStrike(StrikeKind, Enemy);
    }
}

// The slot is Bank * 3 + Variant, so bank 1 with variant 2 fills slot 5 from SW_RBL_BlockKick_2. A
// missing package leaves a null slot, which PickBlockSound steps over.
void ARBLGameMode::LoadBlockSounds()
{
    // Set whatever the outcome, so missing packages are not searched for again with each sound.
    bBlockSoundsLoaded = true;
    for (int32_t Bank = 0; Bank < 3; ++Bank)
    {
        for (int32_t Variant = 0; Variant < BlockVariants; ++Variant)
        {
            const std::string Name = FStringUtil::Printf("SW_RBL_%s_%d", BlockBankNames[Bank], Variant);
            const std::string Package = "/Game/RBL/Audio/" + Name;
            BlockSounds[Bank * BlockVariants + Variant] = FPackageName::DoesPackageExist(Package)
                                                              ? LoadObject<USoundBase>(nullptr, Package + "." + Name)
                                                              : nullptr;
        }
    }
}

// Picks a sound from the bank, avoiding the variant used last where it can. Returns null for a
// bank outside 0 to 2 or one with nothing loaded, and the callers then skip the sound.
USoundBase* ARBLGameMode::PickBlockSound(int32_t Bank)
{
    if (!bBlockSoundsLoaded)
    {
        LoadBlockSounds();
    }
    if (Bank < 0 || Bank >= 3)
    {
        return nullptr;
    }
    const int32_t Last = LastBlockSound[Bank];
    // The parity of BlockSoundCount decides which of the other two variants is tried first. If
    // Last is 2, a count of 5 makes Start 4, which wraps to variant 1; a count of 6 makes it 3,
    // which wraps to variant 0.
    const int32_t Start = Last < 0 ? 0 : Last + 1 + BlockSoundCount % 2;
    // The first pass refuses the last variant and the second accepts it, so a bank with a single
    // loaded sound can still play.
    for (int32_t Pass = 0; Pass < 2; ++Pass)
    {
        for (int32_t Step = 0; Step < BlockVariants; ++Step)
        {
            const int32_t Index = (Start + Step) % BlockVariants;
            USoundBase* Sound = BlockSounds[Bank * BlockVariants + Index];
            if (Sound && (Pass == 1 || Index != Last))
            {
                // Stored per bank, so choosing a punch leaves the memory of the last kick intact.
                LastBlockSound[Bank] = Index;
                return Sound;
            }
        }
    }
    return nullptr;
}

void ARBLGameMode::PlayBlockSound(ARBLEnemy* Enemy, const FVector& Location, uint8_t Bank)
{
    (void)Enemy;
    // Raised before the pick, because the count steers both the variant and the pitch.
    ++BlockSoundCount;
    if (USoundBase* Sound = PickBlockSound(Bank))
    {
        // Three pitch steps of 0.04 sit on a base of 1 for bank 0 and 0.86 for the others. At
        // count 5, bank 0 plays at 1.08 and bank 1 at 0.94.
        const float Pitch = static_cast<float>(BlockSoundCount % 3) * 0.04f + (Bank == 0 ? 1.f : 0.86f);
        RBLPlaySoundAtLocationRecorded(this, Sound, Location, 1.f, Pitch);
    }
    StopTime(this, 0.1f, 0.05f);
}

// Leaves BlockSoundCount alone, so grunts with no block between them keep the same parity and go
// round the loaded variants in one direction.
void ARBLGameMode::PlayEnemyGrunt(ARBLEnemy* Enemy)
{
    if (!Enemy)
    {
        return;
    }
    USoundBase* Sound = PickBlockSound(2);
    if (!Sound)
    {
        return;
    }
    const FVector At = Enemy->Body ? Enemy->Body->GetSocketLocation("head") : Enemy->GetActorLocation();
    RBLPlaySoundAtLocationRecorded(this, Sound, At, 0.9f, RBLSlowMotionPitch(this));
}

// Sounds only the first two bounces, counted from 0, the second at about half the volume.
void ARBLGameMode::PlayShellDrop(const FVector& Location, int32_t Bounce)
{
    if (Bounce == 0 || Bounce == 1)
    {
        RBLPlaySoundAtLocationRecorded(this, ShellSound, Location, Bounce == 0 ? 0.35f : 0.18f,
                                       1.9f * RBLSlowMotionPitch(this));
    }
}

void ARBLGameMode::AnnounceWeaponTaken(ERBLWeapon Kind)
{
    ShowMessage(RBLWeaponDisplayName(Kind), 0.7f, Amber);
    FAudioStatics::PlaySound2D(this, RBLIsTwoHandedGun(Kind) ? RifleGrabSound : PistolGrabSound, 0.8f, 1.1f);
    // Taking a weapon also counts as starting the action, in the phases that NotifyActionStarted
    // accepts.
    NotifyActionStarted();
}

void ARBLGameMode::PlayGunshot(const FVector& Location, bool bPlayer, bool bRifle)
{
    // A shot that is not the player's uses the rifle sound whatever bRifle says. It is also
    // quieter and follows the slow-motion pitch, while the player's own shots stay at pitch 1.
    USoundBase* Sound = bPlayer && !bRifle ? PistolShot : RifleShot;
    if (bPlayer)
    {
        RBLPlaySoundAtLocationRecorded(this, Sound, Location, 1.f, 1.f);
    }
    else
    {
        RBLPlaySoundAtLocationRecorded(this, Sound, Location, 0.75f, RBLSlowMotionPitch(this));
    }
}

// Starts from the pistol sound at pitch 1, and each case changes only what differs. The Uzi is
// thus the pistol sound raised to 1.3, and a kind without a case keeps both defaults.
void ARBLGameMode::PlayWeaponShot(const FVector& Location, ERBLWeapon Kind)
{
    USoundBase* Sound = PistolShot;
    float Pitch = 1.f;
    switch (Kind)
    {
    case ERBLWeapon::Rifle:
    case ERBLWeapon::ScopedRifle:
        Sound = RifleShot;
        break;
    case ERBLWeapon::Uzi:
        Pitch = 1.3f;
        break;
    case ERBLWeapon::Shotgun:
        Sound = ShotgunShot ? ShotgunShot : RifleShot;
        break;
    case ERBLWeapon::Sniper:
        Sound = SniperShot ? SniperShot : RifleShot;
        break;
    case ERBLWeapon::MP5:
        Sound = RifleShot;
        Pitch = 1.18f;
        break;
    case ERBLWeapon::MissileLauncher:
        Sound = LauncherShot;
        break;
    default:
        break;
    }
    RBLPlaySoundAtLocationRecorded(this, Sound, Location, 1.f, Pitch);
}

void ARBLGameMode::PlayImpact(UParticleSystemComponent* FX, const FVector& Location, const FVector& Normal, bool bFlesh,
                              UParticleSystem* Template)
{
    // The blood option and a null FX suppress only the particles; the impact sound plays
    // regardless.
    if (FX && (!bFlesh || RBLGetGameOptions().bBlood))
    {
        FX->SetWorldLocationAndRotation(Location, Normal.Rotation());
        // Template can replace the surface effect but is ignored for flesh. Place and template are
        // set before Activate so that the burst starts with both in effect.
        FX->SetTemplate(bFlesh ? FleshImpactFX : (Template ? Template : SurfaceImpactFX));
        FX->Activate(true);
    }
    RBLPlaySoundAtLocationRecorded(this, bFlesh ? BodyImpact : SurfaceImpact, Location, bFlesh ? 1.f : 0.6f,
                                   RBLSlowMotionPitch(this));
}

void ARBLGameMode::PlayUISound(USoundBase* Sound, float Pitch)
{
    FAudioStatics::PlaySound2D(this, Sound, 0.8f, Pitch);
}

void ARBLGameMode::PlayBoneHit(const FVector& Location)
{
    RBLPlaySoundAtLocationRecorded(this, BoneSound, Location, 1.f, 0.9f);
    RumbleBoth(this, 0.85f, 0.12f);
}

void ARBLGameMode::PlaySwooshAt(const FVector& Location)
{
    // Steps through the three swooshes in turn: indices 0, 1, 2, 3 give slots 0, 1, 2, 0.
    USoundBase* Sound = SwooshSounds[static_cast<size_t>(BladeSoundIndex % 3)];
    ++BladeSoundIndex;
    RBLPlaySoundAtLocationRecorded(this, Sound, Location, 0.7f, RBLSlowMotionPitch(this));
}

// Spawns a new emitter for each break, unlike PlayImpact, which moves a component handed in by the
// caller.
void ARBLGameMode::PlayGlassBreak(const FVector& Location)
{
    FParticleSpawn::SpawnEmitterAtLocation(this, GlassFX, Location);
    RBLPlaySoundAtLocationRecorded(this, GlassSound, Location, 1.f, RBLSlowMotionPitch(this));
}
