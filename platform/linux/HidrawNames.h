#pragma once
// The names this layer reads and writes for hidraw nodes: the node names in sysfs and /dev, the device
// paths it gives out for each top-level collection, and the HID_ID line of a device's uevent file. All
// of them may come from outside (a directory listing, a caller's string, a file), so every parser takes
// only the one exact form it expects and answers false for anything else.
//
// A device path names one top-level collection of one node:
//   <dev root>/hidrawN     the only collection of a node that has one (or whose layout cannot be read)
//   <dev root>/hidrawN#C   collection C (from 0) of a node that has several
// N and C are plain decimal: no sign, no leading zero, no spaces.

#include <cstdint>
#include <string>
#include <string_view>

// A device's minor number has 20 bits, so no hidraw node number is larger.
inline constexpr std::uint32_t kMaxHidrawNumber = (1u << 20) - 1;

// "hidrawN" gives N.
bool ParseHidrawName(std::string_view name, std::uint32_t& nNode);

// The node number from a device node path: its last component must be "hidrawN". The directories before
// it are not looked at (a notice names the node wherever the system keeps it).
bool ParseDevNodeNumber(std::string_view devNode, std::uint32_t& nNode);

// The device node of hidraw node N: "<dev root>/hidrawN". devRoot carries no trailing '/'.
std::string HidrawNodePath(const std::string& devRoot, std::uint32_t nNode);

// The device path of one collection, in the form above.
std::string FormatInterfacePath(const std::string& devRoot, std::uint32_t nNode, std::uint32_t nCollection,
                                bool bSeveralCollections);

struct HidrawPathParts {
    std::uint32_t nNode = 0;
    std::uint32_t nCollection = 0;
    bool bCollectionNamed = false;  // the path ends in "#C"
};

// Splits a device path of the form above; false for a path outside devRoot, in a directory below it,
// with "..", or with a name or number of any other form. Whether C exists is for the caller to check.
bool ParseInterfacePath(std::string_view devRoot, std::string_view path, HidrawPathParts& parts);

// The vendor and product of the HID_ID=BBBB:VVVVVVVV:PPPPPPPP line (hex) of a uevent file. False when
// the line is missing or malformed, or when vendor or product do not fit 16 bits (cutting them would
// let another device pass for the one asked about).
bool ParseUeventHidId(std::string_view uevent, std::uint16_t& wVendor, std::uint16_t& wProduct);
