/*
 * Implements the thread service with std::thread. Each handle is a heap-allocated std::thread cast
 * to ThreadHandle, and JoinThread joins and deletes it, so every handle that was started is joined
 * once.
 */
#pragma once
// The thread service over the C++ runtime's threads, which both platform layers share.

#include <new>
#include <system_error>
#include <thread>

#include "platform/ThreadService.h"

class CStdThreadService : public IThreadService {
public:
    ThreadHandle StartThread(ThreadFunction pfn, void* pArg) override {
        auto* pThread = new (std::nothrow) std::thread;
        if (pThread == nullptr) return nullptr;
        // std::thread reports a failed start by throwing std::system_error; that becomes a null
        // handle here.
        try {
            *pThread = std::thread(pfn, pArg);
        } catch (const std::system_error&) {
            delete pThread;
            return nullptr;
        }
        return reinterpret_cast<ThreadHandle>(pThread);
    }

    void JoinThread(ThreadHandle hThread) override {
        auto* pThread = reinterpret_cast<std::thread*>(hThread);
        if (pThread == nullptr) return;
        if (pThread->joinable()) pThread->join();
        delete pThread;
    }
};
