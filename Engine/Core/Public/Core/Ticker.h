#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Handle of a registered ticker callback; zero is invalid.
struct FTickerHandle
{
    uint64_t Id = 0;
    bool IsValid() const { return Id != 0; }
    bool operator==(const FTickerHandle&) const = default;
};

// Callbacks run on the game thread at an interval, independent of levels. The engine loop pumps
// the core ticker once a frame with the platform clock. A callback returns false to remove itself.
class FTicker
{
public:
    // Receives the seconds since it last ran (since it was added, for the first call).
    using FCallback = std::function<bool(float DeltaSeconds)>;

    static FTicker& GetCoreTicker();

    // Runs Callback at most once per Tick whenever at least IntervalSeconds have passed since it
    // last ran (every Tick for 0). A callback added during a Tick first runs in a later Tick.
    FTickerHandle AddTicker(FCallback Callback, float IntervalSeconds = 0.0f);
    // Safe at any time, also from inside a callback (its own or another's): a removed callback is
    // not called again. An unknown handle is ignored.
    void RemoveTicker(FTickerHandle Handle);

    // Advances the ticker's time by DeltaSeconds and runs the callbacks that are due, in the
    // order they were added.
    void Tick(double DeltaSeconds);
    // Tick with the time passed on the platform clock since the last pump (0 the first time).
    void PumpPlatformClock();

    int32_t GetNumTickers() const;

private:
    struct FEntry
    {
        uint64_t Id = 0;
        std::shared_ptr<FCallback> Callback;
        double Interval = 0.0;
        double LastRunTime = 0.0;
        double NextRunTime = 0.0;
        bool bRemoved = false;
    };

    std::vector<FEntry> Entries;
    uint64_t NextId = 1;
    double CurrentTime = 0.0;
    double LastPumpSeconds = -1.0;
    bool bTicking = false;
};
