#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The shot sheet an exported scene leaves beside its movie ("<movie>.cinema.json"): what the scene
// shows, its picture format, and frame by frame its shots, action beats, optional per-shot clips
// and optional still. Frames count frames of the exported movie from 0; an end is one past the
// last frame. Field names are the JSON keys.

enum class ERBLCinemaBeat : uint8_t
{
    Gunshot = 0,
    Punch = 1,
    Kill = 2,
    Fall = 3,
    Throw = 4,
    Entrance = 5,
    Effect = 6,
};

// "gunshot", "punch", "kill", "fall", "throw", "entrance", "effect" (any value above 6: "effect").
const char* RBLCinemaBeatWord(ERBLCinemaBeat Kind);

struct FRBLCinemaShot
{
    int32_t first = 0;
    int32_t end = 0;
    std::string camera;
    float fov = 62.0f; // degrees
    bool drone = false;
    bool handheld = false;
    bool pushIn = false;
    float speed = 1.0f;     // slowest playback speed inside the shot
    int32_t attackers = -1; // most attackers seen in one frame; -1 not measured
    bool hero = true;
    float heroSize = 0.0f; // 0..1
};

struct FRBLCinemaBeat
{
    ERBLCinemaBeat kind = ERBLCinemaBeat::Gunshot;
    int32_t frame = 0;
    std::string detail;
};

struct FRBLCinemaClip
{
    int32_t first = 0;
    int32_t end = 0;
    std::string file; // name part that replaces the movie's extension ("clip00.mp4")
};

struct FRBLCinemaScene
{
    std::string title;
    std::string setting;
    std::string light;
    std::string hero;
    std::string cast;
    std::string props;
    int32_t look = 0;
    int32_t fps = 30;
    int32_t width = 1280;
    int32_t height = 720;
    int32_t frames = 0;
    float luma = -1.0f; // mean brightness 0..1; -1 none sampled
    std::vector<FRBLCinemaShot> shots;
    std::vector<FRBLCinemaBeat> beats;
    std::vector<FRBLCinemaClip> clips;
    std::string stillFile; // name part that replaces the movie's extension ("still.png")
    int32_t stillFrame = -1;

    // The frame to show as the scene's still: the kept still when valid, else the middle of the
    // shot that best keeps the lead in view, else the middle of the scene.
    int32_t PickStillFrame() const;
};

// The scene as JSON text in the engine's pretty layout.
std::string RBLWriteCinemaScene(const FRBLCinemaScene& Scene);
// Parses a scene file's text. False, with Out unchanged, for text that is not a version-1 object
// or a scene whose picture format is impossible; bad shots, beats, clips and stills are clamped,
// skipped or dropped one by one.
bool RBLReadCinemaScene(const std::string& Text, FRBLCinemaScene& Out);

// Movie with its extension replaced by "cinema.json".
std::string RBLCinemaScenePath(const std::string& Movie);
// Writes the scene's file beside Movie, whole or not at all. False when it could not be written.
bool RBLSaveCinemaScene(const std::string& Movie, const FRBLCinemaScene& Scene);
// Reads and parses the scene file beside Movie; false when missing or refused.
bool RBLLoadCinemaScene(const std::string& Movie, FRBLCinemaScene& Out);
