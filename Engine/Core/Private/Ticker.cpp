/*
 * Runs registered callbacks at intervals on a clock that Tick advances. PumpPlatformClock turns
 * platform time into a delta and hands it to Tick, which adds it to CurrentTime and runs the
 * entries that are due. While bTicking is set, removal just marks an entry, so the indexes being
 * walked stay good; Tick erases the marked ones after the walk.
 */
#include "Core/Ticker.h"

#include "Core/PlatformTime.h"

FTicker& FTicker::GetCoreTicker()
{
    static FTicker Ticker;
    return Ticker;
}

FTickerHandle FTicker::AddTicker(FCallback Callback, float IntervalSeconds)
{
    if (!Callback)
        return {};
    FEntry Entry;
    Entry.Id = NextId++;
    Entry.Callback = std::make_shared<FCallback>(std::move(Callback));
    // A zero or negative interval becomes 0, which makes the entry due on every Tick.
    Entry.Interval = IntervalSeconds > 0.0f ? IntervalSeconds : 0.0;
    Entry.LastRunTime = CurrentTime;
    Entry.NextRunTime = CurrentTime + Entry.Interval;
    Entries.push_back(std::move(Entry));
    return FTickerHandle{Entries.back().Id};
}

void FTicker::RemoveTicker(FTickerHandle Handle)
{
    for (FEntry& Entry : Entries)
    {
        if (Entry.Id == Handle.Id && Handle.IsValid())
            Entry.bRemoved = true;
    }
    if (!bTicking)
        std::erase_if(Entries, [](const FEntry& Entry) { return Entry.bRemoved; });
}

void FTicker::Tick(double DeltaSeconds)
{
    if (bTicking)
        return; // a callback that pumps the ticker again does nothing
    bTicking = true;
    CurrentTime += DeltaSeconds > 0.0 ? DeltaSeconds : 0.0;
    // Index loop: callbacks may add entries (appended, run from the next Tick) while we walk.
    const size_t Count = Entries.size();
    for (size_t I = 0; I < Count; ++I)
    {
        if (Entries[I].bRemoved || CurrentTime < Entries[I].NextRunTime)
            continue;
        const float Delta = static_cast<float>(CurrentTime - Entries[I].LastRunTime);
        Entries[I].LastRunTime = CurrentTime;
        // Counted from now, not from the missed due time, so a late tick gives one run and no
        // burst: interval 1, last run at 0, ticked at 3.5 runs once and is next due at 4.5.
        Entries[I].NextRunTime = CurrentTime + Entries[I].Interval;
        // Hold the callback: it may add tickers, which can move the entries.
        const std::shared_ptr<FCallback> Callback = Entries[I].Callback;
        const bool bKeep = (*Callback)(Delta);
        if (!bKeep)
            Entries[I].bRemoved = true;
    }
    std::erase_if(Entries, [](const FEntry& Entry) { return Entry.bRemoved; });
    bTicking = false;
}

void FTicker::PumpPlatformClock()
{
    const double Now = FPlatformTime::Seconds();
    // A negative LastPumpSeconds counts as no earlier pump, so the clock does not jump by the
    // whole platform time.
    const double Delta = LastPumpSeconds < 0.0 ? 0.0 : Now - LastPumpSeconds;
    LastPumpSeconds = Now;
    Tick(Delta);
}

int32_t FTicker::GetNumTickers() const
{
    int32_t Count = 0;
    for (const FEntry& Entry : Entries)
    {
        if (!Entry.bRemoved)
            ++Count;
    }
    return Count;
}
