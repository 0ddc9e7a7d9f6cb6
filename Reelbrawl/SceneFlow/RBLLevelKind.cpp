/*
 * Works out the kind of level from the map name and the open options, with the option checked last
 * so that it overrides the name.
 */
#include "SceneFlow/RBLLevelKind.h"

#include "World/Url.h"

#include "Core/StringUtil.h"

ERBLLevelKind RBLLevelKindFromMap(std::string_view MapName, std::string_view Options)
{
    struct FKindName
    {
        const char* Text;
        ERBLLevelKind Kind;
    };
    static constexpr FKindName Names[] = {
        {"MainMenu", ERBLLevelKind::MainMenu},
        {"Dojo", ERBLLevelKind::Dojo},
        {"ShootingRange", ERBLLevelKind::ShootingRange},
        {"BattingCage", ERBLLevelKind::BattingCage},
    };

    ERBLLevelKind Kind = ERBLLevelKind::Scene;
    for (const FKindName& Entry : Names)
    {
        // The first match in table order wins, wherever it stands in the name.
        if (FStringUtil::Contains(MapName, Entry.Text, true))
        {
            Kind = Entry.Kind;
            break;
        }
    }
    if (RBLUrlOptions::HasOption(Options, "CombatPractice"))
    {
        Kind = ERBLLevelKind::Dojo;
    }
    return Kind;
}
