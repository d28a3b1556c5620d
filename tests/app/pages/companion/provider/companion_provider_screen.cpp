/*
 * Opens the provider's companion pages on a router of their own, against a fake server that
 * answers from one shared ProviderWorld. The constructor lets the test fill that world, builds the
 * routes, then opens the location with the server's answers set up. Answers are made from the
 * world at the moment of each request, so a test can change a field midway and the next read
 * returns it. The remaining methods look at the outcome from two sides: the requests the server
 * recorded, and the texts and buttons now visible in the window.
 */
#include "companion_provider_screen.h"

#include "app/components/common/overlay/orvat_alert_dialog.h"

#include <QUrlQuery>

namespace orvat::test {

namespace {

// Returns all items at once with a null cursor, whatever limit or date was asked for. Tests of a
// filter must therefore look at the query through listReads, as the items do not change with it.
FakeReply listPage(const Json &items)
{
    return FakeReply::envelope({{"items", items}, {"next_cursor", nullptr}});
}

} // namespace

ProviderScreen::ProviderScreen(const QString &location,
                               const std::function<void(ProviderWorld &)> &prepare, QSize size)
    : world(std::make_shared<ProviderWorld>())
{
    // An empty function is allowed and skipped, since calling one would throw. It runs before
    // anything is opened, so the first read already sees the prepared values.
    if (prepare)
        prepare(*world);
    build(
        {},
        [](ProviderContainer &c) {
            // Stands in for pages that only matter as destinations: it shows the address, which is
            // enough for a test that checks where a click led.
            const auto label = [](const RouteState &s) -> QWidget * { return new QLabel(s.uri); };
            return std::vector<RouteEntry>{
                Route{.path = QStringLiteral("/companion/provider"),
                      .builder = [&c](const RouteState &) { return new CompanionProviderPage(c); }},
                Route{.path = QStringLiteral("/companion/requests/:request_id"),
                      .builder =
                          [&c](const RouteState &s) {
                              return new CompanionRequestPage(
                                  c, *s.pathParameter(QStringLiteral("request_id")));
                          }},
                Route{.path = QStringLiteral("/companion/bookings/:booking_id/claim-progress"),
                      .builder =
                          [&c](const RouteState &s) {
                              return new CompanionClaimProgressPage(
                                  c, *s.pathParameter(QStringLiteral("booking_id")));
                          }},
                Route{.path = QStringLiteral("/companion/bookings/:booking_id"), .builder = label},
                Route{.path = QStringLiteral("/companion/bookings"), .builder = label},
                Route{.path = QStringLiteral("/companion/benefits"), .builder = label},
                Route{.path = QStringLiteral("/companion/provider/calendar"), .builder = label},
                Route{.path = QStringLiteral("/companion/provider/history"), .builder = label},
                Route{.path = QStringLiteral("/companion/replacements"), .builder = label},
                Route{.path = QStringLiteral("/mine/help"), .builder = label},
            };
        },
        size);
    // The handlers hold this shared pointer and not the screen, so the world lives for as long as
    // any of them does.
    const std::shared_ptr<ProviderWorld> w = world;
    open(location, [this, w] {
        server.on("GET", QStringLiteral("/api/v2/companion/provider/profile"),
                  [w](const RecordedRequest &) { return FakeReply::envelope(w->profile); });
        server.on("GET", QStringLiteral("/api/v1/companion/provider/dashboard"),
                  [w](const RecordedRequest &) { return FakeReply::envelope(w->dashboard); });
        server.on("GET", QStringLiteral("/api/v1/companion/open-requests"),
                  [w](const RecordedRequest &) { return listPage(w->available); });
        server.on("GET", QStringLiteral("/api/v1/companion/bookings"),
                  [w](const RecordedRequest &) { return listPage(w->own); });
        // Details are answered for the id r1 alone, so a test that opens a request page needs an
        // open request with that id.
        server.on("GET", QStringLiteral("/api/v1/companion/open-requests/r1"),
                  [w](const RecordedRequest &) { return FakeReply::envelope(w->request); });
        server.on("GET", QStringLiteral("/api/v2/companion/bookings/r1"),
                  [w](const RecordedRequest &) { return FakeReply::envelope(w->progress); });
    });
}

// Gives one string per GET of exactly this path, in the order of arrival, so requests below it,
// such as a single order, are not counted. A query of service_date=2026-12-20&limit=20 comes out
// as "limit=20&service_date=2026-12-20".
QStringList ProviderScreen::listReads(const QString &path) const
{
    QStringList out;
    for (const RecordedRequest &r : server.requests()) {
        if (r.method != "GET" || r.path != path)
            continue;
        // In key order, whatever order the client wrote them in.
        QStringList items;
        for (const auto &[key, value] : r.query.queryItems(QUrl::FullyDecoded))
            items.append(key + QLatin1Char('=') + value);
        items.sort();
        // A read without a query still gets an entry, as "-", so the size of the list remains the
        // number of reads.
        out.append(items.isEmpty() ? QStringLiteral("-") : items.join(QLatin1Char('&')));
    }
    return out;
}

// Compares the whole text and skips hidden buttons, so a button on a covered or closed page is not
// clicked by mistake. The result is null if there is none.
QAbstractButton *ProviderScreen::buttonWithText(const QString &text)
{
    for (QAbstractButton *button : window().findChildren<QAbstractButton *>())
        if (button->isVisible() && button->text() == text)
            return button;
    return nullptr;
}

// Looks at labels only and at their full text: neither a button's caption nor a part of a longer
// sentence is found.
bool ProviderScreen::showsText(const QString &text)
{
    for (QLabel *label : window().findChildren<QLabel *>())
        if (label->isVisible() && label->text() == text)
            return true;
    return false;
}

// Searches the actions of alert dialogs and not the whole window, so a button on the page with the
// same text is not taken for the dialog's. Actions that are not buttons fail the cast and are
// passed over.
QAbstractButton *ProviderScreen::dialogAction(const QString &label)
{
    for (OrvatAlertDialog *dialog : window().findChildren<OrvatAlertDialog *>()) {
        for (QWidget *action : dialog->actions()) {
            auto *button = qobject_cast<QAbstractButton *>(action);
            if (button && button->text() == label && button->isVisible())
                return button;
        }
    }
    return nullptr;
}

// Each label adds two entries, its text and its accessible name, and either may be empty. A test
// should look for a text in the list and not rely on its size.
QStringList ProviderScreen::dialogTexts()
{
    QStringList out;
    for (OrvatAlertDialog *dialog : window().findChildren<OrvatAlertDialog *>()) {
        if (!dialog->isVisible())
            continue;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            out << label->text() << label->accessibleName();
    }
    return out;
}

} // namespace orvat::test
