#pragma once

namespace orvat::test {

// Unit tests never reach the service this build is configured with (its API
// base, public web base and IM service): a stand-in may listen there during
// `make run` or the end-to-end tests, and a test that reached it would pass or
// fail by whatever that stand-in holds.
//
// The guard stands in front of the C library's connect() and getaddrinfo() in
// every test executable, so it sees each connection the process opens,
// whoever opens it (the REST client, image and attachment downloads, the IM
// WebSocket, a bare socket) and on whatever thread. A connection to a built-in
// address, or a look-up of a built-in host name, fails the running test with
// a message naming the address, and itself fails at once (refused, or no
// such host), so nothing is sent. Qt asks no proxy factory about loopback
// addresses, so a guard at that level would miss the test build's stand-in.
//
// A test whose code sends requests it does not answer gives that code the
// loopback fake server or noServiceApiBaseUrl() (no_service.h) instead.
// Address families other than IPv4 and IPv6 (the session bus, X) pass as is.
class BuiltInServiceGuard
{
public:
    // Called by the test main before the first test; until then nothing is held.
    static void install();
};

} // namespace orvat::test
