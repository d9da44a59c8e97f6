#pragma once
// The two-button dialogs of the archive screen and the job settings.

#include <QDialog>

#include "app/core/dialogs/prompt_dialog.h"

class QAbstractButton;

namespace lodestack::corvath {

inline constexpr PromptSpec kWarnFileOverPrompt{
    "TfrmWarnFileOver",
    "Warn",
    "Archive.stWFOComment",
    {{{"btnWFOOK", "OK", DialogAnswer::Ok}, {"btnWFOCancel", "Cancel", DialogAnswer::Cancel}, {}}}};

inline constexpr PromptSpec kClearSelectFilePrompt{
    "TfrmClearSelectFile",
    "Archive.frmClearSelectFile",
    "Archive.stCSFComment",
    {{{"btnCSFOK", "OK", DialogAnswer::Ok}, {"btnCSFCancel", "Cancel", DialogAnswer::Cancel}, {}}}};

inline constexpr PromptSpec kErrorTitleEmptyPrompt{"TfrmErrorTitleEmpty",
                                                   "Error",
                                                   "Archive.stETEComment",
                                                   {{{"btnETEOK", "OK", DialogAnswer::Ok}}}};

inline constexpr PromptSpec kTitleIllegalPrompt{
    "TfrmTitleIllegal", "Error", "Archive.stTIComment", {{{"btnOK", "OK", DialogAnswer::Ok}}}};

// TfrmWarnFileSplit: files larger than one disc are listed and splitting is off.
// Its close box clears the list, like its second button.
class WarnFileSplitDialog : public QDialog {
    Q_OBJECT
public:
    enum class Choice { EnableSplitting, ClearList };

    explicit WarnFileSplitDialog(const Language& language, QWidget* parent = nullptr);
    Choice ask();

public slots:
    void reject() override;

private:
    const Language& m_language;
    Choice m_choice = Choice::ClearList;
};

}  // namespace lodestack::corvath
