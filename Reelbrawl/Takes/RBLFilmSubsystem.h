#pragma once

#include "Takes/RBLFilmClip.h"

#include "World/GameInstanceSubsystem.h"

#include "Core/ChildProcess.h"
#include "Core/Color.h"
#include "Core/Future.h"
#include "Core/JsonFwd.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class UCanvas;
class UFont;
class UTextureRenderTarget2D;

// One take save handed to a pool worker: the worker touches only Path and Bytes; the game thread
// reads Result once it is ready.
struct FRBLTakeSave
{
    std::vector<std::uint8_t> Bytes; // the serialised take
    std::string Path;                // the take file
    FRBLFilmClip Clip;               // the clip that joins the film once the file is written
    std::int32_t Scene = 0;          // its index in the film
    TFuture<bool> Result;
};

// The film of a run, kept for the whole process: one folder per run film under the film root
// (saved data "Films", "FilmTests" with "RBLTestFilm", or the one plain folder name "RBLFilmDir="
// gives), with the manifest "film.json", one saved take per clip ("Scene%02d.rbltake") and the
// rendered clips; "latest.txt" in the film root names the current run folder. Takes are written on
// the worker pool (at most 4 in flight) and join the manifest, oldest first, when the game thread
// collects them. Everything the player should read is left in Status. Game thread only.
class URBLFilmSubsystem : public UGameInstanceSubsystem
{
public:
    using Super = UGameInstanceSubsystem;

    static constexpr std::int32_t MaxClips = 200;
    static constexpr std::int32_t MaxPendingSaves = 4;

    URBLFilmSubsystem();
    ~URBLFilmSubsystem() override;

    // The film subsystem of the context's world's game instance; null without either.
    static URBLFilmSubsystem* Get(const UObject* WorldContext);

    // Finds the film root and reopens the latest film.
    void Initialize(FSubsystemCollectionBase& Collection) override;
    // Waits for every pending save and collects it; ends a running assembly.
    void Deinitialize() override;

    // Reopens the film latest.txt names (it then takes no clips until reopened for takes). False,
    // with nothing changed, for a missing or refused pointer file or manifest.
    bool OpenLatestFilm();
    // Starts a new film for a run: pending saves are written first. False (the previous film kept)
    // while rendering or assembling, when a take could not be saved, or when the manifest cannot be
    // written. The previous film's take files are deleted only once it needs them no more.
    bool NewRunFilm(const std::string& InRunKey);
    // Opens the run's film for takes: the current film when it is that run's, else the newest film
    // of that run in the film root. False when there is none, it is closed or a take file is missing.
    bool ReopenRunFilm(const std::string& InRunKey);
    // Ends the run's film: no more clips.
    void CloseRun();
    // Hands a take over: its file is written on a worker and the clip joins the film once written.
    // False when the film takes no clips, a save failed, 4 saves are pending, the film is full or
    // the bytes are empty. TakeBytes is moved from only when accepted.
    bool AddTake(const FRBLFilmClip& Clip, std::vector<std::uint8_t>& TakeBytes);
    // Collects the oldest finished save (one per call).
    void CollectSaves();
    // Writes the failed save again.
    void RetrySave();
    // Writes film.json, then latest.txt; true when both are on disk.
    bool WriteManifest();
    // A clip's record; false for an index outside the clips or a clip that is no object.
    bool GetClip(std::int32_t Index, FRBLFilmClip& Out) const;
    // Reads a clip's take file.
    bool ReadClipTake(std::int32_t Index, std::vector<std::uint8_t>& OutBytes) const;
    // Every clip's take file (or, for a clip without one, its movie) is on disk.
    bool AllClipsPresent() const;
    // The first clip not yet rendered; the clip count when all are.
    std::int32_t FirstUnrenderedScene() const;
    // Marks the first unrendered clip rendered once its movie is on disk (while rendering).
    bool MarkSceneRendered(std::int32_t Index);

    // ---- the run movie (RBLFilmAssembly.cpp) ----
    // Enters the rendering state of CREATE RUN MOVIE. False unless the film is closed, holds a clip
    // and has no pending or failed save, and no assembly runs.
    bool BeginRendering();
    // The run movie's progress (0.9 over the film seconds of the clips rendered) and the status
    // line "Setup %d of %d - <Label>".
    void UpdateProgress(std::int32_t ClipIndex, float Fraction, const std::string& Label);
    // Draws the progress canvas and shows it on the pawn's monitor; at most every 0.2 s unless
    // bForce.
    void DrawProgress(const UObject* WorldContext, bool bForce);
    void HideProgress();
    // Starts joining the rendered clips into the 16:9 and 9:16 movies. False (with Status) unless
    // every clip is rendered and present, or when the list or the encoder cannot start.
    bool StartAssembly();
    // Follows the assembly child; its end sets bMovieReady on success.
    void PollAssembly();
    // A text line of the progress canvas at (64, Y) in the readable font.
    static void DrawProgressLine(UCanvas* Canvas, const std::string& Text, float Y, float Scale,
                                 const FLinearColor& Color);
    // The film seconds of every clip ("gameSeconds"), in clip order.
    std::vector<float> GetClipSeconds() const;

    std::string GetRunFolder() const;
    std::string GetClipMoviePath(std::int32_t Index, bool bVertical) const;
    std::string GetClipTakePath(std::int32_t Index) const;
    std::int32_t GetClipCount() const;
    std::int32_t GetPendingSaveCount() const { return static_cast<std::int32_t>(PendingSaves.size()); }

    // ---- state ----
    std::vector<std::shared_ptr<FRBLTakeSave>> PendingSaves; // oldest first
    bool bSaveFailed = false;
    bool bRendering = false;
    float Progress = 0.f;
    UTextureRenderTarget2D* ProgressTexture = nullptr;
    double LastDrawTime = -1.0;
    bool bSplashShown = false;
    std::string FilmRoot;
    std::string RunName; // empty: no film
    std::string RunKey;
    bool bClosed = false;
    std::int32_t RenderClip = -1;
    bool bFilmOpen = false;
    bool bMovieReady = false;
    bool bAssembling = false;
    std::string Status;
    std::vector<FJson> Clips; // the clip objects as they stand in film.json
    FChildProcess AssemblyProcess;

private:
    // Reads a run folder's manifest into the fields; false (nothing changed) when refused.
    bool OpenFilm(const std::string& Name);
    // Whether a folder's film still needs its take files (a clip not rendered yet).
    bool NeedsTakes() const;
    void StartSave(FRBLTakeSave& Save);
};

// The readable font of the progress canvas; null when it is missing.
UFont* RBLGetReadableFont();

// More than 1024 bytes on disk (a missing file has none).
bool RBLHasMovieFile(const std::string& Path);
