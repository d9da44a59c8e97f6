#pragma once
// Small helpers for the window tests on the offscreen platform.

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

namespace lodestack::corvath::testing_support {

// Runs the action on the next modal dialog once it is open; with a name, on the first
// modal dialog of that object name (a window that is itself modal is passed over).
inline void onNextModal(std::function<void(QDialog*)> action, QString name = {}) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action, name] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (modal != nullptr && (name.isEmpty() || modal->objectName() == name)) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

}  // namespace lodestack::corvath::testing_support
