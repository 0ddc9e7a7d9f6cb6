#pragma once

#include <functional>
#include <string>

// A seam for checking the scrubber self-test itself: the automation runner can damage the take
// copy the test has just written, before the test reads it back, to see the test refuse it.
// Empty in play.
struct FRBLScrubTestHooks
{
    std::function<void(const std::string& TakeFilePath)> AfterTakeFileWritten;
};

// The process's hooks.
FRBLScrubTestHooks& RBLGetScrubTestHooks();
