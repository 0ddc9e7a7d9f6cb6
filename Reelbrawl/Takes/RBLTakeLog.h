#pragma once

#include "Takes/RBLLeadSample.h"
#include "Takes/RBLTakeEvent.h"

#include <vector>

// A take's lead track and event log. The game mode fills its LiveLog while Action runs; the wrap
// (and a take loaded from bytes) gives TakeLog, the log the cutting room, the automatic edit, the
// run film and the take payload use.
struct FRBLTakeLog
{
    std::vector<FRBLLeadSample> LeadTrack; // in time order, never two within 0.004 film seconds
    std::vector<FRBLTakeEvent> Events;     // in the order logged
    float FilmLength = 0.f;                // film seconds

    void Reset()
    {
        LeadTrack.clear();
        Events.clear();
        FilmLength = 0.f;
    }
};
