#pragma once
// 128-bit integers for the exact arithmetic of the wide-line rasterizer. Where the compiler has a native
// 128-bit type, Int128 and UInt128 are that type; where it has none (32-bit targets, MSVC), they are
// WideInt and UWideInt: two 64-bit words that give the same results, wrap-around included. Both forms
// hold the value in two's complement, so addition, subtraction, multiplication and the left shift are
// the same for both; the sign only matters to comparison, division, the right shift and conversion.
//
// Only what the rasterizer needs is here: construction from integers and doubles, + - * / and unary
// minus, comparison, shifts, prefix decrement, and explicit conversion to narrower integers, to double
// and between the signed and unsigned forms. Mixing the two forms in one operation does not compile,
// where the native types would quietly convert to unsigned.

#include <bit>
#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>
#include <type_traits>

namespace gfx {

template <bool bSigned>
class BasicWideInt {
public:
    constexpr BasicWideInt() = default;

    // Implicit, as between native integers, so that 4 * k and n <= 0 read as they would with one.
    template <std::integral T>
    constexpr BasicWideInt(T v) : m_nHigh(SignWord(v)), m_nLow(static_cast<std::uint64_t>(v)) {}

    // Truncates towards zero; the value must fit, as with a native conversion.
    explicit BasicWideInt(double v) {
        constexpr double kWord = 18446744073709551616.0;  // 2^64
        // A double has at most 53 significant bits, so the split below is exact.
        const double d = std::trunc(std::fabs(v));
        const double dHigh = std::trunc(d / kWord);
        m_nHigh = static_cast<std::uint64_t>(dHigh);
        m_nLow = static_cast<std::uint64_t>(d - dHigh * kWord);
        if (v < 0) *this = -*this;
    }

    // The same bits read with the other signedness, as a native conversion does.
    template <bool bOther>
    requires(bOther != bSigned) explicit constexpr BasicWideInt(BasicWideInt<bOther> v)
        : m_nHigh(v.High()), m_nLow(v.Low()) {}

    static constexpr BasicWideInt FromWords(std::uint64_t nHigh, std::uint64_t nLow) {
        BasicWideInt v;
        v.m_nHigh = nHigh;
        v.m_nLow = nLow;
        return v;
    }

    constexpr std::uint64_t High() const { return m_nHigh; }
    constexpr std::uint64_t Low() const { return m_nLow; }

    // The low bits, as a native narrowing conversion keeps them.
    template <std::integral T>
    explicit constexpr operator T() const {
        if constexpr (std::is_same_v<T, bool>) {
            return (m_nHigh | m_nLow) != 0;
        } else {
            return static_cast<T>(m_nLow);
        }
    }

    // Rounded to nearest, ties to even, as a native conversion is.
    explicit operator double() const {
        if (IsNegative()) return -ToDouble(Unsigned(-*this));
        return ToDouble(Unsigned(*this));
    }

    friend constexpr BasicWideInt operator+(BasicWideInt a, BasicWideInt b) {
        const std::uint64_t nLow = a.m_nLow + b.m_nLow;
        return FromWords(a.m_nHigh + b.m_nHigh + (nLow < a.m_nLow), nLow);
    }
    friend constexpr BasicWideInt operator-(BasicWideInt a, BasicWideInt b) {
        return FromWords(a.m_nHigh - b.m_nHigh - (a.m_nLow < b.m_nLow), a.m_nLow - b.m_nLow);
    }
    friend constexpr BasicWideInt operator-(BasicWideInt a) { return BasicWideInt{} - a; }
    friend constexpr BasicWideInt operator*(BasicWideInt a, BasicWideInt b) {
        // The cross products only reach the high word; what they carry beyond it falls off the top.
        BasicWideInt p = MultiplyWords(a.m_nLow, b.m_nLow);
        p.m_nHigh += a.m_nHigh * b.m_nLow + a.m_nLow * b.m_nHigh;
        return p;
    }
    // Truncates towards zero. As with a native type, d must not be 0, nor -1 with n the least value.
    friend constexpr BasicWideInt operator/(BasicWideInt n, BasicWideInt d) {
        if constexpr (bSigned) {
            const auto q = BasicWideInt(Divide(Magnitude(n), Magnitude(d)));
            return n.IsNegative() != d.IsNegative() ? -q : q;
        } else {
            return Divide(n, d);
        }
    }
    friend constexpr BasicWideInt& operator--(BasicWideInt& a) { return a = a - 1; }

    // n from 0 to 127, as with a native type.
    friend constexpr BasicWideInt operator<<(BasicWideInt a, int n) {
        if (n == 0) return a;
        if (n >= 64) return FromWords(a.m_nLow << (n - 64), 0);
        return FromWords((a.m_nHigh << n) | (a.m_nLow >> (64 - n)), a.m_nLow << n);
    }
    // The signed form shifts its sign in, as GCC and Clang do natively.
    friend constexpr BasicWideInt operator>>(BasicWideInt a, int n) {
        if (n == 0) return a;
        const std::uint64_t nFill = a.IsNegative() ? ~std::uint64_t{0} : 0;
        if (n >= 64) return FromWords(nFill, ShiftHighDown(a.m_nHigh, n - 64));
        return FromWords(ShiftHighDown(a.m_nHigh, n), (a.m_nLow >> n) | (a.m_nHigh << (64 - n)));
    }

    friend constexpr bool operator==(BasicWideInt a, BasicWideInt b) {
        return a.m_nHigh == b.m_nHigh && a.m_nLow == b.m_nLow;
    }
    friend constexpr std::strong_ordering operator<=>(BasicWideInt a, BasicWideInt b) {
        if (a.m_nHigh == b.m_nHigh) return a.m_nLow <=> b.m_nLow;
        if constexpr (bSigned) {
            return static_cast<std::int64_t>(a.m_nHigh) <=> static_cast<std::int64_t>(b.m_nHigh);
        } else {
            return a.m_nHigh <=> b.m_nHigh;
        }
    }

private:
    template <bool>
    friend class BasicWideInt;
    using Unsigned = BasicWideInt<false>;

    template <std::integral T>
    static constexpr std::uint64_t SignWord(T v) {
        if constexpr (std::is_signed_v<T>) {
            return v < 0 ? ~std::uint64_t{0} : 0;
        } else {
            return 0;
        }
    }

    constexpr bool IsNegative() const { return bSigned && (m_nHigh >> 63) != 0; }

    static constexpr Unsigned Magnitude(BasicWideInt v) { return Unsigned(v.IsNegative() ? -v : v); }

    // The high word moved down by n (0 to 63); the signed form fills in its sign.
    static constexpr std::uint64_t ShiftHighDown(std::uint64_t nHigh, int n) {
        if constexpr (bSigned) {
            return static_cast<std::uint64_t>(static_cast<std::int64_t>(nHigh) >> n);
        } else {
            return nHigh >> n;
        }
    }

    // The full product of two words, from the four products of their 32-bit halves.
    static constexpr BasicWideInt MultiplyWords(std::uint64_t a, std::uint64_t b) {
        constexpr std::uint64_t kHalf = 0xFFFFFFFFu;
        const std::uint64_t nLowLow = (a & kHalf) * (b & kHalf), nHighLow = (a >> 32) * (b & kHalf);
        const std::uint64_t nLowHigh = (a & kHalf) * (b >> 32), nHighHigh = (a >> 32) * (b >> 32);
        // Three terms below 2^32 each: no overflow.
        const std::uint64_t nMiddle = (nLowLow >> 32) + (nHighLow & kHalf) + (nLowHigh & kHalf);
        return FromWords(nHighHigh + (nHighLow >> 32) + (nLowHigh >> 32) + (nMiddle >> 32),
                         (nMiddle << 32) | (nLowLow & kHalf));
    }

    // Bit i (0 to 127) of v.
    static constexpr std::uint64_t Bit(Unsigned v, int i) {
        return (i >= 64 ? v.m_nHigh >> (i - 64) : v.m_nLow >> i) & 1;
    }

    // Long division of magnitudes, one quotient bit per dividend bit from its top bit down. Only huge
    // strokes come here, so its speed hardly matters; values that fit one word take the word's division.
    static constexpr Unsigned Divide(Unsigned n, Unsigned d) {
        if (n.m_nHigh == 0 && d.m_nHigh == 0) return n.m_nLow / d.m_nLow;
        if (d > n) return 0;
        Unsigned q, r;
        for (int i = 127 - std::countl_zero(n.m_nHigh); i >= 0; --i) {
            // r is the remainder of n >> (i + 1), below 2^127, so doubling it cannot overflow.
            r = (r << 1) + Bit(n, i);
            if (r >= d) {
                r = r - d;
                q = q + (Unsigned{1} << i);
            }
        }
        return q;
    }

    // The nearest double: the top 64 bits, with a 1 folded into the lowest of them if any bit below is
    // set, so that the word's own conversion tells a tie from a value just above it, then scaled.
    static double ToDouble(Unsigned v) {
        if (v.m_nHigh == 0) return static_cast<double>(v.m_nLow);
        const int nShift = 64 - std::countl_zero(v.m_nHigh);  // 1 to 64
        const bool bSticky = (v << (128 - nShift)) != 0;
        return std::ldexp(static_cast<double>((v >> nShift).m_nLow | bSticky), nShift);
    }

    std::uint64_t m_nHigh = 0;
    std::uint64_t m_nLow = 0;
};

using WideInt = BasicWideInt<true>;
using UWideInt = BasicWideInt<false>;

#if defined(__SIZEOF_INT128__)
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;
#else
using Int128 = WideInt;
using UInt128 = UWideInt;
#endif

}  // namespace gfx
