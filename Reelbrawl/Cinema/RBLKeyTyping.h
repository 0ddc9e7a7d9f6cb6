#pragma once

#include "Input/InputProcessor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class URBLCinemaSubsystem;

// What a physical key asks of the TYPE A KEY page.
enum class ERBLKeyAction : uint8_t
{
    Character = 0,
    Backspace = 1,
    Clear = 2,
    Paste = 3,
    Save = 4,
    Cancel = 5,
};

struct FRBLKeyAction
{
    uint8_t Action = 0;
    char Char = 0; // for Character only
};

// The physical keyboard while TYPE A KEY is open: an input pre-processor that sees every key event
// before the game, queues what the page can use and consumes it. Game thread only.
class FRBLKeyboardInput : public IInputProcessor
{
public:
    ~FRBLKeyboardInput() override;

    void Tick(float DeltaSeconds, FInputApplication& Application) override;
    bool HandleKeyDownEvent(FInputApplication& Application, const FKeyEvent& Event) override;
    bool HandleKeyUpEvent(FInputApplication& Application, const FKeyEvent& Event) override;
    // Appends an entry unless 1024 are waiting (then it is dropped).
    void QueueAction(uint8_t Action, char Char);
    // The waiting entries, the queue left empty.
    std::vector<FRBLKeyAction> TakeQueue();
    size_t GetQueueLength() const { return Queue.size(); }

private:
    std::vector<FRBLKeyAction> Queue;
};

// The key pages' state, process-wide so it outlives a level change. Typed text lives only here and
// is wiped on save, cancel and on leaving the page.
struct FRBLKeyPagesState
{
    std::string TypedKey;
    std::string TypedKeyId; // a Higgsfield key id taken in the first of two steps
    uint8_t KeyTarget = 7;  // the service whose key is typed; 7 none
    bool bKeyShift = false;
    bool bKeyShiftShown = false;
    bool bKeyHidden = true;
    std::string KeyTypingStatus;
    bool bKeyTypingError = false;
    std::shared_ptr<FRBLKeyboardInput> KeyboardInput;
    std::string ApiKeysMessage;
    uint8_t LastPasteSlot = 7; // the key slot whose PASTE took a Higgsfield key id; 7 none
};
FRBLKeyPagesState& RBLKeyPages();

// The services that own a key slot: Runway, Kling, Higgsfield, Fal.
std::vector<uint8_t> RBLKeyServices();
// A row of API KEYS: the title, then the key status and the client's complaint or the sharing note.
std::string RBLApiKeyRowText(const URBLCinemaSubsystem* Subsystem, uint8_t Service);
// The key field's text: masked but for the last four, 44 to a line, the last three lines, a cursor.
std::string RBLGetTypedKeyDisplay();
// Key Index of the on-screen keyboard (0 outside 0..39).
char RBLKeyboardKeyChar(int32_t Index, bool bShift);
int32_t RBLKeyboardKeyCount();
// 33..126 other than the double quote, the apostrophe and the back slash.
bool RBLIsKeyCharacter(char32_t Char);
void RBLSetKeyTypingStatus(const std::string& Text, bool bError);
void RBLSetApiKeysMessage(const std::string& Text);
// Wipes what was typed, forgets the target and shift, ends the keyboard capture.
void RBLResetKeyTyping();
// Everything back to the start (the module registers it as a test reset).
void RBLForgetKeyPages();
// Registers (or unregisters) the physical keyboard's pre-processor; nothing without an input
// application.
void RBLSetKeyboardCapture(bool bOn);
// The character a key event types (0 for none).
char RBLKeyEventToCharacter(const FKeyEvent& Event);
