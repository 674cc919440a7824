#include "platform/linux/QtText.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <new>

#include "platform/linux/LinuxFont.h"
#include "platform/linux/LinuxSurface.h"

namespace {

// Qt places glyphs in fixed point, exact to about 2^25 pixels: text that starts further than this left
// of or above the surface is not drawn rather than drawn at a wrapped-around place.
constexpr std::int32_t kFarOff = std::int32_t{1} << 24;

QColor ColorOf(gfx::ColorRef cr) { return QColor(gfx::RedOf(cr), gfx::GreenOf(cr), gfx::BlueOf(cr)); }

// The part of rc that lies on a surface of the given size; empty when none does. Computed in 64 bits:
// a rectangle far off the screen must not wrap around onto it.
QRect ClipToSurface(const EffectRect& rc, std::int32_t nWidth, std::int32_t nHeight) {
    const std::int64_t l = std::max<std::int64_t>(rc.left, 0);
    const std::int64_t t = std::max<std::int64_t>(rc.top, 0);
    const std::int64_t r = std::min<std::int64_t>(std::int64_t{rc.left} + rc.width, nWidth);
    const std::int64_t b = std::min<std::int64_t>(std::int64_t{rc.top} + rc.height, nHeight);
    if (r <= l || b <= t) return QRect();
    return QRect(static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l), static_cast<int>(b - t));
}

// The text as it is drawn: cut to the clip rectangle's width with an ellipsis when asked and needed.
QString LineToDraw(const QString& text, const QFontMetrics& metrics, const EffectRect& rcClip,
                   bool bEndEllipsis) {
    if (!bEndEllipsis || metrics.horizontalAdvance(text) <= rcClip.width) return text;
    return metrics.elidedText(text, Qt::ElideRight, rcClip.width);
}

}  // namespace

FontHandle CQtTextService::CreateFontFromLogFont(const LogFont& lf) {
    auto* p = new (std::nothrow) LinuxFont{lf, QFontFromLogFont(lf)};
    return ToFontHandle(p);
}

bool CQtTextService::ReadLogFont(FontHandle hFont, LogFont& lf) {
    const LinuxFont* p = FromFontHandle(hFont);
    if (p == nullptr) return false;
    lf = p->lf;
    return true;
}

bool CQtTextService::DeleteFontHandle(FontHandle hFont) {
    LinuxFont* p = FromFontHandle(hFont);
    if (p == nullptr) return false;
    delete p;
    return true;
}

const QFont& CQtTextService::FontOf(FontHandle hFont) {
    if (const LinuxFont* p = FromFontHandle(hFont)) return p->font;
    if (!m_defaultFont) m_defaultFont = QFontFromLogFont(DefaultLogFont());
    return *m_defaultFont;
}

void CQtTextService::DrawTextInto(DrawContextHandle, SurfaceHandle hSurface, const char* pszText,
                                  const EffectRect& rcClip, const TextStyle& style) {
    LinuxSurface* pSurface = FromSurfaceHandle(hSurface);
    if (pSurface == nullptr || pszText == nullptr || pSurface->image.isNull()) return;
    const QRect clip = ClipToSurface(rcClip, pSurface->image.width(), pSurface->image.height());
    if (clip.isEmpty() || rcClip.left < -kFarOff || rcClip.top < -kFarOff) return;

    const QFont& font = FontOf(style.hFont);
    const QFontMetrics metrics(font);
    const QString line = LineToDraw(QString::fromUtf8(pszText), metrics, rcClip, style.bEndEllipsis);

    QPainter painter(&pSurface->image);
    painter.setClipRect(clip);
    if (style.bOpaque) {
        const QRect extent(rcClip.left, rcClip.top, metrics.horizontalAdvance(line),
                           metrics.ascent() + metrics.descent());
        painter.fillRect(extent.intersected(clip), ColorOf(style.crBack));
    }
    painter.setFont(font);
    painter.setPen(ColorOf(style.crText));
    painter.drawText(QPoint(rcClip.left, rcClip.top + metrics.ascent()), line);
}
