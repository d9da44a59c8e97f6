#pragma once
// The attached autoloaders. Discovery adds and removes records; everyone else
// looks them up and keeps what they found alive by holding it.

#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "traybot/units/autoloader.h"

namespace lodestack::traybot {

class AutoloaderList {
public:
    void add(std::shared_ptr<TDTXList> unit);
    void remove(const std::shared_ptr<TDTXList>& unit);
    // Exact, case-sensitive comparison with each robot ID.
    std::shared_ptr<TDTXList> findByRobotId(std::string_view robotId) const;
    std::vector<std::shared_ptr<TDTXList>> all() const;
    void clear();

private:
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<TDTXList>> m_units;
};

}  // namespace lodestack::traybot
