#pragma once

#include "Support/GameTestWorld.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ARBLButton;
class ARBLGameMode;
class ARBLSceneActor;
class URBLRunSubsystem;
class URBLStudioSubsystem;
class URBLFilmSubsystem;

// A headless game (physics and the game module, no logos) that plays a production run the way a
// player does: the slate is rolled with the start button, the lead wins each take (every hostile
// dies through the cast's own damage call), and the menus are answered by pointing at their
// buttons and pulling the trigger, so every press goes through the game's own press dispatch.
class FRunFlowGame
{
public:
    // BeforeBoot runs before the subsystems load (a child process points the saved data at its
    // parent's folder there).
    explicit FRunFlowGame(const std::string& Switches = std::string(), const std::function<void()>& BeforeBoot = {});

    FGameTestWorld& World() { return *Game; }
    ARBLGameMode* Mode() const;
    URBLRunSubsystem* Run() const;
    URBLStudioSubsystem* Studio() const;
    URBLFilmSubsystem* Film() const;
    std::string RunFile() const;

    // Opens the test stage, the level a run is started from.
    bool OpenStage();
    // Opens the main-menu level and waits for its main page.
    bool OpenMainMenu();
    // Opens the generated level outside a run (an ad-hoc location from the switches).
    bool OpenGenerated();
    // The first live button of the current menu with the id; null when none.
    ARBLButton* FindButton(int32_t ButtonId) const;
    // Points the lead at the button until it takes the pointer and the menu takes presses, pulls
    // the trigger and lets the next Tick dispatch the press. False (with LastFailure) when the
    // button is missing or never took the pointer.
    bool PressButton(int32_t ButtonId);
    // Types a run seed on the SEEDED RUN page of the main menu and presses START RUN.
    bool StartSeededRunFromMenu(int32_t Seed);
    // Steps until a generated level has started its scene (after a press asked for it); false
    // when none started within MaxFrames.
    bool WaitForGeneratedLevel(int64_t MaxFrames = 600);
    // Points at a scene actor in the director's edit until it is hovered, then grips: a run tool
    // armed is applied to it, else it is cut. False when it never took the pointer.
    bool GripSceneActor(ARBLSceneActor* Actor);
    // Plays frames until the run has ended and its final wrap menu is up, or MaxFrames pass; true
    // when it ended. OnStep hears of every wrap menu reached (after the run saved the step).
    bool PlayToEnd(int64_t MaxFrames, const std::function<void(ARBLGameMode&)>& OnStep = {});
    // Plays the current setup (rolls the slate, wins the take) until its wrap menu is up; nothing
    // is pressed on it.
    bool PlayToWrapMenu(int64_t MaxFrames);

    // Presses answered so far, and the number of setups wrapped.
    int32_t Presses = 0;
    int32_t Wraps = 0;
    int32_t PicksTaken = 0;
    // Why the last press or play stopped short.
    std::string LastFailure;

private:
    // One frame of the scripted lead and director. Returns the id of the wrap menu's button to
    // press (0 none), or -1 once the run's last menu is up.
    int32_t Drive(const std::function<void(ARBLGameMode&)>& OnStep, bool bAnswer);

    std::unique_ptr<FGameTestWorld> Game;
    bool bStartHeld = false;
    const void* AnsweredMode = nullptr; // the game mode whose wrap menu was answered last
    int32_t AnsweredTake = -1;
    int32_t AnsweredSetup = -1;
    int32_t AnsweredState = -1;
};

// The whole text of a file; empty when missing.
std::string RunFlowRead(const std::string& Path);
