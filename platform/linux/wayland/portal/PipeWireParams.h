#pragma once
// What a screen-cast consumer asks of the producer, as the parameters a PipeWire stream is given: the
// video formats it reads, and for the format agreed on, the buffers and metadata it wants.

#include <cstdint>
#include <vector>

struct spa_pod;

// Room for the parameters below: a builder writes them into this memory, which must outlive their use.
using PipeWireParamMemory = std::vector<std::uint8_t>;

// Raw video in BGRx, BGRA, RGBx or RGBA, of any size and rate: the formats whose bytes the program turns
// into its own pixels without more than a swap.
std::vector<const spa_pod*> VideoFormatParams(PipeWireParamMemory& memory);

// For a negotiated format: buffers in memory the program can map (no DMA-BUF, whose pictures would need a
// graphics device to read); at least three, since the program holds the newest and one it has handed back
// returns to the producer only with the producer's next buffer, so a producer of two would have none to
// send; a header (its corrupted flag), the crop region and the cursor's metadata.
std::vector<const spa_pod*> BufferParams(PipeWireParamMemory& memory);
