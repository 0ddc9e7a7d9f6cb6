#pragma once

#include "Score/RBLScoreBank.h"

#include <atomic>
#include <cstdint>

// One message from the game thread to the score mixer. A command without bHasClock carries
// banks only; the mixer ignores its clock fields.
struct FRBLScoreCommand
{
    FRBLScoreBankPtr TempoBank;  // a tempo bank to cross-fade to, or null
    FRBLScoreBankPtr FreezeBank; // the freeze bank, or null
    double Beat = 0.0;           // score clock, beats 0..128
    double Scale = 0.0;          // time scale 0..2
    float Volume = 0.7f;         // score volume 0..1
    float CueVolume = 0.35f;     // time-speed cue volume 0..1
    int32_t JumpStamp = 0;       // a change makes the mixer re-seek to Beat
    bool bPaused = true;
    bool bHasClock = false;
};

struct FRBLScoreQueueNode
{
    std::atomic<FRBLScoreQueueNode*> Next{nullptr};
    FRBLScoreCommand Command;
};

// The single-producer single-consumer channel from the score subsystem (producer: its Tick) to the
// mixer (consumer: the audio render callback), plus the values the mixer publishes back. A linked
// list that starts with one dummy node: the producer links new nodes after Head, the consumer
// moves Tail along and frees the nodes it passes. No locks.
struct FRBLScoreQueue
{
    FRBLScoreQueue();
    ~FRBLScoreQueue();
    FRBLScoreQueue(const FRBLScoreQueue&) = delete;
    FRBLScoreQueue& operator=(const FRBLScoreQueue&) = delete;

    // Consumer side: moves the oldest unread command into Out; false when there is none.
    bool Pop(FRBLScoreCommand& Out);

    FRBLScoreQueueNode* Head = nullptr;     // newest node (producer side)
    FRBLScoreQueueNode* Tail = nullptr;     // last node consumed (consumer side)
    std::atomic<int64_t> FramesRendered{0}; // added by the mixer
    std::atomic<float> Peak{0.0f};          // largest absolute sample of the last buffer
    std::atomic<float> FreezeMix{1.0f};     // the mixer's current freeze mix
};

// Producer side: appends a command. False only when no node could be allocated.
bool RBLPushScoreCommand(FRBLScoreQueue& Queue, FRBLScoreCommand&& Command);
