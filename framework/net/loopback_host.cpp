/*
 * Accepts a Host header only when its port is spelled out and matches.
 */
#include "loopback_host.h"

namespace orvat {

bool isLoopbackHostHeader(const QByteArray &host, quint16 port)
{
    const QByteArray suffix = ':' + QByteArray::number(port);
    const QByteArray name = host.trimmed().toLower();
    if (port == 0 || !name.endsWith(suffix))
        return false;
    // With port 8080, "LOCALHOST:8080" leaves "localhost" here.
    const QByteArray hostName = name.chopped(suffix.size());
    return hostName == "127.0.0.1" || hostName == "localhost" || hostName == "[::1]";
}

} // namespace orvat
