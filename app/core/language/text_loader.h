#pragma once
// Sets the texts of a window's controls from the language: the key of a control is
// the screen prefix, a point and the control's object name, or the control's
// "languageKey" property where it uses another key (a shared word such as "OK").
// Controls that show run-time values carry the property "languageSkip".

#include <QObject>
#include <QString>
#include <string_view>

#include "app/core/language/language.h"

class QWidget;

namespace lodestack::corvath {

inline constexpr const char* kLanguageKeyProperty = "languageKey";
inline constexpr const char* kLanguageSkipProperty = "languageSkip";
inline constexpr const char* kLanguageHintProperty = "languageHint";  // hint from key + "Hint"

QString languageText(const Language& language, std::string_view key);

// Labels, buttons, check boxes, group boxes and list column titles
// (key + "Col" + column number) of every child of the window; then every push
// and tool button of the window gets a mnemonic, and push buttons room for their text.
void loadControlTexts(QWidget* window, std::string_view prefix, const Language& language);

// Tells Qt objects that the language changed, so screens reload their texts.
class LanguageSignals : public QObject {
    Q_OBJECT
public:
    explicit LanguageSignals(Language& language, QObject* parent = nullptr);
    Language& language() const { return m_language; }
signals:
    void changed();

private:
    Language& m_language;
};

}  // namespace lodestack::corvath
