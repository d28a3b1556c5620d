#pragma once

#include "engine/event_subscription.h"

#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace orvat {

class BinaryMessenger;

enum class DesktopDropPhase { enter, move, exit, drop };

// One step of a file drag over the main window, in window coordinates.
// `paths` are the dragged local files and folders, on drop only.
struct DesktopDropEvent
{
    DesktopDropPhase phase = DesktopDropPhase::enter;
    QPointF position;
    QStringList paths;

    friend bool operator==(const DesktopDropEvent &, const DesktopDropEvent &) = default;
};

// An event as the drop plug-in streams it; nothing for anything malformed.
std::optional<DesktopDropEvent> parseDesktopDropEvent(const QVariant &event);

// Files dragged onto the main window. The plug-in takes such drags only while
// someone listens, before any text field could type their paths, so every
// listener decides by position whether a drag is meant for it.
class DesktopDrop
{
public:
    explicit DesktopDrop(BinaryMessenger *messenger);

    // Events arrive until the subscription is cancelled or destroyed.
    // Malformed events are skipped; a missing plug-in simply sends nothing.
    EventSubscription listen(std::function<void(const DesktopDropEvent &)> onEvent) const;

private:
    QPointer<BinaryMessenger> m_messenger;
};

} // namespace orvat
