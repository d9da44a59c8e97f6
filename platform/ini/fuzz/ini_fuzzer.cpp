// libFuzzer target: any bytes as an INI file. Reading keeps every byte (the
// document writes back what it read), every section and key it lists can be
// found, and a written value reads back as written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ini/ini_document.h"

namespace {

using lodestack::ini::detail::IniDocument;

void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    IniDocument document(bytes);
    require(document.bytes() == bytes);
    for (const std::string& section : document.sections()) {
        for (const std::string& key : document.keys(section)) {
            require(document.find(section, key).has_value());
        }
    }
    document.set("Fuzz", "Key", "value one");
    require(document.find("fuzz", "KEY") == "value one");
    require(IniDocument(document.bytes()).find("Fuzz", "Key") == "value one");
    document.removeSection("Fuzz");
    require(!document.find("Fuzz", "Key").has_value());
    return 0;
}
