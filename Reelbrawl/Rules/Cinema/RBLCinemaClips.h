#pragma once

#include "Cinema/RBLCinemaScene.h"
#include "Cinema/RBLCinemaService.h"

#include <vector>

// One clip of a split scene: frames First..End (End excluded); bMidShot when it starts at a split
// point inside a shot rather than at a shot start.
struct FRBLClipSpan
{
    int32_t First = 0;
    int32_t End = 0;
    bool bMidShot = false;

    bool operator==(const FRBLClipSpan&) const = default;
};

// Cuts the scene into consecutive clips covering frames 0..frames that the service accepts,
// cutting on the film's own cuts where the lengths allow and keeping clip lengths in the preferred
// band; an equal split when no chain of clips fits. Empty for a scene without frames.
void RBLSplitSceneIntoClips(const FRBLCinemaScene& Scene, const FRBLServiceLimits& Limits,
                            std::vector<FRBLClipSpan>& OutSpans);
