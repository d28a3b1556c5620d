#include "companion_service_road.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>

namespace orvat::e2e {

void CompanionServiceRoad::SetUp()
{
    RoadTest::SetUp();
    if (IsSkipped())
        return;
    startStandin();
    startClient();
    buyer = std::make_unique<CompanionAccount>(standin->origin(), *driver);
    ASSERT_TRUE(buyer->signIn(kCompleteAccount, kTestSmsCode)) << standin->output().toStdString();
}

bool CompanionServiceRoad::switchTo(const QString &phone)
{
    signOut();
    // A fatal assertion inside signOut only leaves signOut itself, so it has to be looked for here
    // before signing in.
    if (::testing::Test::HasFatalFailure())
        return false;
    signInWithSmsCode(phone);
    // Signed in once the login page is gone (before that it would sign the
    // complete account in instead).
    return driver->waitUntil(
        [] { return WindowDriver::anywhere(QStringLiteral("login_page")) == nullptr; });
}

// Each step waits for the widget the next one needs, and a step that does not arrive gives null.
// The result is the accepting switch, not the page, so the caller gets a workbench that already
// shows its controls.
QWidget *CompanionServiceRoad::openWorkbench()
{
    backToShell();
    QWidget *recent = reachOnTab(0, [&]() -> QWidget * {
        QWidget *found = window->findChild<QWidget *>(QStringLiteral("companion-home-recent"));
        return found && found->isVisible() ? found : nullptr;
    });
    if (!recent)
        return nullptr;
    driver->scrollIntoView(recent);
    QWidget *entry = driver->clickUntil(
        recent, [] { return visible(QStringLiteral("companion_bookings_workbench")); });
    if (!entry)
        return nullptr;
    if (!driver->clickUntil(entry,
                            [] { return visible(QStringLiteral("companion_provider_page")); }))
        return nullptr;
    return driver->waitFor([] { return visible(QStringLiteral("provider-accepting-switch")); });
}

QWidget *CompanionServiceRoad::inWindow(const std::function<QWidget *()> &find)
{
    const auto placed = [&](QWidget *widget) {
        return QRect(widget->mapTo(window.get(), QPoint()), widget->size());
    };
    const auto inside = [&](QWidget *widget) {
        return widget && window->rect().contains(placed(widget));
    };
    QWidget *widget = find();
    // Gives up after six turns of the wheel, and the widget is then returned even if part of it is
    // still outside. Null comes back only when the last search found nothing.
    for (int attempt = 0; attempt < 6 && widget && !inside(widget); ++attempt) {
        QAbstractScrollArea *area = nullptr;
        for (QWidget *up = widget->parentWidget(); up && !area; up = up->parentWidget())
            area = qobject_cast<QAbstractScrollArea *>(up);
        if (!area)
            break;
        // Turn the wheel as a user would: a header over the list folds away first.
        const QRect at = placed(widget);
        // The distance aims to leave 16 pixels clear of the edge. In a window 800 high, a bottom
        // at 850 gives 66 and scrolls on; a top at -40 gives -56 and scrolls back. The sign is
        // turned round for the wheel event.
        const int move =
            at.bottom() > window->height() ? at.bottom() - window->height() + 16 : at.top() - 16;
        QWidget *viewport = area->viewport();
        const QPointF centre = QRectF(viewport->rect()).center();
        QWheelEvent wheel(centre, viewport->mapToGlobal(centre), QPoint(0, -move), QPoint(),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
        // Searches again on each poll, as scrolling may give the row's widget to another item. A
        // timeout is no failure here; the loop measures again and turns once more.
        driver->waitUntil([&] { return inside(find()); }, 1000);
        widget = find();
    }
    return widget;
}

bool CompanionServiceRoad::scrollUntil(const QString &list, const std::function<bool()> &found)
{
    for (int turn = 0; turn < 40; ++turn) {
        // The first look waits up to 20 seconds for the list to load; after a scroll, one second
        // has to do.
        if (driver->waitUntil(found, turn == 0 ? 20000 : 1000))
            return true;
        auto *area = qobject_cast<QAbstractScrollArea *>(visible(list));
        if (!area)
            return false;
        QScrollBar *bar = area->verticalScrollBar();
        // Also true when everything fits without scrolling, since value and maximum are then both
        // 0.
        if (bar->value() >= bar->maximum())
            return found();
        // Half a viewport keeps neighbouring views overlapping: a 600 pixel list moves by 300, so
        // a row cut off at the bottom is whole in the next view. The scroll bar itself holds the
        // value to its maximum.
        bar->setValue(bar->value() + area->viewport()->height() / 2);
    }
    return found();
}

QWidget *CompanionServiceRoad::patientClick(const std::function<QWidget *()> &target,
                                            const std::function<QWidget *()> &arrived)
{
    // Not started yet, so the first click goes out as soon as the target is found; only repeats
    // wait.
    QElapsedTimer sinceClick;
    return driver->waitFor([&]() -> QWidget * {
        // Looked for before the target, so no further click is sent once the page has opened.
        if (QWidget *shown = arrived())
            return shown;
        QWidget *widget = target();
        if (widget && (!sinceClick.isValid() || sinceClick.elapsed() >= 600)) {
            sinceClick.start();
            driver->click(widget);
        }
        return nullptr;
    });
}

// The link rows share one object name, so the title tells them apart and has to match in full.
QWidget *CompanionServiceRoad::openWorkbenchLink(const QString &title,
                                                 const std::function<QWidget *()> &arrived)
{
    QAbstractButton *row = nullptr;
    driver->waitUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            for (auto *candidate :
                 top->findChildren<QAbstractButton *>(QStringLiteral("companion-provider-link")))
                if (candidate->isVisible() && candidate->text() == title)
                    row = candidate;
        return row != nullptr;
    });
    if (!row)
        return nullptr;
    driver->scrollIntoView(row);
    return driver->clickUntil(row, arrived);
}

QWidget *CompanionServiceRoad::visible(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        // Checked separately because findChildren gives only descendants, not the window itself.
        if (top->objectName() == name)
            return top;
        // Goes through all matches, as a hidden widget of the same name may come before the shown
        // one.
        for (QWidget *found : top->findChildren<QWidget *>(name))
            if (found->isVisible())
                return found;
    }
    return nullptr;
}

QString CompanionServiceRoad::labelText(const QString &name)
{
    // The cast gives null both for a missing widget and for one that is not a label, so either
    // reads as empty.
    auto *label = qobject_cast<QLabel *>(visible(name));
    return label ? label->text() : QString();
}

QAbstractButton *CompanionServiceRoad::buttonIn(QWidget *parent, const QString &accessibleName)
{
    // Accepting null lets a caller pass the result of a lookup straight in.
    if (!parent)
        return nullptr;
    for (auto *button : parent->findChildren<QAbstractButton *>())
        if (button->isVisible() &&
            (button->accessibleName() == accessibleName || button->text() == accessibleName))
            return button;
    return nullptr;
}

// Compares the whole text, so a label that merely contains it does not count.
bool CompanionServiceRoad::showsLabel(const QString &text)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        for (QLabel *label : top->findChildren<QLabel *>())
            if (label->isVisible() && label->text() == text)
                return true;
    return false;
}

} // namespace orvat::e2e
