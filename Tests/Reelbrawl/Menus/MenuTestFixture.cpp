/*
 * Starts the game for the menu tests and gives them ways to reach its menus. A test opens a level,
 * looks up live signs through the game mode, and presses them with scripted pawn input while
 * stepping frames.
 */
#include "MenuTestFixture.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLStatics.h"

#include "Player/RBLPlayerPawn.h"

#include "Audio/AudioModule.h"
#include "Physics/PhysicsModule.h"

#include "World/World.h"

#include <gtest/gtest.h>

FGameTestOptions FMenuTest::MakeOptions() const
{
    FGameTestOptions Options;
    Options.CommandLine = "-RBLNoLogos " + GetSwitches();
    // The offline sound device, so the master volume the options set can be read back.
    Options.ModuleStartups = {&FPhysicsModule::Startup, [] { FAudioModule::Startup(EAudioDeviceKind::Offline); },
                              &FReelbrawlModule::Startup};
    return Options;
}

void FMenuTest::TearDown()
{
    // The base goes first, so the audio module is still up while the game is taken down.
    FGameTestFixture::TearDown();
    FAudioModule::Shutdown();
}

void FMenuTest::OpenMainMenu()
{
    ASSERT_TRUE(Game().OpenMap("/Game/RBL/Maps/L_MainMenu")) << Game().GetLastError();
    Game().Step(1);
    ASSERT_NE(GameMode(), nullptr);
    ASSERT_EQ(GameMode()->Phase, ERBLPhase::Menu);
}

ARBLGameMode* FMenuTest::GameMode() const
{
    return GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;
}

ARBLPlayerPawn* FMenuTest::Pawn() const
{
    return RBLGetPlayerPawn(GetWorld());
}

// Keeps the order of the game mode's list, which layout tests rely on, and skips signs of a
// replaced menu that are gone or being destroyed.
std::vector<ARBLButton*> FMenuTest::LiveButtons() const
{
    std::vector<ARBLButton*> Out;
    for (const TWeakObjectPtr<ARBLButton>& Weak : GameMode()->Buttons)
    {
        if (ARBLButton* Button = Weak.Get(); Button && !Button->IsActorBeingDestroyed())
        {
            Out.push_back(Button);
        }
    }
    return Out;
}

// Returns the first match, disabled signs included; id 0 is shared by many labels.
ARBLButton* FMenuTest::FindButton(int32_t Id) const
{
    for (ARBLButton* Button : LiveButtons())
    {
        if (Button->Id == Id)
        {
            return Button;
        }
    }
    return nullptr;
}

int32_t FMenuTest::PointAndPress(ARBLButton* Button)
{
    const FVector Aim = Button->GetActorLocation();
    Pawn()->SetScriptedInput(false, false, false, true, Aim);
    ARBLGameMode* Mode = GameMode();
    // Waits for the menu's cooldown and for the pointer to settle on this sign. A disabled one
    // runs out the 200 frames and gives -1.
    for (int Frame = 0; Frame < 200 && !(Mode->bMenuActive && Mode->HoveredButton.Get() == Button); ++Frame)
    {
        Game().Step(1);
    }
    if (!(Mode->bMenuActive && Mode->HoveredButton.Get() == Button))
    {
        return -1;
    }
    Pawn()->SetScriptedInput(true, false, false, true, Aim);
    int32_t Pressed = 0;
    for (int Frame = 0; Frame < 4 && Pressed == 0; ++Frame)
    {
        Game().Step(1);
        // Read after every single step, because the following step would carry the press out.
        Pressed = Mode->PendingPress;
    }
    // Cleared so the button's action does not run and the page stays up for the next sign.
    Mode->PendingPress = 0;
    Pawn()->SetScriptedInput(false, false, false, true, Aim);
    Game().Step(1);
    return Pressed;
}
