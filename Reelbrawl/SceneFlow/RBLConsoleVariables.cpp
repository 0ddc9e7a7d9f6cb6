/*
 * Keeps the game's console variables in one constant table and serves their values. Registration
 * walks the table, hands each row to the console manager and hooks up a test reset that writes the
 * table's defaults back. The three getters ask the manager first and fall back to the same table,
 * so a read made before registration still gets the default. A name found in neither place yields
 * 0 or an empty string.
 */
#include "SceneFlow/RBLConsoleVariables.h"

#include "World/ProcessStatics.h"

#include "Core/ConsoleManager.h"

#include <string_view>

namespace
{
struct FCVarDesc
{
    const char* Name;
    EConsoleVariableType Type;
    // Default of Int, Float and Bool rows; a String row leaves it 0 and takes its default from
    // Text.
    float Number;
    const char* Text;
    const char* Help;
};

// A new variable needs a name in RBLCVar and a row here; registration, reset and fallback all work
// from the row. Being constexpr, the table is ready before any run-time initialisation.
constexpr FCVarDesc CVars[] = {
    {RBLCVar::GlassSheen, EConsoleVariableType::Int, 1.f, "",
     "1: an unbroken pane of glass is a faint tinted sheet as well as its edges. 0: its edges only (no translucent "
     "surface at all). Read when a level starts."},
    {RBLCVar::MusicDebug, EConsoleVariableType::Int, 0.f, "",
     "Log music clock, bank and render health every two seconds."},
    {RBLCVar::MusicTestScale, EConsoleVariableType::Float, -1.f, "",
     "Music-only audition scale 0..2; -1 follows gameplay."},
    {RBLCVar::MusicVolume, EConsoleVariableType::Float, 0.7f, "",
     "Score volume 0..1, before the game's master volume."},
    {RBLCVar::TimeSoundVolume, EConsoleVariableType::Float, 0.35f, "",
     "Subtle time speed cue gain 0..1, independent of score volume."},
    {RBLCVar::Scene, EConsoleVariableType::String, 0.f, "",
     "Every setup out of doors takes the backdrop scene of this name (empty: the seed decides). Takes effect when "
     "a set is next built."},
    {RBLCVar::HISM, EConsoleVariableType::Int, 1.f, "",
     "Instance repeated plain static scenery when a level starts. 0 disables for A/B testing; requires level "
     "reload."},
    {RBLCVar::FilmCostume, EConsoleVariableType::Int, 1.f, "",
     "1: a replay and the exported film draw the cast in costume (SK_RBL_Terrorist). 0: in the marker suits they "
     "wore on the set. Read when a replay is prepared."},
};

// Linear search that compares characters, not pointers, so a name built elsewhere still matches.
// The result points into the static table and stays valid for the whole process; null means no row
// has that name.
const FCVarDesc* FindDesc(std::string_view Name)
{
    for (const FCVarDesc& Desc : CVars)
    {
        if (Name == Desc.Name)
        {
            return &Desc;
        }
    }
    return nullptr;
}
} // namespace

namespace
{
void RestoreDefaults()
{
    for (const FCVarDesc& Desc : CVars)
    {
        FConsoleVariable* Var = FConsoleManager::Get().Find(Desc.Name);
        if (!Var)
        {
            // A row the manager does not know is skipped, not registered here.
            continue;
        }
        if (Desc.Type == EConsoleVariableType::String)
        {
            Var->SetString(Desc.Text);
        }
        else
        {
            // Int rows come through SetFloat as well, so keep their Number whole.
            Var->SetFloat(Desc.Number);
        }
    }
}
} // namespace

void RBLRegisterConsoleVariables()
{
    FProcessStatics::RegisterTestReset("RBLConsoleVariables", &RestoreDefaults);
    FConsoleManager& Manager = FConsoleManager::Get();
    for (const FCVarDesc& Desc : CVars)
    {
        switch (Desc.Type)
        {
        case EConsoleVariableType::Int:
            Manager.RegisterInt(Desc.Name, static_cast<int32_t>(Desc.Number), Desc.Help);
            break;
        case EConsoleVariableType::Float:
            Manager.RegisterFloat(Desc.Name, Desc.Number, Desc.Help);
            break;
        case EConsoleVariableType::String:
            Manager.RegisterString(Desc.Name, Desc.Text, Desc.Help);
            break;
        case EConsoleVariableType::Bool:
            Manager.RegisterBool(Desc.Name, Desc.Number != 0.f, Desc.Help);
            break;
        }
    }
}

int RBLGetCVarInt(const char* Name)
{
    if (const FConsoleVariable* Var = FConsoleManager::Get().Find(Name))
    {
        return Var->GetInt();
    }
    const FCVarDesc* Desc = FindDesc(Name);
    // The cast drops the fraction: an unregistered rbl.Music.Volume read as an int gives 0, not
    // 0.7.
    return Desc ? static_cast<int>(Desc->Number) : 0;
}

float RBLGetCVarFloat(const char* Name)
{
    if (const FConsoleVariable* Var = FConsoleManager::Get().Find(Name))
    {
        return Var->GetFloat();
    }
    const FCVarDesc* Desc = FindDesc(Name);
    return Desc ? Desc->Number : 0.f;
}

std::string RBLGetCVarString(const char* Name)
{
    if (const FConsoleVariable* Var = FConsoleManager::Get().Find(Name))
    {
        return Var->GetString();
    }
    const FCVarDesc* Desc = FindDesc(Name);
    return Desc ? std::string(Desc->Text) : std::string();
}
