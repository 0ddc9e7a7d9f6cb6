#pragma once

// One entry of the director's-edit undo stack.
struct FRBLEditUndo
{
};
