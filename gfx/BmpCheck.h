#pragma once
// What a BMP file's headers promise, checked against the file's size before a system loader reads it.
// The loaders of both systems take a file cut short for a whole one and show the missing rows as black
// (or as whatever the memory held), and one takes a compression it cannot decode for none at all:
// either way a broken slot file would show as a black picture instead of the placeholder. Files the
// check passes are left to the loader to judge.

#include <cstddef>
#include <cstdint>

// The file header and the fields of the info header the check reads.
inline constexpr std::size_t kBmpHeadBytes = 14 + 40;

// The most pixels a loaded picture may have: as many as a surface of either platform holds.
inline constexpr std::int64_t kMaxBmpPixels = std::int64_t{1} << 28;

// pHead holds the first nHave bytes of a file of nFileSize bytes (nHave at most kBmpHeadBytes is
// enough). True when the pixel data is all there and the pixels would fit a surface; false for a file
// that is not a BMP, claims a size of 0 or less or more than kMaxBmpPixels pixels, has a compression
// other than none, run-length coding or bit fields, or ends before its pixel data does.
bool BmpHeadIsWhole(const std::uint8_t* pHead, std::size_t nHave, std::uint64_t nFileSize);
