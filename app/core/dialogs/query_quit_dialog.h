#pragma once
// TfrmQueryQuit: asks before the program closes, with a box to stop asking.

#include <QDialog>

#include "app/core/language/language.h"

class QCheckBox;
class QPushButton;

namespace lodestack::corvath {

class QueryQuitDialog : public QDialog {
    Q_OBJECT
public:
    explicit QueryQuitDialog(const Language& language, QWidget* parent = nullptr);

    struct Answer {
        bool quit = false;
        bool stopAsking = false;
    };
    Answer ask();

    QCheckBox* stopAskingBox() const { return m_stopAsking; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

public slots:
    void reject() override;  // the close box presses Cancel

private:
    const Language& m_language;
    QCheckBox* m_stopAsking;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

}  // namespace lodestack::corvath
