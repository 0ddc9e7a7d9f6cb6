/*
 * Describes each video service through constant tables and switches, with no changing state. A
 * config name becomes an enum value through a search of ServiceRows, and that value then leads to
 * labels, key slot, limits, price and looks. The limits steer where a movie may be cut into clips,
 * and the look supplies wording for prompts.
 */
#include "Cinema/RBLCinemaService.h"

#include "Core/StringUtil.h"

namespace
{
struct FServiceRow
{
    const char* Name;
    const char* Title;
    const char* Model;
};

// Row order must equal the enum's values, since Row indexes by value and RBLParseCinemaService
// casts the index back.
const FServiceRow ServiceRows[RBLCinemaServiceCount] = {
    {"runway", "RUNWAY", "Aleph 2"},
    {"kling", "KLING", "Kling 4.0 Omni"},
    {"higgsfield", "HIGGSFIELD", "Genjutsu restyle (stylised)"},
    {"higgsfield-real", "HIGGSFIELD", "still + motion transfer (realistic)"},
    {"fal", "FAL", "FLUX.3 edit video (realistic, low cost)"},
    {"fal-lucy", "FAL", "Lucy Restyle (regrade, lowest cost)"},
    {"mock", "MOCK", "local stand-in"},
};

const FServiceRow& Row(ERBLCinemaService Service)
{
    const uint8_t Index = static_cast<uint8_t>(Service);
    // A value without a row falls to the last one, mock.
    return ServiceRows[Index < RBLCinemaServiceCount ? Index : 6];
}

// These rows have no preset id, so Style has to carry the whole look. RBLCinemaLookCount holds
// this table's size and the next one's as literals, so a new row must be counted there too.
const FRBLCinemaLook CommonLooks[6] = {
    {"BLOCKBUSTER",
     "photorealistic live-action film footage, as if shot on a cinema camera for a modern Hollywood action movie: "
     "dramatic rim light, cool shadows with warm highlights, shallow depth of field, subtle film grain",
     nullptr, true},
    {"GRITTY THRILLER",
     "photorealistic live-action footage from a gritty crime thriller: desaturated teal and amber grade, hard "
     "practical light, high contrast, 35mm film grain",
     nullptr, true},
    {"NEO NOIR",
     "photorealistic live-action neo-noir film footage: deep blacks, wet reflective surfaces, neon accents, haze in "
     "the air, hard side light",
     nullptr, true},
    {"80s ACTION",
     "photorealistic footage from a 1980s action movie: warm film stock, backlit smoke, lens flares, strong "
     "practical light",
     nullptr, true},
    {"ANIMATED FEATURE",
     "a painterly 3D animated feature film: hand-painted textures, sculpted stylised characters, bold rim light, rich "
     "colour",
     nullptr, false},
    {"GRAPHIC NOVEL", "a graphic novel come to life: inked outlines, flat cel shading, halftone shadows, bold colour",
     nullptr, false},
};

// Each row pairs a preset id with a short phrase. None counts as live action.
const FRBLCinemaLook HiggsfieldLooks[8] = {
    {"PAINTERLY CINEMATIC", "A gritty action movie", "85bc9e2c-f896-41d7-b280-53f2f5e321ac", false},
    {"NEON GRAPHIC", "A gritty action movie at night", "41d02f6d-1d5d-4efa-9942-9fe71de9429b", false},
    {"COMIC 3D", "A comic-book action movie", "3dc6d454-808d-4e27-8a4e-4751da818324", false},
    {"GRAPHIC CEL", "An action movie", "523cf5be-67fc-46d6-bfdb-56ccc3e2a8f6", false},
    {"CEL ANIME", "An action anime", "c2143317-f28d-4c3c-a0b8-39bd547e08a7", false},
    {"PAINTERLY SCULPTED", "An action movie", "083abd05-afbd-4cda-857f-7f2d2082e9b2", false},
    {"STREET CGI", "A gritty street action movie", "c3268f8d-4cc0-423c-975d-ca1bf7df385a", false},
    {"RETRO GAME", "An action game of the early 2000s", "255f5244-b43d-43fc-9c28-7138f8c12984", false},
};
} // namespace

const char* RBLCinemaServiceName(ERBLCinemaService Service)
{
    return Row(Service).Name;
}

const char* RBLCinemaServiceTitle(ERBLCinemaService Service)
{
    return Row(Service).Title;
}

const char* RBLCinemaModelLabel(ERBLCinemaService Service)
{
    return Row(Service).Model;
}

uint8_t RBLCinemaKeySlot(ERBLCinemaService Service)
{
    switch (Service)
    {
    case ERBLCinemaService::HiggsfieldReal:
        return 2;
    case ERBLCinemaService::FalLucy:
        return 4;
    // Mock comes out as 6, which is not below RBLCinemaKeySlotCount, so check the result before
    // indexing an array of that size. Slots 3 and 5 are never returned.
    default:
        return static_cast<uint8_t>(Service);
    }
}

bool RBLParseCinemaService(const char* Name, ERBLCinemaService& OutService)
{
    for (int32_t I = 0; I < RBLCinemaServiceCount; ++I)
    {
        // A null name matches nothing, and OutService is written only on a match.
        if (Name && FStringUtil::EqualsIgnoreCase(Name, ServiceRows[I].Name))
        {
            OutService = static_cast<ERBLCinemaService>(I);
            return true;
        }
    }
    return false;
}

bool RBLCinemaUsesStill(ERBLCinemaService Service)
{
    return Service == ERBLCinemaService::HiggsfieldReal;
}

FRBLServiceLimits::FRBLServiceLimits(ERBLCinemaService Service)
{
    // The member initialisers are the Mock row; each case sets only what differs. Runway, for one,
    // keeps the 20-second maximum clip and the 1080 maximum height.
    switch (Service)
    {
    case ERBLCinemaService::Runway:
        MinClipSeconds = 2.0f;
        MaxPromptChars = 1000;
        break;
    case ERBLCinemaService::Kling:
        MinClipSeconds = 3.0f;
        MaxPromptChars = 2400;
        break;
    case ERBLCinemaService::Higgsfield:
    case ERBLCinemaService::HiggsfieldReal:
        MinClipSeconds = 4.0f;
        break;
    case ERBLCinemaService::Fal:
        MaxClipSeconds = 14.0f;
        PreferredMinSeconds = 7.0f;
        PreferredMaxSeconds = 14.0f;
        MaxPromptChars = 1500;
        MaxHeight = 720;
        bClipAudio = false;
        ClipCrf = 20;
        break;
    case ERBLCinemaService::FalLucy:
        MaxClipSeconds = 60.0f;
        PreferredMaxSeconds = 60.0f;
        MaxPromptChars = 1500;
        MaxHeight = 720;
        bClipAudio = false;
        ClipCrf = 22;
        break;
    default:
        break;
    }
}

float RBLCinemaPricePerSecond(ERBLCinemaService Service, int32_t Height)
{
    // Price bands by picture height: up to 480, up to 720, and above. Only the two Higgsfield
    // services use them; ten seconds at 720 cost 6.81 dollars with Higgsfield and about 3.45 with
    // HiggsfieldReal.
    const int32_t Band = Height <= 480 ? 0 : (Height <= 720 ? 1 : 2);
    switch (Service)
    {
    case ERBLCinemaService::Runway:
        return 0.28f;
    case ERBLCinemaService::Higgsfield:
    {
        const float Prices[3] = {0.318f, 0.681f, 1.632f};
        return Prices[Band];
    }
    case ERBLCinemaService::HiggsfieldReal:
    {
        const float Prices[3] = {0.154f, 0.3446f, 0.8346f};
        return Prices[Band];
    }
    case ERBLCinemaService::Fal:
        return 0.03f;
    case ERBLCinemaService::FalLucy:
        return 0.01f;
    default:
        return -1.0f;
    }
}

int32_t RBLCinemaLookCount(ERBLCinemaService Service)
{
    return Service == ERBLCinemaService::Higgsfield ? 8 : 6;
}

const FRBLCinemaLook& RBLGetCinemaLook(ERBLCinemaService Service, int32_t Look)
{
    const int32_t Count = RBLCinemaLookCount(Service);
    // % keeps the sign of the left side, so Count is added before the second %. With 6 looks, -1
    // stays -1, then becomes 5, the last row; 7 becomes 1, then 7, then 1.
    const int32_t Index = ((Look % Count) + Count) % Count;
    return Service == ERBLCinemaService::Higgsfield ? HiggsfieldLooks[Index] : CommonLooks[Index];
}
