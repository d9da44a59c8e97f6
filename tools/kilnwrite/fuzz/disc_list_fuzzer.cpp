// libFuzzer target: any bytes as a disc list file, decoded and split into lines as
// the writer reads it, applied line by line, then turned into image options.
//
// A "Data"/"File" line names its source on the machine, and the writer walks that
// folder whole; a mutated "</" would walk the fuzzing machine's file system. So each
// source is swapped for one from a small fixture before the line is applied; the
// destination, the escapes and the folder form still come from the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/text.h"
#include "tools/kilnwrite/disc_list.h"

namespace {

namespace fs = std::filesystem;
using namespace lodestack;

// A file, a folder with content, an empty folder and a source that does not exist.
std::vector<std::string> makeFixtureSources() {
    std::string pattern = (fs::temp_directory_path() / "disc_list_fuzzer.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    const fs::path root = pattern;
    fs::create_directories(root / "folder" / "sub");
    fs::create_directories(root / "empty");
    std::ofstream(root / "file") << "file\n";
    std::ofstream(root / "folder" / "inner.txt") << "inner\n";
    std::ofstream(root / "folder" / "sub" / "deep.txt") << "deep\n";
    static const fs::path removeAtExit = root;
    std::atexit([] { fs::remove_all(removeAtExit); });
    return {(root / "file").string(), (root / "folder").string(), (root / "empty").string(),
            (root / "missing").string()};
}

const std::vector<std::string>& fixtureSources() {
    static const std::vector<std::string> sources = makeFixtureSources();
    return sources;
}

bool namesSource(std::string_view key) {
    return text::equalsIgnoreCase(key, "Data") || text::equalsIgnoreCase(key, "File");
}

// The line with its source replaced by a fixture source the source text picks.
std::string confined(const std::string& line) {
    const auto pair = text::splitKeyValue(line);
    if (!pair || !namesSource(pair->first)) {
        return line;
    }
    const std::string& value = pair->second;
    const std::size_t lt = value.find('<');
    const std::string_view source =
        lt == std::string::npos ? std::string_view{} : std::string_view(value).substr(lt + 1);
    if (text::trimControl(source).empty()) {
        return line;  // names no source
    }
    (void)text::decodeLineSafePath(source);
    const std::vector<std::string>& sources = fixtureSources();
    std::string replaced =
        pair->first + "=" + value.substr(0, lt + 1) + sources[source.size() % sources.size()];
    if (value.ends_with('/')) {
        replaced += '/';  // keeps the "/folder/<missing/" form reachable
    }
    return replaced;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kilnwrite::DiscList list;
    for (const std::string& line : text::splitLines(text::decodeToUtf8(bytes))) {
        kilnwrite::applyDiscListLine(list, confined(line));
    }
    (void)list.tree.entries(0);
    (void)kilnwrite::imageOptionsOf(list.settings);
    return 0;
}
