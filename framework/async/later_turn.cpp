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
    QMetaObject::invokeMethod(app, [once] { once->run(); }, Qt::QueuedConnection);
}

} // namespace orvat
