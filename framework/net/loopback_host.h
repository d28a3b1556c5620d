#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace orvat {

// Whether an HTTP "Host" header names this machine's loopback interface at
// `port`: "127.0.0.1:<port>", "localhost:<port>" or "[::1]:<port>" (names in
// any case), nothing else. A local service that answers other names can be
// reached by a web page whose own domain resolves to 127.0.0.1 (DNS
// rebinding), as if the service were that page's own origin.
bool isLoopbackHostHeader(const QByteArray &host, quint16 port);

} // namespace orvat
