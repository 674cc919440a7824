// The remote's key codes and the commands they stand for.

#include "remote/KeyDispatch.h"

// A switch gives one command for each of eight codes; any other code gives CMD_NONE, which
// RunCommand ignores.
int CommandForKey(std::uint8_t code) {
    switch (code) {
        case 0x04:
            return CMD_PAGE_UP;
        case 0x06:
            return CMD_PAGE_DOWN;
        case 0xF1:
            return CMD_LEFT_CLICK;
        case 0xF2:
            return CMD_EFFECT_3;
        // Codes and effect numbers are not in step: 0xF3 gives effect 1.
        case 0xF3:
            return CMD_EFFECT_1;
        case 0xF5:
            return CMD_RIGHT_CLICK;
        case 0xF7:
            return CMD_EFFECT_2;
        case 0xF8:
            return CMD_EFFECT_4;
        default:
            return CMD_NONE;
    }
}
