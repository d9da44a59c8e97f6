#pragma once
// TfrmAbout: product, version and the ways to help and donate.

#include <QDialog>
#include <functional>

#include "app/core/language/language.h"

namespace lodestack::corvath {

inline constexpr const char* kVersion = "1.0.0";

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    AboutDialog(const Language& language, std::function<void()> help, std::function<void()> donate,
                QWidget* parent = nullptr);
    void showModally();
    void loadTexts();

private:
    const Language& m_language;
};

}  // namespace lodestack::corvath
