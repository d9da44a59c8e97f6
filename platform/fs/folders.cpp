#include "platform/fs/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace lodestack::fs {
namespace {

// An unset and an empty variable mean the same: not configured.
const char* environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

std::filesystem::path homeFolder() {
    if (const char* home = environmentValue("HOME")) {
        return home;
    }
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return "/";
}

}  // namespace

std::filesystem::path programFolder() {
    if (const char* overridden = environmentValue("LODESTACK_PROGRAM_DIR")) {
        return overridden;
    }
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::filesystem::current_path(error);
    }
    return executable.parent_path();
}

std::filesystem::path dataFolder() {
    if (const char* home = environmentValue("LODESTACK_HOME")) {
        return home;
    }
    // The XDG rules say a relative value is invalid and must be ignored.
    if (const char* xdg = environmentValue("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        return std::filesystem::path(xdg) / "Lodestack";
    }
    return homeFolder() / ".local" / "share" / "Lodestack";
}

}  // namespace lodestack::fs
