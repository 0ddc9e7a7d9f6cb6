/*
 * Turns physical key presses into actions for the key page, and builds the texts that the key
 * pages show. HandleKeyDownEvent sorts a press into an action and appends it to a bounded queue,
 * which TakeQueue hands over whole. The free functions share the one state behind RBLKeyPages,
 * which also owns the input processor. RBLSetKeyboardCapture creates and registers that processor,
 * and RBLResetKeyTyping ends the capture and wipes the typed text.
 */
#include "Cinema/RBLKeyTyping.h"

#include "Cinema/RBLCinemaService.h"
#include "Cinema/RBLCinemaSubsystem.h"
#include "Cinema/RBLKeyStore.h"
#include "Cinema/RBLVideoService.h"

#include "Input/InputApplication.h"
#include "Input/Keys.h"

#include "Core/StringUtil.h"

namespace
{
constexpr size_t MaxQueued = 1024;
constexpr size_t LineLength = 44;

// mutants: off (a fifth row would be null and never read)
const char* const KeyRows[4] = {"1234567890-_", "qwertyuiop:.", "asdfghjkl", "zxcvbnm"};
// Each row must be as long as its unshifted one (12, 12, 9 and 7 keys), so that an index means the
// same key with and without shift.
const char* const ShiftedRows[4] = {"!@#$%^&*()+=", "QWERTYUIOP/~", "ASDFGHJKL", "ZXCVBNM"};
// mutants: on

// Keys the page never takes: they go on to the game.
bool IsForeignKey(const FKey& Key)
{
    return Key.IsGamepadKey() || Key.IsMouseButton() || Key.IsTouch() || Key.IsAxis1D() || Key.IsGesture() ||
           Key.IsModifierKey();
}
} // namespace

FRBLKeyboardInput::~FRBLKeyboardInput()
{
    for (FRBLKeyAction& Entry : Queue)
    {
        Entry.Char = '*';
    }
}

void FRBLKeyboardInput::Tick(float DeltaSeconds, FInputApplication& Application)
{
    (void)DeltaSeconds;
    (void)Application;
}

// Returning true consumes the press, false lets it go on to the game. The editing keys are tested
// before Control and Alt, so they act the same with either held.
bool FRBLKeyboardInput::HandleKeyDownEvent(FInputApplication& Application, const FKeyEvent& Event)
{
    (void)Application;
    const FKey& Key = Event.Key;
    if (IsForeignKey(Key))
    {
        return false;
    }
    if (Key == EKeys::BackSpace)
    {
        // Repeats are queued too, so holding the key goes on deleting.
        QueueAction(static_cast<uint8_t>(ERBLKeyAction::Backspace), 0);
        return true;
    }
    if (Key == EKeys::Delete || Key == EKeys::Enter || Key == EKeys::Escape)
    {
        const ERBLKeyAction Action = Key == EKeys::Delete  ? ERBLKeyAction::Clear
                                     : Key == EKeys::Enter ? ERBLKeyAction::Save
                                                           : ERBLKeyAction::Cancel;
        // A held key acts once: its repeats are consumed here but add nothing to the queue.
        if (!Event.bIsRepeat)
        {
            QueueAction(static_cast<uint8_t>(Action), 0);
        }
        return true;
    }
    if (Event.IsControlDown() || Event.IsCommandDown())
    {
        // Paste is the one chord taken; other Control or Command combinations are left to the
        // game.
        if (Key != EKeys::V)
        {
            return false;
        }
        if (!Event.bIsRepeat)
        {
            QueueAction(static_cast<uint8_t>(ERBLKeyAction::Paste), 0);
        }
        return true;
    }
    if (Event.IsAltDown())
    {
        return false;
    }
    const char Char = RBLKeyEventToCharacter(Event);
    if (Char == 0)
    {
        return false;
    }
    // A character that keys cannot hold, such as a space or a quote, is still consumed, so it does
    // not reach the game, but it is not queued.
    if (RBLIsKeyCharacter(static_cast<unsigned char>(Char)))
    {
        QueueAction(static_cast<uint8_t>(ERBLKeyAction::Character), Char);
    }
    return true;
}

// Queues nothing, since the press has already done so. It only consumes releases of the editing
// keys and of keys that yield a character.
bool FRBLKeyboardInput::HandleKeyUpEvent(FInputApplication& Application, const FKeyEvent& Event)
{
    (void)Application;
    const FKey& Key = Event.Key;
    if (IsForeignKey(Key))
    {
        return false;
    }
    return Key == EKeys::BackSpace || Key == EKeys::Delete || Key == EKeys::Enter || Key == EKeys::Escape ||
           RBLKeyEventToCharacter(Event) != 0;
}

void FRBLKeyboardInput::QueueAction(uint8_t Action, char Char)
{
    if (Queue.size() < MaxQueued)
    {
        Queue.push_back({Action, Char});
    }
}

std::vector<FRBLKeyAction> FRBLKeyboardInput::TakeQueue()
{
    std::vector<FRBLKeyAction> Taken;
    // The swap hands over the buffer itself, so no copy of the typed characters stays in the
    // queue.
    Taken.swap(Queue);
    return Taken;
}

FRBLKeyPagesState& RBLKeyPages()
{
    // Built on the first call; callers share this one object by reference, so a change made
    // through it is seen at once everywhere.
    static FRBLKeyPagesState State;
    return State;
}

std::vector<uint8_t> RBLKeyServices()
{
    return {static_cast<uint8_t>(ERBLCinemaService::Runway), static_cast<uint8_t>(ERBLCinemaService::Kling),
            static_cast<uint8_t>(ERBLCinemaService::Higgsfield), static_cast<uint8_t>(ERBLCinemaService::Fal)};
}

// Without a subsystem the row is the bare title. With a key state set, the client's complaint
// follows the status; otherwise the number of engines sharing the slot may follow.
std::string RBLApiKeyRowText(const URBLCinemaSubsystem* Subsystem, uint8_t Service)
{
    const ERBLCinemaService Kind = static_cast<ERBLCinemaService>(Service);
    const char* Title = RBLCinemaServiceTitle(Kind);
    if (!Subsystem)
    {
        return Title;
    }
    std::string Status = Subsystem->GetKeyStatus(Service);
    if (Subsystem->GetKeyState(Service))
    {
        const std::string Complaint = Subsystem->MakeService(Service)->CheckKey();
        if (!Complaint.empty())
        {
            Status += "   -   " + Complaint;
        }
    }
    else
    {
        int32_t Sharing = 0;
        // mutants: off (Mock has a slot of its own, so counting it changes nothing)
        for (int32_t Other = 0; Other < RBLCinemaChoosableServices; ++Other)
        {
            // A choosable service also matches itself, so 1 means an unshared slot and the note
            // starts at 2.
            Sharing += RBLCinemaKeySlot(static_cast<ERBLCinemaService>(Other)) == RBLCinemaKeySlot(Kind) ? 1 : 0;
        }
        // mutants: on
        if (Sharing >= 2)
        {
            Status += FStringUtil::Printf("   -   %d engines use it", Sharing);
        }
    }
    return FStringUtil::Printf("%s\n%s", Title, Status.c_str());
}

std::string RBLGetTypedKeyDisplay()
{
    const FRBLKeyPagesState& State = RBLKeyPages();
    const std::string& Typed = State.TypedKey;
    if (Typed.empty())
    {
        return "Type with the keys below, or on a keyboard attached to the headset or the PC.";
    }
    std::vector<std::string> Lines(1);
    for (size_t Index = 0; Index < Typed.size(); ++Index)
    {
        // A new line starts only when a further character needs it: 44 characters stay on one
        // line, the 45th opens the second.
        if (Index > 0 && Index % LineLength == 0)
        {
            Lines.emplace_back();
        }
        // With 10 characters typed, indexes 6 to 9 are shown and the first six masked. Text of
        // four characters or fewer is shown whole even when hidden.
        const bool bShown = !State.bKeyHidden || Index + 4 >= Typed.size();
        Lines.back() += bShown ? Typed[Index] : '*';
    }
    std::string Text;
    // 133 characters make four lines, so First is 1: the text opens with "..." and shows the last
    // three.
    const size_t First = Lines.size() > 3 ? Lines.size() - 3 : 0; // mutants: skip (3 lines give 0 either way)
    if (First > 0)
    {
        Text = "...\n";
    }
    for (size_t Index = First; Index < Lines.size(); ++Index)
    {
        Text += Lines[Index];
        if (Index + 1 < Lines.size())
        {
            Text += '\n';
        }
        RBLWipeString(Lines[Index]);
    }
    return Text + "_";
}

// Walks the rows, taking each row's length off Index until it falls inside one. Index 25 becomes
// 13, then 1, which is 's' in the third row. Past the last row the result is 0.
char RBLKeyboardKeyChar(int32_t Index, bool bShift)
{
    if (Index < 0)
    {
        return 0;
    }
    for (int32_t Row = 0; Row < 4; ++Row)
    {
        const std::string Keys = bShift ? ShiftedRows[Row] : KeyRows[Row];
        if (Index < static_cast<int32_t>(Keys.size()))
        {
            return Keys[static_cast<size_t>(Index)];
        }
        Index -= static_cast<int32_t>(Keys.size());
    }
    return 0;
}

int32_t RBLKeyboardKeyCount()
{
    // The sum of the row lengths, 12 + 12 + 9 + 7; it has to change together with the rows.
    return 40;
}

bool RBLIsKeyCharacter(char32_t Char)
{
    return Char >= 33 && Char <= 126 && Char != '"' && Char != '\'' && Char != '\\';
}

void RBLSetKeyTypingStatus(const std::string& Text, bool bError)
{
    RBLKeyPages().KeyTypingStatus = Text;
    RBLKeyPages().bKeyTypingError = bError;
}

void RBLSetApiKeysMessage(const std::string& Text)
{
    RBLKeyPages().ApiKeysMessage = Text;
}

// The hidden flag, the API KEYS message and the last paste slot are kept; RBLForgetKeyPages resets
// those as well.
void RBLResetKeyTyping()
{
    FRBLKeyPagesState& State = RBLKeyPages();
    RBLWipeString(State.TypedKey);
    RBLWipeString(State.TypedKeyId);
    State.KeyTarget = 7;
    State.bKeyShift = false;
    State.KeyTypingStatus.clear();
    State.bKeyTypingError = false;
    RBLSetKeyboardCapture(false);
}

void RBLForgetKeyPages()
{
    // Must come before the assignment, which would otherwise drop the strings unwiped and release
    // the processor while it is still registered.
    RBLResetKeyTyping();
    RBLKeyPages() = FRBLKeyPagesState();
}

void RBLSetKeyboardCapture(bool bOn)
{
    FRBLKeyPagesState& State = RBLKeyPages();
    if (bOn)
    {
        // Turning capture on twice keeps the processor already registered, along with its waiting
        // entries.
        if (FInputApplication::IsInitialized() && !State.KeyboardInput)
        {
            State.KeyboardInput = std::make_shared<FRBLKeyboardInput>();
            // First in line: the page sees key events before anything else.
            FInputApplication::Get().RegisterInputPreProcessor(State.KeyboardInput, 0);
        }
        return;
    }
    // Unregistering needs the pointer, so it comes before the reset. The pointer is dropped even
    // when the application is already gone.
    if (State.KeyboardInput && FInputApplication::IsInitialized())
    {
        FInputApplication::Get().UnregisterInputPreProcessor(State.KeyboardInput);
    }
    State.KeyboardInput.reset();
}

char RBLKeyEventToCharacter(const FKeyEvent& Event)
{
    char32_t Char = Event.GetCharacter();
    // The event's own character wins; the key and its modifiers are translated only when it
    // carries none.
    if (Char == 0)
    {
        Char = FInputApplication::TranslateCharacter(Event.Key, Event.Modifiers);
    }
    // Characters beyond ASCII give 0, so their presses are not consumed. Control characters (1 to
    // 31) pass here and are filtered later by RBLIsKeyCharacter.
    return Char > 0 && Char < 127 ? static_cast<char>(Char) : 0;
}
