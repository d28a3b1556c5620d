/*
 * Makes the parts that the grid paints itself (image cells, status line, retry button) reachable
 * as accessible children, so assistive tools can name, locate and press them. A child is just an
 * index: kindOf works out from the grid's present state what stands there, and the part objects
 * ask again on each call instead of storing an answer. The factory at the end makes one
 * GridAccessible for a grid, which hands out part objects on request. When the grid's content
 * changes, notifyPostMediaGridAccessible clears those objects and then announces the change.
 */
#include "post_media_grid_accessible.h"

#include "app/core/widgets/accessible_part.h"
#include "post_media_grid.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace orvat {

namespace {

enum class ChildKind { None, Cell, Status, Unavailable };

// Fixes the child order: cells, then the status line if it has text, then the button if shown.
// With 3 cells and a status line, 0 to 2 are cells and 3 is the status; a button would be 4, or 3
// without the status.
ChildKind kindOf(const PostMediaGrid *grid, int index)
{
    if (!grid || index < 0)
        return ChildKind::None;
    const int cells = grid->cellCount();
    if (index < cells)
        return ChildKind::Cell;
    int next = cells;
    // The increment runs only when there is status text, so an absent status line leaves no gap
    // before the button.
    if (!grid->statusText().isEmpty() && index == next++)
        return ChildKind::Status;
    if (grid->showsUnavailableButton() && index == next)
        return ChildKind::Unavailable;
    return ChildKind::None;
}

// Must count the same parts as kindOf, or children would be lost or invalid. Unlike kindOf, it
// needs a non-null grid.
int childCountOf(const PostMediaGrid *grid)
{
    return grid->cellCount() + (grid->statusText().isEmpty() ? 0 : 1) +
           (grid->showsUnavailableButton() ? 1 : 0);
}

class GridPartAccessible final : public AccessiblePart
{
public:
    GridPartAccessible(PostMediaGrid *grid, int index)
        : AccessiblePart(grid)
        , m_index(index)
    {}

    // A part held by a client turns invalid once the grid shrinks below its index.
    bool isValid() const override { return kindOf(grid(), m_index) != ChildKind::None; }
    QString text(QAccessible::Text t) const override
    {
        const ChildKind kind = kindOf(grid(), m_index);
        // The kind is tested before cellFailed because kindOf yields None for a null grid, which
        // keeps the dereference from being reached.
        if (t == QAccessible::Description && kind == ChildKind::Cell && grid()->cellFailed(m_index))
            return QStringLiteral("加载失败 · 点击重试");
        if (t != QAccessible::Name)
            return {};
        switch (kind) {
        case ChildKind::Cell:
            return grid()->cellAccessibleName(m_index);
        case ChildKind::Status:
            return grid()->statusText();
        case ChildKind::Unavailable:
            return QStringLiteral("图片暂不可用，点击重试");
        case ChildKind::None:
            break;
        }
        return {};
    }
    QRect rect() const override
    {
        QRect local;
        switch (kindOf(grid(), m_index)) {
        case ChildKind::Cell:
            local = grid()->cellRect(m_index);
            break;
        case ChildKind::Status:
            local = grid()->statusRect();
            break;
        case ChildKind::Unavailable:
            local = grid()->unavailableButtonRect();
            break;
        case ChildKind::None:
            return {};
        }
        // The grid reports rectangles in its own coordinates, while accessibility clients expect
        // screen coordinates.
        return onScreen(local);
    }
    QAccessible::Role role() const override
    {
        return pressable() ? QAccessible::Button
               : kindOf(grid(), m_index) == ChildKind::Status ? QAccessible::StaticText
                                                              : QAccessible::Graphic;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            s.invalid = true;
        else if (!grid()->isVisible())
            s.invisible = true;
        return s;
    }
    QStringList actionNames() const override
    {
        return pressable() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString &name) override
    {
        // Pressability is checked again here, since the grid may have changed after the client
        // read actionNames.
        if (name != pressAction() || !pressable())
            return;
        switch (kindOf(grid(), m_index)) {
        case ChildKind::Cell:
            grid()->activateCell(m_index);
            break;
        case ChildKind::Status:
            grid()->activateStatus();
            break;
        case ChildKind::Unavailable:
            grid()->activateUnavailableButton();
            break;
        case ChildKind::None:
            break;
        }
    }
    int index() const { return m_index; }

private:
    PostMediaGrid *grid() const { return static_cast<PostMediaGrid *>(owner()); }

    // A failed cell can be pressed even in a non-interactive grid, because pressing it reloads the
    // image. Other cells need an interactive grid and an address, so placeholders stay plain
    // graphics.
    bool pressable() const
    {
        switch (kindOf(grid(), m_index)) {
        case ChildKind::Cell:
            return grid()->cellFailed(m_index) ||
                   (grid()->input().interactive && m_index < grid()->cellUrls().size());
        case ChildKind::Status:
            return grid()->statusTappable();
        case ChildKind::Unavailable:
            return true;
        case ChildKind::None:
            break;
        }
        return false;
    }

    int m_index;
};

class GridAccessible final : public QAccessibleWidget
{
public:
    explicit GridAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Grouping)
    {}

    PostMediaGrid *grid() const { return static_cast<PostMediaGrid *>(widget()); }
    int childCount() const override { return childCountOf(grid()); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        return m_parts.get(index, [&] { return new GridPartAccessible(grid(), index); });
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (const auto *part = dynamic_cast<const GridPartAccessible *>(child))
            return part->index();
        return -1;
    }
    // Takes screen coordinates, matching what the parts' rect() returns.
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface *part = child(i);
            if (part && part->rect().contains(x, y))
                return part;
        }
        return nullptr;
    }
    void clearParts() { m_parts.clear(); }

private:
    // Mutable because the const child() fills it on demand.
    mutable AccessibleParts<int> m_parts;
};

QAccessibleInterface *gridAccessibleFactory(const QString &key, QObject *object)
{
    // The check on the exact class name leaves other objects to other factories; the widget check
    // makes the cast below valid.
    if (key == QLatin1String(PostMediaGrid::staticMetaObject.className()) &&
        object->isWidgetType())
        return new GridAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

void installPostMediaGridAccessible()
{
    static const bool installed = [] {
        QAccessible::installFactory(gridAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void notifyPostMediaGridAccessible(PostMediaGrid *grid)
{
    if (!QAccessible::isActive())
        return;
    // Parts are cleared before the event goes out, so a client that reacts by asking for children
    // gets new ones.
    if (auto *face = dynamic_cast<GridAccessible *>(QAccessible::queryAccessibleInterface(grid)))
        face->clearParts();
    QAccessibleEvent event(grid, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace orvat
