// The program's manifest: resource 1 of type 24 in VokRM.exe, read back through the system's own
// manifest reader (an activation context made from the file), asks for the invoker's rights and for
// per-monitor DPI awareness with a system-aware fallback, and for nothing that changes the dialogs' look.
// This test program carries the same resources, so its own process runs under the same manifest.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/win32/ProgramRunning.h"

using namespace win32test;

namespace {

constexpr const wchar_t* kSettings2005 = L"http://schemas.microsoft.com/SMI/2005/WindowsSettings";
constexpr const wchar_t* kSettings2016 = L"http://schemas.microsoft.com/SMI/2016/WindowsSettings";

// An activation context of a program file's manifest (resource 1); released with the object.
class CManifestContext {
public:
    explicit CManifestContext(const std::string& program) {
        ACTCTXA ctx{};
        ctx.cbSize = sizeof ctx;
        ctx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        ctx.lpSource = program.c_str();
        ctx.lpResourceName = MAKEINTRESOURCEA(1);
        m_h = CreateActCtxA(&ctx);
    }
    ~CManifestContext() {
        if (IsValid()) ReleaseActCtx(m_h);
    }
    CManifestContext(const CManifestContext&) = delete;
    CManifestContext& operator=(const CManifestContext&) = delete;

    bool IsValid() const { return m_h != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_h; }

private:
    HANDLE m_h = INVALID_HANDLE_VALUE;
};

// A setting of the windowsSettings section; "(none)" where the manifest has none. A null context is the
// process's own.
std::wstring Setting(HANDLE hContext, const wchar_t* pszNamespace, const wchar_t* pszName) {
    wchar_t szValue[256] = {};
    SIZE_T nWritten = 0;
    if (!QueryActCtxSettingsW(0, hContext, pszNamespace, pszName, szValue, 256, &nWritten)) return L"(none)";
    return szValue;
}

struct RunLevel {
    ACTCTX_REQUESTED_RUN_LEVEL level = ACTCTX_RUN_LEVEL_UNSPECIFIED;
    DWORD dwUiAccess = 99;
};

RunLevel RunLevelOf(HANDLE hContext) {
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION info{};
    RunLevel r;
    if (QueryActCtxW(0, hContext, nullptr, RunlevelInformationInActivationContext, &info, sizeof info,
                     nullptr)) {
        r.level = info.RunLevel;
        r.dwUiAccess = info.UiAccess;
    }
    return r;
}

// The manifest's text as the file holds it.
std::string ManifestText(const std::string& program) {
    HMODULE hModule = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (hModule == nullptr) return std::string();
    std::string text;
    HRSRC hInfo = FindResourceA(hModule, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    HGLOBAL hData = hInfo != nullptr ? LoadResource(hModule, hInfo) : nullptr;
    if (hData != nullptr)
        text.assign(static_cast<const char*>(LockResource(hData)), SizeofResource(hModule, hInfo));
    FreeLibrary(hModule);
    return text;
}

}  // namespace

TEST(Manifest, TheProgramRunsAsInvokerAndPerMonitorDpiAware) {
    const std::string program = BuiltProgram();
    const CManifestContext manifest(program);
    ASSERT_TRUE(manifest.IsValid()) << program << " has no manifest the system can read";
    // Per-monitor v2 where Windows knows it; every Windows that reads only dpiAware takes "true" for
    // system aware.
    EXPECT_EQ(Setting(manifest.Get(), kSettings2016, L"dpiAwareness"), L"PerMonitorV2");
    EXPECT_EQ(Setting(manifest.Get(), kSettings2005, L"dpiAware"), L"true");
    const RunLevel runLevel = RunLevelOf(manifest.Get());
    EXPECT_EQ(runLevel.level, ACTCTX_RUN_LEVEL_AS_INVOKER);
    EXPECT_EQ(runLevel.dwUiAccess, 0u);
    // Common controls 6 would give the dialogs another look.
    const std::string text = ManifestText(program);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find("Common-Controls"), std::string::npos);
    EXPECT_EQ(text.find("dependency"), std::string::npos);
}

// The process under the manifest: the loader made it the process's own, and the system reports the
// process per-monitor aware. (Wine 8 reports every process per-monitor aware, with or without a
// manifest, and never tells version 2 apart; on Windows an unaware or system-aware process fails here.)
TEST(Manifest, AProcessUnderItIsPerMonitorDpiAware) {
    EXPECT_EQ(Setting(nullptr, kSettings2016, L"dpiAwareness"), L"PerMonitorV2");
    EXPECT_EQ(RunLevelOf(nullptr).level, ACTCTX_RUN_LEVEL_AS_INVOKER);

    // Windows 10 1607 brought these; looked up so the test says so where they are missing.
    using GetContext = DPI_AWARENESS_CONTEXT(WINAPI*)();
    using GetAwareness = int(WINAPI*)(DPI_AWARENESS_CONTEXT);
    using AnyFunction = void (*)();
    const HMODULE hUser = GetModuleHandleA("user32.dll");
    const auto pfnContext = reinterpret_cast<GetContext>(
        reinterpret_cast<AnyFunction>(GetProcAddress(hUser, "GetThreadDpiAwarenessContext")));
    const auto pfnAwareness = reinterpret_cast<GetAwareness>(
        reinterpret_cast<AnyFunction>(GetProcAddress(hUser, "GetAwarenessFromDpiAwarenessContext")));
    if (pfnContext == nullptr || pfnAwareness == nullptr) GTEST_SKIP() << "the system reports no awareness";
    constexpr int kPerMonitorAware = 2;  // DPI_AWARENESS_PER_MONITOR_AWARE
    EXPECT_EQ(pfnAwareness(pfnContext()), kPerMonitorAware);
}
