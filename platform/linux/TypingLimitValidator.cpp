#include "platform/linux/TypingLimitValidator.h"

#include <algorithm>

#include "platform/linux/TypedWidth.h"

CTypingLimitValidator::CTypingLimitValidator(QLineEdit& edit, int nLimit)
    : QValidator(&edit), m_edit(edit), m_nLimit(nLimit), m_before(edit.text()) {
    QObject::connect(&edit, &QLineEdit::textChanged, this, [this](const QString& text) { m_before = text; });
    edit.setValidator(this);
}

void CTypingLimitValidator::Accept(const QString& text) {
    m_before = text;
    m_edit.setText(text);
}

QValidator::State CTypingLimitValidator::validate(QString& input, int& pos) const {
    if (m_nLimit <= 0) return Acceptable;
    const int nWidth = TypedWidth(input);
    if (nWidth <= m_nLimit || nWidth <= TypedWidth(m_before)) return Acceptable;
    // Refused: the edit box takes back the text it had, the cursor where the edit began. The text is
    // given back rather than answered Invalid, because once the line edit has been told a text is
    // invalid (an undo back to a text past the limit is one) it lets the next edit through unchecked.
    const qsizetype nGrowth = input.size() - m_before.size();
    pos = static_cast<int>(std::clamp<qsizetype>(pos - nGrowth, 0, m_before.size()));
    input = m_before;
    return Acceptable;
}
