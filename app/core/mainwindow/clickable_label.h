#pragma once
// A label or image that acts on a click, as the main window's item labels and
// item backgrounds do.

#include <QLabel>
#include <QMouseEvent>

namespace lodestack::corvath {

class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            emit clicked();
        }
        QLabel::mouseReleaseEvent(event);
    }
};

}  // namespace lodestack::corvath
