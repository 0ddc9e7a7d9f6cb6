/*
 * Owns the AI cinema's state for one game instance: it reads the saved choices and keys, builds
 * the film queue and pumps it from the core ticker. A film leaves through SendFilm, which checks
 * the key and the working folder before the queue takes the request; the queue gets its service
 * clients back through MakeService, so both sides use the same keys and models. Callbacks that can
 * outlive the subsystem hold a weak copy of the Alive flag and test it before touching a member.
 */
#include "Cinema/RBLCinemaSubsystem.h"

#include "Cinema/RBLCinemaJobRunner.h"
#include "Cinema/RBLKeyStore.h"
#include "Cinema/RBLVideoService.h"
#include "Takes/RBLFindFfmpeg.h"

#include "Core/ChildProcess.h"
#include "Core/CommandLine.h"
#include "Core/FileUtil.h"
#include "Core/Parse.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"
#include "Core/UserSettings.h"
#include "World/App.h"
#include "World/GameInstance.h"
#include "World/World.h"

#include <algorithm>

namespace
{
constexpr const char* Section = "RBL.Cinema";

// Indexed by the number of the service: Initialize fills Models[I] from ModelKeys[I] and
// MakeService reads Models[InService]. The order here must therefore follow ERBLCinemaService.
const char* const ModelKeys[RBLCinemaChoosableServices] = {"RunwayModel",         "KlingModel", "HiggsfieldModel",
                                                           "HiggsfieldRealModel", "FalModel",   "FalLucyModel"};
} // namespace

URBLCinemaSubsystem::URBLCinemaSubsystem() = default;

// Deinitialize clears the handle, so the ticker branch matters only when the object dies without
// it. The key texts are overwritten here because freeing a string leaves its bytes in memory.
URBLCinemaSubsystem::~URBLCinemaSubsystem()
{
    if (TickerHandle.IsValid())
    {
        FTicker::GetCoreTicker().RemoveTicker(TickerHandle);
    }
    for (std::string& Key : Keys)
    {
        RBLWipeString(Key);
    }
    for (std::string& Key : StoredKeys)
    {
        RBLWipeString(Key);
    }
    RBLWipeString(PendingKeyId);
}

URBLCinemaSubsystem* URBLCinemaSubsystem::Get(const UObject* WorldContext)
{
    const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
    return World ? UGameInstance::GetSubsystem<URBLCinemaSubsystem>(World->GetGameInstance()) : nullptr;
}

void URBLCinemaSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
    Super::Initialize(Collection);
    // Callbacks see the end in two ways: Deinitialize sets the flag to false while the object
    // still exists, and destruction lets the weak pointer expire.
    Alive = std::make_shared<bool>(true);
    const std::string& CommandLine = FCommandLine::Get();
    bMock = FParse::Param(CommandLine, "RBLCinemaMock");

    const FConfigFile& Settings = FUserSettings::Get();
    std::string Provider;
    ERBLCinemaService Parsed = ERBLCinemaService::Mock;
    if (Settings.GetString(Section, "Provider", Provider) && RBLParseCinemaService(Provider.c_str(), Parsed) &&
        Parsed != ERBLCinemaService::Mock)
    {
        Service = Parsed;
    }
    if (Settings.GetInt(Section, "Style", Style))
    {
        // Must come after the provider is settled, because the number of looks depends on the
        // service. With 5 looks a saved 9 becomes 4.
        Style = std::clamp(Style, 0, RBLCinemaLookCount(Service) - 1);
    }
    int32_t StoredHeight = 720;
    if (Settings.GetInt(Section, "Height", StoredHeight))
    {
        // Keeps Height to 480, 720 or 1080; a saved 900 becomes 720.
        Height = StoredHeight == 480 || StoredHeight == 1080 ? StoredHeight : 720;
    }
    int32_t Chars = 0;
    if (Settings.GetInt(Section, "PromptChars", Chars))
    {
        // Zero and below are stored as 0; other values are held to 200..20000, so 50 becomes 200.
        PromptChars = Chars <= 0 ? 0 : std::clamp(Chars, 200, 20000);
    }
    for (int32_t I = 0; I < RBLCinemaChoosableServices; ++I)
    {
        Settings.GetString(Section, ModelKeys[I], Models[I]);
    }
    Settings.GetString(Section, "ClipHostUrl", ClipHostUrl);

    if (bMock)
    {
        Service = ERBLCinemaService::Mock;
    }
    else
    {
        LoadKeys();
        ImportKeysTxt();
        LoadEnvironmentKeys();
    }

    const std::string EncoderPath = FParse::Param(CommandLine, "RBLCinemaNoEncoder") ? std::string() : RBLFindFfmpeg();
    const std::string CinemaDir = GetCinemaDir();
    // A refused folder name leaves the queue without a folder: nothing is restored or written.
    JobRunner = std::make_shared<FRBLCinemaJobRunner>(
        CinemaDir.empty() ? std::string() : FPaths::Combine(CinemaDir, "Jobs"), EncoderPath);
    const std::weak_ptr<bool> WeakAlive = Alive;
    JobRunner->ClientFactory = [this, WeakAlive](ERBLCinemaService Kind) -> std::shared_ptr<IRBLVideoService>
    {
        const std::shared_ptr<bool> Live = WeakAlive.lock();
        return Live && *Live ? MakeService(static_cast<uint8_t>(Kind)) : nullptr;
    };
    if (!CinemaDir.empty())
    {
        // Runs after ClientFactory is set, so a restored job that needs a client can get one.
        JobRunner->RestoreJobs();
    }
    TickerHandle = FTicker::GetCoreTicker().AddTicker(
        [this, WeakAlive](float DeltaTime)
        {
            const std::shared_ptr<bool> Live = WeakAlive.lock();
            return Live && *Live ? TickJobs(DeltaTime) : false;
        },
        0.1f);
}

// The order matters: the ticker goes first so that no pump runs during teardown, then the flag
// drops so that a late reply or client request returns early, and only then are the test client
// and the queue released.
void URBLCinemaSubsystem::Deinitialize()
{
    if (TickerHandle.IsValid())
    {
        FTicker::GetCoreTicker().RemoveTicker(TickerHandle);
        TickerHandle = FTickerHandle();
    }
    if (Alive)
    {
        *Alive = false;
    }
    TestService.reset();
    for (const std::unique_ptr<FChildProcess>& Browser : Browsers)
    {
        Browser->Detach();
    }
    Browsers.clear();
    JobRunner.reset();
    Super::Deinitialize();
}

bool URBLCinemaSubsystem::TickJobs(float DeltaTime)
{
    (void)DeltaTime;
    Browsers.erase(std::remove_if(Browsers.begin(), Browsers.end(),
                                  [](const std::unique_ptr<FChildProcess>& Browser) { return !Browser->IsRunning(); }),
                   Browsers.end());
    if (JobRunner)
    {
        JobRunner->Pump();
    }
    return true;
}

void URBLCinemaSubsystem::SaveSettings()
{
    if (bMock)
    {
        return;
    }
    FConfigFile& Settings = FUserSettings::Get();
    Settings.SetString(Section, "Provider", RBLCinemaServiceName(Service));
    Settings.SetInt(Section, "Style", Style);
    Settings.SetInt(Section, "Height", Height);
    FUserSettings::Flush();
}

void URBLCinemaSubsystem::CycleService()
{
    if (bMock)
    {
        return;
    }
    Service = static_cast<ERBLCinemaService>((static_cast<int32_t>(Service) + 1) % RBLCinemaChoosableServices);
    // The next service may have fewer looks than the one just left.
    Style = std::clamp(Style, 0, RBLCinemaLookCount(Service) - 1);
    // The pending text and the last key sentence must not carry over to the next service.
    RBLWipeString(PendingKeyId);
    KeyMessage.clear();
    SaveSettings();
}

void URBLCinemaSubsystem::CycleLook()
{
    Style = (Style + 1) % RBLCinemaLookCount(Service);
    SaveSettings();
}

void URBLCinemaSubsystem::CycleHeight()
{
    // Steps 480, 720, 1080 and back to 480.
    Height = Height == 480 ? 720 : (Height == 720 ? 1080 : 480);
    SaveSettings();
}

std::string URBLCinemaSubsystem::GetCinemaDir() const
{
    const std::string& CommandLine = FCommandLine::Get();
    std::string Name = FParse::Param(CommandLine, "RBLTestFilm") || bMock ? "AICinemaTests" : "AICinema";
    FParse::Value(CommandLine, "RBLCinemaDir=", Name, true);
    std::string Path;
    if (!FPaths::CombineSafe(FPaths::ProjectSavedDir(), Name, Path))
    {
        return std::string();
    }
    return FPaths::Normalize(Path);
}

std::shared_ptr<IRBLVideoService> URBLCinemaSubsystem::MakeService(uint8_t InService) const
{
    FRBLVideoServiceConfig Config;
    const ERBLCinemaService Kind = static_cast<ERBLCinemaService>(InService);
    if (InService < RBLCinemaChoosableServices)
    {
        // Keys are looked up by key slot but models by service number. A service outside the
        // choosable range gets neither.
        Config.Key = Keys[RBLCinemaKeySlot(Kind)];
        Config.Model = Models[InService];
    }
    // Only Kling reads the Higgsfield key (its file store); no other client is given it.
    if (Kind == ERBLCinemaService::Kling)
    {
        Config.StoreKey = Keys[2];
    }
    Config.ClipHostUrl = ClipHostUrl;
    Config.Resolution = Height == 480 ? "480p" : (Height == 1080 ? "1080p" : "720p");
    return RBLMakeVideoService(InService, Config);
}

std::string URBLCinemaSubsystem::CheckServiceKey() const
{
    return MakeService(static_cast<uint8_t>(Service))->CheckKey();
}

bool URBLCinemaSubsystem::SendFilm(const std::vector<std::string>& Movies, const std::string& Output,
                                   const std::string& OutputVertical, const std::string& Label, std::string& OutMessage)
{
    // The key is checked before the folder, so a missing key is the sentence the player sees
    // first.
    OutMessage = CheckServiceKey();
    if (!OutMessage.empty())
    {
        return false;
    }
    if (!JobRunner || JobRunner->JobsFolder.empty())
    {
        OutMessage = "AI Cinema could not make its working folder.";
        return false;
    }
    // Takes the choices as they stand now. Keys and models are not part of it: MakeService reads
    // those whenever the queue asks for a client.
    FRBLCinemaFilmRequest Request;
    Request.Movies = Movies;
    Request.Output = Output;
    Request.OutputVertical = OutputVertical;
    Request.Label = Label;
    Request.Service = Service;
    Request.Style = Style;
    Request.Height = Height;
    Request.PromptChars = PromptChars;
    return JobRunner->SendFilm(Request, OutMessage);
}

bool URBLCinemaSubsystem::SendScene(const std::string& Movie, const std::string& Label, std::string& OutMessage)
{
    // A scene is a film of one movie with both output paths left empty.
    return SendFilm({Movie}, std::string(), std::string(), Label, OutMessage);
}

void URBLCinemaSubsystem::TestKey(uint8_t InService)
{
    std::shared_ptr<IRBLVideoService> Client = MakeService(InService);
    const std::string Sentence = Client->CheckKey();
    if (!Sentence.empty())
    {
        KeyMessage = Sentence;
        return;
    }
    const char* Title = RBLCinemaServiceTitle(static_cast<ERBLCinemaService>(InService));
    // Set before the request goes out, because a client may answer at once, as the fal client does
    // for an unusable address; set later, it would overwrite that answer.
    KeyMessage = FStringUtil::Printf("Asking %s...", Title);
    // Holds the client while its answer is awaited; a second test replaces it.
    TestService = Client;
    const std::weak_ptr<bool> WeakAlive = Alive;
    // Title is captured as a bare pointer, so the title text must outlive the reply.
    Client->TestKey(
        [this, WeakAlive, Title](const FRBLVideoReply& Reply)
        {
            const std::shared_ptr<bool> Live = WeakAlive.lock();
            if (!Live || !*Live)
            {
                return;
            }
            KeyMessage = Reply.bOk ? FStringUtil::Printf("%s: %s", Title, Reply.Value.c_str())
                                   : FStringUtil::Printf("%s said no: %s", Title, Reply.Error.c_str());
        });
}

bool URBLCinemaSubsystem::ShowInFolder()
{
    const std::string Last = JobRunner ? JobRunner->LastOutput : std::string();
    // Tests the folder, not the film, since the folder is what gets opened.
    if (Last.empty() || !FFileUtil::DirectoryExists(FPaths::GetPath(Last)))
    {
        return false;
    }
    // An unattended run still reports success but opens no window.
    if (!FApp::IsUnattended())
    {
        // The desktop's file browser opens the folder (xdg-open has no "select this file").
        FChildProcessParams Params;
        Params.Program = "xdg-open";
        Params.Args = {FPaths::GetPath(Last)};
        Params.bCaptureOutput = false;
        auto Browser = std::make_unique<FChildProcess>();
        if (Browser->Launch(Params))
        {
            Browsers.push_back(std::move(Browser));
        }
    }
    return true;
}
