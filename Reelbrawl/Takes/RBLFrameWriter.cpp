/*
 * Turns frames into PNG files on pool tasks that run independently, so files may finish in any
 * order and the number in the name keeps the sequence. Write makes room in the queue and launches
 * a task; the tasks report through two atomics, and Wait empties the queue.
 */
#include "Takes/RBLFrameWriter.h"

#include "Render/ImageUtils.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"
#include "Core/WorkerPool.h"

#include <algorithm>
#include <memory>

FRBLFrameWriter::FRBLFrameWriter(std::string InFolder, std::int32_t InMaxInFlight)
    : Folder(std::move(InFolder)), MaxInFlight(std::max(InMaxInFlight, 1))
{
}

FRBLFrameWriter::~FRBLFrameWriter()
{
    // The tasks use this object's counters through a captured this, so they must all end before
    // the members go.
    Wait();
}

std::string FRBLFrameWriter::FramePath(const std::string& InFolder, std::int32_t Number)
{
    return FPaths::Combine(InFolder, FStringUtil::Printf("frame_%05d.png", Number));
}

void FRBLFrameWriter::Write(std::int32_t Number, std::int32_t Width, std::int32_t Height, std::vector<FColor>&& Pixels)
{
    while (static_cast<std::int32_t>(InFlight.size()) >= MaxInFlight)
    {
        InFlight.front().Wait();
        InFlight.pop_front();
    }
    // Finished frames are dropped from the front only; one finished behind a slower frame stays
    // counted until that frame is done.
    while (!InFlight.empty() && InFlight.front().IsReady())
    {
        InFlight.pop_front();
    }
    auto Frame = std::make_shared<std::vector<FColor>>(std::move(Pixels));
    const std::string Path = FramePath(Folder, Number);
    InFlight.push_back(FWorkerPool::Get().Launch(
        [this, Frame, Path, Width, Height]
        {
            for (FColor& Pixel : *Frame)
            {
                Pixel.A = 255;
            }
            std::vector<uint8_t> Png;
            const bool bOk =
                FImageUtils::PNGCompressImageArray(Width, Height, *Frame, Png) && FFileUtil::SaveBytesToFile(Path, Png);
            if (bOk)
            {
                Written.fetch_add(1);
            }
            else
            {
                bFailed.store(true);
            }
            return bOk;
        }));
}

void FRBLFrameWriter::Wait()
{
    while (!InFlight.empty())
    {
        InFlight.front().Wait();
        InFlight.pop_front();
    }
}
