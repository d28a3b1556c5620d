/*
 * Drives the app's main window for end-to-end tests by finding widgets, sending them mouse and key
 * events and waiting for the outcome. The finders answer at once, with null for no match, so tests
 * wrap them in lambdas that waitFor() calls repeatedly until a widget turns up or time runs out.
 * clickUntil() and reachOnTab() build on that polling and send their clicks from inside the polled
 * function. Returned widgets still belong to the app, which may delete them when a page changes,
 * so look them up again after navigation.
 */
#include "window_driver.h"

#include "tests/support/wait_until.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <algorithm>

namespace orvat::e2e {

namespace {

// Stricter than isVisible(): a disabled widget fails, and so does one that is clipped away
// entirely or fully covered, as its visible region is empty.
bool shown(const QWidget *widget)
{
    return widget->isVisible() && widget->isEnabled() && !widget->visibleRegion().isEmpty();
}

} // namespace

// Several widgets may carry the same name, for instance on stacked pages; the first one that
// passes shown() wins.
QWidget *WindowDriver::named(const QString &objectName) const
{
    for (QWidget *widget : m_window->findChildren<QWidget *>(objectName))
        if (shown(widget))
            return widget;
    return nullptr;
}

// The rectangle is in window coordinates: a view at (0, 48) in a router at (80, 0) gives a top
// left of (80, 48). It is empty when the router is not shown or holds no such view.
QRect WindowDriver::pageColumn() const
{
    QWidget *router = named(QStringLiteral("router-view"));
    if (!router)
        return {};
    // Direct children only, so a navigator nested inside a page is not mistaken for the outer one.
    for (QWidget *child : router->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (qstrcmp(child->metaObject()->className(), "orvat::NavigatorView") == 0)
            return QRect(child->mapTo(m_window, QPoint()), child->size());
    }
    return {};
}

// Compares the full class name with its namespace, so subclasses do not match. Visibility is
// enough here: a disabled or covered widget is found too.
QWidget *WindowDriver::ofClass(const char *className) const
{
    for (QWidget *widget : m_window->findChildren<QWidget *>())
        if (qstrcmp(widget->metaObject()->className(), className) == 0 && widget->isVisible())
            return widget;
    return nullptr;
}

QWidget *WindowDriver::buttonWithText(const QString &text) const
{
    for (QAbstractButton *button : m_window->findChildren<QAbstractButton *>())
        if (button->text() == text && shown(button))
            return button;
    return nullptr;
}

// Static, so it reaches dialogs and popups outside the main window. It asks only for isVisible(),
// which also finds widgets that named() rejects for being disabled or having no visible region.
QWidget *WindowDriver::anywhere(const QString &objectName)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        // findChildren() leaves out the widget it is called on, so the window's own name is
        // checked separately.
        if (top->objectName() == objectName)
            return top;
        for (QWidget *child : top->findChildren<QWidget *>(objectName)) {
            if (child->isVisible())
                return child;
        }
    }
    return nullptr;
}

QWidget *WindowDriver::buttonAnywhere(const QString &text)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (QAbstractButton *button : top->findChildren<QAbstractButton *>()) {
            if (button->isVisible() && button->text() == text)
                return button;
        }
    }
    return nullptr;
}

QWidget *WindowDriver::waitFor(const std::function<QWidget *()> &found, int limitMs) const
{
    QWidget *widget = nullptr;
    // The widget is kept from the successful call itself; calling found() again could click once
    // more or give another answer, as the polled functions may have side effects.
    orvat::test::waitUntil([&] { return (widget = found()) != nullptr; }, limitMs);
    // The file name is fixed, so a later time-out in the same output folder replaces the earlier
    // picture.
    if (!widget)
        snapshot(QStringLiteral("timed_out")); // what the window showed instead
    return widget;
}

bool WindowDriver::waitUntil(const std::function<bool()> &condition, int limitMs) const
{
    return orvat::test::waitUntil(condition, limitMs);
}

QWidget *WindowDriver::clickUntil(QWidget *widget, const std::function<QWidget *()> &arrived,
                                  int limitMs) const
{
    // Becomes null if a click destroys the widget, after which polling goes on without clicking a
    // dead pointer.
    QPointer<QWidget> target(widget);
    return clickUntil([&]() -> QWidget * { return target; }, arrived, limitMs, false);
}

// Looks the target up anew for each click, which suits widgets that are rebuilt meanwhile, and
// scrolls it into view first.
QWidget *WindowDriver::clickUntil(const std::function<QWidget *()> &target,
                                  const std::function<QWidget *()> &arrived, int limitMs) const
{
    return clickUntil(target, arrived, limitMs, true);
}

QWidget *WindowDriver::clickUntil(const std::function<QWidget *()> &target,
                                  const std::function<QWidget *()> &arrived, int limitMs,
                                  bool scroll) const
{
    QElapsedTimer sinceClick;
    return waitFor(
        [&]() -> QWidget * {
            // Checked before clicking, so nothing is clicked once the goal is there, even on the
            // first round.
            if (QWidget *shown = arrived())
                return shown;
            // Leaves at least 100 ms between clicks: a poll 40 ms after one only looks. The timer
            // is invalid until the first click, which therefore goes out without delay.
            if (sinceClick.isValid() && sinceClick.elapsed() < 100)
                return nullptr;
            if (QWidget *widget = target(); widget && widget->isVisible()) {
                if (scroll)
                    scrollIntoView(widget);
                sinceClick.start();
                click(widget);
            }
            return nullptr;
        },
        limitMs);
}

void WindowDriver::scrollIntoView(QWidget *widget) const
{
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(up);
        if (!area)
            continue;
        QWidget *viewport = area->viewport();
        // Example with a viewport 600 high: a widget 40 high at 700 has below = 140, and scrolling
        // by 140 puts it at 560, flush with the bottom. One 800 high at 50 has below = 250, but
        // the smaller 50 is used so that its top stays in view. A negative top scrolls back by
        // that amount.
        const int top = widget->mapTo(viewport, QPoint(0, 0)).y();
        const int below = top + widget->height() - viewport->height();
        QScrollBar *bar = area->verticalScrollBar();
        if (top < 0)
            bar->setValue(bar->value() + top);
        else if (below > 0)
            bar->setValue(bar->value() + std::min(below, top));
        QApplication::processEvents();
        // Only the nearest scroll area is moved; outer ones stay as they are.
        return;
    }
}

void WindowDriver::click(QWidget *widget) const
{
    // The position is in the widget's own coordinates, and its rectangle is read here, so the
    // widget must not be null.
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void WindowDriver::type(QWidget *lineEdit, const QString &text) const
{
    auto *edit = qobject_cast<QLineEdit *>(lineEdit);
    click(lineEdit);
    // With everything selected, the Backspace below empties the field. Other kinds of widget skip
    // this, and there Backspace removes only a selection or one character.
    if (edit)
        edit->selectAll();
    QTest::keyClick(lineEdit, Qt::Key_Backspace);
    // keyClicks maps only Latin-1 to keys; other characters go as text alone.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, lineEdit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

QWidget *WindowDriver::reachOnTab(int tab, const std::function<QWidget *()> &target,
                                  const std::function<void()> &signIn) const
{
    // Two rounds: the first may end at the login page, and the second goes on from there after
    // signing in.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QWidget *shown = waitFor([&]() -> QWidget * {
            // Comes first, so that a target already on screen is returned without further clicks.
            if (QWidget *found = target())
                return found;
            for (const char *step : {"accept", "intro-guide-skip-0"}) {
                if (QWidget *button = named(QString::fromLatin1(step))) {
                    click(button);
                    // One click per poll; the next poll then judges the window as that click left
                    // it.
                    return nullptr;
                }
            }
            if (QWidget *button = named(QStringLiteral("primary-tab-%1").arg(tab))) {
                click(button);
                return nullptr;
            }
            // Returned as a result to end the wait early, since the login page needs signIn() and
            // not a click. The target itself must therefore not carry this name.
            return named(QStringLiteral("login-submit"));
        });
        // Covers both the target and null after a time-out.
        if (!shown || shown->objectName() != QStringLiteral("login-submit"))
            return shown;
        signIn();
        // Signing in takes a moment, on the login page.
        waitUntil([&] { return !named(QStringLiteral("login-submit")); });
    }
    return nullptr;
}

void WindowDriver::snapshot(const QString &name) const
{
    const QString dir = qEnvironmentVariable("SORVANE_TEST_OUTPUT_DIR", QDir::tempPath());
    QDir().mkpath(dir);
    // The picture a user sees one frame later: pending layouts settled first.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // grab() draws this window and its child widgets, so a dialog in a window of its own is not in
    // the picture. The name "shell" gives e2e_shell.png, and a repeated name overwrites the file.
    m_window->grab().save(
        QDir(dir).filePath(QStringLiteral("e2e_") + name + QStringLiteral(".png")));
}

} // namespace orvat::e2e
