/*
 * Checks the request's disc capacity against 1 up to the medium's maximum setting. With splitting
 * on, it also checks both thresholds against 0 up to that capacity. It reports the first value out
 * of range and turns it into the arguments of its message.
 */
#include "app/archive/job/setting_range.h"

#include "app/archive/job/archive_job.h"
#include "app/core/settings/settings.h"

namespace lodestack::corvath {

std::optional<SettingOutsideRange> settingOutsideRange(const ArchiveJobRequest& request) {
    const std::string_view spaceKey = discTypeInfo(request.discType).spaceKey;
    const std::int64_t medium = findIntegerKey(spaceKey)->maximum;
    // The capacity is checked first, so a bad capacity is reported before thresholds that are
    // judged against it.
    std::vector<SettingOutsideRange> settings{{"Burn", spaceKey, request.discSizeMb, 1, medium}};
    if (request.splitFunction) {
        settings.push_back({"Burn", "FileLess", request.fileLessMb, 0, request.discSizeMb});
        settings.push_back({"Burn", "DiscSpace", request.discSpaceMb, 0, request.discSizeMb});
    }
    for (const SettingOutsideRange& setting : settings) {
        if (setting.value < setting.minimum || setting.value > setting.maximum) {
            return setting;
        }
    }
    return std::nullopt;
}

std::vector<std::string> settingRangeArguments(const SettingOutsideRange& outside) {
    // A FileLess of 800 against a capacity of 700 gives "[Burn] FileLess", "800", "0", "700".
    return {"[" + std::string(outside.section) + "] " + std::string(outside.key),
            std::to_string(outside.value), std::to_string(outside.minimum),
            std::to_string(outside.maximum)};
}

}  // namespace lodestack::corvath
