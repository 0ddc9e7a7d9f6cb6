#pragma once

#include <string>

// Unattended play's screenshots: "RBL_<Name>.png" in the saved-data folder's "Screenshots", the
// interface included, written by the renderer after a later frame. Nothing under "RBLPerfTest"
// (and, for the run bot's, "RBLNoShots").
void RBLTakeTestScreenshot(const std::string& Name);
void RBLTakeMenuScreenshot(const std::string& Name);
void RBLTakeRunBotScreenshot(const std::string& Name);
// The file a screenshot of that name is written to.
std::string RBLAutoPlayShotPath(const std::string& Name);

// Events of the menu script's timelines: one at T happens on the call where Prev < T <= Now.
inline bool RBLAutoPlayAt(float Prev, float Now, float T)
{
    return Prev < T && T <= Now;
}
