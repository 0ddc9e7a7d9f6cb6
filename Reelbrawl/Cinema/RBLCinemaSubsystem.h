#pragma once

#include "Cinema/RBLCinemaService.h"

#include "Core/Ticker.h"
#include "World/GameInstanceSubsystem.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class FChildProcess;
class FRBLCinemaJobRunner;
class IRBLVideoService;

// The AI cinema's owner for the whole process: the player's choices (service, look, picture height;
// saved in section "RBL.Cinema" of the user settings), the service keys (stored protected in
// "keys.dat" of the AI cinema folder), and the film queue, pumped every 0.1 s from the core ticker
// whatever level is loaded. The AI CINEMA and key pages reach it through Get.
class URBLCinemaSubsystem : public UGameInstanceSubsystem
{
public:
    using Super = UGameInstanceSubsystem;

    URBLCinemaSubsystem();
    ~URBLCinemaSubsystem() override;

    // The subsystem of the context's game instance; null when a link is missing.
    static URBLCinemaSubsystem* Get(const UObject* WorldContext);

    void Initialize(FSubsystemCollectionBase& Collection) override;
    void Deinitialize() override;

    // The AI CINEMA page's choice buttons; each saves the settings.
    void CycleService();
    void CycleLook();
    void CycleHeight();
    // Writes "Provider", "Style" and "Height" (nothing with the stand-in).
    void SaveSettings();
    // Saved data joined with "AICinema" ("AICinemaTests" for test films and the stand-in), or
    // the "RBLCinemaDir=" name; empty when that name is not one plain folder name.
    std::string GetCinemaDir() const;

    // A client of that service with the current keys and settings; never null.
    std::shared_ptr<IRBLVideoService> MakeService(uint8_t InService) const;
    // Empty when the current service's key can be used, else the sentence to show.
    std::string CheckServiceKey() const;
    // Queues a film of exported scene movies with the current choices.
    [[nodiscard]] bool SendFilm(const std::vector<std::string>& Movies, const std::string& Output,
                                const std::string& OutputVertical, const std::string& Label, std::string& OutMessage);
    [[nodiscard]] bool SendScene(const std::string& Movie, const std::string& Label, std::string& OutMessage);
    // Asks the service whether its key works; the answer arrives later in KeyMessage.
    void TestKey(uint8_t InService);
    // Shows the last finished film in the file browser; false when there is none.
    bool ShowInFolder();
    const char* GetShowInFolderLabel() const { return "SHOW IN FOLDER"; }

    // Service keys.
    bool GetKeyState(uint8_t InService) const;
    // "not set", "set  (ends ...abcd)", "set for this session (environment)", ...
    std::string GetKeyStatus(uint8_t InService) const;
    // Takes a key text for a service; OutMessage gets the sentence to show. The text is wiped.
    [[nodiscard]] bool PasteKey(uint8_t InService, std::string Text, std::string& OutMessage);
    [[nodiscard]] bool PasteKeyFromClipboard(std::string& OutMessage);
    void RemoveKey(uint8_t InService);
    void LoadKeys();
    bool SaveKeys();
    void ImportKeysTxt();
    // Lends the environment's keys to the running process (Initialize calls it after the files).
    void LoadEnvironmentKeys();

    // The queue's pump, every 0.1 s.
    bool TickJobs(float DeltaTime);

    FTickerHandle TickerHandle;
    std::shared_ptr<FRBLCinemaJobRunner> JobRunner;
    ERBLCinemaService Service = ERBLCinemaService::HiggsfieldReal;
    int32_t Style = 0;
    int32_t Height = 720;
    int32_t PromptChars = 0;
    std::array<std::string, RBLCinemaServiceCount> Models;
    std::string ClipHostUrl;
    std::array<std::string, RBLCinemaKeySlotCount> Keys;
    std::array<bool, RBLCinemaKeySlotCount> bKeyFromEnvironment{};
    std::string PendingKeyId;
    std::string KeyMessage;
    std::shared_ptr<IRBLVideoService> TestService;
    // File browsers SHOW IN FOLDER started, reaped by the pump once they end; never killed.
    std::vector<std::unique_ptr<FChildProcess>> Browsers;
    bool bMock = false;

private:
    // Keys that "keys.dat" held for slots the environment lends a key to: written back on save.
    std::array<std::string, RBLCinemaKeySlotCount> StoredKeys;
    // Lets a key test's reply tell that this subsystem is gone.
    std::shared_ptr<bool> Alive;
};

// The rule every service key passes: 16 to 512 printable ASCII characters (33..126) other than
// the double quote, the apostrophe and the back slash.
bool RBLIsValidKeyText(const std::string& Text);
