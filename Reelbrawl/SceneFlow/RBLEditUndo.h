#pragma once

#include "World/WeakObjectPtr.h"

#include "Core/Transform.h"

#include <cstdint>

class ARBLSceneActor;

// One entry of the director's-edit undo stack (newest last): the piece's home and cut state before
// a change, or, for a run tool, the tool state to put back.
struct FRBLEditUndo
{
    TWeakObjectPtr<ARBLSceneActor> Actor;
    FTransform PreviousHome = FTransform::Identity;
    bool bPreviousCut = false;
    int32_t ToolIndex = -1;   // -1: a director's edit; else the run tool whose use this undoes
    uint8_t bToolApplied = 0; // tool state to restore when ToolIndex is not -1
};
