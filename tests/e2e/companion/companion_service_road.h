#pragma once

// What the service person's roads share: the window signed in as the
// service person 13800000004 (and back to the complete account at the end),
// the way to the workbench, and the buyer 13800000001 as a second client over
// the stand-in's REST API.

#include "companion_account.h"
#include "tests/e2e/road_test.h"

#include <QString>
#include <memory>

class QAbstractButton;

namespace orvat::e2e {

class CompanionServiceRoad : public RoadTest
{
protected:
    static inline const QString kServicePerson = QStringLiteral("13800000004");

    // Starts the stand-in and the client and signs the buyer in over REST.
    void SetUp() override;

    // Signs the window over to `phone`; false when the login page stays.
    bool switchTo(const QString &phone);
    // From the home tab's order row through the order list to the workbench.
    QWidget *openWorkbench();
    // Clicks the link row of the workbench showing `title` until `arrived`.
    QWidget *openWorkbenchLink(const QString &title, const std::function<QWidget *()> &arrived);
    // The widget `find` gives, scrolled until all of it is inside the window
    // (a virtual list may hand its row to another item on the way).
    QWidget *inWindow(const std::function<QWidget *()> &find);
    // Scrolls the list named `list` half a screen at a time until
    // `found` holds; false at the list's end.
    bool scrollUntil(const QString &list, const std::function<bool()> &found);
    // Clicks what `target` finds, again every 600 ms, until `arrived` finds
    // what the click opens: a guarded navigation drops a tap within 500 ms of
    // the last accepted one, and a quicker cadence keeps landing inside it.
    QWidget *patientClick(const std::function<QWidget *()> &target,
                          const std::function<QWidget *()> &arrived);

    // The shown widget named `name` in any window, or null.
    static QWidget *visible(const QString &name);
    // The shown text of the label named `name`, empty when none shows.
    static QString labelText(const QString &name);
    // The shown button with this accessible name inside `parent`, or null.
    static QAbstractButton *buttonIn(QWidget *parent, const QString &accessibleName);
    // Whether a shown label in any window reads `text`.
    static bool showsLabel(const QString &text);

    std::unique_ptr<CompanionAccount> buyer;
};

} // namespace orvat::e2e
