#pragma once

// One device of an account logged in to the stand-in's IM service in
// process: what the service pushes to it, and its conversation list.

#include "imsdk/sim/im_sim_service.h"

#include <QString>
#include <utility>
#include <vector>

namespace orvat::test {

class StandinImDevice
{
public:
    StandinImDevice(ImSimService &im, const QString &imUserId);
    ~StandinImDevice();
    StandinImDevice(const StandinImDevice &) = delete;
    StandinImDevice &operator=(const StandinImDevice &) = delete;

    bool loggedIn() const { return m_loggedIn; }
    // Every conversation of the account's list, in the service's order.
    Json conversations();
    // The pushed events of one kind, in order.
    std::vector<Json> events(const QString &kind) const;
    void clearEvents() { m_events.clear(); }
    // One call of the device.
    SimReply call(const QString &method, const Json &params)
    {
        return m_im.handle(m_connection, method, params);
    }

private:
    ImSimService &m_im;
    quint64 m_connection = 0;
    bool m_loggedIn = false;
    std::vector<std::pair<QString, Json>> m_events;
};

} // namespace orvat::test
