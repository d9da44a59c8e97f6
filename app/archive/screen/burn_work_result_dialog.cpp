/*
 * The result window. showResult copies the request, outcome and file-check flag, fill writes the
 * labels and one row per disc, and the catalogue is marked out of date. When notify is set, a
 * single-shot timer sends the notification with the report text, and the dialog then runs modally.
 * Both the mail and the saved file rebuild the report from the stored copies through reportLines
 * and reportBytes. Save asks the chooser hook for a path, which is a file dialog by default,
 * writes the file atomically and shows a warning on failure.
 */
#include "app/archive/screen/burn_work_result_dialog.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/core/language/placeholders.h"
#include "app/core/language/text_loader.h"
#include "platform/fs/file_io.h"

namespace lodestack::corvath {

namespace {

constexpr int kSendMailDelayMs = 100;
// Pixel widths of the disc title, copies and result columns, in that order.
constexpr std::array<int, 3> kColumnWidths{300, 95, 95};

QLabel* valueLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setProperty(kLanguageSkipProperty, true);
    return label;
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QString chooseWithDialog(QWidget* parent, const QString& suggestedName) {
    return QFileDialog::getSaveFileName(parent, {}, suggestedName);
}

}  // namespace

BurnWorkResultDialog::BurnWorkResultDialog(const Language& language, ResultWindowHooks hooks,
                                           QWidget* parent)
    : QDialog(parent), m_language(language), m_hooks(std::move(hooks)) {
    setObjectName("TfrmBurnWorkResult");
    setModal(true);
    // Filled with the file dialog when the hooks leave it empty, so saveClicked can call it
    // without a check.
    if (!m_hooks.chooseReportFile) {
        m_hooks.chooseReportFile = chooseWithDialog;
    }
    build();
    m_sendMail.setObjectName("tmrSendMail");
    // Started just before exec, the timer fires inside exec's event loop, so the mail goes out
    // while the window is up.
    m_sendMail.setSingleShot(true);
    m_sendMail.setInterval(kSendMailDelayMs);
    connect(&m_sendMail, &QTimer::timeout, this, [this] {
        if (m_hooks.notify) {
            m_hooks.notify(result(), reportBytes(reportLines(result(), lookup())));
        }
    });
}

void BurnWorkResultDialog::build() {
    auto* info = new QGroupBox(this);
    info->setObjectName("gbBWRInfo");
    auto* infoLayout = new QVBoxLayout(info);
    // Created in display order, then named one by one below.
    for (QLabel** label : {&m_jobTitle, &m_status, &m_runTime, &m_okCopies, &m_failCopies}) {
        *label = valueLabel(info, "");
        infoLayout->addWidget(*label);
    }
    m_jobTitle->setObjectName("stBWRJobTitle");
    m_status->setObjectName("stBWRStatus");
    m_runTime->setObjectName("stBWRRunTime");
    m_okCopies->setObjectName("stBWROKCopies");
    m_failCopies->setObjectName("stBWRFailCopies");
    auto* report = new QGroupBox(this);
    report->setObjectName("gbBWRReport");
    m_discs = new QTreeWidget(report);
    m_discs->setObjectName("lvBWRReport");
    m_discs->setColumnCount(3);
    m_discs->setRootIsDecorated(false);
    for (int column = 0; column < 3; ++column) {
        m_discs->setColumnWidth(column, kColumnWidths[static_cast<std::size_t>(column)]);
    }
    auto* reportLayout = new QVBoxLayout(report);
    reportLayout->addWidget(m_discs);
    auto* save = new QPushButton(this);
    save->setObjectName("btnBWRSaveReport");
    connect(save, &QPushButton::clicked, this, &BurnWorkResultDialog::saveClicked);
    auto* end = new QPushButton(this);
    end->setObjectName("btnBWREnd");
    end->setProperty(kLanguageKeyProperty, "Finish");
    connect(end, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addStretch();
    buttons->addWidget(end);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(report, 1);
    layout->addLayout(buttons);
    resize(540, 420);
}

// Captures this, so the lookup must not outlive the dialog.
TextLookup BurnWorkResultDialog::lookup() const {
    return [this](std::string_view key) { return m_language.text(key); };
}

// Holds references to the stored request and outcome, so it reflects the latest showResult.
ArchiveResult BurnWorkResultDialog::result() const {
    return {m_request, m_outcome, m_stoppedAtFileCheck};
}

void BurnWorkResultDialog::showResult(const ArchiveJobRequest& request,
                                      const ArchiveOutcome& outcome, bool stoppedAtFileCheck,
                                      bool notify) {
    // Copies are kept so result() stays valid after the caller's objects are gone.
    m_request = request;
    m_outcome = outcome;
    m_stoppedAtFileCheck = stoppedAtFileCheck;
    fill();
    if (m_hooks.markCatalogueOutOfDate) {
        m_hooks.markCatalogueOutOfDate();
    }
    if (notify) {
        m_sendMail.start();
    }
    exec();
}

void BurnWorkResultDialog::fill() {
    setWindowTitle(languageText(m_language, "Archive.frmBurnWorkResult"));
    // Control texts load first; the value labels skip loading and are set below.
    loadControlTexts(this, "Archive", m_language);
    const auto text = lookup();
    m_jobTitle->setText(qs(fillPlaceholders(text("Archive.stBWRJobTitle"), {m_outcome.jobName})));
    m_status->setText(qs(text(outcomeTexts(resultKind(result())).statusKey)));
    m_runTime->setText(
        qs(text("Archive.stBWRRunTime") + "  " + runTimeText(m_outcome.runSeconds())));
    m_okCopies->setText(
        qs(fillPlaceholders(text("Archive.stBWROKCopies"), {std::to_string(m_outcome.finished)})));
    m_failCopies->setText(
        qs(fillPlaceholders(text("Archive.stBWRFailCopies"), {std::to_string(m_outcome.failed)})));
    // The same dialog is reused for every job, so earlier rows are cleared first.
    m_discs->clear();
    const QString ok = qs(text("Archive.lvBWRReportResultOK"));
    const QString failed = qs(text("Archive.lvBWRReportResultFailed"));
    QList<QTreeWidgetItem*> rows;
    // A disc shows the OK text only when all its copies were written, for example "2 / 2"; "1 / 2"
    // shows failed.
    for (const auto& disc : discRows(m_outcome)) {
        rows.append(new QTreeWidgetItem(
            {qs(disc.title), qs(disc.copiesText()), disc.complete() ? ok : failed}));
    }
    m_discs->addTopLevelItems(rows);
}

std::string BurnWorkResultDialog::reportText() const {
    return reportBytes(reportLines(result(), lookup()));
}

Result<void> BurnWorkResultDialog::saveReport(const std::filesystem::path& file) const {
    auto written = fs::writeFileAtomically(file, reportText());
    if (!written) {
        // The path is put before the write error's message, and the error code is kept.
        return makeError(file.string() + ": " + written.error().message, written.error().code);
    }
    return {};
}

void BurnWorkResultDialog::saveClicked() {
    const QString chosen = m_hooks.chooseReportFile(this, qs(reportFileName(m_outcome)));
    // An empty choice means the operator cancelled, and nothing is written.
    if (chosen.isEmpty()) {
        return;
    }
    if (auto saved = saveReport(chosen.toStdString()); !saved) {
        QMessageBox::warning(this, languageText(m_language, "Error"), qs(saved.error().message));
    }
}

}  // namespace lodestack::corvath
