#pragma once

#include <string>

// The game's console variables. They are registered once at module start-up and read at the point
// of use through FConsoleManager (never cached between uses).
namespace RBLCVar
{
inline constexpr const char* GlassSheen = "rbl.GlassSheen";
inline constexpr const char* MusicDebug = "rbl.Music.Debug";
inline constexpr const char* MusicTestScale = "rbl.Music.TestScale";
inline constexpr const char* MusicVolume = "rbl.Music.Volume";
inline constexpr const char* TimeSoundVolume = "rbl.TimeSound.Volume";
inline constexpr const char* Scene = "rbl.Scene";
inline constexpr const char* HISM = "rbl.HISM";
inline constexpr const char* FilmCostume = "rbl.FilmCostume";
} // namespace RBLCVar

// Registers every console variable with its default and help text (registering again keeps the
// current values).
void RBLRegisterConsoleVariables();

// Current values; the variable's default when it is not registered.
int RBLGetCVarInt(const char* Name);
float RBLGetCVarFloat(const char* Name);
std::string RBLGetCVarString(const char* Name);
