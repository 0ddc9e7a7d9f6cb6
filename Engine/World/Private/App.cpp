/*
 * Keeps the process-wide time step and run mode in one state object, which the static FApp
 * functions read and write. Values are stored as given, without checks, and nothing here advances
 * the time.
 */
#include "World/App.h"

namespace
{
struct FAppState
{
    double DeltaTime = 1.0 / 30.0;
    double CurrentTime = 0.0;
    bool bFixed = false;
    double FixedDelta = 1.0 / 30.0;
    bool bHeadless = true;
    bool bUnattended = false;
};

// Built on first use, so it works during static initialization too.
FAppState& State()
{
    static FAppState S;
    return S;
}
} // namespace

double FApp::GetDeltaTime()
{
    return State().DeltaTime;
}
bool FApp::UseFixedTimeStep()
{
    return State().bFixed;
}
bool FApp::IsUnattended()
{
    return State().bUnattended;
}
void FApp::SetDeltaTime(double Seconds)
{
    State().DeltaTime = Seconds;
}
void FApp::SetCurrentTime(double Seconds)
{
    State().CurrentTime = Seconds;
}
void FApp::SetUseFixedTimeStep(bool bFixed)
{
    State().bFixed = bFixed;
}
void FApp::SetFixedDeltaTime(double Seconds)
{
    State().FixedDelta = Seconds;
}
void FApp::SetHeadless(bool bHeadless)
{
    State().bHeadless = bHeadless;
}
void FApp::SetUnattended(bool bUnattended)
{
    State().bUnattended = bUnattended;
}
void FApp::ResetForTests()
{
    // Assigning a fresh object brings back every default above at once.
    State() = FAppState();
}
