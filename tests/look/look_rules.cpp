/*
 * lookFaults walks every child widget of the window once and hands each one that is visible to the
 * window and wider than zero to the check for its kind. After that it runs the window-wide checks:
 * placement on the screen, Alt mnemonics and, for dialogs only, the Enter button. Each check
 * appends lines to one shared QStringList, each line led by window and control object names.
 * Needed widths are measured with the widget's font metrics plus fixed allowances and compared
 * with its current size, so the window must already be shown and laid out. saveScreenshot stores
 * the widget's grab as a PNG.
 */
#include "tests/look/look_rules.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

namespace lodestack::look {

namespace {

// Drops the '&' marks that Qt draws as underlines but keeps a doubled '&&' as one literal '&', by
// parking the pairs on a placeholder character first. "&&Save &As" becomes placeholder+"Save &As",
// then placeholder+"Save As", then "&Save As".
QString withoutMnemonic(QString text) {
    text.replace("&&", QChar(0x1F));
    text.remove('&');
    text.replace(QChar(0x1F), "&");
    return text;
}

// For a button btnOK in a window named CutButton this gives "CutButton/btnOK"; a control with no
// object name leaves the part after the slash empty.
QString where(const QWidget* window, const QWidget* control) {
    return window->objectName() + "/" + control->objectName();
}

// Controls that are hidden relative to the window, or laid out with zero width, get no per-control
// check.
bool shown(const QWidget* control, const QWidget* window) {
    return control->isVisibleTo(window) && control->width() > 0;
}

// A wrapped label needs its height for its width; one line needs its width.
void checkLabel(const QLabel* label, const QWidget* window, QStringList& faults) {
    // Empty labels and labels holding a pixmap are skipped, since they have no text that could be
    // cut.
    if (label->text().isEmpty() || !label->pixmap().isNull()) {
        return;
    }
    const QRect room = label->contentsRect();
    // A one-line label must fit both ways: its size-hint width within its width, and one line of
    // its font within the height of its contents rectangle.
    const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                        : label->sizeHint().width() <= label->width() &&
                                              label->fontMetrics().height() <= room.height();
    if (!fits) {
        faults << QString("%1: text \"%2\" is cut (%3x%4)")
                      .arg(where(window, label), label->text())
                      .arg(label->width())
                      .arg(label->height());
    }
}

// The style's own minimum width of push buttons is no need of the text: compare
// the text with the room inside the button's margins.
int textRoomNeeded(const QAbstractButton* button) {
    // Check boxes and radio buttons are held to their whole size hint, which includes the
    // indicator beside the text.
    if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)) {
        return button->sizeHint().width();
    }
    const QStyle* style = button->style();
    // The text is measured without its '&' marks, then the style's button margin is added on both
    // sides. With 60 px of text and a 6 px margin, a push button needs 72 px.
    int needed = button->fontMetrics().horizontalAdvance(withoutMnemonic(button->text())) +
                 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    if (!button->icon().isNull()) {
        // An icon adds its width plus a 4 px gap, so a 16 px icon raises the 72 px above to 92 px.
        needed += button->iconSize().width() + 4;
    }
    return needed;
}

void checkButton(const QAbstractButton* button, const QWidget* window, QStringList& faults) {
    if (button->text().isEmpty()) {
        return;
    }
    if (textRoomNeeded(button) > button->width()) {
        faults << QString("%1: button text \"%2\" is cut (needs %3, has %4)")
                      .arg(where(window, button), button->text())
                      .arg(textRoomNeeded(button))
                      .arg(button->width());
    }
}

void checkGroup(const QGroupBox* group, const QWidget* window, QStringList& faults) {
    // The title's width plus a 16 px allowance must fit the group box's width.
    const int needed = group->fontMetrics().horizontalAdvance(group->title()) + 16;
    if (!group->title().isEmpty() && needed > group->width()) {
        faults
            << QString("%1: group title \"%2\" is cut").arg(where(window, group), group->title());
    }
}

// Cells (the top-level rows of a tree) may be elided when a tooltip holds them whole.
void checkCells(QAbstractItemView* view, const QHeaderView* header, const QWidget* window,
                QStringList& faults) {
    const QAbstractItemModel* model = view->model();
    const int lastColumn = model->columnCount() - 1;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column <= lastColumn; ++column) {
            // The index is taken without a parent, so in a tree only the top-level rows are
            // measured.
            const QModelIndex cell = model->index(row, column);
            const QString text = cell.data().toString();
            // A stretched last column takes whatever room is left, so its width is not held
            // against its text.
            const bool stretched = header->stretchLastSection() && column == lastColumn;
            if (text.isEmpty() || stretched || header->isSectionHidden(column)) {
                continue;
            }
            const int needed = view->fontMetrics().horizontalAdvance(text) + 8;
            // The text plus an 8 px allowance must fit its section; a cell that does not fit
            // passes only when its tooltip contains the whole text.
            if (needed > header->sectionSize(column) &&
                !cell.data(Qt::ToolTipRole).toString().contains(text)) {
                faults << QString("%1: cell \"%2\" is cut without a tooltip")
                              .arg(where(window, view), text);
            }
        }
    }
}

// Column titles must fit; cells may be elided when a tooltip holds them whole.
void checkItemView(QAbstractItemView* view, const QWidget* window, QStringList& faults) {
    auto* table = qobject_cast<QTableView*>(view);
    auto* tree = qobject_cast<QTreeView*>(view);
    // Only table and tree views have a header that gets measured. Other item views, and views
    // whose header is hidden, get neither the title check nor the cell check.
    QHeaderView* header = table ? table->horizontalHeader() : tree ? tree->header() : nullptr;
    if (!header || header->isHidden()) {
        return;
    }
    const QAbstractItemModel* model = view->model();
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        const int needed = header->fontMetrics().horizontalAdvance(title) + 8;
        if (!header->isSectionHidden(column) && needed > header->sectionSize(column) &&
            !(header->stretchLastSection() && column == model->columnCount() - 1)) {
            faults << QString("%1: column title \"%2\" is cut").arg(where(window, view), title);
        }
    }
    checkCells(view, header, window, faults);
}

void checkOnScreen(const QWidget* window, QStringList& faults) {
    const QScreen* screen = window->screen();
    // With no screen, the available rectangle is null; QRect::contains then returns false, so the
    // window is reported.
    const QRect available = screen ? screen->availableGeometry() : QRect();
    if (!available.contains(window->frameGeometry())) {
        const QRect frame = window->frameGeometry();
        faults << QString("%1: window %2,%3 %4x%5 lies off the available screen %6x%7")
                      .arg(window->objectName())
                      .arg(frame.x())
                      .arg(frame.y())
                      .arg(frame.width())
                      .arg(frame.height())
                      .arg(available.width())
                      .arg(available.height());
    }
}

// The button Enter presses: the focused auto-default button, else the default one.
const QPushButton* enterButton(const QDialog* dialog) {
    // A focused auto-default push button takes Enter ahead of the dialog's default button, so it
    // is tried first; nullptr means Enter presses nothing.
    const auto* focused = qobject_cast<const QPushButton*>(dialog->focusWidget());
    if (focused && focused->autoDefault()) {
        return focused;
    }
    for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->isDefault() && button->isVisibleTo(dialog)) {
            return button;
        }
    }
    return nullptr;
}

// Push and tool buttons with a text answer Alt and a letter, in screens as in dialogs.
void checkMnemonics(const QWidget* window, QStringList& faults) {
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        const bool keyed =
            qobject_cast<const QPushButton*>(button) || qobject_cast<const QToolButton*>(button);
        // The window() test skips buttons of other windows parented below this one. A text that
        // withoutMnemonic leaves unchanged holds no '&', so no Alt key reaches it.
        if (keyed && !button->text().isEmpty() && button->window() == window &&
            button->isVisibleTo(window) && withoutMnemonic(button->text()) == button->text()) {
            faults << QString("%1: button \"%2\" has no mnemonic")
                          .arg(where(window, button), button->text());
        }
    }
}

void checkDefaultButton(const QDialog* dialog, QStringList& faults) {
    if (!enterButton(dialog)) {
        faults << QString("%1: no default button").arg(dialog->objectName());
    }
}

}  // namespace

QStringList lookFaults(QWidget* window) {
    QStringList faults;
    checkOnScreen(window, faults);
    // findChildren searches recursively, so controls in nested containers are reached. Each
    // control goes to at most one check: the first cast in this chain that matches.
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (!shown(control, window)) {
            continue;
        }
        if (auto* label = qobject_cast<QLabel*>(control)) {
            checkLabel(label, window, faults);
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            checkButton(button, window, faults);
        } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
            checkGroup(group, window, faults);
        } else if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
            checkItemView(view, window, faults);
        }
    }
    checkMnemonics(window, faults);
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        checkDefaultButton(dialog, faults);
    }
    return faults;
}

bool saveScreenshot(QWidget* window, const QString& folder, const QString& name) {
    // mkpath also returns true when the folder already exists. When it fails, the window is not
    // grabbed and false is returned.
    return QDir().mkpath(folder) && window->grab().save(QDir(folder).filePath(name + ".png"));
}

}  // namespace lodestack::look
