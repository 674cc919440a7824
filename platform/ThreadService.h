#pragma once
// Threads of the program's own.

#include "platform/Types.h"

class IThreadService {
public:
    virtual ~IThreadService() = default;

    using ThreadFunction = void (*)(void* pArg);

    // Starts pfn(pArg) on a new thread at once; null when no thread can be made.
    virtual ThreadHandle StartThread(ThreadFunction pfn, void* pArg) = 0;
    // Waits until the thread has ended, then frees its handle.
    virtual void JoinThread(ThreadHandle hThread) = 0;
};
