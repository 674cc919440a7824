#include "gfx/WideInt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

#include "gfx/Line.h"
#include "tests/GuardedSurface.h"

namespace {

using gfx::UWideInt;
using gfx::WideInt;

constexpr std::uint64_t kOnes = ~std::uint64_t{0};
constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

// A value as its high and low words, printed in hex.
struct Words {
    std::uint64_t nHigh, nLow;
    friend bool operator==(const Words&, const Words&) = default;
};

// Tells gtest how to show Words.
void PrintTo(const Words& w, std::ostream* os) {
    *os << std::hex << "0x" << w.nHigh << "'" << w.nLow << std::dec;
}

template <bool bSigned>
Words WordsOf(gfx::BasicWideInt<bSigned> v) {
    return {v.High(), v.Low()};
}

// Results that hold on any compiler: the only check where there is no native type to compare with.
TEST(WideInt, GivesKnownResults) {
    const WideInt kLeast = WideInt::FromWords(kTopBit, 0), kMost = WideInt::FromWords(kTopBit - 1, kOnes);
    const UWideInt kAll = UWideInt::FromWords(kOnes, kOnes), kWord = UWideInt::FromWords(1, 0);
    struct Case {
        const char* szWhat;
        Words got, expected;
    };
    const Case kCases[] = {
        {"(2^64 - 1)^2", WordsOf(UWideInt{kOnes} * kOnes), {kOnes - 1, 1}},
        {"2^64 * 2^63", WordsOf(kWord * kTopBit), {kTopBit, 0}},
        {"INT64_MIN * -1", WordsOf(WideInt{INT64_MIN} * -1), {0, kTopBit}},
        {"(-1) * (-1)", WordsOf(WideInt{-1} * WideInt{-1}), {0, 1}},
        {"max + 1 wraps", WordsOf(kMost + 1), {kTopBit, 0}},
        {"0 - 1 unsigned wraps", WordsOf(UWideInt{0} - 1), {kOnes, kOnes}},
        {"carry into the high word", WordsOf(UWideInt{kOnes} + 1), {1, 0}},
        {"-least wraps to least", WordsOf(-kLeast), {kTopBit, 0}},
        {"--0",
         WordsOf([] {
             WideInt z = 0;
             return --z;
         }()),
         {kOnes, kOnes}},
        {"-7 / 2", WordsOf(WideInt{-7} / 2), WordsOf(WideInt{-3})},
        {"7 / -2", WordsOf(WideInt{7} / -2), WordsOf(WideInt{-3})},
        {"-7 / -2", WordsOf(WideInt{-7} / -2), {0, 3}},
        {"least / 3", WordsOf(kLeast / 3), {0xD555555555555555u, 0x5555555555555556u}},
        {"all ones / 3", WordsOf(kAll / 3), {0x5555555555555555u, 0x5555555555555555u}},
        {"all ones / (2^64 + 1)", WordsOf(kAll / (kWord + 1)), {0, kOnes}},
        {"2^127 / (2^127 - 1)", WordsOf(UWideInt{kLeast} / UWideInt{kMost}), {0, 1}},
        {"1 << 127", WordsOf(UWideInt{1} << 127), {kTopBit, 0}},
        {"2^63 << 1", WordsOf(UWideInt{kTopBit} << 1), {1, 0}},
        {"least >> 127", WordsOf(kLeast >> 127), {kOnes, kOnes}},
        {"2^127 >> 127 unsigned", WordsOf(UWideInt{kLeast} >> 127), {0, 1}},
        {"-2^64 >> 1", WordsOf(WideInt::FromWords(kOnes, 0) >> 1), {kOnes, kTopBit}},
    };
    for (const Case& c : kCases) EXPECT_EQ(c.got, c.expected) << c.szWhat;

    EXPECT_LT(kLeast, kMost);
    EXPECT_LT(WideInt{-1}, 0);
    EXPECT_GT(kAll, 0u);
    EXPECT_LT(UWideInt::FromWords(1, 0), UWideInt::FromWords(1, 1));
    EXPECT_EQ(static_cast<std::int32_t>(WideInt{-5}), -5);
    EXPECT_EQ(static_cast<std::uint32_t>(UWideInt::FromWords(7, 0x1234567890u)), 0x34567890u);
    // Ties go to the even neighbour; anything above a tie goes up.
    EXPECT_EQ(static_cast<double>(UWideInt::FromWords(1, 1u << 11)), std::ldexp(1.0, 64));
    EXPECT_EQ(static_cast<double>(UWideInt::FromWords(1, (1u << 11) + 1)), std::ldexp(1.0, 64) + 4096);
    EXPECT_EQ(static_cast<double>(kAll), std::ldexp(1.0, 128));
    EXPECT_EQ(static_cast<double>(kLeast), -std::ldexp(1.0, 127));
    EXPECT_EQ(WordsOf(UWideInt(std::ldexp(0x1.23456789ABCDEp0, 126))), Words({0x48D159E26AF37800u, 0}));
    EXPECT_EQ(WordsOf(WideInt(-2.75)), WordsOf(WideInt{-2}));
}

#if defined(__SIZEOF_INT128__)

__extension__ typedef __int128 Native;
__extension__ typedef unsigned __int128 UNative;

// Where the compiler has the native type, the rasterizer keeps it.
static_assert(std::is_same_v<gfx::Int128, Native> && std::is_same_v<gfx::UInt128, UNative>);

template <bool bSigned>
using Portable = gfx::BasicWideInt<bSigned>;
template <bool bSigned>
using NativeOf = std::conditional_t<bSigned, Native, UNative>;

UNative ToNative(Words w) { return (UNative{w.nHigh} << 64) | w.nLow; }
Words WordsOf(UNative v) { return {static_cast<std::uint64_t>(v >> 64), static_cast<std::uint64_t>(v)}; }
Words WordsOf(Native v) { return WordsOf(static_cast<UNative>(v)); }

// Values where carries, borrows, signs and roundings change: word and half-word edges, the INT64 and
// int128 extremes, and doubles' ties.
std::vector<Words> EdgeValues() {
    std::vector<Words> v;
    for (std::uint64_t nHigh : {std::uint64_t{0}, std::uint64_t{1}, kTopBit - 1, kTopBit, kOnes}) {
        for (std::uint64_t nLow : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{3},
                                   std::uint64_t{0xFFFFFFFF}, std::uint64_t{0x100000000}, kTopBit - 1,
                                   kTopBit, kTopBit + 1, kOnes - 1, kOnes}) {
            v.push_back({nHigh, nLow});
        }
    }
    for (Words w : {Words{kOnes, kTopBit}, Words{0x4000000000000000u, 0}, Words{0, 0x20000000000000u + 1},
                    Words{1, 1u << 11}, Words{1, (1u << 11) + 1}, Words{1, 3u << 11},
                    Words{kTopBit | 1u << 10, 0}, Words{kTopBit | 1u << 10, 1},
                    Words{0x123456789ABCDEFu, 0xFEDCBA9876543210u}, Words{7, 0x1234567890u}})
        v.push_back(w);
    return v;
}

// Values of every size: random words moved down by a random amount.
std::vector<Words> RandomValues(std::size_t n) {
    std::mt19937_64 rng(20240611);
    std::vector<Words> v;
    while (v.size() < n) {
        const UNative x = ToNative({rng(), rng()}) >> (rng() % 128);
        v.push_back(WordsOf(rng() % 2 == 0 ? x : -x));
    }
    return v;
}

// Pairs of every edge value with every other, then of random values.
std::vector<std::pair<Words, Words>> OperandPairs() {
    std::vector<std::pair<Words, Words>> v;
    const std::vector<Words> edges = EdgeValues();
    for (Words a : edges)
        for (Words b : edges) v.push_back({a, b});
    const std::vector<Words> random = RandomValues(4000);
    for (std::size_t i = 0; i + 1 < random.size(); ++i) v.push_back({random[i], random[i + 1]});
    return v;
}

// The edge values and the random ones, each once.
std::vector<Words> Operands() {
    std::vector<Words> v = EdgeValues();
    for (Words w : RandomValues(4000)) v.push_back(w);
    return v;
}

// Addition, subtraction, multiplication and negation wrap the same bits for both forms; a signed native
// type may not overflow, so the unsigned one gives the bits.
template <bool bSigned>
void ExpectArithmeticAsNative(Words a, Words b) {
    const auto x = Portable<bSigned>::FromWords(a.nHigh, a.nLow),
               y = Portable<bSigned>::FromWords(b.nHigh, b.nLow);
    const UNative nx = ToNative(a), ny = ToNative(b);
    SCOPED_TRACE(testing::Message() << (bSigned ? "signed " : "unsigned ") << testing::PrintToString(a)
                                    << ", " << testing::PrintToString(b));
    EXPECT_EQ(WordsOf(x + y), WordsOf(nx + ny));
    EXPECT_EQ(WordsOf(x - y), WordsOf(nx - ny));
    EXPECT_EQ(WordsOf(x * y), WordsOf(nx * ny));
    EXPECT_EQ(WordsOf(-x), WordsOf(-nx));
    auto z = x;
    EXPECT_EQ(WordsOf(--z), WordsOf(nx - 1));
    EXPECT_EQ(WordsOf(z), WordsOf(nx - 1));

    // Truncates towards zero; skips what is undefined natively.
    const auto nnx = static_cast<NativeOf<bSigned>>(nx), nny = static_cast<NativeOf<bSigned>>(ny);
    const bool bOverflows = bSigned && ny == ~UNative{0} && nx == UNative{1} << 127;
    if (nny != 0 && !bOverflows) {
        EXPECT_EQ(WordsOf(x / y), WordsOf(nnx / nny));
    }

    EXPECT_EQ(x == y, nnx == nny);
    EXPECT_EQ(x != y, nnx != nny);
    EXPECT_EQ(x < y, nnx < nny);
    EXPECT_EQ(x <= y, nnx <= nny);
    EXPECT_EQ(x > y, nnx > nny);
    EXPECT_EQ(x >= y, nnx >= nny);
}

TEST(WideInt, ArithmeticAndComparisonMatchTheNativeType) {
    for (const auto& [a, b] : OperandPairs()) {
        ExpectArithmeticAsNative<true>(a, b);
        ExpectArithmeticAsNative<false>(a, b);
        if (HasFailure()) return;  // the first mismatch says enough
    }
}

template <bool bSigned>
void ExpectShiftsAsNative(Words a) {
    const auto x = Portable<bSigned>::FromWords(a.nHigh, a.nLow);
    const auto nx = static_cast<NativeOf<bSigned>>(ToNative(a));
    SCOPED_TRACE(testing::Message() << (bSigned ? "signed " : "unsigned ") << testing::PrintToString(a));
    for (int n = 0; n < 128; ++n) {
        EXPECT_EQ(WordsOf(x << n), WordsOf(static_cast<UNative>(nx) << n)) << "by " << n;
        EXPECT_EQ(WordsOf(x >> n), WordsOf(nx >> n)) << "by " << n;
    }
}

TEST(WideInt, ShiftsMatchTheNativeType) {
    for (Words a : Operands()) {
        ExpectShiftsAsNative<true>(a);
        ExpectShiftsAsNative<false>(a);
        if (HasFailure()) return;
    }
}

template <bool bSigned>
void ExpectConversionsAsNative(Words a) {
    SCOPED_TRACE(testing::Message() << (bSigned ? "signed " : "unsigned ") << testing::PrintToString(a));
    const auto x = Portable<bSigned>::FromWords(a.nHigh, a.nLow);
    const auto nx = static_cast<NativeOf<bSigned>>(ToNative(a));
    EXPECT_EQ(static_cast<std::int32_t>(x), static_cast<std::int32_t>(nx));
    EXPECT_EQ(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(nx));
    EXPECT_EQ(static_cast<std::int64_t>(x), static_cast<std::int64_t>(nx));
    EXPECT_EQ(static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(nx));
    EXPECT_EQ(static_cast<bool>(x), static_cast<bool>(nx));
    EXPECT_EQ(WordsOf(Portable<!bSigned>(x)), a);

    // From the native types' own narrower values, sign-extended or not.
    EXPECT_EQ(WordsOf(Portable<bSigned>(static_cast<std::int64_t>(nx))),
              WordsOf(static_cast<NativeOf<bSigned>>(static_cast<std::int64_t>(nx))));
    EXPECT_EQ(WordsOf(Portable<bSigned>(static_cast<std::uint64_t>(nx))),
              WordsOf(static_cast<NativeOf<bSigned>>(static_cast<std::uint64_t>(nx))));
    EXPECT_EQ(WordsOf(Portable<bSigned>(static_cast<std::int32_t>(nx))),
              WordsOf(static_cast<NativeOf<bSigned>>(static_cast<std::int32_t>(nx))));

    const double d = static_cast<double>(nx);
    EXPECT_EQ(static_cast<double>(x), d);
    // Back from the double, and from a fraction of it, wherever the value fits.
    const double kLimit = std::ldexp(1.0, bSigned ? 127 : 128);
    for (double e : {d, d * 0.7, d / 3, d / 1e20}) {
        if (std::fabs(e) >= kLimit || (!bSigned && e < 0)) continue;
        EXPECT_EQ(WordsOf(Portable<bSigned>(e)), WordsOf(static_cast<NativeOf<bSigned>>(e))) << e;
    }
}

TEST(WideInt, ConversionsMatchTheNativeType) {
    for (Words a : Operands()) {
        ExpectConversionsAsNative<true>(a);
        ExpectConversionsAsNative<false>(a);
        if (HasFailure()) return;
    }
}

#endif  // defined(__SIZEOF_INT128__)

constexpr gfx::Pixel kInk = 0x00C0FFEEu;

// Draws one segment both ways on fresh surfaces; true when it inks some pixels but not all.
bool ExpectSameStroke(gfx::Point p0, gfx::Point p1, std::int32_t nWidth) {
    SCOPED_TRACE(testing::Message() << p0.x << "," << p0.y << " to " << p1.x << "," << p1.y << ", width "
                                    << nWidth);
    Guarded native(22, 15, Layout::TopDown), portable(22, 15, Layout::BottomUp);
    const Picture before = native.Screen();
    gfx::DrawWideLine(native.View(), p0, p1, nWidth, kInk);
    gfx::detail::DrawWideLineInWideInt(portable.View(), p0, p1, nWidth, kInk);
    EXPECT_TRUE(SamePicture(portable.Screen(), native.Screen()));
    EXPECT_EQ(portable.GuardsBroken(), 0);
    const std::int32_t nChanged = CountChanged(before, native.Screen());
    return nChanged > 0 && nChanged < 22 * 15;
}

// The rasterizer draws the same pixels in the portable type as in the native one (or, for short
// segments, in 64 bits): strokes whose exact values need all 128 bits, whose square root takes the
// Newton step, whose band edge runs through a pixel centre, and random long ones across the surface.
TEST(WideInt, DrawsStrokesAsTheNativeTypeDoes) {
    struct StrokeCase {
        gfx::Point p0, p1;
        std::int32_t nWidth;
    };
    const StrokeCase kStrokes[] = {
        {{kMin, kMin}, {kMax, kMax}, 1},
        {{kMin, kMin}, {kMax, kMax}, kMax},
        {{kMin, kMax}, {kMax, kMin}, 2},
        {{3, kMin}, {4, kMax}, 1},
        {{kMin, 0}, {kMax, 17}, 18},
        {{kMin, 5}, {kMax, 5}, 8},
        {{9, kMax}, {9, -(1 << 30)}, 6},
        {{3 - (1 << 30), kMin + 1}, {4 - (1 << 30), kMax}, kMax},
        {{-(1 << 30) + 10, 7}, {-(1 << 30) + 10, 7}, kMax},
        {{20 - (1 << 23), 7}, {20 - (1 << 23), 7}, 1 << 24},
        {{-(1 << 22), -(1 << 22) - 2965830}, {1 << 22, (1 << 22) - 2965830}, 1 << 22},
        {{2, 3}, {19, 10}, 5},
        {{20, 1}, {2, 10}, 13},
    };
    for (const StrokeCase& s : kStrokes) ExpectSameStroke(s.p0, s.p1, s.nWidth);

    // Long random segments whose band edge passes near the surface, at widths up to 2^30.
    std::mt19937 rng(7);
    auto Random = [&rng](std::int32_t nLow, std::int32_t nHigh) {
        return std::uniform_int_distribution<std::int32_t>(nLow, nHigh)(rng);
    };
    std::int32_t nPartial = 0;
    constexpr std::int32_t kRandomStrokes = 400;
    for (std::int32_t i = 0; i < kRandomStrokes; ++i) {
        const std::int32_t nReachBits = Random(23, 29);
        const std::int32_t nReach = 1 << nReachBits;
        const gfx::Point v{Random(-nReach, nReach), Random(-nReach, nReach)};
        const std::int32_t nWidthBits = Random(0, nReachBits + 1);
        const std::int32_t nWidth = (1 << nWidthBits) + Random(0, 9);
        // The centre line moved across by half the width, give or take, so that an edge of the band
        // runs through or near the surface.
        const std::int32_t nSlack = Random(-20, 20);
        const double dScale = (nWidth / 2.0 + nSlack) / std::max(1.0, std::hypot(v.x, v.y));
        const gfx::Point c{Random(0, 21) + static_cast<std::int32_t>(std::lround(-v.y * dScale)),
                           Random(0, 14) + static_cast<std::int32_t>(std::lround(v.x * dScale))};
        nPartial += ExpectSameStroke({c.x + v.x, c.y + v.y}, {c.x - v.x, c.y - v.y}, nWidth);
        if (HasFailure()) return;
    }
    EXPECT_GE(nPartial, kRandomStrokes / 2);  // edges cross the surface: not just full or empty pictures
}

}  // namespace
