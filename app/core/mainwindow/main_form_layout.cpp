// The main window's controls: the four items on the left, the side links at the
// top right, the content frame shBG for the screens and the web panel below the items.
#include <QFrame>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>

#include "app/core/language/language.h"
#include "app/core/mainwindow/clickable_label.h"
#include "app/core/mainwindow/internet_state.h"
#include "app/core/mainwindow/main_form.h"

namespace lodestack::corvath {

namespace {

constexpr QRect kContentFrame{150, 40, 626, 495};
constexpr QRect kWebPanel{6, 340, 138, 194};
constexpr int kItemLeft = 6;
constexpr int kItemTop = 40;
constexpr int kItemWidth = 138;
constexpr int kItemHeight = 66;
constexpr int kItemGap = 8;
constexpr QColor kFrameColour{0xF4, 0xF7, 0xFB};
constexpr QColor kItemColour{0xD5, 0xDF, 0xEC};
constexpr QColor kHighlightColour{0x3C, 0x6E, 0xB4};
constexpr const char* kHelpIcon = ":/corvath/icons/help.svg";
constexpr const char* kDonateIcon = ":/corvath/icons/donate.svg";  // a heart: a gift

void fill(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QToolButton* sideLink(QWidget* parent, const char* name, const QIcon& icon, int x) {
    auto* link = new QToolButton(parent);
    link->setObjectName(name);
    link->setIcon(icon);
    link->setAutoRaise(true);  // the hover image
    link->setGeometry(x, 6, 28, 28);
    return link;
}

}  // namespace

void MainForm::buildItems() {
    m_contentFrame = new QFrame(this);
    m_contentFrame->setObjectName("shBG");
    m_contentFrame->setFrameShape(QFrame::Box);
    m_contentFrame->setGeometry(kContentFrame);
    fill(m_contentFrame, kFrameColour);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const QString number = QString::number(i + 1);
        const QRect place(kItemLeft, kItemTop + static_cast<int>(i) * (kItemHeight + kItemGap),
                          kItemWidth, kItemHeight);
        auto& item = m_items[i];
        item.background = new ClickableLabel(this);
        item.background->setObjectName("imBGItem" + number);
        item.background->setGeometry(place);
        fill(item.background, kItemColour);
        item.highlight = new QLabel(this);
        item.highlight->setObjectName("imItem" + number);
        item.highlight->setGeometry(place.adjusted(0, 0, -(kItemWidth - 6), 0));
        fill(item.highlight, kHighlightColour);
        item.highlight->hide();
        item.label = new ClickableLabel(this);
        item.label->setObjectName("stItem" + number);
        item.label->setAlignment(Qt::AlignCenter);
        item.label->setGeometry(place.adjusted(12, 18, -6, -18));
        item.label->takeKeyboardFocus();  // Tab visits the four items in order
        const Item target = static_cast<Item>(i + 1);
        connect(item.background, &ClickableLabel::clicked, this,
                [this, target] { selectItem(target); });
        connect(item.label, &ClickableLabel::clicked, this, [this, target] { selectItem(target); });
    }
}

void MainForm::buildSideLinks() {
    auto* help = sideLink(this, "imHelp", QIcon(kHelpIcon), kMainClientWidth - 100);
    auto* donate = sideLink(this, "imDonate", QIcon(kDonateIcon), kMainClientWidth - 68);
    auto* about = sideLink(this, "imAbout", style()->standardIcon(QStyle::SP_MessageBoxInformation),
                           kMainClientWidth - 36);
    connect(help, &QToolButton::clicked, this, &MainForm::openHelp);
    connect(donate, &QToolButton::clicked, this, &MainForm::openDonate);
    connect(about, &QToolButton::clicked, this, &MainForm::showAbout);
}

void MainForm::buildWebPanel() {
    m_webPanel = new QTextBrowser(this);
    m_webPanel->setObjectName("wbAdvertisement");
    m_webPanel->setGeometry(kWebPanel);
    m_webPanel->setOpenLinks(false);
    connect(m_webPanel, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { openLink(url); });
}

// The panel shows the local page; online, the page's own link opens in the
// desktop browser, as no browser engine is embedded.
void MainForm::showWebPanel() {
    const auto& links = m_context.language.links();
    const auto page = localPage(links.advertisementNoNetwork);
    m_webPanel->clear();
    if (!links.advertisementNoNetwork.empty()) {
        m_webPanel->setSource(QUrl::fromLocalFile(QString::fromStdString(page.string())));
    }
    if (hasInternetConnection() && !links.advertisementConnect.empty()) {
        m_webPanel->setToolTip(QString::fromStdString(links.advertisementConnect));
        // The host names the link; a whole address would break over the panel's lines.
        const QUrl online(QString::fromStdString(links.advertisementConnect));
        const QString shown = online.host().isEmpty() ? online.toString() : online.host();
        m_webPanel->append(QStringLiteral("<p><a href=\"%1\">%2</a></p>")
                               .arg(online.toString().toHtmlEscaped(), shown.toHtmlEscaped()));
    }
}

// A page of the program folder in the current language: the same name in a folder
// named after the language beside it, when the language has one.
std::filesystem::path MainForm::localPage(const std::string& relative) const {
    const auto page = m_context.programFolder / relative;
    const auto translated = page.parent_path() / m_context.language.name() / page.filename();
    std::error_code ignored;
    return std::filesystem::is_regular_file(translated, ignored) ? translated : page;
}

// The selected item shows its highlight and takes the content frame's colour.
void MainForm::markItem(Item item, bool selected) {
    auto& controls = m_items[static_cast<std::size_t>(item) - 1];
    controls.highlight->setVisible(selected);
    fill(controls.label, selected ? kFrameColour : palette().color(QPalette::Window));
    if (!selected) {
        controls.label->setAutoFillBackground(false);
    }
}

}  // namespace lodestack::corvath
