#pragma once
// What every dialog of corvath shares in its look: a minimum width so one-line
// questions stay on one line, buttons with room around their texts and a keyboard
// mnemonic in any language, and the standard icon of the dialog's kind.

#include <QList>
#include <QStyle>
#include <string_view>

class QAbstractButton;
class QDialog;
class QLabel;

namespace lodestack::corvath {

inline constexpr int kDialogMinimumWidth = 360;
inline constexpr int kButtonPadding = 16;  // each side of a button's text

// "Error" and "Warn" captions name their kind; otherwise a choice is a question and
// a single button a notice.
QStyle::StandardPixmap dialogKindIcon(std::string_view captionKey, int buttonCount);

// Gives each button without one a mnemonic: the first letter of a word not yet
// taken in the dialog, else any free letter.
void assignMnemonics(const QList<QAbstractButton*>& buttons);

// Minimum widths after the texts are set: the buttons' room, the dialog's width.
void fitButtons(const QList<QAbstractButton*>& buttons);

// The icon label beside a dialog's text.
QLabel* makeKindIcon(QDialog* dialog, QStyle::StandardPixmap kind);

}  // namespace lodestack::corvath
