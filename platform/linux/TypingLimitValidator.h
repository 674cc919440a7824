#pragma once
// The typing limit of an edit box, counted in typed width (see TypedWidth.h).

#include <QLineEdit>
#include <QString>
#include <QValidator>

// Limits what the user types into an edit box to a typed width: an edit that would make the text wider
// than the limit, and wider than it was before, is refused, and the text stays as it was. A text the
// program puts in with Accept() is taken whole, whatever its width; the user may then shorten it but
// not lengthen it.
class CTypingLimitValidator : public QValidator {
public:
    // Installs itself on edit, which owns it from then on.
    CTypingLimitValidator(QLineEdit& edit, int nLimit);

    // 0 or less: no limit.
    void SetLimit(int nLimit) { m_nLimit = nLimit; }
    int Limit() const { return m_nLimit; }

    // Puts text into the edit box, past the limit if need be.
    void Accept(const QString& text);

    State validate(QString& input, int& pos) const override;

private:
    QLineEdit& m_edit;
    int m_nLimit;
    QString m_before;  // the text before the edit being validated
};
