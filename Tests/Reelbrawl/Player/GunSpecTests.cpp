/*
 * Checks the gun table of ARBLEnemy::GetGunSpec field by field against expected rows written out
 * by hand. The loop runs over raw values 0 to 255, so values without a row are checked too and
 * must give the default spec.
 */
#include "Cast/RBLEnemy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
// Rows are filled by position, so reordering these fields means reordering the tables below.
struct FGunRow
{
    ERBLWeapon Kind;
    bool bAutomatic;
    float ShotInterval;
    int32_t Pellets;
    float SpreadDegrees;
    int32_t Damage;
    float ProjectileSpeed;
    float Kick;
    bool bRifleShells;
};

// EXPECT rather than ASSERT lets one run report each differing field, labelled with What.
void ExpectRow(const FGunRow& Row, const char* What)
{
    const FRBLGunSpec S = ARBLEnemy::GetGunSpec(Row.Kind);
    EXPECT_EQ(S.bAutomatic, Row.bAutomatic) << What;
    EXPECT_FLOAT_EQ(S.ShotInterval, Row.ShotInterval) << What;
    EXPECT_EQ(S.Pellets, Row.Pellets) << What;
    EXPECT_FLOAT_EQ(S.SpreadDegrees, Row.SpreadDegrees) << What;
    EXPECT_EQ(S.Damage, Row.Damage) << What;
    EXPECT_FLOAT_EQ(S.ProjectileSpeed, Row.ProjectileSpeed) << What;
    EXPECT_FLOAT_EQ(S.Kick, Row.Kick) << What;
    EXPECT_EQ(S.bRifleShells, Row.bRifleShells) << What;
}
} // namespace

TEST(GunSpec, EveryKindHasItsRow)
{
    const FGunRow Default{ERBLWeapon::None, false, 0.2f, 1, 0.f, 1, 9000.f, 1.f, false};
    // A kind whose spec differs from Default needs a row here, or the loop expects the default for
    // it.
    const FGunRow Rows[] = {
        {ERBLWeapon::Rifle, true, 0.085f, 1, 0.f, 1, 9000.f, 0.55f, true},
        {ERBLWeapon::ScopedRifle, true, 0.085f, 1, 0.f, 1, 9000.f, 0.55f, true},
        {ERBLWeapon::Uzi, true, 0.055f, 1, 2.2f, 1, 8000.f, 0.35f, false},
        {ERBLWeapon::MP5, true, 0.075f, 1, 0.45f, 1, 9000.f, 0.4f, true},
        {ERBLWeapon::Shotgun, false, 0.7f, 8, 5.5f, 1, 7000.f, 1.2f, true},
        {ERBLWeapon::Sniper, false, 1.f, 1, 0.f, 4, 40000.f, 1.2f, true},
        {ERBLWeapon::MissileLauncher, false, 1.8f, 1, 0.f, 6, 2200.f, 1.2f, true},
    };
    for (int32_t Value = 0; Value < 256; ++Value)
    {
        const ERBLWeapon Kind = static_cast<ERBLWeapon>(Value);
        FGunRow Expected = Default;
        for (const FGunRow& Row : Rows)
        {
            if (Row.Kind == Kind)
            {
                Expected = Row;
            }
        }
        // Default carries None; without this, a value with no row, say 255, would look up None
        // instead of itself.
        Expected.Kind = Kind;
        ExpectRow(Expected, ("kind " + std::to_string(Value)).c_str());
    }
}
