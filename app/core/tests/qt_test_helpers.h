#pragma once
// Small helpers for the window tests on the offscreen platform.

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

namespace lodestack::corvath::testing_support {

// Runs the action on the next modal dialog once it is open.
inline void onNextModal(std::function<void(QDialog*)> action) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

}  // namespace lodestack::corvath::testing_support
