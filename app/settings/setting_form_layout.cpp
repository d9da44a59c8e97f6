// The settings screen's controls: three tabs, the groups of each, and Reserve and
// Apply below them. Every control carries the name its language key uses.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/core/language/text_loader.h"
#include "app/settings/number_edit.h"
#include "app/settings/setting_form.h"
#include "app/settings/settings_model.h"

namespace lodestack::corvath {

namespace {

// The password field shows "*" for every character, whatever the desktop style.
class StarPasswordStyle : public QProxyStyle {
public:
    // Only the password character hint is replaced. Every other hint goes to the wrapped style, so
    // the field otherwise looks like any line edit on the desktop.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_LineEdit_PasswordCharacter) {
            return '*';
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The label starts without text. Word wrap lets a long translated text add lines to its row
// instead of widening the whole group.
QLabel* label(QWidget* parent, const char* name) {
    auto* text = new QLabel(parent);
    text->setObjectName(name);
    text->setWordWrap(true);
    return text;
}

// A label that shares its text with other controls ("Setting.enSpace").
QLabel* keyedLabel(QWidget* parent, const char* key) {
    auto* text = new QLabel(parent);
    // The name is built from the part after the first dot plus "Label": "Setting.enSpace" gives
    // "enSpaceLabel". Every disc row therefore has a label with the same name, and the key itself
    // travels in the property.
    text->setObjectName(QString(key).section('.', 1) + "Label");
    text->setProperty(kLanguageKeyProperty, key);
    return text;
}

// A label with a fixed text that no language changes ("DVD DL:", "MB").
QLabel* fixedLabel(QWidget* parent, const QString& text) {
    auto* fixed = new QLabel(text, parent);
    fixed->setProperty(kLanguageSkipProperty, true);
    return fixed;
}

QCheckBox* checkBox(QWidget* parent, const char* name) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(name);
    return box;
}

QLineEdit* lineEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QPushButton* button(QWidget* parent, const char* name) {
    auto* push = new QPushButton(parent);
    push->setObjectName(name);
    return push;
}

QGroupBox* group(QWidget* parent, const char* name) {
    auto* box = new QGroupBox(parent);
    box->setObjectName(name);
    return box;
}

// A tab scrolls when its groups are taller than the screen's frame.
QWidget* tab(QTabWidget* tabs, const char* name) {
    // The scroll area is what goes into the tab widget, with an empty title. The inner page is
    // returned so the caller lays its groups out there. Because the widget is resizable, the page
    // follows the area's width and scroll bars appear only for height.
    auto* scroller = new QScrollArea(tabs);
    scroller->setObjectName(name);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroller);
    scroller->setWidget(page);
    tabs->addTab(scroller, QString());
    return page;
}

// Both lists are indexed by the DiscType value, the same index that buildBurnTab uses for m_space
// and m_speed, so their order must follow the enum.
constexpr std::array<const char*, 5> kSpaceNames{"cseCDSpace", "cseDVDSpace", "cseDVDDLSpace",
                                                 "cseBDSpace", "cseBDDLSpace"};
constexpr std::array<const char*, 5> kSpeedNames{"cbCDSpeed", "cbDVDSpeed", "cbDVDDLSpeed",
                                                 "cbBDSpeed", "cbBDDLSpeed"};

}  // namespace

// The language and update groups sit side by side in a top row, above the e-mail and path groups.
// The final stretch keeps all the groups at the top of a tall tab.
void TfrmSetting::buildSystemTab(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    auto* languageGroup = group(page, "gbLanguage");
    m_language = new QComboBox(languageGroup);
    m_language->setObjectName("cbLanguage");
    (new QVBoxLayout(languageGroup))->addWidget(m_language);

    auto* updateGroup = group(page, "gbUpdate");
    m_autoCheckUpdate = checkBox(updateGroup, "cbAutoCheckUpdate");
    auto* updateLayout = new QVBoxLayout(updateGroup);
    updateLayout->addWidget(m_autoCheckUpdate);
    updateLayout->addWidget(label(updateGroup, "stUComment"));

    auto* emailGroup = group(page, "gbEMail");
    buildEMailGroup(new QGridLayout(emailGroup));

    auto* pathGroup = group(page, "gbPath");
    auto* paths = new QGridLayout(pathGroup);
    m_tempPath = lineEdit(pathGroup, "edTempPath");
    m_dbPath = lineEdit(pathGroup, "edDBPath");
    // The operator cannot type a path into either field. The values shown come from outside these
    // controls.
    m_tempPath->setReadOnly(true);
    m_dbPath->setReadOnly(true);
    paths->addWidget(label(pathGroup, "stTempPath"), 0, 0);
    paths->addWidget(m_tempPath, 0, 1);
    paths->addWidget(button(pathGroup, "btnTempPath"), 0, 2);
    paths->addWidget(label(pathGroup, "stDBPath"), 1, 0);
    paths->addWidget(m_dbPath, 1, 1);
    paths->addWidget(button(pathGroup, "btnDBPath"), 1, 2);

    auto* topRow = new QHBoxLayout;
    topRow->addWidget(languageGroup);
    topRow->addWidget(updateGroup);
    layout->addLayout(topRow);
    layout->addWidget(emailGroup);
    layout->addWidget(pathGroup);
    layout->addStretch();
}

void TfrmSetting::buildEMailGroup(QGridLayout* grid) {
    // The grid was created on the e-mail group box, so its parent widget is that box and every
    // control made here belongs to it.
    QWidget* box = grid->parentWidget();
    m_finishEMailNotify = checkBox(box, "cbFinishEMailNotify");
    m_email = lineEdit(box, "edEMail");
    m_smtpHost = lineEdit(box, "edSMTPHost");
    // The port edit takes its range from the key's minimum and maximum, so the control accepts the
    // same span as the setting.
    const IntegerKey* port = findIntegerKey("Port");
    m_port = new NumberEdit("csePort", port->minimum, port->maximum, box);
    m_userName = lineEdit(box, "edUserName");
    m_password = lineEdit(box, "mePassword");
    m_password->setEchoMode(QLineEdit::Password);
    // Owned by the screen, whose children go after the tabs that hold the field.
    auto* starStyle = new StarPasswordStyle;
    starStyle->setParent(this);
    m_password->setStyle(starStyle);
    m_caFile = lineEdit(box, "edSMTPCAFile");
    m_caFileButton = button(box, "btnSMTPCAFile");
    m_emailTest = button(box, "btnEMailTest");

    // The notify box spans all three columns of row 0, so the caption and field rows start at row
    // 1.
    grid->addWidget(m_finishEMailNotify, 0, 0, 1, 3);
    const std::array<std::pair<const char*, QWidget*>, 6> rows{{
        {"stEMail", m_email},
        {"stSMTPHost", m_smtpHost},
        {"stPort", m_port},
        {"stUserName", m_userName},
        {"stPassword", m_password},
        {"stSMTPCAFile", m_caFile},
    }};
    // Each caption and its field go into m_emailFields together. The two buttons are added after
    // them, so the list covers the whole group apart from the notify box.
    int row = 1;
    for (const auto& [labelName, field] : rows) {
        QLabel* caption = label(box, labelName);
        grid->addWidget(caption, row, 0);
        grid->addWidget(field, row, 1);
        m_emailFields.push_back(caption);
        m_emailFields.push_back(field);
        ++row;
    }
    // With six rows starting at 1, the loop leaves row at 7. Row 6 is the CA file row, so its
    // chooser sits in column 2 beside edSMTPCAFile, and the test button goes under it on row 7.
    grid->addWidget(m_caFileButton, row - 1, 2);
    grid->addWidget(m_emailTest, row, 2);
    m_emailFields.push_back(m_caFileButton);
    m_emailFields.push_back(m_emailTest);
}

void TfrmSetting::buildBurnTab(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    auto* splitGroup = group(page, "gbSplitFunc");
    auto* split = new QGridLayout(splitGroup);
    m_splitFunc = checkBox(splitGroup, "cbSplitFunc");
    // Both split values have a fixed range of 1 to 99 here, unlike the other number edits, which
    // read their range from a key.
    m_fileLess = new NumberEdit("cseFile", 1, 99, splitGroup);
    m_discSpace = new NumberEdit("cseSpace", 1, 99, splitGroup);
    QLabel* fileHead = label(splitGroup, "stFileHead");
    QLabel* spaceHead = label(splitGroup, "stSpaceHead");
    split->addWidget(m_splitFunc, 0, 0, 1, 2);
    split->addWidget(fileHead, 1, 0);
    split->addWidget(m_fileLess, 1, 1);
    split->addWidget(spaceHead, 2, 0);
    split->addWidget(m_discSpace, 2, 1);
    split->addWidget(label(splitGroup, "stSFComment"), 3, 0, 1, 2);
    // The split list holds the two captions and their edits, but not the splitting box itself or
    // the comment label.
    m_splitFields = {fileHead, m_fileLess, spaceHead, m_discSpace};

    auto* checksumGroup = group(page, "gbChecksums");
    auto* checksums = new QVBoxLayout(checksumGroup);
    m_checksums = checkBox(checksumGroup, "cbChecksums");
    checksums->addWidget(m_checksums);
    checksums->addWidget(label(checksumGroup, "stChecksumsComment"));

    auto* discGroup = group(page, "gbDiscSetting");
    auto* discs = new QGridLayout(discGroup);
    // Each disc type gets the row equal to its index, with six columns: name, space caption,
    // capacity edit, "MB", speed caption and speed list.
    for (const auto& info : kDiscTypes) {
        const auto index = static_cast<std::size_t>(info.type);
        const int row = static_cast<int>(index);
        const IntegerKey* space = findIntegerKey(info.spaceKey);
        m_space[index] =
            new NumberEdit(kSpaceNames[index], space->minimum, space->maximum, discGroup);
        m_speed[index] = new QComboBox(discGroup);
        m_speed[index]->setObjectName(kSpeedNames[index]);
        // Speeds are added in the order speedList gives them. Each is converted with its explicit
        // size, because a string_view need not end in a null character.
        for (std::string_view speed : speedList(info.type)) {
            m_speed[index]->addItem(QString::fromUtf8(speed.data(), speed.size()));
        }
        discs->addWidget(
            fixedLabel(discGroup, QString::fromUtf8(info.name.data(), info.name.size()) + ":"), row,
            0);
        discs->addWidget(keyedLabel(discGroup, "Setting.enSpace"), row, 1);
        discs->addWidget(m_space[index], row, 2);
        discs->addWidget(fixedLabel(discGroup, "MB"), row, 3);
        discs->addWidget(keyedLabel(discGroup, "Setting.maxBurnSpeed"), row, 4);
        discs->addWidget(m_speed[index], row, 5);
    }
    layout->addWidget(splitGroup);
    layout->addWidget(checksumGroup);
    layout->addWidget(discGroup);
    layout->addStretch();
}

void TfrmSetting::buildOtherTab(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    auto* serialGroup = group(page, "gbDiscIDEdit");
    auto* grid = new QGridLayout(serialGroup);
    m_encode = checkBox(serialGroup, "cbEncode");
    m_prefix = lineEdit(serialGroup, "edPrefix");
    m_suffix = lineEdit(serialGroup, "edSuffix");
    // The digit count and the start value each take their limits from their own key, using the key
    // names exactly as written.
    const IntegerKey* digits = findIntegerKey("SerialNumder");
    const IntegerKey* start = findIntegerKey("StartValue");
    m_serialDigits = new NumberEdit("cseSN", digits->minimum, digits->maximum, serialGroup);
    m_startValue = new NumberEdit("cseStartValue", start->minimum, start->maximum, serialGroup);
    grid->addWidget(m_encode, 0, 0, 1, 2);
    grid->addWidget(label(serialGroup, "stDIDEComment"), 1, 0, 1, 2);
    const std::array<std::pair<const char*, QWidget*>, 4> rows{{
        {"stPrefix", m_prefix},
        {"stSuffix", m_suffix},
        {"stSN", m_serialDigits},
        {"stStartValue", m_startValue},
    }};
    // Rows 0 and 1 hold the encode box and the comment, so the four caption and field rows fill
    // rows 2 to 5. Like the e-mail group, they are collected in m_serialFields.
    int row = 2;
    for (const auto& [labelName, field] : rows) {
        QLabel* caption = label(serialGroup, labelName);
        grid->addWidget(caption, row, 0);
        grid->addWidget(field, row, 1);
        m_serialFields.push_back(caption);
        m_serialFields.push_back(field);
        ++row;
    }
    layout->addWidget(serialGroup);
    layout->addStretch();
}

// The tabs are created in the order System, Burn, Other, which gives them indexes 0, 1 and 2.
// Reserve and Apply sit below the tabs, pushed to the right by the stretch.
void TfrmSetting::buildControls() {
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("pcSetting");
    buildSystemTab(tab(m_tabs, "tsSystem"));
    buildBurnTab(tab(m_tabs, "tsBurn"));
    buildOtherTab(tab(m_tabs, "tsOther"));
    m_reserve = button(this, "btnReserve");
    m_apply = button(this, "btnApply");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_reserve);
    buttons->addWidget(m_apply);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);
}

}  // namespace lodestack::corvath
