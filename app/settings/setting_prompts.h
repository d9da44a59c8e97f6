/*
 * Five fixed prompt descriptions, each giving a dialog name, a title, a text key and a single
 * button with its answer. The two folder refusals share the title "Error" and differ only in their
 * text. The three e-mail test prompts share the title key "Setting.frmTestEMail". The wait
 * prompt's only button answers Cancel, and every other prompt's button answers Ok. Tests find and
 * answer these dialogs and buttons by the names given here.
 */
#pragma once
// The dialogs of the settings screen: the folder write test's refusals and the
// e-mail test's wait and outcome.

#include "app/core/dialogs/prompt_dialog.h"

namespace lodestack::corvath {

inline constexpr PromptSpec kErrSelTempPath{
    "TfrmErrSelTempPath", "Error", "Setting.stESTPComment", {{{"btnOK", "OK", DialogAnswer::Ok}}}};
inline constexpr PromptSpec kErrSelDbPath{
    "TfrmErrSelDBPath", "Error", "Setting.stESDBPComment", {{{"btnOK", "OK", DialogAnswer::Ok}}}};
inline constexpr PromptSpec kTestEMailWait{"TfrmTestEMailWait",
                                           "Setting.frmTestEMail",
                                           "Setting.stTEWComment",
                                           {{{"btnTEWCancel", "Cancel", DialogAnswer::Cancel}}}};
inline constexpr PromptSpec kTestEMailFail{"TfrmTestEMailFail",
                                           "Setting.frmTestEMail",
                                           "Setting.stTEFComment",
                                           {{{"btnTEFOK", "OK", DialogAnswer::Ok}}}};
inline constexpr PromptSpec kTestEMailOk{"TfrmTestEMailOK",
                                         "Setting.frmTestEMail",
                                         "Setting.stTEOComment",
                                         {{{"btnTEOOK", "OK", DialogAnswer::Ok}}}};

}  // namespace lodestack::corvath
