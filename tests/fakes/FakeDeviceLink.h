#pragma once
// A device link for the shell's tests: serves the results the test queues, records each call in the
// fake platform's call log ("RegisterArrival", "Open", "Close", "EnablePosting 0x<msg>",
// "DisablePosting", "IsRemoteNotice", "IsRemoteGone") and tracks whether the remote is open and where its
// keys go.

#include <deque>
#include <string>
#include <vector>

#include "remote/DeviceLink.h"
#include "tests/fakes/FakePlatform.h"

class FakeDeviceLink : public IDeviceLink {
public:
    explicit FakeDeviceLink(FakeCallLog& log) : calls(log) {}

    // Served
    std::deque<int> openResults;  // one per Open call, front first; 0 once it runs out
    int nRegisterArrivalResult = 1;
    bool bIsRemoteNotice = false;
    bool bRemoteGone = false;  // what IsRemoteGone answers while the remote is open; Open clears it

    // Recorded and tracked
    bool bOpen = false;  // since an Open that gave 2, until Close
    bool bPosting = false;
    WindowHandle hPostWnd = nullptr;
    MsgId uPostMsg = 0;
    WindowHandle hArrivalWnd = nullptr;
    std::vector<LParam> noticeParams;  // per IsRemoteNotice call
    int nOpenCalls = 0;
    int nCloseCalls = 0;

    int RegisterArrival(WindowHandle hWnd) override {
        calls.Add("RegisterArrival");
        hArrivalWnd = hWnd;
        return nRegisterArrivalResult;
    }

    int Open() override {
        calls.Add("Open");
        ++nOpenCalls;
        int nResult = 0;
        if (!openResults.empty()) {
            nResult = openResults.front();
            openResults.pop_front();
        }
        if (nResult == 2) {
            bOpen = true;
            bRemoteGone = false;  // a remote just opened is there
        }
        return nResult;
    }

    int Close() override {
        calls.Add("Close");
        ++nCloseCalls;
        bOpen = false;
        return 1;
    }

    int EnablePosting(WindowHandle hWnd, MsgId uMsg) override {
        calls.Add("EnablePosting " + FakeHex(uMsg));
        hPostWnd = hWnd;
        uPostMsg = uMsg;
        bPosting = true;
        return 1;
    }

    int DisablePosting() override {
        calls.Add("DisablePosting");
        bPosting = false;
        return 1;
    }

    bool IsRemoteNotice(LParam lParam) override {
        calls.Add("IsRemoteNotice");
        noticeParams.push_back(lParam);
        return bIsRemoteNotice;
    }

    bool IsRemoteGone() override {
        calls.Add("IsRemoteGone");
        return bOpen && bRemoteGone;
    }

    // One input report with the given key code, as the reader would turn it: posted to the posting
    // target only while the remote is open and posting is on. Returns whether it was posted.
    bool DeliverKey(IWindowService& window, WParam nKeyCode) {
        if (!bOpen || !bPosting) return false;
        return window.PostWindowMessage(hPostWnd, uPostMsg, nKeyCode, 0);
    }

private:
    FakeCallLog& calls;
};
