/*
 * Builds the disc list window and keeps it in step with records received over the bus. The title
 * comes from the selected language's ini file. listen() opens a Qt endpoint under that title.
 * After that, each three-field record updates or adds the row keyed by its disc number, and a
 * close message closes the window.
 */
#include "siblings/platterscan/disc_list_form.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <charconv>

#include "platform/bus/qt/qt_endpoint.h"
#include "platform/ini/ini.h"

namespace lodestack::platterscan {

namespace {
constexpr const char* kTitleKey = "Restore.frmDiscList";
constexpr std::size_t kRecordFields = 3;
}  // namespace

// Reads the language name from Language.ini, defaulting to English. It then reads the title key
// from that language's own file, in the section named after the language, defaulting to
// Platterscan.
std::string discListTitle(const std::filesystem::path& programFolder) {
    const auto folder = programFolder / "Language";
    const std::string language =
        ini::readString(folder / "Language.ini", "Setting", "SelectLanguage", "English");
    return ini::readString(folder / (language + ".ini"), language, kTitleKey, "Platterscan");
}

DiscListForm::DiscListForm(const std::string& title, QWidget* parent)
    : QWidget(parent), m_list(new QTreeWidget(this)) {
    setObjectName("TfrmDiscList");
    setWindowTitle(QString::fromStdString(title));
    m_list->setObjectName("lvDiscList");
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({"#", "Disc", "Status"});
    m_list->setRootIsDecorated(false);
    m_list->header()->setStretchLastSection(true);
    m_list->setColumnWidth(1, 300);
    (new QVBoxLayout(this))->addWidget(m_list);
    resize(520, 300);
}

DiscListForm::~DiscListForm() = default;

Result<void> DiscListForm::listen() {
    // The endpoint is named after the window title, so listen() must run after the constructor has
    // set the title; senders find the window by that text.
    auto endpoint = bus::QtEndpoint::open(windowTitle().toStdString(), this);
    if (!endpoint) {
        return endpoint.error();
    }
    m_endpoint = std::move(*endpoint);
    m_endpoint->setHandler([this](const bus::Message& message) { return handleMessage(message); });
    return {};
}

std::int64_t DiscListForm::handleMessage(const bus::Message& message) {
    if (message.kind == bus::Kind::Close) {
        // The endpoint is still answering: close once the answer is out.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return 1;
    }
    const auto fields = bus::decodeStrings(message.payload);
    // Any message other than a CopyData message holding exactly three strings is answered with 1
    // and otherwise ignored.
    if (message.kind != bus::Kind::CopyData || !fields || fields->size() != kRecordFields) {
        return 1;
    }
    const std::string& number = (*fields)[0];
    int value = 0;
    // A number that does not start with digits, such as x, drops the record; from_chars stops at
    // the first non-digit, so 12a is read as 12.
    if (std::from_chars(number.data(), number.data() + number.size(), value).ec != std::errc{}) {
        return 1;
    }
    // The parsed value is formatted again before it is used as the key, so 01 and 1 land on the
    // same row, because rows are matched on the exact text of column 0.
    const QString key = QString::number(value);
    const auto found = m_list->findItems(key, Qt::MatchExactly, 0);
    auto* row = found.isEmpty() ? new QTreeWidgetItem(m_list) : found.front();
    row->setText(0, key);
    row->setText(1, QString::fromStdString((*fields)[1]));
    row->setText(2, QString::fromStdString((*fields)[2]));
    return 1;
}

}  // namespace lodestack::platterscan
