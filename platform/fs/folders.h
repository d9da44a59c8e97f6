#pragma once
// The folders every program agrees on.

#include <filesystem>

namespace lodestack::fs {

// The folder of the running executable (/proc/self/exe); $LODESTACK_PROGRAM_DIR
// overrides it so tests can start the built programs from anywhere.
std::filesystem::path programFolder();

// The per-user data folder: $LODESTACK_HOME, else $XDG_DATA_HOME/Lodestack, else
// ~/.local/share/Lodestack. Not created here.
std::filesystem::path dataFolder();

}  // namespace lodestack::fs
