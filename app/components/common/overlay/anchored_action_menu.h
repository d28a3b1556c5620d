#pragma once

#include <QIcon>
#include <QRect>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class QWidget;

namespace orvat {

// One entry of an anchored action menu.
template <typename T> struct AnchoredActionMenuEntry
{
    T value;
    QString label;
    QIcon icon; // none when null
    bool destructive = false; // painted in the danger colour
};

// The menu's rectangle for an anchor, both in the overlay area's coordinates:
// 180 wide (less when the area is narrower), 45 per entry less the last
// divider, its right edge on the anchor's right edge, 4 below the anchor, or 4
// above it when it would run past the bottom, and kept 8 inside the area.
QRect anchoredActionMenuRect(const QRect &anchor, const QRect &area, int entryCount);

namespace detail {
QCoro::Task<std::optional<int>> showAnchoredMenuRows(const QWidget *anchor,
                                                     std::vector<QString> labels,
                                                     std::vector<QIcon> icons,
                                                     std::vector<bool> destructive,
                                                     QString surfaceKey);
} // namespace detail

// Opens a small action menu next to `anchor` over a lightly dimmed window and
// resolves with the chosen entry's value, or nothing when the menu is
// dismissed or `entries` is empty (then nothing is shown). `surfaceKey`, when
// given, is the object name of the menu's card.
template <typename T>
QCoro::Task<std::optional<T>>
showAnchoredActionMenu(const QWidget *anchor, std::vector<AnchoredActionMenuEntry<T>> entries,
                       QString surfaceKey = QString())
{
    if (entries.empty())
        co_return std::nullopt;
    std::vector<QString> labels;
    std::vector<QIcon> icons;
    std::vector<bool> destructive;
    for (const AnchoredActionMenuEntry<T> &entry : entries) {
        labels.push_back(entry.label);
        icons.push_back(entry.icon);
        destructive.push_back(entry.destructive);
    }
    const std::optional<int> chosen = co_await detail::showAnchoredMenuRows(
        anchor, labels, icons, destructive, std::move(surfaceKey));
    if (!chosen || *chosen < 0 || *chosen >= int(entries.size()))
        co_return std::nullopt;
    co_return entries[std::size_t(*chosen)].value;
}

} // namespace orvat
