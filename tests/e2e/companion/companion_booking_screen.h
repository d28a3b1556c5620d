#pragma once

// The companion order page as the roads read it. The application module is
// loaded at run time, so its widgets are reached through Qt's own classes and
// their object names and texts.

#include <QString>

class QPushButton;
class QWidget;

namespace orvat::e2e {

class CompanionBookingScreen
{
public:
    explicit CompanionBookingScreen(QWidget *window)
        : m_window(window)
    {}

    // The order page on screen, or null.
    QWidget *page() const;
    // Whether the order page shows `text` in a label.
    bool shows(const QString &text) const;
    // The shown button of the order's action `name` ("accept", "pay" …), or null.
    QPushButton *action(const QString &name) const;

private:
    QWidget *m_window;
};

} // namespace orvat::e2e
