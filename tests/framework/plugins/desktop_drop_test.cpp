#include "engine/binary_messenger.h"
#include "engine/platform_channels.h"
#include "framework/plugins/desktop_drop.h"
#include "tests/support/event_drain.h"
#include "tests/support/test_engine.h"

#include <QVariantMap>
#include <QtNumeric>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Stands in for the drop plug-in: keeps the sink of each listener.
class DropStream
{
public:
    explicit DropStream(BinaryMessenger *messenger)
    {
        messenger->setStreamHandler(
            QString::fromLatin1(channels::kDesktopDropEvents),
            {[this](const QVariant &, EventSinkPtr sink) -> std::optional<PlatformError> {
                 sinks.append(sink);
                 return std::nullopt;
             },
             [this](const QVariant &) { ++cancels; }});
    }

    void send(const QVariant &event)
    {
        for (const EventSinkPtr &sink : sinks)
            sink->success(event);
    }

    QList<EventSinkPtr> sinks;
    int cancels = 0;
};

QVariantMap wire(const char *type, QVariant x, QVariant y)
{
    return {{QStringLiteral("type"), QString::fromLatin1(type)},
            {QStringLiteral("x"), x},
            {QStringLiteral("y"), y}};
}

} // namespace

TEST(DesktopDrop, StreamsTheDragInWindowCoordinatesUntilCancelled)
{
    test::TestEngine engine;
    DropStream plugin(engine.messenger());
    DesktopDrop drops(engine.messenger());
    QList<DesktopDropEvent> seen;
    EventSubscription sub = drops.listen([&](const DesktopDropEvent &e) { seen.append(e); });
    ASSERT_EQ(plugin.sinks.size(), 1);

    QVariantMap drop = wire("drop", 12.5, 40);
    drop.insert(QStringLiteral("paths"),
                QVariantList{QStringLiteral("/tmp/a b.png"), QStringLiteral("/tmp/文件夹")});
    plugin.send(wire("enter", 1.0, 2.0));
    plugin.send(wire("move", 10.25, 38.0));
    plugin.send(drop);
    plugin.send(wire("exit", 0.0, 0.0));
    test::drainUntilIdle();
    EXPECT_EQ(seen, (QList<DesktopDropEvent>{
                        {DesktopDropPhase::enter, {1, 2}, {}},
                        {DesktopDropPhase::move, {10.25, 38}, {}},
                        {DesktopDropPhase::drop,
                         {12.5, 40},
                         {QStringLiteral("/tmp/a b.png"), QStringLiteral("/tmp/文件夹")}},
                        {DesktopDropPhase::exit, {0, 0}, {}},
                    }));

    sub.cancel();
    EXPECT_EQ(plugin.cancels, 1);
    plugin.send(wire("enter", 1.0, 2.0));
    test::drainUntilIdle();
    EXPECT_EQ(seen.size(), 4);
}

TEST(DesktopDrop, SkipsMalformedEventsAndKeepsListening)
{
    QVariantMap dropWithoutPaths = wire("drop", 1, 1);
    QVariantMap dropWithBadPaths = wire("drop", 1, 1);
    dropWithBadPaths.insert(QStringLiteral("paths"), QVariantList{QStringLiteral("/a"), 3});
    const QVariant malformed[] = {
        QVariant(),
        QVariant(QStringLiteral("enter")),
        wire("hover", 1, 1),
        wire("enter", QStringLiteral("left"), 1),
        wire("move", 1, QVariant()),
        wire("move", qQNaN(), 1),
        dropWithoutPaths,
        dropWithBadPaths,
    };
    for (const QVariant &event : malformed) {
        EXPECT_EQ(parseDesktopDropEvent(event), std::nullopt) << event.toString().toStdString();
    }

    test::TestEngine engine;
    DropStream plugin(engine.messenger());
    QList<DesktopDropEvent> seen;
    EventSubscription sub =
        DesktopDrop(engine.messenger()).listen([&](const DesktopDropEvent &e) { seen.append(e); });
    for (const QVariant &event : malformed)
        plugin.send(event);
    plugin.send(wire("exit", 3, 4));
    test::drainUntilIdle();
    EXPECT_EQ(seen, (QList<DesktopDropEvent>{{DesktopDropPhase::exit, {3, 4}, {}}}));
}

TEST(DesktopDrop, WithoutThePlugInNothingArrives)
{
    BinaryMessenger bare;
    bool called = false;
    EventSubscription sub =
        DesktopDrop(&bare).listen([&](const DesktopDropEvent &) { called = true; });
    test::drainUntilIdle();
    EXPECT_FALSE(called);
}
