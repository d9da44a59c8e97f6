#pragma once
// The settings screen's spin edits: digits and backspace only, a range, and an
// empty field allowed while typing (it counts as unchanged).

#include <QLineEdit>
#include <cstdint>
#include <optional>

class QRegularExpressionValidator;

namespace lodestack::corvath {

class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    NumberEdit(const char* name, std::int64_t minimum, std::int64_t maximum,
               QWidget* parent = nullptr);

    void setRange(std::int64_t minimum, std::int64_t maximum);
    std::int64_t minimum() const { return m_minimum; }
    std::int64_t maximum() const { return m_maximum; }

    // nullopt while the field is empty; otherwise the typed number within the range.
    std::optional<std::int64_t> number() const;
    void setNumber(std::int64_t value);

private:
    void clampTypedNumber();

    std::int64_t m_minimum;
    std::int64_t m_maximum;
    QRegularExpressionValidator* m_validator;
};

}  // namespace lodestack::corvath
