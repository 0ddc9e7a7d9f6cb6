/*
 * Draws a card's fraction from a seed and walks weighted candidates with it, so equal inputs give
 * the same card.
 */
#include "Runs/RBLDraft.h"

#include "Locations/RBLSeedHash.h"
#include "Runs/RBLRunItem.h"

#include "Core/RandomStream.h"

float RBLDraftFraction(int32_t RunSeed, int32_t Location, int32_t Card)
{
    const uint32_t Seed = RBLSeedHash(static_cast<uint32_t>(RunSeed), static_cast<uint32_t>(Location + 9000),
                                      static_cast<uint32_t>(Card));
    const FRandomStream Stream(static_cast<int32_t>(Seed));
    return Stream.GetFraction();
}

int32_t RBLDraftWeight(uint8_t ItemId, uint32_t GagMask)
{
    return (RBLGetRunItem(ItemId)->SuitsMask & GagMask) != 0 ? 30 : 10;
}

uint8_t RBLPickDraftCandidate(const std::vector<uint8_t>& Candidates, uint32_t GagMask, float Fraction)
{
    int32_t Total = 0;
    for (const uint8_t ItemId : Candidates)
    {
        Total += RBLDraftWeight(ItemId, GagMask);
    }
    // With weights 10, 30 and 10 and a fraction of 0.5 the target is 25: the first candidate
    // leaves 15, the second takes it to -15 and wins.
    int32_t Target = static_cast<int32_t>(Fraction * static_cast<float>(Total));
    for (const uint8_t ItemId : Candidates)
    {
        Target -= RBLDraftWeight(ItemId, GagMask);
        if (Target < 0)
        {
            return ItemId;
        }
    }
    // An empty list yields the extra reel instead of reading back() of nothing.
    return Candidates.empty() ? RBLRunItemIds::ExtraReel : Candidates.back();
}
