#include "platform/linux/LinuxFont.h"

#include <QByteArray>
#include <QFontInfo>
#include <QFontMetrics>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Face names hold at most this many bytes before their terminating zero.
constexpr std::size_t kFaceNameBytes = sizeof(LogFont{}.lfFaceName) - 1;

// Beyond any screen the text is drawn on, and well inside the fixed-point range of Qt's font metrics:
// an absurd height from a settings file gives a huge font, not an overflow.
constexpr std::int32_t kMaxPixelSize = 16384;

// The weights a LogFont and a QFont share: both use the 1..1000 scale of font files.
constexpr std::int32_t kMinWeight = 1;
constexpr std::int32_t kMaxWeight = 1000;

// The character set a font made by the platform claims: any, since Qt picks glyphs by Unicode.
constexpr std::uint8_t kDefaultCharSet = 1;

// How many bytes of a UTF-8 string fit nMax bytes without splitting a character.
std::size_t Utf8PrefixLength(const char* pszText, std::size_t nLength, std::size_t nMax) {
    if (nLength <= nMax) return nLength;
    std::size_t n = nMax;
    // A continuation byte (10xxxxxx) right after the cut means the cut falls inside a character.
    while (n > 0 && (static_cast<unsigned char>(pszText[n]) & 0xC0u) == 0x80u) --n;
    return n;
}

QString FaceNameOf(const LogFont& lf) {
    // The array may lack its terminating zero: read no further than the array, keep no more than a
    // face name holds.
    const std::size_t nLength = strnlen(lf.lfFaceName, sizeof(lf.lfFaceName));
    const std::size_t nKeep = Utf8PrefixLength(lf.lfFaceName, nLength, kFaceNameBytes);
    return QString::fromUtf8(lf.lfFaceName, static_cast<qsizetype>(nKeep));
}

void SetFaceName(LogFont& lf, const QString& family) {
    const QByteArray utf8 = family.toUtf8();
    const std::size_t nKeep =
        Utf8PrefixLength(utf8.constData(), static_cast<std::size_t>(utf8.size()), kFaceNameBytes);
    std::memset(lf.lfFaceName, 0, sizeof(lf.lfFaceName));
    std::memcpy(lf.lfFaceName, utf8.constData(), nKeep);
}

std::int32_t ClampPixelSize(std::int64_t nPixels) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(nPixels, 1, kMaxPixelSize));
}

int CellHeightAt(QFont font, int nPixelSize) {
    font.setPixelSize(nPixelSize);
    const QFontMetrics metrics(font);
    return metrics.ascent() + metrics.descent();
}

// The pixel size whose cell (ascent plus descent) comes closest to nCell. Fonts scale their cell with
// their size, so one measurement gives the ratio; the neighbours then absorb the rounding of hinted
// metrics. On a tie the smaller size wins, so the text never grows past the cell asked for.
int PixelSizeForCellHeight(const QFont& font, std::int32_t nCell) {
    const int nProbe = CellHeightAt(font, nCell);
    if (nProbe <= 0) return nCell;
    const int nGuess = ClampPixelSize(std::llround(static_cast<double>(nCell) * nCell / nProbe));
    int nBest = nGuess;
    int nBestError = std::abs(CellHeightAt(font, nGuess) - nCell);
    for (const int nCandidate : {nGuess - 1, nGuess + 1}) {
        if (nCandidate < 1 || nCandidate > kMaxPixelSize) continue;
        const int nError = std::abs(CellHeightAt(font, nCandidate) - nCell);
        if (nError < nBestError || (nError == nBestError && nCandidate < nBest)) {
            nBest = nCandidate;
            nBestError = nError;
        }
    }
    return nBest;
}

QFont::Weight QtWeight(std::int32_t lfWeight) {
    // 0 asks for the normal weight; anything outside the scale is taken as its nearest end, or as
    // normal when it is not a weight at all.
    if (lfWeight <= 0) return QFont::Normal;
    return static_cast<QFont::Weight>(std::clamp(lfWeight, kMinWeight, kMaxWeight));
}

// The character height, in pixels, a font is drawn with; a size given in points is resolved for the
// screen the way Qt resolves it when it draws.
int CharacterHeightOf(const QFont& font) {
    if (font.pixelSize() > 0) return font.pixelSize();
    return QFontInfo(font).pixelSize();
}

}  // namespace

QFont QFontFromLogFont(const LogFont& lf) {
    QFont font;  // the application's default font: what a member left at 0 asks for
    const QString face = FaceNameOf(lf);
    if (!face.isEmpty()) font.setFamily(face);
    font.setWeight(QtWeight(lf.lfWeight));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    if (lf.lfHeight < 0) {
        font.setPixelSize(ClampPixelSize(-std::int64_t{lf.lfHeight}));
    } else if (lf.lfHeight > 0) {
        // Measured with the face, weight and style already set: they change the cell.
        font.setPixelSize(PixelSizeForCellHeight(font, std::min(lf.lfHeight, kMaxPixelSize)));
    }
    return font;
}

LogFont LogFontFromQFont(const QFont& font, const LogFont& base) {
    LogFont lf = base;
    lf.lfHeight = -CharacterHeightOf(font);
    lf.lfWeight = font.weight();
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    SetFaceName(lf, font.family());
    return lf;
}

QFont ChooserFontFromLogFont(const LogFont& lf) {
    QFont font = QFontFromLogFont(lf);
    const QFontInfo drawn(font);
    font.setFamily(drawn.family());
    font.setStyleName(drawn.styleName());
    return font;
}

LogFont LogFontAfterChooser(const LogFont& lf, const QFont& shown, const QFont& chosen) {
    const LogFont fromChosen = LogFontFromQFont(chosen, lf);
    LogFont out = lf;
    if (chosen.family() != shown.family()) SetFaceName(out, chosen.family());
    if (chosen.styleName() != shown.styleName() || chosen.weight() != shown.weight() ||
        chosen.italic() != shown.italic()) {
        out.lfWeight = fromChosen.lfWeight;
        out.lfItalic = fromChosen.lfItalic;
    }
    if (chosen.pointSizeF() != shown.pointSizeF() || chosen.pixelSize() != shown.pixelSize())
        out.lfHeight = fromChosen.lfHeight;
    if (chosen.underline() != shown.underline()) out.lfUnderline = fromChosen.lfUnderline;
    if (chosen.strikeOut() != shown.strikeOut()) out.lfStrikeOut = fromChosen.lfStrikeOut;
    return out;
}

LogFont DefaultLogFont() {
    const QFont font;
    LogFont base;
    base.lfCharSet = kDefaultCharSet;
    LogFont lf = LogFontFromQFont(font, base);
    // Name the face Qt actually draws with rather than an alias such as "Sans Serif", so a font
    // chooser opened on the default shows the real face.
    SetFaceName(lf, QFontInfo(font).family());
    return lf;
}
