#pragma once
// The remote's key codes and the commands they stand for.

#include <cstdint>

enum RemoteCommand : int {
    CMD_NONE = 0,
    CMD_RIGHT_CLICK = 9,
    CMD_PAGE_UP = 10,
    CMD_PAGE_DOWN = 11,
    CMD_EFFECT_1 = 12,
    CMD_EFFECT_2 = 13,
    CMD_EFFECT_3 = 14,
    CMD_EFFECT_4 = 15,
    CMD_LEFT_CLICK = 16,
};

// The command of a key code; CMD_NONE for the codes the remote does not use.
int CommandForKey(std::uint8_t code);
