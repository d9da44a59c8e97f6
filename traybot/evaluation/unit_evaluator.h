#pragma once
// Evaluates every unit of the list, about every 500 ms on the event thread: each
// unit's facts are taken under its lock, evaluated, written back, and what the
// evaluation decided is published and started.

#include <memory>
#include <vector>

#include "traybot/actions/worker_ports.h"
#include "traybot/evaluation/evaluation_facts.h"
#include "traybot/units/autoloader_list.h"

namespace lodestack::traybot {

class UnitEvaluator {
public:
    UnitEvaluator(const AutoloaderList& units, WorkerPorts& ports)
        : m_units(units), m_ports(ports) {}

    void evaluateAll();

private:
    using Units = std::vector<std::shared_ptr<TDTXList>>;
    void evaluate(const std::shared_ptr<TDTXList>& unit, const Units& all);
    void applySlaveChange(const SlaveChange& change, const std::string& masterId);
    void startWorkers(const std::shared_ptr<TDTXList>& unit, const EvaluationOutcome& outcome);

    const AutoloaderList& m_units;
    WorkerPorts& m_ports;
};

}  // namespace lodestack::traybot
