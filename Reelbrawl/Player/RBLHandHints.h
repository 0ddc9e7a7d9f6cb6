#pragma once

#include "Player/RBLHintLine.h"

#include <cstdint>
#include <string>
#include <vector>

class ARBLPlayerPawn;

// The hand hints' tables and rules: what each hint kind says and shows in each hint mode (0 flat
// screen, 1 VR controllers, 2 bare tracked hands), where a slot stands in the row, and when two
// lists are the same. A kind above Trigger is shown as Trigger.

inline constexpr int32_t RBLHintSlots = 5;
inline constexpr float RBLHintSeconds = 9.f;   // a changed list shows this long
inline constexpr double RBLHintSpacing = 31.0; // cm between slots along the row

// The row of the table for a line's kind.
int32_t RBLHintRow(uint8_t Kind);
// The input in words ("LEFT CLICK", "TRIGGER", "PINCH", ...); a mode outside 0..2 reads as 0.
const char* RBLHintInputText(int32_t Row, int32_t Mode);
// The last part of the pose model's name ("Hand_Pinch", "Ctrl_Trigger") for bare hands and for
// controllers.
const char* RBLHintHandModelName(int32_t Row);
const char* RBLHintCtrlModelName(int32_t Row);
// "/Game/RBL/Meshes/Hints/SM_RBL_Hint_<Name>.SM_RBL_Hint_<Name>".
std::string RBLHintMeshPath(const char* Name);
// The fourteen distinct pose models' names.
const std::vector<const char*>& RBLHintModelNames();

// A slot's offset along the row, centred on the row: ((Count - 1) / 2 - Slot) x 31 cm.
double RBLHintSlotOffset(int32_t Slot, int32_t Count);

// Same kinds and texts in the same order; texts compared exactly (a label that differs only in
// letter case is a new label).
bool RBLSameHintLines(const std::vector<FRBLHintLine>& A, const std::vector<FRBLHintLine>& B);

// The "RBLHintMode=" value: "hands" 2, "controller" 1 (either case), anything else -1.
int32_t RBLParseHintMode(const std::string& Value);

// The constructor's hint step: finds the fourteen pose models (once per process), fills the pawn's
// HintHandMeshes and HintCtrlMeshes and makes HintRoot with its five slots (model, input text,
// label), everything hidden or empty.
void RBLCreateHintComponents(ARBLPlayerPawn& Pawn);
