// The seeded replacement through the real app and a real stand-in: the
// buyer 13800000001's running order served by 13800000005 is offered to
// 13800000004. The service person (this window) finds it in "人员替换邀约"
// from the workbench; the buyer (REST) accepts, the service person accepts,
// the buyer shows the handover code and the service person enters it in
// "验证并接续服务", after which the order is theirs. Runs after the earlier
// roads and leaves the complete account signed in.
#include "companion_service_road.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

const QString kSeededTitle = QStringLiteral("迪士尼乐园半日同游");
const QString kOpenPrefix = QStringLiteral("companion-replacement-open-");

class CompanionReplacementRoad : public CompanionServiceRoad
{
protected:
    // The id of the shown offer titled `title`, empty when none shows.
    static QString offerId(const QString &title)
    {
        QWidget *list = visible(QStringLiteral("companion-replacements-page"));
        if (!list)
            return {};
        for (QAbstractButton *open : list->findChildren<QAbstractButton *>())
            if (open->isVisible() && open->objectName().startsWith(kOpenPrefix)) {
                QWidget *panel = open->parentWidget();
                for (QLabel *label : panel->findChildren<QLabel *>())
                    if (label->text() == title)
                        return open->objectName().mid(kOpenPrefix.size());
            }
        return {};
    }

    RestAnswer offer(const QString &id)
    {
        return buyer->get(QStringLiteral("/api/v1/companion/replacement-offers/") + id);
    }

    // Clicks the detail page's action `name` once it shows.
    QAbstractButton *action(const QString &name)
    {
        return qobject_cast<QAbstractButton *>(driver->waitFor(
            [&] { return visible(QStringLiteral("companion-replacement-") + name); }));
    }
};

TEST_F(CompanionReplacementRoad, TheNewServicePersonTakesOverWithTheBuyersCode)
{
    ASSERT_TRUE(switchTo(kServicePerson)) << standin->output().toStdString();
    ASSERT_NE(openWorkbench(), nullptr) << standin->output().right(3000).toStdString();
    ASSERT_NE(
        openWorkbenchLink(QStringLiteral("人员替换邀约"),
                          [] { return visible(QStringLiteral("companion-replacements-page")); }),
        nullptr);
    QString id;
    ASSERT_TRUE(driver->waitUntil([&] { return !(id = offerId(kSeededTitle)).isEmpty(); }))
        << standin->output().right(3000).toStdString();
    driver->snapshot(QStringLiteral("companion_replacement_list"));

    // The buyer agrees first.
    RestAnswer seen = offer(id);
    ASSERT_EQ(seen.status, 200) << seen.text().toStdString();
    ASSERT_EQ(seen.data().value(QStringLiteral("status")).toString(), QStringLiteral("pending"))
        << seen.text().toStdString();
    const QString bookingId = seen.data().value(QStringLiteral("booking_id")).toString();
    const RestAnswer agreed = buyer->post(
        QStringLiteral("/api/v1/companion/replacement-offers/%1/decisions").arg(id),
        {{QStringLiteral("decision"), QStringLiteral("accept")},
         {QStringLiteral("expected_version"), seen.data().value(QStringLiteral("version"))}});
    ASSERT_EQ(agreed.status, 200) << agreed.text().toStdString();

    // The service person accepts in the detail page.
    QWidget *open = visible(kOpenPrefix + id);
    ASSERT_NE(open, nullptr);
    driver->scrollIntoView(open);
    QWidget *detail =
        patientClick([&] { return visible(kOpenPrefix + id); },
                     [] { return visible(QStringLiteral("companion-replacement-page")); });
    if (!detail)
        driver->snapshot(QStringLiteral("companion_replacement_no_detail"));
    ASSERT_NE(detail, nullptr) << standin->output().right(2000).toStdString();
    QAbstractButton *accept = action(QStringLiteral("accept"));
    ASSERT_NE(accept, nullptr) << standin->output().right(3000).toStdString();
    EXPECT_EQ(accept->text(), QStringLiteral("接受人员替换"));
    driver->snapshot(QStringLiteral("companion_replacement_offer"));
    driver->scrollIntoView(accept);
    driver->click(accept);
    QWidget *sure =
        driver->waitFor([] { return WindowDriver::buttonAnywhere(QStringLiteral("确认接受")); });
    ASSERT_NE(sure, nullptr);
    driver->click(sure);
    QAbstractButton *handover = action(QStringLiteral("handover"));
    ASSERT_NE(handover, nullptr) << standin->output().right(3000).toStdString();
    EXPECT_EQ(handover->text(), QStringLiteral("验证并接续服务"));
    seen = offer(id);
    ASSERT_EQ(seen.data().value(QStringLiteral("status")).toString(), QStringLiteral("ready"))
        << seen.text().toStdString();

    // The buyer shows the handover code; the service person enters it.
    const RestAnswer shown = buyer->post(
        QStringLiteral("/api/v1/companion/bookings/%1/confirmation-code").arg(bookingId),
        {{QStringLiteral("action"), QStringLiteral("handover")},
         {QStringLiteral("replacement_id"), id},
         {QStringLiteral("expected_version"),
          seen.data().value(QStringLiteral("booking_version"))}});
    ASSERT_EQ(shown.status, 200) << shown.text().toStdString();
    const QString code = shown.data().value(QStringLiteral("code")).toString();
    ASSERT_EQ(code.size(), 6);
    driver->scrollIntoView(handover);
    driver->click(handover);
    QWidget *dialog = driver->waitFor(
        [] { return WindowDriver::anywhere(QStringLiteral("companion-text-dialog")); });
    ASSERT_NE(dialog, nullptr);
    auto *field = dialog->findChild<QLineEdit *>();
    ASSERT_NE(field, nullptr);
    driver->type(field, code);
    QAbstractButton *confirm = buttonIn(dialog, QStringLiteral("确认"));
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(driver->waitUntil([&] { return confirm->isEnabled(); }));
    driver->click(confirm);
    ASSERT_TRUE(driver->waitUntil([&] {
        return offer(id).data().value(QStringLiteral("status")).toString() ==
               QStringLiteral("committed");
    })) << offer(id).text().toStdString();
    ASSERT_TRUE(driver->waitUntil([] {
        return visible(QStringLiteral("companion-replacement-handover")) == nullptr;
    })) << "the handover is done";
    EXPECT_EQ(buyer->booking(bookingId).value(QStringLiteral("provider_name")).toString(),
              QStringLiteral("小周"));
    driver->snapshot(QStringLiteral("companion_replacement_committed"));

    ASSERT_TRUE(switchTo(kCompleteAccount));
}

} // namespace
