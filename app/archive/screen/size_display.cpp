/*
 * Turns a byte total and a disc capacity into the figures the archive screen shows: megabytes,
 * discs, the megabytes on the last disc and how full that disc is. The two text functions only
 * format a SizeFigures that sizeFigures has already produced.
 */
#include "app/archive/screen/size_display.h"

#include "app/core/language/placeholders.h"

namespace lodestack::corvath {

SizeFigures sizeFigures(std::uint64_t totalBytes, std::uint64_t capacityMb) {
    SizeFigures figures;
    figures.capacityMb = capacityMb;
    figures.sizeMb = static_cast<std::uint64_t>(megabytesRoundedUp(totalBytes));
    if (capacityMb == 0) {
        return figures;  // no disc type yet: nothing to divide by
    }
    // Ceiling division. For 10,000 MB on 4,482 MB discs: (10,000 + 4,481) / 4,482 = 3 discs,
    // 10,000 % 4,482 = 1,036 MB left over, and 103,600 / 4,482 = 23 percent.
    figures.discs = (figures.sizeMb + capacityMb - 1) / capacityMb;
    figures.restMb = figures.sizeMb % capacityMb;
    figures.lastDiscPercent = static_cast<int>(figures.restMb * 100 / capacityMb);
    return figures;
}

std::string fillText(const SizeFigures& figures) {
    return groupDigits(static_cast<std::int64_t>(figures.restMb)) + " MB / " +
           groupDigits(static_cast<std::int64_t>(figures.capacityMb)) + " MB";
}

std::string countText(std::string_view format, std::uint64_t files, const SizeFigures& figures) {
    return fillPlaceholders(format, {groupDigits(static_cast<std::int64_t>(files)),
                                     groupDigits(static_cast<std::int64_t>(figures.sizeMb)),
                                     std::to_string(figures.discs)});
}

}  // namespace lodestack::corvath
