#pragma once

#include "Locations/RBLLocationPlan.h"

#include "Core/Color.h"
#include "Core/JsonFwd.h"
#include "Core/Vector.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The text form of a location plan: one compact JSON object beginning {"version":1. Positions
// and sizes are written as whole centimetres, colours as whole steps of 1/255 from 0 to 255; keys a kind of
// actor does not use are left out and read back as their defaults. Key names are read without
// regard to letter case.

// Plan files above this are not read.
inline constexpr std::int64_t RBLPlanJsonMaxBytes = std::int64_t(64) << 20;
// The most a plan text may hold; one with more is refused. Generated plans stay far below: at
// most 5 setups of up to 80 actors and 5 answers of up to 5 steps, 692 shell pieces, 15
// entrances with paths of up to 4 points.
inline constexpr std::size_t RBLPlanMaxSetups = 8;
inline constexpr std::size_t RBLPlanMaxActors = 1024; // per setup
inline constexpr std::size_t RBLPlanMaxShellPieces = 8192;
inline constexpr std::size_t RBLPlanMaxEntrances = 256;
inline constexpr std::size_t RBLPlanMaxAnswers = 64; // per setup
inline constexpr std::size_t RBLPlanMaxSteps = 64;   // per answer
inline constexpr std::size_t RBLPlanMaxPathPoints = 256;

// The plan's JSON text. Never fails.
std::string RBLPlanToJson(const FRBLLocationPlan& Plan);

// Replaces OutPlan by a default plan and fills it from Text. False (OutPlan keeps the defaults and
// whatever was read before the fault) when the text is not a JSON object, "version" is not 1, the
// theme is neither a theme name nor a number, an element of an array is not an object, an array
// holds more than its limit above, or no setup was read. A plan read and written again gives its
// text back: write, read, write is stable.
bool RBLPlanFromJson(FRBLLocationPlan& OutPlan, std::string_view Text);

// Writer helpers: Writer is the JSON object being filled, members appended in call order.
// A colour as [r, g, b], each round-half-up(component x 255) kept in 0..255; alpha is not written.
void RBLJsonWriteColour(FJson& Writer, std::string_view Key, const FLinearColor& Color);
// A vector as [x, y, z], each component rounded half up to a whole number.
void RBLJsonWriteVector(FJson& Writer, std::string_view Key, const FVector& Vector);
// Writes Key with an empty array and returns the array to fill.
FJson& RBLJsonWriteArrayStart(FJson& Writer, std::string_view Key);

// The key's value when it is an array of exactly three numbers (key matched without case); the
// zero vector otherwise.
FVector RBLJsonReadVector(const FJson& Object, std::string_view Key);
