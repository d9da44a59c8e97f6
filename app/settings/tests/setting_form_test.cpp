/*
 * Drives the settings screen through its own widgets inside the fixture's main window, then checks
 * the Apply button's state, field texts, the values reloaded from the settings file, the log and
 * the dialogs a ModalRecorder saw. Edits go in by key clicks and button clicks, so the field
 * filters and the enable rules take part as they would for an operator. Outside changes come
 * through the fixture's m_model, and folder choices through m_chosen. Several tests start from
 * enableAllFields, whose Apply sets the baseline that later edits are compared against.
 */
#include <sys/stat.h>
#include <unistd.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "app/settings/test_result_texts.h"
#include "app/settings/tests/settings_fixture.h"
#include "platform/ini/ini.h"
#include "platform/secrets/secrets.h"

namespace lodestack::corvath::settings_test {
namespace {

using testing::HasSubstr;
using testing::Not;

// Clears first so the typed text replaces the old value rather than adding to it. Key clicks,
// unlike setText, pass through the field's input filtering, which the digit tests rely on.
void retype(QLineEdit* field, const QString& text) {
    field->clear();
    QTest::keyClicks(field, text);
}

// Ticks the three check boxes and applies, so every dependent field takes input.
void enableAllFields(SettingsScreenTest& test) {
    // These are the three boxes that the dependent-fields test shows each guarding a group of
    // fields.
    for (const char* box : {"cbFinishEMailNotify", "cbSplitFunc", "cbEncode"}) {
        test.control<QCheckBox>(box)->click();
    }
    // Applying makes the ticked state the stored baseline, so later edits are compared against it
    // and Apply starts out disabled.
    test.control<QPushButton>("btnApply")->click();
}

// Each case starts from the applied values and checks whether Apply ends enabled. "port changed
// and back" shows the comparison is against the applied values, not against whether an edit
// happened. The two emptied cases show an empty number field does not count as a difference.
TEST_F(SettingsScreenTest, ApplyIsEnabledExactlyWhileAFieldDiffersFromTheAppliedValues) {
    struct Case {
        const char* name;
        std::function<void(SettingsScreenTest&)> edit;
        bool enabled;
    };
    const std::vector<Case> cases{
        {"port changed", [](auto& t) { retype(t.template control<QLineEdit>("csePort"), "587"); },
         true},
        {"port changed and back",
         [](auto& t) {
             retype(t.template control<QLineEdit>("csePort"), "587");
             // 25 must be the applied port here, since the case expects Apply to be disabled
             // again.
             retype(t.template control<QLineEdit>("csePort"), "25");
         },
         false},
        {"port emptied", [](auto& t) { t.template control<QLineEdit>("csePort")->clear(); }, false},
        {"capacity emptied", [](auto& t) { t.template control<QLineEdit>("cseDVDSpace")->clear(); },
         false},
        {"password typed",
         [](auto& t) { QTest::keyClicks(t.template control<QLineEdit>("mePassword"), "x"); }, true},
        {"CA file typed",
         [](auto& t) { QTest::keyClicks(t.template control<QLineEdit>("edSMTPCAFile"), "/c"); },
         true},
        {"speed chosen",
         [](auto& t) { t.template control<QComboBox>("cbBDSpeed")->setCurrentIndex(0); }, true},
        {"check box ticked and unticked",
         [](auto& t) {
             t.template control<QCheckBox>("cbAutoCheckUpdate")->click();
             t.template control<QCheckBox>("cbAutoCheckUpdate")->click();
         },
         false},
        {"language chosen",
         [](auto& t) { t.template control<QComboBox>("cbLanguage")->setCurrentText("Deutsch"); },
         true},
    };
    // Fields such as mePassword and csePort stay disabled until their box is ticked, and the cases
    // type into them.
    enableAllFields(*this);
    for (const auto& c : cases) {
        // Resets every widget to the applied values, so one case's edits do not carry into the
        // next.
        m_form->showCurrentSettings();
        ASSERT_FALSE(applyEnabled()) << c.name;
        c.edit(*this);
        EXPECT_EQ(applyEnabled(), c.enabled) << c.name;
    }
}

// "4a6-5" becomes "465" because letters and the minus sign are dropped. Backspace still works.
// cseSN takes a single digit, so "12" keeps only "1".
TEST_F(SettingsScreenTest, NumberFieldsTakeOnlyDigitsUpToTheirLargestValue) {
    enableAllFields(*this);
    auto* port = control<QLineEdit>("csePort");
    retype(port, "4a6-5");
    EXPECT_EQ(port->text(), "465");
    QTest::keyClick(port, Qt::Key_Backspace);
    EXPECT_EQ(port->text(), "46");
    auto* digits = control<QLineEdit>("cseSN");
    retype(digits, "12");
    EXPECT_EQ(digits->text(), "1");
    // Leaving a field shows the number within its range that Apply will use.
    retype(port, "99999");
    port->clearFocus();
    // The test raises editingFinished itself rather than relying on the focus change to raise it.
    emit port->editingFinished();
    // 99999 is above the port field's largest value, so leaving the field brings it down to 65533.
    EXPECT_EQ(port->text(), "65533");
}

TEST_F(SettingsScreenTest, FewerSerialDigitsLowerTheStartValue) {
    // Ticking cbEncode enables cseSN and cseStartValue.
    control<QCheckBox>("cbEncode")->click();
    auto* start = control<QLineEdit>("cseStartValue");
    auto* digits = control<QLineEdit>("cseSN");
    retype(start, "150");
    // Two digits allow at most 99, so a start of 150 is lowered to 99.
    retype(digits, "2");
    EXPECT_EQ(start->text(), "99");
    digits->clear();  // empty: no rule
    EXPECT_EQ(start->text(), "99");
    retype(digits, "9");  // outside 1 to 8: no rule
    EXPECT_EQ(start->text(), "99");
    // With four digits the start field accepts at most four characters, so "12345" stops at
    // "1234".
    retype(digits, "4");
    retype(start, "12345");
    EXPECT_EQ(start->text(), "1234");  // a fifth digit cannot be typed
}

// A job advances the disc serial counter while the screen is open: the screen shows
// the new value, and applying another setting never writes an older one back; a
// value the operator typed stands.
TEST_F(SettingsScreenTest, CounterAdvancedByAJobIsShownAndNeverWrittenBack) {
    auto* start = control<QLineEdit>("cseStartValue");
    // setStartValue on the model stands in for a job advancing the counter. The field follows at
    // once, and Apply stays disabled because the shown value is the applied one.
    ASSERT_TRUE(m_model->setStartValue(42));
    EXPECT_EQ(start->text(), "42");
    EXPECT_FALSE(applyEnabled());

    control<QCheckBox>("cbAutoCheckUpdate")->click();
    control<QPushButton>("btnApply")->click();
    // Applying an unrelated change writes the counter's new value, 42, not the value the screen
    // first showed.
    EXPECT_EQ(ini::readString(m_settings.file(), "Other", "StartValue", ""), "42");

    // Ticking cbEncode enables the start field. The typed 7 is then kept over the model's later
    // 43, and Apply writes 7.
    control<QCheckBox>("cbEncode")->click();
    retype(start, "7");
    ASSERT_TRUE(m_model->setStartValue(43));
    EXPECT_EQ(start->text(), "7");
    control<QPushButton>("btnApply")->click();
    EXPECT_EQ(ini::readString(m_settings.file(), "Other", "StartValue", ""), "7");
}

// Each box starts unticked with its fields disabled, and one click enables them all. The field
// lists do not overlap and no box is unticked, so the cases do not disturb each other.
TEST_F(SettingsScreenTest, CheckBoxesEnableTheirDependentFields) {
    struct Case {
        const char* box;
        std::vector<const char*> fields;
    };
    const std::vector<Case> cases{
        {"cbFinishEMailNotify",
         {"edEMail", "edSMTPHost", "csePort", "edUserName", "mePassword", "edSMTPCAFile",
          "btnSMTPCAFile", "btnEMailTest"}},
        {"cbSplitFunc", {"cseFile", "cseSpace", "stFileHead", "stSpaceHead"}},
        {"cbEncode", {"edPrefix", "edSuffix", "cseSN", "cseStartValue"}},
    };
    for (const auto& c : cases) {
        auto* box = control<QCheckBox>(c.box);
        ASSERT_FALSE(box->isChecked()) << c.box;
        for (const char* field : c.fields) {
            EXPECT_FALSE(control<QWidget>(field)->isEnabled()) << field;
        }
        box->click();
        for (const char* field : c.fields) {
            EXPECT_TRUE(control<QWidget>(field)->isEnabled()) << field;
        }
    }
}

// The archive screen turns splitting on for this run only: the box shows it as an
// unapplied edit, and nothing reaches the file until Apply.
TEST_F(SettingsScreenTest, SplittingTurnedOnForTheRunIsAnUnappliedEdit) {
    // Splitting turned on from outside ticks the box and enables cseFile, but the file keeps false
    // until Apply. Reserve drops the change as it would any other edit.
    m_model->turnSplittingOnForRun();
    EXPECT_TRUE(control<QCheckBox>("cbSplitFunc")->isChecked());
    EXPECT_TRUE(control<QWidget>("cseFile")->isEnabled());
    EXPECT_TRUE(applyEnabled());
    EXPECT_FALSE(m_settings.load().burn.splitFunction);
    control<QPushButton>("btnReserve")->click();
    EXPECT_FALSE(control<QCheckBox>("cbSplitFunc")->isChecked());
}

// The password field's tooltip names the file the store really uses.
TEST_F(SettingsScreenTest, PasswordHintNamesTheFileStoresOwnFile) {
    // A store file away from the usual place, so the hint can only contain it if the path comes
    // from the store itself.
    const auto file = m_data / "elsewhere" / "keys.ini";
    secrets::FileSecretStore store(file);
    const QString hint = passwordStoreHint(m_language, store);
    EXPECT_TRUE(hint.contains(QString::fromStdString(file.string()))) << hint.toStdString();
}

// Sets fields across all three groups, applies them, and reloads them through m_settings. The
// password comes back from the reload, yet it is absent from the settings file text and the log,
// and the field masks it.
TEST_F(SettingsScreenTest, AppliedSettingsSurviveARestartAndThePasswordStaysOutOfFileAndLog) {
    control<QCheckBox>("cbFinishEMailNotify")->click();
    retype(control<QLineEdit>("edEMail"), "ann@example.org");
    retype(control<QLineEdit>("edSMTPHost"), "mail.example.org");
    retype(control<QLineEdit>("csePort"), "465");
    retype(control<QLineEdit>("edUserName"), "ann");
    retype(control<QLineEdit>("mePassword"), "Pa55-word-secret");
    retype(control<QLineEdit>("edSMTPCAFile"), "/etc/ssl/private-ca.pem");
    control<QCheckBox>("cbSplitFunc")->click();
    retype(control<QLineEdit>("cseFile"), "42");
    // Checksums are on by default, so this click turns them off, and false is expected on reload.
    control<QCheckBox>("cbChecksums")->click();  // on by default
    retype(control<QLineEdit>("cseCDSpace"), "650");
    // Index 0 of spaceMb and speed holds the CD values.
    control<QComboBox>("cbCDSpeed")->setCurrentText("16X");
    control<QCheckBox>("cbEncode")->click();
    retype(control<QLineEdit>("edPrefix"), "TAX-");
    retype(control<QLineEdit>("cseSN"), "5");
    retype(control<QLineEdit>("cseStartValue"), "777");
    control<QPushButton>("btnApply")->click();
    EXPECT_FALSE(applyEnabled());

    const Settings reloaded = m_settings.load();
    EXPECT_TRUE(reloaded.system.finishEMailNotify);
    EXPECT_EQ(reloaded.system.email, "ann@example.org");
    EXPECT_EQ(reloaded.system.smtpHost, "mail.example.org");
    EXPECT_EQ(reloaded.system.port, 465);
    EXPECT_EQ(reloaded.system.username, "ann");
    EXPECT_EQ(reloaded.system.password, "Pa55-word-secret");
    EXPECT_EQ(reloaded.system.smtpCaFile, "/etc/ssl/private-ca.pem");
    EXPECT_TRUE(reloaded.burn.splitFunction);
    EXPECT_EQ(reloaded.burn.fileLess, 42);
    EXPECT_FALSE(reloaded.burn.checksums);
    EXPECT_EQ(reloaded.burn.spaceMb[0], 650);
    EXPECT_EQ(reloaded.burn.speed[0], "16X");
    EXPECT_TRUE(reloaded.other.encode);
    EXPECT_EQ(reloaded.other.prefix, "TAX-");
    EXPECT_EQ(reloaded.other.serialNumder, 5);
    EXPECT_EQ(reloaded.other.startValue, 777);

    EXPECT_THAT(settingsText(), Not(HasSubstr("Pa55-word-secret")));
    EXPECT_THAT(log(), Not(HasSubstr("Pa55-word-secret")));
    EXPECT_THAT(log(), HasSubstr("Setting is changed."));
    EXPECT_EQ(control<QLineEdit>("mePassword")->echoMode(), QLineEdit::Password);
    // The tooltip is the text returned by the fixture's password-hint function.
    EXPECT_EQ(control<QLineEdit>("mePassword")->toolTip(), "kept in the test's file");
}

// Reserve puts back the applied values: the empty prefix and "MAX" for the DVD speed, as stored by
// enableAllFields.
TEST_F(SettingsScreenTest, ReserveDropsUnappliedEdits) {
    enableAllFields(*this);
    retype(control<QLineEdit>("edPrefix"), "DROP-");
    control<QComboBox>("cbDVDSpeed")->setCurrentText("4X");
    ASSERT_TRUE(applyEnabled());
    control<QPushButton>("btnReserve")->click();
    EXPECT_EQ(control<QLineEdit>("edPrefix")->text(), "");
    EXPECT_EQ(control<QComboBox>("cbDVDSpeed")->currentText(), "MAX");
    EXPECT_FALSE(applyEnabled());
}

// A folder even root cannot write into stands for a read-only one.
std::filesystem::path unwritableFolder(const std::filesystem::path& scratch) {
    if (::geteuid() == 0) {
        return "/proc";
    }
    std::filesystem::create_directories(scratch);
    ::chmod(scratch.c_str(), 0555);
    return scratch;
}

// For both path choosers, an unwritable folder brings up the named refusal dialog, answered with
// btnOK, and the field keeps its old path. A writable folder is taken, enables Apply and is left
// empty by the write check. An empty answer counts as a cancel and changes nothing. Reserve then
// restores the old path for the next case.
TEST_F(SettingsScreenTest, AFolderThatCannotBeWrittenIsRefusedAndTheOldPathKept) {
    struct Case {
        const char* button;
        const char* field;
        const char* refusal;
    };
    const std::vector<Case> cases{{"btnTempPath", "edTempPath", "TfrmErrSelTempPath"},
                                  {"btnDBPath", "edDBPath", "TfrmErrSelDBPath"}};
    for (const auto& c : cases) {
        auto* field = control<QLineEdit>(c.field);
        const QString old = field->text();
        ModalRecorder dialogs;
        dialogs.answer(c.refusal, "btnOK");
        // Both cases use the same scratch folder. create_directories accepts a folder that already
        // exists.
        m_chosen = QString::fromStdString(unwritableFolder(m_data / "readonly").string());
        control<QPushButton>(c.button)->click();
        EXPECT_TRUE(dialogs.sawDialog(c.refusal)) << c.button;
        EXPECT_EQ(field->text(), old);
        EXPECT_FALSE(applyEnabled());

        const auto writable = m_data / (std::string("chosen-") + c.field);
        std::filesystem::create_directories(writable);
        m_chosen = QString::fromStdString(writable.string());
        control<QPushButton>(c.button)->click();
        EXPECT_EQ(field->text(), m_chosen);
        EXPECT_TRUE(applyEnabled());
        EXPECT_TRUE(std::filesystem::is_empty(writable)) << "the write test leaves nothing";
        m_chosen.clear();  // a cancelled chooser changes nothing
        control<QPushButton>(c.button)->click();
        EXPECT_EQ(field->text(), QString::fromStdString(writable.string()));
        control<QPushButton>("btnReserve")->click();
    }
}

// One Apply retranslates this screen and the main window's stItem1 label. It writes the choice
// into the copied Language.ini and leaves nothing unapplied.
TEST_F(SettingsScreenTest, ANewLanguageChangesThisScreenAndTheMainWindowAtOnce) {
    auto* item = m_mainForm->findChild<QLabel*>("stItem1");
    ASSERT_NE(item, nullptr);
    const QString englishItem = item->text();
    control<QComboBox>("cbLanguage")->setCurrentText("Deutsch");
    control<QPushButton>("btnApply")->click();
    // The German text, with the mnemonic it gets in this screen.
    EXPECT_EQ(control<QPushButton>("btnApply")->text(), QString::fromUtf8("&Übernehmen"));
    EXPECT_NE(item->text(), englishItem);
    EXPECT_EQ(item->text(), languageText(m_language, "Main.stItem1"));
    EXPECT_EQ(
        ini::readString(m_program / "Language" / "Language.ini", "Setting", "SelectLanguage", ""),
        "Deutsch");
    EXPECT_FALSE(applyEnabled());
}

// With an unapplied edit, leaving the screen asks through TfrmQuitSet. "No" makes selectItem
// return false and keeps the edit. "Yes" switches screens and drops the edit. The box's stored
// value is checked, so the earlier click had unticked it.
TEST_F(SettingsScreenTest, LeavingWithUnappliedEditsAsksAndYesDropsThem) {
    m_mainForm->show();
    ASSERT_TRUE(m_mainForm->selectItem(Item::Setting));
    control<QCheckBox>("cbAutoCheckUpdate")->click();
    ModalRecorder dialogs;
    dialogs.answer("TfrmQuitSet", "btnQSNo");
    EXPECT_FALSE(m_mainForm->selectItem(Item::Archive));
    EXPECT_TRUE(applyEnabled());
    dialogs.answer("TfrmQuitSet", "btnQSYes");
    EXPECT_TRUE(m_mainForm->selectItem(Item::Archive));
    EXPECT_TRUE(dialogs.sawDialog("TfrmQuitSet"));
    EXPECT_FALSE(applyEnabled());
    EXPECT_TRUE(control<QCheckBox>("cbAutoCheckUpdate")->isChecked());  // the stored value again
}

}  // namespace
}  // namespace lodestack::corvath::settings_test
