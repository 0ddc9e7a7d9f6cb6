/*
 * Builds the game mode's starting state: its pawn class, its tick settings and the effects and
 * sounds it plays. The first construction in the process looks the assets up into one shared
 * static set, and each game mode then copies the pointers from it. FinishConstruction runs last
 * and adds the remaining assets. The values that can be set by name are declared separately, on
 * the class and not on an instance.
 */
#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLPlayerPawn.h"

#include "Audio/SoundBase.h"

#include "Render/ParticleSystem.h"

#include "World/AssetRegistry.h"
#include "World/PropertyJson.h"

namespace
{
// The finder lives only for this call; what remains is the raw pointer it found, which owns
// nothing.
template <class T> T* FindOnce(const char* Path)
{
    ConstructorHelpers::FObjectFinder<T> Finder(Path);
    return Finder.Object;
}

// Each asset is looked up once per process; every construction assigns the found object.
struct FGameModeAssets
{
    UParticleSystem* SurfaceImpactFX =
        FindOnce<UParticleSystem>("/Game/Realistic_Starter_VFX_Pack_Vol2/Particles/Hit/P_Brick.P_Brick");
    UParticleSystem* FleshImpactFX = FindOnce<UParticleSystem>(
        "/Game/Realistic_Starter_VFX_Pack_Vol2/Particles/Blood/P_Blood_Splat_Cone.P_Blood_Splat_Cone");
    USoundBase* PistolShot =
        FindOnce<USoundBase>("/Game/MilitaryWeapDark/Sound/Pistol/PistolB_Fire_Cue.PistolB_Fire_Cue");
    USoundBase* RifleShot = FindOnce<USoundBase>("/Game/MilitaryWeapDark/Sound/Rifle/RifleB_Fire_Cue.RifleB_Fire_Cue");
    USoundBase* BodyImpact =
        FindOnce<USoundBase>("/Game/MilitaryWeapDark/Sound/Rifle/Rifle_ImpactBody_Cue.Rifle_ImpactBody_Cue");
    USoundBase* SurfaceImpact =
        FindOnce<USoundBase>("/Game/MilitaryWeapDark/Sound/Rifle/Rifle_ImpactSurface_Cue.Rifle_ImpactSurface_Cue");
    USoundBase* SlateSound =
        FindOnce<USoundBase>("/Game/MilitaryWeapDark/Sound/Rifle/Rifle_Reload_Cue.Rifle_Reload_Cue");
    USoundBase* EditSound =
        FindOnce<USoundBase>("/Game/MilitaryWeapDark/Sound/Pistol/Pistol_Raise_Cue.Pistol_Raise_Cue");
    USoundBase* CutSound =
        FindOnce<USoundBase>("/Game/MilitaryWeapDark/Sound/Pistol/Pistol_MagEject_Cue.Pistol_MagEject_Cue");
    USoundBase* PunchSound = FindOnce<USoundBase>("/Game/RBL/Audio/SW_RBL_Punch_0.SW_RBL_Punch_0");
    USoundBase* RifleGrabSound =
        FindOnce<USoundBase>("/Game/MilitaryWeapDark/Sound/Rifle/Rifle_Raise_Cue.Rifle_Raise_Cue");
    USoundBase* ShellSound =
        FindOnce<USoundBase>("/Game/MilitaryWeapDark/Sound/Pistol/Pistol_ReloadInsert_Cue.Pistol_ReloadInsert_Cue");
    USoundBase* SnapSound = FindOnce<USoundBase>("/Game/RBL/Audio/SW_RBL_Snap_0.SW_RBL_Snap_0");
    USoundBase* WhooshSound = FindOnce<USoundBase>("/Game/RBL/Audio/SW_RBL_Whoosh.SW_RBL_Whoosh");
    USoundBase* BoneSound = FindOnce<USoundBase>("/Game/RBL/Audio/SW_RBL_BoneBreak.SW_RBL_BoneBreak");
    // The size must match the PainSounds member of ARBLGameMode, because the constructor assigns
    // the array whole.
    std::array<USoundBase*, 4> PainSounds = {
        FindOnce<USoundBase>("/Game/RBL/Audio/SW_RBL_Pain_0.SW_RBL_Pain_0"),
        FindOnce<USoundBase>("/Game/RBL/Audio/SW_RBL_Pain_1.SW_RBL_Pain_1"),
        FindOnce<USoundBase>("/Game/RBL/Audio/SW_RBL_Pain_2.SW_RBL_Pain_2"),
        FindOnce<USoundBase>("/Game/RBL/Audio/SW_RBL_Pain_3.SW_RBL_Pain_3"),
    };
};
} // namespace

ARBLGameMode::ARBLGameMode()
{
    DefaultPawnClass = StaticClass<ARBLPlayerPawn>();
    // StartScene and the phase machine are both driven by Tick, so without this the scene would
    // never be set up.
    PrimaryActorTick.bCanEverTick = true;
    PrimaryActorTick.TickGroup = TG_PrePhysics;

    // A function-local static is filled when the constructor first runs, not at program start, so
    // the lookups wait until a game mode is really made. Later levels get the same pointers
    // without a new lookup, so these objects have to outlive the level that first loaded them.
    static const FGameModeAssets Assets;
    SurfaceImpactFX = Assets.SurfaceImpactFX;
    FleshImpactFX = Assets.FleshImpactFX;
    PistolShot = Assets.PistolShot;
    RifleShot = Assets.RifleShot;
    BodyImpact = Assets.BodyImpact;
    SurfaceImpact = Assets.SurfaceImpact;
    SlateSound = Assets.SlateSound;
    EditSound = Assets.EditSound;
    CutSound = Assets.CutSound;
    PunchSound = Assets.PunchSound;
    // Shares the edit sound instead of having an entry of its own: a new path for EditSound
    // changes the pistol grab too.
    PistolGrabSound = Assets.EditSound;
    RifleGrabSound = Assets.RifleGrabSound;
    ShellSound = Assets.ShellSound;
    SnapSound = Assets.SnapSound;
    WhooshSound = Assets.WhooshSound;
    BoneSound = Assets.BoneSound;
    PainSounds = Assets.PainSounds;

    FinishConstruction();
}

ARBLGameMode::~ARBLGameMode() = default;

// Binds property names to members. Defaults stay with the member initialisers in the class, such
// as 3 for MaxEdits and 48 for ProjectilePoolSize. The pool size alone is given a range, since it
// decides how many actors are spawned; at 0 the pool is empty and FireProjectile has nothing to
// fire.
void ARBLGameMode::DeclareProperties(UClass& Class)
{
    Class.AddProperty("MaxEdits", &ARBLGameMode::MaxEdits);
    Class.AddProperty("EditBoundsMin", &ARBLGameMode::EditBoundsMin);
    Class.AddProperty("EditBoundsMax", &ARBLGameMode::EditBoundsMax);
    Class.AddProperty("FilmSeconds", &ARBLGameMode::FilmSeconds);
    Class.AddProperty("WrapDelay", &ARBLGameMode::WrapDelay);
    // Every projectile of the pool is spawned at the start.
    Class.AddProperty("ProjectilePoolSize", &ARBLGameMode::ProjectilePoolSize, FPropertyRange::Between(0, 512));
}
