/*
 * Maps each dialog name to the button its close box and Escape press, so closing gives that
 * button's answer. closeBoxButton searches the table in order and returns nullopt for a name it
 * lacks. PromptDialog uses the result to choose its fixed button.
 */
#pragma once
// A dialog's close box (and Escape) means the same as one fixed button, so closing
// a dialog always gives one of its answers.

#include <array>
#include <optional>
#include <string_view>

namespace lodestack::corvath {

// One row: the dialog's object name and the object name of its fixed button, both views of string
// literals.
struct CloseBoxButton {
    std::string_view dialog;
    std::string_view button;
};

inline constexpr std::array<CloseBoxButton, 33> kCloseBoxButtons{{
    {"TfrmBurnEndWork", "btnBEWNo"},
    {"TfrmCheckFile", "btnCFOK"},
    {"TfrmClearSelectFile", "btnCSFCancel"},
    {"TfrmErrorAutoloaderFail", "btnEAFCancel"},
    {"TfrmErrorAutoloaderNoDisc", "btnEANDCancel"},
    {"TfrmErrorTitleEmpty", "btnETEOK"},
    {"TfrmTitleIllegal", "btnOK"},
    {"TfrmWarnEndWork", "btnWEWCancel"},
    {"TfrmWarnInsertDisc", "btnWIDCancel"},
    {"TfrmQueryQuit", "btnQQCancel"},
    {"TfrmQuitSet", "btnQSNo"},
    {"TfrmErrSelDBPath", "btnOK"},
    {"TfrmErrSelTempPath", "btnOK"},
    {"TfrmTestEMailFail", "btnTEFOK"},
    {"TfrmTestEMailOK", "btnTEOOK"},
    {"TfrmTestEMailWait", "btnTEWCancel"},
    {"TfrmWhetherDelete", "btnWDCancel"},
    {"TfrmDetectIndexFound", "btnDIFRetry"},
    {"TfrmDetectIndexInsert", "btnDIIOK"},
    {"TfrmDetectNoSource", "btnDNSCancel"},
    {"TfrmDiskFull", "btnDFCancel"},
    {"TfrmErrPathNoExist", "btnOK"},
    {"TfrmIndexCopyError", "btnICECancel"},
    {"TfrmIndexInsertDisc", "btnIIDCancel"},
    {"TfrmIndexNoIndex", "btnINICancel"},
    {"TfrmIndexNoReadDisc", "btnINRDCancel"},
    {"TfrmInsertOtherDisc", "btnIODCancel"},
    {"TfrmIndexPutDisc", "btnIPDCancel"},
    {"TfrmPutDisc", "btnPDCancel"},
    {"TfrmRestoreEndWork", "btnREWNo"},
    {"TfrmRestoreRunResult", "btnClose"},
    {"TfrmSureEndWork", "btnSEWNo"},
    {"TfrmWarnCover", "btnWCNo"},
}};

// A plain loop over a constexpr table, so the lookup can also run at compile time. The first
// matching row wins; for example, "TfrmQuitSet" gives "btnQSNo".
constexpr std::optional<std::string_view> closeBoxButton(std::string_view dialog) {
    for (const auto& entry : kCloseBoxButtons) {
        if (entry.dialog == dialog) {
            return entry.button;
        }
    }
    return std::nullopt;
}

}  // namespace lodestack::corvath
