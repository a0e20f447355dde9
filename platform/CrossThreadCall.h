#pragma once

#include <functional>

class QObject;

// Calls from a worker thread into the thread of a QObject that runs an event loop (the main
// thread, mostly). Unlike queued and blocking queued connections, the hand-over goes through
// a standard mutex, so what the caller wrote before is visible to the call, and what the call
// wrote to the caller after a blocking one, to the reader and to the thread checker alike,
// which cannot see into Qt's own futex-based locks.

// Queues `call` to run on the receiver's thread; dropped unrun if the receiver goes first.
void PostToThreadOf(QObject* receiver, std::function<void()> call);

// Runs `call` on the receiver's thread and waits until it has run there, or was dropped
// because the receiver went away. On the receiver's own thread it just runs `call`.
void CallOnThreadOf(QObject* receiver, std::function<void()> call);
