/*
 * Loads translated texts into a window's Qt controls. loadControlTexts walks every child widget,
 * and loadControl skips unnamed, "qt_"-named and skip-flagged ones. For the rest it builds the key
 * with keyOf and sets the label, button or group-box text, or list column titles through
 * setColumnTitles, plus an optional tooltip. Buttons of the same top-level window are then
 * collected, so assignMnemonics and fitButtons run only after all texts are set. LanguageSignals
 * turns the language's change notification into a Qt signal.
 */
#include "app/core/language/text_loader.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include "app/core/dialogs/dialog_look.h"

namespace lodestack::corvath {

namespace {

std::string keyOf(const QWidget* control, std::string_view prefix) {
    // An explicit key property wins over prefix plus object name, so several controls can share
    // one key.
    const QVariant own = control->property(kLanguageKeyProperty);
    if (own.isValid()) {
        return own.toString().toStdString();
    }
    return std::string(prefix) + "." + control->objectName().toStdString();
}

// A column is never narrower than its title in the current language.
void widenToTitles(QHeaderView* header) {
    // The stretched last section is left out, since its width follows the view rather than its
    // title.
    for (int column = 0; column < header->count() - (header->stretchLastSection() ? 1 : 0);
         ++column) {
        // The size hint reflects the title just set; a column only grows here and is never
        // narrowed.
        const int needed = header->sectionSizeHint(column);
        if (header->sectionSize(column) < needed) {
            header->resizeSection(column, needed);
        }
    }
}

void setColumnTitles(QWidget* control, const std::string& key, const Language& language) {
    auto title = [&](int column) {
        // Column numbers in keys start at 1, so column 0 of key "K" reads "KCol1".
        return languageText(language, key + "Col" + std::to_string(column + 1));
    };
    if (auto* tree = qobject_cast<QTreeWidget*>(control)) {
        QStringList titles;
        for (int column = 0; column < tree->columnCount(); ++column) {
            titles << title(column);
        }
        tree->setHeaderLabels(titles);
        widenToTitles(tree->header());
    } else if (auto* table = qobject_cast<QTableWidget*>(control)) {
        QStringList titles;
        for (int column = 0; column < table->columnCount(); ++column) {
            titles << title(column);
        }
        table->setHorizontalHeaderLabels(titles);
        widenToTitles(table->horizontalHeader());
    }
}

void loadControl(QWidget* control, std::string_view prefix, const Language& language) {
    // Names starting with "qt_" belong to Qt's own internal child widgets.
    if (control->objectName().isEmpty() || control->objectName().startsWith("qt_") ||
        control->property(kLanguageSkipProperty).toBool()) {
        return;
    }
    const std::string key = keyOf(control, prefix);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(languageText(language, key));
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(languageText(language, key));
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(languageText(language, key));
    } else {
        // Any other control changes only if it is a tree or table widget; otherwise its text stays
        // as it is.
        setColumnTitles(control, key, language);
    }
    if (control->property(kLanguageHintProperty).toBool()) {
        // The hint key always comes from prefix and object name, never from the languageKey
        // property, so a control with a shared key still gets a hint of its own.
        control->setToolTip(languageText(
            language, std::string(prefix) + "." + control->objectName().toStdString() + "Hint"));
    }
}

}  // namespace

QString languageText(const Language& language, std::string_view key) {
    return QString::fromStdString(language.text(key));
}

void loadControlTexts(QWidget* window, std::string_view prefix, const Language& language) {
    QList<QAbstractButton*> keyed;
    QList<QAbstractButton*> pushButtons;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        loadControl(control, prefix, language);
        // A dialog parented to a screen is a window of its own, with its own keys.
        auto* button = qobject_cast<QAbstractButton*>(control);
        // Mnemonics are assigned among one window's buttons only, so a letter is unique within
        // that window.
        if (!button || button->window() != window->window()) {
            continue;
        }
        if (qobject_cast<QPushButton*>(button)) {
            pushButtons << button;
        }
        // Push buttons go into both lists, while tool buttons get mnemonics but are not fitted.
        if (qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button)) {
            keyed << button;
        }
    }
    assignMnemonics(keyed);
    fitButtons(pushButtons);
}

LanguageSignals::LanguageSignals(Language& language, QObject* parent)
    : QObject(parent), m_language(language) {
    // Every language change emits changed(), and screens connect to it to reload their texts.
    m_language.addChangeListener([this] { emit changed(); });
}

}  // namespace lodestack::corvath
