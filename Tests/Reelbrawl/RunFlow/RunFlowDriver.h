#pragma once

#include "Support/GameTestWorld.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ARBLGameMode;
class URBLRunSubsystem;
class URBLStudioSubsystem;
class URBLFilmSubsystem;

// A headless game (physics and the game module, no logos) that plays a production run the way a
// player does: the slate is rolled with the start button, the lead wins each take (every hostile
// dies through the cast's own damage call), and the wrap menus are answered by their buttons.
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
    // Opens the generated level outside a run (an ad-hoc location from the switches).
    bool OpenGenerated();
    // A button of the current menu, as a press reaches the game mode.
    void Press(int32_t ButtonId);
    // Plays frames until the run has ended and its final wrap menu is up, or MaxFrames pass; true
    // when it ended. OnStep hears of every wrap menu reached (after the run saved the step).
    bool PlayToEnd(int64_t MaxFrames, const std::function<void(ARBLGameMode&)>& OnStep = {});

    // Presses answered so far, and the number of setups wrapped.
    int32_t Presses = 0;
    int32_t Wraps = 0;
    int32_t PicksTaken = 0;

private:
    // One frame of the scripted lead and director; true once the run's last menu is up.
    bool Drive(const std::function<void(ARBLGameMode&)>& OnStep);

    std::unique_ptr<FGameTestWorld> Game;
    bool bStartHeld = false;
    const void* AnsweredMode = nullptr; // the game mode whose wrap menu was answered last
    int32_t AnsweredTake = -1;
    int32_t AnsweredSetup = -1;
    int32_t AnsweredState = -1;
};

// The whole text of a file; empty when missing.
std::string RunFlowRead(const std::string& Path);
