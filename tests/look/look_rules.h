#pragma once
// What a demanding desktop user looks for in a window: every label's and button's
// text whole inside its widget, the window whole on the available screen, every
// button answering Alt+letter (a mnemonic) and a dialog answering Enter (a default
// button).

#include <QString>
#include <QStringList>

class QWidget;

namespace lodestack::look {

// One line per fault, naming the window and the control; empty when it looks right.
QStringList lookFaults(QWidget* window);

// "<folder>/<name>.png" with the window as drawn; the folder is created when missing.
bool saveScreenshot(QWidget* window, const QString& folder, const QString& name);

}  // namespace lodestack::look
