/*
 * Works out what a run offers between locations, books the item the player takes, and derives
 * table weapons, hearts and remaining item uses from what is owned. The offer is not stored:
 * GetDraftOffer rebuilds it from the seed, the location, the owned items and the studio's
 * upgrades, and TakeDraftPick rebuilds it again to check a pick. TakeDraftPick alters the run and
 * saves it; the other methods here are const reads, most of them over the items list.
 */
#include "Runs/RBLRunSubsystem.h"

#include "Locations/RBLPlanVocabulary.h"
#include "Player/RBLWeapon.h"
#include "Runs/RBLDraft.h"
#include "Runs/RBLRunItem.h"
#include "Runs/RBLStudioSubsystem.h"

#include "Core/StringUtil.h"

#include <algorithm>

namespace
{
constexpr size_t TableWeaponsFromItems = 6;

bool Holds(const std::vector<uint8_t>& List, uint8_t ItemId)
{
    return std::find(List.begin(), List.end(), ItemId) != List.end();
}
} // namespace

int32_t URBLRunSubsystem::CountItem(uint8_t ItemId) const
{
    return static_cast<int32_t>(std::count(items.begin(), items.end(), ItemId));
}

int32_t URBLRunSubsystem::GetVerbsSpent(uint8_t ItemId) const
{
    for (const auto& [Id, Uses] : verbsSpent)
    {
        if (Id == ItemId)
        {
            return Uses;
        }
    }
    return 0;
}

uint8_t URBLRunSubsystem::GetNextLocationTheme() const
{
    if (adhoc)
    {
        return static_cast<uint8_t>(adhocParams.theme);
    }
    // Before the first location and past the last theme the result is 0 instead of a read outside
    // the list.
    const int32_t Next = location + 1;
    return Next >= 0 && Next < static_cast<int32_t>(themes.size()) ? themes[Next] : 0;
}

std::string URBLRunSubsystem::DescribeItem(uint8_t ItemId) const
{
    const FRBLRunItem* Item = RBLGetRunItem(ItemId);
    std::string Text = FStringUtil::Printf("%s: %s", RBLRunItemCategoryName(Item->Category), Item->Title);
    const URBLStudioSubsystem* Studio = GetStudio();
    if (Studio && Studio->GetLevel("scout") >= 1 && (Item->SuitsMask & GetNextLocationGagMask()) != 0)
    {
        Text += FStringUtil::Printf("   [suits %s]", RBLThemeTitle(static_cast<int32_t>(GetNextLocationTheme())));
    }
    Text += "\n";
    Text += Item->Description;
    return Text;
}

void URBLRunSubsystem::GetDraftOffer(std::vector<uint8_t>& OutItems) const
{
    OutItems.clear();
    const URBLStudioSubsystem* Studio = GetStudio();
    // A level in "casting" adds a fourth card; without a studio there are three.
    const int32_t Cards = 3 + (Studio ? std::clamp(Studio->GetLevel("casting"), 0, 1) : 0);
    const uint32_t Mask = GetNextLocationGagMask();

    std::vector<uint8_t> Candidates;
    for (int32_t Card = 0; Card < Cards; ++Card)
    {
        // Cards 0, 1 and 2 draw from categories 0, 1 and 2; the fourth draws from category 0
        // again, which is why items already offered must be skipped below.
        const int32_t Category = Card < 3 ? Card : 0;
        const float Fraction = RBLDraftFraction(seed, location, Card);

        Candidates.clear();
        for (int32_t Row = 0; Row < RBLRunItemCount; ++Row)
        {
            const FRBLRunItem* Item = RBLGetRunItem(static_cast<uint8_t>(Row));
            if (Item->Category != Category || Holds(OutItems, Item->Id))
            {
                continue;
            }
            // Without a studio the upgrade requirement is not applied.
            if (Item->RequiredUpgrade && Studio && Studio->GetLevel(Item->RequiredUpgrade) < 1)
            {
                continue;
            }
            if (Item->Id == RBLRunItemIds::FreeMoves && freeMovesNext)
            {
                continue;
            }
            // A second stunt double may be offered while one is owned; with two owned it counts as
            // an ordinary item and the next test drops it.
            const bool bRepeatable = Item->Id == RBLRunItemIds::ExtraReel || Item->Id == RBLRunItemIds::FreeMoves ||
                                     (Item->Id == RBLRunItemIds::StuntDouble && CountItem(Item->Id) < 2);
            if (!bRepeatable && Holds(items, Item->Id))
            {
                continue;
            }
            Candidates.push_back(Item->Id);
        }

        // An exhausted category falls back to an extra reel, but at most once, so the offer can
        // hold fewer items than Cards.
        if (Candidates.empty())
        {
            if (!Holds(OutItems, RBLRunItemIds::ExtraReel))
            {
                OutItems.push_back(RBLRunItemIds::ExtraReel);
            }
            continue;
        }
        OutItems.push_back(RBLPickDraftCandidate(Candidates, Mask, Fraction));
    }
}

bool URBLRunSubsystem::TakeDraftPick(uint8_t ItemId)
{
    std::vector<uint8_t> Offer;
    GetDraftOffer(Offer);
    // The offer must be rebuilt before the pick is booked, because booking changes the items and
    // flags it is computed from.
    if (draftPicks < 1 || !Holds(Offer, ItemId))
    {
        return false;
    }
    draftPicks -= 1;
    if (ItemId == RBLRunItemIds::FreeMoves)
    {
        freeMovesNext = true;
    }
    else if (ItemId == RBLRunItemIds::ExtraReel)
    {
        editsLeft += 2;
    }
    else
    {
        // Free moves and extra reels take effect at once and are not stored as items here, so they
        // stay repeatable.
        items.push_back(ItemId);
    }
    SaveRun();
    return true;
}

int32_t URBLRunSubsystem::GetItemUsesLeft(uint8_t ItemId) const
{
    const int32_t Copies = CountItem(ItemId);
    if (Copies == 0 || !RBLGetRunItem(ItemId)->bOncePerLocation)
    {
        return 0;
    }
    // Each copy gives one use: two copies with one use spent leave 1.
    return std::max(Copies - GetVerbsSpent(ItemId), 0);
}

void URBLRunSubsystem::GetTableWeapons(std::vector<uint8_t>& OutKinds) const
{
    OutKinds.clear();
    // An explicit list is taken whole, without the limit of six or the added pistol.
    if (explicitWeapons)
    {
        OutKinds = tableWeapons;
        return;
    }
    // Walks from the newest item back, so the oldest weapons drop out at the limit. The pistol is
    // added after the loop and can be the seventh entry.
    for (auto It = items.rbegin(); It != items.rend() && OutKinds.size() < TableWeaponsFromItems; ++It)
    {
        const FRBLRunItem* Item = RBLGetRunItem(*It);
        if (Item->Weapon != 0)
        {
            OutKinds.push_back(Item->Weapon);
        }
        if (Item->Weapon2 != 0 && OutKinds.size() < TableWeaponsFromItems)
        {
            OutKinds.push_back(Item->Weapon2);
        }
    }
    OutKinds.push_back(static_cast<uint8_t>(ERBLWeapon::Pistol));
}

int32_t URBLRunSubsystem::GetHearts() const
{
    // Added in 64 bits so a large bonus cannot overflow before the clamp: a bonus of 1 and two
    // stunt doubles give 6, a bonus of -5 alone gives 1.
    const int64_t Hearts = 3 + static_cast<int64_t>(bonusHearts) + CountItem(RBLRunItemIds::StuntDouble);
    return static_cast<int32_t>(std::clamp<int64_t>(Hearts, 1, 6));
}
