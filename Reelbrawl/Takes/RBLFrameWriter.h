#pragma once

#include "Core/Color.h"
#include "Core/Future.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// The export's picture frames as numbered PNG files ("frame_%05d.png", opaque), compressed and
// written on the worker pool so the game thread only reads the pixels back. At most MaxInFlight
// frames wait at once; beyond that the game thread waits for the oldest. A failed compression or
// write is remembered. Write on the game thread; Wait and the queries from any one thread.
class FRBLFrameWriter
{
public:
    FRBLFrameWriter(std::string InFolder, std::int32_t InMaxInFlight);
    ~FRBLFrameWriter();
    FRBLFrameWriter(const FRBLFrameWriter&) = delete;
    FRBLFrameWriter& operator=(const FRBLFrameWriter&) = delete;

    // Queues frame Number of Width x Height pixels (moved from).
    void Write(std::int32_t Number, std::int32_t Width, std::int32_t Height, std::vector<FColor>&& Pixels);
    // Waits until every queued frame is on disk (or failed).
    void Wait();
    bool HasFailed() const { return bFailed.load(); }
    std::int32_t GetWritten() const { return Written.load(); }
    const std::string& GetFolder() const { return Folder; }
    // "frame_%05d.png" in Folder.
    static std::string FramePath(const std::string& Folder, std::int32_t Number);

private:
    std::string Folder;
    std::int32_t MaxInFlight;
    std::deque<TFuture<bool>> InFlight;
    std::atomic<bool> bFailed{false};
    std::atomic<std::int32_t> Written{0};
};
