#include "tests/standin/standin_fixture.h"

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

class StandinReplyLag : public StandinFixture
{
protected:
    // The virtual time from a raw request to its status line.
    std::chrono::nanoseconds lagOf(const QByteArray &path)
    {
        const auto sent = clock->monotonic();
        const auto socket =
            rawSend(server->port(), "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                        QByteArray::number(server->port()) + "\r\n\r\n");
        QByteArray answer;
        EXPECT_TRUE(runUntil([&] {
            answer += socket->readAll();
            return answer.contains("\r\n");
        }));
        return clock->monotonic() - sent;
    }
};

// Every answer waits its drawn lag, refusals included.
TEST_F(StandinReplyLag, EveryAnswerComesNoSoonerThanItsLag)
{
    server->setReplyLag({300ms, 300ms});
    for (const char *path : {"/api/v1/nothing-here", "/api/v1/me"}) {
        SCOPED_TRACE(path);
        EXPECT_GE(lagOf(path), 300ms);
    }
}

} // namespace
