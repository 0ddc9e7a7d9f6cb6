/*
 * Drives an input application by injecting keys, axes, mouse moves and text, ticking it and
 * reading the player input back. Injected events wait for the next Tick, which shows key events to
 * the registered pre-processors in order and passes on to the player input those that none of them
 * consumed. The application is one global instance, so the fixture creates it before each test and
 * destroys it afterwards. The clipboard test at the end stands apart and swaps in a provider held
 * in memory.
 */
#include "Input/InputApplication.h"
#include "Input/Keys.h"
#include "Input/PlatformClipboard.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// An application without the platform, made fresh for each test.
class InputApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override { FInputApplication::Create(false); }
    void TearDown() override { FInputApplication::Destroy(); }
    FInputApplication& App() { return FInputApplication::Get(); }
    FPlayerInput& Player() { return FInputApplication::Get().GetPlayerInput(); }
};

// Consumes the key presses it is given and notes every key event it sees.
class FConsumingProcessor : public IInputProcessor
{
public:
    explicit FConsumingProcessor(FKey InKey) : Key(std::move(InKey)) {}
    bool HandleKeyDownEvent(FInputApplication&, const FKeyEvent& Event) override
    {
        Seen.push_back(Event);
        // True consumes the event and keeps it from later processors and the player input. Built
        // with a default FKey, the class serves as a plain recorder.
        return Event.Key == Key;
    }
    bool HandleKeyUpEvent(FInputApplication&, const FKeyEvent& Event) override
    {
        SeenUp.push_back(Event);
        return Event.Key == Key;
    }
    FKey Key;
    std::vector<FKeyEvent> Seen;
    std::vector<FKeyEvent> SeenUp;
};
} // namespace

// The press and release edges each last one frame, while the down state and the analog value of
// 1.0 carry on through frames that bring no new event.
TEST_F(InputApplicationTest, PressShowsInExactlyOneFrameAndHoldsUntilReleased)
{
    App().InjectKey(EKeys::SpaceBar, true);
    EXPECT_FALSE(Player().IsInputKeyDown(EKeys::SpaceBar)); // delivered by the next frame's poll
    App().Tick(0.016f);
    EXPECT_TRUE(Player().WasInputKeyJustPressed(EKeys::SpaceBar));
    EXPECT_TRUE(Player().IsInputKeyDown(EKeys::SpaceBar));
    for (int Frame = 0; Frame < 5; ++Frame)
    {
        App().Tick(0.016f);
        EXPECT_FALSE(Player().WasInputKeyJustPressed(EKeys::SpaceBar));
        EXPECT_TRUE(Player().IsInputKeyDown(EKeys::SpaceBar));
        EXPECT_FLOAT_EQ(Player().GetInputAnalogKeyState(EKeys::SpaceBar), 1.0f);
    }
    App().InjectKey(EKeys::SpaceBar, false);
    App().Tick(0.016f);
    EXPECT_TRUE(Player().WasInputKeyJustReleased(EKeys::SpaceBar));
    EXPECT_FALSE(Player().IsInputKeyDown(EKeys::SpaceBar));
    App().Tick(0.016f);
    EXPECT_FALSE(Player().WasInputKeyJustReleased(EKeys::SpaceBar));
    EXPECT_FALSE(Player().WasInputKeyJustPressed(EKeys::SpaceBar));
}

// A game that polls "down" once a frame sees every change, however many came between two frames.
TEST_F(InputApplicationTest, ChangesBetweenTwoFramesEachGetAFrame)
{
    struct FCase
    {
        const char* Name;
        std::vector<bool> Events;         // injected before the first frame, in order (true: down)
        std::vector<bool> DownEachFrame;  // what "down" reads in the frames that follow
        std::vector<bool> PressEachFrame; // "just pressed" in the same frames
    };
    // In the double tap, the four events take one frame each, so down reads true, false, true,
    // false, and the fifth frame shows that nothing is left over. In the repeat case the second
    // down finds the key already down, so it brings neither a second press nor a gap.
    const FCase Cases[] = {
        {"tap", {true, false}, {true, false, false}, {true, false, false}},
        {"double tap",
         {true, false, true, false},
         {true, false, true, false, false},
         {true, false, true, false, false}},
        {"press then a repeat", {true, true}, {true, true}, {true, false}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // The cases share one application and one key, so held keys and waiting changes are
        // cleared before each case. Without this, a case that ends with R down would spoil
        // whatever case is placed after it.
        Player().FlushPressedKeys();
        for (bool bDown : Case.Events)
        {
            App().InjectKey(EKeys::R, bDown);
        }
        for (size_t Frame = 0; Frame < Case.DownEachFrame.size(); ++Frame)
        {
            App().Tick(0.016f);
            EXPECT_EQ(Player().IsInputKeyDown(EKeys::R), Case.DownEachFrame[Frame]) << "frame " << Frame;
            EXPECT_EQ(Player().WasInputKeyJustPressed(EKeys::R), Case.PressEachFrame[Frame]) << "frame " << Frame;
        }
    }
}

// One frame can show only one state of a key. The release takes the first frame and the new press
// waits for the second, so a game that polls once a frame still notices that the key was let go.
TEST_F(InputApplicationTest, HeldKeyReleasedAndPressedInOneFrameReadsUpForOneFrame)
{
    App().InjectKey(EKeys::R, true);
    App().Tick(0.016f);
    App().InjectKey(EKeys::R, false);
    App().InjectKey(EKeys::R, true);
    App().Tick(0.016f);
    EXPECT_TRUE(Player().WasInputKeyJustReleased(EKeys::R));
    EXPECT_FALSE(Player().IsInputKeyDown(EKeys::R));
    App().Tick(0.016f);
    EXPECT_TRUE(Player().WasInputKeyJustPressed(EKeys::R));
    EXPECT_TRUE(Player().IsInputKeyDown(EKeys::R));
}

TEST_F(InputApplicationTest, FlushDropsChangesStillWaiting)
{
    App().InjectKey(EKeys::R, true);
    App().InjectKey(EKeys::R, false);
    App().Tick(0.016f);
    // The frame before took the press and left the release waiting. The flush lets the key up and
    // drops that release, so the next frame has no change to deliver.
    Player().FlushPressedKeys();
    App().Tick(0.016f);
    EXPECT_FALSE(Player().IsInputKeyDown(EKeys::R));
    EXPECT_FALSE(Player().WasInputKeyJustPressed(EKeys::R));
}

TEST_F(InputApplicationTest, RepeatsDoNotPressAgain)
{
    App().InjectKey(EKeys::BackSpace, true);
    App().Tick(0.016f);
    // The third argument marks the press as a repeat, as a held key produces. It still goes
    // through a frame but must not raise the press edge again.
    App().InjectKey(EKeys::BackSpace, true, true);
    App().Tick(0.016f);
    EXPECT_FALSE(Player().WasInputKeyJustPressed(EKeys::BackSpace));
    EXPECT_TRUE(Player().IsInputKeyDown(EKeys::BackSpace));
}

TEST_F(InputApplicationTest, PreProcessorConsumesAKeyBeforeTheGame)
{
    auto Processor = std::make_shared<FConsumingProcessor>(EKeys::Z);
    ASSERT_TRUE(App().RegisterInputPreProcessor(Processor));
    // A processor that is already registered is refused, so the single removal further down is
    // enough to bring the count back to zero.
    EXPECT_FALSE(App().RegisterInputPreProcessor(Processor));
    App().InjectKey(EKeys::Z, true);
    App().InjectKey(EKeys::X, true);
    App().Tick(0.016f);
    EXPECT_FALSE(Player().IsInputKeyDown(EKeys::Z));
    EXPECT_FALSE(Player().WasInputKeyJustPressed(EKeys::Z));
    EXPECT_TRUE(Player().IsInputKeyDown(EKeys::X));
    // Both presses were shown to the processor. It returned true for Z alone, which is why X went
    // on to the player input.
    ASSERT_EQ(Processor->Seen.size(), 2u);
    EXPECT_EQ(Processor->Seen[0].Key, EKeys::Z);

    App().UnregisterInputPreProcessor(Processor);
    EXPECT_EQ(App().GetNumInputPreProcessors(), 0u);
    App().InjectKey(EKeys::Z, true);
    App().Tick(0.016f);
    // The earlier Z press was consumed and left no trace in the player input, so this one counts
    // as new although no release came between them.
    EXPECT_TRUE(Player().WasInputKeyJustPressed(EKeys::Z));
}

TEST_F(InputApplicationTest, FirstProcessorToConsumeWins)
{
    auto First = std::make_shared<FConsumingProcessor>(EKeys::Enter);
    auto Second = std::make_shared<FConsumingProcessor>(EKeys::Escape);
    App().RegisterInputPreProcessor(Second);
    // Index 0 puts this processor ahead of the one registered earlier. It consumes Enter, so the
    // other one is not even shown the event.
    App().RegisterInputPreProcessor(First, 0);
    App().InjectKey(EKeys::Enter, true);
    App().Tick(0.016f);
    EXPECT_EQ(First->Seen.size(), 1u);
    EXPECT_TRUE(Second->Seen.empty());
}

TEST_F(InputApplicationTest, ProcessorMayUnregisterItselfWhileHandling)
{
    struct FOneShot : IInputProcessor
    {
        // A pointer to the object itself, which forms a reference cycle until the handler resets
        // it. The test's own pointer keeps the object alive past that reset, so its call count can
        // still be read.
        std::shared_ptr<IInputProcessor> Self;
        int Calls = 0;
        bool HandleKeyDownEvent(FInputApplication& Application, const FKeyEvent&) override
        {
            ++Calls;
            // The list of processors changes here while the application is in the middle of
            // handing out an event, and the true returned below must still consume that event.
            Application.UnregisterInputPreProcessor(Self);
            Self.reset();
            return true;
        }
    };
    auto Processor = std::make_shared<FOneShot>();
    Processor->Self = Processor;
    App().RegisterInputPreProcessor(Processor);
    App().InjectKey(EKeys::A, true);
    App().InjectKey(EKeys::B, true);
    App().Tick(0.016f);
    // A uses up the single call. B comes later in the same Tick, after the removal, and so reaches
    // the player input.
    EXPECT_EQ(Processor->Calls, 1);
    EXPECT_FALSE(Player().IsInputKeyDown(EKeys::A));
    EXPECT_TRUE(Player().IsInputKeyDown(EKeys::B));
}

TEST_F(InputApplicationTest, KeyEventsCarryTheirCharacterWithTheHeldModifiers)
{
    auto Processor = std::make_shared<FConsumingProcessor>(FKey());
    App().RegisterInputPreProcessor(Processor);
    struct FCase
    {
        std::vector<FKey> Held;
        FKey Key;
        char32_t Expected;
    };
    // The characters follow a US keyboard, so Shift turns One into an exclamation mark and Hyphen
    // into an underscore. Keypad digits ignore Shift, F5 and Enter carry 0, and Control leaves the
    // letter as it is.
    const FCase Cases[] = {
        {{}, EKeys::A, U'a'},
        {{EKeys::LeftShift}, EKeys::A, U'A'},
        {{EKeys::RightShift}, EKeys::One, U'!'},
        {{EKeys::LeftShift}, EKeys::Hyphen, U'_'},
        {{}, EKeys::Apostrophe, U'\''},
        {{}, EKeys::SpaceBar, U' '},
        {{EKeys::LeftShift}, EKeys::NumPadSeven, U'7'},
        {{}, EKeys::F5, 0},
        {{}, EKeys::Enter, 0},
        {{EKeys::LeftControl}, EKeys::V, U'v'},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Key.GetName());
        // One processor serves all the cases, so its records are emptied to keep the counts below
        // per case.
        Processor->Seen.clear();
        Processor->SeenUp.clear();
        for (const FKey& Held : Case.Held)
        {
            App().InjectKey(Held, true);
        }
        App().InjectKey(Case.Key, true);
        App().InjectKey(Case.Key, false);
        for (const FKey& Held : Case.Held)
        {
            App().InjectKey(Held, false);
        }
        // A single Tick shows the processor both the press and the release of a key, though the
        // player input spreads such a pair over two frames.
        App().Tick(0.016f);
        // There is one key-down for each held modifier and then one for the key itself. With
        // LeftShift and A that makes two, and the last is the key under test.
        ASSERT_EQ(Processor->Seen.size(), Case.Held.size() + 1);
        const FKeyEvent& Event = Processor->Seen.back();
        EXPECT_EQ(Event.GetCharacter(), Case.Expected);
        // The release carries the character too (the held modifiers are released after it).
        ASSERT_FALSE(Processor->SeenUp.empty());
        EXPECT_EQ(Processor->SeenUp[0].GetCharacter(), Case.Expected);
        EXPECT_EQ(Event.IsControlDown(), Case.Held.size() == 1 && Case.Held[0] == EKeys::LeftControl);
    }
    EXPECT_FALSE(App().GetModifierKeys().IsShiftDown());
}

TEST_F(InputApplicationTest, CapsLockFlipsLettersOnly)
{
    EXPECT_EQ(FInputApplication::TranslateCharacter(EKeys::Q, {}), U'q');
    FModifierKeysState Caps;
    Caps.bCapsLock = true;
    EXPECT_EQ(FInputApplication::TranslateCharacter(EKeys::Q, Caps), U'Q');
    EXPECT_EQ(FInputApplication::TranslateCharacter(EKeys::Two, Caps), U'2');
    // Shift and Caps Lock cancel out on a letter, so Q gives a small q again. The digit row
    // follows Shift alone, so Two gives the at sign.
    Caps.bLeftShift = true;
    EXPECT_EQ(FInputApplication::TranslateCharacter(EKeys::Q, Caps), U'q');
    EXPECT_EQ(FInputApplication::TranslateCharacter(EKeys::Two, Caps), U'@');

    App().InjectKey(EKeys::CapsLock, true);
    // A repeat must not flip the lock a second time. The first press turns it on, and the repeat
    // and the release leave it on.
    App().InjectKey(EKeys::CapsLock, true, true);
    App().InjectKey(EKeys::CapsLock, false);
    App().Tick(0.016f);
    EXPECT_TRUE(App().GetModifierKeys().bCapsLock);
}

TEST_F(InputApplicationTest, TextInputYieldsCharactersForOneFrame)
{
    // The text holds characters that take one, two, three and four bytes in UTF-8, followed by a
    // newline. The newline is not kept as typed text, so five characters go in and four come out.
    App().InjectText("a\u00e9\u20ac\U0001F600\n");
    App().Tick(0.016f);
    EXPECT_EQ(App().GetTypedCharacters(), std::u32string(U"a\u00e9\u20ac\U0001F600"));
    EXPECT_EQ(App().GetTypedText(), std::string("a\u00e9\u20ac\U0001F600"));
    App().Tick(0.016f);
    EXPECT_TRUE(App().GetTypedCharacters().empty());
}

TEST_F(InputApplicationTest, MouseDeltaIsPerFrameAxesPersist)
{
    App().InjectMouseDelta(3.0f, -2.0f);
    // Moves within one frame add up: 3.0 + 1.5 gives 4.5 across, and -2.0 + 0.5 gives -1.5 down
    // the other axis.
    App().InjectMouseDelta(1.5f, 0.5f);
    App().InjectAxis(EKeys::OculusTouch_Right_Trigger_Axis, 0.6f);
    App().InjectMouseWheel(1.0f);
    App().Tick(0.016f);
    float X = 0.0f;
    float Y = 0.0f;
    Player().GetInputMouseDelta(X, Y);
    EXPECT_FLOAT_EQ(X, 4.5f);
    EXPECT_FLOAT_EQ(Y, -1.5f);
    EXPECT_FLOAT_EQ(Player().GetInputAnalogKeyState(EKeys::MouseWheelAxis), 1.0f);
    // A positive wheel step shows up twice, as the value of the wheel axis and as a press of the
    // scroll-up key.
    EXPECT_TRUE(Player().WasInputKeyJustPressed(EKeys::MouseScrollUp));
    EXPECT_FLOAT_EQ(Player().GetInputAnalogKeyState(EKeys::OculusTouch_Right_Trigger_Axis), 0.6f);
    App().Tick(0.016f);
    Player().GetInputMouseDelta(X, Y);
    EXPECT_EQ(X, 0.0f);
    EXPECT_EQ(Y, 0.0f);
    // Nothing new was injected for the trigger, yet it keeps its 0.6, while the mouse delta has
    // gone back to zero. An axis value on its own does not make the key read as down.
    EXPECT_FLOAT_EQ(Player().GetInputAnalogKeyState(EKeys::OculusTouch_Right_Trigger_Axis), 0.6f);
    EXPECT_FALSE(Player().IsInputKeyDown(EKeys::OculusTouch_Right_Trigger_Axis));
}

TEST_F(InputApplicationTest, UnknownKeysAreNeverDown)
{
    // The injection is accepted without an error, but a name that is no engine key gets no state,
    // so reads of it stay false and 0.
    App().InjectKey(FKey("NoSuchKey"), true);
    App().Tick(0.016f);
    EXPECT_FALSE(Player().IsInputKeyDown(FKey("NoSuchKey")));
    EXPECT_EQ(Player().GetInputAnalogKeyState(FKey("NoSuchKey")), 0.0f);
}

TEST_F(InputApplicationTest, FlushReleasesHeldKeys)
{
    App().InjectKey(EKeys::LeftMouseButton, true);
    App().Tick(0.016f);
    Player().FlushPressedKeys();
    EXPECT_FALSE(Player().IsInputKeyDown(EKeys::LeftMouseButton));
    // The release edge can be read straight after the flush, with no Tick in between.
    EXPECT_TRUE(Player().WasInputKeyJustReleased(EKeys::LeftMouseButton));
}

TEST(PlatformClipboard, TestsFillTheClipboard)
{
    auto Memory = std::make_shared<FMemoryClipboard>();
    FPlatformClipboard::SetProvider(Memory);
    EXPECT_EQ(FPlatformClipboard::Paste(), "");
    EXPECT_TRUE(FPlatformClipboard::Copy("key-1234"));
    EXPECT_EQ(FPlatformClipboard::Paste(), "key-1234");
    EXPECT_EQ(Memory->Paste(), "key-1234");
    // The provider is shared by the whole process, so it is taken out again before other tests can
    // meet its contents.
    FPlatformClipboard::SetProvider(nullptr);
    // Without a window the platform clipboard reads as empty rather than failing.
    EXPECT_EQ(FPlatformClipboard::Paste(), "");
}
