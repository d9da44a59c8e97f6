/*
 * Turns disc list lines into settings and file tree values, then maps the file system settings to
 * image options. Each line is first offered to the checksum switch reader and then, as a key =
 * value pair, to applySetting. Later lines overwrite earlier settings, while "Data"/"File" values
 * accumulate in the tree. imageOptionsOf and writesChecksumList read only the settings, so they
 * can be called any time after the lines are applied.
 */
#include "tools/kilnwrite/disc_list.h"

#include <array>

#include "platform/text/text.h"
#include "tools/common/disc_checksums.h"
#include "tools/common/input_file.h"

namespace lodestack::kilnwrite {

namespace {

// One accepted "FileSystem" value. Its code goes to udfRevisionCode or isoLevelCode depending on
// fileSystem, and imageOptionsOf reads that code again.
struct FileSystemChoice {
    std::string_view value;
    FileSystem fileSystem;
    int code;  // ISO9660 level code or UDF revision code
};

// Values compare ignoring case, so "udf 2.50" matches. Several names share a code: "ISO9660" and
// "ISO9660 Level 2" both store 1, which imageOptionsOf turns into plain Level 2.
constexpr std::array<FileSystemChoice, 15> kFileSystems{{
    {"ISO9660 Level 1", FileSystem::Iso9660, 0},
    {"ISO9660", FileSystem::Iso9660, 1},
    {"ISO9660 Level 2", FileSystem::Iso9660, 1},
    {"Joliet", FileSystem::Iso9660, 12},
    {"ISO9660 Joliet", FileSystem::Iso9660, 12},
    {"ISO9660+Joliet", FileSystem::Iso9660, 12},
    {"UDF", FileSystem::Udf, 0},
    {"UDF 1.02", FileSystem::Udf, 0},
    {"UDF 1.5", FileSystem::Udf, 1},
    {"UDF 1.50", FileSystem::Udf, 1},
    {"UDF 2.01", FileSystem::Udf, 3},
    {"UDF 2.5", FileSystem::Udf, 4},
    {"UDF 2.50", FileSystem::Udf, 4},
    {"UDF 2.6", FileSystem::Udf, 5},
    {"UDF 2.60", FileSystem::Udf, 5},
}};

struct UdfRevisionCode {
    int code;
    image::UdfRevision revision;
};

// Every UDF code that kFileSystems can store is listed here, so each UDF choice finds a revision.
constexpr std::array<UdfRevisionCode, 5> kUdfRevisions{{
    {0, image::UdfRevision::R102},
    {1, image::UdfRevision::R150},
    {3, image::UdfRevision::R201},
    {4, image::UdfRevision::R250},
    {5, image::UdfRevision::R260},
}};

bool is(std::string_view a, std::string_view b) {
    return text::equalsIgnoreCase(a, b);
}

// "Emulate" alone clears burn, giving a test pass only. "EmulateBurn" keeps both set, so writeDisc
// runs a test pass and then a real one. Unknown values change nothing.
void applyOption(DiscListSettings& settings, std::string_view value) {
    if (is(value, "Emulate")) {
        settings.emulate = true;
        settings.burn = false;
    } else if (is(value, "EmulateBurn")) {
        settings.emulate = true;
        settings.burn = true;
    } else if (is(value, "Verify")) {
        settings.verify = true;
    }
}

void applySetting(DiscList& list, std::string_view key, std::string_view value) {
    DiscListSettings& settings = list.settings;
    // An unknown disc name leaves selectedType unchanged.
    if (is(key, "Disc")) {
        for (const media::DiscClassInfo& type : media::kDiscClasses) {
            if (is(value, type.name)) {
                settings.selectedType = type.discClass;
            }
        }
    } else if (is(key, "Speed")) {
        settings.speedText = std::string(value);
    } else if (is(key, "Label") || is(key, "Title")) {
        settings.label = std::string(value);
    } else if (is(key, "Option")) {
        applyOption(settings, value);
    } else if (is(key, "FileSystem")) {
        for (const FileSystemChoice& choice : kFileSystems) {
            if (is(value, choice.value)) {
                settings.fileSystem = choice.fileSystem;
                (choice.fileSystem == FileSystem::Udf ? settings.udfRevisionCode
                                                      : settings.isoLevelCode) = choice.code;
            }
        }
    } else if (is(key, "Data") || is(key, "File")) {
        // Problems are kept in the tree, not returned here. After the first problem, later Data
        // values do nothing.
        list.tree.addDataValue(value);
    }
}

}  // namespace

void applyDiscListLine(DiscList& list, std::string_view line) {
    // Read by the planner's rule: both must agree on the room the list takes.
    list.settings.checksums =
        tools::checksumsSwitch(text::trimControl(line)).value_or(list.settings.checksums);
    if (const auto pair = text::splitKeyValue(line)) {
        applySetting(list, pair->first, pair->second);
    }
}

std::optional<DiscList> readDiscList(const std::filesystem::path& file) {
    // Returns nullopt only when the lines cannot be read. A readable file with no known lines
    // gives default settings and an empty tree.
    auto lines = tools::readInputLines(file);
    if (!lines) {
        return std::nullopt;
    }
    DiscList list;
    for (const std::string& line : *lines) {
        applyDiscListLine(list, line);
    }
    return list;
}

image::ImageOptions imageOptionsOf(const DiscListSettings& settings) {
    image::ImageOptions options;
    if (settings.fileSystem == FileSystem::Udf) {
        options.kind = image::FileSystemKind::Udf;
        // A code missing from the table leaves udfRevision at the ImageOptions default.
        for (const UdfRevisionCode& entry : kUdfRevisions) {
            if (entry.code == settings.udfRevisionCode) {
                options.udfRevision = entry.revision;
            }
        }
        return options;
    }
    // Names are Unicode (Joliet) with the level codes 4 and 12.
    const bool joliet = settings.isoLevelCode == 4 || settings.isoLevelCode == 12;
    // Trace: "ISO9660 Level 1" stores 0, so level1 is true and joliet is false, giving Iso9660L1.
    // "Joliet" stores 12, giving Iso9660L2Joliet.
    const bool level1 = settings.isoLevelCode == 0 || settings.isoLevelCode == 4;
    options.kind =
        joliet ? (level1 ? image::FileSystemKind::Iso9660L1Joliet
                         : image::FileSystemKind::Iso9660L2Joliet)
               : (level1 ? image::FileSystemKind::Iso9660L1 : image::FileSystemKind::Iso9660L2);
    return options;
}

bool writesChecksumList(const DiscListSettings& settings) {
    const image::FileSystemKind kind = imageOptionsOf(settings).kind;
    // The plain ISO9660 kinds are rejected. For example, "FileSystem=ISO9660" stores 1 and gives
    // Iso9660L2, so no list is written even when the switch is on.
    return settings.checksums && kind != image::FileSystemKind::Iso9660L1 &&
           kind != image::FileSystemKind::Iso9660L2;
}

}  // namespace lodestack::kilnwrite
