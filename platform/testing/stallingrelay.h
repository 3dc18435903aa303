#pragma once

#include <atomic>
#include <memory>
#include <thread>

namespace platform::testing {

// A relay on a loopback port to a server's port, in a thread of its own: it
// passes bytes both ways until told to stall, then keeps every connection
// open (its side still takes the bytes sent to it) and passes nothing, as a
// stalled router does. Stops with the object.
class StallingRelay {
public:
    explicit StallingRelay(int targetPort);
    ~StallingRelay();
    StallingRelay(const StallingRelay &) = delete;
    StallingRelay &operator=(const StallingRelay &) = delete;

    int port() const { return m_port; } // 0 when it could not listen
    void stall() { m_stalled = true; }
    void resume() { m_stalled = false; }

private:
    void loop();
    int m_target;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stalled{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace platform::testing
