#pragma once

#include "SceneFlow/RBLEditUndo.h"
#include "SceneFlow/RBLHudLines.h"
#include "SceneFlow/RBLLevelKind.h"
#include "SceneFlow/RBLPhase.h"

#include "Cast/RBLGrabMove.h"
#include "Locations/RBLLocationPlan.h"
#include "Player/RBLHintLine.h"
#include "Player/RBLWeapon.h"
#include "Takes/RBLAutoEditAnalysis.h"
#include "Takes/RBLEditPlan.h"
#include "Takes/RBLEncodeJob.h"
#include "Takes/RBLFilmEdit.h"
#include "Takes/RBLPostMode.h"
#include "Takes/RBLTakeLog.h"

#include "World/GameModeBase.h"
#include "World/WeakObjectPtr.h"

#include "Core/Future.h"

#include "Core/Color.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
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
class ARBLVehicle;
class ARBLWeaponPickup;
class UParticleSystem;
class UParticleSystemComponent;
class FRBLFramePipe;
class FRBLFrameWriter;
class UAudioComponent;
class USoundBase;
class UTextureRenderTarget2D;
class URBLFilmSubsystem;
struct FCollisionQueryParams;
struct FHitResult;
struct FRBLCarryInput;
struct FRBLPawnInput;
struct FRBLBotInput;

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
    // Fires the first available pooled projectile; false (the shot not made) when none is free.
    bool FireProjectile(const FVector& Origin, const FVector& Dir, float Speed, int32_t Damage, AActor* Shooter,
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

    // ---- take flow ----
    // Rolls a take: everything back on its mark, recording, time running, "ACTION!". Nothing
    // without a player pawn.
    void StartTake();
    // The frame of phase Action: film time, the director's CUT, the threats, the film running out.
    void TickAction(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds);
    // Calls the end of the take, Kind 1 the shot, 2 a cut; the take then winds down. Pawn may be null.
    void CallTakeEnd(int32_t Kind, ARBLPlayerPawn* Pawn);
    // Cuts the take with a reason; ignored outside Action or once an end is pending (the first wins).
    void CallCut(const std::string& Reason, AActor* InCulprit);
    // The wind-down of an ended take, until the action has settled (at most 5 s).
    void TickWrapUp(float DeltaSeconds, bool bSkip);
    // Ends a cut take: phase Failed, then the edit. Ignored outside Action.
    void FailTake(const std::string& Reason, AActor* Killer);
    // Ends a shot take: phase Wrapped and the locked summary. Ignored outside Action.
    void WrapTake();
    void EnterDirectorsEdit();

    // ---- director's edit ----
    void TickEdit(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds);
    // Edits allowed: the run's edits left in a generated location with a run, else MaxEdits.
    int32_t GetEditBudget() const;
    // Edits used by the pieces as they stand (the run's count in a generated location).
    int32_t CountEditsUsed() const;
    // Cuts or restores a piece; false when refused (no piece, not cuttable, over the budget).
    bool ApplyCutEdit(ARBLSceneActor* Piece);
    // Moves a piece in one step; false when refused (no piece, not movable, over the budget).
    bool ApplyMoveEdit(ARBLSceneActor* Piece, const FTransform& NewHome);
    void PushEditUndo(ARBLSceneActor* Piece);
    void PopEditUndo();
    // Undoes the newest change whose piece still exists; false when there is none.
    bool UndoLastEdit();
    // Every piece back to its script; the undo stack emptied.
    void ResetScene();
    // The piece the pointer ray is on (Dir a unit vector), with its distance along the ray; null
    // (OutDistance the largest float) when none.
    ARBLSceneActor* PickSceneActorAlongRay(const FVector& Origin, const FVector& Dir, float& OutDistance) const;

    // ---- HUD and messages ----
    // The centre message line; a new message replaces the current one at once.
    void ShowMessage(const std::string& Text, float Seconds, const FColor& Color);
    // Writes the pawn's HUD surfaces from the phase and the take's fields.
    void DrawHud(ARBLPlayerPawn* Pawn);
    // What the HUD is composed from this Tick (Pawn may be null).
    FRBLHudState GetHudState(const ARBLPlayerPawn* Pawn) const;

    // ---- locked take summary ----
    // Writes the summary of the last wrapped take under "Takes" in the saved-data folder, whole or
    // not at all (RBLSaveStringAtomic); false when it could not be written.
    bool WriteLockedScene();

    // ---- combat feedback: answers with sound, hit-stop, motion pulses, haptics and messages ----
    // The second half of the constructor: the blade, glass, shot and film-effect assets.
    void FinishConstruction();
    // A player action: in live play or film playback marks that the take's action has begun.
    // Returns the phase.
    uint8_t NotifyActionStarted();
    void NotifyEnemyHit(ARBLEnemy* Enemy);
    void NotifyArmorHit(ARBLEnemy* Enemy);
    // The lead's round struck a fallen body.
    void NotifyBodyShot(ARBLEnemy* Enemy);
    // An enemy died or left the fight, or a drone came down (null): a kill of the take.
    void NotifyEnemyKilled(ARBLEnemy* Enemy);
    void NotifyPlayerHit(AActor* Instigator);
    void NotifyPropBroken(AActor* Prop);
    // Forwards a strike to the dojo trainer when the level has one.
    void NotifyTrainerStrike(int32_t StrikeKind, ARBLEnemy* Enemy);
    // Bank 0 a punch blocked, 1 a kick blocked.
    void PlayBlockSound(ARBLEnemy* Enemy, const FVector& Location, uint8_t Bank);
    void PlayEnemyGrunt(ARBLEnemy* Enemy);
    // A variant of the bank that differs from the last one chosen there when the bank has two or
    // more; null when the bank holds none (or Bank is not 0..2).
    USoundBase* PickBlockSound(int32_t Bank);
    void LoadBlockSounds();
    // A casing's floor contact; only contacts 0 and 1 sound.
    void PlayShellDrop(const FVector& Location, int32_t Bounce);
    void AnnounceWeaponTaken(ERBLWeapon Kind);
    void PlayGunshot(const FVector& Location, bool bPlayer, bool bRifle);
    void PlayWeaponShot(const FVector& Location, ERBLWeapon Kind);
    // Moves FX to the hit and plays it anew (no effect for flesh with the blood option off), then
    // the impact sound.
    void PlayImpact(UParticleSystemComponent* FX, const FVector& Location, const FVector& Normal, bool bFlesh,
                    UParticleSystem* Template);
    // A two-dimensional interface sound (not recorded); nothing for null.
    void PlayUISound(USoundBase* Sound, float Pitch);
    void PlayBoneHit(const FVector& Location);
    void PlaySwooshAt(const FVector& Location);
    void PlayGlassBreak(const FVector& Location);

    // ---- scene rules ----
    // The scene's rounds, boss phase and VIP clocks for a new take, and its start weapon.
    void InitSceneRounds(ARBLPlayerPawn* Pawn);
    // False only in Action on a Scene level whose row limits rounds and none is left.
    bool HasRoundsLeft() const;
    void SetBossCall(int32_t NewPhase);
    void NotifyBystanderHit(ARBLEnemy* Enemy);
    void NotifyVipCarThrough(ARBLVehicle* Car);
    // The VIP rules of a frame; true when they called a cut.
    bool CheckVipRules(float ScaledDelta);
    void NotifyFriendlyFire(ARBLEnemy* Shooter, ARBLEnemy* Victim);

    // ---- take log ----
    // Appends an event (film time now, no flag) in phase Action; nothing otherwise or without an actor.
    void LogTakeEvent(uint8_t Kind, AActor* Actor, const FVector& PointA, const FVector& PointB, int32_t Value);
    // One trigger pull of the lead's gun: counts the round, then in phase Action logs a Shot event.
    void LogShot(const FVector& Origin, const FVector& AimDirection, bool bTwoHanded);
    // Samples the lead into LiveLog's lead track; a sample within 0.004 film seconds of the last
    // one replaces it and keeps its time.
    void RecordLeadSample(ARBLPlayerPawn* Pawn);
    // One round fewer left on a story scene with a limited number of shots (in phase Action).
    void ConsumeRound();

    // ---- film and post production ----
    // Makes the monitor target, the lead double and the three default cameras when missing.
    void EnsureCrew();

    // ---- the cutting room (Takes/RBLGameModeCutting.cpp) ----
    // Opens the cutting room on the wrapped take; nothing without a complete take of at least two
    // lead samples.
    void EnterPostProduction();
    // Back to phase Wrapped and its menu, the live scene put back.
    void LeavePostProduction();
    // The Cutting branch of the Tick: the timeline, the desk, the shortcuts and the playback.
    void TickPostProduction(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds);
    // Clears the effects, the seek and the playhead; in Cutting with a complete take the replay
    // shows film time 0, otherwise the live scene is put back.
    void ResetReplay();
    // Undoes the newest edit step (floors: one cut, one speed change, one camera).
    void UndoEdit();
    // RESET EDIT: no cuts, effects or speed changes, look NATURAL, 1x, cameras following the action.
    void ResetEdit();
    // The cutting room's HUD sub text; OutStatusLine gets its headline.
    std::string GetPostProductionStatus(ARBLPlayerPawn* Pawn, std::string& OutStatusLine);

    // ---- cutting-room playback (Takes/RBLGameModePlayback.cpp) ----
    // PLAY (false) or an export's picture pass (true).
    void StartPlayback(bool bExport);
    // Ends a pass; PostMode is the caller's.
    void StopPlayback();
    // One frame of a running pass.
    void TickPlayback(float DeltaSeconds);
    // Jumps the playhead to FilmSeconds clamped into the film, paused; ignored outside Cutting,
    // during an export, without a complete take or for a time that is not finite.
    void SeekFilm(float FilmSeconds);
    // The desk speed (clamped 0..5); recorded as a speed change while a pass other than the
    // picture pass runs.
    void SetSpeedIndex(int32_t Index);
    // Playback speed of the film edit at a film time.
    float GetSpeedAt(float FilmSecondsAt) const;
    // Plays an effect once (its particles only when it has no track).
    void FireEffect(const FRBLFilmEffect& Effect);
    // Adds the chosen effect where the pointer points, at the playhead.
    void PlaceEffect(ARBLPlayerPawn* Pawn);
    // Every particle effect without a track gets one.
    void RegisterEffectTracks();
    // Stops every spawned effect component.
    void ClearEffectSpawns();
    // Writes the look to every camera's capture.
    void ApplyLook();
    // Run-movie framing: camera Index is placed by the lead (only with bCamerasFollowLead).
    void PlaceCameraNearLead(int32_t Index);

    // ---- the desk and the timeline (Takes/RBLGameModeDesk.cpp) ----
    // Clears the menu buttons and spawns the desk and the timeline bar behind the left shoulder.
    void BuildDesk();
    // Writes every desk label from the current state (only in Cutting).
    void BuildDeskButtons();
    // The desk's press handler; true when the press was the desk's.
    bool HandleDeskButton(int32_t Id);
    // Fill, cursor, lanes and label of the timeline bar.
    void DrawTimeline();
    // Pointer and touch scrubbing; true when it used the input.
    bool TickTimeline(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input);
    // The AI cinema's ready card by the desk (only in Cutting).
    void ShowCinemaButtonAtDesk();

    // ---- movie export (Takes/RBLGameModeExport.cpp) ----
    // EXPORT VIDEO: starts the sound pass; nothing while an encode is pending.
    void StartExport();
    // One picture-pass frame: the live camera's picture read back and handed to the encoder.
    void CaptureExportFrame();
    // The encode on a worker: touches only the job. See FRBLEncodeJob.
    static FRBLEncodeResult RunEncodeJob(const FRBLEncodeJob& Job);
    // Collects a finished encode (every Tick).
    void FinishExport();
    // An encode job is pending.
    bool IsEncoding() const;
    // The frames folder wiped; an earlier pass's encoder stopped.
    void PrepareFramesFolder();
    // At the start of the picture pass: ffmpeg started to take the frames through a pipe, or,
    // when it cannot start, a PNG writer into the frames folder.
    void StartFrameOutput();
    // Frames the picture pass will handle, the first two included (the same steps as the pass).
    int32_t CountPictureFrames() const;
    // The end of the sound pass: the WAV written, the picture pass started.
    void FinishSoundPass();
    // The end of the picture pass: the encode handed to a worker.
    void FinishPicturePass();

    // ---- what the cutting room asks of the AI cinema (Cinema/RBLGameModeCinema.cpp) ----
    // The AI cinema's shot analysis of one exported frame.
    void AnalyseExportFrame(const std::vector<FColor>& Pixels);
    // The scene's stills and cinema description at the end of a picture pass.
    void ExportCinemaScene(const std::string& Movie, int32_t Fps, int32_t Width, int32_t Height);
    // Sends a finished export to the AI cinema when that was asked for.
    void SendExportToCinema(bool bExported);
    // The ready card and its SHOW IN FOLDER button when a finished AI film waits.
    void AddCinemaReadyCard(const FVector& CardLocation, const FVector& ButtonLocation, float Width, float CardHeight,
                            float ButtonHeight, float TextSize);
    // The label of button 907 (AI CINEMATIC CUT) on the desk and the run wrap menu.
    std::string GetCinematicCutLabel() const;
    // The exported movie's length in seconds (the film plus its 1.6 s tail, at the edit's speeds).
    float GetMovieSeconds() const;

    // ---- the AI CINEMA page and sending films (Cinema/RBLGameModeCinemaPage.cpp) ----
    // Page AICinema of the main-menu level.
    void BuildCinemaPage();
    // The AI cinema's presses (7 on its page, 900 to 913); true when the press was taken.
    bool OnCinemaButton(int32_t Id);
    // The main menu's status or ready card, SHOW IN FOLDER and AI CINEMATIC MOVIE.
    void AddCinemaMovieButtons(const FVector& CardLocation, const FVector& MovieLocation, const FVector& FolderLocation,
                               float Width, float Height, float TextSize);
    // Relabels buttons 907, 911 and 912.
    void RefreshCinemaLabels();

    // ---- the API KEYS and TYPE A KEY pages (Cinema/RBLGameModeKeyPages.cpp) ----
    void BuildApiKeysPage();
    void BuildKeyTypingPage();
    // True when the press was the page's (main-menu level only).
    bool OnApiKeysButton(int32_t ButtonId);
    bool OnKeyTypingButton(int32_t ButtonId);
    // Every tick of the Menu phase: the row labels, the typed keyboard events.
    void TickApiKeysPage();
    void TickKeyTyping();
    void RefreshKeyTyping();

    // ---- the run movie and take filing (Takes/RBLGameModeRunMovie.cpp) ----
    // Files the wrapped take of a run setup into the run film, once.
    void FileTakeToRunFilm();
    // CREATE RUN MOVIE; true when the request was taken.
    bool BeginRunMovie();
    // The run-movie driver; true while busy (the rest of the Tick up to the HUD is skipped).
    bool TickRunMovie();
    // A run clip's export has ended.
    void FinishRunClip(bool bRenderedWithSound);
    // The generated-level entry's first step: a level opened to render a run-movie clip takes the
    // clip (its setup and challenge) and waits a frame before the take is loaded.
    void BindRunMovieLevel();
    // The run film's progress while a clip renders (audio, video, the encode).
    void ReportRunClipProgress(URBLFilmSubsystem& Film);
    void EndRunMovie(bool bSuccess);
    // Exactly the three default cameras, each following the action from its default place.
    bool AreDefaultCamerasUntouched() const;

    // ---- the self-tests (Takes/RBLGameModeScrubTest.cpp, Takes/RBLGameModeAutoCutTest.cpp) ----
    // One step of the scrubber self-test (automated play calls it in Cutting).
    void RunScrubberSelfTest();
    // One step of the camera and AUTO self-test.
    void RunAutoCutSelfTest();

    // ---- the automatic edit (Takes/RBLGameModeAutoEdit.cpp) ----
    // Condenses the wrapped take into AutoAnalysis; fewer than 2 lead samples leave it invalid.
    void PrepareTakeAnalysis();
    // AUTO: plans the default edit and puts it on the rig (an undo snapshot first when bUndoable).
    // False, with nothing changed, when the take has nothing to shoot.
    bool RunAuto(bool bUndoable);
    // No cuts, effects or undo entries, and no camera touched.
    bool IsFilmEditEmpty() const;

    // ---- the cutting room's camera rig (Takes/RBLGameModeCameraRig.cpp) ----
    // A film camera (Rig 0) or a drone (1) in front of the director; false with a message on a
    // full rig, false when it cannot be spawned.
    bool AddCamera(int32_t Rig);
    // False with a message for the last camera or an index naming none.
    bool RemoveCamera(int32_t Index);
    // The next lens, then AUTO ZOOM, then WIDE again; nothing for null.
    void NextLens(ARBLMovieCamera* Camera);
    // "AUTO ZOOM" or the nearest lens's name; "" for null.
    std::string GetLensName(const ARBLMovieCamera* Camera) const;
    // One camera per setup: cameras beyond the list go, missing ones are spawned.
    void ApplyCameraSetups(const std::vector<FRBLCameraSetup>& Setups);
    // A camera numbered after the others and standing as Setup says; null when none is spawned.
    ARBLMovieCamera* SpawnFilmCamera(const FRBLCameraSetup& Setup);
    // The scene queries that keep cameras inside the set and out of walls.
    FRBLPlacementTracer MakePlacementTracer() const;
    void GetCameraBounds(FVector& OutMin, FVector& OutMax) const;
    void PushFilmEditSnapshot();
    // The newest snapshot, removed; an empty one when there is none.
    FRBLFilmEditSnapshot PopFilmEditSnapshot();
    // Puts the newest snapshot back (edit, cameras, live camera); nothing without one.
    void RestoreFilmEditSnapshot();
    // A drone's flight path from the analysis; empty while the analysis is invalid.
    void RefreshDronePath(ARBLMovieCamera* Camera);
    // The monitor picture as an opaque PNG at Path; false (nothing written) when it cannot be read.
    bool SaveMonitorImage(const std::string& Path) const;
    // Makes camera Index (wrapped into the rig) live, recording a cut at the playhead with
    // bRecordCut; nothing without cameras.
    void SwitchToCamera(int32_t Index, bool bRecordCut);

    // ---- camera aim and carry (Takes/RBLGameModeCameraAim.cpp) ----
    // Every camera aims from the lead and action points of the take at the playhead.
    void UpdateCameraAims();
    // One camera's aim, zoom, push-in, shake and drone flight; the fallbacks serve an invalid analysis.
    void AimCamera(ARBLMovieCamera* Camera, const FVector& LeadFallback, const FVector& CenterFallback);
    // Pointing at, picking up, reeling and setting down cameras; true when it used the input.
    bool TickCameraCarry(ARBLPlayerPawn* Pawn, const FRBLCarryInput& Input);

    // ---- runs, menus and unattended play ----
    // The generated-level entry at the scene start: reads the level's baked plan, or in L_Generated
    // generates one and builds the set; false for any other level.
    bool StartGeneratedLevel();
    // Binds the entrances to the plan and makes the first setup current.
    void BeginGeneratedLocation();
    // Makes a setup of the plan current: only its pieces (and its challenge's with bChallenge) in
    // play, the lead on its mark, its edit bounds and film length, a fresh slate. Nothing for an
    // index outside the plan.
    void SelectSetup(int32_t SetupIndex, bool bChallenge);
    void PickSceneFromMap();
    void EnterMenuLevel(ARBLPlayerPawn* Pawn);
    // A practice level: phase Practice, everything home, the lead on the mark, time running; the
    // 1 ON 1 dojo (option "MartialTraining") gets its trainer.
    void EnterPractice(ARBLPlayerPawn* Pawn);
    void TickMenu(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds);
    void TickPractice(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds);
    // The practice level's title, instructions and buttons around the mark.
    void BuildPracticeSigns();
    // Spent items, downed partners and broken props back on their marks once they have lain long enough.
    void ResetPracticePieces(float DeltaSeconds);
    // SEND ONE IN: the nearest fighter farther than 70 cm charges to just before the lead.
    void SendOneIn();
    // The one dispatcher of a button press (the Tick's pending press; unattended play calls it
    // directly). Dropped while an export or the run movie is being made.
    void OnButtonPressed(int32_t ButtonId);
    // Touch and pointer on the current menu: hover, haptics, the beam and presses (stored in
    // PendingPress). With bAllowPress false the pointer hovers only while both hands are empty.
    // True while the pointer is on a button.
    bool UpdateMenuPointer(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, bool bAllowPress);
    // A wrap menu follows the head; actors between the head and the menu are hidden meanwhile.
    void KeepMenuInView(ARBLPlayerPawn* Pawn, float DeltaSeconds);
    // The wrap menu after a take (the run's on generated levels).
    void ShowWrapMenu();
    // Rebuilds the current page of the main-menu level; nothing else on other levels.
    void BuildMainMenu();
    // Destroys the menu buttons and clears their hover and press state; no press counts for 0.75 s.
    void ClearButtons();
    // The map opens at the start of the next Tick.
    void OpenLevelDeferred(const char* LevelPath);
    // The run movie's render state is dropped before a level is opened from a menu.
    void ClearRunMovieRender();
    // The options page's buttons (11 to 17, 600): the option changed, saved and applied, the page
    // rebuilt. False for any other id.
    bool OnOptionButton(int32_t ButtonId);
    // The main-menu pages of runs: SEEDED RUN, PRODUCTION HEAT and THE STUDIO.
    void BuildRunPages();
    // The wrap menu of a run setup: setup complete, the draft, the end of the run.
    void ShowRunWrapMenu();
    // The run buttons (700 to 801); false for any other id.
    bool OnRunMenuButton(int32_t ButtonId);
    // SHUT DOWN PRODUCTION confirmed: the run ends unfinished and its wrap menu shows.
    void ShutDownProduction();
    // The draft is over: the next location opens, or the end of the run shows.
    void FinishDraft();
    // The director's-edit side menu (MAIN MENU, and in a run the run's tools).
    void BuildRunToolMenu();
    std::string GetSlateText() const;
    // One-weapon kind of the current run setup (0 outside runs).
    uint8_t GetSetupOnlyWeapon() const;
    void RestockOnlyWeapon();
    // "   ROUNDS %d" or "   BOSS PHASE %d" for the HUD; empty without a limit or a boss phase.
    std::string GetRoundsText() const;
    // The run's line for the HUD in a generated location; empty outside runs.
    std::string GetRunHudLine() const;
    // Edits used in the current run setup.
    int32_t CountRunEditsUsed(bool* bOutSquibUsed) const;
    // Applies the armed run tool to a piece (with its undo entry); false when refused.
    bool ApplyArmedTool(ARBLSceneActor* Actor);
    bool CanArmedToolTarget(ARBLSceneActor* Actor) const;
    // Sets or clears a run tool on its target (undo of a tool).
    bool SetToolApplied(uint8_t Tool, ARBLSceneActor* Target, bool bApplied);
    void ClearAllTools();
    void ResetEntranceSchedule();
    // Each entrance of the current setup shows who is due through it and when (names, icons, and
    // what shuts it).
    void UpdateEntranceReadouts();
    // Books the wrapped setup with the run and keeps its result text for the wrap HUD; the last
    // setup of the location also clears the location (RunWrapState says which).
    void ReportSetupResult();
    // Props tables and bench items of every setup that has a table, each in play with its setup.
    void SpawnRunItems();
    // MOVING ON (bChallenge false) or DIRECTOR'S CHALLENGE: files the wrapped take and makes the
    // next setup current. Nothing unless a setup is complete and another follows.
    void NextSetup(bool bChallenge);
    // A new saved run (Seed 0: from the clock) with a new run film, its first location opening on
    // the next Tick; false, with the message, when the run could not be started.
    bool StartRun(int32_t Seed, int32_t HeatBits);
    // Asks for the run's current location level (opened by the next Tick).
    void OpenRunLocation();
    // The draft of a cleared location is over (no pick left): the next location opens, or after
    // the last one the run ends completed (RunWrapState RunOver, the run film closed).
    void LeaveDraft();
    // The slate text of the current run setup: title, hint (the challenge first when played as
    // one) and the run's title line; empty for a setup outside the plan.
    std::string GetChallengeText() const;
    // The run tool buttons (780 + item id) in the director's edit: arms a once-per-location tool
    // the run holds, or puts the armed one down; false when the id is not such a tool or the
    // phase is not the edit.
    bool ArmRunTool(int32_t ItemId);
    // Pieces of the current setup the tool is on.
    int32_t CountToolUses(uint8_t Tool) const;
    // Whether the tool is on the piece (a lock on a broken door is not).
    bool IsToolApplied(uint8_t Tool, ARBLSceneActor* Actor) const;
    // Each bound entrance's readout is laid out for the eye over its setup's mark.
    void PlaceEntranceReadouts();
    // What lies in a driving car's way at Point: 1 when a barrel there (or beside the car) was set
    // off, 2 when a heavy prop blocks it, else 0.
    uint8_t TestCarPath(ARBLVehicle* Car, const FVector& Point);
    void RunBot(ARBLPlayerPawn* Pawn, float DeltaSeconds);
    void RunSceneAutoPlay(ARBLPlayerPawn* Pawn, float DeltaSeconds);
    void RunMenuAutoPlay(ARBLPlayerPawn* Pawn, float DeltaSeconds);
    // Ends the run bot; with bMakeMovie and "RBLRunBotMovie" the run film is closed and its movie
    // started (the game then keeps running for it).
    void EndRunBot(bool bMakeMovie);
    // The run bot's steps by phase; Action and Edit return false when the bot ended.
    void RunBotSlate(ARBLPlayerPawn& Pawn, const std::string& Prefix);
    bool RunBotAction(ARBLPlayerPawn& Pawn, const FVector& Head, const std::string& Prefix, FRBLBotInput& In);
    // The line of fire to the target: a bystander in it turns the aim to another fighter in the clear,
    // or holds the trigger (for at most 7 s).
    void RunBotLineOfFire(const ARBLPlayerPawn& Pawn, const FVector& Head, int32_t TakeKey, const ARBLEnemy* Target,
                          FRBLBotInput& In);
    bool RunBotLineBlocked(const ARBLPlayerPawn& Pawn, const FVector& Head, const ARBLEnemy* Aimed,
                           const FVector& Point) const;
    // Without a gun in hand: pick one up, or a blade, fight whoever is close, wait for a brawler, CUT.
    void RunBotHandToHand(ARBLPlayerPawn& Pawn, const FVector& Head, const std::string& Prefix, int32_t TakeKey,
                          ERBLWeapon Held, const ARBLEnemy* Target, bool bHardTargets, bool bPulse, FRBLBotInput& In);
    bool RunBotEdit(ARBLPlayerPawn& Pawn, const FVector& Head, const std::string& Prefix, FRBLBotInput& In);
    void RunBotApplyAnswer(bool bEditFirst);
    void RunBotWrapped(const std::string& Prefix);
    void RunBotCutting(const FVector& Head, const std::string& Prefix, FRBLBotInput& In);
    void RunBotDeskShots(const std::string& Prefix);
    // Unattended play ends: the scripts stop, and the game quits unless "RBLAutoPlayNoQuit".
    void EndAutoPlay();
    // The nearest active hostile by 3D distance from Head (armoured ones last with bArmorLast);
    // null when none.
    ARBLEnemy* FindAutoPlayTarget(const FVector& Head, bool bArmorLast) const;
    // The wrap menu takes presses: its cool-down after a rebuild has passed.
    bool IsMenuInputArmed() const;
    // The scene script's steps in Action, the edit (true holds start), and the cutting room.
    void SceneAutoPlayAction(ARBLPlayerPawn& Pawn, const FVector& Head, bool& bOutTrigger, bool& bOutGrip,
                             bool& bOutAim, FVector& OutAim, float DeltaSeconds);
    bool SceneAutoPlayEdit();
    void SceneAutoPlayMoves();
    void SceneAutoPlayCutting(const FVector& Head, bool& bOutTrigger, bool& bOutStart, bool& bOutAim, FVector& OutAim);

    // ---- the cast's entrances: by entrance index, neutral answers for an index naming none ----
    // A hand-made stage's entrances get what a location's start gives a generated set's: their
    // recess with its door, the readouts laid out for the lead's eye over the mark, and who is due.
    void PrepareStageEntrances();
    // The entrance is shut (the director's lock on an intact door, fallen stairs, a heavy prop in
    // the doorway); OutReason, when given, says by what. False for null.
    [[nodiscard]] bool IsEntranceBlocked(ARBLEntrance* Entrance, std::string* OutReason) const;
    // The entrance of that index; null when none.
    ARBLEntrance* FindEntrance(int32_t EntranceIndex) const;
    // The walk through a recessed entrance without a path and the extra wait of its broken door, s.
    void GetEntranceRecessTimes(int32_t EntranceIndex, float& OutWalk, float& OutDoor) const;
    // 3 s when the director rescheduled the entrance, else 0.
    float GetEntranceExtraDelay(int32_t EntranceIndex) const;
    // The approach path, its head point first when the head is recessed; empty when none.
    void GetEntrancePath(int32_t EntranceIndex, std::vector<FVector>& OutPath) const;
    // Where a cast member waits inside a recessed entrance without a path; false when none.
    bool GetEntranceRecessPoint(int32_t EntranceIndex, FVector& OutPoint) const;
    void PulseEntranceOf(ARBLEnemy* Enemy);
    void NotifyEntranceUsed(ARBLEnemy* Enemy);
    // 0 (OutOffset the step in from his entrance, untouched outside generated locations), 1 when
    // he was sent round to another entrance, 2 when no entrance can take him.
    uint8_t RerouteFromLockedEntrance(ARBLEnemy* Enemy, FVector& OutOffset);
    // The nearest open entrance of the same setup at most 1 m higher or lower; null when none.
    ARBLEntrance* FindOtherWayIn(const ARBLEntrance& Blocked) const;
    // The nearest other enemy that is an active hostile and no longer waiting to enter; null when none.
    ARBLEnemy* FindNearestActiveEnemy(ARBLEnemy* Enemy) const;

    // ---- grab moves and flung bodies ----
    // The move a closing hand takes on the nearest enemy offering one (Facing the lead's flat view);
    // None outside live play or when no enemy offers one.
    ERBLGrabMove TryGrabMove(const FVector& HandPoint, const FVector& Facing, ARBLEnemy*& OutEnemy);
    // A move's feedback: its title, sounds, hit-stop, time pulse and haptic; the dojo judges it.
    void NotifyGrabMove(ERBLGrabMove Move, ARBLEnemy* Enemy);
    // The armed enemy whose gun a hand aims at (within MaxDistance of HandPoint, and within 45
    // degrees of Dir from Origin beyond 28 cm); null when none.
    ARBLEnemy* FindEnemyToGrab(const FVector& Origin, const FVector& Dir, const FVector& HandPoint,
                               float MaxDistance) const;
    // The enemy's gun as an item for the lead's hand; null outside live play or when he has none.
    ARBLWeaponPickup* TakeEnemyWeapon(ARBLEnemy* Enemy);
    // A flung body at Location knocks down the enemies it meets and sets off barrels and props.
    void HandleBodyImpact(AActor* Body, const FVector& Location, const FVector& Direction);

    // ---- melee, punches and blade hits ----
    // A held blade, bat or bottle swung fast (Base the grip end, Tip its tip now, PrevTip a frame
    // earlier); true when it struck something.
    bool HandleMeleeSwing(ERBLWeapon Kind, const FVector& Base, const FVector& Tip, const FVector& PrevTip,
                          const FVector& TipVelocity);
    // A bare fist swept from From to To; true when it struck an enemy or broke a pane.
    bool HandlePunch(const FVector& From, const FVector& To, float Radius, const FVector& HandVelocity);
    // An enemy's guard stops the fist; true when one did (the hand flashes and pulses).
    bool TryHandDeflect(const FVector& From, const FVector& To, float Radius, int32_t Hand);

    // ---- AI cinema ----
    void TickCinema();

    // ---- weapons and explosives ----
    // The level's item table: every armoury kind on a practice level, one kind and the riot shield
    // on a story scene; nothing on the main menu and the unarmed and sword scenes.
    void SpawnArmoury();
    // The sniper's bolt worked: home (bForward) or back.
    void PlayBoltSound(const FVector& Location, bool bForward);
    // A grenade, satchel or TNT goes off at Location (live play only; a missile's hit is TNT, a
    // drone brought down a grenade).
    void ExplodeCharge(AActor* Instigator, ERBLWeapon Kind, const FVector& Location);
    // Everything within Radius of Origin takes the blast: enemies, drones, props, barrels, the car,
    // doors and the lead. No phase test of its own (the lead is hurt only in Action).
    void HandleExplosion(AActor* Source, const FVector& Origin, float Radius);
    // Every armed satchel of the throw pool goes off (live play only).
    void DetonateSatchels();
    bool HasArmedSatchel() const;
    // The lead's held weapon falls as a pickup (a reused or new drop); null outside live play, for
    // None, or when no drop can be spawned.
    ARBLWeaponPickup* DropFromHand(ERBLWeapon Kind, const FTransform& At);
    // Every item lying at home is put back there and settles on what is under it now (the
    // director may have carried or cut away its table); pooled, held and flying items are left.
    void SettleItemsAtHome();
    // A taser's stun test from From toward To; true when an enemy was stunned. Live play only.
    bool FireTaser(const FVector& From, const FVector& To, bool bRanged);
    void PlayGunDropSound(const FVector& Location, float ImpactSpeed, bool bLarge);
    void PlayBladeImpact(const FVector& Location, bool bBat);
    // A round, blow or thrown item presses a 3D button (with bOnlyWhenLive only in live play).
    void PressButtonByHit(ARBLButton* Button, bool bOnlyWhenLive);
    // The DETONATE button exists exactly while an armed satchel waits in live play and no hand
    // holds a detonator.
    void UpdateDetonateButton(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input);

    // ---- throwing ----
    // Launches a free item of the throw pool; false with the limit message when all are busy, and
    // false for an empty pool.
    bool ThrowItem(ERBLWeapon Kind, const FTransform& From, const FVector& Velocity, bool bAimAssist);
    // The velocity turned toward the best-aligned enemy or breakable prop within 14 degrees and
    // 120 to 2600 cm, raised against the drop; Velocity unchanged without one.
    FVector AimAssistThrow(const FVector& Origin, const FVector& Velocity, float Gravity) const;
    // What a thrown item does to what its flight trace hit, and what becomes of the item.
    void HandleThrownItemHit(ARBLWeaponPickup* Item, const FHitResult& Hit, const FVector& Velocity);
    // The hint lines of the current phase and held items for the pawn's hint cards.
    void CollectHandHints(ARBLPlayerPawn* Pawn, std::vector<FRBLHintLine>& OutLines, bool& bOutKeep) const;
    // One 3D menu button facing the player start, appended to Buttons; null when none is made.
    ARBLButton* SpawnMenuButton(int32_t Id, const std::string& Label, const FVector& Location, float Width,
                                float Height, float TextSize, bool bEnabled);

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
    std::array<USoundBase*, 9> BlockSounds{}; // loaded at the first take; bank-major, 3 variants each

    // ================= runtime state =================
    ERBLLevelKind LevelKind = ERBLLevelKind::Scene;

    // menu state
    TWeakObjectPtr<ARBLButton> HoveredButton;
    TWeakObjectPtr<ARBLButton> TouchedButton;
    int32_t PendingPress = 0;      // id of a pressed button waiting for the next Tick; 0 none
    float PressCooldownTime = 0.f; // world seconds before which nothing is pressed
    bool bMenuActive = false;      // presses are accepted (all released since the menu appeared)
    bool bWrapMenuShown = false;
    int32_t MenuPage = 0; // ERBLMenuPage of the main-menu level
    bool bMenuFollowsHead = false;
    bool bMenuPanelPlaced = false;
    FVector MenuPanelLocation = FVector::ZeroVector;      // centre of the follow-the-head panel
    std::vector<TWeakObjectPtr<AActor>> MenuHiddenActors; // hidden while they stand before the menu
    std::string SeedEntry;                                // digits typed on the SEEDED RUN page, at most 6
    double ShutDownConfirmUntil = -1.0; // world seconds; a second SHUT DOWN press before it ends the run
    // AI cinema sends: world real time until which a second press of 907 or 908 sends (0 none);
    // the export in progress is to be sent; the cutting room was opened only for that send.
    double ConfirmDeadline = 0.0;
    // World real time until which a second RETRY WHAT FAILED sends again clips the service may
    // already have (0 none).
    double RetryConfirmDeadline = 0.0;
    bool bSendAfterExport = false;
    bool bLeaveAfterSend = false;
    double LastLabelRefresh = 0.0; // world real time of the last cinema label refresh

    int32_t SceneIndex = 0;
    // practice: seconds each downed partner or broken prop has waited to go home
    std::unordered_map<TWeakObjectPtr<ARBLSceneActor>, float> PracticeResetTimers;

    // scene rules of the take
    int32_t RoundsLeft = 0;
    int32_t BossPhase = 0;       // 0 no call yet, 1 called for help, 2 hurt and not alone
    float VipClock = 0.f;        // scaled seconds of action while a VIP stands
    float OutOfRoundsTime = 0.f; // scaled seconds with no round left while a VIP stands
    int32_t Infighting = 0;      // friendly-fire turns in this take

    // weapons and explosives
    int32_t BarrelChain = 0;       // barrel explosions less than 2.5 film seconds after the previous
    float LastBarrelTime = -100.f; // film time of the last barrel explosion
    int32_t ThrowCursor = 0;       // round-robin position in ThrowPool; only grows

    // combat feedback (lives with the level)
    bool bBlockSoundsLoaded = false;
    std::array<int32_t, 3> LastBlockSound{-1, -1, -1}; // variant last chosen per bank; -1 none
    int32_t BlockSoundCount = 0;
    int32_t PainSoundIndex = 0;
    // melee counters (never reset in a level; the practice report reads them)
    int32_t BladeCuts = 0;       // katana blows that landed on an enemy or severed debris
    int32_t ThrownHits = 0;      // thrown items that hurt an enemy or left a prop broken
    int32_t BladeSoundIndex = 0; // shared by the swooshes (mod 3) and the slices (mod 4)
    bool bPlayerHitShotQueued = false;
    bool bPropBreakShotQueued = false;
    std::string PendingScreenshot; // queued automated-play screenshot
    float ScreenshotDelay = 0.f;   // s until it is taken

    // the automatic edit and the camera rig
    FRBLAutoEditAnalysis AutoAnalysis;                   // reset when a take wraps
    std::vector<FRBLFilmEditSnapshot> FilmEditSnapshots; // newest last
    float CarryDistance = 0.f;                           // cm from the pointer's origin to a carried camera
    int32_t LiveCamera = 0;
    std::vector<uint8_t> UndoLog; // 0 cut, 1 effect, 2 speed change, 3 camera added, 4 snapshot
    bool bCamerasTouched = false; // the rig was changed by hand (the edit is dirty)
    int32_t SpeedIndex = 3;       // 0.1x, 0.25x, 0.5x, 1x, 2x, 4x
    ERBLPostMode PostMode = ERBLPostMode::Idle;
    bool bRunMovieDefaultFraming = false; // the run movie films a take without an edit of its own

    // film edit of the take (saved with it)
    std::vector<FRBLFilmCut> Cuts;
    std::vector<FRBLSpeedChange> SpeedChanges;
    std::vector<FRBLFilmEffect> Effects;
    int32_t Look = 0;      // 0..3
    float BaseSpeed = 1.f; // playback speed where no speed change applies

    // cutting-room playback
    bool bPlaybackOn = false;    // a playback (or export pass) is running
    float Playhead = 0.f;        // film seconds of the replay
    bool bPaused = false;        // the running pass is paused
    float SeekTarget = -1.f;     // film seconds being sought; -1 none
    bool bExportPicture = false; // the running pass is an export's picture pass
    bool bRecordingSound = false;
    int32_t EffectKind = 0; // 0..10, the effect chosen on the desk
    bool bPlacingEffect = false;
    int32_t LeadCursor = 0;  // the last lead sample at or before the playhead
    int32_t EventCursor = 0; // events at or before the playhead
    std::vector<TWeakObjectPtr<UParticleSystemComponent>> EffectParticles;
    std::vector<TWeakObjectPtr<UAudioComponent>> EffectSounds;
    bool bCamerasFollowLead = false; // run movie: the default cameras are re-placed near the lead at cuts

    // the timeline
    bool bTimelineDrag = false;
    int32_t TouchHand = -1;         // the hand whose fingertip touches the bar; -1 none
    int32_t TimelineLabelStep = -1; // the playhead in tenths last written into the bar's label

    // movie export
    std::string SoundPath;
    std::string MoviePath;
    std::string FramesFolder;
    int32_t ExportFrameCount = 0; // picture-pass frames handled, the first two (not saved) included
    bool bFrameSaveFailed = false;
    bool bSoundRecording = false;                 // the sound pass records the mixer's output
    bool bSoundWritten = false;                   // this export's sound pass wrote its WAV
    std::shared_ptr<FRBLFrameWriter> FrameWriter; // the picture pass's PNG writes (no encoder)
    std::shared_ptr<FRBLFramePipe> FramePipe;     // the encoder fed by the picture pass
    int32_t PipedFrames = 0;                      // frames the piped encoder was told to expect
    TFuture<FRBLEncodeResult> EncodeJob;          // invalid when none
    std::string ExportResult;

    // run movie and take filing
    bool bTakeFiled = false;     // this setup's wrapped take was offered to the film
    bool bAwaitingSaves = false; // CREATE RUN MOVIE waits for take saves
    bool bRunMovieLevel = false; // this level was opened to render a run-movie clip
    int32_t RunMovieClip = -1;   // the clip this level renders
    bool bRunClipLevelReady = false;
    bool bRunClipStarted = false;
    bool bRenderingRunClip = false; // the running export is a run-movie clip (no input)
    bool bRunClipDone = false;

    // the self-tests
    int32_t ScrubTestStep = 0;    // the next step to check; 0 before the test
    float ScrubTestTime = 0.f;    // world seconds when the current wait began
    int32_t ScrubTestHash = 0;    // a scene hash kept from step 5 to 6
    std::string ScrubTestFailure; // why the scrubber self-test stopped; empty while it runs or passed
    int32_t AutoCutStage = 0;     // 0 checks, 10 pointer, 1 shots, 2 set picture, 3 export, 100 done
    int32_t AutoCutIndex = -1;
    float AutoCutTicks = 0.f;
    std::string AutoCutFolder;
    std::string AutoCutResult; // the camera and AUTO self-test's sentence once it ended

    std::string PendingLevel; // map path opened by the next Tick
    FVector CarryPosition = FVector::ZeroVector;
    FRBLTakeLog LiveLog; // the running take's lead track and events, filled in Action
    FRBLTakeLog TakeLog; // the last wrapped or loaded take's

    std::vector<FRBLEditUndo> EditUndo;
    bool bGeneratedLevel = false;
    FRBLLocationPlan Plan;
    int32_t CurrentSetup = -1;
    bool bChallengeTake = false; // the current setup is played as its director's challenge
    bool bMovingOnSlate = false;

    // run state
    int32_t ArmedTool = -1;        // run item id of the armed tool, -1 none
    int32_t RunWrapState = 0;      // ERBLRunWrap: what the run wrap menu shows
    std::string RunWrapText;       // result text of the last setup or location
    int32_t DoorsBlockedCount = 0; // entrances of the setup blocked at take start with someone due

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

    // auto-play state: step counters of the unattended play scripts
    float AutoTimer = 0.f; // s
    int32_t AutoStage = 0;
    float AutoPulseClock = 0.f; // s
    bool bGrabTried = false;    // the scene script's one grab attempt of the level was made
    uint8_t CuttingModeSeen = 0;
    bool bCuttingShotTaken = false;
    int32_t PreviewPlays = 0;
    float MenuWarmup = 0.f; // s idled by the menu script under "RBLPerfTest"
    // the run bot
    int32_t BotAttempts = 0; // edit visits counted in the current setup
    int32_t BotStage = 0;
    float BotTimer = 0.f; // s

private:
    // Phase Action on a Scene level whose row limits the rounds.
    bool IsRoundLimited() const;
    void TickPhase(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds);
    void TickLogos(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds);
    void TickSlate(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input);
    void TickFailed(const FRBLPawnInput& Input, float DeltaSeconds);
    void TickWrapped(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds);
    void FindStartMark();
    void SpawnPools();
    // The threats left: the VIPs when the take has any, else every hostile enemy and flying drone.
    bool HasThreatsLeft() const;
    // Something still moves above the floor: a body, a tumbling item or a disturbed car.
    bool IsActionMoving() const;
    void TickCarry(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, const FVector& Origin, const FVector& Dir,
                   float DeltaSeconds);
    void BeginCarry(ARBLSceneActor* Piece, const FVector& Origin, const FVector& Dir, ARBLPlayerPawn* Pawn);
    void SetOutOfEditsHint();
    // The unattended scripts start their steps over (take start, wrap, edit).
    void ClearAutoPlayState();
};
