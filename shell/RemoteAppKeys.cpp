// The key dispatch of the application object: the remote's key codes become key strokes, clicks and
// overlay commands.

#include "platform/Messages.h"
#include "remote/KeyDispatch.h"
#include "shell/RemoteApp.h"

void CRemoteApp::OnRemoteKey(std::uint8_t code) { RunCommand(CommandForKey(code)); }

int CRemoteApp::RunCommand(int nCommand) {
    const bool bEffectRuns = m_overlay.GetEffectType() != 0;
    switch (nCommand) {
        case CMD_PAGE_UP:
            if (bEffectRuns) {
                m_overlay.OnRemoteButton(1);
            } else {
                SynthesizeKeyStroke(VK_PRIOR);
            }
            break;
        case CMD_PAGE_DOWN:
            if (bEffectRuns) {
                m_overlay.OnRemoteButton(2);
            } else {
                SynthesizeKeyStroke(VK_NEXT);
            }
            break;
        case CMD_RIGHT_CLICK:
            if (bEffectRuns) {
                m_overlay.End();
            } else {
                SynthesizeClick(MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
            }
            break;
        case CMD_LEFT_CLICK:
            // While an effect runs the click lands on the overlay window and reaches the effect from there.
            SynthesizeClick(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
            break;
        case CMD_EFFECT_1:
        case CMD_EFFECT_2:
        case CMD_EFFECT_3:
        case CMD_EFFECT_4:
            RunEffectCommand(nCommand - CMD_EFFECT_1 + 1);
            break;
        default:
            break;
    }
    return 0;
}

// Effect key k owns the pair (k, k + 4): from idle it starts k, pressed again it alternates, and from
// another pair's effect it starts k. The screen is captured only when no effect runs.
void CRemoteApp::RunEffectCommand(int k) {
    int nNewType = k;
    if (m_overlay.GetEffectType() == 0) {
        if (m_overlay.Begin(hWnd) == 0) {
            m_overlay.End();
            return;
        }
    } else {
        const int t = m_overlay.GetEffectType();
        m_overlay.ReleaseEffect();
        if (t == k) nNewType = k + 4;
    }
    if (m_overlay.SelectEffect(nNewType) == 0) m_overlay.End();
}

void CRemoteApp::SynthesizeKeyStroke(std::uint8_t bVk) {
    m_platform.input.KeyEvent(bVk, 0, 0, 0);
    m_platform.input.KeyEvent(bVk, 0, KEYEVENTF_KEYUP, 0);
}

void CRemoteApp::SynthesizeClick(std::uint32_t dwDownFlag, std::uint32_t dwUpFlag) {
    IInputService& input = m_platform.input;
    input.MouseEvent(dwDownFlag, 0, 0, 0, static_cast<std::uintptr_t>(input.MessageExtraInfo()));
    input.MouseEvent(dwUpFlag, 0, 0, 0, static_cast<std::uintptr_t>(input.MessageExtraInfo()));
}
