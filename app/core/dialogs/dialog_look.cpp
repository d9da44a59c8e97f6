/*
 * Shared dialog look: it picks the standard icon from the caption key and button count. It gives
 * buttons free mnemonic letters and widens buttons to fit their texts. Callers run both button
 * helpers after the texts are set.
 */
#include "app/core/dialogs/dialog_look.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace lodestack::corvath {

namespace {

constexpr int kIconSize = 32;

// An '&' followed by another character marks a mnemonic, unless that character is also '&'. A
// trailing '&' never counts: "A&&B" gives false and "&Retry" gives true.
bool hasMnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            if (text[i + 1] != '&') {
                return true;
            }
            ++i;  // "&&" is a literal ampersand
        }
    }
    return false;
}

// The letter is lowercased, so taken letters compare without regard to case. An empty QChar means
// no marker.
QChar mnemonicOf(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&' && text[i + 1] != '&') {
            return text[i + 1].toLower();
        }
    }
    return {};
}

// Index of the letter to mark, or -1: word starts first, then any letter.
qsizetype pickLetter(const QString& text, const QSet<QChar>& taken) {
    // The first pass accepts only letters or digits at the start or after a non-alphanumeric; the
    // second accepts any. With 'c' taken, "Continue" has no free word start and gets 'o'.
    for (const bool wordStartsOnly : {true, false}) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const bool wordStart = i == 0 || !text[i - 1].isLetterOrNumber();
            if (text[i].isLetterOrNumber() && (wordStart || !wordStartsOnly) &&
                !taken.contains(text[i].toLower())) {
                return i;
            }
        }
    }
    return -1;
}

}  // namespace

QStyle::StandardPixmap dialogKindIcon(std::string_view captionKey, int buttonCount) {
    if (captionKey == "Error") {
        return QStyle::SP_MessageBoxCritical;
    }
    if (captionKey == "Warn") {
        return QStyle::SP_MessageBoxWarning;
    }
    return buttonCount > 1 ? QStyle::SP_MessageBoxQuestion : QStyle::SP_MessageBoxInformation;
}

void assignMnemonics(const QList<QAbstractButton*>& buttons) {
    // Letters already marked on any button are collected first, so new markers never repeat them.
    QSet<QChar> taken;
    for (const QAbstractButton* button : buttons) {
        if (const QChar own = mnemonicOf(button->text()); !own.isNull()) {
            taken.insert(own);
        }
    }
    for (QAbstractButton* button : buttons) {
        QString text = button->text();
        if (text.isEmpty() || hasMnemonic(text)) {
            continue;
        }
        // Existing ampersands are doubled so they stay literal once a marker is inserted.
        text.replace("&", "&&");
        const qsizetype letter = pickLetter(text, taken);
        if (letter < 0) {
            continue;
        }
        taken.insert(text[letter].toLower());
        text.insert(letter, '&');
        button->setText(text);
    }
}

void fitButtons(const QList<QAbstractButton*>& buttons) {
    for (QAbstractButton* button : buttons) {
        // The regex drops each '&' not followed by another, so "&&" is measured as one '&' and
        // "&Yes" as "Yes". Room is that width plus 16 px on each side.
        const QString shown = QString(button->text()).remove(QRegularExpression("&(?!&)"));
        const int room = button->fontMetrics().horizontalAdvance(shown) + 2 * kButtonPadding;
        button->setMinimumWidth(std::max(room, button->sizeHint().width()));
    }
}

QLabel* makeKindIcon(QDialog* dialog, QStyle::StandardPixmap kind) {
    auto* icon = new QLabel(dialog);
    icon->setObjectName("imKind");
    icon->setProperty("languageSkip", true);  // a picture, no text of its own
    icon->setPixmap(dialog->style()->standardIcon(kind, nullptr, dialog).pixmap(kIconSize));
    icon->setAlignment(Qt::AlignTop);
    return icon;
}

}  // namespace lodestack::corvath
