// rbl-score-banks: renders the score's seven banks (the piece at six tempos and the freeze bank)
// into the content folder, or checks the banks there.
//
//   rbl-score-banks [--out DIR]            render all seven banks
//   rbl-score-banks [--out DIR] --update   render them only when they would come out different
//   rbl-score-banks [--out DIR] --check    read every bank back through the game's reader

#include "BankInputsHash.h"
#include "RBLScoreComposition.h"
#include "RBLScoreSynth.h"

#include "Score/RBLScoreBank.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"
#include "Core/WorkerPool.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

// WriteBank writes the samples as they lie in memory, so they depend on this. The header does not:
// PutU32 lays out its bytes one by one.
static_assert(std::endian::native == std::endian::little, "bank files are written in the machine's byte order");

namespace
{
// Beside the banks: what they were rendered from. Banks rendered from other inputs (or by a version
// without the file) are rendered again.
constexpr const char* StampName = "banks.version";

// Generate saves exactly this text and IsUpToDate compares all of it, the closing newline
// included. --version prints it too, which is why that printf adds no newline.
std::string StampText()
{
    return std::string("inputs ") + RBL_SCORE_BANK_INPUTS_HASH + "\n";
}

// One bank in memory, shared by the tasks that render its stems. Samples gets its full size before
// the first task starts; each task then writes only its own two slots in every frame, so no lock
// is needed.
struct FBankJob
{
    // 0 marks the freeze bank, which has no tempo.
    int32_t Bpm = 0;
    int32_t Frames = 0;
    std::vector<int16_t> Samples; // Frames * 16
};

// What a render task reports back. Peak is measured before clipping, so it can be above 1.
struct FStemResult
{
    float Peak = 0.0f;
    int64_t Clipped = 0;
};

// Renders one stem (or freeze section) into its two slots of the bank.
FStemResult RenderStem(FBankJob& Bank, int32_t Stem)
{
    FRBLStemBuffer Buffer;
    Buffer.Reset(Bank.Frames, RBLScoreBankRate);
    if (Bank.Bpm == 0)
    {
        RBLRenderFreezeLoop(Stem, Buffer);
    }
    else
    {
        RBLRenderTempoStem(Stem, Bank.Bpm, Buffer);
    }
    FStemResult Result;
    // A frame holds the left and right slots of all stems side by side, 16 in total. Frame 10 of
    // stem 3, channel 1, lands at 10 * 16 + 2 * 3 + 1 = 167.
    constexpr int32_t Stride = RBLScoreStems * RBLScoreChannels;
    for (int32_t Frame = 0; Frame < Bank.Frames; ++Frame)
    {
        for (int32_t Channel = 0; Channel < 2; ++Channel)
        {
            const float Value = Buffer.Data[size_t(Frame) * 2 + size_t(Channel)];
            Result.Peak = std::max(Result.Peak, std::abs(Value));
            double Scaled = std::round(double(Value) * 32767.0);
            // The clamp must come before the cast, because converting an out-of-range double to
            // int16_t is undefined. A value of 1.5 scales to 49150.5, rounds to 49151, is counted
            // and stored as 32767. A value of -1.0 becomes -32767 and is not counted.
            if (Scaled > 32767.0 || Scaled < -32768.0)
            {
                ++Result.Clipped;
                Scaled = std::clamp(Scaled, -32768.0, 32767.0);
            }
            Bank.Samples[size_t(Frame) * Stride + size_t(2 * Stem + Channel)] = static_cast<int16_t>(Scaled);
        }
    }
    return Result;
}

// Stores the lowest byte first on a machine of either byte order: 300 (0x12C) becomes 2C 01 00 00.
void PutU32(unsigned char* Out, uint32_t Value)
{
    for (int32_t I = 0; I < 4; ++I)
    {
        Out[I] = static_cast<unsigned char>(Value >> (8 * I));
    }
}

// Writes the bank to Path through a temporary file moved over it.
bool WriteBank(const FBankJob& Bank, const std::string& Path)
{
    // Four magic bytes and seven 32-bit fields fill bytes 0 to 31. The whole array is written, so
    // RBLScoreHeaderBytes must match this layout; IsUpToDate counts on the same constant for the
    // file size.
    unsigned char Header[RBLScoreHeaderBytes];
    std::memcpy(Header, "RBLM", 4);
    PutU32(Header + 4, 1);
    PutU32(Header + 8, RBLScoreBankRate);
    PutU32(Header + 12, uint32_t(Bank.Frames));
    PutU32(Header + 16, RBLScoreStems);
    PutU32(Header + 20, RBLScoreChannels);
    PutU32(Header + 24, uint32_t(Bank.Bpm));
    PutU32(Header + 28, RBLScoreBeats);

    // "036.part.rblm": ignored like the banks, never read as one.
    const std::string Temporary = FPaths::Combine(FPaths::GetPath(Path), FPaths::GetBaseFilename(Path) + ".part.rblm");
    std::FILE* File = std::fopen(Temporary.c_str(), "wb");
    if (!File)
    {
        return false;
    }
    const size_t Bytes = Bank.Samples.size() * sizeof(int16_t);
    bool bOk = std::fwrite(Header, 1, sizeof(Header), File) == sizeof(Header) &&
               std::fwrite(Bank.Samples.data(), 1, Bytes, File) == Bytes;
    // fclose stands first in the expression so that it runs even after a failed write. Its result
    // counts because buffered data may only reach the disk at that point.
    bOk = std::fclose(File) == 0 && bOk;
    if (!bOk)
    {
        FFileUtil::Delete(Temporary);
        return false;
    }
    // Path is touched only here, once the complete file has been written and closed, so a failed
    // write leaves an earlier bank in place.
    return FFileUtil::Move(Temporary, Path, true);
}

// The tempo banks in table order, then 0 for the freeze bank. Generate keeps this order in Banks,
// and its Peaks table has one row more than there are tempos for that last entry.
std::vector<int32_t> AllBpms()
{
    std::vector<int32_t> Bpms;
    for (int32_t I = 0; I < RBLScoreTempoCount; ++I)
    {
        Bpms.push_back(RBLScoreTempoBpm(I));
    }
    Bpms.push_back(0);
    return Bpms;
}

// Carries on after a bank that fails, so one run reports them all; a single failure is enough for
// exit code 1.
int Check(const std::string& Folder)
{
    int32_t Failures = 0;
    for (int32_t Bpm : AllBpms())
    {
        const std::string Path = FPaths::Combine(Folder, RBLScoreBankFileName(Bpm));
        const FRBLScoreBankPtr Bank = RBLReadScoreBank(Path, Bpm);
        if (!Bank)
        {
            std::printf("FAILED %s\n", Path.c_str());
            ++Failures;
            continue;
        }
        int32_t Peak = 0;
        for (int16_t Sample : Bank->Samples)
        {
            // Widened to 32 bits so that -32768 has a positive counterpart. Divided by 32768
            // below, it prints as 1.000, the highest possible peak.
            Peak = std::max(Peak, std::abs(int32_t(Sample)));
        }
        std::printf("ok     %s: %d frames at %d BPM, peak %.3f\n", Path.c_str(), Bank->Frames, Bank->Bpm,
                    Peak / 32768.0);
    }
    return Failures == 0 ? 0 : 1;
}

// True when every bank is there with its exact size and the stamp says they were rendered from the
// generator's current inputs.
bool IsUpToDate(const std::string& Folder)
{
    std::string Stamp;
    // A missing stamp, which is what an interrupted Generate leaves behind, counts as out of date
    // just like a different one.
    if (!FFileUtil::LoadFileToString(FPaths::Combine(Folder, StampName), Stamp) || Stamp != StampText())
    {
        return false;
    }
    for (int32_t Bpm : AllBpms())
    {
        const std::string Path = FPaths::Combine(Folder, RBLScoreBankFileName(Bpm));
        // A frame takes 16 samples of 2 bytes, hence 32; 1000 frames need 32000 bytes after the
        // header. Only the size is compared here; --check is the mode that reads the contents.
        const int64_t Expected = RBLScoreHeaderBytes + int64_t(RBLScoreBankFrames(Bpm)) * 32;
        if (FFileUtil::FileSize(Path) != Expected)
        {
            return false;
        }
    }
    return true;
}

// One line a tenth of the way on a pipe; a line rewritten in place on a terminal.
void PrintProgress(size_t Done, size_t Total, double Seconds)
{
    // The statics carry state from call to call without a lock. Generate calls this from its own
    // waiting loop, not from the render tasks.
    static const bool bTerminal = isatty(fileno(stdout)) != 0;
    static size_t LastTenth = 0;
    // Total must not be 0. With 56 stems, 5 done gives tenth 0 and 6 done gives tenth 1, which
    // prints the next line on a pipe.
    const size_t Tenth = Done * 10 / Total;
    if (bTerminal)
    {
        std::printf("\rrendering the score banks: %zu of %zu stems, %.0f s", Done, Total, Seconds);
        std::printf(Done == Total ? "\n" : "");
    }
    else if (Tenth != LastTenth || Done == Total)
    {
        std::printf("rendering the score banks: %zu of %zu stems, %.0f s\n", Done, Total, Seconds);
    }
    LastTenth = Tenth;
    // The line rewritten on a terminal ends without a newline and could otherwise sit in the
    // output buffer unseen.
    std::fflush(stdout);
}

int Generate(const std::string& Folder)
{
    if (!FFileUtil::MakeDirectory(Folder))
    {
        std::fprintf(stderr, "rbl-score-banks: cannot make the folder %s\n", Folder.c_str());
        return 1;
    }
    // The stamp goes first and comes back last: a run stopped half way renders again next time.
    FFileUtil::Delete(FPaths::Combine(Folder, StampName));
    const auto Started = std::chrono::steady_clock::now();

    // The tasks hold raw pointers to the jobs. Through unique_ptr a job keeps its address while
    // this vector grows, and Banks must live until the last task has finished.
    std::vector<std::unique_ptr<FBankJob>> Banks;
    for (int32_t Bpm : AllBpms())
    {
        auto Bank = std::make_unique<FBankJob>();
        Bank->Bpm = Bpm;
        Bank->Frames = RBLScoreBankFrames(Bpm);
        Bank->Samples.assign(size_t(Bank->Frames) * RBLScoreStems * RBLScoreChannels, 0);
        Banks.push_back(std::move(Bank));
    }

    // Longest stems first, so the pool ends together.
    struct FTask
    {
        FBankJob* Bank;
        int32_t Stem;
        TFuture<FStemResult> Result;
    };
    std::vector<FTask> Tasks;
    for (auto& Bank : Banks)
    {
        for (int32_t Stem = 0; Stem < RBLScoreStems; ++Stem)
        {
            Tasks.push_back({Bank.get(), Stem, {}});
        }
    }
    // Sorted before launching, while the futures are still empty. The sort is stable, so stems of
    // equal length keep their bank and stem order.
    std::stable_sort(Tasks.begin(), Tasks.end(),
                     [](const FTask& A, const FTask& B) { return A.Bank->Frames > B.Bank->Frames; });
    for (FTask& Task : Tasks)
    {
        // The lambda captures copies of the pointer and the number, so the running task depends on
        // the FBankJob alone and not on its entry in Tasks.
        FBankJob* Bank = Task.Bank;
        const int32_t Stem = Task.Stem;
        Task.Result = FWorkerPool::Get().Launch([Bank, Stem]() { return RenderStem(*Bank, Stem); });
    }

    float Peaks[RBLScoreTempoCount + 1][RBLScoreStems] = {};
    int64_t Clipped = 0;
    std::printf("rendering the score banks (about 620 MB) into %s\n", Folder.c_str());
    // Done is set to a fresh count of finished tasks on each pass, because they can finish in any
    // order. The wait on the last task, at most half a second, only paces the polling; the loop
    // ends when the count reaches Tasks.size().
    for (size_t Done = 0; Done < Tasks.size();)
    {
        Tasks.back().Result.WaitFor(0.5);
        const size_t Ready =
            size_t(std::count_if(Tasks.begin(), Tasks.end(), [](const FTask& Task) { return Task.Result.IsReady(); }));
        if (Ready != Done)
        {
            Done = Ready;
            PrintProgress(Done, Tasks.size(),
                          std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count());
        }
    }
    for (FTask& Task : Tasks)
    {
        const FStemResult& Result = Task.Result.Get();
        // The sort has mixed up the tasks, so a task's position says nothing about its bank. The
        // row in Peaks is found by comparing job pointers.
        const size_t BankIndex =
            size_t(std::find_if(Banks.begin(), Banks.end(), [&](const auto& Bank) { return Bank.get() == Task.Bank; }) -
                   Banks.begin());
        Peaks[BankIndex][Task.Stem] = Result.Peak;
        Clipped += Result.Clipped;
    }

    int64_t TotalBytes = 0;
    for (size_t I = 0; I < Banks.size(); ++I)
    {
        const FBankJob& Bank = *Banks[I];
        const std::string Path = FPaths::Combine(Folder, RBLScoreBankFileName(Bank.Bpm));
        // A failure leaves the folder without a stamp, so the next --update renders again even
        // though some banks have already been replaced.
        if (!WriteBank(Bank, Path))
        {
            std::fprintf(stderr, "rbl-score-banks: cannot write %s\n", Path.c_str());
            return 1;
        }
        TotalBytes += FFileUtil::FileSize(Path);
        std::printf("wrote %s (%d frames), stem peaks", Path.c_str(), Bank.Frames);
        for (int32_t Stem = 0; Stem < RBLScoreStems; ++Stem)
        {
            std::printf(" %.2f", Peaks[I][Stem]);
        }
        std::printf("\n");
    }
    const std::string Stamp = StampText();
    if (!FFileUtil::SaveStringAtomic(FPaths::Combine(Folder, StampName), Stamp))
    {
        std::fprintf(stderr, "rbl-score-banks: cannot write %s\n", FPaths::Combine(Folder, StampName).c_str());
        return 1;
    }
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
    // Clipping is only mentioned here; it does not change the exit code.
    std::printf("seven banks, %.1f MB, in %.1f s%s\n", TotalBytes / 1e6, Seconds,
                Clipped ? " (some samples clipped)" : "");
    return 0;
}

void PrintUsage()
{
    std::printf("usage: rbl-score-banks [--out DIR] [--update | --check]\n"
                "  renders the score banks 036.rblm .. 288.rblm and freeze.rblm into DIR\n"
                "  (default: the content folder's RBL/MusicData), with banks.version beside them\n"
                "  --update   only when a bank is missing or the banks were rendered from other\n"
                "             generator inputs than this program's\n"
                "  --check    read every bank back and report it\n"
                "  --version  print the hash of the generator's inputs\n");
}
} // namespace

int main(int Argc, char** Argv)
{
    std::string Folder = RBLScoreBankFolder();
    bool bCheck = false;
    bool bUpdate = false;
    for (int I = 1; I < Argc; ++I)
    {
        const std::string Arg = Argv[I];
        if (Arg == "--check")
        {
            bCheck = true;
        }
        else if (Arg == "--update")
        {
            bUpdate = true;
        }
        else if (Arg == "--out" && I + 1 < Argc)
        {
            // The loop index moves on past the folder name. An --out with nothing after it fails
            // the test above and ends up as an unknown argument with exit code 2.
            Folder = Argv[++I];
        }
        else if (Arg == "--help" || Arg == "-h")
        {
            PrintUsage();
            return 0;
        }
        else if (Arg == "--version")
        {
            std::printf("rbl-score-banks %s", StampText().c_str());
            return 0;
        }
        else
        {
            std::fprintf(stderr, "rbl-score-banks: unknown argument %s\n", Arg.c_str());
            PrintUsage();
            return 2;
        }
    }
    // When both --check and --update are given, the check wins and nothing is rendered.
    if (bCheck)
    {
        return Check(Folder);
    }
    if (bUpdate && IsUpToDate(Folder))
    {
        std::printf("score banks in %s are up to date\n", Folder.c_str());
        return 0;
    }
    return Generate(Folder);
}
