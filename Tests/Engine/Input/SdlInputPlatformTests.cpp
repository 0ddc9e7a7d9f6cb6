/*
 * Pushes key, text and quit events into SDL's own queue and checks what the application reports
 * after a Tick. The fixture creates the application with its platform on, and a recorder
 * registered as a pre-processor keeps the key events for comparison with the player input.
 */
#include "Input/InputApplication.h"
#include "Input/Keys.h"

#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <cstring>

// The platform path: events SDL queues reach the application at its next poll, whoever drains
// SDL's queue, and a key press takes the character of the text event behind it. SDL's event
// subsystem needs no display.
namespace
{
class SdlInputPlatformTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FInputApplication::Create(true);
        // SDL_WasInit returns the subsystems that are up, so zero means there are no events to
        // test with. The check follows Create because the fixture does not start SDL itself.
        if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        {
            GTEST_SKIP() << "SDL events are not available";
        }
    }
    void TearDown() override { FInputApplication::Destroy(); }

    static void PushKey(Uint32 Type, SDL_Keycode Code, Uint16 Mod = KMOD_NONE)
    {
        // Zeroing the event leaves its repeat field at 0, so a key-down counts as a first press.
        SDL_Event Event{};
        Event.type = Type;
        Event.key.state = Type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        Event.key.keysym.sym = Code;
        Event.key.keysym.mod = Mod;
        SDL_PushEvent(&Event);
    }
    static void PushText(const char* Text)
    {
        SDL_Event Event{};
        Event.type = SDL_TEXTINPUT;
        // Copying one byte less than the buffer holds leaves the last zero in place, so the text
        // stays terminated.
        std::strncpy(Event.text.text, Text, sizeof(Event.text.text) - 1);
        SDL_PushEvent(&Event);
    }
};

class FRecorder : public IInputProcessor
{
public:
    bool HandleKeyDownEvent(FInputApplication&, const FKeyEvent& Event) override
    {
        Downs.push_back(Event);
        // False lets the key go on, so the player input sees it as well.
        return false;
    }
    std::vector<FKeyEvent> Downs;
};
} // namespace

TEST_F(SdlInputPlatformTest, QueuedKeysAndTextReachThePlayer)
{
    auto Recorder = std::make_shared<FRecorder>();
    FInputApplication& App = FInputApplication::Get();
    App.RegisterInputPreProcessor(Recorder);
    PushKey(SDL_KEYDOWN, SDLK_a, KMOD_LSHIFT);
    PushText("A");
    PushKey(SDL_KEYDOWN, SDLK_F1);
    // Someone else (the window) drains SDL's queue before the input polls.
    SDL_Event Drained;
    while (SDL_PollEvent(&Drained))
    {
    }
    App.Tick(0.016f);
    EXPECT_TRUE(App.GetPlayerInput().WasInputKeyJustPressed(EKeys::A));
    EXPECT_TRUE(App.GetPlayerInput().IsInputKeyDown(EKeys::F1));
    ASSERT_EQ(Recorder->Downs.size(), 2u);
    EXPECT_EQ(Recorder->Downs[0].GetCharacter(), U'A');
    EXPECT_TRUE(Recorder->Downs[0].IsShiftDown());
    // No text event followed F1, so its character stays 0 and the A belongs to the press before
    // it.
    EXPECT_EQ(Recorder->Downs[1].GetCharacter(), 0u);
    EXPECT_EQ(App.GetTypedText(), "A");

    // Only A gets a key-up, so F1 must still read as down after the next frame.
    PushKey(SDL_KEYUP, SDLK_a);
    App.Tick(0.016f);
    EXPECT_TRUE(App.GetPlayerInput().WasInputKeyJustReleased(EKeys::A));
    EXPECT_FALSE(App.GetPlayerInput().IsInputKeyDown(EKeys::A));
    EXPECT_TRUE(App.GetPlayerInput().IsInputKeyDown(EKeys::F1));
}

TEST_F(SdlInputPlatformTest, QuitEventIsNoted)
{
    SDL_Event Quit{};
    Quit.type = SDL_QUIT;
    SDL_PushEvent(&Quit);
    FInputApplication::Get().Tick(0.016f);
    EXPECT_TRUE(FInputApplication::Get().IsQuitRequested());
}
