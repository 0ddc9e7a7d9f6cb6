/*
 * Drives the game mode each frame. Tick sets what is visible, then needs a player pawn; with one
 * it starts the scene, opens a requested level, passes on a queued button press, runs the handler
 * of the current Phase and draws the HUD. The handlers share PhaseTimer, which counts up during
 * the logos and down on the failed and wrapped screens, so code that changes Phase must leave the
 * timer right for the new one.
 */
#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLGameModeRules.h"
#include "SceneFlow/RBLStatics.h"

#include "Locations/RBLFilmCrew.h"
#include "Locations/RBLSceneGeometry.h"
#include "Player/RBLPawnInput.h"
#include "Player/RBLPlayerPawn.h"

#include "World/GameplayStatics.h"
#include "World/World.h"

#include "Core/MathUtil.h"
#include "Core/StringUtil.h"

namespace
{
constexpr float LogoSeconds = 2.8f; // each logo
constexpr float LogoFadeSeconds = 0.45f;
constexpr float FailedSkipBelow = 0.9f; // a failed screen may be skipped once this much is left
// The CUT slate covers the failed card for most of its 1.4 s, so the edit repeats the reason.
constexpr float CutReasonHintSeconds = 6.f;
const FColor SlateAmber(255, 176, 32, 255);
} // namespace

// Fades each logo in and out by taking the smaller of two ramps. At 3.0 s logo 2 is 0.2 s old, so
// its opacity is 0.2 / 0.45, about 0.44. Past the end of logo 2 the second ramp clamps to 0.
int32_t RBLLogoAt(float Seconds, float& OutOpacity)
{
    const int32_t Logo = Seconds < LogoSeconds ? 1 : 2;
    const float T = Logo == 1 ? Seconds : Seconds - LogoSeconds;
    OutOpacity = FMath::Min(FMath::Clamp(T / LogoFadeSeconds, 0.f, 1.f),
                            FMath::Clamp((LogoSeconds - T) / LogoFadeSeconds, 0.f, 1.f));
    return Logo;
}

void ARBLGameMode::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);

    // Both visibility calls come before the pawn check, so they also run on frames without a pawn.
    // The setup index is -1 unless a generated level has started its scene.
    RBLShowOnlySetup(GetWorld(), bGeneratedLevel && bSceneStarted ? CurrentSetup : -1);
    RBLSetCrewVisible(GetWorld(), Phase == ERBLPhase::Cutting);

    ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this);
    if (!Pawn)
    {
        return;
    }

    if (!bSceneStarted)
    {
        // Reached only once a pawn exists, so a late pawn just delays the start of the scene.
        StartScene();
        Pawn->ResetForTake(StartMark);
        if (bEnterMenuDirectly)
        {
            EnterMenuLevel(Pawn);
        }
    }

    // A requested level opens now and ends this frame: nothing else runs, no HUD is drawn.
    if (!PendingLevel.empty())
    {
        // Taken out of the member before the level opens, so the request cannot fire twice. The
        // clear is needed because a moved-from string has no guaranteed content.
        const std::string Level = std::move(PendingLevel);
        PendingLevel.clear();
        FGameplayStatics::OpenLevel(this, std::string_view(Level), true);
        return;
    }

    if (PendingPress != 0)
    {
        // Copied and zeroed before the call, so a press queued while this one is handled stays for
        // the next Tick.
        const int32_t Press = PendingPress;
        PendingPress = 0;
        OnButtonPressed(Press);
    }

    FinishExport();
    TickCinema();

    // When the run movie takes the frame, autoplay, the message and hint timers and the phase
    // handler are all skipped, but the HUD is still drawn.
    if (!TickRunMovie())
    {
        // A reference, not a copy: whatever autoplay changes in the pawn's input below reaches the
        // phase handler in this same Tick.
        const FRBLPawnInput& Input = Pawn->Input;
        if (bAutoPlay && !bRunMovieLevel && !bRenderingRunClip)
        {
            if (LevelKind == ERBLLevelKind::Scene)
            {
                if (bGeneratedLevel)
                {
                    RunBot(Pawn, DeltaSeconds);
                }
                else
                {
                    RunSceneAutoPlay(Pawn, DeltaSeconds);
                }
            }
            else if (Phase != ERBLPhase::Logos)
            {
                RunMenuAutoPlay(Pawn, DeltaSeconds);
            }
        }
        UpdateDetonateButton(Pawn, Input);
        // The timers run down before the phase handler, so a text set by the handler is drawn this
        // frame with its full time left.
        MessageSeconds = FMath::Max(MessageSeconds - DeltaSeconds, 0.f);
        HintSeconds = FMath::Max(HintSeconds - DeltaSeconds, 0.f);
        TickPhase(Pawn, Input, DeltaSeconds);
    }

    DrawHud(Pawn);
}

// Phase is read once, so a handler that changes it hands over on the next Tick, while the HUD of
// this frame can already see the new phase.
void ARBLGameMode::TickPhase(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds)
{
    switch (Phase)
    {
    case ERBLPhase::Logos:
        TickLogos(Pawn, Input, DeltaSeconds);
        break;
    case ERBLPhase::Slate:
        TickSlate(Pawn, Input);
        break;
    case ERBLPhase::Action:
        TickAction(Pawn, Input, DeltaSeconds);
        if (bGeneratedLevel)
        {
            // Runs after TickAction even if that call has just ended the action.
            RestockOnlyWeapon();
        }
        break;
    case ERBLPhase::Failed:
        TickFailed(Input, DeltaSeconds);
        break;
    case ERBLPhase::Edit:
        TickEdit(Pawn, Input, DeltaSeconds);
        break;
    case ERBLPhase::Wrapped:
        TickWrapped(Pawn, Input, DeltaSeconds);
        break;
    case ERBLPhase::Cutting:
        TickPostProduction(Pawn, Input, DeltaSeconds);
        break;
    case ERBLPhase::Menu:
        TickMenu(Pawn, Input, DeltaSeconds);
        break;
    case ERBLPhase::Practice:
        TickPractice(Pawn, Input, DeltaSeconds);
        break;
    }
}

void ARBLGameMode::TickLogos(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds)
{
    PhaseTimer += DeltaSeconds;
    // Presses before the minimum time are ignored. Grips count here, unlike on the slate and the
    // failed screen.
    const bool bSkip = PhaseTimer > RBLLogoSkipAfterSeconds &&
                       (Input.bAnyTriggerPressed || Input.bAnyGripPressed || Input.bStartPressed);
    if (PhaseTimer >= RBLLogoSequenceSeconds || bSkip)
    {
        Pawn->ShowLogo(0, 0.f);
        Phase = ERBLPhase::Slate;
        PhaseTimer = 0.f;
        // The press that skipped the logos may still be held when the menu opens, so the latch is
        // set before entering it.
        Pawn->bTriggerLatch = true;
        EnterMenuLevel(Pawn);
        return;
    }
    float Opacity = 0.f;
    const int32_t Logo = RBLLogoAt(PhaseTimer, Opacity);
    Pawn->ShowLogo(Logo, Opacity);
}

void ARBLGameMode::TickSlate(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input)
{
    if (!bSlateShown)
    {
        bSlateShown = true;
        // The slate announces the coming take: with TakeNumber at 2 it shows 3. It is built once
        // per showing, guarded by bSlateShown, and the MOVING ON heading is used up by it.
        Pawn->ShowSlate(bMovingOnSlate ? "MOVING ON" : "ACTION?", TakeNumber + 1, SlateAmber, true, GetSlateText());
        bMovingOnSlate = false;
    }
    if (Input.bAnyTriggerPressed || Input.bStartPressed)
    {
        StartTake();
    }
}

void ARBLGameMode::TickFailed(const FRBLPawnInput& Input, float DeltaSeconds)
{
    PhaseTimer -= DeltaSeconds;
    const bool bPressed = Input.bAnyTriggerPressed || Input.bStartPressed;
    // With 1.4 s on the timer, presses in the first 0.5 s do nothing, so a trigger still being
    // pulled when the take fails does not skip the card.
    if (!(PhaseTimer > 0.f) || (PhaseTimer < FailedSkipBelow && bPressed))
    {
        EnterDirectorsEdit();
        if (!CutReason.empty())
        {
            // Set after EnterDirectorsEdit, so the reason replaces any hint left by that call.
            HintText = FStringUtil::Printf("Take %d was cut: %s", TakeNumber, CutReason.c_str());
            HintSeconds = CutReasonHintSeconds;
        }
    }
}

void ARBLGameMode::TickWrapped(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds)
{
    PhaseTimer -= DeltaSeconds;
    if (PhaseTimer > 0.f)
    {
        return;
    }
    // The menu is built once, on the first Tick after the card's time has run out; later Ticks
    // only keep it in view and follow the pointer.
    if (!bWrapMenuShown)
    {
        bWrapMenuShown = true;
        Pawn->SlateTime = -1.f;
        ShowWrapMenu();
    }
    // The menu is moved before the pointer is updated, so pointing works against its place in this
    // frame.
    KeepMenuInView(Pawn, DeltaSeconds);
    UpdateMenuPointer(Pawn, Input, true);
}
