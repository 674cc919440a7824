/*
 * Parses and builds the hidraw names: node names, device paths with an optional "#C" collection
 * suffix, and the HID_ID line of a uevent file. ParseDecimal and ParseHexField are the strict
 * number readers beneath the public parsers. FindLineValue picks one line out of a KEY=VALUE text.
 * ParseInterfacePath strips devRoot and the collection mark before handing the rest to
 * ParseHidrawName.
 */
#include "platform/linux/HidrawNames.h"

#include <charconv>

namespace {

constexpr std::string_view kNodePrefix = "hidraw";
constexpr char kCollectionMark = '#';
constexpr std::string_view kHidIdKey = "HID_ID=";
// A descriptor has at most 4096 bytes and a collection takes at least two of them.
constexpr std::uint32_t kMaxCollectionIndex = 2047;

// Plain decimal up to nMax: digits only, no leading zero (so each number has exactly one spelling).
bool ParseDecimal(std::string_view text, std::uint32_t nMax, std::uint32_t& nValue) {
    // The empty check also rejects "hidraw" with no number. "0" alone passes, but "07" fails, so
    // "hidraw07" cannot name node 7.
    if (text.empty() || (text.size() > 1 && text.front() == '0')) return false;
    std::uint32_t n = 0;
    const auto [pEnd, ec] = std::from_chars(text.data(), text.data() + text.size(), n, 10);
    if (ec != std::errc{} || pEnd != text.data() + text.size() || n > nMax) return false;
    nValue = n;
    return true;
}

// One to eight hex digits, nothing else.
bool ParseHexField(std::string_view text, std::uint32_t& nValue) {
    // Eight hex digits fit 32 bits, so from_chars cannot overflow here. Leading zeros are allowed,
    // as in a bus field of "0003".
    if (text.empty() || text.size() > 8) return false;
    std::uint32_t n = 0;
    const auto [pEnd, ec] = std::from_chars(text.data(), text.data() + text.size(), n, 16);
    if (ec != std::errc{} || pEnd != text.data() + text.size()) return false;
    nValue = n;
    return true;
}

// The value of the line "<key>..." of a KEY=VALUE file, without its line end.
bool FindLineValue(std::string_view text, std::string_view key, std::string_view& value) {
    std::size_t nStart = 0;
    while (nStart < text.size()) {
        std::size_t nEnd = text.find('\n', nStart);
        if (nEnd == std::string_view::npos) nEnd = text.size();
        const std::string_view line = text.substr(nStart, nEnd - nStart);
        // Only a match at the start of a line counts, and the first matching line wins. A line
        // shorter than the key compares as the whole line and so never matches.
        if (line.substr(0, key.size()) == key) {
            value = line.substr(key.size());
            return true;
        }
        // After the last line nStart becomes text.size() + 1, which ends the loop.
        nStart = nEnd + 1;
    }
    return false;
}

}  // namespace

bool ParseHidrawName(std::string_view name, std::uint32_t& nNode) {
    if (name.substr(0, kNodePrefix.size()) != kNodePrefix) return false;
    return ParseDecimal(name.substr(kNodePrefix.size()), kMaxHidrawNumber, nNode);
}

bool ParseDevNodeNumber(std::string_view devNode, std::uint32_t& nNode) {
    const std::size_t nSlash = devNode.rfind('/');
    const std::string_view name = nSlash == std::string_view::npos ? devNode : devNode.substr(nSlash + 1);
    return ParseHidrawName(name, nNode);
}

std::string HidrawNodePath(const std::string& devRoot, std::uint32_t nNode) {
    return devRoot + "/" + std::string(kNodePrefix) + std::to_string(nNode);
}

std::string FormatInterfacePath(const std::string& devRoot, std::uint32_t nNode, std::uint32_t nCollection,
                                bool bSeveralCollections) {
    std::string path = HidrawNodePath(devRoot, nNode);
    if (bSeveralCollections) path += kCollectionMark + std::to_string(nCollection);
    return path;
}

bool ParseInterfacePath(std::string_view devRoot, std::string_view path, HidrawPathParts& parts) {
    // Only a name directly inside devRoot: the name grammar below admits no '/', so neither a directory
    // below devRoot nor ".." can pass.
    if (path.size() <= devRoot.size() || path.substr(0, devRoot.size()) != devRoot ||
        path[devRoot.size()] != '/')
        return false;
    std::string_view name = path.substr(devRoot.size() + 1);
    HidrawPathParts found;
    // The first '#' splits off the collection. A second '#' stays in the number and fails
    // ParseDecimal, so "hidraw3#1#2" is rejected.
    const std::size_t nMark = name.find(kCollectionMark);
    if (nMark != std::string_view::npos) {
        if (!ParseDecimal(name.substr(nMark + 1), kMaxCollectionIndex, found.nCollection)) return false;
        found.bCollectionNamed = true;
        name = name.substr(0, nMark);
    }
    if (!ParseHidrawName(name, found.nNode)) return false;
    // found is filled completely before parts is written, so a path that fails leaves the caller's
    // parts unchanged.
    parts = found;
    return true;
}

bool ParseUeventHidId(std::string_view uevent, std::uint16_t& wVendor, std::uint16_t& wProduct) {
    std::string_view value;
    if (!FindLineValue(uevent, kHidIdKey, value)) return false;
    // For example, "HID_ID=0003:00001234:00005678" gives vendor 0x1234 and product 0x5678. The bus
    // field is parsed only to check its form.
    const std::size_t nFirst = value.find(':');
    if (nFirst == std::string_view::npos) return false;
    const std::size_t nSecond = value.find(':', nFirst + 1);
    if (nSecond == std::string_view::npos) return false;
    std::uint32_t nBus = 0, nVendor = 0, nProduct = 0;
    if (!ParseHexField(value.substr(0, nFirst), nBus) ||
        !ParseHexField(value.substr(nFirst + 1, nSecond - nFirst - 1), nVendor) ||
        !ParseHexField(value.substr(nSecond + 1), nProduct))
        return false;
    if (nVendor > 0xFFFFu || nProduct > 0xFFFFu) return false;
    wVendor = static_cast<std::uint16_t>(nVendor);
    wProduct = static_cast<std::uint16_t>(nProduct);
    return true;
}
