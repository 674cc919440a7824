#pragma once
// Helpers of the Win32 layer's tests: waiting on conditions with a deadline (pumping messages or not), a
// scratch directory, the test program's own directory, an environment variable set for a while, a
// watchdog that ends a message loop that would not end, and a window procedure that records what reaches
// it.

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/WindowService.h"
#include "tests/WaitFor.h"

namespace win32test {

inline constexpr auto kDeadline = kWaitDeadline;

using ::WaitFor;

// Dispatches this thread's messages until the condition holds or the deadline passes; whether it held.
inline bool PumpUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// The directory of the test program, without a trailing separator.
inline std::string ModuleDirectory() {
    char szPath[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    std::string path(szPath, n);
    const std::size_t nSlash = path.find_last_of("\\/");
    return nSlash == std::string::npos ? std::string(".") : path.substr(0, nSlash);
}

// A fresh directory under the system's temporary directory, removed with everything in it (read-only
// files included).
class ScratchDir {
public:
    explicit ScratchDir(const char* pszPrefix = "vokrm-test") {
        char szTemp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, szTemp);
        static std::atomic<int> s_nCounter{0};
        for (int i = 0; i < 100 && m_path.empty(); ++i) {
            const std::string path = std::string(szTemp) + pszPrefix + "-" +
                                     std::to_string(GetCurrentProcessId()) + "-" +
                                     std::to_string(s_nCounter.fetch_add(1));
            if (CreateDirectoryA(path.c_str(), nullptr)) m_path = path;
        }
    }
    ~ScratchDir() {
        if (m_path.empty()) return;
        namespace fs = std::filesystem;
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(m_path, ec)) {
            SetFileAttributesA(entry.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        fs::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "\\" + name; }

private:
    std::string m_path;
};

// Sets a variable of the process's environment for the life of the object (a null value removes it),
// then puts back what was there. Processes started meanwhile inherit it.
class ScopedVariable {
public:
    ScopedVariable(std::string name, const char* pszValue) : m_name(std::move(name)) {
        char szOld[32768] = {};
        m_bHad = GetEnvironmentVariableA(m_name.c_str(), szOld, sizeof szOld) != 0;
        m_old = szOld;
        m_bSet = SetEnvironmentVariableA(m_name.c_str(), pszValue) != FALSE;
    }
    ~ScopedVariable() { SetEnvironmentVariableA(m_name.c_str(), m_bHad ? m_old.c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

    bool IsSet() const { return m_bSet; }

private:
    std::string m_name;
    std::string m_old;
    bool m_bHad = false;
    bool m_bSet = false;
};

// Ends the message loop of a thread with WM_QUIT and kTimedOut if the test has not disarmed it by the
// deadline, so a loop that would wait for ever fails the test instead of hanging it.
class LoopWatchdog {
public:
    static constexpr int kTimedOut = -77;

    explicit LoopWatchdog(DWORD dwThreadId = GetCurrentThreadId())
        : m_thread([this, dwThreadId] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_cv.wait_for(lock, kDeadline, [this] { return m_bDisarmed; })) {
                  PostThreadMessageA(dwThreadId, WM_QUIT, static_cast<WPARAM>(kTimedOut), 0);
              }
          }) {}
    ~LoopWatchdog() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bDisarmed = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    LoopWatchdog(const LoopWatchdog&) = delete;
    LoopWatchdog& operator=(const LoopWatchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bDisarmed = false;
    std::thread m_thread;  // last: started once the rest is ready
};

struct RecordedMessage {
    WindowHandle hWnd;
    MsgId uMsg;
    WParam wParam;
    LParam lParam;
};

// A window procedure that records every message on the window thread and answers "use the default"
// unless the test's answer function says otherwise.
class CRecordingProcedure : public IWindowProcedure {
public:
    using Answer = std::function<bool(const RecordedMessage& m, WndResult& result)>;

    explicit CRecordingProcedure(Answer answer = nullptr) : m_answer(std::move(answer)) {}

    WndResult MainWndProc(WindowHandle hWnd, MsgId uMsg, WParam wParam, LParam lParam) override {
        const RecordedMessage m{hWnd, uMsg, wParam, lParam};
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_messages.push_back(m);
        }
        WndResult result{0, true};
        if (m_answer && m_answer(m, result)) return result;
        return WndResult{0, true};
    }

    std::vector<RecordedMessage> Messages() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }
    // The recorded messages with this id, in order of arrival.
    std::vector<RecordedMessage> Messages(MsgId uMsg) const {
        std::vector<RecordedMessage> out;
        for (const RecordedMessage& m : Messages())
            if (m.uMsg == uMsg) out.push_back(m);
        return out;
    }

private:
    Answer m_answer;
    mutable std::mutex m_mutex;
    std::vector<RecordedMessage> m_messages;
};

}  // namespace win32test
