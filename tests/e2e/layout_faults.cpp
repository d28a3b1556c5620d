/*
 * Judges the buttons under a root widget by plain geometry and returns the faults as text lines. A
 * button is first reduced to the rectangle its ancestors let show; if nothing is left it is
 * skipped, otherwise it is tested for clipping and then for cover, which needs that rectangle. The
 * last function runs the check where the lists stand, moves the vertical scroll bars to their
 * ends, checks again and puts the bars back. Nothing is kept between calls, so the widgets must
 * have settled before a check.
 */
#include "layout_faults.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QPointer>
#include <QRegion>
#include <QScrollBar>
#include <QWidget>
#include <utility>
#include <vector>

namespace orvat::e2e {

namespace {

// A toast or a sheet: the frames of overlay entries carry this name.
const QString kOverlayEntry = QStringLiteral("overlay-entry");

bool isScrollViewport(const QWidget *widget)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(widget->parentWidget());
    return area && area->viewport() == widget;
}

QRect rectIn(const QWidget *widget, const QWidget *root)
{
    return QRect(widget->mapTo(root, QPoint()), widget->size());
}

// The part of `widget` its ancestors up to `root` let show, in root's coordinates.
QRect shownRect(const QWidget *widget, const QWidget *root)
{
    QRect shown = rectIn(widget, root);
    // Stops as soon as nothing is left: two rectangles that do not meet intersect to an invalid
    // one.
    for (const QWidget *w = widget->parentWidget(); w && shown.isValid(); w = w->parentWidget()) {
        shown &= rectIn(w, root);
        if (w == root)
            break;
    }
    return shown;
}

// The first ancestor that cuts off part of `button` where it would show.
const QWidget *clippingAncestor(const QWidget *button, const QWidget *root)
{
    // Example: an 80x30 button at y 90 in a parent 100 high keeps 10 rows, so the parent is
    // returned. In a parent 120 high that lies at y 40 it fits, the rectangle moves to y 130, and
    // a grandparent 150 high cuts it at 160.
    QRect rect = button->geometry(); // in the parent's coordinates
    for (const QWidget *child = button; child != root; child = child->parentWidget()) {
        const QWidget *parent = child->parentWidget();
        if (!parent || isScrollViewport(parent))
            return nullptr;
        const QRect inside = rect & parent->rect();
        // A page slid out of view shows none of it: nothing to see cut off.
        if (inside.isEmpty())
            return nullptr;
        if (inside != rect)
            return parent;
        if (parent == root)
            return nullptr;
        // Now in the coordinates of the next parent up, which the next round compares with.
        rect.translate(parent->pos());
    }
    return nullptr;
}

// Dialogs and popups are children too but float as windows of their own, so they do not count.
bool covers(const QWidget *sibling)
{
    if (sibling->isWindow() || !sibling->isVisible())
        return false;
    return !sibling->testAttribute(Qt::WA_TransparentForMouseEvents) ||
           sibling->objectName() == kOverlayEntry;
}

// The widget stacked above `button` or one of its ancestors that lies over
// the part of it that shows.
const QWidget *coveringWidget(const QWidget *button, const QWidget *root, const QRect &shown)
{
    for (const QWidget *w = button; w && w != root; w = w->parentWidget()) {
        const QWidget *parent = w->parentWidget();
        if (!parent)
            break;
        // Qt keeps child widgets in stacking order: what comes after `w` in the list is painted
        // above it.
        const QObjectList siblings = parent->children();
        const qsizetype index = siblings.indexOf(const_cast<QWidget *>(w));
        // A sibling cannot paint outside the parent they share, so overlap is counted within its
        // shown part.
        const QRect parentShown = shownRect(parent, root);
        for (qsizetype i = index + 1; i < siblings.size(); ++i) {
            const auto *sibling = qobject_cast<const QWidget *>(siblings.at(i));
            if (!sibling || sibling->isWindow() || !sibling->isVisible())
                continue;
            // A layer that lets clicks through may hold entries that show (toasts).
            QList<const QWidget *> candidates{sibling};
            // Windows and hidden siblings are gone by now, so this fails just for a layer that
            // lets clicks through.
            if (!covers(sibling)) {
                candidates.clear();
                for (const QWidget *entry : sibling->findChildren<QWidget *>(kOverlayEntry))
                    candidates << entry;
            }
            for (const QWidget *candidate : candidates) {
                if (!candidate->isVisible())
                    continue;
                // A masked widget covers just its mask, so rounded or cut-out corners do not
                // count.
                QRegion area =
                    candidate->mask().isEmpty() ? QRegion(candidate->rect()) : candidate->mask();
                area.translate(candidate->mapTo(root, QPoint()));
                const QRect overlap = (area & parentShown & shown).boundingRect();
                // A shared hairline is no cover.
                if (overlap.width() >= 2 && overlap.height() >= 2)
                    return candidate;
            }
        }
    }
    return nullptr;
}

void settle()
{
    // Handling one event can post another, such as a layout request that leads to a resize, so a
    // single pass may stop halfway. This drains what is queued and does not wait for timers or
    // answers.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace

QString describeWidget(const QWidget *widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className());
    QString name;
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        name = button->text();
    if (name.isEmpty())
        name = widget->accessibleName();
    if (name.isEmpty())
        name = widget->objectName();
    // Line breaks in a button's text collapse to spaces, which keeps each fault on one line.
    if (!name.isEmpty())
        text += QStringLiteral(" \"") + name.simplified() + QLatin1Char('"');
    return text;
}

static bool insideScrollArea(const QWidget *widget, const QWidget *root)
{
    for (const QWidget *w = widget; w && w != root; w = w->parentWidget()) {
        if (isScrollViewport(w))
            return true;
    }
    return false;
}

QStringList layoutFaults(QWidget *root, bool atListEnds)
{
    QStringList faults;
    for (const QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (!button->isVisible() || button->width() <= 0 || button->height() <= 0)
            continue;
        const QRect shown = shownRect(button, root);
        if (shown.isEmpty())
            continue;
        if (const QWidget *clip = clippingAncestor(button, root)) {
            faults << describeWidget(button) + QStringLiteral(" is cut off by ") +
                          describeWidget(clip);
        }
        // Clipping is judged before this, so a button inside a list is still reported when cut
        // off.
        if (!atListEnds && insideScrollArea(button, root))
            continue;
        if (const QWidget *cover = coveringWidget(button, root, shown)) {
            faults << describeWidget(button) + QStringLiteral(" is covered by ") +
                          describeWidget(cover);
        }
    }
    return faults;
}

QStringList layoutFaultsAtTopAndEnd(QWidget *root)
{
    QStringList faults = layoutFaults(root);
    // Guarded pointers, because new content arriving while events run may delete a scroll area and
    // its bar.
    std::vector<std::pair<QPointer<QScrollBar>, int>> moved;
    for (QAbstractScrollArea *area : root->findChildren<QAbstractScrollArea *>()) {
        QScrollBar *bar = area->verticalScrollBar();
        if (!area->isVisible() || !bar || bar->maximum() <= 0 || bar->value() == bar->maximum())
            continue;
        moved.emplace_back(bar, bar->value());
        bar->setValue(bar->maximum());
    }
    if (moved.empty())
        return faults;
    settle();
    // What arrived at the end (a page of more rows) moved the end further.
    for (const auto &[bar, value] : moved) {
        if (bar)
            bar->setValue(bar->maximum());
    }
    settle();
    for (const QString &fault : layoutFaults(root, true)) {
        // A fault already found in the first pass is not repeated with the suffix.
        if (!faults.contains(fault))
            faults << fault + QStringLiteral(" (scrolled to the end)");
    }
    for (const auto &[bar, value] : moved) {
        if (bar)
            bar->setValue(value);
    }
    settle();
    return faults;
}

} // namespace orvat::e2e
