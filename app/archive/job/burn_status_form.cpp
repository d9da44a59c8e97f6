/*
 * Hosts an archive job in a modal window and routes between the two. The constructor hands the
 * window to the job as both its UI and its view, together with the launcher, clock, drive and
 * serial services, a text lookup and an end callback. run() loads the texts, opens the report
 * endpoint named by the caption, queues the job's start and blocks in exec() until jobEnded closes
 * the window. Reports arriving at the endpoint are passed to the job, and the job answers through
 * ask, memo, status, progress and the view methods. ask() records each open prompt by name so that
 * closeDialog can click its button from outside.
 */
#include "app/archive/job/burn_status_form.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/archive/job/burn_prompts.h"
#include "app/core/dialogs/prompt_dialog.h"
#include "app/core/language/text_loader.h"
#include "app/core/log/log_writer.h"

namespace lodestack::corvath {

namespace {

// Used as both the window title and the name of the report endpoint.
constexpr const char* kCaptionKey = "Archive.frmBurnStatus";

// A linear search over the six prompts; an unknown name gives nullptr.
const BurnPrompt* findPrompt(std::string_view name) {
    for (const auto& prompt : kBurnPrompts) {
        if (prompt.dialog.name == name) {
            return &prompt;
        }
    }
    return nullptr;
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Puts the serial text in place once the dialog shows, after it loaded its own.
class SerialText : public QObject {
public:
    SerialText(QLabel* label, QString text) : m_label(label), m_text(std::move(text)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            m_label->setText(m_text);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLabel* m_label;
    QString m_text;
};

}  // namespace

// m_context is declared before m_job, so the references and lambdas given to the job already point
// at valid members. The window passes itself twice, as the job's UI and as its view.
TfrmBurnStatus::TfrmBurnStatus(BurnStatusContext context, QWidget* parent)
    : DriverWindow({Tool::Tallyman, Tool::Kilnwrite}, parent),
      m_context(std::move(context)),
      m_job(ArchiveJobPorts{*this, *this, m_context.launcher, m_context.clock, m_context.drives,
                            m_context.serials, autoloaderCommands(),
                            [this](std::string_view key) { return m_context.language.text(key); },
                            [this](const ArchiveOutcome& outcome) { jobEnded(outcome); }}) {
    setObjectName("TfrmBurnStatus");
    setModal(true);
    buildControls();
}

TfrmBurnStatus::~TfrmBurnStatus() = default;

void TfrmBurnStatus::buildControls() {
    m_info = new QGroupBox(this);
    m_info->setObjectName("gbBSInfo");
    // The skip property keeps loadControlTexts from overwriting labels that the job fills at run
    // time.
    auto makeLabel = [](QWidget* parent, const char* name) {
        auto* label = new QLabel(parent);
        label->setObjectName(name);
        label->setProperty(kLanguageSkipProperty, true);  // run-time texts
        return label;
    };
    m_jobTitle = makeLabel(m_info, "stBSJobTitle");
    m_startTime = makeLabel(m_info, "stBSStartTime");
    m_discType = makeLabel(m_info, "stBSDiscType");
    m_counter = makeLabel(m_info, "stBSOKCopies");
    m_status = makeLabel(m_info, "stBSStatus");
    m_gauge = new QProgressBar(m_info);
    m_gauge->setObjectName("pbBurnPercent");
    m_gauge->setRange(0, 100);
    // The gauge and the time-left label stay hidden until progress() or showTimeLeft() shows them.
    m_gauge->hide();
    m_timeLeft = makeLabel(m_info, "stBSTimeLeft");
    m_timeLeft->hide();
    auto* gaugeRow = new QHBoxLayout;
    gaugeRow->addWidget(m_gauge, 1);
    gaugeRow->addWidget(m_timeLeft);
    auto* infoLayout = new QVBoxLayout(m_info);
    for (auto* label : {m_jobTitle, m_discType, m_startTime, m_counter, m_status}) {
        infoLayout->addWidget(label);
    }
    infoLayout->addLayout(gaugeRow);

    m_record = new QGroupBox(this);
    m_record->setObjectName("gbBSRecord");
    m_memo = new QPlainTextEdit(m_record);
    m_memo->setObjectName("meBSRecord");
    m_memo->setReadOnly(true);
    (new QVBoxLayout(m_record))->addWidget(m_memo);

    m_endButton = new QPushButton(this);
    m_endButton->setObjectName("btnBSEndWork");
    connect(m_endButton, &QPushButton::clicked, this, [this] { m_job.endButtonClicked(); });
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_endButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_info);
    layout->addWidget(m_record, 1);
    layout->addLayout(buttonRow);
    resize(520, 420);
}

void TfrmBurnStatus::loadTexts() {
    setWindowTitle(languageText(m_context.language, kCaptionKey));
    loadControlTexts(this, "Archive", m_context.language);
}

ArchiveOutcome TfrmBurnStatus::run(ArchiveJobRequest request) {
    loadTexts();
    const std::string caption = m_context.language.text(kCaptionKey);
    // A failure is only logged. No tool report will arrive, and the planner's exit ends the job.
    if (auto opened = openEndpoint(caption); !opened) {
        // The tools cannot report; the planner's exit ends the job.
        WriteLog("The archive window could not receive reports: %s",
                 opened.error().message.c_str());
    }
    const JobWindow window{caption, handle().value_or(0)};
    // The start is queued so that it runs inside exec()'s loop. A job that ends at once still
    // reaches done() with the loop running.
    QTimer::singleShot(0, this, [this, request = std::move(request), window]() mutable {
        m_job.start(std::move(request), window);
    });
    exec();
    // Reached after jobEnded's done() has ended exec().
    return m_job.outcome();
}

// The finished callback runs while the window is still open; done(Accepted) then ends run()'s
// exec().
void TfrmBurnStatus::jobEnded(const ArchiveOutcome& outcome) {
    if (m_context.finished) {
        m_context.finished(outcome);
    }
    done(QDialog::Accepted);
}

DialogAnswer TfrmBurnStatus::ask(std::string_view dialogName,
                                 const std::vector<std::string>& textArguments) {
    // An unknown dialog name is logged and counts as Cancel.
    const BurnPrompt* prompt = findPrompt(dialogName);
    if (!prompt) {
        WriteLog("No dialog named %.*s", int(dialogName.size()), dialogName.data());
        return DialogAnswer::Cancel;
    }
    PromptDialog dialog(prompt->dialog, m_context.language, this);
    std::unique_ptr<SerialText> serialText;
    // The serial line is added only when both a text argument and a serial key are present:
    // TfrmWarnInsertDisc with {serial} shows the stWIDCommentDS text, a line break and the serial,
    // while TfrmCheckFile ignores its arguments.
    if (!textArguments.empty() && !prompt->serialTextKey.empty()) {
        serialText = std::make_unique<SerialText>(
            dialog.textLabel(),
            qs(m_context.language.text(prompt->serialTextKey) + "\n" + textArguments.front()));
        dialog.installEventFilter(serialText.get());
    }
    const std::string name(dialogName);
    // The entry stays registered only for as long as the dialog's own loop runs, which is the
    // window in which closeDialog can reach it.
    m_openPrompts[name] = &dialog;
    const DialogAnswer answer = dialog.ask();
    m_openPrompts.erase(name);
    return answer;
}

// Does nothing if the dialog is not open. Otherwise it clicks the first named button whose answer
// matches, which makes the pending ask() return that answer; the empty button entries are skipped.
void TfrmBurnStatus::closeDialog(std::string_view dialogName, DialogAnswer answer) {
    const auto open = m_openPrompts.find(dialogName);
    const BurnPrompt* prompt = findPrompt(dialogName);
    if (open == m_openPrompts.end() || !prompt) {
        return;
    }
    for (const auto& button : prompt->dialog.buttons) {
        if (!button.name.empty() && button.answer == answer) {
            if (auto* widget = open->second->button(button.name)) {
                widget->click();
            }
            return;
        }
    }
}

void TfrmBurnStatus::memo(const std::string& line) {
    m_memo->appendPlainText(qs(line));
}

void TfrmBurnStatus::status(const std::string& text) {
    m_status->setText(qs(text));
}

// An empty value hides the gauge; a value shows the gauge and sets its percentage.
void TfrmBurnStatus::progress(std::optional<int> percent) {
    m_gauge->setVisible(percent.has_value());
    if (percent) {
        m_gauge->setValue(*percent);
    }
}

void TfrmBurnStatus::clearMemo() {
    m_memo->clear();
}

void TfrmBurnStatus::showJobInfo(const std::string& jobTitle, const std::string& discType,
                                 const std::string& startTime) {
    m_jobTitle->setText(qs(jobTitle));
    m_discType->setText(qs(discType));
    m_startTime->setText(qs(startTime));
}

void TfrmBurnStatus::showCounter(const std::string& text) {
    m_counter->setText(qs(text));
}

void TfrmBurnStatus::showTimeLeft(const std::string& text) {
    m_timeLeft->setText(qs(text));
    m_timeLeft->setVisible(!text.empty());
}

void TfrmBurnStatus::enableEndButton(bool enabled) {
    m_endButton->setEnabled(enabled);
}

// While on, media arrivals from the main window go to the job; a callback missing from the context
// is skipped.
void TfrmBurnStatus::watchMediaArrival(bool on) {
    if (on && m_context.setMediaArrival) {
        m_context.setMediaArrival(
            [this](const std::string& deviceId) { m_job.mediaArrived(deviceId); });
    } else if (!on && m_context.clearMediaArrival) {
        m_context.clearMediaArrival();
    }
}

void TfrmBurnStatus::onAutoloaderReport(const AutoloaderReport& report) {
    m_job.autoloaderReport(report);
}

void TfrmBurnStatus::onToolReport(const ToolReport& report) {
    m_job.toolReport(report);
}

}  // namespace lodestack::corvath
