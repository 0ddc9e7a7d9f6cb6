/*
 * Holds the fixed rows of the hand-made scenes and answers lookups by index and by map name. A
 * row's position is its scene index, so inserting or reordering rows changes what an index held
 * elsewhere means. Bad input is met in three ways: the row getter clamps, the name search falls
 * back to row 0, and the map check returns false.
 */
#include "SceneFlow/RBLSceneTable.h"

#include "World/MapFile.h"

#include "Core/MathUtil.h"
#include "Core/StringUtil.h"

namespace
{
// A row too many fails to compile, but a row too few does not: the missing rows are zero-filled,
// with null pointers for their strings, and the name search would read them. Change RBLSceneCount
// together with the rows.
constexpr FRBLSceneInfo Scenes[RBLSceneCount] = {
    {"/Game/RBL/Maps/L_AlleyAmbush", "AlleyAmbush", "ALLEY AMBUSH",
     "Take the thug's gun - or just hit him. Clear the alley.", 0, 0.f, ERBLWeapon::None},
    {"/Game/RBL/Maps/L_Scene02_Warehouse", "Scene02", "WAREHOUSE DEAL",
     "The deal goes bad. There is a shotgun in the edit - and barrels.", 0, 0.f, ERBLWeapon::None},
    {"/Game/RBL/Maps/L_Scene03_BarBrawl", "Scene03", "BAR BRAWL",
     "Close quarters. Fists, bottles, a bat. Throw them into each other.", 0, 0.f, ERBLWeapon::None},
    {"/Game/RBL/Maps/L_Scene04_Rooftop", "Scene04", "ROOFTOP",
     "Use the scoped assault rifle, or restore the bolt-action sniper.", 0, 0.f, ERBLWeapon::None},
    {"/Game/RBL/Maps/L_Scene05_Showdown", "Scene05", "SHOWDOWN",
     "Swords out. Cut your way through. The last man is armored.", 0, 0.f, ERBLWeapon::None},
    {"/Game/RBL/Maps/L_Scene06_Crossfire", "Scene06", "CROSSFIRE",
     "They are above you and behind you. Look up. Look round.", 0, 0.f, ERBLWeapon::None},
    {"/Game/RBL/Maps/L_Scene07_Breach", "Scene07", "THE BREACH",
     "They come through the doors - and more come after them.", 0, 0.f, ERBLWeapon::None},
    {"/Game/RBL/Maps/L_Scene08_Underpass", "Scene08", "THE UNDERPASS",
     "The VIP's car passes beneath you. Three rounds. Do not let it through.", 3, 0.f, ERBLWeapon::Sniper},
    {"/Game/RBL/Maps/L_Scene09_Rally", "Scene09", "THE RALLY",
     "One round for the man on the podium. Do not hit the crowd.", 1, 1.5f, ERBLWeapon::Sniper},
    {"/Game/RBL/Maps/L_Scene10_Window", "Scene10", "THE WINDOW",
     "He paces behind the glass across the street. Two rounds.", 2, 2.f, ERBLWeapon::Sniper},
    {"/Game/RBL/Maps/L_Scene11_Boss", "Scene11", "THE BOSS",
     "He takes a lot of killing. Aim for the head. He will call for help.", 0, 0.f, ERBLWeapon::None},
    {"/Game/RBL/Maps/L_Scene12_DroneRooftop", "Scene12", "ROOFTOP SWARM",
     "Shoot the quadcopters before they reach you. Two hits each. Your compact SMG is ready.", 0, 0.f, ERBLWeapon::MP5},
    {"/Game/RBL/Maps/L_Scene13_DroneHangar", "Scene13", "DRONE LOCKDOWN",
     "Missiles clear groups. Keep the blast away from yourself. Stop every drone.", 0, 0.f,
     ERBLWeapon::MissileLauncher},
    {"/Game/RBL/Maps/L_Scene14_EmptyHands", "Scene14", "EMPTY HANDS",
     "No guns. Close your grip to punch. A hand in the way stops a punch or a kick. Grab a wrist, arm or head to "
     "take them down.",
     0, 0.f, ERBLWeapon::None},
    {"/Game/RBL/Maps/L_Scene15_SwordCircle", "Scene15", "SWORD CIRCLE",
     "Deflect the incoming katana, then counter. A clash steps you back with a brief fade.", 0, 0.f,
     ERBLWeapon::Katana},
};
} // namespace

const FRBLSceneInfo& RBLGetSceneInfo(int32_t Index)
{
    // The clamp makes -1 give row 0 and 15 give row 14, so the reference is valid for every index.
    return Scenes[FMath::Clamp(Index, 0, RBLSceneCount - 1)];
}

int32_t RBLPickSceneIndex(std::string_view MapName)
{
    int32_t Picked = 0;
    // Runs on after a match, which is how a later row wins. "L_Scene12_DroneRooftop" contains only
    // "Scene12" and gives 11. A result of 0 can mean the first row or no match, and the caller
    // cannot tell which.
    for (int32_t Index = 0; Index < RBLSceneCount; ++Index)
    {
        if (FStringUtil::Contains(MapName, Scenes[Index].ShortName, true))
        {
            Picked = Index;
        }
    }
    return Picked;
}

bool RBLSceneMapExists(int32_t SceneIndex)
{
    // The range test has to come before the row is fetched: the getter would clamp 15 to 14 and
    // the answer would be about the wrong map.
    return SceneIndex >= 0 && SceneIndex < RBLSceneCount && FMapFile::DoesMapExist(RBLGetSceneInfo(SceneIndex).MapPath);
}
