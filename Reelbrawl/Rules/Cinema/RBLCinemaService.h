#pragma once

#include <cstdint>

// The outside video services of the AI cinema and the local stand-in, as one vocabulary: names,
// titles, model labels, key slots, what each accepts, what it costs and the looks the player can
// pick. Pure data: any value above 6 reads as Mock.
enum class ERBLCinemaService : uint8_t
{
    Runway = 0,
    Kling = 1,
    Higgsfield = 2,
    HiggsfieldReal = 3,
    Fal = 4,
    FalLucy = 5,
    Mock = 6,
};

// The services the player can choose (Mock is never among them).
constexpr int32_t RBLCinemaChoosableServices = 6;
constexpr int32_t RBLCinemaServiceCount = 7;
constexpr int32_t RBLCinemaKeySlotCount = 6;

// "runway", "kling", "higgsfield", "higgsfield-real", "fal", "fal-lucy", "mock".
const char* RBLCinemaServiceName(ERBLCinemaService Service);
// The upper-case name shown to the player ("RUNWAY", "HIGGSFIELD", ...).
const char* RBLCinemaServiceTitle(ERBLCinemaService Service);
const char* RBLCinemaModelLabel(ERBLCinemaService Service);
// The key slot: HiggsfieldReal shares Higgsfield's (2), FalLucy Fal's (4); others their own number.
uint8_t RBLCinemaKeySlot(ERBLCinemaService Service);
// The service whose config name equals Name without regard to case; false for none.
bool RBLParseCinemaService(const char* Name, ERBLCinemaService& OutService);
// True for HiggsfieldReal only: it renders each clip from one edited still of the scene.
bool RBLCinemaUsesStill(ERBLCinemaService Service);

// What a service accepts; the Mock row for every value without its own.
struct FRBLServiceLimits
{
    explicit FRBLServiceLimits(ERBLCinemaService Service = ERBLCinemaService::Mock);

    float MinClipSeconds = 2.0f;
    float MaxClipSeconds = 20.0f;
    float PreferredMinSeconds = 10.0f;
    float PreferredMaxSeconds = 20.0f;
    int32_t MaxPromptChars = 2000;
    int32_t MaxHeight = 1080;
    bool bClipAudio = true;
    int32_t ClipCrf = 15;
};

// US dollars per second of returned video at that picture height; negative when the service
// gives no price (Kling, Mock).
float RBLCinemaPricePerSecond(ERBLCinemaService Service, int32_t Height);

// One look row: the label on the page, the phrase put into prompts, the service's preset id
// (null for none) and whether the look turns the game into live-action footage.
struct FRBLCinemaLook
{
    const char* Label;
    const char* Style;
    const char* PresetId;
    bool bPhotoreal;
};

// 8 for Higgsfield, 6 for every other value.
int32_t RBLCinemaLookCount(ERBLCinemaService Service);
// The row at ((Look mod count) + count) mod count, so every integer gives a row.
const FRBLCinemaLook& RBLGetCinemaLook(ERBLCinemaService Service, int32_t Look);
