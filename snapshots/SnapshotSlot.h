#pragma once
// The slot the snapshot effects show: shared by both of them, 0 when the program starts and kept for
// the whole run, never stored.

#include <cstdint>

#include "snapshots/SlotFiles.h"

struct SnapshotSlot {
    std::int32_t nSlot = 0;  // always 0 to kSlotCount - 1

    // Steps to the next slot; the last is followed by the first.
    void Advance() { nSlot = nSlot + 1 >= kSlotCount ? 0 : nSlot + 1; }
};
