#pragma once
// The archive job's dialogs, shown over its status window.

#include <array>
#include <string_view>

#include "app/core/dialogs/autoloader_prompts.h"
#include "app/core/dialogs/prompt_dialog.h"

namespace lodestack::corvath {

// The job's dialogs. With a disc serial, the text is the one of serialTextKey, a
// line break and the serial.
struct BurnPrompt {
    PromptSpec dialog;
    std::string_view serialTextKey;
};

inline constexpr std::array<BurnPrompt, 6> kBurnPrompts{{
    {{"TfrmBurnEndWork",
      "Archive.frmBurnEndWork",
      "Archive.stBEWComment",
      {{{"btnBEWYes", "Yes", DialogAnswer::Yes}, {"btnBEWNo", "No", DialogAnswer::No}, {}}}},
     ""},
    {{"TfrmCheckFile", "Error", "Archive.stCFComment", {{{"btnCFOK", "OK", DialogAnswer::Ok}}}},
     ""},
    {kAutoloaderFailPrompt, "Archive.stEAFCommentDS"},
    {{"TfrmErrorAutoloaderNoDisc",
      "Error",
      "Archive.stEANDComment",
      {{{"btnEANDRetry", "Retry", DialogAnswer::Retry},
        {"btnEANDCancel", "Archive.btnEANDCancel", DialogAnswer::Cancel},
        {}}}},
     "Archive.stEANDCommentDS"},
    {{"TfrmWarnEndWork",
      "Warn",
      "Archive.stWEWComment",
      {{{"btnWEWOK", "OK", DialogAnswer::Ok},
        {"btnWEWCancel", "Cancel", DialogAnswer::Cancel},
        {}}}},
     ""},
    {{"TfrmWarnInsertDisc",
      "Warn",
      "Archive.stWIDComment",
      {{{"btnWIDOK", "OK", DialogAnswer::Ok},
        {"btnWIDCancel", "Archive.btnWIDCancel", DialogAnswer::Cancel},
        {}}}},
     "Archive.stWIDCommentDS"},
}};

}  // namespace lodestack::corvath
