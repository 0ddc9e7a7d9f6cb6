/*
 * Holds the scripted timelines of the menu and practice levels as constant tables and hands out
 * the one for a level kind. Small builders each fill one sort of event and leave the other fields
 * neutral. The tables live as long as the program, so the returned pointer stays valid, and their
 * entries must be kept in rising time order.
 */
#include "Runs/RBLMenuTimeline.h"

#include <iterator>

namespace
{
constexpr FRBLMenuEvent Shot(float At, const char* Name)
{
    return {At, Name, {}, false, ERBLWeapon::None, false};
}

constexpr FRBLMenuEvent Press(float At, int32_t A, int32_t B = 0, int32_t C = 0)
{
    return {At, nullptr, {A, B, C}, false, ERBLWeapon::None, false};
}

// Sets bSetWeapon as well, so that None means emptying the hand and not leaving it alone.
constexpr FRBLMenuEvent Hand(float At, ERBLWeapon Kind)
{
    return {At, nullptr, {}, true, Kind, false};
}

// Does nothing itself; its time leaves room after the last shot, as in Dojo from 6.5 to 8.0 s.
constexpr FRBLMenuEvent End(float At)
{
    return {At, nullptr, {}, false, ERBLWeapon::None, false};
}

// The main menu's pages: options, then each page from the main menu and back.
constexpr FRBLMenuEvent MainMenu[] = {
    Shot(1.5f, "20_MainMenu"), Press(2.5f, 5),           Shot(3.5f, "21_Options"),
    Press(4.5f, 7, 704),       Shot(5.5f, "22_Studio"),  Press(6.0f, 7, 703),
    Shot(7.0f, "23_Heat"),     Press(7.5f, 7, 702),      Shot(8.5f, "24_Seed"),
    Press(9.0f, 7, 900),       Shot(10.0f, "25_Cinema"), Press(10.5f, 930),
    Shot(11.5f, "26_Keys"),    Press(12.0f, 7, 7, 5),    End(12.5f),
};

// The takedown is spelled out because no builder sets bTakedown. It follows the emptying of the
// hand at 3.6 s, and its two shots come 0.12 and 0.3 s after it.
constexpr FRBLMenuEvent Dojo[] = {
    Press(0.3f, 10), // SEND ONE IN
    Shot(1.4f, "30_Dojo"),
    Hand(1.6f, ERBLWeapon::Katana),
    Shot(2.2f, "31_DojoKatana"),
    Shot(3.1f, "32_DojoSliced"),
    Hand(3.6f, ERBLWeapon::None),
    {4.0f, nullptr, {}, false, ERBLWeapon::None, true},
    Shot(4.12f, "33_DojoTakedown"),
    Shot(4.3f, "33b_DojoTakedown"),
    Hand(5.4f, ERBLWeapon::Bat),
    Shot(6.5f, "34_DojoBat"),
    End(8.0f),
};

// Each weapon is set 0.7 to 1.5 s before its own shot.
constexpr FRBLMenuEvent ShootingRange[] = {
    Shot(1.0f, "40_Range"),         Hand(1.5f, ERBLWeapon::Pistol), Shot(3.0f, "41_RangeFiring"),
    Hand(4.6f, ERBLWeapon::Rifle),  Shot(5.8f, "42_RangeRifle"),    Hand(6.6f, ERBLWeapon::Shotgun),
    Shot(7.3f, "43_RangeShotgun"),  Hand(8.2f, ERBLWeapon::Uzi),    Shot(9.0f, "44_RangeUzi"),
    Hand(9.6f, ERBLWeapon::Sniper), Shot(10.3f, "45_RangeSniper"),  End(11.8f),
};

constexpr FRBLMenuEvent BattingCage[] = {
    Shot(1.0f, "50_Cage"),
    Hand(1.5f, ERBLWeapon::Knife),
    Shot(1.85f, "51a_CageKnifeHeld"),
    Shot(2.3f, "51_CageKnife"),
    Hand(3.0f, ERBLWeapon::Bottle),
    Shot(3.35f, "51b_CageBottleHeld"),
    Hand(4.3f, ERBLWeapon::Star),
    Hand(5.4f, ERBLWeapon::Bow),
    Shot(5.9f, "52_CageBow"),
    Shot(7.6f, "53_CageHits"),
    End(8.6f),
};

// N is deduced from the table, so adding an event can't leave the count behind.
template <size_t N> FRBLMenuTimeline Of(const FRBLMenuEvent (&Events)[N])
{
    return {Events, N};
}
} // namespace

FRBLMenuTimeline RBLGetMenuTimeline(ERBLLevelKind Kind)
{
    switch (Kind)
    {
    case ERBLLevelKind::MainMenu:
        return Of(MainMenu);
    case ERBLLevelKind::Dojo:
        return Of(Dojo);
    case ERBLLevelKind::ShootingRange:
        return Of(ShootingRange);
    case ERBLLevelKind::BattingCage:
        return Of(BattingCage);
    default:
        return {};
    }
}
