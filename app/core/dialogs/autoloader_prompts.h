#pragma once
// The autoloader's failure prompt, asked by the archive and the restore drivers
// alike: one definition, so both show the same caption, text and buttons.

#include "app/core/dialogs/prompt_dialog.h"

namespace lodestack::corvath {

inline constexpr PromptSpec kAutoloaderFailPrompt{"TfrmErrorAutoloaderFail",
                                                  "Error",
                                                  "Archive.stEAFComment",
                                                  {{{"btnEAFRetry", "Retry", DialogAnswer::Retry},
                                                    {"btnEAFCancel", "End", DialogAnswer::End},
                                                    {}}}};

}  // namespace lodestack::corvath
