/*
 * Builds the search window, loads its texts from the language file, and turns the filter fields
 * into a SearchQuery that searchFolder runs against the current location. Results go into a
 * HitTableModel behind a sort proxy, so a row the view shows must be mapped back to the model
 * before its hit is read. A message endpoint, opened under the translated window title, lets other
 * programs restore, close or redirect the window. A path message replaces the location and repeats
 * the search if one was made. A double-click or the details button sends the hit's database to the
 * catalogue window.
 */
#include "siblings/quarry/window/quarry_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "app/catalogue/model/catalogue_window.h"
#include "app/catalogue/model/path_message.h"
#include "app/core/language/numbers.h"
#include "app/core/language/placeholders.h"
#include "app/core/language/text_loader.h"
#include "platform/bus/qt/qt_endpoint.h"
#include "siblings/quarry/search/console_search.h"
#include "siblings/quarry/window/hit_table_model.h"

namespace lodestack::quarry {
namespace {

// Setting the object name lets the tests find each control with findChild.
QLineEdit* edit(const char* name, QWidget* parent) {
    auto* created = new QLineEdit(parent);
    created->setObjectName(name);
    return created;
}

QLabel* label(const char* name, QWidget* parent) {
    auto* created = new QLabel(parent);
    created->setObjectName(name);
    return created;
}

}  // namespace

std::string_view titleKey(QuarryMode mode) {
    return mode == QuarryMode::AllJobs ? "Query.frmQuarryall" : "Query.frmQuarryone";
}

QuarryWindow::QuarryWindow(QuarryMode mode, const corvath::Language& language, std::string location,
                           QWidget* parent)
    : QWidget(parent), m_mode(mode), m_language(language), m_location(std::move(location)) {
    setObjectName(mode == QuarryMode::AllJobs ? "TfrmQuarryall" : "TfrmQuarryone");
    buildControls();
    loadTexts();
    // The endpoint uses the same text as the window title. If it cannot be opened, the window
    // still works, but it shows the error on its status line and receives no messages.
    auto endpoint = bus::QtEndpoint::open(m_language.text(titleKey(mode)), nullptr);
    if (endpoint) {
        m_endpoint = std::move(*endpoint);
        // The handler captures this. Because m_endpoint is a member, it is destroyed before the
        // widget base it calls into.
        m_endpoint->setHandler(
            [this](const bus::Message& message) { return handleMessage(message); });
    } else {
        m_status->setText(QString::fromStdString(endpoint.error().message));
    }
}

// Defined here, where QtEndpoint is a complete type, as unique_ptr requires.
QuarryWindow::~QuarryWindow() = default;

void QuarryWindow::buildControls() {
    m_locationLabel = label("stLocation", this);
    m_locationLabel->setProperty(corvath::kLanguageSkipProperty, true);
    m_name = edit("edName", this);
    // The name filter starts as "*", which matches every file.
    m_name->setText("*");
    m_minSize = edit("edMinSize", this);
    m_maxSize = edit("edMaxSize", this);
    m_from = edit("edFrom", this);
    m_to = edit("edTo", this);
    m_from->setPlaceholderText("yyyy-mm-dd");
    m_to->setPlaceholderText("yyyy-mm-dd");
    for (auto* field : {m_name, m_minSize, m_maxSize, m_from, m_to}) {
        // Pressing Enter in any filter field searches, just like the search button.
        connect(field, &QLineEdit::returnPressed, this, &QuarryWindow::search);
    }
    auto* searchButton = new QPushButton(this);
    searchButton->setObjectName("btnSearch");
    connect(searchButton, &QPushButton::clicked, this, &QuarryWindow::search);
    auto* detailsButton = new QPushButton(this);
    detailsButton->setObjectName("btnDetails");
    connect(detailsButton, &QPushButton::clicked, this, &QuarryWindow::openDetailsOfCurrent);

    m_hits = new HitTableModel(this);
    m_sorted = new QSortFilterProxyModel(this);
    m_sorted->setSourceModel(m_hits);
    // The proxy sorts by kSortRole, so sizes compare as numbers.
    m_sorted->setSortRole(HitTableModel::kSortRole);
    m_results = new QTableView(this);
    m_results->setObjectName("lvResult");
    m_results->setModel(m_sorted);
    m_results->setSortingEnabled(true);
    m_results->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_results->verticalHeader()->hide();
    m_results->horizontalHeader()->setStretchLastSection(true);
    connect(m_results, &QTableView::doubleClicked, this, &QuarryWindow::openDetailsOfCurrent);
    m_status = label("stStatus", this);
    m_status->setProperty(corvath::kLanguageSkipProperty, true);

    auto* filters = new QGridLayout;
    filters->addWidget(label("stName", this), 0, 0);
    filters->addWidget(m_name, 0, 1, 1, 3);
    filters->addWidget(label("stMinSize", this), 1, 0);
    filters->addWidget(m_minSize, 1, 1);
    filters->addWidget(label("stMaxSize", this), 1, 2);
    filters->addWidget(m_maxSize, 1, 3);
    filters->addWidget(label("stFrom", this), 2, 0);
    filters->addWidget(m_from, 2, 1);
    filters->addWidget(label("stTo", this), 2, 2);
    filters->addWidget(m_to, 2, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(searchButton);
    buttons->addWidget(detailsButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_locationLabel);
    layout->addLayout(filters);
    layout->addLayout(buttons);
    layout->addWidget(m_results, 1);
    layout->addWidget(m_status);
    resize(900, 560);
}

QString QuarryWindow::text(std::string_view key) const {
    return corvath::languageText(m_language, key);
}

void QuarryWindow::loadTexts() {
    // Control texts are loaded first, then the title, the location line and the column titles,
    // which need values filled in by code.
    corvath::loadControlTexts(this, "Quarry", m_language);
    setWindowTitle(text(titleKey(m_mode)));
    m_locationLabel->setText(QString::fromStdString(
        corvath::fillPlaceholders(m_language.text("Quarry.stLocation"), {m_location})));
    QStringList titles;
    // Column keys count from 1, so they run from lvResultCol1 to lvResultCol6.
    for (int column = 1; column <= HitTableModel::kColumns; ++column) {
        titles << text("Quarry.lvResultCol" + std::to_string(column));
    }
    m_hits->setColumnTitles(titles);
}

void QuarryWindow::setLocation(const std::string& location) {
    // Relabels the window with the new path. It searches again only if a search was already made;
    // otherwise it clears the hits so none from the old location remain.
    m_location = location;
    loadTexts();
    if (m_searched) {
        search();
    } else {
        m_hits->setHits({});
    }
}

std::optional<SearchQuery> QuarryWindow::queryFromControls() {
    SearchQuery query;
    // An empty name field searches with "*".
    query.nameMask = m_name->text().isEmpty() ? "*" : m_name->text().toStdString();
    // Returns nullopt, so return badFilter(field) ends queryFromControls after the status line
    // shows the rejected text.
    const auto badFilter = [this](const QLineEdit* field) {
        m_status->setText(QString::fromStdString(corvath::fillPlaceholders(
            m_language.text("Quarry.stBadFilter"), {field->text().toStdString()})));
        return std::nullopt;
    };
    // A size field such as "1G" goes through parseSize after trimming; an empty field leaves that
    // bound unset.
    for (auto [field, target] :
         {std::pair{m_minSize, &query.minSize}, std::pair{m_maxSize, &query.maxSize}}) {
        if (!field->text().isEmpty()) {
            const auto size = parseSize(field->text().trimmed().toStdString());
            if (!size) {
                return badFilter(field);
            }
            *target = size;
        }
    }
    for (auto [field, target] :
         {std::pair{m_from, &query.fromDate}, std::pair{m_to, &query.toDate}}) {
        // The first field that fails stops the whole query, so later fields are not checked.
        if (!field->text().isEmpty()) {
            const std::string date = field->text().trimmed().toStdString();
            if (!isDate(date)) {
                return badFilter(field);
            }
            *target = date;
        }
    }
    return query;
}

bool QuarryWindow::search() {
    const auto query = queryFromControls();
    if (!query) {
        return false;
    }
    // The flag is set before the search runs, so later path messages repeat the search even when
    // this one finds nothing.
    m_searched = true;
    auto found = searchFolder(m_location, *query);
    // The status line shows the number of hits and of jobs searched, both digit-grouped. Read
    // errors are added as a count only.
    std::string status = corvath::fillPlaceholders(
        m_language.text("Quarry.stFound"),
        {corvath::groupDigits(static_cast<std::int64_t>(found.hits.size())),
         corvath::groupDigits(static_cast<std::int64_t>(found.jobsSearched))});
    if (!found.errors.empty()) {
        status +=
            "  " + corvath::fillPlaceholders(
                       m_language.text("Quarry.stReadErrors"),
                       {corvath::groupDigits(static_cast<std::int64_t>(found.errors.size()))});
    }
    m_hits->setHits(std::move(found.hits));
    m_status->setText(QString::fromStdString(status));
    return true;
}

void QuarryWindow::openDetailsOfCurrent() {
    const QModelIndex current = m_results->currentIndex();
    if (!current.isValid()) {
        return;
    }
    // Sorting reorders rows, so the view's row is mapped through the proxy to the model's row.
    const SearchHit& hit = m_hits->hit(m_sorted->mapToSource(current).row());
    // If no catalogue window takes the message, the status line says so.
    if (!catalogue::sendPathMessage(catalogue::kCatalogueWindowTitle, hit.database.string())) {
        m_status->setText(text("Quarry.stNoCatalogue"));
    }
}

std::int64_t QuarryWindow::handleMessage(const bus::Message& message) {
    if (message.kind == bus::Kind::SysCommand && message.wParam == bus::kScRestore) {
        showNormal();
        raise();
        activateWindow();
    } else if (message.kind == bus::Kind::Close) {
        // Closing is deferred, so the handler returns its answer of 1 before the window closes.
        QTimer::singleShot(0, this, &QWidget::close);
    } else if (message.kind == bus::Kind::CopyData) {
        const auto strings = bus::decodeStrings(message.payload);
        if (strings && strings->size() == 1) {
            // The sender waits for the answer; the search runs after it.
            QTimer::singleShot(0, this, [this, path = strings->front()] { setLocation(path); });
        }
    }
    return 1;  // other layouts are ignored, as a window ignores foreign messages
}

}  // namespace lodestack::quarry
