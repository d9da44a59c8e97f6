#pragma once
// The actions both job drivers ask of the autoloader tool, as they go on its command
// line after "--autoloader <robot ID>": one disc at a time from the input bin into
// the first drive, and from there to the good or the reject bin.

#include <string_view>

namespace lodestack::corvath::actions {

inline constexpr std::string_view kUse = "--action use";
inline constexpr std::string_view kLoad = "--action load --from IN1 --to CD1";
inline constexpr std::string_view kUnload = "--action unload --from CD1 --to OK1";
inline constexpr std::string_view kReject = "--action reject --from CD1 --to NG1";
inline constexpr std::string_view kRelease = "--action release";
inline constexpr std::string_view kInitial = "--action initial";

}  // namespace lodestack::corvath::actions
