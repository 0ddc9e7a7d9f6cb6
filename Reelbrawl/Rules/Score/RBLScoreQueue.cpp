/*
 * Passes score commands from one thread to another without locks: a push fills a node before
 * linking it, and a pop moves the command out and keeps that node as the new dummy.
 */
#include "Score/RBLScoreQueue.h"

#include <new>
#include <utility>

FRBLScoreQueue::FRBLScoreQueue()
{
    Head = new FRBLScoreQueueNode();
    Tail = Head;
}

FRBLScoreQueue::~FRBLScoreQueue()
{
    FRBLScoreQueueNode* Node = Tail;
    while (Node)
    {
        FRBLScoreQueueNode* Next = Node->Next.load(std::memory_order_acquire);
        delete Node;
        Node = Next;
    }
}

bool FRBLScoreQueue::Pop(FRBLScoreCommand& Out)
{
    FRBLScoreQueueNode* Next = Tail->Next.load(std::memory_order_acquire);
    if (!Next)
    {
        return false;
    }
    Out = std::move(Next->Command);
    FRBLScoreQueueNode* Old = Tail;
    Tail = Next;
    // The node just read stays in the list, so the producer's Head is never freed here.
    delete Old;
    return true;
}

bool RBLPushScoreCommand(FRBLScoreQueue& Queue, FRBLScoreCommand&& Command)
{
    FRBLScoreQueueNode* Node = new (std::nothrow) FRBLScoreQueueNode();
    if (!Node)
    {
        // Command is still untouched, so the caller keeps its contents.
        return false;
    }
    Node->Command = std::move(Command);
    FRBLScoreQueueNode* OldHead = Queue.Head;
    Queue.Head = Node;
    // Publishes the filled node: the consumer sees it only through this link.
    OldHead->Next.store(Node, std::memory_order_release);
    return true;
}
