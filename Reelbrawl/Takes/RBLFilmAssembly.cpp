// The film subsystem's share of CREATE RUN MOVIE: the rendering state, the progress value and its
// picture, and the assembly of the rendered clips into the full movie and its vertical edition by
// one ffmpeg child that is polled, never waited for.
#include "Takes/RBLFilmSubsystem.h"

#include "Takes/RBLFindFfmpeg.h"
#include "Takes/RBLMovieEncoding.h"

#include "Cinema/RBLSaveStringAtomic.h"
#include "Player/RBLPlayerPawn.h"
#include "SceneFlow/RBLStatics.h"

#include "Render/Canvas.h"
#include "Render/Font.h"
#include "Render/TextureRenderTarget2D.h"

#include "World/AssetRegistry.h"
#include "World/WeakObjectPtr.h"

#include "Core/FileUtil.h"
#include "Core/Json.h"
#include "Core/Paths.h"
#include "Core/PlatformTime.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
// DrawProgress places its lines and bars by literal coordinates for this size: the bar runs from x
// 64 to 960, leaving 64 free on either side, and the lowest line starts at y 438 of 512.
constexpr int32_t CanvasWidth = 1024;
constexpr int32_t CanvasHeight = 512;
const FLinearColor CanvasClear(0.012f, 0.016f, 0.024f, 1.f);
constexpr double RedrawSeconds = 0.2;
constexpr float ClipTailSeconds = 1.6f; // a rendered clip lasts its take's film seconds plus this
constexpr const char* ConcatName = "scenes.ffconcat";
// StartAssembly hands this path to the child and PollAssembly reads the report from it, so both go
// through the one name.
constexpr const char* ProgressName = "assembly.progress";
constexpr const char* ReadableFontPath = "/Game/RBL/Fonts/F_RBL_Readable.F_RBL_Readable";
// Both movie names are defined again in RBLFilmSubsystem.cpp, where ReadFilm looks for the files;
// a name changed in one place only makes a finished film reopen as not ready.
constexpr const char* WideMovie = "Reelbrawl_16x9.mp4";
constexpr const char* VerticalMovie = "Reelbrawl_9x16.mp4";

void Tile(UCanvas& Canvas, double X, double Y, double W, double H, const FLinearColor& Color)
{
    // Opaque blending replaces what lies beneath, so call order decides what shows: the bar's
    // track goes first, its fill second.
    FCanvasTileItem Item(FVector2D(X, Y), FVector2D(W, H), Color);
    Item.BlendMode = SE_BLEND_Opaque;
    Canvas.DrawItem(Item);
}
} // namespace

UFont* RBLGetReadableFont()
{
    // The weak pointer does not keep the font loaded; once the font is gone, or after a failed
    // lookup, the next call searches again.
    static TWeakObjectPtr<UFont> Font;
    if (!Font.IsValid())
    {
        Font = FAssetRegistry::Find<UFont>(ReadableFontPath);
    }
    return Font.Get();
}

// Gives one entry per clip, 0 for a clip without a usable number, so that an index here is also a
// clip index.
std::vector<float> URBLFilmSubsystem::GetClipSeconds() const
{
    std::vector<float> Seconds;
    Seconds.reserve(Clips.size());
    for (const FJson& Clip : Clips)
    {
        const FJson* Value = Clip.is_object() ? FJsonUtil::FindField(Clip, "gameSeconds") : nullptr;
        Seconds.push_back(Value && Value->is_number() ? static_cast<float>(Value->get<double>()) : 0.f);
    }
    return Seconds;
}

bool URBLFilmSubsystem::BeginRendering()
{
    // A closed film accepts no takes, so with no save pending the clip list can no longer grow
    // while it is rendered.
    if (!bClosed || Clips.empty() || !PendingSaves.empty() || bSaveFailed || bAssembling)
    {
        return false;
    }
    // MarkSceneRendered needs this flag, and a film opened through latest.txt does not have it;
    // AddTake still refuses because the film is closed.
    bFilmOpen = true;
    bMovieReady = false;
    bRendering = true;
    // Work resumes at the first clip still to do: with two of five rendered the status reads
    // "Setup 3 of 5 - Loading saved take".
    UpdateProgress(FirstUnrenderedScene(), 0.f, "Loading saved take");
    return true;
}

void URBLFilmSubsystem::UpdateProgress(std::int32_t ClipIndex, float Fraction, const std::string& Label)
{
    Progress = RBLRunMovieProgress(GetClipSeconds(), ClipIndex, Fraction);
    const int32_t Count = GetClipCount();
    // When every clip is rendered ClipIndex equals the count; the minimum then shows "Setup 5 of
    // 5" instead of 6 of 5.
    Status = FStringUtil::Printf("Setup %d of %d - %s", std::min(ClipIndex + 1, Count), Count, Label.c_str());
}

bool URBLFilmSubsystem::StartAssembly()
{
    // bRendering is not asked for here, so a failed assembly can be started again directly,
    // without another rendering pass.
    if (bAssembling || !PendingSaves.empty() || !bClosed || Clips.empty() || !AllClipsPresent() ||
        FirstUnrenderedScene() != GetClipCount())
    {
        return false;
    }
    bRendering = false;
    // Rendering the clips fills the bar up to 0.9; joining them gets the rest, and PollAssembly
    // sets 1 at success.
    Progress = 0.9f;
    Status = "Assembling full movie and vertical edition...";
    const std::string Folder = GetRunFolder();
    const std::string Concat = FPaths::Combine(Folder, ConcatName);
    if (!RBLSaveStringAtomic(Concat, RBLAssemblyConcatList(GetClipCount())))
    {
        Status = "Cannot write the movie list. Check storage.";
        return false;
    }
    const std::string ProgressFile = FPaths::Combine(Folder, ProgressName);
    // A report left by an earlier attempt would otherwise be read as this child's progress until
    // it writes its own.
    FFileUtil::Delete(ProgressFile);

    FChildProcessParams Params;
    Params.Program = RBLFindFfmpeg();
    Params.Args = RBLAssemblyArgs(ProgressFile, Concat, Folder);
    // Progress comes through the report file, and nothing here reads the child's output.
    Params.bCaptureOutput = false;
    FChildProcess Child;
    bAssembling = Child.Launch(Params);
    // The handle is moved in even after a failed launch, replacing the previous one; bAssembling
    // tells whether there is a child to follow.
    AssemblyProcess = std::move(Child);
    if (!bAssembling)
    {
        Status = "Movie assembly could not start. Your scene clips are safe; retry.";
    }
    return bAssembling;
}

// Looks at the child once per call and returns at once, so it has to be called repeatedly. The
// call that finds the child ended settles the result and clears bAssembling, which makes later
// calls do nothing.
void URBLFilmSubsystem::PollAssembly()
{
    if (!bAssembling)
    {
        return;
    }
    const std::string Folder = GetRunFolder();
    if (AssemblyProcess.IsRunning())
    {
        std::string Report;
        // A report that cannot be read yet is no error; Progress keeps its last value.
        if (FFileUtil::LoadFileToString(FPaths::Combine(Folder, ProgressName), Report))
        {
            double Joined = 0.0;
            for (float Seconds : GetClipSeconds())
            {
                // The length of the joined movie is the sum over its clips, tails included: takes
                // of 10 and 20 film seconds give 11.6 + 21.6 = 33.2.
                Joined += Seconds + ClipTailSeconds;
            }
            RBLAssemblyProgress(Report, Joined, Progress);
        }
        return;
    }
    // An exit code that cannot be had stays -1 and so counts as a failed assembly.
    int32_t Code = -1;
    if (!AssemblyProcess.GetReturnCode(Code))
    {
        Code = -1;
    }
    AssemblyProcess = FChildProcess();

    const std::string Wide = FPaths::Combine(Folder, WideMovie);
    const std::string Vertical = FPaths::Combine(Folder, VerticalMovie);
    bool bMoved = false;
    if (Code == 0)
    {
        // The final names are touched only after a zero exit code, so a failed run leaves a movie
        // already there alone. If the second move fails the wide file has its final name already,
        // but bMovieReady stays false.
        bMoved = FFileUtil::Move(FPaths::Combine(Folder, "Wide.partial.mp4"), Wide, true) &&
                 FFileUtil::Move(FPaths::Combine(Folder, "Vertical.partial.mp4"), Vertical, true);
    }
    bAssembling = false;
    bMovieReady = Code == 0 && bMoved && RBLHasMovieFile(Wide) && RBLHasMovieFile(Vertical);
    if (!bMovieReady)
    {
        Status = "Movie assembly failed. Your scene clips are safe. Retry from the menu.";
        return;
    }
    Progress = 1.f;
    Status = "THAT'S A WRAP!\nFull movie + vertical edition saved to\n" + Folder;
    // bMovieReady must be set before this, as the manifest stores it. A failed write leaves the
    // movie ready in memory and only adds a warning.
    if (!WriteManifest())
    {
        Status += "\nProgress could not be saved; keep the movie files.";
    }
}

void URBLFilmSubsystem::DrawProgressLine(UCanvas* Canvas, const std::string& Text, float Y, float Scale,
                                         const FLinearColor& Color)
{
    if (!Canvas)
    {
        return;
    }
    UFont* Font = RBLGetReadableFont();
    if (!Font)
    {
        Font = UFont::GetDefaultFont();
    }
    // Scales the tallest character to 24 units times Scale: a font 12 high at Scale 1.5 gets 24 /
    // 12 * 1.5 = 3, so 36 units. The lower limit of 1 keeps a zero height out of the division.
    const double Size = 24.0 / std::max(Font ? Font->GetMaxCharHeight() : 1.f, 1.f) * Scale;
    FCanvasTextItem Item(FVector2D(64.0, Y), Text, Font, Color);
    Item.Scale = FVector2D(Size, Size);
    Canvas->DrawItem(Item);
}

void URBLFilmSubsystem::DrawProgress(const UObject* WorldContext, bool bForce)
{
    const double Now = FPlatformTime::Seconds();
    // The time limit holds only while the picture is shown, so the first draw after HideProgress
    // is never skipped.
    if (!bForce && bSplashShown && Now - LastDrawTime < RedrawSeconds)
    {
        return;
    }
    LastDrawTime = Now;
    // The texture is created once and reused; if creation fails, the next draw tries again.
    if (!ProgressTexture)
    {
        ProgressTexture = FRenderingLibrary::CreateRenderTarget2D(WorldContext, CanvasWidth, CanvasHeight,
                                                                  RTF_RGBA8_SRGB, CanvasClear, false);
    }
    if (ProgressTexture)
    {
        FRenderingLibrary::ClearRenderTarget2D(WorldContext, ProgressTexture, CanvasClear);
        UCanvas* Canvas = nullptr;
        FVector2D Size;
        FDrawToRenderTargetContext Context;
        FRenderingLibrary::BeginDrawCanvasToRenderTarget(WorldContext, ProgressTexture, Canvas, Size, Context);
        if (Canvas)
        {
            // Lines by the height of the font's tallest character (the line helper scales from 24).
            DrawProgressLine(Canvas, "REELBRAWL", 42.f, 2.f, FLinearColor(1.f, 0.6f, 0.1f, 1.f));
            DrawProgressLine(Canvas, bMovieReady ? "YOUR MOVIE IS READY" : "CREATING YOUR MOVIE", 106.f, 1.5f,
                             FLinearColor(1.f, 1.f, 1.f, 1.f));
            DrawProgressLine(Canvas, Status, 175.f, 1.f, FLinearColor(0.8f, 0.85f, 0.9f, 1.f));
            Tile(*Canvas, 64.0, 280.0, 896.0, 28.0, FLinearColor(0.08f, 0.1f, 0.14f, 1.f));
            // The fill grows from the left edge of the track: progress 0.45 makes it 403.2 of 896
            // wide. Clamping keeps it inside the track.
            Tile(*Canvas, 64.0, 280.0, 896.0 * std::clamp(Progress, 0.f, 1.f), 28.0,
                 FLinearColor(1.f, 0.55f, 0.06f, 1.f));
            DrawProgressLine(Canvas, FStringUtil::Printf("%d%% complete", RBLRunMoviePercent(Progress, bMovieReady)),
                             325.f, 1.4f, FLinearColor(1.f, 1.f, 1.f, 1.f));
            if (!bMovieReady)
            {
                // A small mark driven by the clock shows that the game is alive while the bar
                // stands still. It moves 120 units a second and wraps after 860, so its right edge
                // reaches at most 64 + 860 + 36 = 960, the end of the bar.
                Tile(*Canvas, 64.0 + std::fmod(Now * 120.0, 860.0), 386.0, 36.0, 4.0,
                     FLinearColor(0.5f, 0.7f, 1.f, 1.f));
            }
            DrawProgressLine(Canvas, "Every setup is saved. Keep the game open while rendering.", 438.f, 0.95f,
                             FLinearColor(0.65f, 0.7f, 0.8f, 1.f));
        }
        // Stands outside the canvas test so that the Begin call above is matched even when it gave
        // no canvas.
        FRenderingLibrary::EndDrawCanvasToRenderTarget(WorldContext, Context);
    }
    // No headset loading screen here: the picture is shown on the pawn's monitor.
    bSplashShown = true;
    if (ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(WorldContext))
    {
        Pawn->ShowMonitor(ProgressTexture);
    }
}

void URBLFilmSubsystem::HideProgress()
{
    // The texture is kept for the next film; clearing the flag lets the next DrawProgress paint at
    // once.
    bSplashShown = false;
}
