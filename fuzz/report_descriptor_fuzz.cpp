// Any bytes as a HID report descriptor: the answer is all or nothing, and a descriptor taken gives lengths
// and ids the core can use as they are.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/linux/ReportDescriptor.h"

namespace {

// A report of that kind has at least one byte after its id byte, and at most 65534.
bool IsSaneLength(std::uint32_t nLength) { return nLength == 0 || (nLength >= 2 && nLength <= 65535); }

bool IsSane(const HidCollectionInfo& collection, bool bUsesReportIds) {
    if (!IsSaneLength(collection.InputReportByteLength) || !IsSaneLength(collection.OutputReportByteLength) ||
        !IsSaneLength(collection.FeatureReportByteLength))
        return false;
    const auto& ids = collection.InputReportIds;
    if (!bUsesReportIds) return ids.empty();
    // Numbered input reports are listed exactly when there are input reports at all.
    if (ids.empty() != (collection.InputReportByteLength == 0)) return false;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == 0) return false;
        if (i > 0 && ids[i - 1] >= ids[i]) return false;  // ascending, each once
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    // Start from something left over, so a refusal must empty it and a success must replace it.
    ReportDescriptorInfo info;
    info.bUsesReportIds = true;
    info.collections.resize(3);
    if (!ParseReportDescriptor(pData, nSize, info)) {
        if (info.bUsesReportIds || !info.collections.empty()) std::abort();
        return 0;
    }
    if (info.collections.empty()) std::abort();
    for (const HidCollectionInfo& collection : info.collections) {
        if (!IsSane(collection, info.bUsesReportIds)) std::abort();
    }
    return 0;
}
