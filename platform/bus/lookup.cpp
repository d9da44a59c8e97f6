// Finding windows: by exact title or by handle, among the endpoints that still
// answer; files left behind by a program that died are removed on the way.
#include "platform/bus/bus.h"
#include "platform/bus/endpoint_files.h"

namespace lodestack::bus {

namespace {

std::optional<Handle> findIn(const std::filesystem::path& folder, std::string_view title) {
    for (Handle handle : detail::listHandles(folder, detail::kTitleSuffix)) {
        if (detail::readTitle(folder, handle) == title && detail::isLive(folder, handle)) {
            return handle;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<Handle> findWindow(std::string_view title) {
    return findWindow(title, std::nullopt);
}

std::optional<Handle> findWindow(std::string_view title, std::optional<Handle> tryFirst) {
    const auto folder = runtimeFolder();
    if (!folder) {
        return std::nullopt;
    }
    if (tryFirst && detail::readTitle(*folder, *tryFirst) == title &&
        (detail::keptConnectionOpen(detail::socketPath(*folder, *tryFirst)) ||
         detail::isLive(*folder, *tryFirst))) {
        return tryFirst;
    }
    return findIn(*folder, title);
}

bool windowExists(Handle handle) {
    const auto folder = runtimeFolder();
    return folder && detail::isLive(*folder, handle);
}

std::optional<std::string> windowTitle(Handle handle) {
    const auto folder = runtimeFolder();
    if (!folder || !detail::isLive(*folder, handle)) {
        return std::nullopt;
    }
    return detail::readTitle(*folder, handle);
}

}  // namespace lodestack::bus
