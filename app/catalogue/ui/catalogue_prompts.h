#pragma once
// What the catalogue screen asks of the operator: its dialogs, the file dialogs
// and the job details window, behind one interface so that the screen's rules are
// tested with scripted answers.

#include <QDialog>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/model/job_database.h"
#include "app/core/dialogs/prompt_dialog.h"

namespace lodestack::catalogue {

using corvath::DialogAnswer;
using corvath::PromptSpec;

inline constexpr PromptSpec kWhetherDeletePrompt{
    "TfrmWhetherDelete",
    "Warn",
    "Query.stWDComment",
    {{{"btnWDOK", "OK", DialogAnswer::Ok}, {"btnWDCancel", "Cancel", DialogAnswer::Cancel}, {}}},
    "btnWDCancel"};  // a delete cannot be undone: Enter keeps the job
// A job database that could not be deleted: the job stays in the list.
inline constexpr PromptSpec kDeleteFailPrompt{"TfrmDeleteFail",
                                              "Error",
                                              "Query.stDFComment",
                                              {{{"btnDFOK", "OK", DialogAnswer::Ok}, {}, {}}}};
inline constexpr PromptSpec kImportSuccessPrompt{"TfrmImportSuccess",
                                                 "Query.frmResult",
                                                 "Query.stISComment",
                                                 {{{"btnISOK", "OK", DialogAnswer::Ok}, {}, {}}}};
inline constexpr PromptSpec kImportFailPrompt{"TfrmImportFail",
                                              "Error",
                                              "Query.stIFComment",
                                              {{{"btnIFOK", "OK", DialogAnswer::Ok}, {}, {}}}};
inline constexpr PromptSpec kExportSuccessPrompt{"TfrmExportSuccess",
                                                 "Query.frmResult",
                                                 "Query.stESComment",
                                                 {{{"btnESOK", "OK", DialogAnswer::Ok}, {}, {}}}};
inline constexpr PromptSpec kExportFailPrompt{"TfrmExportFail",
                                              "Error",
                                              "Query.stEFComment",
                                              {{{"btnEFOK", "OK", DialogAnswer::Ok}, {}, {}}}};

class CataloguePrompts {
public:
    virtual ~CataloguePrompts() = default;
    // textArguments fill the placeholders of the prompt's text, in order.
    virtual DialogAnswer ask(const PromptSpec& prompt,
                             const std::vector<std::string>& textArguments = {}) = 0;
    virtual std::optional<std::filesystem::path> chooseExportFolder() = 0;
    virtual std::optional<std::filesystem::path> chooseImportFile() = 0;
    virtual void showDetails(const TJobInfo& job) = 0;
    // The check of a disc, shown modally until the operator closes it.
    virtual void showDiscCheck(QDialog& dialog) { dialog.exec(); }
};

}  // namespace lodestack::catalogue
