#pragma once

// Finds and works the widgets of the running app the way a user would: by
// what is visible in the window, with real mouse and key input. The module is
// loaded at run time, so widgets are found by object name or class name only.

#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

namespace orvat::e2e {

class WindowDriver
{
public:
    explicit WindowDriver(QWidget *window)
        : m_window(window)
    {}

    // The first visible widget with this object name / class name, or null.
    QWidget *named(const QString &objectName) const;
    QWidget *ofClass(const char *className) const;
    // The first visible button showing exactly this text, or null.
    QWidget *buttonWithText(const QString &text) const;
    // Where the pages lie in the window: the router's centred column (all of
    // the window when it is no wider than the column); empty before the app shows.
    QRect pageColumn() const;
    // The same in any of the app's windows: menus and sheets may be windows
    // of their own.
    static QWidget *anywhere(const QString &objectName);
    static QWidget *buttonAnywhere(const QString &text);

    // Waits (turning the event loop) until `found` gives a widget; null after
    // the limit.
    QWidget *waitFor(const std::function<QWidget *()> &found, int limitMs = 20000) const;
    bool waitUntil(const std::function<bool()> &condition, int limitMs = 20000) const;

    // Waits for `target` on primary tab `tab`: through the consent gate and
    // the intro guide of a new home, and signing in again with `signIn`
    // where the stored session is over. Null when it never shows.
    QWidget *reachOnTab(int tab, const std::function<QWidget *()> &target,
                        const std::function<void()> &signIn) const;

    void click(QWidget *widget) const;
    // Scrolls the list holding `widget` until all of it is in view.
    void scrollIntoView(QWidget *widget) const;
    // Clicks `widget` until `arrived` finds what the click opens: a guarded
    // navigation swallows a tap within 500 ms of the one before it.
    QWidget *clickUntil(QWidget *widget, const std::function<QWidget *()> &arrived,
                        int limitMs = 20000) const;
    // The same for a widget found anew before each click (and scrolled into
    // view): a page that rebuilds its rows as data arrives replaces the one
    // found first.
    QWidget *clickUntil(const std::function<QWidget *()> &target,
                        const std::function<QWidget *()> &arrived, int limitMs = 20000) const;
    // Replaces a line edit's text by typing, as a user would.
    void type(QWidget *lineEdit, const QString &text) const;
    // Saves the window to <test output>/<name>.png, to look at.
    void snapshot(const QString &name) const;

private:
    QWidget *clickUntil(const std::function<QWidget *()> &target,
                        const std::function<QWidget *()> &arrived, int limitMs, bool scroll) const;

    QWidget *m_window;
};

} // namespace orvat::e2e
