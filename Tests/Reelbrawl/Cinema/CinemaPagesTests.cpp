// The AI CINEMA, API KEYS and TYPE A KEY pages of the main-menu level, pressed through the game
// mode's one dispatcher, with the physical keyboard injected through the engine's input
// application. A typed key is stored, shown by its last four characters, and found nowhere else:
// not in the log, not in any file the game writes (other than the sealed store), not in a child's
// environment.
#include "../Menus/MenuTestFixture.h"
#include "Support/HeadlessPictures.h"

#include "Cinema/RBLCinemaJobRunner.h"
#include "Cinema/RBLCinemaSubsystem.h"
#include "Cinema/RBLKeyTyping.h"
#include "Runs/RBLMenuPage.h"
#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLGameMode.h"
#include "Takes/RBLFilmSubsystem.h"

#include "Input/ClipboardProvider.h"
#include "Input/InputApplication.h"
#include "Input/InputModule.h"
#include "Input/Keys.h"
#include "Input/PlatformClipboard.h"
#include "Player/RBLPlayerPawn.h"
#include "Render/CameraComponent.h"
#include "Render/RenderModule.h"
#include "Render/ScreenshotRequest.h"

#include "Core/ChildProcess.h"
#include "Core/FileUtil.h"
#include "Core/Log.h"
#include "Core/Paths.h"
#include "Core/Ticker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>

namespace
{
constexpr int32_t Runway = 0;
constexpr int32_t Kling = 1;

class CinemaPages : public FMenuTest
{
protected:
    FGameTestOptions MakeOptions() const override
    {
        FGameTestOptions Options = FMenuTest::MakeOptions();
        Options.ModuleStartups.insert(Options.ModuleStartups.begin(), [] { FInputModule::Startup(false); });
        return Options;
    }
    void SetUp() override
    {
        FLog::SetSink(
            [this](ELogLevel, std::string_view Category, std::string_view Message)
            {
                std::lock_guard<std::mutex> Lock(LogMutex);
                Logged += std::string(Category) + ": " + std::string(Message) + "\n";
            });
        Clipboard = std::make_shared<FMemoryClipboard>();
        FPlatformClipboard::SetProvider(Clipboard);
        FMenuTest::SetUp();
    }
    void TearDown() override
    {
        FMenuTest::TearDown();
        FInputModule::Shutdown();
        FPlatformClipboard::SetProvider(nullptr);
        FLog::SetSink({});
    }

    URBLCinemaSubsystem* Cinema() const { return URBLCinemaSubsystem::Get(GameMode()); }
    ERBLMenuPage Page() const { return static_cast<ERBLMenuPage>(GameMode()->MenuPage); }
    void Press(int32_t Id) { GameMode()->OnButtonPressed(Id); }
    std::string LabelOf(int32_t Id) const
    {
        const ARBLButton* Button = FindButton(Id);
        return Button ? Button->Label : std::string("(no button ") + std::to_string(Id) + ")";
    }
    bool IsEnabled(int32_t Id) const
    {
        const ARBLButton* Button = FindButton(Id);
        return Button && Button->bEnabled;
    }
    // A key typed on the physical keyboard: the event carries the character the layout gives.
    void TypeOnKeyboard(char Char)
    {
        FKeyEvent Event;
        Event.Key = EKeys::A;
        Event.Character = static_cast<char32_t>(Char);
        FInputApplication::Get().InjectKeyEvent(Event, true);
        FInputApplication::Get().InjectKeyEvent(Event, false);
    }
    void PressKey(const FKey& Key, bool bControl = false, bool bRepeat = false)
    {
        FKeyEvent Event;
        Event.Key = Key;
        Event.Modifiers.bLeftControl = bControl;
        Event.bIsRepeat = bRepeat;
        FInputApplication::Get().InjectKeyEvent(Event, true);
    }
    void OpenTypeKey(int32_t Service)
    {
        OpenMainMenu();
        Press(RBLButtonId::Options);
        Press(RBLButtonId::AICinema);
        Press(930);
        ASSERT_EQ(Page(), ERBLMenuPage::ApiKeys);
        Press(980 + Service);
        ASSERT_EQ(Page(), ERBLMenuPage::TypeKey);
    }

    // Where a page's button stands and how large it is: cm along the start's right and above the
    // page's centre (150 cm before the start), plate size, text size.
    struct FCell
    {
        int32_t Id;
        double Side;
        double Up;
        float Width;
        float Text;
        float Height = 15.f;
        // For signs without an id (0): the start of the label that picks the sign.
        const char* Label = nullptr;
    };
    void ExpectLaidOut(const std::string& State, const std::vector<FCell>& Cells) const
    {
        const FTransform Mark = GameMode()->StartMark;
        const FVector C = Mark.GetLocation() + Mark.GetRotation().GetForwardVector() * 150.0;
        const FVector R = Mark.GetRotation().GetRightVector();
        for (const FCell& Cell : Cells)
        {
            const ARBLButton* Button = Cell.Label ? nullptr : FindButton(Cell.Id);
            for (const ARBLButton* Sign : Cell.Label ? LiveButtons() : std::vector<ARBLButton*>())
                if (Sign->Id == 0 && Sign->Label.rfind(Cell.Label, 0) == 0)
                    Button = Sign;
            ASSERT_TRUE(Button) << State << ": " << Cell.Id << " " << (Cell.Label ? Cell.Label : "");
            const FVector Offset = Button->GetActorLocation() - C;
            EXPECT_NEAR(FVector::DotProduct(Offset, R), Cell.Side, 0.01) << State << ": " << Cell.Id;
            EXPECT_NEAR(Offset.Z, Cell.Up, 0.01) << State << ": " << Cell.Id;
            EXPECT_EQ(Button->Width, Cell.Width) << State << ": " << Cell.Id;
            EXPECT_EQ(Button->Height, Cell.Height) << State << ": " << Cell.Id;
            EXPECT_FLOAT_EQ(Button->TextSize, Cell.Text) << State << ": " << Cell.Id;
        }
    }

    std::shared_ptr<FMemoryClipboard> Clipboard;
    std::mutex LogMutex;
    std::string Logged;
};
} // namespace

TEST_F(CinemaPages, TheAICinemaPageOffersItsRowsAndItsButtonsAct)
{
    OpenMainMenu();
    Press(RBLButtonId::Options);
    Press(RBLButtonId::AICinema);
    ASSERT_EQ(Page(), ERBLMenuPage::AICinema);
    URBLCinemaSubsystem* Cin = Cinema();
    ASSERT_TRUE(Cin);
    const uint8_t Service = static_cast<uint8_t>(Cin->Service);
    ASSERT_FALSE(Cin->GetKeyState(Service));
    EXPECT_EQ(LabelOf(903), "PICTURE:  720p");
    EXPECT_TRUE(IsEnabled(904)) << "PASTE for a real service";
    EXPECT_FALSE(IsEnabled(906)) << "TEST needs a key";
    EXPECT_FALSE(IsEnabled(905)) << "REMOVE needs a key";
    EXPECT_FALSE(FindButton(909) || FindButton(910) || FindButton(913)) << "nothing rendering, stopped or ready";
    EXPECT_EQ(LabelOf(911), "Nothing is rendering.");
    ASSERT_TRUE(FindButton(930));
    const FVector Right = FindButton(903)->GetActorLocation() - FindButton(930)->GetActorLocation();
    EXPECT_NEAR(Right.Size(), 19.0, 0.01) << "API KEYS takes the right column's third row";

    Press(903);
    EXPECT_EQ(Cin->Height, 1080);
    EXPECT_EQ(LabelOf(903), "PICTURE:  1080p") << "the page is rebuilt after a change";

    // A pasted key enables TEST and REMOVE; REMOVE takes it away again.
    Clipboard->Copy("id_0123456789abcdef:secret_0123456789ABCDEF");
    Press(904);
    ASSERT_TRUE(Cin->GetKeyState(Service)) << GameMode()->GetHudState(nullptr).MessageText;
    EXPECT_TRUE(IsEnabled(906));
    EXPECT_TRUE(IsEnabled(905));
    Press(905);
    EXPECT_FALSE(Cin->GetKeyState(Service));
    EXPECT_NE(LabelOf(911).find("key removed from this computer."), std::string::npos) << LabelOf(911);

    Press(910);
    EXPECT_EQ(Page(), ERBLMenuPage::AICinema);
    Press(RBLButtonId::Back);
    EXPECT_EQ(Page(), ERBLMenuPage::Options);
}

// The AI CINEMA page as its layout table gives it: each button's column (cm along the start's
// right), height above the page's centre, size and text size, with no film, with a film rendering,
// and with a stopped film whose ready text is up.
TEST_F(CinemaPages, TheAICinemaPageIsLaidOutByItsTable)
{
    const auto Check = [&](const char* State, std::initializer_list<FCell> Cells)
    { ExpectLaidOut(State, std::vector<FCell>(Cells)); };
    OpenMainMenu();
    URBLCinemaSubsystem* Cin = Cinema();
    ASSERT_TRUE(Cin && Cin->JobRunner);
    FTicker::GetCoreTicker().RemoveTicker(Cin->TickerHandle); // the fake films are never pumped
    Cin->TickerHandle = FTickerHandle();
    Press(RBLButtonId::Options);
    Press(RBLButtonId::AICinema);
    Check("no film", {{901, -60, 157, 112, 5.2f},
                      {904, -60, 138, 112, 4.68f},
                      {906, -60, 119, 112, 5.2f},
                      {905, -60, 100, 112, 5.2f},
                      {902, 60, 157, 112, 5.2f},
                      {903, 60, 138, 112, 5.2f},
                      {930, 60, 119, 112, 5.2f},
                      {RBLButtonId::Back, 60, 100, 112, 6.5f},
                      {911, 0, 60.1, 236, 3.1f},
                      {0, 0, 207, 150, 15.f, 26.f, "AI CINEMA"},
                      {0, 0, 176, 236, 3.1f, 13.f, "Your film, frame for frame"},
                      {0, 0, 79.1, 236, 3.1f, 15.f, "To use "}});
    Cin->JobRunner->ReadyText = "YOUR AI VIDEO IS READY";
    Press(RBLButtonId::Back);
    Press(RBLButtonId::AICinema);
    Check("a ready text", {{930, 60, 119, 112, 5.2f}, {913, 0, 39.2, 112, 5.2f}});

    auto Job = std::make_shared<FRBLCinemaJob>();
    Job->Folder = Cin->JobRunner->JobsFolder + "/laid-out";
    Job->State = ERBLCinemaJobState::Active;
    Cin->JobRunner->Jobs.push_back(Job);
    Cin->JobRunner->ReadyText.clear();
    Press(RBLButtonId::Back);
    Press(RBLButtonId::AICinema);
    Check("a film rendering", {{909, 60, 119, 112, 5.2f}, {930, 0, 39.2, 236, 5.2f}});
    Job->State = ERBLCinemaJobState::Stopped;
    Cin->JobRunner->ReadyText = "YOUR AI VIDEO IS READY";
    Press(RBLButtonId::Back);
    Press(RBLButtonId::AICinema);
    Check("a stopped film and a ready text",
          {{910, 60, 119, 112, 5.2f}, {930, -60, 39.2, 112, 5.2f}, {913, 60, 39.2, 112, 5.2f}});
}

// The API KEYS page (a row per service: status, PASTE, TYPE, TEST, REMOVE; then the message, the
// help and BACK below the last row) and the TYPE A KEY page (field, typing line, four rows of keys,
// the five tools, SAVE KEY and CANCEL) as their layout tables give them.
TEST_F(CinemaPages, TheKeyPagesAreLaidOutByTheirTables)
{
    OpenMainMenu();
    Press(RBLButtonId::Options);
    Press(RBLButtonId::AICinema);
    Press(930);
    ASSERT_EQ(Page(), ERBLMenuPage::ApiKeys);
    const std::vector<uint8_t> Services = RBLKeyServices();
    std::vector<FCell> Keys;
    for (size_t Row = 0; Row < Services.size(); ++Row)
    {
        const double H = 176.0 - 19.0 * static_cast<double>(Row);
        const int32_t S = Services[Row];
        Keys.push_back({940 + S, -68, H, 112, 5.f});
        Keys.push_back({950 + S, 6, H, 33, 4.3f});
        Keys.push_back({980 + S, 41, H, 33, 4.3f});
        Keys.push_back({960 + S, 76, H, 33, 4.3f});
        Keys.push_back({970 + S, 111, H, 33, 4.3f});
    }
    const double N = static_cast<double>(Services.size());
    Keys.push_back({931, 0, 173.15 - 19.0 * N, 256, 4.f});
    Keys.push_back({RBLButtonId::Back, 0, 135.15 - 19.0 * N, 104, 6.5f});
    ExpectLaidOut("API KEYS", Keys);

    Press(980 + Services[0]);
    ASSERT_EQ(Page(), ERBLMenuPage::TypeKey);
    std::vector<FCell> Typing = {{1067, 0, 181.2, 256, 5.2f, 30.f}, {1068, 0, 162, 256, 3.8f, 9.f}};
    const int32_t RowLengths[4] = {12, 12, 9, 7};
    for (int32_t Row = 0, Index = 0; Row < 4; ++Row)
    {
        for (int32_t U = 0; U < RowLengths[Row]; ++U, ++Index)
        {
            Typing.push_back(
                {1000 + Index, (U - (RowLengths[Row] - 1) / 2.0) * 19.0, 148.4 - 16.0 * Row, 17.5f, 7.f, 13.5f});
        }
    }
    for (int32_t K = 0; K < 5; ++K)
    {
        Typing.push_back({1060 + K, (K - 2) * 51.0, 82, 48, 4.4f, 13.5f});
    }
    Typing.push_back({1065, -49, 63.6, 92, 5.6f, 14.5f});
    Typing.push_back({1066, 49, 63.6, 92, 5.6f, 14.5f});
    ExpectLaidOut("TYPE A KEY", Typing);
    EXPECT_FALSE(FindButton(1000 + 40)) << "40 keys";
}

TEST_F(CinemaPages, TheCutLabelAsksForAKeyUntilThereIsOne)
{
    OpenMainMenu();
    EXPECT_EQ(GameMode()->GetCinematicCutLabel(), "AI CINEMATIC CUT\nadd your key: OPTIONS > AI CINEMA");
}

// Done-when: presses and 16 injected characters and Enter store a key; the row says how it ends.
TEST_F(CinemaPages, KeyTypedOnBothKeyboardsIsStoredAndNowhereElse)
{
    OpenTypeKey(Runway);
    ASSERT_EQ(FInputApplication::Get().GetNumInputPreProcessors(), 1u) << "the keyboard is captured";
    // Four on-screen presses (keys 0..3: "1234"), then sixteen characters and Enter.
    for (int32_t Index = 0; Index < 4; ++Index)
    {
        Press(1000 + Index);
    }
    const std::string Typed = "Kq7_xZ2-mW9.pL4a";
    ASSERT_EQ(Typed.size(), 16u);
    for (char Char : Typed)
    {
        TypeOnKeyboard(Char);
    }
    Game().Step(1);
    EXPECT_NE(LabelOf(1067).find("20 characters"), std::string::npos) << LabelOf(1067);
    EXPECT_NE(LabelOf(1067).find("****************pL4a_"), std::string::npos) << "masked but for the last four";
    EXPECT_EQ(LabelOf(1067).find("Kq7"), std::string::npos);
    PressKey(EKeys::Enter);
    Game().Step(1);
    const std::string Key = "1234" + Typed;

    ASSERT_EQ(Page(), ERBLMenuPage::ApiKeys) << LabelOf(1068);
    EXPECT_EQ(LabelOf(940 + Runway), "RUNWAY\nset  (ends ...pL4a)");
    EXPECT_EQ(LabelOf(950 + Runway), "REPLACE");
    Game().Step(2);
    EXPECT_EQ(FInputApplication::Get().GetNumInputPreProcessors(), 0u) << "leaving the page ends the capture";
    EXPECT_TRUE(RBLKeyPages().TypedKey.empty());

    // Nowhere else: the log, the files written, a child's environment.
    {
        std::lock_guard<std::mutex> Lock(LogMutex);
        EXPECT_EQ(Logged.find(Typed.substr(0, 8)), std::string::npos);
    }
    int32_t Files = 0;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Game().GetTempDir()))
    {
        if (Entry.is_regular_file())
        {
            ++Files;
            std::string Bytes;
            ASSERT_TRUE(FFileUtil::LoadFileToString(Entry.path().string(), Bytes));
            EXPECT_EQ(Bytes.find(Typed.substr(0, 8)), std::string::npos) << Entry.path();
            EXPECT_EQ(Bytes.find(Typed.substr(8)), std::string::npos) << Entry.path();
        }
    }
    EXPECT_GE(Files, 2) << "the sealed store and its key file were written";
    FChildProcessParams Params;
    Params.Program = "/usr/bin/env";
    int32_t Code = -1;
    std::string Environment;
    ASSERT_TRUE(FChildProcess::Run(Params, 30.0, Code, &Environment));
    EXPECT_EQ(Environment.find(Key), std::string::npos);
    EXPECT_EQ(Environment.find(Typed.substr(0, 8)), std::string::npos);
}

struct FTypingCase
{
    const char* Name;
    int32_t Typed;      // allowed characters typed before the press
    int32_t Press;      // a page button, or -1 for the physical keyboard's Enter
    ERBLMenuPage Page;  // where the press leaves the player
    const char* Status; // the message line after it
};

TEST_F(CinemaPages, TypingRefusalsKeepTheTextForCorrection)
{
    const FTypingCase Cases[] = {
        {"fifteen characters are too short", 15, 1065, ERBLMenuPage::TypeKey,
         "That does not look like a key: it is too short, or has a character no key has. Check it against the "
         "service's console."},
        {"nothing typed", 0, -1, ERBLMenuPage::TypeKey, "Nothing has been typed yet."},
        {"the 513th character", 512, 1000, ERBLMenuPage::TypeKey, "That is as long as a key can be."},
        {"escape cancels", 5, -2, ERBLMenuPage::ApiKeys, ""},
    };
    for (const FTypingCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        OpenTypeKey(Kling);
        for (int32_t Index = 0; Index < Case.Typed; ++Index)
        {
            Press(1000 + 10 + Index % 12); // row 1: "qwertyuiop:."
        }
        if (Case.Press == -1)
        {
            PressKey(EKeys::Enter);
        }
        else if (Case.Press == -2)
        {
            PressKey(EKeys::Escape);
        }
        else
        {
            Press(Case.Press);
        }
        Game().Step(1);
        EXPECT_EQ(Page(), Case.Page);
        EXPECT_EQ(RBLKeyPages().KeyTypingStatus, Case.Status);
        if (Case.Page == ERBLMenuPage::TypeKey)
        {
            EXPECT_EQ(static_cast<int32_t>(RBLKeyPages().TypedKey.size()), Case.Typed) << "kept for correction";
        }
        EXPECT_FALSE(Cinema()->GetKeyState(Kling));
        RBLForgetKeyPages();
    }
}

TEST_F(CinemaPages, ThePhysicalKeyboardsEditKeysAndLetTheRestThrough)
{
    OpenTypeKey(Kling);
    Clipboard->Copy(" \"ab'c\\d ");
    PressKey(EKeys::V, true);
    PressKey(EKeys::V, true, true); // a held Ctrl+V pastes once
    Game().Step(1);
    EXPECT_EQ(RBLKeyPages().TypedKey, "abcd");
    EXPECT_EQ(RBLKeyPages().KeyTypingStatus, "4 characters pasted after what was there.");
    PressKey(EKeys::BackSpace);
    PressKey(EKeys::BackSpace, false, true); // held: deletes again
    TypeOnKeyboard(' ');                     // a blank is swallowed
    Game().Step(1);
    EXPECT_EQ(RBLKeyPages().TypedKey, "ab");

    // Ctrl or Alt with another key goes on to the game; a pasted id stays masked.
    FKeyEvent Alt;
    Alt.Key = EKeys::A;
    Alt.Character = 'a';
    Alt.Modifiers.bLeftAlt = true;
    FRBLKeyboardInput Input;
    EXPECT_FALSE(Input.HandleKeyDownEvent(FInputApplication::Get(), Alt));
    Alt.Modifiers = {};
    Alt.Modifiers.bLeftControl = true;
    EXPECT_FALSE(Input.HandleKeyDownEvent(FInputApplication::Get(), Alt));
    Alt.Modifiers = {};
    EXPECT_TRUE(Input.HandleKeyDownEvent(FInputApplication::Get(), Alt));
    EXPECT_EQ(Input.GetQueueLength(), 1u);

    PressKey(EKeys::Delete);
    Game().Step(1);
    EXPECT_TRUE(RBLKeyPages().TypedKey.empty()) << "Delete clears everything";

    // Leaving for any other page wipes the text and ends the capture at the next menu tick.
    TypeOnKeyboard('z');
    Game().Step(1);
    GameMode()->MenuPage = static_cast<int32_t>(ERBLMenuPage::Main);
    GameMode()->BuildMainMenu();
    Game().Step(1);
    EXPECT_TRUE(RBLKeyPages().TypedKey.empty());
    EXPECT_EQ(FInputApplication::Get().GetNumInputPreProcessors(), 0u);
}

TEST_F(CinemaPages, AHiggsfieldKeyIsTypedInTwoSteps)
{
    constexpr int32_t Higgsfield = 2;
    OpenTypeKey(Higgsfield);
    const std::string Id = "hf_id_0123456789";
    for (char Char : Id)
    {
        TypeOnKeyboard(Char);
    }
    Game().Step(1);
    EXPECT_EQ(LabelOf(1065), "NEXT: THE SECRET");
    Press(1065);
    EXPECT_EQ(RBLKeyPages().TypedKeyId, Id);
    EXPECT_NE(LabelOf(1067).find("KEY SECRET   (step 2 of 2)"), std::string::npos) << LabelOf(1067);
    TypeOnKeyboard('x');
    Game().Step(1);
    Press(1062); // CLEAR keeps the id
    EXPECT_EQ(RBLKeyPages().TypedKeyId, Id);
    for (char Char : std::string("sec_ABCDEFGHIJKLMN"))
    {
        TypeOnKeyboard(Char);
    }
    Game().Step(1);
    EXPECT_EQ(LabelOf(1065), "SAVE KEY");
    Press(1065);
    ASSERT_EQ(Page(), ERBLMenuPage::ApiKeys) << RBLKeyPages().KeyTypingStatus;
    EXPECT_EQ(Cinema()->Keys[2], Id + ":sec_ABCDEFGHIJKLMN");
}

TEST(CinemaKeyField, MaskedLinesAndTheKeyboardTable)
{
    FRBLKeyPagesState& State = RBLKeyPages();
    State.bKeyHidden = true;
    State.TypedKey = "abcdefghij";
    EXPECT_EQ(RBLGetTypedKeyDisplay(), "******ghij_");
    State.TypedKey = std::string(90, 'x');
    const std::string Ninety = RBLGetTypedKeyDisplay();
    EXPECT_EQ(std::count(Ninety.begin(), Ninety.end(), '\n'), 2) << "44, 44 and 2";
    EXPECT_EQ(Ninety.rfind("...", 0), std::string::npos);
    State.TypedKey = std::string(140, 'x');
    const std::string Long = RBLGetTypedKeyDisplay();
    EXPECT_EQ(Long.rfind("...\n", 0), 0u) << "four lines: the first dropped";
    EXPECT_EQ(std::count(Long.begin(), Long.end(), '\n'), 3);
    EXPECT_EQ(Long.back(), '_');
    State.TypedKey.clear();
    EXPECT_EQ(RBLGetTypedKeyDisplay(), "Type with the keys below, or on a keyboard attached to the headset or the PC.");

    EXPECT_EQ(RBLKeyboardKeyCount(), 40);
    const struct
    {
        int32_t Index;
        bool bShift;
        char Char;
    } Keys[] = {{0, false, '1'},  {11, true, '='},  {12, false, 'q'}, {23, true, '~'}, {24, true, 'A'},
                {32, false, 'l'}, {33, false, 'z'}, {39, true, 'M'},  {40, false, 0},  {-1, false, 0}};
    for (const auto& Key : Keys)
    {
        EXPECT_EQ(RBLKeyboardKeyChar(Key.Index, Key.bShift), Key.Char) << Key.Index;
    }
    for (int32_t Index = 0; Index < 40; ++Index)
    {
        EXPECT_TRUE(RBLIsKeyCharacter(static_cast<unsigned char>(RBLKeyboardKeyChar(Index, false))));
        EXPECT_TRUE(RBLIsKeyCharacter(static_cast<unsigned char>(RBLKeyboardKeyChar(Index, true))));
    }
    for (char32_t Char : {U' ', U'"', U'\'', U'\\', char32_t(127), char32_t(32)})
    {
        EXPECT_FALSE(RBLIsKeyCharacter(Char)) << static_cast<int>(Char);
    }
    EXPECT_TRUE(RBLIsKeyCharacter(U'!'));
    EXPECT_TRUE(RBLIsKeyCharacter(U'~'));
    RBLForgetKeyPages();
}

TEST_F(CinemaPages, ApiKeysRowsTellWhoSharesASlot)
{
    OpenMainMenu();
    Press(RBLButtonId::Options);
    Press(RBLButtonId::AICinema);
    Press(930);
    EXPECT_EQ(LabelOf(940), "RUNWAY\nnot set");
    EXPECT_EQ(LabelOf(942), "HIGGSFIELD\nnot set   -   2 engines use it");
    EXPECT_EQ(LabelOf(944).substr(LabelOf(944).find('\n')), "\nnot set   -   2 engines use it");
    EXPECT_FALSE(IsEnabled(960)) << "TEST needs a key";
    Clipboard->Copy("   ");
    Press(950);
    EXPECT_EQ(LabelOf(931), "The clipboard is empty. Copy your key in the service's console first.");
    // A Higgsfield id waiting from its row is dropped before another row's paste.
    Clipboard->Copy("hf_id_0123456789");
    Press(952);
    EXPECT_FALSE(Cinema()->PendingKeyId.empty());
    Clipboard->Copy("key_RUNWAY_0123456789abcdef");
    Press(950);
    EXPECT_TRUE(Cinema()->PendingKeyId.empty());
    EXPECT_EQ(Cinema()->Keys[0], "key_RUNWAY_0123456789abcdef");
    EXPECT_EQ(LabelOf(950), "REPLACE");
    Press(970);
    EXPECT_EQ(LabelOf(931), "RUNWAY key removed from this computer.");
    Press(RBLButtonId::Back);
    EXPECT_EQ(Page(), ERBLMenuPage::AICinema);
}

// Every enabled sign of the three pages takes the pointer and stores its own id; labels never do.
TEST_F(CinemaPages, EveryButtonOfTheCinemaPagesTakesThePointer)
{
    OpenMainMenu();
    struct FPage
    {
        ERBLMenuPage Page;
        size_t Enabled;
    };
    RBLKeyPages().KeyTarget = 0;
    // AI CINEMA: service, paste, look, picture, back, API KEYS; API KEYS: four rows of PASTE and
    // TYPE, back; TYPE A KEY: 40 keys, five tools, save and cancel.
    const FPage Pages[] = {{ERBLMenuPage::AICinema, 6}, {ERBLMenuPage::ApiKeys, 9}, {ERBLMenuPage::TypeKey, 47}};
    for (const FPage& Case : Pages)
    {
        GameMode()->MenuPage = static_cast<int32_t>(Case.Page);
        GameMode()->BuildMainMenu();
        size_t Enabled = 0;
        for (ARBLButton* Button : LiveButtons())
        {
            if (!Button->bEnabled)
            {
                continue;
            }
            ++Enabled;
            EXPECT_EQ(PointAndPress(Button), Button->Id) << Button->Label;
        }
        EXPECT_EQ(Enabled, Case.Enabled) << "page " << static_cast<int32_t>(Case.Page);
    }
}

namespace
{
class CinemaPagePictures : public THeadlessPictures<CinemaPages, 1280, 720>
{
protected:
    // Pixel of a world point in the lead's view; false behind the camera.
    bool Project(const FVector& Point, int& OutX, int& OutY) const
    {
        const UCameraComponent* Camera = Pawn()->Camera;
        const FVector Local = Camera->GetComponentQuat().UnrotateVector(Point - Camera->GetComponentLocation());
        if (Local.X <= 1.0)
        {
            return false;
        }
        const double Focal = 640.0 / std::tan(FMath::DegreesToRadians(Camera->FieldOfView * 0.5));
        OutX = static_cast<int>(std::lround(640.0 + Focal * Local.Y / Local.X));
        OutY = static_cast<int>(std::lround(360.0 - Focal * Local.Z / Local.X));
        return true;
    }
};
} // namespace

// The three pages as a player at a flat screen sees them, a step back from the mark: written to the
// build tree for looking at, and every sign with words lies inside the view.
TEST_F(CinemaPagePictures, ThePagesFitTheView)
{
    ASSERT_TRUE(bRendering) << NoRenderer();
    OpenMainMenu();
    const FVector Mark = GameMode()->StartMark.GetLocation();
    Pawn()->SetActorLocation(Pawn()->GetActorLocation() - FVector(120.0, 0.0, 0.0));
    Pawn()->SetScriptedInput(false, false, false, true, Mark + FVector(150.0, 0.0, 120.0));
    RBLKeyPages().KeyTarget = 0;
    const std::pair<ERBLMenuPage, const char*> Pages[] = {{ERBLMenuPage::AICinema, "CinemaPage.png"},
                                                          {ERBLMenuPage::ApiKeys, "ApiKeysPage.png"},
                                                          {ERBLMenuPage::TypeKey, "TypeKeyPage.png"}};
    for (const auto& [Page, Name] : Pages)
    {
        GameMode()->MenuPage = static_cast<int32_t>(Page);
        GameMode()->BuildMainMenu();
        Game().Step(30);
        const std::string Path = (std::filesystem::current_path() / Name).string();
        FScreenshotRequest::RequestScreenshot(Path, false, false);
        Game().Step(1);
        EXPECT_TRUE(FScreenshotRequest::LastWriteSucceeded()) << Path;
        for (ARBLButton* Sign : LiveButtons())
        {
            if (Sign->Label.empty())
            {
                continue;
            }
            const FVector Center = Sign->GetActorLocation();
            const FVector Right = -Sign->GetActorRightVector();
            int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
            ASSERT_TRUE(Project(Center - Right * (Sign->Width * 0.45) + FVector(0, 0, Sign->Height * 0.4), X0, Y0));
            ASSERT_TRUE(Project(Center + Right * (Sign->Width * 0.45) - FVector(0, 0, Sign->Height * 0.4), X1, Y1));
            EXPECT_TRUE(X0 >= 0 && X1 < 1280 && Y0 >= 0 && Y1 < 720) << Name << ": " << Sign->Label;
        }
    }
}

namespace
{
class CinemaPagesMock : public CinemaPages
{
protected:
    std::string GetSwitches() const override { return "-RBLCinemaMock"; }
    std::string Message() const { return GameMode()->GetHudState(nullptr).MessageText; }
};
} // namespace

// AI CINEMATIC MOVIE: a first press shows the cost; a second press within 8 s of world real time
// sends (here a run film of no clips, which the queue refuses), a later one shows the cost again.
TEST_F(CinemaPagesMock, TheSecondPressSendsOnlyWithinEightSeconds)
{
    OpenMainMenu();
    URBLFilmSubsystem* Film = URBLFilmSubsystem::Get(GameMode());
    ASSERT_TRUE(Film);
    Press(908);
    EXPECT_EQ(Message(), "Make the run movie first: CREATE RUN MOVIE.");
    Film->bMovieReady = true;
    const struct
    {
        int32_t Frames; // at 90 a second
        bool bSends;
    } Cases[] = {{700, true}, {719, true}, {721, false}, {900, false}};
    for (const auto& Case : Cases)
    {
        GameMode()->ConfirmDeadline = 0.0;
        Press(908);
        EXPECT_EQ(Message().rfind("The whole run movie through MOCK", 0), 0u) << Message();
        Game().Step(Case.Frames);
        Press(908);
        if (Case.bSends)
        {
            EXPECT_EQ(Message(), "AI CINEMA: There is no film to send.") << Case.Frames;
            EXPECT_EQ(GameMode()->ConfirmDeadline, 0.0);
        }
        else
        {
            EXPECT_EQ(Message().rfind("The whole run movie through MOCK", 0), 0u) << Case.Frames;
        }
    }
}

// With films waiting, the cut's label says how many go first, the page offers CANCEL, and API KEYS
// moves to the middle row below the cards.
TEST_F(CinemaPagesMock, WithTwoFilmsQueuedTheLabelsSayWhereAFilmJoins)
{
    OpenMainMenu();
    URBLCinemaSubsystem* Cin = Cinema();
    FTicker::GetCoreTicker().RemoveTicker(Cin->TickerHandle); // the fake films are never pumped
    Cin->TickerHandle = FTickerHandle();
    for (int32_t Index = 0; Index < 2; ++Index)
    {
        auto Job = std::make_shared<FRBLCinemaJob>();
        Job->State = ERBLCinemaJobState::Waiting;
        Job->Label = "queued";
        Job->Folder = Cin->JobRunner->JobsFolder + "/queued" + std::to_string(Index);
        Cin->JobRunner->Jobs.push_back(Job);
    }
    const std::string Label = GameMode()->GetCinematicCutLabel();
    EXPECT_EQ(Label.rfind("AI CINEMATIC CUT  (MOCK)\n", 0), 0u) << Label;
    EXPECT_NE(Label.find("  -  joins the queue behind 2"), std::string::npos) << Label;
    Press(RBLButtonId::Options);
    Press(RBLButtonId::AICinema);
    EXPECT_EQ(LabelOf(909), "CANCEL ALL RENDERS  (2 films)");
    EXPECT_FALSE(FindButton(910));
    ASSERT_TRUE(FindButton(930));
    EXPECT_EQ(FindButton(930)->Width, 236.f) << "API KEYS spans the page without a ready text";
    EXPECT_FALSE(IsEnabled(904)) << "the stand-in takes no key";
    EXPECT_TRUE(IsEnabled(906));
    Press(909);
    EXPECT_EQ(Cin->JobRunner->CountActiveFilms(), 0);
    EXPECT_FALSE(FFileUtil::FileExists("job.json")) << "nothing is written in the working folder";
    EXPECT_TRUE(FindButton(910) || !Cin->JobRunner->HasStoppedFilm());
}

// RETRY WHAT FAILED on a film with a clip the service may already have (its send never answered
// in full, no task to ask about) says so first and sends again only on a second press within 8 s;
// a film without such a clip is retried at the first press.
TEST_F(CinemaPagesMock, RetryAsksBeforeSendingAgainAClipTheServiceMayHave)
{
    OpenMainMenu();
    URBLCinemaSubsystem* Cin = Cinema();
    FTicker::GetCoreTicker().RemoveTicker(Cin->TickerHandle); // the fake film is never pumped
    Cin->TickerHandle = FTickerHandle();
    auto Job = std::make_shared<FRBLCinemaJob>();
    Job->Label = "stopped";
    Job->Folder = Cin->JobRunner->JobsFolder + "/stopped";
    Job->Segments.resize(2);
    Job->Segments[0].Stage = ERBLCinemaStage::Done;
    Cin->JobRunner->Jobs.push_back(Job);
    const auto Stop = [&]
    {
        Job->State = ERBLCinemaJobState::Stopped;
        Job->Segments[1].Stage = ERBLCinemaStage::Failed;
        Job->Segments[1].Error = std::string("the game closed while this clip was being sent. ") + RBLMaybeBilledText;
    };
    const struct
    {
        int32_t Frames; // at 90 a second
        bool bRetries;
    } Cases[] = {{1, true}, {719, true}, {721, false}};
    Press(RBLButtonId::Options);
    for (const auto& Case : Cases)
    {
        Stop();
        GameMode()->RetryConfirmDeadline = 0.0;
        Press(RBLButtonId::AICinema);
        ASSERT_TRUE(FindButton(910)) << "a stopped film is offered RETRY";
        Press(910);
        EXPECT_EQ(Message().rfind("1 clip may already be at the service and billed", 0), 0u) << Message();
        EXPECT_EQ(Job->State, ERBLCinemaJobState::Stopped) << "the first press sends nothing";
        Game().Step(Case.Frames);
        Press(910);
        if (Case.bRetries)
        {
            EXPECT_EQ(Job->State, ERBLCinemaJobState::Active) << Case.Frames;
            EXPECT_EQ(Job->Segments[1].Stage, ERBLCinemaStage::Pending) << Case.Frames;
            EXPECT_EQ(GameMode()->RetryConfirmDeadline, 0.0);
        }
        else
        {
            EXPECT_EQ(Job->State, ERBLCinemaJobState::Stopped) << Case.Frames;
            EXPECT_EQ(Message().rfind("1 clip may already be at the service", 0), 0u) << Case.Frames;
        }
        Press(RBLButtonId::Back);
    }

    // Nothing the service may have: the first press retries.
    Stop();
    GameMode()->RetryConfirmDeadline = 0.0;
    Job->Segments[1].Error = "send: the service refused the clip (HTTP 400)";
    Press(RBLButtonId::AICinema);
    Press(910);
    EXPECT_EQ(Job->State, ERBLCinemaJobState::Active);
}

// What the physical keyboard's processor takes from the game (consumes) and what it queues.
TEST(CinemaKeyboardInput, ItTakesOnlyTheKeysThePageUses)
{
    FInputApplication::Create(false);
    FInputApplication& App = FInputApplication::Get();
    // Foreign keys carry a character, so only the filter keeps them from the page.
    const auto Down = [](const FKey& Key, char32_t Char, bool bControl = false, bool bCommand = false)
    {
        FKeyEvent Event;
        Event.Key = Key;
        Event.Character = Char;
        Event.Modifiers.bLeftControl = bControl;
        Event.Modifiers.bLeftCommand = bCommand;
        return Event;
    };
    struct FCase
    {
        const char* Name;
        FKeyEvent Event;
        bool bConsumedDown;
        bool bConsumedUp;
        size_t Queued; // entries the press adds
    };
    const FCase Cases[] = {
        {"a mouse button", Down(EKeys::LeftMouseButton, U'a'), false, false, 0},
        {"a touch", Down(EKeys::Touch1, U'a'), false, false, 0},
        {"an axis", Down(EKeys::MouseX, U'a'), false, false, 0},
        {"a gesture", Down(EKeys::Gesture_Pinch, U'a'), false, false, 0},
        {"a modifier", Down(EKeys::LeftShift, U'a'), false, false, 0},
        {"a gamepad key with a character", Down(EKeys::Gamepad_FaceButton_Bottom, U'a'), false, false, 0},
        {"BackSpace", Down(EKeys::BackSpace, 0), true, true, 1},
        {"Delete", Down(EKeys::Delete, 0), true, true, 1},
        {"Enter", Down(EKeys::Enter, 0), true, true, 1},
        {"Escape", Down(EKeys::Escape, 0), true, true, 1},
        {"a letter", Down(EKeys::A, U'a'), true, true, 1},
        {"a key without a character", Down(EKeys::F1, 0), false, false, 0},
        {"DEL as a character", Down(EKeys::F1, char32_t(127)), false, false, 0},
        {"a letter outside ASCII", Down(EKeys::A, U'\u00e9'), false, false, 0},
        {"a blank is swallowed", Down(EKeys::SpaceBar, U' '), true, true, 0},
        {"Command+V pastes", Down(EKeys::V, U'v', false, true), true, true, 1},
        {"Command+A goes to the game", Down(EKeys::A, U'a', false, true), false, true, 0},
    };
    for (const FCase& Case : Cases)
    {
        FRBLKeyboardInput Input;
        EXPECT_EQ(Input.HandleKeyDownEvent(App, Case.Event), Case.bConsumedDown) << Case.Name;
        EXPECT_EQ(Input.HandleKeyUpEvent(App, Case.Event), Case.bConsumedUp) << Case.Name;
        EXPECT_EQ(Input.GetQueueLength(), Case.Queued) << Case.Name;
    }
    FRBLKeyboardInput Full;
    for (int32_t Index = 0; Index < 1030; ++Index)
    {
        Full.QueueAction(static_cast<uint8_t>(ERBLKeyAction::Character), 'k');
    }
    EXPECT_EQ(Full.GetQueueLength(), 1024u) << "at most 1024 wait";
    EXPECT_EQ(Full.TakeQueue().size(), 1024u);
    EXPECT_EQ(Full.GetQueueLength(), 0u);

    // The capture registers one processor however often the page is built, and lets it go.
    RBLSetKeyboardCapture(true);
    RBLSetKeyboardCapture(true);
    EXPECT_EQ(App.GetNumInputPreProcessors(), 1u);
    RBLResetKeyTyping();
    EXPECT_EQ(App.GetNumInputPreProcessors(), 0u);
    EXPECT_EQ(RBLKeyPages().KeyTarget, 7) << "no service";
    FInputApplication::Destroy();
    RBLSetKeyboardCapture(true);
    EXPECT_FALSE(RBLKeyPages().KeyboardInput) << "nothing to capture without an input application";

    // Shown unmasked, every character is there.
    RBLKeyPages().bKeyHidden = false;
    RBLKeyPages().TypedKey = "abcdefghij";
    EXPECT_EQ(RBLGetTypedKeyDisplay(), "abcdefghij_");
    RBLForgetKeyPages();
}
