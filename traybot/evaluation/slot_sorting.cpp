/*
 * Sorts one unit's items into the Slots used by the rest of an evaluation. SlotSorter is built for
 * a single pass. sort() picks the starting kind, erases vanished items and sends each remaining
 * item to the chained, drive or printer rule by type. It then moves a failed drive off a slot
 * whose drive is present. Indexes kept in Slots refer to the items after the erasure. Besides
 * returning Slots, the pass writes item positions, the unit's kind, the chained units' kinds and
 * the outcome's list of attached or detached slaves.
 */
#include "traybot/evaluation/slot_sorting.h"

#include <algorithm>

#include "platform/virtual/autoloader_models.h"

namespace lodestack::traybot {

namespace {

constexpr std::uint8_t kKindLastSingleSlave = 6;  // a master takes at most two
constexpr std::uint8_t kKindTwinSlave = 7;

bool isSingleDriveSlaveProduct(std::uint16_t productId) {
    return autoloader::hasFeature(productId, autoloader::kSingleDriveSlave);
}

class SlotSorter {
public:
    SlotSorter(UnitFacts& unit, ChainedFacts& chained, const autoloader::ModelRow& model,
               EvaluationOutcome& outcome)
        : m_unit(unit), m_chained(chained), m_model(model), m_outcome(outcome) {
        m_slots.printer.resize(model.printers);
    }

    Slots sort() {
        // A master restarts from kKindMaster on every pass, so slaves are counted afresh. Other
        // units start at zero unless they are the printer product.
        if (m_unit.kind >= kKindMaster) {
            m_slots.kindNow = kKindMaster;
        } else if (m_unit.productId == autoloader::kPrinterUnitProduct) {
            m_slots.kindNow = kKindTwinPrinter;
        }
        dropVanished();
        for (std::size_t index = 0; index < m_unit.items.size(); ++index) {
            sortItem(index);
        }
        moveFailedToFreeSlot();
        return m_slots;
    }

private:
    bool keepsChainedItem(const TItemList& item) const {
        return item.type == kItemChainedUnit && item.linkedUnit && m_unit.kind >= kKindMaster;
    }

    // Must run before sorting, since slot indexes are positions in the list after erasure; a
    // master keeps its chained links even when they are not present.
    void dropVanished() {
        std::erase_if(m_unit.items, [this](const TItemList& item) {
            return !item.present && !keepsChainedItem(item);
        });
    }

    void sortItem(std::size_t index) {
        TItemList& item = m_unit.items[index];
        if (keepsChainedItem(item)) {
            sortChained(item);
        } else if (item.type == kItemDrive && m_unit.productId != autoloader::kPrinterUnitProduct) {
            sortDrive(item, index);
        } else if (item.type == kItemPrinter) {
            sortPrinter(item, index);
        }
    }

    void sortChained(TItemList& item) {
        const auto found = m_chained.find(item.linkedUnit.get());
        // A link without chained facts is left as it is.
        if (found == m_chained.end()) {
            return;
        }
        ChainedUnitFacts& slave = found->second;
        // Each accepted single-drive slave raises kindNow by one, so such slaves are taken only
        // while kindNow stays at or below kKindLastSingleSlave. A twin-drive slave needs kindNow
        // still at kKindMaster, that is, no slave taken yet.
        const bool singleDrive =
            isSingleDriveSlaveProduct(slave.productId) && m_slots.kindNow <= kKindLastSingleSlave;
        const bool twinDrive =
            slave.productId == autoloader::kTwinDriveProduct && m_slots.kindNow == kKindMaster;
        if (singleDrive || twinDrive) {
            accept(item, slave, singleDrive);
        } else if (slave.kind == kKindSlave && slave.hasRegistryKey) {
            slave.kind = kKindStandAlone;
            item.position = kPositionNotProbed;
            m_outcome.slaves.push_back({item.linkedUnit, false});
        }
    }

    void accept(TItemList& item, ChainedUnitFacts& slave, bool singleDrive) {
        if (singleDrive) {
            // Successive single-drive slaves get successive positions, since kindNow rises after
            // each. A twin-drive slave sets kindNow to kKindTwinSlave, which is above
            // kKindLastSingleSlave, so no single-drive slave follows it.
            item.position = static_cast<std::uint8_t>(m_slots.kindNow - kKindTwinPrinter);
            ++m_slots.kindNow;
        } else {
            m_slots.kindNow = kKindTwinSlave;
            item.position = 1;
        }
        // The attach is recorded only once per slave, and not while the slave is being checked,
        // lacks a registry key or the master has no id. The slave's drives are added to writers on
        // every pass regardless.
        if (slave.kind != kKindSlave && !slave.checking && slave.hasRegistryKey &&
            !m_unit.robotId.empty()) {
            slave.kind = kKindSlave;
            m_unit.kind = kKindMaster;
            m_outcome.slaves.push_back({item.linkedUnit, true});
        }
        m_slots.writers += slave.presentDrives;
    }

    void sortDrive(TItemList& item, std::size_t index) {
        const bool settling = m_unit.settleCount != 0;
        // Positions 1 and 2 take the drive slot of that number. A later drive with the same
        // position replaces the earlier one in the slot, though both are counted.
        if (item.position == 1 || item.position == 2) {
            m_slots.drive[item.position - 1] = index;
            if (settling) {
                ++m_slots.writers;
            }
        } else if (item.position >= kPositionNotProbed) {
            // Unprobed or failed positions go to a failed slot: slot 1 on a single-drive model,
            // the slot matching the port on a twin-drive model, and none otherwise.
            if (m_model.drives == 1) {
                m_slots.failed[0] = index;
            } else if (m_model.drives == 2 && (item.port == 1 || item.port == 2)) {
                m_slots.failed[item.port - 1] = index;
            }
        }
        // While settling, only slotted drives count; afterwards every present drive does. For
        // example, one drive at an unprobed position gives writers 0 during settling and 1
        // afterwards.
        if (!settling) {
            ++m_slots.writers;
        }
    }

    void sortPrinter(TItemList& item, std::size_t index) {
        const unsigned capacity = m_model.printers;
        // printers counts every printer, including those beyond the slots. With capacity 1, the
        // first printer takes slot 1 at position 1. A second gets kPositionNoSlot, also takes the
        // first out of its slot, and leaves printers at 2. A third only marks itself.
        if (m_slots.printers < capacity) {
            m_slots.printer[m_slots.printers] = index;
            item.position = static_cast<std::uint8_t>(m_slots.printers + 1);
        } else {
            item.position = kPositionNoSlot;
            if (m_slots.printers == capacity && capacity != 0) {
                if (auto& last = m_slots.printer[capacity - 1]) {
                    m_unit.items[*last].position = kPositionNoSlot;
                    last.reset();
                }
            }
        }
        ++m_slots.printers;
    }

    void moveFailedToFreeSlot() {
        // Only one move is made: a failed drive whose own drive slot is taken goes to the other
        // failed slot, replacing whatever was there.
        if (m_slots.drive[0] && m_slots.failed[0]) {
            m_slots.failed[1] = std::exchange(m_slots.failed[0], std::nullopt);
        } else if (m_slots.drive[1] && m_slots.failed[1]) {
            m_slots.failed[0] = std::exchange(m_slots.failed[1], std::nullopt);
        }
    }

    UnitFacts& m_unit;
    ChainedFacts& m_chained;
    const autoloader::ModelRow& m_model;
    EvaluationOutcome& m_outcome;
    Slots m_slots;
};

}  // namespace

Slots sortSlots(UnitFacts& unit, ChainedFacts& chained, const autoloader::ModelRow& model,
                EvaluationOutcome& outcome) {
    return SlotSorter(unit, chained, model, outcome).sort();
}

}  // namespace lodestack::traybot
