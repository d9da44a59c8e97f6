#include "app/archive/job/setting_range.h"

#include <utility>

#include "app/archive/job/archive_job.h"

namespace lodestack::corvath {

std::optional<SettingOutsideRange> settingOutsideRange(const ArchiveJobRequest& request) {
    std::vector<std::pair<std::string_view, std::int64_t>> settings{
        {discTypeInfo(request.discType).spaceKey, request.discSizeMb}};
    if (request.splitFunction) {
        settings.insert(settings.end(),
                        {{"FileLess", request.fileLessMb}, {"DiscSpace", request.discSpaceMb}});
    }
    for (const auto& [name, value] : settings) {
        const IntegerKey* key = findIntegerKey(name);
        if (value < key->minimum || value > key->maximum) {
            return SettingOutsideRange{*key, value};
        }
    }
    return std::nullopt;
}

std::vector<std::string> settingRangeArguments(const SettingOutsideRange& outside) {
    return {"[" + std::string(outside.key.section) + "] " + std::string(outside.key.key),
            std::to_string(outside.value), std::to_string(outside.key.minimum),
            std::to_string(outside.key.maximum)};
}

}  // namespace lodestack::corvath
