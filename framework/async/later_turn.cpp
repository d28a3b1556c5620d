#include "later_turn.h"

#include <QCoreApplication>
#include <memory>
#include <utility>

namespace orvat {

namespace {

// Shared by the posted call and nobody else: whichever comes first, the call
// or the call's destruction unrun, does the work.
class OnceWork
{
public:
    explicit OnceWork(std::function<void()> work)
        : m_work(std::move(work))
    {}
    OnceWork(const OnceWork &) = delete;
    OnceWork &operator=(const OnceWork &) = delete;
    ~OnceWork() { run(); }

    void run()
    {
        if (auto work = std::exchange(m_work, {}))
            work();
    }

private:
    std::function<void()> m_work;
};

} // namespace

void runOnLaterTurn(std::function<void()> work)
{
    auto *app = QCoreApplication::instance();
    if (!app) {
        work();
        return;
    }
    auto once = std::make_shared<OnceWork>(std::move(work));
    // Posted to an object of its own, a child of the application, and not to
    // the application: the application's own queue is thrown away at its end
    // under the queue's lock, and work run there that deletes an object with
    // posted events of its own waits for that lock for ever. A child's queue
    // is thrown away as the child goes, with the lock released.
    auto *carrier = new QObject(app);
    QMetaObject::invokeMethod(
        carrier,
        [once, carrier] {
            carrier->deleteLater();
            once->run();
        },
        Qt::QueuedConnection);
}

} // namespace orvat
