#pragma once

#include "SceneFlow/RBLEditUndo.h"
#include "SceneFlow/RBLLevelKind.h"
#include "SceneFlow/RBLPhase.h"

#include "Locations/RBLLocationPlan.h"
#include "Takes/RBLFilmEdit.h"
#include "Takes/RBLLeadSample.h"
#include "Takes/RBLTakeEvent.h"

#include "World/GameModeBase.h"
#include "World/WeakObjectPtr.h"

#include "Core/Color.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

#include <array>
#include <string>
#include <vector>

class AActor;
class ARBLBarrel;
class ARBLButton;
class ARBLDojoTrainer;
class ARBLEnemy;
class ARBLEntrance;
class ARBLLeadDouble;
class ARBLMovieCamera;
class ARBLPlayerPawn;
class ARBLProjectile;
class ARBLProp;
class ARBLSceneActor;
class ARBLShellPool;
class ARBLTakeCache;
class ARBLWeaponPickup;
class UParticleSystem;
class USoundBase;
class UTextureRenderTarget2D;
struct FCollisionQueryParams;
struct FRBLPawnInput;

// The game's game mode, one per loaded level: the hub of a scene. It owns the lists of the scene's
// editable pieces, cast and items, the pools of projectiles, thrown items and drops, the phase of the
// scene, the take counters and timers, the message and hint lines, the director's-edit state and
// the references to the take cache, film cameras and sounds. The whole scene is set up lazily by
// the first Tick that has a player pawn (StartScene); every Tick then runs the phase machine.
//
// Timers count real seconds (the game mode is not slowed by the time subsystem); only FilmTime
// counts scaled seconds. Other parts of the game read and write the fields directly. Actor
// references are weak: an actor destroyed mid-scene reads null.
//
// The class is split by concern over several source files: data and start-up here in SceneFlow,
// the film, run, menu, cinema and weapon operations beside the code they belong to.
class ARBLGameMode : public AGameModeBase
{
public:
    using Super = AGameModeBase;

    ARBLGameMode();
    ~ARBLGameMode() override;

    static void DeclareProperties(UClass& Class);

    // The phase machine: runs every frame in the pre-physics group, before the pawn.
    void Tick(float DeltaSeconds) override;
    // The scene start, run by the first Tick with a player pawn.
    void StartScene();

    // ---- queries and pools ----
    // The item a hand reaches for along its pointing ray: touching items first (nearest), else the
    // best of distance and angle within the clamped cone. Null when none qualifies.
    ARBLWeaponPickup* FindPickupForHand(const FVector& Origin, const FVector& Dir, const FVector& HandPoint,
                                        float MaxAngleDeg, float MaxDistance, ARBLWeaponPickup* Exclude) const;
    // Fires the first available pooled projectile; without one the shot is not made.
    void FireProjectile(const FVector& Origin, const FVector& Dir, float Speed, int32_t Damage, AActor* Shooter,
                        bool bFromPlayer, bool bMissile, bool bSniper);
    void EjectShell(const FVector& Location, const FVector& Velocity, bool bRifle, float FloorZ);
    // The point the cast aims at: the lead's double's head 28 cm lower during playback, else the
    // pawn's target point; the origin without a pawn.
    FVector GetLeadTargetPoint() const;
    // Adds every enemy to the query's ignored actors.
    void ForEachEnemy(FCollisionQueryParams& Params) const;
    // First barrel that is not cut and has not exploded; null when none.
    ARBLBarrel* FindIntactBarrel() const;
    // First cuttable, breakable prop that is neither broken nor cut; null when none.
    ARBLProp* FindIntactGlassProp() const;

    // ---- the logos-shown flag (process-wide) ----
    static bool HaveLogosBeenShown();
    // The next level shows the logos again (the module registers it as a test reset).
    static void ResetLogosShown();

    // ---- take flow and director's edit ----
    void StartTake();
    void TickAction(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds);
    void EnterDirectorsEdit();
    void TickEdit(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds);
    void DrawHud(ARBLPlayerPawn* Pawn);

    // ---- film and post production ----
    // Playback speed of the film edit at a film time.
    float GetSpeedAt(float FilmSecondsAt) const;
    void TickPostProduction(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds);
    void FinishExport();
    // True while the run movie is being made (the phase handlers then pause).
    bool TickRunMovie();

    // ---- runs, menus and unattended play ----
    bool StartGeneratedLevel();
    void BeginGeneratedLocation();
    void PickSceneFromMap();
    void EnterMenuLevel(ARBLPlayerPawn* Pawn);
    void TickMenu(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds);
    void TickPractice(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds);
    void OnButtonPressed(int32_t ButtonId);
    bool UpdateMenuPointer(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, bool bForcePointer);
    void KeepMenuInView(ARBLPlayerPawn* Pawn, float DeltaSeconds);
    void ShowWrapMenu();
    std::string GetSlateText() const;
    // One-weapon kind of the current run setup (0 outside runs).
    uint8_t GetSetupOnlyWeapon() const;
    void RestockOnlyWeapon();
    void RunBot(ARBLPlayerPawn* Pawn, float DeltaSeconds);
    void RunSceneAutoPlay(ARBLPlayerPawn* Pawn, float DeltaSeconds);
    void RunMenuAutoPlay(ARBLPlayerPawn* Pawn, float DeltaSeconds);

    // ---- AI cinema ----
    void TickCinema();

    // ---- weapons and explosives ----
    void SpawnArmoury();
    void UpdateDetonateButton(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input);

    // ================= properties =================
    int32_t MaxEdits = 3;
    FVector EditBoundsMin = FVector(-100.0, -250.0, -1000.0);
    FVector EditBoundsMax = FVector(2700.0, 250.0, 1000.0);
    float FilmSeconds = 60.f;
    float WrapDelay = 1.1f; // stored only: the wrap menu always follows 0.9 s after a wrap
    int32_t ProjectilePoolSize = 48;

    TWeakObjectPtr<ARBLDojoTrainer> DojoTrainer;
    std::vector<TWeakObjectPtr<ARBLButton>> Buttons;
    TWeakObjectPtr<ARBLButton> TimelineBar;
    TWeakObjectPtr<ARBLButton> TimelineCursor;
    UParticleSystem* PostExplosionFX = nullptr;
    UParticleSystem* PostSparksFX = nullptr;
    UParticleSystem* PostDustFX = nullptr;
    USoundBase* PostClapSound = nullptr;
    USoundBase* PostBoomSound = nullptr;
    std::vector<TWeakObjectPtr<ARBLWeaponPickup>> ThrowPool;
    std::array<USoundBase*, 4> SliceSounds{};
    std::array<USoundBase*, 3> SwooshSounds{};
    USoundBase* BladeHitSound = nullptr;
    USoundBase* BatHitSound = nullptr;
    USoundBase* GlassSound = nullptr;
    USoundBase* ShotgunShot = nullptr;
    USoundBase* SniperShot = nullptr;
    USoundBase* LauncherShot = nullptr;
    UParticleSystem* GlassFX = nullptr;
    TWeakObjectPtr<ARBLTakeCache> TakeCache;
    std::vector<TWeakObjectPtr<ARBLMovieCamera>> Cameras;
    TWeakObjectPtr<ARBLLeadDouble> LeadDouble;
    UTextureRenderTarget2D* MonitorTarget = nullptr;
    TWeakObjectPtr<ARBLMovieCamera> GrabbedCamera;
    TWeakObjectPtr<ARBLMovieCamera> HoveredCamera;
    std::vector<TWeakObjectPtr<ARBLSceneActor>> AllSceneActors;
    std::vector<TWeakObjectPtr<ARBLEntrance>> Entrances;
    std::vector<TWeakObjectPtr<ARBLSceneActor>> SceneActors;
    std::vector<TWeakObjectPtr<ARBLEnemy>> Enemies;
    std::vector<TWeakObjectPtr<ARBLWeaponPickup>> Pickups;
    std::vector<TWeakObjectPtr<ARBLWeaponPickup>> PlayerDrops;
    std::vector<TWeakObjectPtr<ARBLProjectile>> Projectiles;
    TWeakObjectPtr<ARBLShellPool> ShellPool;
    TWeakObjectPtr<ARBLSceneActor> Hovered;
    TWeakObjectPtr<ARBLSceneActor> Grabbed;
    TWeakObjectPtr<AActor> LastKiller;
    UParticleSystem* SurfaceImpactFX = nullptr;
    UParticleSystem* FleshImpactFX = nullptr;
    USoundBase* PistolShot = nullptr;
    USoundBase* RifleShot = nullptr;
    USoundBase* BodyImpact = nullptr;
    USoundBase* SurfaceImpact = nullptr;
    USoundBase* SlateSound = nullptr;
    USoundBase* EditSound = nullptr;
    USoundBase* CutSound = nullptr;
    USoundBase* PunchSound = nullptr;
    USoundBase* PistolGrabSound = nullptr;
    USoundBase* RifleGrabSound = nullptr;
    USoundBase* ShellSound = nullptr;
    USoundBase* SnapSound = nullptr;
    USoundBase* WhooshSound = nullptr;
    USoundBase* BoneSound = nullptr;
    std::array<USoundBase*, 4> PainSounds{};
    std::array<USoundBase*, 9> BlockSounds{}; // loaded at the first take

    // ================= runtime state =================
    ERBLLevelKind LevelKind = ERBLLevelKind::Scene;

    // menu state
    TWeakObjectPtr<ARBLButton> HoveredButton;
    TWeakObjectPtr<ARBLButton> TouchedButton;
    int32_t PendingPress = 0; // id of a pressed button waiting for the next Tick; 0 none
    float PressCooldownTime = 0.f;
    bool bMenuActive = false;
    bool bWrapMenuShown = false;

    int32_t SceneIndex = 0;

    // run-movie state
    bool bRunMovieClip = false;   // this level was opened to render a clip of the run movie
    bool bMakingRunMovie = false; // the run movie is being made

    // film edit state
    FRBLFilmEdit FilmEdit;

    std::string PendingLevel; // map path opened by the next Tick
    FVector CarryPosition = FVector::ZeroVector;
    std::vector<FRBLLeadSample> LeadTrack;
    std::vector<FRBLTakeEvent> EventLog;
    float TakeLength = 0.f;

    // film playback flags of the cutting room
    bool bTakePlayback = false; // a take is being played back (or exported)
    bool bPlaybackPaused = false;
    float PendingSeekTime = -1.f; // film seconds of a pending seek; -1 none

    std::vector<FRBLEditUndo> EditUndo;
    bool bGeneratedLevel = false;
    FRBLLocationPlan Plan;
    int32_t CurrentSetup = -1;
    bool bMovingOnSlate = false;

    // run state
    int32_t ArmedTool = -1;
    std::string SetupResultText;

    ERBLPhase Phase = ERBLPhase::Slate;
    bool bSceneStarted = false;
    bool bEnterMenuDirectly = false;
    bool bActionStarted = false;
    bool bSlateShown = false;
    FTransform StartMark = FTransform::Identity;
    int32_t TakeNumber = 0;
    int32_t Kills = 0;
    float FilmTime = 0.f;   // scaled seconds
    float ActionTime = 0.f; // real seconds since the take began
    float PhaseTimer = 0.f; // up in Logos, down in Failed and Wrapped
    std::string CutReason;
    std::string MessageText;
    FColor MessageColor = FColor(255, 255, 255, 255);
    float MessageSeconds = 0.f;
    std::string HintText;
    float HintSeconds = 0.f;
    int32_t TakeEndKind = 0; // 0 none, 1 the shot, 2 a cut
    float WrapUpTime = 0.f;
    float QuietTime = 0.f;
    float TakeEndFilmTime = 0.f;
    std::string CutLine;
    TWeakObjectPtr<AActor> Culprit;
    FVector GrabOffset = FVector::ZeroVector;
    float CarryHeight = 0.f;
    FTransform GrabStartHome = FTransform::Identity;
    bool bLastTakeValid = false;
    int32_t LastTakeNumber = 0;
    float LastTakeSeconds = 0.f;
    int32_t LastTakeKills = 0;
    int32_t LastTakeEdits = 0;
    bool bAutoPlay = false;
    bool bAutoPlayQuits = true;

private:
    void TickPhase(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds);
    void TickLogos(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds);
    void TickSlate(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input);
    void TickFailed(const FRBLPawnInput& Input, float DeltaSeconds);
    void TickWrapped(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds);
    void FindStartMark();
    void SpawnPools();
};
