// Several topologies as one: each hub is answered by the topology that listed it.
#include <map>

#include "platform/usb/usb_topology.h"

namespace lodestack::usb {

namespace {

// Owns its parts and remembers, from the latest hubs() call, which part listed each hub path.
// portDevice and classify look the hub up in that map, so before any hubs() call, or for an
// unlisted hub, they return nullopt.
class CombinedTopology final : public UsbTopology {
public:
    explicit CombinedTopology(std::vector<std::unique_ptr<UsbTopology>> parts)
        : m_parts(std::move(parts)) {}

    std::vector<UsbHub> hubs() override {
        // Clearing first means a hub that has left its part is no longer answered. When two parts
        // list the same path, the later part in m_parts takes the entry, though both hubs are
        // returned.
        m_owners.clear();
        std::vector<UsbHub> all;
        for (const auto& part : m_parts) {
            for (UsbHub& hub : part->hubs()) {
                m_owners[hub.path] = part.get();
                all.push_back(std::move(hub));
            }
        }
        return all;
    }

    std::optional<PortDevice> portDevice(const UsbHub& hub, std::uint8_t port) override {
        UsbTopology* owner = ownerOf(hub);
        return owner ? owner->portDevice(hub, port) : std::nullopt;
    }

    std::optional<DeviceClass> classify(const UsbHub& hub, const PortDevice& device) override {
        UsbTopology* owner = ownerOf(hub);
        return owner ? owner->classify(hub, device) : std::nullopt;
    }

    // Events are gathered in part order, and every part is polled on each call, even when an
    // earlier part had events.
    std::vector<DeviceEvent> takeEvents() override {
        std::vector<DeviceEvent> all;
        for (const auto& part : m_parts) {
            for (DeviceEvent event : part->takeEvents()) {
                all.push_back(event);
            }
        }
        return all;
    }

private:
    UsbTopology* ownerOf(const UsbHub& hub) const {
        const auto owner = m_owners.find(hub.path);
        return owner == m_owners.end() ? nullptr : owner->second;
    }

    std::vector<std::unique_ptr<UsbTopology>> m_parts;
    // Points at objects held in m_parts, which are owned here and never removed, so the pointers
    // stay valid for this object's life.
    std::map<std::string, UsbTopology*> m_owners;
};

}  // namespace

std::unique_ptr<UsbTopology> combineTopologies(std::vector<std::unique_ptr<UsbTopology>> parts) {
    return std::make_unique<CombinedTopology>(std::move(parts));
}

}  // namespace lodestack::usb
