/*
 * Forwards bytes between clients and a server on loopback, and can stop forwarding without closing
 * anything. The constructor opens the listener and starts one thread, which runs loop and alone
 * handles the connections; stall, resume and the destructor reach it only through atomic flags.
 */
#include "platform/testing/stallingrelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace platform::testing {

namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
}

} // namespace

StallingRelay::StallingRelay(int targetPort) : m_target(targetPort)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the kernel choose; getsockname then tells which port it was.
    sockaddr_in a = loopback(0);
    socklen_t size = sizeof a;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&a), size) != 0
        || ::listen(m_listener, 16) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&a), &size) != 0)
        return;
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { loop(); });
}

StallingRelay::~StallingRelay()
{
    // The thread still polls the listener, so it is stopped and joined before that socket is
    // closed. The join check covers a constructor that returned early.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
}

void StallingRelay::loop()
{
    struct Pair {
        int client;
        int server;
    };
    std::vector<Pair> pairs;
    const auto closePair = [](const Pair &p) {
        ::close(p.client);
        ::close(p.server);
    };
    while (!m_stop) {
        std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
        // Read once so that one round keeps to one mode even if stall or resume is called
        // meanwhile.
        const bool passing = !m_stalled;
        if (passing) {
            for (const Pair &p : pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
        }
        // The 50 ms timeout bounds how long a quiet relay takes to notice a changed flag.
        if (::poll(fds.data(), fds.size(), 50) <= 0)
            continue;
        // New clients are accepted and connected to the server even during a stall; they just get
        // no bytes through. If the server refuses, the client is closed at once.
        if (fds[0].revents & POLLIN) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client >= 0) {
                const int server = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in to = loopback(m_target);
                if (server >= 0 && ::connect(server, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0) {
                    pairs.push_back({client, server});
                } else {
                    ::close(client);
                    if (server >= 0)
                        ::close(server);
                }
            }
        }
        if (!passing)
            continue;
        std::vector<Pair> open;
        for (size_t i = 0; i < pairs.size(); ++i) {
            const Pair &p = pairs[i];
            bool alive = true;
            for (int side = 0; side < 2 && alive; ++side) {
                const pollfd &f = fds[1 + 2 * i + side];
                if (!(f.revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buffer[16384];
                const ssize_t n = ::read(f.fd, buffer, sizeof buffer);
                const int to = side == 0 ? p.server : p.client;
                // An end of stream or an error on one side closes both. MSG_NOSIGNAL turns a write
                // to a closed peer into an error instead of a SIGPIPE that would end the test.
                if (n <= 0 || ::send(to, buffer, size_t(n), MSG_NOSIGNAL) != n)
                    alive = false;
            }
            if (alive)
                open.push_back(p);
            else
                closePair(p);
        }
        pairs = std::move(open);
    }
    for (const Pair &p : pairs)
        closePair(p);
}

} // namespace platform::testing
