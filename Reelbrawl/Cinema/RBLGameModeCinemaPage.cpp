// The game mode's face of the AI cinema: the AI CINEMA page of the main-menu level, the AI
// CINEMATIC CUT and AI CINEMATIC MOVIE sends with their press-twice confirmation, the sending of a
// finished export, the status and ready cards, and the queue's news shown each tick.
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLStatics.h"

#include "Cinema/RBLCinemaClipCut.h"
#include "Cinema/RBLCinemaJobRunner.h"
#include "Cinema/RBLCinemaPaths.h"
#include "Cinema/RBLCinemaScene.h"
#include "Cinema/RBLCinemaSubsystem.h"
#include "Player/RBLPlayerPawn.h"
#include "Runs/RBLMenuPage.h"
#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLTextUtilities.h"
#include "Takes/RBLFilmClip.h"
#include "Takes/RBLFilmSubsystem.h"
#include "Takes/RBLTakeCache.h"

#include "Render/TextRenderComponent.h"
#include "World/World.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"

#include <ctime>
#include <filesystem>

namespace
{
const FColor Amber(255, 176, 32, 255);
const FColor Red(255, 0, 0, 255);
const FColor White(255, 255, 255, 255);
const FColor Gray(190, 194, 202, 255);
const FColor Green(150, 230, 160, 255);
const FColor Orange(255, 190, 120, 255);

// How long a first press stays armed. A press at 100.0 s sets the deadline to 108.0 s: a second
// one at 107.9 s goes through, and one at 108.0 s asks again.
constexpr double ConfirmSeconds = 8.0;

// OnCinemaButton accepts ids from RBLButtonId::AICinema up to IdFolder, so a new button of this
// page needs an id inside that range as well as a case there. IdApiKeys lies outside it on purpose
// of the range test: its press returns false and is left to the caller.
enum : int32_t
{
    IdService = 901,
    IdLook = 902,
    IdPicture = 903,
    IdPaste = 904,
    IdRemove = 905,
    IdTest = 906,
    IdCut = 907,
    IdMovie = 908,
    IdCancel = 909,
    IdRetry = 910,
    IdStatus = 911,
    IdReady = 912,
    IdFolder = 913,
    IdApiKeys = 930,
};

// A send waits for the clip movies of the encoder-less mode before it goes out.
bool GSendWaitsForClips = false;
// Movie and label of the send that is waiting, taken when the export ends because MoviePath and
// the current setup may have changed by the time the clips are cut. They have meaning only while
// GSendWaitsForClips is true.
std::string GSendMovie;
std::string GSendLabel;

// Passes over buttons that are gone or being destroyed, so a card on its way out does not stop a
// new one from being spawned. Null means no live button has the id.
ARBLButton* FindButton(const std::vector<TWeakObjectPtr<ARBLButton>>& Buttons, int32_t Id)
{
    for (const TWeakObjectPtr<ARBLButton>& Weak : Buttons)
    {
        ARBLButton* Button = Weak.Get();
        if (Button && Button->Id == Id && !Button->IsActorBeingDestroyed())
        {
            return Button;
        }
    }
    return nullptr;
}

// The clock for the confirmation deadlines and the label refresh. Both sides of each comparison
// must come from here; without a world it reads 0.
double RealNow(const UObject& Context)
{
    const UWorld* World = Context.GetWorld();
    return World ? World->GetRealTimeSeconds() : 0.0;
}

// Texts about the headset's gallery are shown only in the headset.
bool IsHeadsetPlay(const UObject& Context)
{
    const ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(&Context);
    return Pawn && Pawn->bVRPlay;
}

// Falls back to the path as given when the system cannot make it absolute, so the result is not
// certain to be absolute.
std::string FullPath(const std::string& Path)
{
    std::error_code Error;
    const std::filesystem::path Full = std::filesystem::absolute(Path, Error);
    return Error ? Path : FPaths::Normalize(Full.string());
}

std::string SendStamp()
{
    const std::time_t Now = std::time(nullptr);
    std::tm Local{};
    // localtime_r fills the caller's own structure, so the result does not sit in a buffer shared
    // with other code that converts times.
    localtime_r(&Now, &Local);
    return RBLCinemaSendStamp(Local);
}

// A stamped copy of an exported scene and its side files, so a later export of the same take
// cannot replace what the service is given. Returns the movie to send: the copy when the movie
// and its scene file were copied, else the movie as exported.
std::string MakeStampedCopy(const std::string& Movie)
{
    const std::string Copy = RBLStampedMoviePath(Movie, SendStamp());
    if (!FFileUtil::Copy(Movie, Copy, true))
    {
        return Movie;
    }
    // A movie without its scene file is no use as a copy, so when this second copy fails the first
    // is deleted again and the exported movie is sent under its own name.
    if (!FFileUtil::Copy(RBLCinemaScenePath(Movie), RBLCinemaScenePath(Copy), true))
    {
        (void)FFileUtil::Delete(Copy);
        return Movie;
    }
    if (FFileUtil::Copy(RBLCleanMoviePath(Movie), RBLCleanMoviePath(Copy), true))
    {
        FRBLCinemaScene Scene;
        if (RBLLoadCinemaScene(Copy, Scene))
        {
            for (const FRBLCinemaClip& Clip : Scene.clips)
            {
                (void)FFileUtil::Copy(RBLChangeExtension(Movie, Clip.file), RBLChangeExtension(Copy, Clip.file), true);
            }
            if (!Scene.stillFile.empty())
            {
                (void)FFileUtil::Copy(RBLChangeExtension(Movie, Scene.stillFile),
                                      RBLChangeExtension(Copy, Scene.stillFile), true);
            }
        }
    }
    return Copy;
}

// The send of a finished export, once its clip movies (if any) are cut.
void SendExportedScene(ARBLGameMode& Mode, bool bExported, const std::string& Exported, const std::string& Label)
{
    // Reports the outcome in each case, and the steps after it run whether or not the send
    // succeeded. The copy is made before SendScene so that the path given to the queue is the
    // stamped one.
    URBLCinemaSubsystem* Cinema = URBLCinemaSubsystem::Get(&Mode);
    if (!bExported || !Cinema)
    {
        Mode.ShowMessage("AI CINEMA: The scene could not be rendered, so nothing was sent.", 9.f, Red);
    }
    else
    {
        const std::string Movie = MakeStampedCopy(Exported);
        std::string Answer;
        if (Cinema->SendScene(Movie, Label, Answer))
        {
            Mode.ShowMessage(Answer + ".\nCarry on: it renders while you play, and says when it is ready.", 9.f, Amber);
        }
        else
        {
            Mode.ShowMessage("AI CINEMA: " + Answer, 9.f, Red);
        }
    }
    // The flag is set when the press of AI CINEMATIC CUT opened Post Production itself. The desk
    // is then closed again even after a failed send, provided the player is still in it; a desk
    // the player had opened stays open.
    if (Mode.bLeaveAfterSend)
    {
        Mode.bLeaveAfterSend = false;
        if (Mode.Phase == ERBLPhase::Cutting)
        {
            Mode.LeavePostProduction();
        }
    }
    Mode.RefreshCinemaLabels();
}

// What the whole run movie is sent as: the 16:9 movie of each clip and the run's length.
void CollectRunMovie(const URBLFilmSubsystem& Film, std::vector<std::string>& OutMovies, float& OutSeconds)
{
    // The path of every clip goes into the list even if its details cannot be read; such a clip
    // merely adds nothing to the length. Each one that can be read adds the same 1.6 s tail as
    // GetMovieSeconds, so clips of 10 and 20 s give 33.2 s. The caller uses the length for the
    // cost line alone.
    OutMovies.clear();
    OutSeconds = 0.f;
    for (int32_t Index = 0; Index < Film.GetClipCount(); ++Index)
    {
        OutMovies.push_back(FullPath(Film.GetClipMoviePath(Index, false)));
        FRBLFilmClip Clip;
        if (Film.GetClip(Index, Clip))
        {
            OutSeconds += Clip.GameSeconds + 1.6f;
        }
    }
}
} // namespace

void ARBLGameMode::BuildCinemaPage()
{
    // Lays the page out afresh from the state of the subsystem and its queue. Positions are
    // measured from the start mark: the page stands 150 units in front of it, R runs along its
    // width and Z gives the height. A change of service, key or queue state that affects which
    // buttons exist needs a rebuild, since RefreshCinemaLabels changes texts only.
    const URBLCinemaSubsystem* Cinema = URBLCinemaSubsystem::Get(this);
    const FVector O = StartMark.GetLocation();
    const FVector F = StartMark.GetRotation().GetForwardVector();
    const FVector R = StartMark.GetRotation().GetRightVector();
    const FVector Z(0.0, 0.0, 1.0);
    const FVector C = O + F * 150.0;
    for (ARBLButton* Piece : RBLSpawnMenuBackdrop(GetWorld(), O, C, R, 176.f, 9.f, false))
    {
        Buttons.emplace_back(Piece);
    }
    SpawnMenuButton(0, "AI CINEMA", C + Z * 207.0, 150.f, 26.f, 15.f, false);
    // Without the subsystem there is nothing to set, so the page is left with its title and a way
    // back.
    if (!Cinema)
    {
        SpawnMenuButton(RBLButtonId::Back, "BACK", C + Z * 157.0, 112.f, 15.f, 6.5f, true);
        return;
    }
    // Two columns centred 60 units either side of the middle. Buttons 112 wide reach from 4 to 116
    // units out, which leaves a gap of 8 between the columns and nearly fills the 236 of the wide
    // cards. The rows are 19 apart: 157, 138, 119 and 100.
    const auto Left = [&](double Up) { return C - R * 60.0 + Z * Up; };
    const auto Right = [&](double Up) { return C + R * 60.0 + Z * Up; };
    const ERBLCinemaService Service = Cinema->Service;
    const bool bMock = Service == ERBLCinemaService::Mock;
    const bool bHasKey = Cinema->GetKeyState(static_cast<uint8_t>(Service));
    const char* Title = RBLCinemaServiceTitle(Service);
    // The queue can be missing while the subsystem exists, so each use of it below is guarded, and
    // without one the page counts as having no films and no ready text.
    const FRBLCinemaJobRunner* Queue = Cinema->JobRunner.get();
    const bool bActive = Queue && Queue->HasActiveFilm();
    const bool bStopped = Queue && Queue->HasStoppedFilm();
    const bool bReadyText = Queue && !Queue->ReadyText.empty();

    RBLSetSignTextColor(
        SpawnMenuButton(0,
                        "Your film, frame for frame, as photoreal footage - rendered by a video model on "
                        "your own account.\nBring your own key: the game never sees a bill, and the key "
                        "never leaves this computer except to its service.",
                        C + Z * 176.0, 236.f, 13.f, 3.1f, false),
        Gray);
    SpawnMenuButton(IdService, FStringUtil::Printf("SERVICE:  %s\n%s", Title, RBLCinemaModelLabel(Service)),
                    Left(157.0), 112.f, 15.f, 5.2f, true);
    // The mock service works without a key: PASTE and REMOVE are disabled for it while TEST stays
    // enabled. For the other services TEST and REMOVE need a stored key.
    SpawnMenuButton(IdPaste, "PASTE KEY FROM CLIPBOARD\nkey: " + Cinema->GetKeyStatus(static_cast<uint8_t>(Service)),
                    Left(138.0), 112.f, 15.f, 4.68f, !bMock);
    SpawnMenuButton(IdTest, "TEST KEY", Left(119.0), 112.f, 15.f, 5.2f, bHasKey || bMock);
    SpawnMenuButton(IdRemove, "REMOVE KEY", Left(100.0), 112.f, 15.f, 5.2f, bHasKey && !bMock);
    SpawnMenuButton(IdLook, FStringUtil::Printf("LOOK:  %s", RBLGetCinemaLook(Service, Cinema->Style).Label),
                    Right(157.0), 112.f, 15.f, 5.2f, true);
    SpawnMenuButton(IdPicture, FStringUtil::Printf("PICTURE:  %dp", Cinema->Height), Right(138.0), 112.f, 15.f, 5.2f,
                    true);
    // One place, right column at 119, serves three buttons. CANCEL takes it while a film is
    // active, even if another has stopped; RETRY takes it when films have stopped and none is
    // active; otherwise API KEYS is put there further down.
    if (bActive)
    {
        const int32_t Films = Queue->CountActiveFilms();
        SpawnMenuButton(IdCancel,
                        Films == 1 ? std::string("CANCEL RENDER")
                                   : FStringUtil::Printf("CANCEL ALL RENDERS  (%d films)", Films),
                        Right(119.0), 112.f, 15.f, 5.2f, true);
    }
    else if (bStopped)
    {
        SpawnMenuButton(IdRetry, "RETRY WHAT FAILED", Right(119.0), 112.f, 15.f, 5.2f, true);
    }
    SpawnMenuButton(RBLButtonId::Back, "BACK", Right(100.0), 112.f, 15.f, 6.5f, true);

    // CheckServiceKey answers with the problem in words, and an empty answer means the key can be
    // used. The same test later picks the card's colour, green or orange.
    const std::string KeyProblem = Cinema->CheckServiceKey();
    std::string KeyCard =
        !KeyProblem.empty()
            ? FStringUtil::Printf("To use %s: %s.", Title, KeyProblem.c_str())
            : FStringUtil::Printf("%s is ready. AI CINEMATIC CUT is on the wrap menu and the Post Production desk; AI "
                                  "CINEMATIC MOVIE on the main menu after CREATE RUN MOVIE.",
                                  Title);
    if (Queue && Queue->EncoderPath.empty() && IsHeadsetPlay(*this))
    {
        KeyCard += "\nOn the headset the clips are not joined: each one comes back as its own video, without sound, "
                   "in Movies / Reelbrawl in your gallery.";
    }
    // The test is on the key slot, not the service, so every service that shares slot 2 shows the
    // note.
    if (RBLCinemaKeySlot(Service) == 2)
    {
        KeyCard += "\nHiggsfield's key is two parts: copy the key ID and press PASTE, then the SECRET and press PASTE "
                   "again (or paste id:secret).";
    }
    RBLSetSignTextColor(SpawnMenuButton(0, KeyCard, C + Z * 79.1, 236.f, 15.f, 3.1f, false),
                        KeyProblem.empty() ? Green : Orange);
    // Spawned without text, because the RefreshCinemaLabels call at the end of this method fills
    // it in; without that call the line would stay blank until the next refresh.
    RBLSetSignTextColor(SpawnMenuButton(IdStatus, std::string(), C + Z * 60.1, 236.f, 15.f, 3.1f, false), Amber);

    const std::string ApiKeysLabel = "API KEYS\nsee, replace or remove any service's key";
    // With CANCEL or RETRY in the right column, API KEYS moves to the bottom row, and shares it
    // with the folder button when there is a finished film to show. In the other branch the bottom
    // row holds the folder button alone.
    if (bActive || bStopped)
    {
        if (bReadyText)
        {
            SpawnMenuButton(IdApiKeys, ApiKeysLabel, Left(39.2), 112.f, 15.f, 5.2f, true);
            SpawnMenuButton(IdFolder, Cinema->GetShowInFolderLabel(), Right(39.2), 112.f, 15.f, 5.2f, true);
        }
        else
        {
            SpawnMenuButton(IdApiKeys, ApiKeysLabel, C + Z * 39.2, 236.f, 15.f, 5.2f, true);
        }
    }
    else
    {
        SpawnMenuButton(IdApiKeys, ApiKeysLabel, Right(119.0), 112.f, 15.f, 5.2f, true);
        if (bReadyText)
        {
            SpawnMenuButton(IdFolder, Cinema->GetShowInFolderLabel(), C + Z * 39.2, 112.f, 15.f, 5.2f, true);
        }
    }
    RefreshCinemaLabels();
}

bool ARBLGameMode::OnCinemaButton(int32_t Id)
{
    // True tells the caller that the press has been dealt with, false that the id is not one for
    // this method. Cases that break fall through to a rebuild of the page, so that changed
    // settings show; cases that return have done their own updating.
    const bool bOnPage =
        LevelKind == ERBLLevelKind::MainMenu && MenuPage == static_cast<int32_t>(ERBLMenuPage::AICinema);
    if (Id == RBLButtonId::Back)
    {
        if (!bOnPage)
        {
            return false;
        }
        MenuPage = static_cast<int32_t>(ERBLMenuPage::Options);
        BuildMainMenu();
        return true;
    }
    URBLCinemaSubsystem* Cinema = URBLCinemaSubsystem::Get(this);
    // Without the subsystem the whole range is refused, including the button that opens the page.
    if (Id < RBLButtonId::AICinema || Id > IdFolder || !Cinema)
    {
        return false;
    }
    const uint8_t Service = static_cast<uint8_t>(Cinema->Service);
    FRBLCinemaJobRunner* Queue = Cinema->JobRunner.get();
    const double Now = RealNow(*this);
    switch (Id)
    {
    case RBLButtonId::AICinema:
        MenuPage = static_cast<int32_t>(ERBLMenuPage::AICinema);
        BuildMainMenu();
        return true;
    case IdService:
        Cinema->CycleService();
        break;
    case IdLook:
        Cinema->CycleLook();
        break;
    case IdPicture:
        Cinema->CycleHeight();
        break;
    case IdPaste:
    {
        std::string Answer;
        const bool bTaken = Cinema->PasteKeyFromClipboard(Answer);
        ShowMessage(bTaken ? Answer : "AI CINEMA: " + Answer, 8.f, Amber);
        break;
    }
    case IdRemove:
        Cinema->RemoveKey(Service);
        break;
    case IdTest:
        Cinema->TestKey(Service);
        break;
    case IdCancel:
        if (Queue)
        {
            Queue->CancelAll();
        }
        break;
    case IdRetry:
    {
        // Clips the service may already have are sent again only on a second press.
        const int32_t Unsure = Queue ? Queue->CountUnsureSubmits() : 0;
        // The first press with unsure clips arms the deadline and stops here. With none, or on a
        // second press in time, the retry goes ahead.
        if (Unsure > 0 && Now >= RetryConfirmDeadline)
        {
            RetryConfirmDeadline = Now + ConfirmSeconds;
            ShowMessage(Unsure == 1 ? std::string("1 clip may already be at the service and billed: its send was never "
                                                  "answered in full.\nLook at the service's dashboard, then press "
                                                  "RETRY WHAT FAILED again to send it again.")
                                    : FStringUtil::Printf("%d clips may already be at the service and billed: their "
                                                          "sends were never answered in full.\nLook at the service's "
                                                          "dashboard, then press RETRY WHAT FAILED again to send them "
                                                          "again.",
                                                          Unsure),
                        8.f, Amber);
            break;
        }
        // Cleared before the retry, so that a later press with unsure clips has to be confirmed
        // anew.
        RetryConfirmDeadline = 0.0;
        if (!Queue || !Queue->RetryFailed())
        {
            ShowMessage("There is nothing to retry.", 4.f, White);
        }
        break;
    }
    case IdFolder:
        // Success needs no message, since the folder itself opens; a failure is told with the way
        // to find the videos by hand in the headset.
        if (!Cinema->ShowInFolder())
        {
            ShowMessage(IsHeadsetPlay(*this) ? "That could not be opened from here.\nYour AI videos are in Movies / "
                                               "Reelbrawl: open Files from the headset's app library."
                                             : "That could not be opened from here.",
                        9.f, Red);
        }
        return true;
    case IdStatus:
    case IdReady:
        return true;
    case IdCut:
    {
        // A press is swallowed from the moment a send is under way until it has gone out:
        // bSendAfterExport covers the export, GSendWaitsForClips the cutting of the clips after
        // it, and bExportRunning an export started for some other reason. Starting a second export
        // here would disturb the one in progress.
        const bool bExportRunning =
            PostMode == ERBLPostMode::Exporting || IsEncoding() || bRecordingSound || bExportPicture;
        if (bSendAfterExport || GSendWaitsForClips || bExportRunning)
        {
            return true;
        }
        // The key and the take are checked before the price is shown, and again on the second
        // press, so the player is not asked to confirm a send that cannot go out.
        const std::string KeyProblem = Cinema->CheckServiceKey();
        if (!KeyProblem.empty())
        {
            ShowMessage(FStringUtil::Printf("AI CINEMA: %s.\nMain menu > OPTIONS > AI CINEMA.", KeyProblem.c_str()),
                        8.f, Red);
            return true;
        }
        const ARBLTakeCache* Cache = TakeCache.Get();
        if (TakeLog.LeadTrack.size() < 2 || !Cache || !Cache->IsTakeComplete())
        {
            ShowMessage("This take was too long to keep: there is no film of it to send.", 5.f, Red);
            return true;
        }
        // A first press, or one after the deadline, shows the cost and sends nothing. The labels
        // are refreshed at once so that the button itself asks for the second press.
        if (Now >= ConfirmDeadline)
        {
            ConfirmDeadline = Now + ConfirmSeconds;
            const std::string Cost =
                Queue ? Queue->GetCostLine(Cinema->Service, GetMovieSeconds(), Cinema->Height) : std::string();
            ShowMessage(FStringUtil::Printf("%s %s: %s.\nIt is billed to your own account. Press AI CINEMATIC CUT "
                                            "again to send.",
                                            RBLCinemaServiceTitle(Cinema->Service),
                                            RBLCinemaModelLabel(Cinema->Service), Cost.c_str()),
                        8.f, Amber);
            RefreshCinemaLabels();
            return true;
        }
        ConfirmDeadline = 0.0;
        // The export runs from the cutting phase. EnterPostProduction may fail to get there, which
        // shows in Phase alone, so it is read again before anything is marked as being sent.
        if (Phase != ERBLPhase::Cutting)
        {
            EnterPostProduction();
            if (Phase != ERBLPhase::Cutting)
            {
                ShowMessage("This take could not be opened in Post Production.", 5.f, Red);
                return true;
            }
            bLeaveAfterSend = true;
        }
        // Set before StartExport so that SendExportToCinema finds the flag however soon the export
        // ends.
        bSendAfterExport = true;
        BaseSpeed = 1.f;
        StartExport();
        ShowMessage("Rendering the scene, then sending it...", 6.f, Amber);
        return true;
    }
    case IdMovie:
    {
        const URBLFilmSubsystem* Film = URBLFilmSubsystem::Get(this);
        // The run movie has to exist before its clips are sent, even though what goes out is the
        // list of clip movies and not the joined file.
        if (!Film || !Film->bMovieReady)
        {
            ShowMessage("Make the run movie first: CREATE RUN MOVIE.", 5.f, White);
            return true;
        }
        const std::string KeyProblem = Cinema->CheckServiceKey();
        if (!KeyProblem.empty())
        {
            ShowMessage(FStringUtil::Printf("AI CINEMA: %s.\nOPTIONS > AI CINEMA.", KeyProblem.c_str()), 8.f, Red);
            return true;
        }
        std::vector<std::string> Movies;
        float Seconds = 0.f;
        CollectRunMovie(*Film, Movies, Seconds);
        if (Now >= ConfirmDeadline)
        {
            ConfirmDeadline = Now + ConfirmSeconds;
            const std::string Cost =
                Queue ? Queue->GetCostLine(Cinema->Service, Seconds, Cinema->Height) : std::string();
            ShowMessage(FStringUtil::Printf("The whole run movie through %s %s: %d scenes, %s.\nIt is billed to your "
                                            "own account. Press AI CINEMATIC MOVIE again to send.",
                                            RBLCinemaServiceTitle(Cinema->Service),
                                            RBLCinemaModelLabel(Cinema->Service), static_cast<int32_t>(Movies.size()),
                                            Cost.c_str()),
                        8.f, Amber);
            return true;
        }
        ConfirmDeadline = 0.0;
        // Stamped like a single scene's film, so a second send never replaces a paid one.
        const std::string Stamp = SendStamp();
        // Both shapes of the result go into the run's folder under the same stamp, so the two
        // files of one send can be matched by name.
        const std::string Folder = FullPath(Film->GetRunFolder());
        std::string Answer;
        if (Cinema->SendFilm(Movies, FPaths::Combine(Folder, "Reelbrawl_Cinematic_16x9_" + Stamp + ".mp4"),
                             FPaths::Combine(Folder, "Reelbrawl_Cinematic_9x16_" + Stamp + ".mp4"), "RUN MOVIE",
                             Answer))
        {
            ShowMessage(Answer + ".\nIt renders while you play, and says when it is ready.", 10.f, Amber);
        }
        else
        {
            ShowMessage("AI CINEMA: " + Answer, 10.f, Red);
        }
        // Rebuilt after success and failure alike, so the menu shows the queue as it now stands.
        BuildMainMenu();
        return true;
    }
    default:
        return true;
    }
    // A button of this group can also be pressed away from the page, and then the main menu must
    // not be built over what is there.
    if (bOnPage)
    {
        BuildMainMenu();
    }
    return true;
}

// The states are tried in order of urgency: no subsystem, no usable key, waiting for the second
// press, and last the price, with the queue's length if films are active. With two active films
// the second line ends in "joins the queue behind 2".
std::string ARBLGameMode::GetCinematicCutLabel() const
{
    const URBLCinemaSubsystem* Cinema = URBLCinemaSubsystem::Get(this);
    if (!Cinema)
    {
        return "AI CINEMATIC CUT";
    }
    if (!Cinema->CheckServiceKey().empty())
    {
        return "AI CINEMATIC CUT\nadd your key: OPTIONS > AI CINEMA";
    }
    const char* Title = RBLCinemaServiceTitle(Cinema->Service);
    // The exact opposite of the test in OnCinemaButton, so the label asks for a second press for
    // just as long as one would be accepted. The regular refresh puts the price back once the time
    // has run out.
    if (ConfirmDeadline > RealNow(*this))
    {
        return FStringUtil::Printf("PRESS AGAIN TO SEND TO %s\nbilled to your account", Title);
    }
    const FRBLCinemaJobRunner* Queue = Cinema->JobRunner.get();
    const std::string Cost =
        Queue ? Queue->GetCostLine(Cinema->Service, GetMovieSeconds(), Cinema->Height) : std::string();
    const int32_t Active = Queue ? Queue->CountActiveFilms() : 0;
    if (Active == 0)
    {
        return FStringUtil::Printf("AI CINEMATIC CUT  (%s)\n%s", Title, Cost.c_str());
    }
    return FStringUtil::Printf("AI CINEMATIC CUT  (%s)\n%s  -  joins the queue behind %d", Title, Cost.c_str(), Active);
}

void ARBLGameMode::SendExportToCinema(bool bExported)
{
    // Comes before the test of the send flag, so an export that is not being sent gets its clip
    // movies too, and the pending list is emptied in either case.
    RBLStartCinemaClipCut(bExported);
    if (!bSendAfterExport)
    {
        return;
    }
    bSendAfterExport = false;
    // The film is named after the take, or after the title of the current setup in a generated
    // level when its index lies inside the plan.
    std::string Label = FStringUtil::Printf("TAKE %d", LastTakeNumber);
    if (bGeneratedLevel && CurrentSetup >= 0 && CurrentSetup < static_cast<int32_t>(Plan.setups.size()))
    {
        Label = Plan.setups[static_cast<size_t>(CurrentSetup)].title;
    }
    // The clips are still being cut, so the send is put off and TickCinema completes it. A failed
    // export does not wait: it goes straight on to SendExportedScene, which reports it and closes
    // the desk if need be.
    if (bExported && RBLIsCinemaClipCutRunning())
    {
        GSendWaitsForClips = true;
        GSendMovie = MoviePath;
        GSendLabel = Label;
        return;
    }
    SendExportedScene(*this, bExported, MoviePath, Label);
}

void ARBLGameMode::AddCinemaMovieButtons(const FVector& CardLocation, const FVector& MovieLocation,
                                         const FVector& FolderLocation, float Width, float Height, float TextSize)
{
    const URBLCinemaSubsystem* Cinema = URBLCinemaSubsystem::Get(this);
    if (!Cinema)
    {
        return;
    }
    const FRBLCinemaJobRunner* Queue = Cinema->JobRunner.get();
    const std::string Ready = Queue ? Queue->ReadyText : std::string();
    const std::string Status = Queue ? Queue->GetStatusLine() : std::string();
    // The ready card is shown once no film is active; while one is, the status line takes its
    // place, and the folder button stays if an earlier film has left its ready text.
    if (Queue && !Queue->HasActiveFilm() && Queue->bFilmReady && !Ready.empty())
    {
        // AddCinemaReadyCard spawns a card with the same id, so this keeps a second one from being
        // laid over it.
        if (!FindButton(Buttons, IdReady))
        {
            if (ARBLButton* Card = SpawnMenuButton(IdReady, Ready, CardLocation, Width, 13.f, 2.9f, false))
            {
                Card->SetStyle(ERBLSignStyle::Card);
                RBLSetSignTextColor(Card, Amber);
            }
            SpawnMenuButton(IdFolder, Cinema->GetShowInFolderLabel(), FolderLocation, Width, Height, 3.625f, true);
        }
    }
    else if (!Status.empty())
    {
        RBLSetSignTextColor(SpawnMenuButton(IdStatus, Status, CardLocation, Width + 20.f, 13.f, 2.9f, false), Amber);
        if (!Ready.empty())
        {
            SpawnMenuButton(IdFolder, Cinema->GetShowInFolderLabel(), FolderLocation, Width, Height, 0.9f * TextSize,
                            true);
        }
    }
    const URBLFilmSubsystem* Film = URBLFilmSubsystem::Get(this);
    // The button is offered when the run's film is open, has clips and its movie is made.
    // OnCinemaButton checks the last of these again, as the state can change after the button was
    // spawned.
    if (Film && Film->bFilmOpen && Film->GetClipCount() > 0 && Film->bMovieReady)
    {
        SpawnMenuButton(IdMovie,
                        FStringUtil::Printf("AI CINEMATIC MOVIE  (%s)", RBLCinemaServiceTitle(Cinema->Service)),
                        MovieLocation, Width, Height, 0.75f * TextSize, true);
    }
}

void ARBLGameMode::AddCinemaReadyCard(const FVector& CardLocation, const FVector& ButtonLocation, float Width,
                                      float CardHeight, float ButtonHeight, float TextSize)
{
    const URBLCinemaSubsystem* Cinema = URBLCinemaSubsystem::Get(this);
    const FRBLCinemaJobRunner* Queue = Cinema ? Cinema->JobRunner.get() : nullptr;
    // Unlike AddCinemaMovieButtons, this shows the card even while another film is rendering. A
    // queue that is not null also proves that the subsystem exists, which the folder label below
    // relies on.
    if (!Queue || Queue->ReadyText.empty() || FindButton(Buttons, IdReady))
    {
        return;
    }
    if (ARBLButton* Card = SpawnMenuButton(IdReady, Queue->ReadyText, CardLocation, Width, CardHeight, TextSize, false))
    {
        Card->SetStyle(ERBLSignStyle::Card);
        RBLSetSignTextColor(Card, Amber);
    }
    SpawnMenuButton(IdFolder, Cinema->GetShowInFolderLabel(), ButtonLocation, Width, ButtonHeight, TextSize * 1.25f,
                    true);
}

// Rewrites the texts of buttons that already exist and neither adds nor removes any, which makes
// it cheap enough to run from TickCinema.
void ARBLGameMode::RefreshCinemaLabels()
{
    const URBLCinemaSubsystem* Cinema = URBLCinemaSubsystem::Get(this);
    const FRBLCinemaJobRunner* Queue = Cinema ? Cinema->JobRunner.get() : nullptr;
    const std::string Status = Queue ? Queue->GetStatusLine() : std::string();
    const bool bOnPage =
        LevelKind == ERBLLevelKind::MainMenu && MenuPage == static_cast<int32_t>(ERBLMenuPage::AICinema);
    for (const TWeakObjectPtr<ARBLButton>& Weak : Buttons)
    {
        ARBLButton* Button = Weak.Get();
        if (!Button)
        {
            continue;
        }
        if (Button->Id == IdCut)
        {
            Button->SetLabel(GetCinematicCutLabel());
        }
        else if (Button->Id == IdStatus)
        {
            // On the AI CINEMA page the line is never blank and carries the latest word on the key
            // below it; elsewhere it shows the queue's status as it is.
            std::string Text = Status;
            if (bOnPage)
            {
                if (Text.empty())
                {
                    Text = "Nothing is rendering.";
                }
                if (Cinema && !Cinema->KeyMessage.empty())
                {
                    Text += "\n" + Cinema->KeyMessage;
                }
            }
            Button->SetLabel(Text);
        }
        else if (Button->Id == IdReady && Queue && !Queue->ReadyText.empty())
        {
            Button->SetLabel(Queue->ReadyText);
        }
    }
}

void ARBLGameMode::TickCinema()
{
    URBLCinemaSubsystem* Cinema = URBLCinemaSubsystem::Get(this);
    // Stands before the test for the job runner, because SendExportedScene copes with a missing
    // subsystem itself and must still run to close the desk. The flag is cleared first, so the
    // send goes out once, and the export is passed as good because only a good one is made to
    // wait.
    if (GSendWaitsForClips && !RBLIsCinemaClipCutRunning())
    {
        GSendWaitsForClips = false;
        SendExportedScene(*this, true, GSendMovie, GSendLabel);
    }
    if (!Cinema || !Cinema->JobRunner)
    {
        return;
    }
    std::string News;
    bool bFilmReady = false;
    // Takes at most one piece of news per tick. Anything that is not a finished film is shown in
    // red.
    if (Cinema->JobRunner->PopNews(News, bFilmReady))
    {
        ShowMessage(News, 14.f, bFilmReady ? Amber : Red);
        // The open menu is rebuilt to suit the new state. The main menu follows any news, while
        // the desk and the wrap menu change for a finished film alone; the wrap menu is also left
        // as it is while a send is waiting for its export.
        if (LevelKind == ERBLLevelKind::MainMenu && Phase == ERBLPhase::Menu)
        {
            BuildMainMenu();
        }
        else if (bFilmReady && Phase == ERBLPhase::Cutting)
        {
            ShowCinemaButtonAtDesk();
        }
        else if (bFilmReady && bGeneratedLevel && Phase == ERBLPhase::Wrapped && bWrapMenuShown && !bSendAfterExport)
        {
            ShowRunWrapMenu();
        }
    }
    const double Now = RealNow(*this);
    // Twice a second is enough for the status line, the price and the end of a confirmation, and
    // spares the work of building these texts on every tick.
    if (Now - LastLabelRefresh > 0.5)
    {
        RefreshCinemaLabels();
        LastLabelRefresh = Now;
    }
}
