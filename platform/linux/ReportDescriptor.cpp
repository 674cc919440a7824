#include "platform/linux/ReportDescriptor.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

// The descriptor is walked once, item by item, keeping the global and local state the items set. Every
// Input, Output and Feature item adds its bits to one report, named by the top-level collection it sits
// in, its kind and the current report id; the lengths are worked out from those sums at the end.
//
// Choices where the descriptor says something odd:
// - Items of the reserved type and unknown tags are skipped (their data too); long items are skipped.
// - A data item outside any collection belongs to no top-level collection and is not counted anywhere.
// - A data item of zero bits (a Report Size or Report Count of 0) declares no report.
// - A Report ID above 255 is as malformed as a Report ID of 0.
// - On a device that numbers its reports, a report declared before the first Report ID item (or after a
//   Pop back to a state without one) would have to carry id 0, which no report may: malformed too.
// - A Usage Page given with 4 bytes keeps its low 16 bits.

namespace {

constexpr std::size_t kMaxDescriptorBytes = 4096;
constexpr std::size_t kMaxPushDepth = 32;
constexpr std::uint64_t kMaxReportBytes = 65534;  // plus the id byte, the length still fits 16 bits
constexpr std::uint8_t kLongItemPrefix = 0xFE;

enum class ItemType : std::uint8_t { Main = 0, Global = 1, Local = 2, Reserved = 3 };

// Tags of the main items.
constexpr std::uint8_t kTagInput = 0x8;
constexpr std::uint8_t kTagOutput = 0x9;
constexpr std::uint8_t kTagCollection = 0xA;
constexpr std::uint8_t kTagFeature = 0xB;
constexpr std::uint8_t kTagEndCollection = 0xC;

// Tags of the global items this parser keeps (the logical, physical and unit items only describe values).
constexpr std::uint8_t kTagUsagePage = 0x0;
constexpr std::uint8_t kTagReportSize = 0x7;
constexpr std::uint8_t kTagReportId = 0x8;
constexpr std::uint8_t kTagReportCount = 0x9;
constexpr std::uint8_t kTagPush = 0xA;
constexpr std::uint8_t kTagPop = 0xB;

// Tag of the one local item this parser keeps.
constexpr std::uint8_t kTagUsage = 0x0;

// One short item; long items are consumed by the reader and never reach the parser.
struct Item {
    ItemType type = ItemType::Main;
    std::uint8_t tag = 0;
    std::uint8_t nDataBytes = 0;
    std::uint32_t value = 0;  // the data, little-endian, zero-extended
};

enum class ReadResult { kItem, kEnd, kCut };

// Walks the items of a descriptor without ever reading past its end.
class ItemReader {
public:
    ItemReader(const std::uint8_t* pData, std::size_t nSize) : pData_(pData), nSize_(nSize) {}

    // The next short item, any long items before it skipped; kCut when an item runs past the end.
    ReadResult Next(Item& item) {
        while (pos_ < nSize_ && pData_[pos_] == kLongItemPrefix) {
            if (!SkipLongItem()) return ReadResult::kCut;
        }
        if (pos_ == nSize_) return ReadResult::kEnd;
        const std::uint8_t prefix = pData_[pos_];
        const std::uint8_t nSizeCode = prefix & 0x3;
        item.nDataBytes = nSizeCode == 3 ? 4 : nSizeCode;
        item.type = static_cast<ItemType>((prefix >> 2) & 0x3);
        item.tag = static_cast<std::uint8_t>(prefix >> 4);
        if (Remaining() - 1 < item.nDataBytes) return ReadResult::kCut;
        item.value = 0;
        for (std::uint8_t i = 0; i < item.nDataBytes; ++i) {
            item.value |= std::uint32_t{pData_[pos_ + 1 + i]} << (8 * i);
        }
        pos_ += 1 + std::size_t{item.nDataBytes};
        return ReadResult::kItem;
    }

private:
    std::size_t Remaining() const { return nSize_ - pos_; }

    // A long item: the prefix, bDataSize, bLongItemTag, then bDataSize bytes of data.
    bool SkipLongItem() {
        if (Remaining() < 3) return false;
        const std::size_t nItemBytes = 3 + std::size_t{pData_[pos_ + 1]};
        if (Remaining() < nItemBytes) return false;
        pos_ += nItemBytes;
        return true;
    }

    const std::uint8_t* pData_;
    std::size_t nSize_;
    std::size_t pos_ = 0;
};

enum ReportKind : std::uint8_t { kInput = 0, kOutput = 1, kFeature = 2 };

struct GlobalState {
    std::uint16_t usagePage = 0;
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint8_t reportId = 0;  // 0 until a Report ID item sets one
};

struct LocalState {
    bool bHaveUsage = false;
    bool bUsageHasPage = false;  // a 4-byte Usage carries its page in its high 16 bits
    std::uint32_t usage = 0;
};

// The bits of one report, summed over its data items.
struct ReportBits {
    ReportKind kind;
    std::uint8_t id;
    std::uint64_t bits;
};

struct CollectionReports {
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    std::vector<ReportBits> reports;  // each (kind, id) once
};

std::uint64_t ByteLength(std::uint64_t bits) { return (bits + 7) / 8; }

class DescriptorParser {
public:
    bool Parse(const std::uint8_t* pData, std::size_t nSize) {
        ItemReader reader(pData, nSize);
        for (;;) {
            Item item;
            const ReadResult result = reader.Next(item);
            if (result == ReadResult::kEnd) break;
            if (result == ReadResult::kCut || !OnItem(item)) return false;
        }
        return nDepth_ == 0 && !collections_.empty() && !HasReportWithoutId();
    }

    ReportDescriptorInfo Result() const {
        ReportDescriptorInfo info;
        info.bUsesReportIds = bUsesReportIds_;
        info.collections.reserve(collections_.size());
        for (const CollectionReports& collection : collections_) {
            info.collections.push_back(Summarize(collection));
        }
        return info;
    }

private:
    bool OnItem(const Item& item) {
        switch (item.type) {
            case ItemType::Main: {
                const bool bOk = OnMain(item);
                local_ = {};  // local items describe only the main item that follows them
                return bOk;
            }
            case ItemType::Global:
                return OnGlobal(item);
            case ItemType::Local:
                OnLocal(item);
                return true;
            case ItemType::Reserved:
                return true;
        }
        return true;
    }

    bool OnMain(const Item& item) {
        switch (item.tag) {
            case kTagInput:
                return AddReportBits(kInput);
            case kTagOutput:
                return AddReportBits(kOutput);
            case kTagFeature:
                return AddReportBits(kFeature);
            case kTagCollection:
                BeginCollection();
                return true;
            case kTagEndCollection:
                return EndCollection();
            default:
                return true;
        }
    }

    bool OnGlobal(const Item& item) {
        switch (item.tag) {
            case kTagUsagePage:
                global_.usagePage = static_cast<std::uint16_t>(item.value & 0xFFFF);
                return true;
            case kTagReportSize:
                global_.reportSize = item.value;
                return true;
            case kTagReportCount:
                global_.reportCount = item.value;
                return true;
            case kTagReportId:
                if (item.value == 0 || item.value > 0xFF) return false;
                global_.reportId = static_cast<std::uint8_t>(item.value);
                bUsesReportIds_ = true;
                return true;
            case kTagPush:
                if (pushed_.size() >= kMaxPushDepth) return false;
                pushed_.push_back(global_);
                return true;
            case kTagPop:
                if (pushed_.empty()) return false;
                global_ = pushed_.back();
                pushed_.pop_back();
                return true;
            default:
                return true;
        }
    }

    void OnLocal(const Item& item) {
        if (item.tag != kTagUsage) return;
        local_.bHaveUsage = true;
        local_.bUsageHasPage = item.nDataBytes == 4;
        local_.usage = item.value;
    }

    void BeginCollection() {
        if (nDepth_++ != 0) return;
        // A top-level collection is named by the Usage before it; a short Usage takes the Usage Page in
        // force at the Collection item. Without a Usage it is the page alone, with usage 0.
        CollectionReports collection;
        collection.usagePage = global_.usagePage;
        if (local_.bHaveUsage) {
            collection.usage = static_cast<std::uint16_t>(local_.usage & 0xFFFF);
            if (local_.bUsageHasPage) collection.usagePage = static_cast<std::uint16_t>(local_.usage >> 16);
        }
        collections_.push_back(std::move(collection));
    }

    bool EndCollection() {
        if (nDepth_ == 0) return false;
        --nDepth_;
        return true;
    }

    bool AddReportBits(ReportKind kind) {
        const std::uint64_t bits = std::uint64_t{global_.reportSize} * global_.reportCount;
        if (nDepth_ == 0 || bits == 0) return true;
        std::vector<ReportBits>& reports = collections_.back().reports;
        const auto it = std::find_if(reports.begin(), reports.end(), [&](const ReportBits& r) {
            return r.kind == kind && r.id == global_.reportId;
        });
        // Each sum stays far below 2^64: a product of two 32-bit values plus at most 65534 bytes' worth.
        const std::uint64_t total = (it == reports.end() ? 0 : it->bits) + bits;
        if (ByteLength(total) > kMaxReportBytes) return false;
        if (it == reports.end()) {
            reports.push_back({kind, global_.reportId, total});
        } else {
            it->bits = total;
        }
        return true;
    }

    bool HasReportWithoutId() const {
        if (!bUsesReportIds_) return false;
        for (const CollectionReports& collection : collections_) {
            for (const ReportBits& report : collection.reports) {
                if (report.id == 0) return true;
            }
        }
        return false;
    }

    HidCollectionInfo Summarize(const CollectionReports& collection) const {
        std::array<std::uint64_t, 3> longest = {0, 0, 0};
        HidCollectionInfo info;
        info.UsagePage = collection.usagePage;
        info.Usage = collection.usage;
        for (const ReportBits& report : collection.reports) {
            longest[report.kind] = std::max(longest[report.kind], ByteLength(report.bits));
            if (bUsesReportIds_ && report.kind == kInput) info.InputReportIds.push_back(report.id);
        }
        std::sort(info.InputReportIds.begin(), info.InputReportIds.end());
        info.InputReportByteLength = WithIdByte(longest[kInput]);
        info.OutputReportByteLength = WithIdByte(longest[kOutput]);
        info.FeatureReportByteLength = WithIdByte(longest[kFeature]);
        return info;
    }

    // The id byte is counted whether or not the device numbers its reports; no report, no length.
    static std::uint16_t WithIdByte(std::uint64_t nBytes) {
        return nBytes == 0 ? 0 : static_cast<std::uint16_t>(nBytes + 1);
    }

    GlobalState global_;
    std::vector<GlobalState> pushed_;
    LocalState local_;
    std::size_t nDepth_ = 0;
    bool bUsesReportIds_ = false;
    std::vector<CollectionReports> collections_;
};

}  // namespace

bool ParseReportDescriptor(const std::uint8_t* pData, std::size_t nSize, ReportDescriptorInfo& info) {
    info = {};
    if (pData == nullptr || nSize == 0 || nSize > kMaxDescriptorBytes) return false;
    try {
        DescriptorParser parser;
        if (!parser.Parse(pData, nSize)) return false;
        info = parser.Result();
        return true;
    } catch (const std::bad_alloc&) {
        info = {};
        return false;
    }
}
