/*
 * Evaluates each qualifying unit over one snapshot of the list. Facts about linked units are
 * gathered first, each under that unit's own lock. The unit's record is then copied, evaluated and
 * written back under its lock. The slave changes, registry values, row updates and worker starts
 * that the evaluation returned run only after that lock is released. Locks are taken one after
 * another here, never nested.
 */
#include "traybot/evaluation/unit_evaluator.h"

#include <algorithm>

#include "platform/virtual/autoloader_models.h"
#include "traybot/actions/unit_watch.h"
#include "traybot/actions/use_release_thread.h"

namespace lodestack::traybot {

namespace {

// A unit takes part only when no check is running on it, it is present and identified, and its
// product ID has a known model.
bool isEvaluated(const TDTXList& unit) {
    return !unit.checking && unit.present && unit.identified &&
           autoloader::findModel(unit.productId);
}

// Copies the linked-unit pointers out under the unit's lock, so callers can lock the linked units
// afterwards without holding this one; items of other types or without a linked unit are skipped.
std::vector<std::shared_ptr<TDTXList>> chainedUnits(const TDTXList& unit) {
    std::lock_guard guard(unit.lock);
    std::vector<std::shared_ptr<TDTXList>> chained;
    for (const TItemList& item : unit.items) {
        if (item.type == kItemChainedUnit && item.linkedUnit) {
            chained.push_back(item.linkedUnit);
        }
    }
    return chained;
}

ChainedUnitFacts chainedFactsOf(const TDTXList& unit) {
    std::lock_guard guard(unit.lock);
    ChainedUnitFacts facts{unit.productId,  unit.kind,    unit.checking,
                           unit.regKeyOpen, unit.robotId, 0};
    for (const TItemList& item : unit.items) {
        if (item.type == kItemDrive && item.present) {
            ++facts.presentDrives;
        }
    }
    return facts;
}

// Counts the units in `all` that list `unit` as a chained item and have a nonempty application;
// the unit itself is checked like any other, and each lock is taken in turn, not nested.
unsigned heldUnitsChainingTo(const TDTXList& unit,
                             const std::vector<std::shared_ptr<TDTXList>>& all) {
    unsigned held = 0;
    for (const auto& other : all) {
        const auto chained = chainedUnits(*other);
        const bool links = std::find_if(chained.begin(), chained.end(), [&](const auto& linked) {
                               return linked.get() == &unit;
                           }) != chained.end();
        std::lock_guard guard(other->lock);
        if (links && !other->application.empty()) {
            ++held;
        }
    }
    return held;
}

// Copies the record under its lock (held by the caller).
UnitFacts factsOf(const TDTXList& unit) {
    return UnitFacts{
        unit.productId,    unit.kind,       unit.settleCount, unit.okBins,      unit.writerCount,
        unit.printerCount, unit.ready,      unit.full,        unit.motorError,  unit.busy,
        unit.robotId,      unit.statusText, unit.items,       unit.statusLines, 0};
}

// Writes the evaluated facts back under the unit's lock (held by the caller). The
// flags that workers set are written only where the evaluation changed them.
void writeBack(TDTXList& unit, UnitFacts& facts, const UnitFacts& before) {
    unit.kind = facts.kind;
    unit.settleCount = facts.settleCount;
    unit.okBins = facts.okBins;
    unit.writerCount = facts.writerCount;
    unit.printerCount = facts.printerCount;
    unit.statusText = std::move(facts.statusText);
    unit.items = std::move(facts.items);
    unit.statusLines = std::move(facts.statusLines);
    // ready is copied only when the evaluation changed it, and busy is only ever raised here,
    // never lowered; full and motorError are not written back at all.
    if (facts.ready != before.ready) {
        unit.ready = facts.ready;
    }
    if (facts.busy && !before.busy) {
        unit.busy = true;
    }
}

}  // namespace

void UnitEvaluator::evaluateAll() {
    // One snapshot serves both as the loop and as the list searched for units chaining to each
    // unit, so every evaluation in a pass sees the same set.
    const auto all = m_units.all();
    for (const auto& unit : all) {
        if (isEvaluated(*unit)) {
            evaluate(unit, all);
        }
    }
}

void UnitEvaluator::evaluate(const std::shared_ptr<TDTXList>& unit, const Units& all) {
    ChainedFacts chained;
    for (const auto& linked : chainedUnits(*unit)) {
        chained[linked.get()] = chainedFactsOf(*linked);
    }
    // Only twin-drive units follow the use mode of the units that chain to them.
    const unsigned held =
        unit->productId == autoloader::kTwinDriveProduct ? heldUnitsChainingTo(*unit, all) : 0;
    EvaluationOutcome outcome;
    std::string robotId;
    {
        // Facts are copied, evaluated and written back in one lock scope, and `before` keeps the
        // copy as read so writeBack can tell which flags the evaluation changed.
        std::lock_guard guard(unit->lock);
        UnitFacts facts = factsOf(*unit);
        const UnitFacts before = facts;
        facts.heldUnitsChainingHere = held;
        outcome = evaluateUnit(facts, chained);
        writeBack(*unit, facts, before);
        robotId = unit->robotId;
    }
    for (const SlaveChange& change : outcome.slaves) {
        applySlaveChange(change, robotId);
    }
    for (const RegistryValue& value : outcome.registry) {
        m_ports.status.setRegistry(*unit, value.subkey, value.name, value.value);
    }
    // The row is refreshed and saved only for a published outcome; the registry values above are
    // written either way.
    if (outcome.published) {
        m_ports.status.updateRow(*unit);
        m_ports.status.save(*unit);
    }
    startWorkers(unit, outcome);
}

// A slave shows its master as its holder; its row names the master once.
void UnitEvaluator::applySlaveChange(const SlaveChange& change, const std::string& masterId) {
    TDTXList& slave = *change.unit;
    const std::string holder = change.attached ? masterId : std::string();
    {
        std::lock_guard guard(slave.lock);
        slave.kind = change.attached ? kKindSlave : kKindStandAlone;
    }
    m_ports.status.setRegistry(slave, {}, "Application", holder);
    m_ports.status.setKey(slave, {}, "Application", holder);
    if (!change.attached) {
        return;
    }
    {
        std::lock_guard guard(slave.lock);
        // The application field holds the master's ID only for the updateRow call and is emptied
        // again right after, under the lock.
        slave.application = masterId;
    }
    m_ports.status.updateRow(slave);
    std::lock_guard guard(slave.lock);
    slave.application.clear();
}

void UnitEvaluator::startWorkers(const std::shared_ptr<TDTXList>& unit,
                                 const EvaluationOutcome& outcome) {
    using Mode = EvaluationOutcome::ModeSwitch;
    // A use or release worker and a full-wait worker can both start from one outcome; each lambda
    // holds a shared pointer, so the worker stays alive for its run.
    if (outcome.modeSwitch != Mode::None) {
        auto worker = std::make_shared<TUseRelThread>(m_ports, unit,
                                                      outcome.modeSwitch == Mode::Use
                                                          ? TUseRelThread::Mode::Use
                                                          : TUseRelThread::Mode::Release);
        m_ports.launcher.start([worker] { worker->run(); });
    }
    if (outcome.fullWait) {
        auto worker = std::make_shared<TFullThread>(m_ports, unit);
        m_ports.launcher.start([worker] { worker->run(); });
    }
}

}  // namespace lodestack::traybot
