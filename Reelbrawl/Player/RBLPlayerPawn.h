#pragma once

#include "Player/RBLHandGestures.h"
#include "Player/RBLHandRig.h"
#include "Player/RBLHintLine.h"
#include "Player/RBLPawnInput.h"
#include "Player/RBLWeapon.h"

#include "Render/TextRenderComponent.h"
#include "Render/ViewTargetInterface.h"

#include "World/Pawn.h"

#include "Core/Color.h"
#include "Core/Quat.h"
#include "Core/RandomStream.h"
#include "Core/Rotator.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class AActor;
class UAnimSequence;
class UCameraComponent;
class UCapsuleComponent;
class UMaterialInstanceDynamic;
class UMaterialInterface;
class UParticleSystem;
class UProceduralMeshComponent;
class USceneCaptureComponent2D;
class USceneComponent;
class USkeletalMesh;
class USoundBase;
class USphereComponent;
class UStaticMesh;
class UStaticMeshComponent;
class UTexture;
class UTextRenderComponent;
class UTextureRenderTarget2D;

// The lead: the player's body in the scene, in VR (a head-mounted display is enabled at BeginPlay:
// two tracked hands) or at a flat screen (camera, desktop hand and crosshair, mouse look and
// crouch). The mode is decided once in BeginPlay and never revisited.
//
// The pawn ticks in the pre-physics group after the game mode and keeps real time (it is not
// registered with the time subsystem); its Tick runs the whole frame in a fixed order and writes the
// player's motion, which the time subsystem turns into the time scale later in the same frame. It
// owns the surfaces that follow the view (clapperboard, HUD text, status line, hover label, logos,
// monitor, edit buttons, pointer beam, hearts and damage vignette) and the controller vibration.
// Units: cm, degrees, seconds. Hands are indexed 0 left and 1 right.
//
// The class is split by concern over several source files named after the concern.
class ARBLPlayerPawn : public APawn, public IRenderViewTarget
{
public:
    using Super = APawn;

    ARBLPlayerPawn();

    static void DeclareProperties(UClass& Class);

    void BeginPlay() override;
    void EndPlay(EEndPlayReason::Type EndPlayReason) override;
    void Tick(float DeltaSeconds) override;
    // The actor camera with its additive offset, then the head fade and the held-body hand poses
    // again so that they match the frame being drawn.
    void CalcCamera(float DeltaTime, FMinimalViewInfo& OutResult) override;

    // ---- construction steps ----
    void CreateHandRig(int32_t Hand, const char* Suffix);
    // A text component (not attached): alignments, readable font, world size, no collision or
    // shadow, empty text.
    UTextRenderComponent* MakeTextComponent(const char* Name, float WorldSize, EHorizontalTextAlignment Horizontal,
                                            EVerticalTextAlignment Vertical);
    UStaticMeshComponent* MakeMeshChild(const std::string& Name, USceneComponent* Parent, UStaticMesh* Mesh,
                                        UMaterialInterface* Material);
    // Hidden, no collision, no shadow, no asynchronous cooking.
    UProceduralMeshComponent* MakeProceduralMeshChild(const std::string& Name, USceneComponent* Parent);

    // ---- frame and input ----
    // Fills Input from the controller's keys (or the scripted buttons) with one-frame press edges,
    // updates EyeHeight and PointingHand and releases bTriggerLatch once no trigger is held.
    void PollControllers(float DeltaSeconds);
    // Automated play's buttons for this frame: the right trigger, right grip and start input, and
    // a world point to aim at. From the first call on the pawn stays scripted.
    void SetScriptedInput(bool bTrigger, bool bGrip, bool bStart, bool bAim, const FVector& AimPoint);
    void UpdateHand(int32_t Hand, float DeltaSeconds);
    // In live play the lower button sets off every armed satchel, whatever the hands hold.
    void UpdateRemoteDetonation();
    // The hand's grip point in the world: DesktopHand on a flat screen, else the grip bone or Grip.
    FVector GetHandGripPoint(int32_t Hand) const;

    // ---- view and motion ----
    void UpdateView(float DeltaSeconds);
    // Writes the time subsystem's Motion (0..1); nothing without one or for a zero frame time.
    void UpdateMotion(float DeltaSeconds);

    // ---- queries ----
    // The point enemies and blasts aim at: the camera 28 cm lower.
    FVector GetTargetPoint() const;
    // The floor under the lead: the capsule's bottom less 2 cm (from height 0 without a root).
    float GetFloorZ() const;
    void GetHandPose(int32_t Hand, FVector& OutLocation, FQuat& OutRotation) const;
    void GetHandRay(int32_t Hand, FVector& OutOrigin, FVector& OutDirection) const;
    FVector GetHeadLocation() const;
    float GetViewYaw() const;
    void GetPointerRay(FVector& OutOrigin, FVector& OutDirection) const;
    // 0 UNDO, 1 RESET SCENE, -1 none (also while the buttons are hidden). Direction is a unit vector.
    int32_t HitTestEditButtons(const FVector& Origin, const FVector& Direction) const;

    // ---- hearts, hits and reset ----
    // Costs hearts in live play only (Action or Practice, no take end pending); at zero the take
    // is cut ("The lead was hit"), except in practice where the hearts refill.
    void TakeHit(int32_t Damage, AActor* Instigator);
    // Puts the lead on its mark for a take, refills the hearts and empties the hands.
    void ResetForTake(const FTransform& Start);
    void ResetHands();
    // Takes the player's options into the pawn (shake off, pointing hand, volume, hints).
    void ApplyOptions();

    // ---- view effects and haptics ----
    // Channel 0 gun, 1 punch, 2 melee, 3 explosion, 4 lead hit; strength 0..1. Live play only.
    void AddViewShake(uint8_t Channel, float Strength);
    void ClearViewShakes();
    // The damped rattle of the running channels at Time (world real seconds), scaled by Scale.
    FVector ComputeShakeOffset(double Time, float Scale) const;
    void UpdateViewEffects(float DeltaSeconds);
    void UpdateHeadCollisionAndFade(float DeltaSeconds);
    // 0 (no enemy body within 14 cm of Head) to 1 (8 cm or closer).
    float GetHeadInBodyAmount(const FVector& Head) const;
    void PoseHandsOnHeldBodies();
    // Vibration: overlapping requests keep the stronger amplitude and the longer time (at most
    // 0.4 s). Hand 0 left, 1 right; other hands only with bBothHands. Nothing with haptics off or
    // without a player controller.
    void Rumble(float Amplitude, float Seconds, bool bBothHands, int32_t Hand = 1);
    void PulseHand(int32_t Hand);

    // ---- HUD surfaces ----
    void ShowSlate(const std::string& Line, int32_t Take, const FColor& LineColor, bool bNoClap,
                   const std::string& Hint);
    // Latches the clap (not before 0.22 s of the slate); returns the slate time (-1 without a slate).
    float ClapSlate();
    void UpdateSlate(float DeltaSeconds);
    void SetHudText(const std::string& Main, const std::string& Sub, const FColor& Color);
    void UpdateHudPlacement(float DeltaSeconds);
    void SetStatusText(const std::string& Text);
    // An empty text hides the words and leaves the label where it was. Lines wider than 24 times
    // the label's size are broken at spaces; at a flat screen a label that would lie over the HUD's
    // lines moves below them (above them when that would leave the view).
    void SetHoverLabel(const std::string& Text, const FVector& Location);
    // Logo 1 studio, 2 game; anything else (or a missing logo) hides the plane.
    void ShowLogo(int32_t Logo, float Opacity);
    // Null hides the monitor.
    void ShowMonitor(UTexture* Texture);
    void ShowEditButtons(bool bShow);
    // -1 for none.
    void HighlightEditButton(int32_t Index);
    void SetPointerBeam(int32_t Mode, float Length, const FLinearColor& Color);
    // Places a 100 cm cylinder from From to To at Width cm across; hidden when shorter than 1 cm.
    void DrawBeam(UStaticMeshComponent* Beam, const FVector& From, const FVector& To, float Width);

    // ---- hearts display ----
    // Kind 0 a whole heart, 1 the left half, 2 the right half; replaces mesh section 0.
    void BuildHeartMesh(UProceduralMeshComponent* Mesh, int32_t Kind);
    // Appends the triangle in both windings with flat normals to the arrays being built.
    void AddTwoSidedTriangle(const FVector& A, const FVector& B, const FVector& C);

    // ---- weapons in hand ----
    // The constructor's last step: scope, bolt, item and bow components (hidden).
    void CreateWeaponComponents();
    // The one change of what a hand holds: resets the hand's weapon state and puts the kind's gun
    // or item mesh, grip, muzzle and flash on it. A kind outside the table (Count and above) is
    // refused and nothing changes.
    void SetHandWeapon(int32_t Hand, ERBLWeapon Kind);
    // Puts the held kind's meshes, grip, muzzle and flash on the hand again, keeping its weapon
    // state (cooldown, bolt, links, item history): a hand switched between controller and bare
    // hand holds the same gun in the same state.
    void FitHandWeapon(int32_t Hand);
    // The item half of FitHandWeapon: the item mesh on its pivot, shown, with its grip and pitch.
    void ApplyHeldItem(int32_t Hand, ERBLWeapon Kind);
    // The per-kind gun look of Uzi and the later kinds, on top of the pistol or rifle defaults.
    void ApplyGunVariant(int32_t Hand, ERBLWeapon Kind);
    // The gun's fire animation; null for kinds that play none.
    UAnimSequence* GetFireAnim(ERBLWeapon Kind) const;
    // A blade, club, bottle or contact taser seated between the grip bones of a bare tracked hand.
    void GripItemInBareHand(int32_t Hand);
    // 0 open, 1 reaching, 2 gripping.
    void SetHandPose(int32_t Hand, int32_t Pose);
    // The hand's bone names and, for controller hands, the rest transforms and finger poses.
    void BuildHandBoneMap(int32_t Hand);
    // BeginPlay's last set-up: the flat-screen item pivot, the options, the scope's lens and target.
    void SetUpHandsAndScope();

    // ---- guns ----
    // The kind fires again and again while the trigger is held (the gun table's automatic flag).
    bool IsAutomaticGun(ERBLWeapon Kind) const;
    // One trigger pull of the hand's gun: the bolt and round rules, the pellets through the pool,
    // the shot's log, sound, flash, casing, recoil, rumble and time pulse.
    void FireHandGun(int32_t Hand);
    // The free hand on a two-handed gun's fore-grip or on the sniper's bolt, once a frame.
    void UpdateForeGripAndBolt(float DeltaSeconds);
    // The sniper's bolt at Pull (0 home, 1 fully back) for the hand holding it.
    void UpdateBoltCycle(int32_t Hand, float Pull);
    // Draws the hand that supports a gun or works its bolt on the grip or handle.
    void PlaceAssistingHand();
    // A steadied two-handed gun bends its aim toward the best visible body part near the line.
    void UpdateSupportedAim(int32_t Hand, float DeltaSeconds);
    void UpdateScope(float DeltaSeconds);
    // Whether a held shield or blade stops a round crossing Start..End before the fraction Limit
    // (live play only); OutPoint is where, on the earliest blocking item.
    bool InterceptProjectile(const FVector& Start, const FVector& End, FVector& OutPoint, float Limit,
                             bool bSkipBlades);

    // ---- grabbing, holding and dropping ----
    // The grab step of a hand's frame: the grab cone, the pull, bodies, grab moves, gun snatches.
    void UpdateGrab(int32_t Hand, float DeltaSeconds, bool bLive);
    // A grip press's body grab or grab move; false when neither happened.
    bool TryGrabBody(int32_t Hand, const FVector& HandPoint, const FVector& Origin, const FVector& Direction);
    // The hand (and a free other hand) reach for the enemy's grapple bones; nothing for null.
    void HoldBody(int32_t Hand, ARBLEnemy* Enemy);
    // Lets go of the held body or drops the held weapon as a pickup; false when nothing was let go.
    bool DropHeld(int32_t Hand);
    void UpdateTackleGlide(float DeltaSeconds);
    // Blends a controller hand's fingers toward its pose (at once with bSnap).
    void ApplyHandPose(int32_t Hand, float DeltaSeconds, bool bSnap);
    // Where the lead's double draws the hand: 1 a gun, 2 on a fore-grip, 3 another item, 4 an empty
    // gripping hand, 0 an open one.
    uint8_t GetHandSnapshot(int32_t Hand, FVector& OutLocation, FQuat& OutRotation) const;
    void UpdateGrappleReach(float DeltaSeconds);

    // ---- held items ----
    // The frame of a hand holding an item that is no gun: tracking, then the kind's use.
    void UseHeldItem(int32_t Hand, float DeltaSeconds, bool bLive);
    // Throws the hand's item through the game mode's pool; guns and the bow are refused.
    void ThrowHeldItem(int32_t Hand, const FVector& Velocity);
    void UpdateBow(int32_t Hand, float DeltaSeconds, bool bLive);

    // ---- hand tracking and gestures ----
    void UpdateHandTracking(float DeltaSeconds);
    void SetTrackedHandMode(int32_t Hand, bool bTracked);

    // ---- hand hints ----
    // The game mode's hint lines of this frame; a change restarts the 9 s display.
    void SetHints(const std::vector<FRBLHintLine>& Lines, bool bKeep);
    // 0 flat screen, 1 VR controllers, 2 bare tracked hands (or the RBLHintMode override).
    int32_t GetHintMode() const;
    void UpdateHints(float DeltaSeconds);
    void RebuildHints();
    // Marks the hints for laying out again (the options changed).
    void RefreshHints();

    // ---- hand strikes, clash step, parry and block ----
    // A fast closed VR hand punches; on a flat screen (and scripted) a trigger press jabs along the view.
    void TryPunch(int32_t Hand, bool bLive);
    // An empty hand that holds, pulls, grapples and supports nothing (the flat screen's left never).
    bool CanStrikeWithHand(int32_t Hand) const;
    // The flat screen's raised guard: the right grip held on an empty, idle hand.
    bool WantsDesktopGuard() const;
    // An enemy's unarmed strike, its striking segment running from A0-B0 at its start to A1-B1 at
    // its end (B the fist or foot), meets a hand; true with the contact point and the hand.
    bool BlockStrike(const FVector& A0, const FVector& A1, const FVector& B0, const FVector& B1, bool bReachesLead,
                     FVector& OutPoint, int32_t& OutHand);
    // A held katana's blade of the last frame passes within 9 cm of the segment From-To.
    bool ParryWithHeldItem(const FVector& From, const FVector& To);
    // A clash pushes the lead up to 24 cm along Direction (flat), with a fade to black; at most once
    // per 0.65 s of real time.
    void StartClashStep(const FVector& Direction);
    void UpdateClashStep(float DeltaSeconds);

    // ================= tunables =================
    int32_t MaxHealth = 3;
    float MouseSensitivity = 0.12f;
    float GrabConeDegrees = 20.f;
    float GrabRange = 300.f;       // cm
    float GrabPullSeconds = 0.22f; // s
    float PunchSpeed = 130.f;      // cm/s
    float FistRadius = 7.f;        // cm
    FTransform PistolOffset = FTransform::Identity;
    FTransform RifleOffset = FTransform::Identity;
    FVector PistolMuzzle = FVector::ZeroVector;
    FVector RifleMuzzle = FVector::ZeroVector;

    // ================= assets =================
    USkeletalMesh* PistolAsset = nullptr;
    USkeletalMesh* RifleAsset = nullptr;
    UParticleSystem* PistolMuzzleFX = nullptr;
    UParticleSystem* RifleMuzzleFX = nullptr;
    UParticleSystem* ShotgunMuzzleFX = nullptr;
    UParticleSystem* SniperMuzzleFX = nullptr;
    UAnimSequence* PistolFireAnim = nullptr;
    UAnimSequence* RifleFireAnim = nullptr;
    UAnimSequence* ShotgunFireAnim = nullptr;
    UAnimSequence* SniperFireAnim = nullptr;
    std::vector<USkeletalMesh*> GunMeshes;         // 24, by kind
    std::vector<UStaticMesh*> ItemMeshes;          // 24, by kind
    UTextureRenderTarget2D* ScopeTarget = nullptr; // made at BeginPlay
    UMaterialInstanceDynamic* ScopeMID = nullptr;  // made at BeginPlay
    UMaterialInterface* HeartMaterial = nullptr;
    USoundBase* ClapSound = nullptr;
    std::array<UMaterialInterface*, 2> LogoMaterials{};
    UMaterialInstanceDynamic* PointerMID = nullptr;
    UMaterialInstanceDynamic* VignetteMID = nullptr;
    std::vector<UMaterialInstanceDynamic*> HeartMIDs;
    UMaterialInstanceDynamic* HalfMID = nullptr;
    std::array<UMaterialInstanceDynamic*, 2> LogoMIDs{};
    UMaterialInstanceDynamic* MonitorMID = nullptr;
    USceneComponent* HintRoot = nullptr;          // made with the weapon components
    std::array<UStaticMesh*, 9> HintHandMeshes{}; // bare-hand pose models by hint kind
    std::array<UStaticMesh*, 9> HintCtrlMeshes{}; // controller models by hint kind
    std::array<UStaticMeshComponent*, 5> HintModels{};
    std::array<UTextRenderComponent*, 5> HintInputs{};
    std::array<UTextRenderComponent*, 5> HintLabels{};

    // ================= components =================
    UCapsuleComponent* Body = nullptr;
    USceneComponent* VROrigin = nullptr;
    UCameraComponent* Camera = nullptr;
    USphereComponent* HeadCollisionSphere = nullptr;
    USceneComponent* DesktopHand = nullptr;
    UCapsuleComponent* HitCapsule = nullptr;
    std::array<FRBLHandRig, 2> Hands;
    UStaticMeshComponent* PointerBeam = nullptr;
    UTextRenderComponent* HudMain = nullptr;
    UTextRenderComponent* HudSub = nullptr;
    UStaticMeshComponent* HudPanel = nullptr;
    UTextRenderComponent* StatusText = nullptr;
    UTextRenderComponent* HoverLabel = nullptr;
    UTextRenderComponent* Crosshair = nullptr;
    std::array<UTextRenderComponent*, 2> EditButtons{};
    UStaticMeshComponent* DamageVignette = nullptr;
    USceneComponent* HeartRoot = nullptr;
    std::vector<UProceduralMeshComponent*> Hearts;
    UProceduralMeshComponent* HeartHalfL = nullptr;
    UProceduralMeshComponent* HeartHalfR = nullptr;
    USceneComponent* ClapRoot = nullptr;
    UStaticMeshComponent* ClapBoard = nullptr;
    UStaticMeshComponent* ClapArm = nullptr;
    UTextRenderComponent* ClapTitle = nullptr;
    UTextRenderComponent* ClapTake = nullptr;
    UTextRenderComponent* ClapLine = nullptr;
    UTextRenderComponent* ClapHint = nullptr;
    UStaticMeshComponent* LogoPlane = nullptr;
    UStaticMeshComponent* MonitorPlane = nullptr;
    USceneCaptureComponent2D* ScopeCapture = nullptr;
    UProceduralMeshComponent* ScopeLens = nullptr;
    UStaticMeshComponent* ScopeFrame = nullptr;
    UTextRenderComponent* ScopeCross = nullptr;
    std::array<UStaticMeshComponent*, 2> BowString{}; // top, bottom
    UStaticMeshComponent* NockedArrow = nullptr;

    // ================= play mode =================
    bool bVRPlay = false;
    int32_t PointingHand = 1; // the hand whose ray presses buttons and signs
    float EyeHeight = 165.f;  // flat-screen camera height above VROrigin: 165 standing, 92 crouching

    // ================= input =================
    FRBLPawnInput Input;
    // A trigger press has been used up; cleared by polling once neither trigger is held.
    bool bTriggerLatch = false;
    bool bScriptedInput = false;
    bool bScriptedTrigger = false;
    bool bScriptedGrip = false;
    bool bScriptedStart = false;
    bool bScriptedAim = false;
    FVector ScriptedAimPoint = FVector::ZeroVector;
    // Hand-tracking gestures that polling merges in (set by hand tracking).
    std::array<bool, 2> bPinch{};
    std::array<bool, 2> bFist{};
    float StartGestureTime = 0.f;

    // ================= hand tracking (per hand, 0 left) =================
    std::array<bool, 2> bUseTrackedHand{};
    std::array<float, 2> ControllerIdleTime{100.f, 100.f};
    std::array<float, 2> UntrackedTime{};
    std::array<float, 2> TrackedTime{};
    std::array<float, 2> PinchTime{};
    std::array<float, 2> FistTime{};
    std::array<float, 2> IndexCurl{};
    std::array<bool, 2> bTriggerCurl{};
    std::array<FVector, 2> PalmLocation{};
    std::array<bool, 2> bDropGesture{};
    std::array<FRBLShakeGesture, 2> ShakeGestures{};
    bool bDropBothGesture = false;
    FRBLClapGesture ClapGesture;
    bool bStartGestureLatch = false;
    bool bTrackingSeen = false;

    // ================= hand hints =================
    std::vector<FRBLHintLine> HintLines;
    bool bKeepHints = false;
    bool bHintsDirty = false;
    float HintTimer = 0.f;
    int32_t HintModeInUse = -1;
    int32_t HintModeOverride = -1; // from "RBLHintMode=": 1 controller, 2 hands, -1 automatic
    int32_t HintCount = 0;         // slots laid out

    // ================= view and motion =================
    float ViewPitch = 0.f; // flat screen, -80..80
    float LookSpeed = 0.f; // degrees per second this frame
    bool bHasMotionSample = false;
    FVector PrevHeadLocation = FVector::ZeroVector;
    FRotator PrevHeadRotation = FRotator(0.0, 0.0, 0.0);
    float DesktopGuardBlend = 0.f;

    // ================= hearts and hits =================
    int32_t HeartsLeft = 3;
    float HitAge = -1.f; // seconds since the last hit that cost a heart; -1 none
    int32_t BrokenHeart = 0;

    // ================= view effects and haptics =================
    std::array<double, 5> ShakeStart{-1.0, -1.0, -1.0, -1.0, -1.0};
    std::array<float, 5> ShakeStrength{};
    float HeadFade = 0.f;
    float ClashFlash = 0.f;
    bool bCameraFadeActive = false;
    std::array<float, 2> RumbleSeconds{};
    std::array<float, 2> RumbleAmplitude{};

    // ================= later features' state the reset clears =================
    double ClashStepStart = -100.0;    // real seconds; negative when no clash step runs
    double LastClashStepTime = -100.0; // when the last one started (its cooldown)
    bool bClashStepMoved = false;
    FVector ClashTarget = FVector::ZeroVector; // the actor location the step ends at
    float GlideTime = -1.f;
    FVector GlideFrom = FVector::ZeroVector;
    FVector GlideTo = FVector::ZeroVector;

    // ================= guns =================
    // Draws the pellets' spread; reseeded at every take so a take's shots repeat.
    FRandomStream SpreadStream{SpreadSeed};
    static constexpr int32_t SpreadSeed = 1977;

    // ================= scope =================
    int32_t ScopedHand = -1; // the hand whose gun the scope is on; -1 none
    float ScopeBlend = 0.f;  // 0 lens on the gun .. 1 lens filling the view
    float DefaultFOV = 90.f; // the camera's field of view at BeginPlay, degrees

    // ================= HUD surfaces =================
    int32_t SceneNumber = 1;
    float SlateTime = -1.f; // seconds since the slate was shown; -1: no slate (writing -1 hides it)
    float ClapTime = -1.f;  // slate time of the clap; -1 not latched
    bool bClapPlayed = false;
    float HudHeight = 0.f;
    float HudHeightShown = 0.f;
    bool bHidePanel = false;
    int32_t ShownLogo = 0;
    bool bMonitorPlaced = false;
    bool bEditButtonsShown = false;
    int32_t HighlightedEditButton = -1;
    int32_t PointerBeamMode = 0;
    float PointerBeamLength = 0.f;
    FLinearColor PointerBeamColor = FLinearColor(1.f, 1.f, 1.f, 1.f);
    std::string HoverLabelText; // the hover label as asked for, before its lines were broken

private:
    // At a flat screen the hover label moves clear of the HUD's lines (see SetHoverLabel).
    void KeepHoverLabelClearOfHud();
    void UpdatePointerBeam();
    void UpdateHearts();
    void UpdateHitCapsule();
    void DecayRumble(float DeltaSeconds);
    void SetControllerVibration(int32_t Hand, float Frequency, float Amplitude);
    // Stops the camera manager's fade (only the pawn's own manual fade with bOnlyOurFade).
    void StopCameraFade(bool bOnlyOurFade);
    void SetUpFlatScreen();
    void SetUpVR();

    // Raw buttons as polled last frame: left trigger, right trigger, left grip, right grip, start,
    // lower button, reset key.
    std::array<bool, 7> bPrevRaw{};
    // Scratch arrays of the heart mesh being built.
    std::vector<FVector> BuildVertices;
    std::vector<int32_t> BuildIndices;
    std::vector<FVector> BuildNormals;
};
