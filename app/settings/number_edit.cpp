/*
 * A line edit for whole numbers in a range. A regular-expression validator accepts only as many
 * digits as the maximum has; number() reads the text clamped into the range, with empty text as no
 * value; leaving the field rewrites the text to that clamped value.
 */
#include "app/settings/number_edit.h"

#include <QRegularExpressionValidator>
#include <algorithm>

namespace lodestack::corvath {

NumberEdit::NumberEdit(const char* name, std::int64_t minimum, std::int64_t maximum,
                       QWidget* parent)
    : QLineEdit(parent),
      m_minimum(minimum),
      m_maximum(maximum),
      m_validator(new QRegularExpressionValidator(this)) {
    setObjectName(name);
    setValidator(m_validator);
    setRange(minimum, maximum);
    connect(this, &QLineEdit::editingFinished, this, &NumberEdit::clampTypedNumber);
}

// Only digits can be typed; no more of them than the largest value has.
void NumberEdit::setRange(std::int64_t minimum, std::int64_t maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
    // The digit count is taken from the maximum alone: with a maximum of 65535, five digits are
    // allowed, so "99999" can be typed and reads as 65535.
    const auto digits = QString::number(maximum).size();
    m_validator->setRegularExpression(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)));
}

std::optional<std::int64_t> NumberEdit::number() const {
    if (text().isEmpty()) {
        return std::nullopt;
    }
    // Below the range is clamped as well: "0" with a minimum of 1 reads as 1.
    return std::clamp<std::int64_t>(text().toLongLong(), m_minimum, m_maximum);
}

void NumberEdit::setNumber(std::int64_t value) {
    // Values set from code go through the same clamp as typed ones.
    setText(QString::number(std::clamp(value, m_minimum, m_maximum)));
}

// Leaving the field shows the number that will be applied.
void NumberEdit::clampTypedNumber() {
    // The text is rewritten only when it differs from the clamped value, e.g. "007" becomes "7"
    // and "99999" becomes "65535"; an empty field stays empty.
    if (const auto value = number(); value && QString::number(*value) != text()) {
        setText(QString::number(*value));
    }
}

}  // namespace lodestack::corvath
