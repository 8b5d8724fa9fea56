// Live device states; see device_states.h.
#include "http/device_states.h"

namespace zendra::http {

// An identical repeated report stores nothing and emits no stateChanged; a first report or a
// change inserts and signals.
void DeviceStates::set(int device, const QString& state) {
    auto found = states_.find(device);
    if (found != states_.end() && *found == state)
        return;
    states_.insert(device, state);
    Q_EMIT stateChanged(device, state);
}

// Linear scan of reported devices only: a device never reported is not in the map, so it is never
// counted, even when state is unknown().
int DeviceStates::count(const QString& state) const {
    int total = 0;
    for (const QString& value : states_)
        total += value == state ? 1 : 0;
    return total;
}

} // namespace zendra::http
