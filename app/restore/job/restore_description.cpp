/*
 * Builds the lines of the restore description from the job options and writes them as UTF-16LE
 * lines into the temporary folder. The folder is made first, and the file's path is returned to
 * the caller.
 */
#include "app/restore/job/restore_description.h"

#include "platform/text/text.h"

namespace lodestack::corvath {

namespace {

std::string restoreOption(FileSetting setting) {
    // ChangeNewFile breaks out of the switch to the final return, so it maps to "AutoIncrement",
    // and so does any value the switch does not list.
    switch (setting) {
        case FileSetting::OverWrite:
            return "OverWrite";
        case FileSetting::NoCopyFile:
            return "Abandoned";
        case FileSetting::ChangeNewFile:
            break;
    }
    return "AutoIncrement";
}

}  // namespace

std::vector<std::string> restoreDescriptionLines(const RestoreJobOptions& options) {
    std::vector<std::string> lines;
    // RestorePath is written only outside OldPath mode, and the disc-title choice selects the
    // RestoreItem name. Combine is always "Yes".
    if (options.mode == RestoreMode::OldPath) {
        lines.emplace_back("RestoreItem = OldPath");
    } else {
        lines.emplace_back(options.discTitleFolder ? "RestoreItem = DiscTitlePath"
                                                   : "RestoreItem = SpecialPath");
        lines.push_back("RestorePath = " + text::escapeLineSafePath(options.destination));
    }
    lines.emplace_back("Combine = Yes");
    lines.push_back("TempPath = " + text::escapeLineSafePath(options.temporaryFolder.string()));
    lines.push_back("RestoreOption = " + restoreOption(options.fileSetting));
    return lines;
}

Result<std::filesystem::path> writeRestoreDescription(const RestoreJobOptions& options) {
    std::error_code error;
    std::filesystem::create_directories(options.temporaryFolder,
                                        error);  // emptied or removed meanwhile
    // The file name is fixed, so writing again replaces the description in the same folder.
    const auto file = options.temporaryFolder / kRestoreDescriptionName;
    if (auto written = text::writeUtf16LeLines(file, restoreDescriptionLines(options)); !written) {
        return written.error();
    }
    return file;
}

}  // namespace lodestack::corvath
