// The draft between locations: which cards are offered, how picks are taken, and what the held
// items give (uses left, the props table, hearts, card texts).
#include "RunsTestGame.h"

#include "Locations/RBLPlanVocabulary.h"
#include "Locations/RBLSeedHash.h"
#include "Runs/RBLDraft.h"
#include "Runs/RBLRunItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <set>
#include <string>
#include <vector>

namespace
{
using FItems = std::vector<uint8_t>;

bool Has(const FItems& List, uint8_t Id)
{
    return std::find(List.begin(), List.end(), Id) != List.end();
}

// An ad-hoc run has no next location, so its cards are weighed evenly.
FItems AdhocOffer(URBLRunSubsystem& Run, int32_t Seed, int32_t Location)
{
    FRBLGenParams Params;
    Params.seed = Seed;
    Params.location = Location;
    // The run has to be started before the offer is asked for, since the seed and location that
    // drive the draw reach it through these parameters. Starting it again on each call lets one
    // run object step through hundreds of seeds.
    Run.StartAdhocRun(Params);
    FItems Offer;
    Run.GetDraftOffer(Offer);
    return Offer;
}

// Pins the card fraction to the bit by recomputing it here. The inputs are the seed, 9000 plus the
// location (2 here) and the card index, so changing any of them gives another draw. Any change to
// this arithmetic would alter the offers of existing seeds.
TEST(RunDraft, CardFractionIsOneStepOfTheSeededStream)
{
    for (const int32_t Seed : {1, 424242, 999998})
    {
        for (int32_t Card = 0; Card < 4; ++Card)
        {
            const uint32_t R = RBLSeedHash(static_cast<uint32_t>(Seed), 9000 + 2, static_cast<uint32_t>(Card));
            // One multiply-and-add step on the hash; unsigned arithmetic wraps modulo 2^32, which
            // the result relies on.
            const uint32_t S = R * 196314165u + 907633515u;
            // The top 23 bits become the mantissa of a float in [1, 2), and subtracting 1 gives a
            // fraction in [0, 1). For example, S = 0x80000000 gives bits 0x3FC00000, which is 1.5,
            // so the fraction is 0.5.
            const float Expected = std::bit_cast<float>((S >> 9) | 0x3F800000u) - 1.0f;
            EXPECT_EQ(RBLDraftFraction(Seed, 2, Card), Expected);
        }
    }
}

TEST(RunDraft, CandidatesThatSuitTheNextLocationWeighThreeTimesAsMuch)
{
    // RECAST, LOCK DOOR, SQUIB, FREE MOVES, STUNT DOUBLE, EXTRA REEL.
    const FItems Edit = {0, 2, 4, 5, 6, 7};
    struct FCase
    {
        uint32_t Mask;
        float Fraction;
        uint8_t Pick;
    };
    // The fraction is scaled by the total weight and the candidates' weights are used up in list
    // order; a value exactly on a boundary goes to the next candidate. With mask 0, 0.16 * 60 =
    // 9.6 falls in the first 10 and picks 0, while 0.17 * 60 = 10.2 picks 2. With mask 0x1, 0.69
    // reaches 69, still inside SQUIB's span of 30 to 70, and 0.70 moves on to 5.
    const FCase Cases[] = {
        // Even weights of 10, total 60.
        {0, 0.0f, 0},
        {0, 0.16f, 0},
        {0, 0.17f, 2},
        {0, 0.5f, 5},
        {0, 0.9999f, 7},
        // Heavy (bit 0) suits RECAST and SQUIB: 30, 10, 30, 10, 10, 10, total 100.
        {0x1, 0.29f, 0},
        {0x1, 0.30f, 2},
        {0x1, 0.40f, 4},
        {0x1, 0.69f, 4},
        {0x1, 0.70f, 5},
        {0x1, 0.99f, 7},
        // Chargers (bit 10) suits LOCK DOOR and FREE MOVES: 10, 30, 10, 30, 10, 10.
        {0x400, 0.09f, 0},
        {0x400, 0.10f, 2},
        {0x400, 0.39f, 2},
        {0x400, 0.49f, 4},
        {0x400, 0.50f, 5},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(RBLPickDraftCandidate(Edit, Case.Mask, Case.Fraction), Case.Pick)
            << Case.Mask << " " << Case.Fraction;
    }
    // The same item weighs 30 when its suits mask shares a bit with the location's mask and 10
    // when it shares none.
    EXPECT_EQ(RBLDraftWeight(13, 0x400), 30);
    EXPECT_EQ(RBLDraftWeight(13, 0x1), 10);
}

// Fixed offers that catch a change in the hash, the candidate order or the weights. With even
// weights the index is the fraction times the candidate count: 0.70299 * 6 = 4.2 picks the fifth
// edit tool (6), 0.77721 * 7 = 5.4 the sixth weapon (14), and 0.99927 * 3 = 2.998 the last utility
// (20).
TEST(RunDraft, KnownSeedOffer)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    // Seed 424242, location 0: fractions 0.70299, 0.77721, 0.99927, 0.57133.
    EXPECT_EQ(AdhocOffer(*Run, 424242, 0), (FItems{6, 14, 20}));    // STUNT DOUBLE, BASEBALL BAT, TASERS
    EXPECT_EQ(AdhocOffer(*Run, 31337, 0), (FItems{5, 9, 20}));      // FREE MOVES, UZI, TASERS
    Game.Studio()->levels[2] = 1;                                   // CASTING AGENCY
    // The extra card comes last and leaves the first three as they were. It draws from the edit
    // tools without the 6 already offered, {0, 2, 4, 5, 7}: 0.57133 * 5 = 2.86 picks the third, 4.
    EXPECT_EQ(AdhocOffer(*Run, 424242, 0), (FItems{6, 14, 20, 4})); // and SQUIB
}

TEST(RunDraft, SavedRunOfferIsWeighedByTheNextLocationsGags)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    for (const int32_t Seed : {424242, 31337, 5, 777777})
    {
        ASSERT_TRUE(Run->NewRun(Seed, 0));
        for (int32_t Location = 0; Location < 4; ++Location)
        {
            // Moving the location directly skips the picks, so the run still holds nothing and the
            // full ungated candidate lists below stay valid at every step.
            Run->location = Location;
            const uint32_t Mask = Run->GetNextLocationGagMask();
            // Card index 0, 1 or 2 selects both the category and the fraction, so each card is
            // drawn independently of the others. The order inside each list matters, because the
            // weights are summed in that order.
            const FItems Expected = {
                RBLPickDraftCandidate({0, 2, 4, 5, 6, 7}, Mask, RBLDraftFraction(Seed, Location, 0)),
                RBLPickDraftCandidate({8, 9, 10, 12, 13, 14, 15}, Mask, RBLDraftFraction(Seed, Location, 1)),
                RBLPickDraftCandidate({17, 18, 20}, Mask, RBLDraftFraction(Seed, Location, 2)),
            };
            FItems Offer;
            Run->GetDraftOffer(Offer);
            EXPECT_EQ(Offer, Expected) << Seed << " " << Location;
        }
    }
}

// With no studio upgrades, 16 of the 22 items can be offered: 6 edit tools, 7 weapons and 3
// utilities. The cards come in that category order.
TEST(RunDraft, FirstLocationOffersOneCardOfEachCategoryWithoutGatedItems)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    const std::set<uint8_t> EditTools = {0, 2, 4, 5, 6, 7};
    const std::set<uint8_t> Weapons = {8, 9, 10, 12, 13, 14, 15};
    const std::set<uint8_t> Utilities = {17, 18, 20};
    std::set<uint8_t> Seen;
    for (int32_t Seed = 1; Seed <= 300; ++Seed)
    {
        const FItems Offer = AdhocOffer(*Run, Seed, 0);
        ASSERT_EQ(Offer.size(), 3u) << Seed;
        EXPECT_TRUE(EditTools.count(Offer[0])) << Seed;
        EXPECT_TRUE(Weapons.count(Offer[1])) << Seed;
        EXPECT_TRUE(Utilities.count(Offer[2])) << Seed;
        Seen.insert(Offer.begin(), Offer.end());
    }
    // Every allowed item turns up for some seed.
    EXPECT_EQ(Seen.size(), EditTools.size() + Weapons.size() + Utilities.size());
}

TEST(RunDraft, UpgradesAdmitTheItemsThatNameThem)
{
    FRunsTestGame Game;
    URBLStudioSubsystem* Studio = Game.Studio();
    Studio->levels[3] = 1; // props
    Studio->levels[4] = 1; // effects
    Studio->levels[5] = 1; // armoury
    std::set<uint8_t> Seen;
    for (int32_t Seed = 1; Seed <= 300; ++Seed)
    {
        const FItems Offer = AdhocOffer(*Game.Run(), Seed, 1);
        Seen.insert(Offer.begin(), Offer.end());
    }
    // All 22 items, which is the 16 ungated ones plus the 6 that these three upgrades admit.
    EXPECT_EQ(Seen.size(), 22u);
}

TEST(RunDraft, WithoutAStudioNothingIsGatedAndThereAreThreeCards)
{
    FRunsTestGame Game; // the saved-data folder of a running game, for a run made on its own
    // Created directly rather than fetched from the game, so it finds no studio to ask about
    // upgrades. Gated items are then admitted, but the fourth card is not given.
    URBLRunSubsystem* Run = NewObject<URBLRunSubsystem>();
    std::set<uint8_t> Seen;
    for (int32_t Seed = 1; Seed <= 300; ++Seed)
    {
        const FItems Offer = AdhocOffer(*Run, Seed, 0);
        EXPECT_EQ(Offer.size(), 3u);
        Seen.insert(Offer.begin(), Offer.end());
    }
    EXPECT_EQ(Seen.size(), 22u);
    EXPECT_EQ(Run->DescribeItem(0), "EDIT TOOL: RECAST\nSwap one enemy's weapon for a pistol (once per location)");
    // The test made this object itself, so it marks it for the garbage collector when done.
    Run->MarkAsGarbage();
}

TEST(RunDraft, CastingAgencyAddsASecondDifferentEditTool)
{
    FRunsTestGame Game;
    Game.Studio()->levels[2] = 1;
    for (int32_t Seed = 1; Seed <= 200; ++Seed)
    {
        const FItems Offer = AdhocOffer(*Game.Run(), Seed, 0);
        ASSERT_EQ(Offer.size(), 4u);
        EXPECT_EQ(RBLGetRunItem(Offer[3])->Category, 0);
        // The second edit tool is drawn after the first has been removed from the candidates, so
        // the two can't match for any seed.
        EXPECT_NE(Offer[3], Offer[0]);
    }
}

// A category with no candidates left falls back to EXTRA REEL. That item is also an ordinary edit
// tool, so the first card may already show it; the fallback is then left out instead of being
// offered twice, giving 2 cards rather than 3.
TEST(RunDraft, EmptyCategoryGivesExtraReelOnceAndTheOfferShrinks)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    bool bSawShort = false;
    bool bSawReel = false;
    for (int32_t Seed = 1; Seed <= 300; ++Seed)
    {
        FRBLGenParams Params;
        Params.seed = Seed;
        Run->StartAdhocRun(Params);
        // Set after StartAdhocRun and before GetDraftOffer, so that the offer sees a full utility
        // category.
        Run->items = {17, 18, 20}; // every utility the studio admits
        FItems Offer;
        Run->GetDraftOffer(Offer);
        if (Offer[0] == RBLRunItemIds::ExtraReel)
        {
            EXPECT_EQ(Offer.size(), 2u) << Seed;
            bSawShort = true;
        }
        else
        {
            ASSERT_EQ(Offer.size(), 3u) << Seed;
            EXPECT_EQ(Offer[2], RBLRunItemIds::ExtraReel) << Seed;
            bSawReel = true;
        }
    }
    // Both branches must have been reached, otherwise the loop could pass without ever testing the
    // short offer.
    EXPECT_TRUE(bSawShort);
    EXPECT_TRUE(bSawReel);
}

TEST(RunDraft, HeldItemsAreNotOfferedAgainButBoostsAre)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    std::set<uint8_t> Seen;
    for (int32_t Seed = 1; Seed <= 300; ++Seed)
    {
        FRBLGenParams Params;
        Params.seed = Seed;
        Run->StartAdhocRun(Params);
        // Holding 0, 2, 4 and 6 leaves FREE MOVES and EXTRA REEL as the only ungated edit tools,
        // so the first card must always be one of them. The repeated 6 shows that duplicates in
        // the held list do no harm.
        Run->items = {0, 2, 4, 6, 6, 8, 9};
        FItems Offer;
        Run->GetDraftOffer(Offer);
        Seen.insert(Offer[0]);
        EXPECT_FALSE(Has(Offer, 8));
        EXPECT_FALSE(Has(Offer, 9));
    }
    EXPECT_EQ(Seen, (std::set<uint8_t>{RBLRunItemIds::FreeMoves, RBLRunItemIds::ExtraReel}));
}

TEST(RunDraft, FreeMovesActsAtTheNextLocationAndIsNotHeld)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    ASSERT_TRUE(Run->NewRun(1, 0));
    // A seed whose first card is FREE MOVES at location 0.
    FItems Offer;
    int32_t Seed = 1;
    for (;; ++Seed)
    {
        // Bounds the search, so a change that stops FREE MOVES from being offered fails the test
        // instead of looping forever.
        ASSERT_LT(Seed, 500);
        Run->seed = Seed;
        Run->GetDraftOffer(Offer);
        if (Offer[0] == RBLRunItemIds::FreeMoves)
        {
            break;
        }
    }
    // Two picks are due so that one remains after the first is taken. The refusal further down
    // then can't be put down to having no pick left.
    Run->draftPicks = 2;
    ASSERT_TRUE(Run->TakeDraftPick(RBLRunItemIds::FreeMoves));
    EXPECT_TRUE(Run->freeMovesNext);
    EXPECT_FALSE(Run->freeMoves);
    EXPECT_TRUE(Run->items.empty());
    EXPECT_EQ(Run->draftPicks, 1);
    // While the effect is pending, FREE MOVES is left out of the candidates, although it isn't
    // among the held items.
    for (int32_t Other = 1; Other <= 60; ++Other)
    {
        Run->seed = Other;
        Run->GetDraftOffer(Offer);
        EXPECT_FALSE(Has(Offer, RBLRunItemIds::FreeMoves)) << Other;
    }
    // Back to the seed that offered FREE MOVES before, so only the pending flag can explain the
    // refusal. NextLocation then turns the pending flag into the active one and clears it.
    Run->seed = Seed;
    EXPECT_FALSE(Run->TakeDraftPick(RBLRunItemIds::FreeMoves));
    ASSERT_TRUE(Run->NextLocation());
    EXPECT_TRUE(Run->freeMoves);
    EXPECT_FALSE(Run->freeMovesNext);
}

TEST(RunDraft, ExtraReelAddsTwoEditsEachTime)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    ASSERT_TRUE(Run->NewRun(50, 0));
    int32_t Taken = 0;
    // Fill the utility card so EXTRA REEL is offered at every location.
    Run->items = {17, 18, 20};
    for (int32_t Location = 0; Location < 3; ++Location)
    {
        FItems Offer;
        Run->GetDraftOffer(Offer);
        ASSERT_TRUE(Has(Offer, RBLRunItemIds::ExtraReel));
        // A pick is taken only while one is due, so the count is set by hand for each location.
        Run->draftPicks = 1;
        const int32_t Before = Run->editsLeft;
        ASSERT_TRUE(Run->TakeDraftPick(RBLRunItemIds::ExtraReel));
        EXPECT_EQ(Run->editsLeft, Before + 2);
        // EXTRA REEL is spent at once and not added to the held items, which is why it can come
        // back at every location.
        EXPECT_EQ(Run->items.size(), 3u);
        ++Taken;
        ASSERT_TRUE(Run->NextLocation());
    }
    EXPECT_EQ(Taken, 3);
    // The saved total includes the six edits from the three picks, so the gains reach the run file
    // and not just memory.
    EXPECT_NE(RunsTestRead(Game.RunsDir() + "/" + Run->id + "/run.json").find("\"editsLeft\": 14"), std::string::npos);
}

TEST(RunDraft, PicksAreRefusedUnlessDueAndOffered)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    ASSERT_TRUE(Run->NewRun(424242, 0));
    FItems Offer;
    Run->GetDraftOffer(Offer);
    FItems Again;
    Run->GetDraftOffer(Again);
    EXPECT_EQ(Offer, Again);

    EXPECT_FALSE(Run->TakeDraftPick(Offer[1])); // no pick due
    Run->draftPicks = 2;
    // Finds the lowest id missing from the offer. The offer is short, so this ends after a few
    // steps with a real item that simply wasn't dealt.
    uint8_t NotOffered = 0;
    while (Has(Offer, NotOffered))
    {
        ++NotOffered;
    }
    EXPECT_FALSE(Run->TakeDraftPick(NotOffered));
    EXPECT_FALSE(Run->TakeDraftPick(200));
    // Refused picks must leave both the number due and the held items untouched.
    EXPECT_EQ(Run->draftPicks, 2);
    EXPECT_TRUE(Run->items.empty());

    ASSERT_TRUE(Run->TakeDraftPick(Offer[1]));
    // The braces make a list holding this one id, not a list of that length.
    EXPECT_EQ(Run->items, FItems{Offer[1]});
    EXPECT_EQ(Run->draftPicks, 1);
    const std::string Saved = RunsTestRead(Game.RunsDir() + "/" + Run->id + "/run.json");
    // The run file stores the item by its key string, not by its number.
    EXPECT_NE(Saved.find(std::string("\"") + RBLGetRunItem(Offer[1])->Key + "\""), std::string::npos);
    EXPECT_NE(Saved.find("\"draftPicks\": 1"), std::string::npos);
    Run->GetDraftOffer(Again);
    EXPECT_FALSE(Has(Again, Offer[1])); // a fresh offer for the second pick
}

// Uses left are copies held minus uses spent, never below zero, and only for items limited per
// location. Each verbsSpent entry pairs an item id with its count: two LOCK DOORs with one spent
// leave 1, while one RECAST with three spent gives 0, not -2.
TEST(RunDraft, ItemUsesLeft)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    Run->items = {2, 2, 0, 4, 4};
    Run->verbsSpent = {{2, 1}, {0, 3}, {4, 1}};
    EXPECT_EQ(Run->GetItemUsesLeft(2), 1);  // two LOCK DOORs, one used
    EXPECT_EQ(Run->GetItemUsesLeft(0), 0);  // used more than held
    EXPECT_EQ(Run->GetItemUsesLeft(4), 0);  // SQUIB is not once per location
    EXPECT_EQ(Run->GetItemUsesLeft(1), 0);  // not held
    EXPECT_EQ(Run->GetItemUsesLeft(99), 0); // no such item
    Run->verbsSpent.clear();
    EXPECT_EQ(Run->GetItemUsesLeft(2), 2);
}

TEST(RunDraft, PropsTableHoldsTheSixNewestWeaponKindsAndAPistol)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    struct FCase
    {
        FItems Items;
        FItems Table;
    };
    // Items are read from newest to oldest, those without a weapon are skipped, and the pistol (1)
    // is added after at most six entries. In the last case 13, 12, 10, 9 and 8 fill five places;
    // item 20 brings 14 and 15, so 14 takes the sixth and 15 is dropped.
    const FCase Cases[] = {
        {{}, {1}},
        {{0, 6, 7}, {1}},
        {{8}, {12, 1}},
        {{17}, {16, 16, 1}},
        {{20, 2, 17}, {16, 16, 14, 15, 1}},
        // Six weapon items: the six newest kinds, newest first.
        {{8, 9, 10, 12, 13, 14, 15}, {9, 4, 3, 23, 19, 11, 1}},
        // GRENADES counts as two kinds; the older items fall off.
        {{8, 9, 10, 12, 17, 18}, {17, 16, 16, 23, 19, 11, 1}},
        // A second kind that does not fit is dropped.
        {{20, 8, 9, 10, 12, 13}, {3, 23, 19, 11, 12, 14, 1}},
    };
    for (const FCase& Case : Cases)
    {
        Run->items = Case.Items;
        FItems Table;
        // A leftover entry shows that GetTableWeapons replaces the list it is given rather than
        // adding to it.
        Table.push_back(99);
        Run->GetTableWeapons(Table);
        EXPECT_EQ(Table, Case.Table);
    }
}

TEST(RunDraft, HeartsStayBetweenOneAndSix)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    struct FCase
    {
        int32_t Bonus;
        FItems Items;
        int32_t Hearts;
    };
    // Hearts are 3 plus the bonus plus one for each STUNT DOUBLE (6) held, clamped to 1 through 6.
    // A bonus of 2 with two doubles makes 7 and is cut to 6; -10 with one double makes -6 and is
    // raised to 1.
    const FCase Cases[] = {
        {0, {}, 3}, {1, {}, 4}, {0, {6}, 4}, {1, {6, 6}, 6}, {2, {6, 6}, 6}, {-2, {}, 1}, {-10, {6}, 1},
    };
    for (const FCase& Case : Cases)
    {
        Run->bonusHearts = Case.Bonus;
        Run->items = Case.Items;
        EXPECT_EQ(Run->GetHearts(), Case.Hearts);
    }
}

TEST(RunDraft, CardTexts)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    ASSERT_TRUE(Run->NewRun(8080, 0));
    EXPECT_EQ(Run->DescribeItem(17), "UTILITY: GRENADES\nTwo on the table at every mark");
    // An id beyond the 22 items still yields a card text, that of RIOT SHIELD, instead of an empty
    // one.
    EXPECT_EQ(Run->DescribeItem(200), "UTILITY: RIOT SHIELD\nCover you carry");

    // LOCATION SCOUT notes what suits the next location.
    Game.Studio()->levels[6] = 1;
    const uint32_t Mask = Run->GetNextLocationGagMask();
    for (uint8_t Id = 0; Id < 22; ++Id)
    {
        const FRBLRunItem* Item = RBLGetRunItem(Id);
        std::string Expected = std::string(RBLRunItemCategoryName(Item->Category)) + ": " + Item->Title;
        // One shared bit is enough for the note. The run stands at location 0, so the next
        // location's theme is themes[1], and the note goes on the title line, ahead of the
        // description.
        if ((Item->SuitsMask & Mask) != 0)
        {
            Expected += std::string("   [suits ") + RBLThemeTitle(static_cast<int32_t>(Run->themes[1])) + "]";
        }
        EXPECT_EQ(Run->DescribeItem(Id), Expected + "\n" + Item->Description);
    }
}
} // namespace
