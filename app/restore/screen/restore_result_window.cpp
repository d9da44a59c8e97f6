/*
 * Shows a RestoreSummary in a modal dialog with mode, disc and file labels, and a four-column list
 * with one row per problem. It writes the summary's log lines as it is filled. showSummary keeps a
 * copy of the summary, and saveReport builds and writes the report file from that copy, so
 * saveReport needs a prior showSummary. The save dialog is a replaceable function, so saving can
 * run without a real file dialog.
 */
#include "app/restore/screen/restore_result_window.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/core/language/text_loader.h"
#include "app/core/log/log_writer.h"
#include "app/restore/job/restore_report.h"

namespace lodestack::corvath {

namespace {

QLabel* valueLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // These labels carry kLanguageSkipProperty; their text is set by showSummary from the summary.
    label->setProperty(kLanguageSkipProperty, true);
    label->setWordWrap(true);
    return label;
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

TfrmRestoreRunResult::TfrmRestoreRunResult(const Language& language, QWidget* parent)
    : QDialog(parent), m_language(language) {
    setObjectName("TfrmRestoreRunResult");
    setModal(true);
    auto* info = new QGroupBox(this);
    info->setObjectName("gbInfo");
    m_mode = valueLabel("stRestoreMode", info);
    m_discs = valueLabel("stOKBadInfo", info);
    m_files = valueLabel("stFileInfo", info);
    auto* infoLayout = new QVBoxLayout(info);
    infoLayout->addWidget(m_mode);
    infoLayout->addWidget(m_discs);
    infoLayout->addWidget(m_files);

    auto* errors = new QGroupBox(this);
    errors->setObjectName("gbErrorFile");
    m_list = new QTreeWidget(errors);
    m_list->setObjectName("lvErrorInfo");
    m_list->setColumnCount(4);
    m_list->setRootIsDecorated(false);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int column = 0; column < 4; ++column) {
        // The widths follow the ResultRow column order: file, disc title, problem, folder.
        m_list->setColumnWidth(column, std::array{150, 150, 100, 200}[column]);
    }
    (new QVBoxLayout(errors))->addWidget(m_list);

    auto* save = new QPushButton(this);
    save->setObjectName("btnSaveRecord");
    auto* close = new QPushButton(this);
    close->setObjectName("btnClose");
    connect(save, &QPushButton::clicked, this, &TfrmRestoreRunResult::saveReport);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(errors);
    layout->addLayout(buttons);
    resize(640, 420);

    // This default asks with a QFileDialog; setSaveDialog can replace it.
    m_saveDialog = [this](const QString& proposed) {
        return QFileDialog::getSaveFileName(this, QString(), proposed);
    };
}

// Cancelling with the close box or Escape ends the dialog as accepted, the same as btnClose.
void TfrmRestoreRunResult::reject() {
    accept();
}

void TfrmRestoreRunResult::showSummary(const RestoreSummary& summary) {
    m_summary = summary;
    // Clearing the list first means that calling showSummary again replaces the rows instead of
    // adding to them.
    m_list->clear();
    loadControlTexts(this, "Restore", m_language);
    setWindowTitle(languageText(m_language, "Restore.frmRestoreRunResult"));
    const auto text = [this](std::string_view key) { return m_language.text(key); };
    const ResultView view = buildResultView(summary, text);
    // The value labels are filled after loadControlTexts has run.
    m_mode->setText(qs(view.modeLine));
    m_discs->setText(qs(view.discsLine));
    m_files->setText(qs(view.filesLine));
    for (const auto& row : view.rows) {
        auto* item = new QTreeWidgetItem(m_list);
        for (int column = 0; column < 4; ++column) {
            item->setText(column, qs(row.columns[static_cast<std::size_t>(column)]));
            item->setToolTip(column, item->text(column));  // paths outgrow their column
        }
    }
    for (const auto& line : view.logLines) {
        WriteLog("%s", line.c_str());
    }
}

void TfrmRestoreRunResult::saveReport() {
    const auto text = [this](std::string_view key) { return m_language.text(key); };
    // The proposed name comes from the stored summary's start time, and an empty answer means the
    // operator cancelled, so nothing is written.
    const QString file = m_saveDialog(qs(proposedReportName(m_summary, text)));
    if (file.isEmpty()) {
        return;
    }
    // A report that cannot be written is not announced; the log keeps the reason.
    if (auto written = writeRestoreReport(file.toStdString(), restoreReportLines(m_summary, text));
        !written) {
        WriteLog("Restore report not written: %s", written.error().message.c_str());
    }
}

}  // namespace lodestack::corvath
