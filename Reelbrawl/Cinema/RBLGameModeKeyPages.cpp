// The API KEYS page (a row per key slot: status, PASTE or REPLACE, TYPE, TEST, REMOVE) and the
// TYPE A KEY page (an on-screen keyboard that also takes the physical one) of the main-menu level.
#include "SceneFlow/RBLGameMode.h"

#include "Cinema/RBLCinemaSubsystem.h"
#include "Cinema/RBLKeyStore.h"
#include "Cinema/RBLKeyTyping.h"
#include "Runs/RBLMenuPage.h"
#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLTextUtilities.h"

#include "Input/PlatformClipboard.h"
#include "Render/TextRenderComponent.h"

#include "Core/StringUtil.h"

namespace
{
const FColor ErrorRed(255, 120, 96, 255);
const FColor Amber(255, 176, 32, 255);
const FColor Gray(190, 194, 202, 255);
const FColor Green(120, 214, 132, 255);

// IdMessage to IdCancel, IdField and IdTypingLine are button ids, and RefreshKeyTyping and
// TickApiKeysPage look signs up by them, so each must differ from every other id on its page.
constexpr int32_t KeysIcon = 63;
constexpr int32_t IdMessage = 931;
// The bases from FirstStatus to FirstType are spaced ten apart because the service number is added
// as the last digit. TEST for service 3 is 963, for example. They must stay multiples of ten, or
// OnApiKeysButton can no longer split an id back into action and service.
constexpr int32_t FirstStatus = 940;
constexpr int32_t FirstPaste = 950;
constexpr int32_t FirstTest = 960;
constexpr int32_t FirstRemove = 970;
constexpr int32_t FirstType = 980;
// The on-screen keys count up from here. The four keyboard rows hold 12 + 12 + 9 + 7 = 40 keys, so
// they take 1000 to 1039 and leave a gap before IdShift. A layout of more than 60 keys would run
// into the tool ids.
constexpr int32_t FirstKey = 1000;
constexpr int32_t IdShift = 1060;
constexpr int32_t IdBackspace = 1061;
constexpr int32_t IdClear = 1062;
constexpr int32_t IdPaste = 1063;
constexpr int32_t IdHide = 1064;
constexpr int32_t IdSave = 1065;
constexpr int32_t IdCancel = 1066;
constexpr int32_t IdField = 1067;
constexpr int32_t IdTypingLine = 1068;
constexpr size_t MaxKeyChars = 512;

const char* const KeysHelp =
    "Copy a key in the service's console, then press PASTE on its row - or TYPE it by hand. REPLACE swaps in a new "
    "one.\nKeys stay encrypted on this computer and are never shown in full. Higgsfield: paste the key ID, then the "
    "SECRET.";

// The level kind is tested along with the page number, so a MenuPage value held in another kind of
// level never counts as being on one of these pages.
bool IsPage(const ARBLGameMode& Mode, ERBLMenuPage Page)
{
    return Mode.LevelKind == ERBLLevelKind::MainMenu && Mode.MenuPage == static_cast<int32_t>(Page);
}

// Returns the first live button with this id, or null, so callers must test the result. Titles and
// help text are spawned with id 0, which makes 0 useless for a lookup. Stale weak pointers and
// actors already being destroyed are passed over, so an update never lands on a button that is
// going away.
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

// The range test comes first because a target past the choosable services must not be cast and
// looked up. The test is on the key slot and not on one service, so services that share slot 2 get
// the same two-part typing flow.
bool IsHiggsfieldTarget(uint8_t Target)
{
    return Target < RBLCinemaChoosableServices && RBLCinemaKeySlot(static_cast<ERBLCinemaService>(Target)) == 2;
}

// The key slot's owner (the first service of the slot), for the field's title.
const char* SlotOwnerTitle(uint8_t Target)
{
    if (Target >= RBLCinemaChoosableServices)
    {
        return "";
    }
    // A slot number is also the number of the first service that uses it, which is why the slot
    // can be cast straight back to a service here. A service that shares its slot with an earlier
    // one therefore shows the earlier one's title.
    return RBLCinemaServiceTitle(
        static_cast<ERBLCinemaService>(RBLCinemaKeySlot(static_cast<ERBLCinemaService>(Target))));
}

// Appends a typed character unless the key is as long as a key can be.
void AppendTyped(char Char)
{
    FRBLKeyPagesState& State = RBLKeyPages();
    if (State.TypedKey.size() >= MaxKeyChars)
    {
        RBLSetKeyTypingStatus("That is as long as a key can be.", true);
        return;
    }
    State.TypedKey += Char;
    State.KeyTypingStatus.clear();
}
} // namespace

// Spawns the page from the current key states. The PASTE or REPLACE caption and the last flag of
// TEST and REMOVE are fixed here and not touched by TickApiKeysPage, so a key that is added or
// removed needs a rebuild through BuildMainMenu to show on them.
void ARBLGameMode::BuildApiKeysPage()
{
    URBLCinemaSubsystem* Cinema = URBLCinemaSubsystem::Get(this);
    const FVector O = StartMark.GetLocation();
    const FVector F = StartMark.GetRotation().GetForwardVector();
    const FVector R = StartMark.GetRotation().GetRightVector();
    const FVector Z(0.0, 0.0, 1.0);
    const FVector C = O + F * 150.0;
    for (ARBLButton* Piece : RBLSpawnMenuBackdrop(GetWorld(), O, C, R, 176.f, 8.f, false))
    {
        Buttons.emplace_back(Piece);
    }
    SpawnMenuButton(0, "API KEYS", C + Z * 207.0, 150.f, 26.f, 15.f, false);
    // With no subsystem there are no key states to read, so the page is just its title and a way
    // back.
    if (!Cinema)
    {
        SpawnMenuButton(RBLButtonId::Back, "BACK", C + Z * 157.0, 104.f, 15.f, 6.5f, true);
        return;
    }
    const std::vector<uint8_t> Services = RBLKeyServices();
    for (size_t Row = 0; Row < Services.size(); ++Row)
    {
        const uint8_t S = Services[Row];
        // Rows step down 19 units from 176: row 0 is at 176, row 1 at 157, row 2 at 138. The signs
        // below the list subtract 19 for each service too, so they follow the last row when the
        // number of services changes. Change the step in all of these places together.
        const double H = 176.0 - 19.0 * static_cast<double>(Row);
        const bool bHasKey = Cinema->GetKeyState(S);
        // The five columns are placed by centre and width. The status sign is 112 wide around -68
        // and so ends at -12, and the 33-wide PASTE button around 6 starts at -10.5. The buttons
        // after it are 35 apart, which leaves 2 units between them. A wider button needs the later
        // centres moved.
        if (ARBLButton* Status = SpawnMenuButton(FirstStatus + S, RBLApiKeyRowText(Cinema, S), C - R * 68.0 + Z * H,
                                                 112.f, 15.f, 5.f, false))
        {
            Status->SetStyle(ERBLSignStyle::Field);
            Status->SetIcon(KeysIcon);
            RBLSetSignSubTextColor(Status, bHasKey ? Green : Amber);
        }
        SpawnMenuButton(FirstPaste + S, bHasKey ? "REPLACE" : "PASTE", C + R * 6.0 + Z * H, 33.f, 15.f, 4.3f, true);
        if (ARBLButton* Type = SpawnMenuButton(FirstType + S, "TYPE", C + R * 41.0 + Z * H, 33.f, 15.f, 4.3f, true))
        {
            Type->SetIcon(KeysIcon);
        }
        SpawnMenuButton(FirstTest + S, "TEST", C + R * 76.0 + Z * H, 33.f, 15.f, 4.3f, bHasKey);
        SpawnMenuButton(FirstRemove + S, "REMOVE", C + R * 111.0 + Z * H, 33.f, 15.f, 4.3f, bHasKey);
    }
    const double N = static_cast<double>(Services.size());
    // Spawned blank, since TickApiKeysPage owns its text and colour.
    if (ARBLButton* Line =
            SpawnMenuButton(IdMessage, std::string(), C + Z * (173.15 - 19.0 * N), 256.f, 15.f, 4.f, false))
    {
        Line->SetStyle(ERBLSignStyle::Card);
    }
    RBLSetSignTextColor(SpawnMenuButton(0, KeysHelp, C + Z * (155.1 - 19.0 * N), 256.f, 15.f, 3.5f, false), Gray);
    SpawnMenuButton(RBLButtonId::Back, "BACK", C + Z * (135.15 - 19.0 * N), 104.f, 15.f, 6.5f, true);
    // Fills the message line at once instead of leaving it blank until the next tick. This works
    // only if MenuPage is already ApiKeys, which is why OnApiKeysButton sets the page before it
    // calls BuildMainMenu.
    TickApiKeysPage();
}

// Rewrites the message line and the row states in place, without spawning anything, so a key state
// or message that changes in the subsystem shows up while the page is open.
void ARBLGameMode::TickApiKeysPage()
{
    const URBLCinemaSubsystem* Cinema = URBLCinemaSubsystem::Get(this);
    if (!Cinema || !IsPage(*this, ERBLMenuPage::ApiKeys))
    {
        return;
    }
    const FRBLKeyPagesState& State = RBLKeyPages();
    // The subsystem's message wins over the page's own, and the billing note appears only when
    // both are empty. A text put in ApiKeysMessage is therefore not seen while KeyMessage has
    // content.
    std::string Line = !Cinema->KeyMessage.empty()     ? Cinema->KeyMessage
                       : !State.ApiKeysMessage.empty() ? State.ApiKeysMessage
                                                       : "Each service bills its own account. The game never sees a "
                                                         "key in full, a bill or a card.";
    // Errors are recognised by their wording, as no error flag comes with the text. "The clipboard
    // is empty..." turns red because it contains "empty". Rewording a message can change its
    // colour, so keep these phrases in step with the texts.
    const bool bError = FStringUtil::Contains(Line, "said no", true) ||
                        FStringUtil::Contains(Line, "does not look", true) ||
                        FStringUtil::Contains(Line, "empty", true);
    if (ARBLButton* Message = FindButton(Buttons, IdMessage))
    {
        Message->SetLabel(Line);
        RBLSetSignTextColor(Message, bError ? ErrorRed : Amber);
    }
    for (const uint8_t S : RBLKeyServices())
    {
        if (ARBLButton* Status = FindButton(Buttons, FirstStatus + S))
        {
            Status->SetLabel(RBLApiKeyRowText(Cinema, S));
            RBLSetSignSubTextColor(Status, Cinema->GetKeyState(S) ? Green : Amber);
        }
    }
}

// Returns true when the press was used up here. TYPE presses, 980 and up, fall outside the range
// accepted below and return false, as OnKeyTypingButton handles them.
bool ARBLGameMode::OnApiKeysButton(int32_t ButtonId)
{
    if (LevelKind != ERBLLevelKind::MainMenu)
    {
        return false;
    }
    FRBLKeyPagesState& State = RBLKeyPages();
    // Tested before the page check because this press opens the page and so arrives while another
    // one is showing. Clearing the message keeps the result of an earlier visit from reappearing.
    if (ButtonId == 930)
    {
        State.ApiKeysMessage.clear();
        MenuPage = static_cast<int32_t>(ERBLMenuPage::ApiKeys);
        BuildMainMenu();
        return true;
    }
    if (!IsPage(*this, ERBLMenuPage::ApiKeys))
    {
        return false;
    }
    if (ButtonId == RBLButtonId::Back)
    {
        MenuPage = static_cast<int32_t>(ERBLMenuPage::AICinema);
        BuildMainMenu();
        return true;
    }
    URBLCinemaSubsystem* Cinema = URBLCinemaSubsystem::Get(this);
    // Accepts 950 to 976 with a last digit of 0 to 6. So 957 is refused by its digit and 977 by
    // the upper bound, and S below stays within 0 to 6.
    if (!Cinema || ButtonId < FirstPaste || ButtonId > FirstRemove + 6 || ButtonId % 10 > 6)
    {
        return false;
    }
    // Splits the id into its two parts: 972 gives service 2 and Kind 970, which is REMOVE.
    const uint8_t S = static_cast<uint8_t>(ButtonId % 10);
    const int32_t Kind = ButtonId - S;
    // Testing leaves the stored key as it is, so the page is not rebuilt. The old page message is
    // cleared so that it does not stand in for the result of this test.
    if (Kind == FirstTest)
    {
        State.ApiKeysMessage.clear();
        Cinema->TestKey(S);
        return true;
    }
    if (Kind == FirstPaste)
    {
        std::string Text = FPlatformClipboard::Paste();
        // The trimmed copy is used only for this test, so a clipboard holding just spaces or line
        // breaks counts as empty and never reaches PasteKey. The text is handed on untrimmed.
        if (FStringUtil::Trim(Text).empty())
        {
            State.ApiKeysMessage = "The clipboard is empty. Copy your key in the service's console first.";
        }
        else
        {
            const uint8_t Slot = RBLCinemaKeySlot(static_cast<ERBLCinemaService>(S));
            // A waiting Higgsfield id belongs to the row that took it.
            if (!Cinema->PendingKeyId.empty() && Slot != State.LastPasteSlot)
            {
                RBLWipeString(Cinema->PendingKeyId);
            }
            (void)Cinema->PasteKey(S, std::move(Text), State.ApiKeysMessage);
            // Remembers the slot only while an id is waiting for its secret. Otherwise 7 is
            // stored, which is past the row digits 0 to 6 and so stands for no row.
            State.LastPasteSlot = Cinema->PendingKeyId.empty() ? 7 : Slot;
        }
        // Runs on both paths. After the move the string's content is unspecified by the language,
        // so it is wiped here instead of being assumed empty.
        RBLWipeString(Text);
        BuildMainMenu();
        return true;
    }
    if (Kind == FirstRemove)
    {
        Cinema->RemoveKey(S);
        State.ApiKeysMessage = FStringUtil::Printf("%s key removed from this computer.",
                                                   RBLCinemaServiceTitle(static_cast<ERBLCinemaService>(S)));
        BuildMainMenu();
        return true;
    }
    return false;
}

// Builds the keyboard page for State.KeyTarget, which must be set beforehand. The text signs are
// spawned blank and filled by the RefreshKeyTyping call at the end.
void ARBLGameMode::BuildKeyTypingPage()
{
    const URBLCinemaSubsystem* Cinema = URBLCinemaSubsystem::Get(this);
    FRBLKeyPagesState& State = RBLKeyPages();
    const FVector O = StartMark.GetLocation();
    const FVector F = StartMark.GetRotation().GetForwardVector();
    const FVector R = StartMark.GetRotation().GetRightVector();
    const FVector Z(0.0, 0.0, 1.0);
    const FVector C = O + F * 150.0;
    for (ARBLButton* Piece : RBLSpawnMenuBackdrop(GetWorld(), O, C, R, 190.f, 9.5f, false))
    {
        Buttons.emplace_back(Piece);
    }
    SpawnMenuButton(0, "TYPE A KEY", C + Z * 212.0, 150.f, 24.f, 14.f, false);
    // With no valid target or no subsystem there is nothing to save to. The page then offers only
    // BACK and returns before keyboard capture is switched on, so physical keys are not taken for
    // a page that cannot use them.
    if (State.KeyTarget >= RBLCinemaChoosableServices || !Cinema)
    {
        SpawnMenuButton(IdCancel, "BACK", C + Z * 174.0, 104.f, 13.5f, 6.f, true);
        return;
    }
    RBLSetKeyboardCapture(true);
    if (ARBLButton* Field = SpawnMenuButton(IdField, std::string(), C + Z * 181.2, 256.f, 30.f, 5.2f, false))
    {
        Field->SetStyle(ERBLSignStyle::Card);
    }
    if (ARBLButton* Line = SpawnMenuButton(IdTypingLine, std::string(), C + Z * 162.0, 256.f, 9.f, 3.8f, false))
    {
        Line->SetStyle(ERBLSignStyle::Card);
    }
    // Index runs on across the rows, so they start at keys 0, 12, 24 and 33. The sum of the
    // lengths has to agree with RBLKeyboardKeyCount, which the press handler and the relabelling
    // loop use as their limit.
    static const int32_t RowLengths[4] = {12, 12, 9, 7};
    int32_t Index = 0;
    for (int32_t Row = 0; Row < 4; ++Row)
    {
        const int32_t T = RowLengths[Row];
        for (int32_t U = 0; U < T; ++U, ++Index)
        {
            // Centres each row whatever its length. In the row of 9, key 0 lands at (0 - 4) * 19 =
            // -76 and key 8 at 76. In a row of 12 the ends are at -104.5 and 104.5.
            const double Across = (U - (T - 1) / 2.0) * 19.0;
            const char Char = RBLKeyboardKeyChar(Index, State.bKeyShift);
            if (ARBLButton* Key = SpawnMenuButton(FirstKey + Index, std::string(1, Char),
                                                  C + R * Across + Z * (148.4 - 16.0 * Row), 17.5f, 13.5f, 7.f, true))
            {
                Key->SetIcon(-1);
            }
        }
    }
    // The keys were just spawned with this shift state, so recording it lets the RefreshKeyTyping
    // call below skip relabelling them all.
    State.bKeyShiftShown = State.bKeyShift;
    static const int32_t ToolIds[5] = {IdShift, IdBackspace, IdClear, IdPaste, IdHide};
    static const char* const ToolLabels[5] = {"SHIFT", "BACKSPACE", "CLEAR", "PASTE", "HIDE"};
    for (int32_t K = 0; K < 5; ++K)
    {
        if (ARBLButton* Tool = SpawnMenuButton(ToolIds[K], ToolLabels[K], C + R * ((K - 2) * 51.0) + Z * 82.0, 48.f,
                                               13.5f, 4.4f, true))
        {
            Tool->SetIcon(-1);
        }
    }
    if (ARBLButton* Save = SpawnMenuButton(IdSave, "SAVE KEY", C - R * 49.0 + Z * 63.6, 92.f, 14.5f, 5.6f, true))
    {
        Save->SetStyle(ERBLSignStyle::Primary);
    }
    SpawnMenuButton(IdCancel, "CANCEL", C + R * 49.0 + Z * 63.6, 92.f, 14.5f, 5.6f, true);
    RefreshKeyTyping();
}

// Brings the signs in line with the shared state without respawning them. It returns at once on
// another page, so it can be called after an action that may have left this one.
void ARBLGameMode::RefreshKeyTyping()
{
    if (!IsPage(*this, ERBLMenuPage::TypeKey))
    {
        return;
    }
    FRBLKeyPagesState& State = RBLKeyPages();
    const bool bHiggsfield = IsHiggsfieldTarget(State.KeyTarget);
    // An id already stored in TypedKeyId is what marks the second step; there is no separate step
    // counter.
    const char* Part = !bHiggsfield               ? "KEY"
                       : State.TypedKeyId.empty() ? "KEY ID   (step 1 of 2)"
                                                  : "KEY SECRET   (step 2 of 2)";
    const size_t Count = State.TypedKey.size();
    if (ARBLButton* Field = FindButton(Buttons, IdField))
    {
        std::string Display = RBLGetTypedKeyDisplay();
        std::string Label = FStringUtil::Printf("%s  %s   -   %d character%s\n", SlotOwnerTitle(State.KeyTarget), Part,
                                                static_cast<int32_t>(Count), Count == 1 ? "" : "s") +
                            Display;
        // Display and Label are local copies of what the field shows of the key, so each is wiped
        // as soon as the next holder has it.
        RBLWipeString(Display);
        Field->SetLabel(Label);
        RBLWipeString(Label);
    }
    if (ARBLButton* Line = FindButton(Buttons, IdTypingLine))
    {
        if (!State.KeyTypingStatus.empty())
        {
            Line->SetLabel(State.KeyTypingStatus);
            RBLSetSignTextColor(Line, State.bKeyTypingError ? ErrorRed : Amber);
        }
        else
        {
            Line->SetLabel(bHiggsfield ? "Higgsfield's key is two parts: type the key ID, SAVE, then the SECRET. Or "
                                         "type them as one, id:secret."
                                       : "SHIFT gives capitals and symbols. Enter saves, Escape cancels, Ctrl+V "
                                         "pastes. Nothing typed here is logged.");
            RBLSetSignTextColor(Line, Gray);
        }
    }
    // Relabelling searches the button list once for each key, so it is done only when shift has
    // changed since the keys were last drawn.
    if (State.bKeyShift != State.bKeyShiftShown)
    {
        for (int32_t Index = 0; Index < RBLKeyboardKeyCount(); ++Index)
        {
            if (ARBLButton* Key = FindButton(Buttons, FirstKey + Index))
            {
                Key->SetLabel(std::string(1, RBLKeyboardKeyChar(Index, State.bKeyShift)));
            }
        }
    }
    if (ARBLButton* Shift = FindButton(Buttons, IdShift))
    {
        Shift->SetLabel(State.bKeyShift ? "[ON]  SHIFT" : "[OFF]  SHIFT");
    }
    if (ARBLButton* Hide = FindButton(Buttons, IdHide))
    {
        Hide->SetLabel(State.bKeyHidden ? "SHOW" : "HIDE");
    }
    if (ARBLButton* Save = FindButton(Buttons, IdSave))
    {
        // This is the condition under which SAVE stores an id instead of a whole key in
        // OnKeyTypingButton. Keep the two the same, or the caption will promise the wrong step.
        // Typing "ab" for Higgsfield shows NEXT, while "ab:cd" shows SAVE KEY.
        const bool bNext = bHiggsfield && State.TypedKeyId.empty() && State.TypedKey.find(':') == std::string::npos;
        Save->SetLabel(bNext ? "NEXT: THE SECRET" : "SAVE KEY");
    }
    State.bKeyShiftShown = State.bKeyShift;
}

// Handles presses of the on-screen buttons, and TickKeyTyping sends the physical keyboard's
// commands through it too, so both follow the same rules. Branches that stay on the page end in
// one RefreshKeyTyping; those that leave it return early.
bool ARBLGameMode::OnKeyTypingButton(int32_t ButtonId)
{
    if (LevelKind != ERBLLevelKind::MainMenu)
    {
        return false;
    }
    FRBLKeyPagesState& State = RBLKeyPages();
    // TYPE on an API KEYS row opens the page for that service.
    if (IsPage(*this, ERBLMenuPage::ApiKeys) && ButtonId >= FirstType && ButtonId < FirstType + 7 &&
        ButtonId - FirstType < RBLCinemaChoosableServices)
    {
        // The reset comes first so that nothing typed for another service carries over. KeyTarget
        // and MenuPage must both be set before BuildMainMenu, since building the typing page reads
        // them.
        RBLResetKeyTyping();
        MenuPage = static_cast<int32_t>(ERBLMenuPage::TypeKey);
        State.KeyTarget = static_cast<uint8_t>(ButtonId - FirstType);
        BuildMainMenu();
        return true;
    }
    if (!IsPage(*this, ERBLMenuPage::TypeKey))
    {
        return false;
    }
    URBLCinemaSubsystem* Cinema = URBLCinemaSubsystem::Get(this);
    // Leaves without saving. It also clears the message for the API KEYS page, which is why a
    // successful save does not use it: that path has an answer to show there.
    const auto Leave = [&]
    {
        RBLResetKeyTyping();
        State.ApiKeysMessage.clear();
        MenuPage = static_cast<int32_t>(ERBLMenuPage::ApiKeys);
        BuildMainMenu();
    };
    if (ButtonId >= FirstKey && ButtonId < FirstKey + RBLKeyboardKeyCount())
    {
        AppendTyped(RBLKeyboardKeyChar(ButtonId - FirstKey, State.bKeyShift));
    }
    else if (ButtonId == IdShift)
    {
        State.bKeyShift = !State.bKeyShift;
    }
    else if (ButtonId == IdHide)
    {
        State.bKeyHidden = !State.bKeyHidden;
    }
    else if (ButtonId == IdBackspace)
    {
        if (!State.TypedKey.empty())
        {
            // Overwrites the character before the string shrinks, so it does not linger in the
            // buffer.
            State.TypedKey.back() = '*';
            State.TypedKey.pop_back();
        }
        State.KeyTypingStatus.clear();
    }
    else if (ButtonId == IdClear)
    {
        RBLWipeString(State.TypedKey);
        State.KeyTypingStatus.clear();
    }
    else if (ButtonId == IdPaste)
    {
        std::string Clip = FPlatformClipboard::Paste();
        int32_t Added = 0;
        for (const char Char : Clip)
        {
            // Characters that cannot be in a key are skipped, and those past the limit are
            // dropped. With 510 characters held and 5 usable ones on the clipboard, 2 are added
            // and the status reports 2. The cast keeps bytes above 127 from being passed as
            // negative values.
            if (RBLIsKeyCharacter(static_cast<unsigned char>(Char)) && State.TypedKey.size() < MaxKeyChars)
            {
                State.TypedKey += Char;
                ++Added;
            }
        }
        RBLWipeString(Clip);
        if (Added == 0)
        {
            RBLSetKeyTypingStatus("The clipboard has nothing that can go in a key.", true);
        }
        else
        {
            RBLSetKeyTypingStatus(
                FStringUtil::Printf("%d character%s pasted after what was there.", Added, Added == 1 ? "" : "s"),
                false);
        }
    }
    else if (ButtonId == IdSave)
    {
        if (!Cinema || State.KeyTarget >= RBLCinemaChoosableServices)
        {
            Leave();
            return true;
        }
        if (State.TypedKey.empty())
        {
            RBLSetKeyTypingStatus("Nothing has been typed yet.", true);
        }
        else if (IsHiggsfieldTarget(State.KeyTarget) && State.TypedKeyId.empty() &&
                 State.TypedKey.find(':') == std::string::npos)
        {
            // The id is checked before the step advances, so a bad one is reported while it can
            // still be edited.
            if (RBLIsValidKeyText(State.TypedKey))
            {
                State.TypedKeyId = std::move(State.TypedKey);
                // A moved-from string may still hold text, and the secret is typed into this same
                // string, so it has to be emptied explicitly.
                State.TypedKey.clear();
                RBLSetKeyTypingStatus("Key ID taken. Now type the key SECRET and press SAVE KEY.", false);
            }
            else
            {
                RBLSetKeyTypingStatus("That does not look like a key ID: it is too short. Check it against the "
                                      "service's console.",
                                      true);
            }
        }
        else
        {
            // Joins the two steps into one text: id "ab" and secret "cd" become "ab:cd". A
            // one-part key, or a Higgsfield key typed with its colon, goes through as it stands.
            std::string Text = State.TypedKeyId.empty() ? State.TypedKey : State.TypedKeyId + ":" + State.TypedKey;
            std::string Answer;
            const bool bTaken = Cinema->PasteKey(State.KeyTarget, std::move(Text), Answer);
            RBLWipeString(Text);
            // Both tests must hold: the text was accepted and the service now reports a key.
            // Otherwise the page stays open with the typed text still there to correct, and a
            // fixed message is shown in place of Answer.
            if (bTaken && Cinema->GetKeyState(State.KeyTarget))
            {
                RBLResetKeyTyping();
                State.ApiKeysMessage = Answer;
                MenuPage = static_cast<int32_t>(ERBLMenuPage::ApiKeys);
                BuildMainMenu();
                return true;
            }
            RBLSetKeyTypingStatus("That does not look like a key: it is too short, or has a character no key has. "
                                  "Check it against the service's console.",
                                  true);
        }
    }
    else if (ButtonId == IdCancel || ButtonId == RBLButtonId::Back)
    {
        Leave();
        return true;
    }
    else
    {
        return false;
    }
    RefreshKeyTyping();
    return true;
}

// Applies what the physical keyboard has queued since the last call, in the order typed.
void ARBLGameMode::TickKeyTyping()
{
    FRBLKeyPagesState& State = RBLKeyPages();
    if (!IsPage(*this, ERBLMenuPage::TypeKey))
    {
        // Clears up when the page was left by a way other than its own buttons, so that typed text
        // and keyboard capture do not outlive it. The test keeps the reset from running on every
        // tick.
        if (State.KeyboardInput || !State.TypedKey.empty() || !State.TypedKeyId.empty())
        {
            RBLResetKeyTyping();
        }
        return;
    }
    if (!State.KeyboardInput || State.KeyboardInput->GetQueueLength() == 0)
    {
        return;
    }
    // Taken into a local list first, because a Save or Cancel among the entries resets the typing
    // state while the loop is still running.
    std::vector<FRBLKeyAction> Queue = State.KeyboardInput->TakeQueue();
    for (FRBLKeyAction& Entry : Queue)
    {
        // An earlier entry may have closed the page. Keys queued after it are dropped instead of
        // being typed into a page that is gone.
        if (!IsPage(*this, ERBLMenuPage::TypeKey))
        {
            break;
        }
        switch (static_cast<ERBLKeyAction>(Entry.Action))
        {
        case ERBLKeyAction::Character:
            // The physical keyboard delivers the finished character, so the on-screen SHIFT state
            // plays no part here.
            AppendTyped(Entry.Char);
            break;
        case ERBLKeyAction::Backspace:
            OnKeyTypingButton(IdBackspace);
            break;
        case ERBLKeyAction::Clear:
            OnKeyTypingButton(IdClear);
            break;
        case ERBLKeyAction::Paste:
            OnKeyTypingButton(IdPaste);
            break;
        case ERBLKeyAction::Save:
            OnKeyTypingButton(IdSave);
            break;
        case ERBLKeyAction::Cancel:
            OnKeyTypingButton(IdCancel);
            break;
        }
    }
    // Covers the whole queue, including entries the loop never reached, so the typed characters
    // are not left in its memory.
    for (FRBLKeyAction& Entry : Queue)
    {
        Entry.Char = '*';
    }
    RefreshKeyTyping();
}
