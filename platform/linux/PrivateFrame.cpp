#include "platform/linux/PrivateFrame.h"

#include <sys/mman.h>

#include <new>
#include <utility>

#include "platform/linux/LinuxSurface.h"

namespace {

// Past this, rows or the whole size would not fit the int sizes Qt and the core use.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;
// The huge page size of the common 64-bit machines; elsewhere the advice is only a hint.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t WholeHugePages(std::size_t nBytes) { return (nBytes + kHugePage - 1) / kHugePage * kHugePage; }

// What a surface over a frame does when it is freed: lets go of its frame.
struct FrameRelease {
    std::shared_ptr<CPrivateFrame> pFrame;
    void operator()() { pFrame.reset(); }
};

}  // namespace

std::shared_ptr<CPrivateFrame> CPrivateFrame::New(int nWidth, int nHeight) {
    if (nWidth <= 0 || nHeight <= 0 || std::int64_t{nWidth} * nHeight > kMaxPixels) return nullptr;
    const std::size_t nBytes = static_cast<std::size_t>(nWidth) * static_cast<std::size_t>(nHeight) * 4;
    // Whole huge pages, and one more, so the pixels can start on a huge page boundary and the frame
    // covers whole huge pages: given back, none of them is split.
    const std::size_t nMapped = WholeHugePages(nBytes) + kHugePage;
    void* pMapping = mmap(nullptr, nMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pMapping == MAP_FAILED) return nullptr;
    const auto nAddress = reinterpret_cast<std::uintptr_t>(pMapping);
    auto* pBits = reinterpret_cast<std::uint8_t*>((nAddress + kHugePage - 1) & ~(kHugePage - 1));
    // Kernels without huge pages for us refuse the advice and fault in small pages.
    madvise(pBits, WholeHugePages(nBytes), MADV_HUGEPAGE);
    auto pFrame = std::shared_ptr<CPrivateFrame>(
        new (std::nothrow) CPrivateFrame(pMapping, nMapped, pBits, nWidth, nHeight));
    if (pFrame == nullptr) munmap(pMapping, nMapped);
    return pFrame;
}

CPrivateFrame::CPrivateFrame(void* pMapping, std::size_t nMapped, std::uint8_t* pBits, int nWidth,
                             int nHeight)
    : m_pMapping(pMapping), m_nMapped(nMapped), m_pBits(pBits), m_nWidth(nWidth), m_nHeight(nHeight) {}

CPrivateFrame::~CPrivateFrame() { munmap(m_pMapping, m_nMapped); }

void CPrivateFrame::GiveBack() const {
    const std::size_t nBytes = static_cast<std::size_t>(m_nWidth) * static_cast<std::size_t>(m_nHeight) * 4;
    madvise(m_pBits, WholeHugePages(nBytes), MADV_FREE);
}

LinuxSurface* NewPrivateFrameSurface(std::shared_ptr<CPrivateFrame> pFrame) {
    if (pFrame == nullptr) return nullptr;
    CPrivateFrame& frame = *pFrame;
    return NewSurfaceOver(frame.Bits(), frame.Width(), frame.Height(), frame.Stride(),
                          FrameRelease{std::move(pFrame)});
}

std::shared_ptr<CPrivateFrame> TakePrivateFrame(LinuxSurface& surface) {
    auto* pRelease = surface.release.target<FrameRelease>();
    return pRelease != nullptr ? std::move(pRelease->pFrame) : nullptr;
}
