#pragma once
// The disc list file as the writer reads it: its settings and its file tree.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/media/disc_types.h"
#include "recorder/image/image_stream.h"
#include "tools/kilnwrite/file_tree.h"

namespace lodestack::kilnwrite {

enum class FileSystem { Udf, Iso9660 };

struct DiscListSettings {
    media::DiscClass selectedType = media::DiscClass::Dvd;
    std::optional<std::string> speedText;  // the "Speed" line; else "--speed"
    std::optional<std::string> label;      // "Label"/"Title"; else "MyDisc"
    bool emulate = false;
    bool burn = true;
    bool verify = false;
    FileSystem fileSystem = FileSystem::Udf;
    int isoLevelCode = 12;
    int udfRevisionCode = 0;
    bool checksums = false;  // a SHA-256 list of every file on the disc and beside the list
};

struct DiscList {
    DiscListSettings settings;
    FileTree tree;
};

// Applies one line by the key = value rule; unknown keys and values are ignored.
void applyDiscListLine(DiscList& list, std::string_view line);

// nullopt when the file cannot be opened.
std::optional<DiscList> readDiscList(const std::filesystem::path& file);

// The image options the file system settings stand for.
image::ImageOptions imageOptionsOf(const DiscListSettings& settings);

// Whether the disc carries a checksum list: the switch is on and the file system's names
// hold every path (UDF and Joliet; plain ISO9660 names cannot).
bool writesChecksumList(const DiscListSettings& settings);

}  // namespace lodestack::kilnwrite
