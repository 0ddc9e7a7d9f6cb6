#pragma once

#include <string>

#include <sys/types.h>

// A private virtual X display (Xvfb) for tests that open a window. The server picks a free display
// number itself and reports it back (-displayfd), so test programs running in parallel never
// collide. Start points DISPLAY at it for this process; Stop (or the destructor) ends the server
// and puts DISPLAY back as it was. A connection held open to the server keeps it alive while
// windows come and go; should the test program die, the server ends with it.
class FXvfbDisplay
{
public:
    FXvfbDisplay() = default;
    ~FXvfbDisplay();
    FXvfbDisplay(const FXvfbDisplay&) = delete;
    FXvfbDisplay& operator=(const FXvfbDisplay&) = delete;

    // False (with GetError) when Xvfb is missing, does not start or reports no display within
    // TimeoutSeconds; nothing is left running then. Screen: width x height x depth.
    bool Start(double TimeoutSeconds = 10.0, const std::string& Screen = "1024x768x24");
    void Stop();

    bool IsRunning() const { return Pid > 0; }
    // ":N" while running; empty otherwise.
    const std::string& GetDisplayName() const { return DisplayName; }
    const std::string& GetError() const { return Error; }

private:
    pid_t Pid = -1;
    int Connection = -1;
    std::string DisplayName;
    std::string Error;
    bool bHadDisplay = false;
    std::string SavedDisplay;
};
