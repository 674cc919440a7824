/*
 * Checks the HID report descriptor parser against byte descriptors given as vectors. Well-formed
 * ones must yield, for each top-level collection, its usage page and usage, the byte lengths of
 * its input, output and feature reports and its input report ids, plus whether report ids are used
 * at all. Truncated, malformed, null and over-limit descriptors must be refused and leave the
 * result empty. Most cases start from a result already holding leftovers, so they also show that a
 * parse replaces it rather than adding to it. Small helpers join byte runs and wrap a body in an
 * application collection, and the cases are tables whose names appear in failure traces.
 */
#include "platform/linux/ReportDescriptor.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins the parts in the order given, so a descriptor can be built from named pieces and raw
// items; an empty part adds nothing.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Used for padding and for runs of the same item, such as nested Pushes and Pops or Collection and
// End Collection pairs.
Bytes Repeat(std::uint8_t byte, std::size_t nCount) { return Bytes(nCount, byte); }

// Usage Page (page), Usage (usage), Collection (Application), body, End Collection.
Bytes App(std::uint8_t page, std::uint8_t usage, const Bytes& body) {
    // The body goes between the Collection and its End Collection, so every item in it counts
    // toward this one top-level collection.
    return Concat({{0x05, page, 0x09, usage, 0xA1, 0x01}, body, {0xC0}});
}

// The remote's own interface: Generic Desktop / System Control, one key code byte in report 3.
const Bytes kRemoteWithId = {
    0x05, 0x01,              // Usage Page (Generic Desktop)
    0x09, 0x80,              // Usage (System Control)
    0xA1, 0x01,              // Collection (Application)
    0x85, 0x03,              //   Report ID (3)
    0x19, 0x81, 0x29, 0x83,  //   Usage Minimum / Maximum
    0x15, 0x00, 0x25, 0xFF,  //   Logical Minimum / Maximum
    0x75, 0x08, 0x95, 0x01,  //   Report Size (8), Report Count (1)
    0x81, 0x00,              //   Input (Data, Array)
    0xC0,                    // End Collection
};

// The same interface on a remote that does not number its reports.
const Bytes kRemoteWithoutId = {
    0x05, 0x01, 0x09, 0x80, 0xA1, 0x01, 0x19, 0x81, 0x29, 0x83, 0x15,
    0x00, 0x25, 0xFF, 0x75, 0x08, 0x95, 0x01, 0x81, 0x00, 0xC0,
};

// A keyboard, a system control and a consumer control, each a top-level collection with its own ids.
const Bytes kKeyboard = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,                          // Generic Desktop / Keyboard, Application
    0x85, 0x01,                                                  //   Report ID (1)
    0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,  //   modifier keys
    0x75, 0x01, 0x95, 0x08, 0x81, 0x02,                          //   Input: 8 × 1 bit
    0x95, 0x01, 0x75, 0x08, 0x81, 0x01,                          //   Input: reserved byte
    0x95, 0x05, 0x75, 0x01, 0x05, 0x08, 0x19, 0x01, 0x29, 0x05,  //   LEDs
    0x91, 0x02,                                                  //   Output: 5 × 1 bit
    0x95, 0x01, 0x75, 0x03, 0x91, 0x01,                          //   Output: 3 bits padding
    0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x25, 0x65,              //   key codes
    0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00,              //   Input: 6 × 8 bits
    0xC0,                                                        // End Collection
};

// The three 1-bit inputs and the 5 padding bits fill one byte, and the expected input length of 2
// adds one byte for the report id.
const Bytes kSystemControl = {
    0x05, 0x01, 0x09, 0x80, 0xA1, 0x01,              // Generic Desktop / System Control
    0x85, 0x02,                                      //   Report ID (2)
    0x19, 0x81, 0x29, 0x83, 0x15, 0x00, 0x25, 0x01,  //   power, sleep, wake
    0x75, 0x01, 0x95, 0x03, 0x81, 0x02,              //   Input: 3 × 1 bit
    0x95, 0x05, 0x81, 0x01,                          //   Input: 5 bits padding
    0xC0,                                            // End Collection
};

// Report 5 carries 4 bytes and report 4 carries 2, so the collection's input length is the larger
// one plus the id byte, 5. The ids are expected as {4, 5} even though 5 is declared first, so the
// list comes out ascending.
const Bytes kConsumerControl = {
    0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01,                    // Consumer / Consumer Control
    0x85, 0x05, 0x75, 0x08, 0x95, 0x04, 0x81, 0x02,        //   report 5 first: 4 × 8 bits
    0x85, 0x04, 0x15, 0x00, 0x26, 0xFF, 0x03,              //   then report 4
    0x19, 0x00, 0x2A, 0xFF, 0x03, 0x75, 0x10, 0x95, 0x01,  //
    0x81, 0x00,                                            //   Input: 1 × 16 bits
    0xC0,                                                  // End Collection
};

// Three top-level collections one after another; the parse is expected to list them in this same
// order, each with its own lengths and ids.
const Bytes kKeyboardSystemConsumer = Concat({kKeyboard, kSystemControl, kConsumerControl});

// A mouse: a physical collection inside the application collection, with a Usage of its own.
const Bytes kNestedMouse = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01,                                      // Mouse, Application
    0x09, 0x01, 0xA1, 0x00,                                                  //   Pointer, Physical
    0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x75, 0x01, 0x95, 0x03, 0x81, 0x02,  //     3 buttons
    0x95, 0x01, 0x75, 0x05, 0x81, 0x01,                                      //     padding
    0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x75, 0x08, 0x95, 0x02, 0x81, 0x06,  //     X, Y
    0xC0,                                                                    //   End Collection
    0xC0,                                                                    // End Collection
};

// Push keeps page, size and count across a collection that changes them; Pop brings them back.
const Bytes kPushPop = {
    0x05, 0x01, 0x75, 0x10, 0x95, 0x02,                    // Generic Desktop, 16 bits × 2
    0xA4,                                                  // Push
    0x05, 0x0C, 0x75, 0x08, 0x95, 0x01,                    // Consumer, 8 bits × 1
    0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x81, 0x00, 0xC0,  // report 1: 8 bits
    0xB4,                                                  // Pop
    0x09, 0x80, 0xA1, 0x01, 0x85, 0x02, 0x81, 0x00, 0xC0,  // report 2: 32 bits again
};

// A vendor interface: output 32 bytes, feature 63 bytes (report 8), input 3 bytes (report 7).
const Bytes kVendorOutputFeature = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,        // Usage Page (0xFF00), Usage (1), Application
    0x85, 0x07, 0x75, 0x08, 0x95, 0x20, 0x91, 0x02,  //   report 7, Output: 32 × 8 bits
    0x85, 0x08, 0x95, 0x3F, 0xB1, 0x02,              //   report 8, Feature: 63 × 8 bits
    0x85, 0x07, 0x95, 0x03, 0x81, 0x02,              //   report 7, Input: 3 × 8 bits
    0xC0,                                            // End Collection
};

// Each length includes one leading byte for the report id, whether or not the descriptor numbers
// its reports. For example, the remote's single 8-bit key code is expected as 2 with report id 3,
// and also as 2 without any id.
struct ExpectedCollection {
    std::uint16_t UsagePage;
    std::uint16_t Usage;
    std::uint16_t InputReportByteLength;
    std::uint16_t OutputReportByteLength;
    std::uint16_t FeatureReportByteLength;
    // Only ids that carry input are listed, so an id used just for output or feature reports does
    // not appear here.
    std::vector<std::uint8_t> InputReportIds;
};

// bUsesReportIds is expected true only where a Report ID item appears, even when, as in the
// zero-bit case, no report ends up listed.
struct GoodCase {
    const char* name;
    Bytes descriptor;
    bool bUsesReportIds;
    std::vector<ExpectedCollection> collections;
};

// The ASSERT on the count returns from this helper before the loop could index past either vector;
// the trace names the collection that differs.
void ExpectInfo(const ReportDescriptorInfo& info, const GoodCase& c) {
    EXPECT_EQ(info.bUsesReportIds, c.bUsesReportIds);
    ASSERT_EQ(info.collections.size(), c.collections.size());
    for (std::size_t i = 0; i < c.collections.size(); ++i) {
        SCOPED_TRACE("collection " + std::to_string(i));
        const HidCollectionInfo& got = info.collections[i];
        const ExpectedCollection& want = c.collections[i];
        EXPECT_EQ(got.UsagePage, want.UsagePage);
        EXPECT_EQ(got.Usage, want.Usage);
        EXPECT_EQ(got.InputReportByteLength, want.InputReportByteLength);
        EXPECT_EQ(got.OutputReportByteLength, want.OutputReportByteLength);
        EXPECT_EQ(got.FeatureReportByteLength, want.FeatureReportByteLength);
        EXPECT_EQ(got.InputReportIds, want.InputReportIds);
    }
}

// A refused parse must clear both the flag and the collection list, not leave the Stale() contents
// behind.
void ExpectEmpty(const ReportDescriptorInfo& info) {
    EXPECT_FALSE(info.bUsesReportIds);
    EXPECT_TRUE(info.collections.empty());
}

// Something left over from an earlier device, to show that a parse replaces it.
ReportDescriptorInfo Stale() {
    // The set flag and the extra collection would show up as a wrong flag or a surplus entry if a
    // parse appended to the result or left it untouched.
    ReportDescriptorInfo info;
    info.bUsesReportIds = true;
    info.collections.push_back({0x0C, 0x01, 9, 9, 9, {1, 2}});
    return info;
}

// --- well-formed descriptors ------------------------------------------------------------------------------

TEST(ReportDescriptorParse, CountsReportsAsWindowsDoes) {
    // Worked keyboard numbers: 8 modifier bits, the reserved byte and six 8-bit key codes make 64
    // bits, that is 8 bytes plus the id byte, so 9; the 5 LED bits and 3 padding bits make 1
    // output byte, plus the id byte, so 2. The mouse gives 3 plus 5 plus 16 bits, 3 bytes, so 4.
    // For the vendor interface it is 3+1, 32+1 and 63+1.
    const std::vector<GoodCase> cases = {
        {"remote with a report id", kRemoteWithId, true, {{0x01, 0x80, 2, 0, 0, {3}}}},
        {"remote without report ids", kRemoteWithoutId, false, {{0x01, 0x80, 2, 0, 0, {}}}},
        {"keyboard, system and consumer control",
         kKeyboardSystemConsumer,
         true,
         {{0x01, 0x06, 9, 2, 0, {1}}, {0x01, 0x80, 2, 0, 0, {2}}, {0x0C, 0x01, 5, 0, 0, {4, 5}}}},
        {"nested collections count in their top-level one", kNestedMouse, false, {{0x01, 0x02, 4, 0, 0, {}}}},
        {"4-byte usage brings its own page",
         {0x05, 0x01, 0x0B, 0x01, 0x00, 0x0C, 0x00, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x02, 0x81, 0x00, 0xC0},
         false,
         {{0x0C, 0x01, 3, 0, 0, {}}}},
        {"short usage takes the page in force at the collection",
         {0x09, 0x80, 0x05, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x00, 0xC0},
         false,
         {{0x01, 0x80, 2, 0, 0, {}}}},
        {"last usage before the collection names it",
         {0x05, 0x01, 0x09, 0x06, 0x09, 0x80, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x00, 0xC0},
         false,
         {{0x01, 0x80, 2, 0, 0, {}}}},
        {"usage does not outlive its main item",
         Concat({App(0x01, 0x80, {0x75, 0x08, 0x95, 0x01, 0x81, 0x00}), {0xA1, 0x01, 0x81, 0x00, 0xC0}}),
         false,
         {{0x01, 0x80, 2, 0, 0, {}}, {0x01, 0x00, 2, 0, 0, {}}}},
        {"push and pop of the global state",
         kPushPop,
         true,
         {{0x0C, 0x01, 2, 0, 0, {1}}, {0x01, 0x80, 5, 0, 0, {2}}}},
        {"64-byte report",
         App(0x01, 0x80, {0x85, 0x01, 0x75, 0x08, 0x95, 0x40, 0x81, 0x02}),
         true,
         {{0x01, 0x80, 65, 0, 0, {1}}}},
        {"longest report allowed",
         App(0x01, 0x80, {0x75, 0x08, 0x96, 0xFE, 0xFF, 0x81, 0x00}),
         false,
         {{0x01, 0x80, 65535, 0, 0, {}}}},
        {"bits rounded up to whole bytes",
         App(0x01, 0x80, {0x75, 0x01, 0x95, 0x09, 0x81, 0x02}),
         false,
         {{0x01, 0x80, 3, 0, 0, {}}}},
        {"4-byte report size and count",
         App(0x01, 0x80, {0x77, 0x08, 0x00, 0x00, 0x00, 0x97, 0x02, 0x00, 0x00, 0x00, 0x81, 0x00}),
         false,
         {{0x01, 0x80, 3, 0, 0, {}}}},
        {"output and feature reports; only input ids listed",
         kVendorOutputFeature,
         true,
         {{0xFF00, 0x01, 4, 33, 64, {7}}}},
        {"long items skipped, data and all",
         Concat({{0xFE, 0x00, 0x10},
                 App(0x01, 0x80, {0xFE, 0x03, 0x10, 0xC0, 0xC0, 0xC0, 0x75, 0x08, 0x95, 0x01, 0x81, 0x00}),
                 {0xFE, 0x01, 0x20, 0xA1}}),
         false,
         {{0x01, 0x80, 2, 0, 0, {}}}},
        {"reserved and unknown items skipped, data and all",
         App(0x01, 0x80,
             {0x0C, 0x0D, 0xC0, 0xD1, 0xA1, 0xC5, 0xA1, 0xF9, 0xC0, 0x75, 0x08, 0x95, 0x01, 0x81, 0x00}),
         false,
         {{0x01, 0x80, 2, 0, 0, {}}}},
        {"data item outside any collection counts nowhere",
         Concat({{0x75, 0x08, 0x95, 0x04, 0x81, 0x00},
                 App(0x01, 0x80, {0x95, 0x01, 0x81, 0x00}),
                 {0x95, 0x08, 0x91, 0x00}}),
         false,
         {{0x01, 0x80, 2, 0, 0, {}}}},
        {"zero-bit item declares no report",
         App(0x01, 0x80,
             {0x85, 0x03, 0x75, 0x08, 0x95, 0x00, 0x81, 0x00, 0x75, 0x00, 0x95, 0x01, 0x91, 0x00}),
         true,
         {{0x01, 0x80, 0, 0, 0, {}}}},
        {"collection without a usage", {0x05, 0x0C, 0xA1, 0x01, 0xC0}, false, {{0x0C, 0x00, 0, 0, 0, {}}}},
        {"same id in two collections counted apart",
         Concat({App(0x01, 0x80, {0x85, 0x01, 0x75, 0x08, 0x95, 0x02, 0x81, 0x00}),
                 App(0x0C, 0x01, {0x85, 0x01, 0x95, 0x03, 0x81, 0x00})}),
         true,
         {{0x01, 0x80, 3, 0, 0, {1}}, {0x0C, 0x01, 4, 0, 0, {1}}}},
        {"reports of different ids are not summed",
         App(0x01, 0x80, {0x75, 0x08, 0x96, 0x00, 0x80, 0x85, 0x01, 0x81, 0x00, 0x85, 0x02, 0x81, 0x00}),
         true,
         {{0x01, 0x80, 32769, 0, 0, {1, 2}}}},
    };
    // Each case starts from Stale(), so a pass also proves the old collection and flag were
    // replaced.
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReportDescriptorInfo info = Stale();
        // ASSERT ends the whole test at the first descriptor that is refused, so later cases are
        // not reached until that one parses.
        ASSERT_TRUE(ParseReportDescriptor(c.descriptor.data(), c.descriptor.size(), info));
        ExpectInfo(info, c);
    }
}

// --- malformed descriptors -------------------------------------------------------------------------------

struct BadCase {
    const char* name;
    Bytes descriptor;
};

TEST(ReportDescriptorParse, RefusesMalformedDescriptors) {
    // An 8-bit by 1 input item, giving the report-id cases below a report for the bad id to attach
    // to.
    const Bytes kOneByte = {0x75, 0x08, 0x95, 0x01, 0x81, 0x00};
    // Every case must be refused and must clear the leftover result; the EXPECT in the loop lets
    // all of them be checked in one run.
    const std::vector<BadCase> cases = {
        {"empty", {}},
        {"cut one-byte item", {0x05}},
        {"cut two-byte item", Concat({kRemoteWithId, {0x06, 0x01}})},
        {"cut four-byte item", {0x0B, 0x01, 0x00, 0x0C}},
        {"long item prefix alone", Concat({kRemoteWithId, {0xFE}})},
        {"cut long item header", Concat({kRemoteWithId, {0xFE, 0x02}})},
        {"cut long item data", Concat({kRemoteWithId, {0xFE, 0x05, 0x10, 0x01, 0x02}})},
        {"End Collection without Collection", {0xC0}},
        {"one End Collection too many", Concat({kRemoteWithId, {0xC0}})},
        {"collection left open", Bytes(kRemoteWithId.begin(), kRemoteWithId.end() - 1)},
        {"nested collection left open", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0xA1, 0x00, 0xC0}},
        {"Pop without Push", Concat({{0xB4}, kRemoteWithId})},
        {"more Pops than Pushes", Concat({{0xA4, 0xB4, 0xB4}, kRemoteWithId})},
        {"report id 0", App(0x01, 0x80, Concat({{0x85, 0x00}, kOneByte}))},
        {"report id without data", App(0x01, 0x80, Concat({{0x84}, kOneByte}))},
        {"report id above 255", App(0x01, 0x80, Concat({{0x86, 0x00, 0x01}, kOneByte}))},
        {"report before the first report id", App(0x01, 0x80, Concat({kOneByte, {0x85, 0x01, 0x81, 0x00}}))},
        {"report id undone by Pop",
         App(0x01, 0x80, {0x75, 0x08, 0x95, 0x01, 0xA4, 0x85, 0x01, 0x81, 0x00, 0xB4, 0x81, 0x00})},
        {"input report too long", App(0x01, 0x80, {0x75, 0x08, 0x96, 0xFF, 0xFF, 0x81, 0x00})},
        {"feature report too long", App(0x01, 0x80, {0x75, 0x08, 0x96, 0xFF, 0xFF, 0xB1, 0x00})},
        {"report too long in sum", App(0x01, 0x80, {0x75, 0x08, 0x96, 0x00, 0x80, 0x81, 0x00, 0x81, 0x00})},
        {"largest size times largest count",
         App(0x01, 0x80, {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x00})},
        {"no collection", {0x05, 0x01, 0x09, 0x80, 0x75, 0x08, 0x95, 0x01, 0x81, 0x00}},
        {"only a long item", {0xFE, 0x00, 0x10}},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReportDescriptorInfo info = Stale();
        // The size passed is the vector's own, so refusal must come from the content and not from
        // a wrong length.
        EXPECT_FALSE(ParseReportDescriptor(c.descriptor.data(), c.descriptor.size(), info));
        ExpectEmpty(info);
    }
}

// The prefixes run from 0 to 22 bytes of the 23-byte remote descriptor. Even a cut that ends on an
// item boundary must be refused, because the Application collection is still open.
TEST(ReportDescriptorParse, RefusesEveryCutOfAWholeDescriptor) {
    // Each copy is exactly as long as the cut, so a read past it shows under the address sanitizer.
    for (std::size_t nSize = 0; nSize < kRemoteWithId.size(); ++nSize) {
        SCOPED_TRACE("first " + std::to_string(nSize) + " bytes");
        // Copying into a vector of exactly nSize bytes puts the end of the allocation right after
        // the last byte passed in.
        const Bytes cut(kRemoteWithId.begin(), kRemoteWithId.begin() + static_cast<std::ptrdiff_t>(nSize));
        ReportDescriptorInfo info;
        EXPECT_FALSE(ParseReportDescriptor(cut.data(), cut.size(), info));
        ExpectEmpty(info);
    }
}

// A null pointer with a nonzero size must be refused without reading, and must still clear the
// stale result.
TEST(ReportDescriptorParse, RefusesNoData) {
    ReportDescriptorInfo info = Stale();
    EXPECT_FALSE(ParseReportDescriptor(nullptr, kRemoteWithId.size(), info));
    ExpectEmpty(info);
}

// --- limits ------------------------------------------------------------------------------------------------

struct LimitCase {
    const char* name;
    Bytes descriptor;
    bool bAccepted;
};

// Each case holds one top-level collection, so an accepted parse gives exactly one and a refused
// one gives none.
TEST(ReportDescriptorParse, KeepsToItsLimits) {
    // 0x34 is a Physical Minimum without data: a one-byte item that changes nothing counted here.
    const auto padded = [](std::size_t nSize) {
        // kRemoteWithId is 23 bytes, so padded(4096) appends 4073 padding items and padded(4097)
        // appends 4074. The whole descriptor length, not the meaningful part, is what meets the
        // limit.
        return Concat({kRemoteWithId, Repeat(0x34, nSize - kRemoteWithId.size())});
    };
    // The accepted cases bracket each limit: 4096 bytes pass and 4097 fail, 32 nested Pushes pass
    // and 33 fail. Deep collection nesting is not limited at 1000 and still yields a single
    // top-level collection.
    const std::vector<LimitCase> cases = {
        {"4096 bytes", padded(4096), true},
        {"4097 bytes", padded(4097), false},
        {"32 Pushes deep", Concat({Repeat(0xA4, 32), kRemoteWithId, Repeat(0xB4, 32)}), true},
        {"33 Pushes deep", Concat({Repeat(0xA4, 33), kRemoteWithId, Repeat(0xB4, 33)}), false},
        {"collections nested 1000 deep", Concat({Repeat(0xA0, 1000), Repeat(0xC0, 1000)}), true},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReportDescriptorInfo info;
        // Comparing with bAccepted checks both directions, so a limit that moved either way by one
        // would fail here.
        EXPECT_EQ(ParseReportDescriptor(c.descriptor.data(), c.descriptor.size(), info), c.bAccepted);
        EXPECT_EQ(info.collections.size(), c.bAccepted ? 1u : 0u);
    }
}

}  // namespace
