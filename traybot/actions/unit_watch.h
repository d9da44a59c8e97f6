#pragma once
// Waits that hold a unit busy after the caller was answered: a printer unit until
// its print is done, any other unit until its full bin is cleared. A sensor that
// can no longer be read ends the wait and shows the unit as offline, so it is
// never left busy.

#include <memory>

#include "traybot/actions/worker_ports.h"

namespace lodestack::traybot {

// `alsoFree`, when given, is a unit that waited with the watched one (the source of
// a move into a full unit); it is freed when the wait ends.
void watchAfterAnswer(WorkerPorts& ports, const std::shared_ptr<TDTXList>& unit,
                      const std::shared_ptr<TDTXList>& alsoFree);

void waitOutFullBin(WorkerPorts& ports, TDTXList& unit);

// Started by the evaluation on a ready unit that reported a full bin; the unit is
// already busy.
class TFullThread {
public:
    TFullThread(WorkerPorts& ports, std::shared_ptr<TDTXList> unit)
        : m_ports(ports), m_unit(std::move(unit)) {}
    void run() { waitOutFullBin(m_ports, *m_unit); }

private:
    WorkerPorts& m_ports;
    std::shared_ptr<TDTXList> m_unit;
};

}  // namespace lodestack::traybot
