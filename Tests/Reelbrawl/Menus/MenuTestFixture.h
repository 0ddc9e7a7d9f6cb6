#pragma once

#include "Support/GameTestWorld.h"

#include <cstdint>
#include <string>
#include <vector>

class ARBLButton;
class ARBLGameMode;
class ARBLPlayerPawn;

// A headless game with physics and the game module, for the menus: opens the main-menu level (or
// another map), finds buttons by id and presses them as a player does, with the pointer.
class FMenuTest : public FGameTestFixture
{
protected:
    FGameTestOptions MakeOptions() const override;
    void TearDown() override;
    // Extra switches on the game's command line.
    virtual std::string GetSwitches() const { return ""; }

    // Opens L_MainMenu and runs its first frame (asserts the Menu phase).
    void OpenMainMenu();
    ARBLGameMode* GameMode() const;
    ARBLPlayerPawn* Pawn() const;
    // The first live button of the current menu with the id; null when none.
    ARBLButton* FindButton(int32_t Id) const;
    // Every live button of the current menu.
    std::vector<ARBLButton*> LiveButtons() const;
    // Points the lead at the button until it is hovered and the menu takes presses, then pulls the
    // trigger: the id the press stored (taken back, so nothing is dispatched); -1 when the button
    // never got the pointer, 0 when the trigger pressed nothing.
    int32_t PointAndPress(ARBLButton* Button);
};
