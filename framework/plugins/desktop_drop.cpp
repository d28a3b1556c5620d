/*
 * Turns the drop plug-in's event stream into typed DesktopDropEvent values. Each raw event goes
 * through parseDesktopDropEvent, and the listener's callback runs only for those that parse
 * completely. The subscription handed back by listen() controls how long that goes on.
 */
#include "desktop_drop.h"

#include "channel_values.h"
#include "engine/binary_messenger.h"
#include "engine/platform_channels.h"

#include <QVariantMap>
#include <cmath>

namespace orvat {

namespace {

std::optional<DesktopDropPhase> phaseOf(const QString &type)
{
    if (type == QLatin1String("enter"))
        return DesktopDropPhase::enter;
    if (type == QLatin1String("move"))
        return DesktopDropPhase::move;
    if (type == QLatin1String("exit"))
        return DesktopDropPhase::exit;
    if (type == QLatin1String("drop"))
        return DesktopDropPhase::drop;
    return std::nullopt;
}

// A missing value fails the conversion, and NaN or infinity is refused, so a position holds finite
// numbers.
std::optional<double> coordinate(const QVariant &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

} // namespace

std::optional<DesktopDropEvent> parseDesktopDropEvent(const QVariant &event)
{
    if (event.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = event.toMap();
    const QVariant type = map.value(QStringLiteral("type"));
    if (type.typeId() != QMetaType::QString)
        return std::nullopt;
    const std::optional<DesktopDropPhase> phase = phaseOf(type.toString());
    const std::optional<double> x = coordinate(map.value(QStringLiteral("x")));
    const std::optional<double> y = coordinate(map.value(QStringLiteral("y")));
    // Every phase needs both coordinates, "exit" included.
    if (!phase || !x || !y)
        return std::nullopt;
    DesktopDropEvent parsed{*phase, QPointF(*x, *y), {}};
    // Paths are read for a drop only; in the other phases a "paths" entry is ignored. An empty
    // list is accepted on drop, but a missing one or one with a non-text item discards the event.
    if (*phase == DesktopDropPhase::drop) {
        const std::optional<QStringList> paths = asTextList(map.value(QStringLiteral("paths")));
        if (!paths)
            return std::nullopt;
        parsed.paths = *paths;
    }
    return parsed;
}

DesktopDrop::DesktopDrop(BinaryMessenger *messenger)
    : m_messenger(messenger)
{}

EventSubscription DesktopDrop::listen(std::function<void(const DesktopDropEvent &)> onEvent) const
{
    // The messenger is held by a QPointer, so it may have been destroyed since construction; the
    // caller then gets a default subscription.
    if (!m_messenger)
        return {};
    EventCallbacks callbacks;
    callbacks.onEvent = [onEvent = std::move(onEvent)](const QVariant &event) {
        if (const std::optional<DesktopDropEvent> parsed = parseDesktopDropEvent(event))
            onEvent(*parsed);
    };
    return m_messenger->listen(QString::fromLatin1(channels::kDesktopDropEvents), {},
                               std::move(callbacks));
}

} // namespace orvat
