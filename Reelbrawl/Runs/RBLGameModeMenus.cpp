// The shared machinery of every 3D menu: spawning and clearing buttons, the main-menu level's own
// pages, the story wrap menu, touch and pointer presses, the one dispatcher of every press and the
// deferred level change.
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLStatics.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLSceneActor.h"
#include "SceneFlow/RBLSceneTable.h"
#include "SceneFlow/RBLTextUtilities.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Cast/RBLDojoTrainer.h"
#include "Locations/RBLRunRules.h"
#include "Player/RBLPawnInput.h"
#include "Player/RBLPlayerPawn.h"
#include "Runs/RBLGameOptions.h"
#include "Runs/RBLMenuPage.h"
#include "Runs/RBLRunSubsystem.h"
#include "Runs/RBLStudioSubsystem.h"
#include "SetPieces/RBLSliceDebris.h"
#include "Takes/RBLFilmSubsystem.h"

#include "World/ActorIterator.h"
#include "World/ActorSpawnParameters.h"
#include "World/AssetRegistry.h"
#include "World/GameplayStatics.h"
#include "World/MaterialInterface.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/MathUtil.h"
#include "Core/Parse.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"

#include <cmath>

namespace
{
constexpr const char* MainMenuMap = "/Game/RBL/Maps/L_MainMenu";
constexpr const char* ShootingRangeMap = "/Game/RBL/Maps/L_ShootingRange";
constexpr const char* DojoMap = "/Game/RBL/Maps/L_Dojo";
constexpr const char* BattingCageMap = "/Game/RBL/Maps/L_BattingCage";
constexpr const char* GameLogo = "/Game/RBL/Branding/MI_RBL_Logo_Game.MI_RBL_Logo_Game";

const FColor Amber(255, 176, 32, 255);
const FColor StatusGray(190, 194, 202, 255);

// Rows of a main-menu page, cm above its centre.
constexpr float RowHeights[] = {176.f, 157.f, 138.f, 119.f, 100.f, 81.f, 62.f, 43.f};
// With rows 104 wide, each column runs from 4 to 108 cm off the centre, leaving a gap of 8 cm
// between the two.
constexpr float ColumnOffset = 56.f; // cm either side of the centre
constexpr float RowWidth = 104.f;
// Rows stand 19 cm apart, so this height leaves 4 cm between neighbours.
constexpr float RowHeight = 15.f;
constexpr float RowText = 6.5f;

// UpdateMenuPointer ignores buttons farther along the ray than this.
constexpr float PointerReach = 700.f; // cm
const FLinearColor HoverBeam(0.4f, 0.9f, 1.f, 1.f);
const FLinearColor MenuBeam(1.f, 0.55f, 0.05f, 1.f);
const FLinearColor PracticeBeam(1.f, 0.7f, 0.1f, 1.f);

// A held body counts as well as a weapon.
bool AreHandsEmpty(const ARBLPlayerPawn& Pawn)
{
    for (const FRBLHandRig& Hand : Pawn.Hands)
    {
        if (Hand.WeaponKind != ERBLWeapon::None || Hand.HeldBody.IsValid())
        {
            return false;
        }
    }
    return true;
}

// UpdateMenuPointer waits for all of these to be released before a new menu takes presses.
bool IsAnyControlHeld(const FRBLPawnInput& Input)
{
    return Input.Hand[0].bTrigger || Input.Hand[0].bGrip || Input.Hand[1].bTrigger || Input.Hand[1].bGrip ||
           Input.bPointerTrigger;
}

// Squared distance from a point to a box (0 inside).
double BoxDistSquared(const FBox& Box, const FVector& Point)
{
    // Clamping each axis gives the nearest point of the box: for a box from 0 to 10 on X and a
    // point at 13, that is 10, and the squared distance is 9. Callers must compare against squared
    // limits.
    const FVector Closest(FMath::Clamp(Point.X, Box.Min.X, Box.Max.X), FMath::Clamp(Point.Y, Box.Min.Y, Box.Max.Y),
                          FMath::Clamp(Point.Z, Box.Min.Z, Box.Max.Z));
    return FVector::DistSquared(Closest, Point);
}

} // namespace

// The main menu freezes time and starts on its main page; any other level except a scene goes to
// practice. MenuPage has to be set before BuildMainMenu, which reads it to choose the page.
void ARBLGameMode::EnterMenuLevel(ARBLPlayerPawn* Pawn)
{
    if (LevelKind == ERBLLevelKind::MainMenu)
    {
        Phase = ERBLPhase::Menu;
        MenuPage = static_cast<int32_t>(ERBLMenuPage::Main);
        if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
        {
            Time->SetFrozen(true, true);
        }
        if (Pawn)
        {
            Pawn->ResetHands();
            Pawn->bTriggerLatch = true;
        }
        BuildMainMenu();
    }
    else if (LevelKind != ERBLLevelKind::Scene)
    {
        EnterPractice(Pawn);
    }
}

void ARBLGameMode::TickMenu(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds)
{
    (void)DeltaSeconds;
    UpdateMenuPointer(Pawn, Input, true);
    TickApiKeysPage();
    TickKeyTyping();
}

// Only notes the path, so the press handler that called it can finish in the current level. A
// second call before the level is opened replaces the first, and null is stored as an empty path.
void ARBLGameMode::OpenLevelDeferred(const char* LevelPath)
{
    // The engine has no headset loading splash: the next Tick opens the level.
    PendingLevel = LevelPath ? LevelPath : "";
}

// Offers a press to one handler after another until one takes it, and only then looks at the ids
// listed here. An id claimed earlier in the chain never reaches the switch, so a new button's id
// must not overlap with another handler's.
void ARBLGameMode::OnButtonPressed(int32_t ButtonId)
{
    const URBLFilmSubsystem* Film = URBLFilmSubsystem::Get(this);
    // While a movie is being rendered, assembled, encoded or exported, or saves are awaited,
    // presses are dropped rather than queued, so no button can change the level under that work.
    const bool bMovieWork =
        bAwaitingSaves || bRunMovieLevel || bRenderingRunClip || (Film && (Film->bRendering || Film->bAssembling));
    if (bMovieWork || IsEncoding() || PostMode == ERBLPostMode::Exporting)
    {
        return;
    }
    // The dojo trainer is asked before the shared handlers and can take any id.
    if (ARBLDojoTrainer* Trainer = DojoTrainer.Get(); Trainer && Trainer->HandleButton(ButtonId))
    {
        return;
    }
    // The || chain stops at the first handler that returns true, so their order decides who gets
    // an id that two of them would accept.
    if (OnKeyTypingButton(ButtonId) || OnApiKeysButton(ButtonId) || OnCinemaButton(ButtonId) ||
        HandleDeskButton(ButtonId) || OnRunMenuButton(ButtonId) || OnOptionButton(ButtonId))
    {
        return;
    }
    // Scene buttons carry FirstScene plus the row of the scene table: FirstScene + 3 opens row 3.
    // A row whose map doesn't exist is still used up here and opens nothing.
    const int32_t SceneButton = ButtonId - RBLButtonId::FirstScene;
    if (SceneButton >= 0 && SceneButton < RBLSceneCount)
    {
        if (RBLSceneMapExists(SceneButton))
        {
            ClearRunMovieRender();
            OpenLevelDeferred(RBLGetSceneInfo(SceneButton).MapPath);
        }
        return;
    }
    ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this);
    switch (ButtonId)
    {
    case RBLButtonId::NewRunAlias:
        OnRunMenuButton(RBLButtonId::NewRun);
        break;
    case RBLButtonId::ShootingRange:
        OpenLevelDeferred(ShootingRangeMap);
        break;
    case RBLButtonId::Dojo:
        OpenLevelDeferred(DojoMap);
        break;
    case RBLButtonId::BattingCage:
        OpenLevelDeferred(BattingCageMap);
        break;
    case RBLButtonId::Options:
        // Changing page means setting MenuPage and then rebuilding, since BuildMainMenu works from
        // that value alone.
        MenuPage = static_cast<int32_t>(ERBLMenuPage::Options);
        BuildMainMenu();
        break;
    case RBLButtonId::ExitGame:
        FSystemLibrary::QuitGame(this);
        break;
    case RBLButtonId::Back:
        MenuPage = static_cast<int32_t>(ERBLMenuPage::Main);
        BuildMainMenu();
        break;
    case RBLButtonId::MainMenu:
        // Only a take wrapped in this level goes on the run film.
        if (bLastTakeValid)
        {
            FileTakeToRunFilm();
        }
        // By now the take has been filed; the render state and the run session are closed after
        // it, and the level change is only requested last.
        ClearRunMovieRender();
        if (URBLRunSubsystem* Run = URBLRunSubsystem::Get(this))
        {
            Run->EndSession();
        }
        OpenLevelDeferred(MainMenuMap);
        break;
    case RBLButtonId::EmptyHands:
        if (Pawn)
        {
            Pawn->ResetHands();
        }
        break;
    case RBLButtonId::PostProduction:
        EnterPostProduction();
        break;
    case RBLButtonId::RetakeScene:
        StartTake();
        break;
    case RBLButtonId::RunMovie:
    case RBLButtonId::CreateRunMovie:
        BeginRunMovie();
        break;
    case RBLButtonId::DebugScenes:
        MenuPage = static_cast<int32_t>(ERBLMenuPage::SelectScene);
        BuildMainMenu();
        break;
    case RBLButtonId::NextScene:
        // The last scene has no follower, so the map is checked here as it is in ShowWrapMenu.
        if (RBLSceneMapExists(SceneIndex + 1))
        {
            ClearRunMovieRender();
            OpenLevelDeferred(RBLGetSceneInfo(SceneIndex + 1).MapPath);
        }
        break;
    case RBLButtonId::Detonate:
        DetonateSatchels();
        break;
    case RBLButtonId::SendOneIn:
        SendOneIn();
        break;
    case RBLButtonId::OneOnOneTraining:
        ClearRunMovieRender();
        // Opened at once instead of through OpenLevelDeferred, which takes a path but no options
        // string.
        FGameplayStatics::OpenLevel(this, std::string_view(DojoMap), true, "MartialTraining=1");
        break;
    case RBLButtonId::UnarmedArena:
    case RBLButtonId::SwordArena:
    {
        // Rows of the scene table counted from 0; the scene list shows them as 14 and 15.
        const int32_t Row = ButtonId == RBLButtonId::UnarmedArena ? 13 : 14;
        ClearRunMovieRender();
        FGameplayStatics::OpenLevel(this, std::string_view(RBLGetSceneInfo(Row).MapPath), true, "CombatPractice=1");
        break;
    }
    default:
        break;
    }
}

// Returns the film and this game mode to no clip being rendered, with -1 for no clip. If these
// flags were left set, OnButtonPressed would go on refusing every press.
void ARBLGameMode::ClearRunMovieRender()
{
    if (URBLFilmSubsystem* Film = URBLFilmSubsystem::Get(this))
    {
        Film->bRendering = false;
        Film->RenderClip = -1;
    }
    bRunMovieLevel = false;
    RunMovieClip = -1;
}

// Spawns a button and enters it in Buttons, which is how the pointer finds it and how ClearButtons
// removes it. Returns null without a world or when the spawn fails, so callers that style the
// result must check it.
ARBLButton* ARBLGameMode::SpawnMenuButton(int32_t Id, const std::string& Label, const FVector& Location, float Width,
                                          float Height, float TextSize, bool bEnabled)
{
    UWorld* World = GetWorld();
    if (!World)
    {
        return nullptr;
    }
    // Turned about Z only, its front toward the action area.
    const FVector ToArea = StartMark.GetLocation() - Location;
    // A button 150 in front of a mark that faces along X has ToArea (-150, 0), which gives a yaw
    // of 180: it looks back at the mark.
    const FRotator Facing(0.0, FMath::RadiansToDegrees(std::atan2(ToArea.Y, ToArea.X)), 0.0);
    FActorSpawnParameters Params;
    // Buttons must appear even where they overlap something. ShowWrapMenu spawns its whole stack
    // at one point before laying it out.
    Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
    ARBLButton* Button = World->SpawnActor<ARBLButton>(Location, Facing, Params);
    if (!Button)
    {
        return nullptr;
    }
    Button->Setup(Id, Label, Width, Height, TextSize, bEnabled);
    // In the cutting room the buttons stay out of the cameras' pictures.
    if (Phase == ERBLPhase::Cutting)
    {
        Button->SetHiddenFromCameras(true);
    }
    Buttons.emplace_back(Button);
    return Button;
}

// Handles fingertip and pointer presses and answers true only while the pointer rests on a button.
// A touch alone does not make it true. bAllowPress is set by menus; without it the pointer works
// only with empty hands.
bool ARBLGameMode::UpdateMenuPointer(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, bool bAllowPress)
{
    if (!Pawn || Buttons.empty())
    {
        return false;
    }
    const UWorld* World = GetWorld();
    const double Now = World ? World->GetTimeSeconds() : 0.0;

    // Touch: the fingertips in order, hand 0 first; at a flat screen only the desktop hand.
    ARBLButton* Touched = nullptr;
    for (int32_t Hand = Pawn->bVRPlay ? 0 : 1; Hand < 2 && !Touched; ++Hand)
    {
        FVector Tip;
        FQuat Rotation;
        Pawn->GetHandPose(Hand, Tip, Rotation);
        for (const TWeakObjectPtr<ARBLButton>& Weak : Buttons)
        {
            ARBLButton* Button = Weak.Get();
            if (Button && !Button->IsActorBeingDestroyed() && Button->ContainsPoint(Tip))
            {
                Touched = Button;
                break;
            }
        }
    }

    // A fresh menu is inactive until its cooldown has passed, no fingertip is on a button and
    // every control is released. Without this, the press that opened a page could go straight on
    // to press a button of the next one.
    if (!bMenuActive)
    {
        TouchedButton = Touched;
        if (Now >= PressCooldownTime && !Touched && !IsAnyControlHeld(Input))
        {
            bMenuActive = true;
        }
        return false;
    }

    // Only a change counts, so a finger resting on a button presses it once. It has to leave and
    // come back to press again.
    if (Touched != TouchedButton.Get())
    {
        TouchedButton = Touched;
        if (Touched)
        {
            if (Pawn->bVRPlay)
            {
                Pawn->Rumble(0.7f, 0.06f, true);
            }
            PressButtonByHit(Touched, false);
        }
    }

    // Pointer: the nearest enabled button along the ray within reach.
    ARBLButton* Hover = nullptr;
    float HoverDistance = PointerReach;
    // Outside the menus a held weapon or body switches the pointer off, so pulling a gun's trigger
    // doesn't press a button behind the target.
    if (bAllowPress || AreHandsEmpty(*Pawn))
    {
        FVector Origin;
        FVector Direction;
        Pawn->GetPointerRay(Origin, Direction);
        for (const TWeakObjectPtr<ARBLButton>& Weak : Buttons)
        {
            ARBLButton* Button = Weak.Get();
            float Distance = 0.f;
            // The first hit is accepted at any distance up to the reach, including exactly 700;
            // after that only a nearer one replaces it.
            if (Button && !Button->IsActorBeingDestroyed() && Button->HitTestRay(Origin, Direction, Distance) &&
                Distance <= PointerReach && (!Hover || Distance < HoverDistance))
            {
                Hover = Button;
                HoverDistance = Distance;
            }
        }
    }

    // Hover is switched only on a change, which keeps the rumble to one short pulse per button.
    if (Hover != HoveredButton.Get())
    {
        if (ARBLButton* Old = HoveredButton.Get())
        {
            Old->SetHovered(false);
        }
        HoveredButton = Hover;
        if (Hover)
        {
            Hover->SetHovered(true);
            Pawn->Rumble(0.25f, 0.03f, false, 1);
        }
    }

    // The beam is drawn just as far as the button, so it ends on its face.
    if (Hover)
    {
        Pawn->SetPointerBeam(1, HoverDistance, HoverBeam);
        if (Input.bAnyTriggerPressed)
        {
            Pawn->Rumble(0.8f, 0.08f, false, 1);
            Pawn->bTriggerLatch = true;
            PressButtonByHit(Hover, false);
        }
        return true;
    }
    // With nothing under the pointer, a menu shows a 400 cm beam and practice a 3000 cm one. In
    // other phases no beam is set here.
    if (bAllowPress)
    {
        Pawn->SetPointerBeam(1, 400.f, MenuBeam);
    }
    else if (Phase == ERBLPhase::Practice)
    {
        Pawn->SetPointerBeam(0, 3000.f, PracticeBeam);
    }
    return false;
}

// Lays the wrap buttons out as a stack that follows the head, and hides scenery standing in front
// of it. Does nothing unless bMenuFollowsHead is set, so the fixed main-menu pages stay where they
// were spawned.
void ARBLGameMode::KeepMenuInView(ARBLPlayerPawn* Pawn, float DeltaSeconds)
{
    if (!bMenuFollowsHead || !Pawn || Buttons.empty())
    {
        return;
    }
    const FVector Head = Pawn->GetHeadLocation();
    const FVector Target = RBLMenuFollowTarget(Head, Pawn->GetViewYaw());
    // The first placement jumps to the target. Later the panel glides towards it, and only when
    // RBLMenuPanelShouldMove says so, so it need not drift with each small turn of the head.
    if (!bMenuPanelPlaced)
    {
        MenuPanelLocation = Target;
        bMenuPanelPlaced = true;
    }
    else if (RBLMenuPanelShouldMove(MenuPanelLocation, Target))
    {
        MenuPanelLocation = FMath::VInterpTo(MenuPanelLocation, Target, DeltaSeconds, 5.f);
    }

    // Live and Heights are filled together and must stay in step: Offsets is worked out from
    // Heights and read with Live's index below. Dead buttons are left out of both so they leave no
    // hole in the stack.
    std::vector<ARBLButton*> Live;
    std::vector<float> Heights;
    for (const TWeakObjectPtr<ARBLButton>& Weak : Buttons)
    {
        if (ARBLButton* Button = Weak.Get())
        {
            Live.push_back(Button);
            Heights.push_back(Button->Height);
        }
    }
    const std::vector<float> Offsets = RBLStackMenuButtons(Heights, bGeneratedLevel);
    // One rotation for the whole stack, from the panel to the head, so the buttons lie parallel
    // instead of each turning to the eye.
    const FRotator Facing = (Head - MenuPanelLocation).Rotation();
    for (size_t Index = 0; Index < Live.size(); ++Index)
    {
        const FVector At(MenuPanelLocation.X, MenuPanelLocation.Y, MenuPanelLocation.Z + Offsets[Index]);
        Live[Index]->SetActorLocationAndRotation(At, Facing);
    }

    // Whatever stands between the head and the menu is hidden until the menu goes.
    const FVector Halfway = (Head + MenuPanelLocation) * 0.5;
    const auto HideWhenInTheWay = [&](AActor* Actor)
    {
        // An actor that is already hidden is not recorded, so ClearButtons will not reveal
        // something hidden for another reason. It also keeps an actor from being recorded again on
        // later ticks.
        if (!Actor || Actor->IsHidden() || Actor->IsActorBeingDestroyed())
        {
            return;
        }
        const FBox Bounds = Actor->GetComponentsBoundingBox(true);
        if (!Bounds.IsValid())
        {
            return;
        }
        // Hides what comes within 68 of the panel or 40.8 of the point halfway to the head. An
        // actor 60 from the panel gives 3600, under the limit of 4624, and disappears.
        if (BoxDistSquared(Bounds, MenuPanelLocation) <= 68.0 * 68.0 || BoxDistSquared(Bounds, Halfway) <= 40.8 * 40.8)
        {
            Actor->SetActorHiddenInGame(true);
            MenuHiddenActors.emplace_back(Actor);
        }
    };
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : SceneActors)
    {
        HideWhenInTheWay(Weak.Get());
    }
    for (TActorIterator<ARBLSliceDebris> It(GetWorld()); It; ++It)
    {
        HideWhenInTheWay(*It);
    }
}

// Builds the menu after a wrapped take; generated levels have their own. All buttons are spawned
// at the same point in reading order, and KeepMenuInView then spreads them into a stack.
void ARBLGameMode::ShowWrapMenu()
{
    if (bGeneratedLevel)
    {
        ShowRunWrapMenu();
        return;
    }
    ClearButtons();
    const FVector At = StartMark.GetLocation() + FVector(0.0, 0.0, 150.0);
    SpawnMenuButton(RBLButtonId::PostProduction, "POST PRODUCTION", At, 86.f, 17.f, 7.f, true);
    if (RBLSceneMapExists(SceneIndex + 1))
    {
        SpawnMenuButton(RBLButtonId::NextScene,
                        FStringUtil::Printf("NEXT SCENE:  %s", RBLGetSceneInfo(SceneIndex + 1).Title), At, 86.f, 14.f,
                        5.f, true);
    }
    SpawnMenuButton(RBLButtonId::RetakeScene, "RETAKE SCENE", At, 86.f, 14.f, 5.5f, true);
    SpawnMenuButton(RBLButtonId::MainMenu, "MAIN MENU", At, 86.f, 14.f, 5.5f, true);
    // Has to come after ClearButtons, which turns following off.
    bMenuFollowsHead = true;
    // Makes the layout call below jump straight to the player's view. With a time step of 0 it
    // could not glide there from an old place.
    bMenuPanelPlaced = false;
    KeepMenuInView(RBLGetPlayerPawn(this), 0.f);
}

// Clears the old page, then builds the one named by MenuPage. The run, cinema and key pages are
// passed to their own builders; the main, options and scene pages are laid out here. Outside the
// main-menu level it only clears.
void ARBLGameMode::BuildMainMenu()
{
    ClearButtons();
    if (LevelKind != ERBLLevelKind::MainMenu)
    {
        return;
    }
    const ERBLMenuPage Page = static_cast<ERBLMenuPage>(MenuPage);
    if (Page == ERBLMenuPage::SeededRun || Page == ERBLMenuPage::Heat || Page == ERBLMenuPage::Studio)
    {
        BuildRunPages();
        return;
    }
    if (Page == ERBLMenuPage::AICinema)
    {
        BuildCinemaPage();
        return;
    }
    if (Page == ERBLMenuPage::ApiKeys)
    {
        BuildApiKeysPage();
        return;
    }
    if (Page == ERBLMenuPage::TypeKey)
    {
        BuildKeyTypingPage();
        return;
    }
    // An unknown page number leaves the menu empty instead of showing a half-built page.
    if (Page != ERBLMenuPage::Main && Page != ERBLMenuPage::Options && Page != ERBLMenuPage::SelectScene)
    {
        return;
    }

    const FVector O = StartMark.GetLocation();
    const FVector F = StartMark.GetRotation().GetForwardVector();
    const FVector R = StartMark.GetRotation().GetRightVector();
    const FVector Z(0.0, 0.0, 1.0);
    // The page hangs 150 cm in front of the start mark; heights are added to the mark's own Z.
    const FVector C = O + F * 150.0;
    const bool bMain = Page == ERBLMenuPage::Main;
    // The backdrop pieces go into Buttons as well, so ClearButtons takes them down with the page.
    for (ARBLButton* Piece : RBLSpawnMenuBackdrop(GetWorld(), O, C, R, 176.f, bMain ? 6.f : 8.f, bMain))
    {
        Buttons.emplace_back(Piece);
    }
    // Row is not checked and must be 0 to 7. Left(1) is 56 cm left of the centre and 157 cm up.
    const auto Left = [&](int32_t Row) { return C - R * ColumnOffset + Z * RowHeights[Row]; };
    const auto Right = [&](int32_t Row) { return C + R * ColumnOffset + Z * RowHeights[Row]; };

    if (Page == ERBLMenuPage::Main)
    {
        // Signs that only show text are spawned as disabled buttons with id 0.
        if (ARBLButton* Title = SpawnMenuButton(0, "REELBRAWL", C + Z * 213.0, 176.f, 26.f, 15.f, false))
        {
            // The sign's picture shows the game's logo.
            if (UMaterialInterface* Logo = LoadObject<UMaterialInterface>(nullptr, GameLogo))
            {
                Title->Picture->SetMaterial(0, Logo);
                Title->PictureMID = nullptr;
            }
            Title->SetStyle(ERBLSignStyle::Logo);
        }
        const URBLStudioSubsystem* Studio = URBLStudioSubsystem::Get(this);
        URBLRunSubsystem* Run = URBLRunSubsystem::Get(this);
        const URBLFilmSubsystem* Film = URBLFilmSubsystem::Get(this);
        // Without the studio subsystem the page still builds, as if run 1 were next.
        const int32_t NextRun = Studio ? Studio->GetNextRunNumber() : 1;
        const bool bUnfinished = Run && Run->HasUnfinishedRun();

        SpawnMenuButton(RBLButtonId::NewRun, FStringUtil::Printf("NEW RUN  (No. %d)", NextRun), Left(0), RowWidth,
                        RowHeight, RowText, true);
        RBLSetSignTextColor(SpawnMenuButton(0,
                                            FStringUtil::Printf("RUN %d IS NEXT  -  EVERY RUN YOU CLEAR MAKES THE NEXT "
                                                                "ONE HARDER",
                                                                NextRun),
                                            C + Z * 194.4, 176.f, 6.4f, 4.6f, false),
                            Amber);
        std::string Cleared = FStringUtil::Printf("Highest run cleared: %d", Studio ? Studio->highestRun : 0);
        // For run 1 there is no earlier level to describe. For run 3 the banner is asked for 2.
        if (NextRun > 1)
        {
            Cleared =
                FStringUtil::Printf("Run %d has %s   -   ", NextRun, RBLRunLevelBanner(NextRun - 1, "\n").c_str()) +
                Cleared;
        }
        RBLSetSignTextColor(SpawnMenuButton(0, Cleared, C + Z * 187.4, 176.f, 7.4f, 3.4f, false), Amber);
        SpawnMenuButton(RBLButtonId::ContinueRun, "CONTINUE RUN", Left(1), RowWidth, RowHeight, RowText, bUnfinished);
        SpawnMenuButton(RBLButtonId::SeededRun, "SEEDED RUN", Left(2), RowWidth, RowHeight, RowText, true);
        // Chosen and forced heat are joined bit by bit, so a bit set in both counts once: 5 and 4
        // give 5. The label shows RBLHeatLevel of the result, not the bits themselves.
        const int32_t HeatBits = Studio ? (Studio->heat | Studio->GetForcedHeatBits()) : 0;
        SpawnMenuButton(RBLButtonId::HeatRun,
                        HeatBits != 0 ? FStringUtil::Printf("HEAT RUN  (%d)", RBLHeatLevel(HeatBits))
                                      : std::string("HEAT RUN"),
                        Left(3), RowWidth, RowHeight, RowText, true);
        SpawnMenuButton(RBLButtonId::Studio, "STUDIO", Right(0), RowWidth, RowHeight, RowText, true);
        SpawnMenuButton(RBLButtonId::Options, "OPTIONS", Right(1), RowWidth, RowHeight, RowText, true);
        SpawnMenuButton(RBLButtonId::ExitGame, "EXIT GAME", Right(2), RowWidth, RowHeight, RowText, true);

        std::string Points = FStringUtil::Printf("%d production points", Studio ? Studio->points : 0);
        if (Studio && Studio->bestScore > 0)
        {
            Points += FStringUtil::Printf("   best %d", Studio->bestScore);
        }
        // bUnfinished is true only when Run is not null, so Run can be used here without another
        // check.
        if (bUnfinished)
        {
            Points += "\n" + Run->GetLatestRunSummary();
        }
        RBLSetSignTextColor(SpawnMenuButton(0, Points, Right(3), RowWidth, 13.f, 3.3f, false), StatusGray);

        // The fifth row on the right is used only when the film has a named run with clips: a sign
        // once the movie is saved, a button to create it before that.
        if (Film && !Film->RunName.empty() && Film->GetClipCount() > 0)
        {
            if (Film->bMovieReady)
            {
                RBLSetSignTextColor(
                    SpawnMenuButton(0, "RUN MOVIE SAVED\n" + FPaths::GetCleanFilename(Film->GetRunFolder()), Right(4),
                                    RowWidth, 13.f, 3.3f, false),
                    Amber);
            }
            else
            {
                SpawnMenuButton(RBLButtonId::CreateRunMovie,
                                FStringUtil::Printf("CREATE RUN MOVIE  (%d)", Film->GetClipCount()), Right(4), RowWidth,
                                RowHeight, 5.2f, true);
            }
        }
        AddCinemaMovieButtons(Left(4), Right(5), Left(5), RowWidth, RowHeight, RowText);
        // The AI cinema's rows stand at left 100, right 81 and left 81: the scene list takes the
        // next free row of the right column.
        if (FParse::Param(FCommandLine::Get(), "RBLEnableSceneSelect"))
        {
            SpawnMenuButton(RBLButtonId::DebugScenes, "DEBUG SCENES", Right(6), RowWidth, RowHeight, RowText, true);
        }
        return;
    }

    if (Page == ERBLMenuPage::Options)
    {
        SpawnMenuButton(0, "OPTIONS", C + Z * 207.0, 150.f, 26.f, 15.f, false);
        const FRBLGameOptions& Options = RBLGetGameOptions();
        // One id for each of the eight rows, in the order shown. The loop count, this list and
        // RowHeights must change together.
        static constexpr int32_t OptionIds[] = {11, 12, 13, 14, 15, 16, RBLButtonId::CameraShake, 17};
        for (int32_t Row = 0; Row < 8; ++Row)
        {
            const int32_t Id = OptionIds[Row];
            // The label is made from the current options, so the page has to be rebuilt for a
            // changed setting to show.
            SpawnMenuButton(Id, RBLGameOptionLabel(Id, Options), Left(Row), RowWidth, RowHeight,
                            Id == RBLButtonId::CameraShake ? 5.525f : RowText, true);
        }
        if (ARBLButton* Practice = SpawnMenuButton(0, "PRACTICE", Right(0), RowWidth, RowHeight, RowText, false))
        {
            Practice->SetStyle(ERBLSignStyle::Title);
        }
        SpawnMenuButton(RBLButtonId::ShootingRange, "SHOOTING RANGE", Right(1), RowWidth, RowHeight, RowText, true);
        SpawnMenuButton(RBLButtonId::Dojo, "DOJO", Right(2), RowWidth, RowHeight, RowText, true);
        SpawnMenuButton(RBLButtonId::BattingCage, "BATTING CAGE", Right(3), RowWidth, RowHeight, RowText, true);
        SpawnMenuButton(RBLButtonId::UnarmedArena, "UNARMED ARENA", Right(4), RowWidth, RowHeight, RowText, true);
        SpawnMenuButton(RBLButtonId::SwordArena, "SWORD ARENA", Right(5), RowWidth, RowHeight, RowText, true);
        SpawnMenuButton(RBLButtonId::AICinema, "AI CINEMA", Right(6), RowWidth, RowHeight, RowText, true);
        SpawnMenuButton(RBLButtonId::Back, "BACK", Right(7), RowWidth, RowHeight, RowText, true);
        return;
    }

    SpawnMenuButton(0, "SELECT SCENE", C + Z * 207.0, 150.f, 26.f, 15.f, false);
    for (int32_t Index = 0; Index < RBLSceneCount; ++Index)
    {
        // Indices 0 to 7 fill the left column and the rest go right. Index 9 lands in the right
        // column at 176 - 19 = 157. A count above 16 would run into the BACK button.
        const FVector Column = Index <= 7 ? C - R * ColumnOffset : C + R * ColumnOffset;
        const FVector At = Column + Z * (176.0 - (Index % 8) * 19.0);
        // A scene without a map is still listed, but its button is disabled.
        SpawnMenuButton(RBLButtonId::FirstScene + Index,
                        FStringUtil::Printf("%d   %s", Index + 1, RBLGetSceneInfo(Index).Title), At, RowWidth,
                        RowHeight, 5.85f, RBLSceneMapExists(Index));
    }
    // 24 is one 19 cm step below the eighth row at 43.
    SpawnMenuButton(RBLButtonId::Back, "BACK", C + R * ColumnOffset + Z * 24.0, RowWidth, RowHeight, RowText, true);
}

// Takes down the current menu and puts the shared menu state back to nothing shown. Menu builders
// call it first, so anything they set, such as bMenuFollowsHead, must come afterwards.
void ARBLGameMode::ClearButtons()
{
    bMenuActive = false;
    // A press still waiting belongs to the old page and must not be carried out on the new one.
    PendingPress = 0;
    const UWorld* World = GetWorld();
    // Cleared at 10 seconds, the next menu takes no press before 10.75, and then only once the
    // controls are released.
    PressCooldownTime = static_cast<float>((World ? World->GetTimeSeconds() : 0.0) + 0.75);
    for (const TWeakObjectPtr<ARBLButton>& Weak : Buttons)
    {
        if (ARBLButton* Button = Weak.Get())
        {
            Button->Destroy();
        }
    }
    Buttons.clear();
    HoveredButton = nullptr;
    TouchedButton = nullptr;
    bMenuFollowsHead = false;
    // Shows again exactly the actors KeepMenuInView hid. Those destroyed in the meantime are
    // skipped.
    for (const TWeakObjectPtr<AActor>& Weak : MenuHiddenActors)
    {
        if (AActor* Actor = Weak.Get())
        {
            Actor->SetActorHiddenInGame(false);
        }
    }
    MenuHiddenActors.clear();
}
