#pragma once

#include "framework/routing/pending_result.h"
#include "framework/routing/route.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <memory>

namespace orvat::test {

// A page that shows its location; its object name is the route's pattern.
inline QWidget *labelPage(const RouteState &state)
{
    auto *label = new QLabel(state.uri);
    label->setObjectName(state.pattern.isEmpty() ? QStringLiteral("error") : state.pattern);
    return label;
}

inline Route page(const QString &path, std::vector<Route> children = {})
{
    return Route{.path = path, .builder = labelPage, .routes = std::move(children)};
}

// Runs posted events, then the deletions they asked for (processEvents alone
// leaves deleteLater to the event loop).
inline void settleEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A result filled in when an awaited navigation or modal ends.
struct Outcome
{
    bool done = false;
    std::any value;
};

inline QCoro::Task<> recordInto(QCoro::Task<std::any> task, std::shared_ptr<Outcome> outcome)
{
    outcome->value = co_await task;
    outcome->done = true;
}

inline std::shared_ptr<Outcome> watch(QCoro::Task<std::any> task)
{
    auto outcome = std::make_shared<Outcome>();
    recordInto(std::move(task), outcome);
    return outcome;
}

struct BoolOutcome
{
    bool done = false;
    bool value = false;
};

inline QCoro::Task<> recordBoolInto(QCoro::Task<bool> task, std::shared_ptr<BoolOutcome> outcome)
{
    outcome->value = co_await task;
    outcome->done = true;
}

inline std::shared_ptr<BoolOutcome> watch(QCoro::Task<bool> task)
{
    auto outcome = std::make_shared<BoolOutcome>();
    recordBoolInto(std::move(task), outcome);
    return outcome;
}

} // namespace orvat::test
