#pragma once
// What a HID report descriptor says about a device: its top-level collections, the reports of each and
// their lengths, counted as Windows counts them. A descriptor is device input: any bytes at all give a
// clear answer, never a read past them.

#include <cstddef>
#include <cstdint>
#include <vector>

// One top-level (application) collection, as Windows shows one HID interface.
struct HidCollectionInfo {
    std::uint16_t UsagePage = 0;
    std::uint16_t Usage = 0;
    // The longest report of each kind in this collection, in bytes, plus one for the report id (whether
    // or not the device numbers its reports); 0 when the collection has no report of that kind.
    std::uint16_t InputReportByteLength = 0;
    std::uint16_t OutputReportByteLength = 0;
    std::uint16_t FeatureReportByteLength = 0;
    // The ids of this collection's input reports, ascending, each once; empty when the device numbers
    // no reports.
    std::vector<std::uint8_t> InputReportIds;
};

struct ReportDescriptorInfo {
    bool bUsesReportIds = false;                 // every report starts with its id byte
    std::vector<HidCollectionInfo> collections;  // in descriptor order
};

// False, with info emptied, for a descriptor that is malformed: a cut item, an End Collection without
// its Collection, a collection left open at the end, a Pop without a Push, a report longer than 65534
// bytes, a report id of 0, more than 4096 bytes, no top-level collection.
bool ParseReportDescriptor(const std::uint8_t* pData, std::size_t nSize, ReportDescriptorInfo& info);
