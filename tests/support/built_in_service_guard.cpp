#include "built_in_service_guard.h"

#include <QHostAddress>
#include <QUrl>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <vector>

namespace {

// One place the built-in addresses lead to: an IP address and port, or a host
// name (whose addresses are unknown until it is looked up); `what` says which
// of the configured addresses lead there.
struct Listener
{
    QHostAddress address;
    QString hostName;
    quint16 port = 0;
    QString what;

    bool sameAs(const Listener &other) const
    {
        return hostName.isEmpty() ? other.hostName.isEmpty() && address == other.address &&
                                        port == other.port
                                  : hostName == other.hostName;
    }

    QString where() const
    {
        if (!hostName.isEmpty())
            return hostName;
        const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                                 ? QStringLiteral("[%1]").arg(address.toString())
                                 : address.toString();
        return QStringLiteral("%1:%2").arg(host).arg(port);
    }
};

// Filled once by install(), before the first test, and only read afterwards,
// from whichever thread connects.
std::atomic<const std::vector<Listener> *> g_listeners{nullptr};

quint16 defaultPort(const QString &scheme)
{
    return scheme == QLatin1String("https") || scheme == QLatin1String("wss") ? 443 : 80;
}

void addListener(std::vector<Listener> &listeners, Listener listener)
{
    for (Listener &known : listeners) {
        if (known.sameAs(listener)) {
            known.what += QStringLiteral(", ") + listener.what;
            return;
        }
    }
    listeners.push_back(std::move(listener));
}

std::vector<Listener> builtInListeners()
{
    const std::pair<const char *, const char *> configured[] = {
        {"API base", SORVANE_BUILT_IN_API_BASE_URL},
        {"public web base", SORVANE_BUILT_IN_PUBLIC_WEB_BASE_URL},
        {"IM service", SORVANE_BUILT_IN_IM_SERVICE_URL},
    };
    std::vector<Listener> listeners;
    for (const auto &[role, text] : configured) {
        const QString url = QString::fromUtf8(text).trimmed();
        const QUrl parsed(url);
        const QString host = parsed.host().toLower();
        if (!parsed.isValid() || host.isEmpty())
            continue;
        const quint16 port = quint16(parsed.port(defaultPort(parsed.scheme())));
        const QString what = QStringLiteral("the %1 %2").arg(QLatin1String(role), url);
        if (host == QLatin1String("localhost")) {
            for (const auto loopback : {QHostAddress::LocalHost, QHostAddress::LocalHostIPv6})
                addListener(listeners, {QHostAddress(loopback), {}, port, what});
        } else if (const QHostAddress address(host); !address.isNull()) {
            addListener(listeners, {address, {}, port, what});
        } else {
            addListener(listeners, {{}, host, port, what});
        }
    }
    return listeners;
}

// Qt may try a refused connection again, so one attempt can report more than once.
void failTheRunningTest(const Listener &listener)
{
    ADD_FAILURE() << "a unit test reached the service this build is configured with: "
                  << listener.where().toStdString() << " (" << listener.what.toStdString()
                  << "); give the code under test the loopback fake server or a base no "
                     "service listens on (tests/support/no_service.h)";
}

// The IP address and port of an IPv4 or IPv6 socket address; nothing for
// other families.
std::optional<std::pair<QHostAddress, quint16>> peerOf(const sockaddr *address, socklen_t length)
{
    if (!address)
        return std::nullopt;
    if (address->sa_family == AF_INET && length >= socklen_t(sizeof(sockaddr_in))) {
        sockaddr_in in{};
        std::memcpy(&in, address, sizeof in);
        return std::pair{QHostAddress(ntohl(in.sin_addr.s_addr)), ntohs(in.sin_port)};
    }
    if (address->sa_family == AF_INET6 && length >= socklen_t(sizeof(sockaddr_in6))) {
        sockaddr_in6 in6{};
        std::memcpy(&in6, address, sizeof in6);
        return std::pair{QHostAddress(in6.sin6_addr.s6_addr), ntohs(in6.sin6_port)};
    }
    return std::nullopt;
}

const Listener *builtInPeer(const sockaddr *address, socklen_t length)
{
    const auto *listeners = g_listeners.load(std::memory_order_acquire);
    const auto peer = listeners ? peerOf(address, length) : std::nullopt;
    if (!peer)
        return nullptr;
    for (const Listener &listener : *listeners) {
        if (!listener.address.isNull() && listener.port == peer->second &&
            listener.address.isEqual(peer->first, QHostAddress::ConvertV4MappedToIPv4))
            return &listener;
    }
    return nullptr;
}

const Listener *builtInHostName(const char *name)
{
    const auto *listeners = g_listeners.load(std::memory_order_acquire);
    if (!listeners || !name)
        return nullptr;
    QString host = QString::fromUtf8(name).toLower();
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    for (const Listener &listener : *listeners) {
        if (!listener.hostName.isEmpty() && listener.hostName == host)
            return &listener;
    }
    return nullptr;
}

// The C library's own function that this executable's definition hides.
template<typename Function>
Function libraryFunction(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

// These definitions take the place of the C library's for the whole test
// process (the link exports them, see CMakeLists.txt): Qt's sockets and
// host look-ups call them, on any thread.
extern "C" int connect(int socket, const sockaddr *address, socklen_t length)
{
    using Connect = int (*)(int, const sockaddr *, socklen_t);
    static const auto next = libraryFunction<Connect>("connect");
    if (const Listener *listener = builtInPeer(address, length)) {
        failTheRunningTest(*listener);
        errno = ECONNREFUSED;
        return -1;
    }
    return next(socket, address, length);
}

extern "C" int getaddrinfo(const char *__restrict name, const char *__restrict service,
                           const addrinfo *__restrict hints, addrinfo **__restrict result)
{
    using GetAddrInfo =
        int (*)(const char *, const char *, const addrinfo *, addrinfo **);
    static const auto next = libraryFunction<GetAddrInfo>("getaddrinfo");
    if (const Listener *listener = builtInHostName(name)) {
        failTheRunningTest(*listener);
        return EAI_NONAME;
    }
    return next(name, service, hints, result);
}

namespace orvat::test {

void BuiltInServiceGuard::install()
{
    static const std::vector<Listener> listeners = builtInListeners();
    g_listeners.store(&listeners, std::memory_order_release);
}

} // namespace orvat::test
