/*
 * Builds the on-demand disc check window and lets its caller fill it. setProgress moves the bar
 * while the check runs; showResult, called once at the end, sets m_finished, writes the result
 * text, lists the bad and unreadable files and enables btnCDClose. Until then the close button is
 * disabled and reject does nothing, so the window stays open for the whole check.
 */
#include "app/catalogue/ui/disc_check_dialog.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/dialogs/dialog_look.h"
#include "app/core/language/placeholders.h"

namespace lodestack::catalogue {
namespace {

// A failure with exactly this text gets its own message rather than the generic failure message.
constexpr std::string_view kNoChecksums = "No checksums";

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

DiscCheckDialog::DiscCheckDialog(const corvath::Language& language, const std::string& drive,
                                 QWidget* parent)
    : QDialog(parent), m_language(language) {
    setObjectName("TfrmCheckDisc");
    setWindowTitle(qs(text("Query.frmCheckDisc")));
    // The drive fills the heading's placeholder.
    auto* heading = new QLabel(qs(text("Query.stCDDrive", {drive})), this);
    heading->setObjectName("stCDDrive");
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("pbCDProgress");
    // The bar takes percentages from 0 to 100.
    m_progress->setRange(0, 100);
    m_result = new QLabel(this);
    m_result->setObjectName("stCDResult");
    m_result->setWordWrap(true);
    m_files = new QListWidget(this);
    m_files->setObjectName("lbCDFiles");
    // The list is for reading only, so no row can be selected.
    m_files->setSelectionMode(QAbstractItemView::NoSelection);
    m_close = new QPushButton(qs(text("Query.btnCDClose")), this);
    m_close->setObjectName("btnCDClose");
    m_close->setEnabled(false);
    m_close->setDefault(true);            // Enter closes once the check has ended
    corvath::assignMnemonics({m_close});  // and so does Alt with its letter
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_progress);
    layout->addWidget(m_result);
    // Stretch factor 1 gives the list any extra height.
    layout->addWidget(m_files, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
}

std::string DiscCheckDialog::text(std::string_view key,
                                  const std::vector<std::string>& arguments) const {
    // The key's text is looked up in the language, then its placeholders are filled from arguments
    // in order.
    return corvath::fillPlaceholders(m_language.text(key), arguments);
}

void DiscCheckDialog::setProgress(int percent) {
    m_progress->setValue(percent);
}

void DiscCheckDialog::showResult(const DiscCheckResult& result) {
    m_finished = true;
    // This comparison comes before made(), so the no-checksums case keeps its own message.
    if (result.failure == kNoChecksums) {
        m_result->setText(qs(text("Query.stCDNoChecksums")));
    } else if (!result.made()) {
        m_result->setText(qs(text("Query.stCDFailed", {result.failure})));
    } else {
        // Only a completed check forces the bar to 100; a failed one leaves the bar where it
        // stopped.
        m_progress->setValue(100);
        // For example, 12 good files, one bad path and two unreadable paths fill the placeholders
        // with "12", "1" and "2".
        m_result->setText(qs(text("Query.stCDResult",
                                  {std::to_string(result.good), std::to_string(result.bad.size()),
                                   std::to_string(result.unreadable.size())})));
    }
    // The lists are filled after whichever message was chosen, so bad and unreadable files are
    // listed even when the check did not complete.
    for (const auto& path : result.bad) {
        m_files->addItem(qs(text("Query.stCDBad", {path})));
    }
    for (const auto& path : result.unreadable) {
        m_files->addItem(qs(text("Query.stCDUnreadable", {path})));
    }
    m_close->setEnabled(true);
    // Focus goes to the button so that Enter reaches it.
    m_close->setFocus();
}

QString DiscCheckDialog::resultText() const {
    return m_result->text();
}

QStringList DiscCheckDialog::listedFiles() const {
    QStringList files;
    for (int row = 0; row < m_files->count(); ++row) {
        files << m_files->item(row)->text();
    }
    return files;
}

void DiscCheckDialog::reject() {
    // Before showResult, Escape and the close box are ignored.
    if (m_finished) {
        QDialog::reject();
    }
}

}  // namespace lodestack::catalogue
