#include "app/core/language/text_loader.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>

namespace lodestack::corvath {

namespace {

std::string keyOf(const QWidget* control, std::string_view prefix) {
    const QVariant own = control->property(kLanguageKeyProperty);
    if (own.isValid()) {
        return own.toString().toStdString();
    }
    return std::string(prefix) + "." + control->objectName().toStdString();
}

void setColumnTitles(QWidget* control, const std::string& key, const Language& language) {
    auto title = [&](int column) {
        return languageText(language, key + "Col" + std::to_string(column + 1));
    };
    if (auto* tree = qobject_cast<QTreeWidget*>(control)) {
        QStringList titles;
        for (int column = 0; column < tree->columnCount(); ++column) {
            titles << title(column);
        }
        tree->setHeaderLabels(titles);
    } else if (auto* table = qobject_cast<QTableWidget*>(control)) {
        QStringList titles;
        for (int column = 0; column < table->columnCount(); ++column) {
            titles << title(column);
        }
        table->setHorizontalHeaderLabels(titles);
    }
}

void loadControl(QWidget* control, std::string_view prefix, const Language& language) {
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
        setColumnTitles(control, key, language);
    }
    if (control->property(kLanguageHintProperty).toBool()) {
        control->setToolTip(languageText(
            language, std::string(prefix) + "." + control->objectName().toStdString() + "Hint"));
    }
}

}  // namespace

QString languageText(const Language& language, std::string_view key) {
    return QString::fromStdString(language.text(key));
}

void loadControlTexts(QWidget* window, std::string_view prefix, const Language& language) {
    for (QWidget* control : window->findChildren<QWidget*>()) {
        loadControl(control, prefix, language);
    }
}

LanguageSignals::LanguageSignals(Language& language, QObject* parent)
    : QObject(parent), m_language(language) {
    m_language.addChangeListener([this] { emit changed(); });
}

}  // namespace lodestack::corvath
