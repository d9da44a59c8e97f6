/*
 * Splits "<device id>:/<path>" text into its two parts and builds such text back, dropping leading
 * slashes from the path on the disc both ways, so the root is always "<id>:/". Parsing accepts
 * only text that starts with "/" or the virtual-drive prefix.
 */
#include "discfs/disc_path.h"

#include <cerrno>

#include "platform/virtual/virtual_drive.h"

namespace lodestack::discfs {
namespace {

constexpr std::string_view kSeparator = ":/";

}  // namespace

Result<DiscPath> parseDiscPath(std::string_view text) {
    // The device id holds at least one character: "/" of a device path, or a name
    // character after "sim:".
    const std::size_t searchFrom =
        text.starts_with(simdev::kDeviceIdPrefix) ? simdev::kDeviceIdPrefix.size() + 1 : 1;
    // Searching from past the first id character keeps a device path such as "/dev/sr0:/a/b"
    // whole: ":/" is found at 8, giving "/dev/sr0" and "a/b".
    const std::size_t separator = text.find(kSeparator, searchFrom);
    const bool knownDevice = text.starts_with(simdev::kDeviceIdPrefix) || text.starts_with("/");
    if (!knownDevice || separator == std::string_view::npos) {
        return makeError("not a path on a disc: " + std::string(text), EINVAL);
    }
    std::string_view path = text.substr(separator + kSeparator.size());
    while (path.starts_with('/')) {
        path.remove_prefix(1);
    }
    return DiscPath{std::string(text.substr(0, separator)), std::string(path)};
}

std::string formatDiscPath(std::string_view deviceId, std::string_view pathOnDisc) {
    while (pathOnDisc.starts_with('/')) {
        pathOnDisc.remove_prefix(1);
    }
    std::string text(deviceId);
    text += kSeparator;
    text += pathOnDisc;
    return text;
}

std::string discRoot(std::string_view deviceId) {
    return formatDiscPath(deviceId, {});
}

}  // namespace lodestack::discfs
