/*
 * Pumps the Qt event loop in rounds until one round delivers nothing. An application-wide event
 * filter counts deliveries, because processEvents() does not report whether it did any work.
 */
#include "event_drain.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <stdexcept>

namespace orvat::test {

namespace {
// Installed on the application, it sees every event delivered on this thread.
class EventCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *) override
    {
        ++count;
        // False lets the event go on to its receiver, so counting changes nothing.
        return false;
    }
};
} // namespace

void drainUntilIdle(int maxRounds)
{
    auto *app = QCoreApplication::instance();
    EventCounter counter;
    app->installEventFilter(&counter);
    for (int round = 0; round < maxRounds; ++round) {
        // Reset per round, so zero after processEvents() means this round was idle.
        counter.count = 0;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (counter.count == 0) {
            app->removeEventFilter(&counter);
            return;
        }
    }
    app->removeEventFilter(&counter);
    throw std::runtime_error("drainUntilIdle: events kept coming");
}

} // namespace orvat::test
