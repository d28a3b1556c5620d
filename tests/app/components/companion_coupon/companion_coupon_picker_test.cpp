// The coupon sheet against a loopback service: why each coupon cannot serve
// the order, what closing it in each way answers, and paging through the
// stack of cursors.
#include "app/api/client/network_client_provider.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion_coupon/companion_coupon_picker.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "framework/routing/overlay_layer.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"
#include "tests/support/wait_until.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using nlohmann::json;

namespace orvat {
namespace {

const QString kCoupons = QStringLiteral("/api/v1/companion/coupons");

// "Now" is the virtual clock's 2026-01-01T00:00Z.
json coupon(const char *id, json extra)
{
    json object = {{"id", id},
                   {"title", "立减券"},
                   {"status", "available"},
                   {"discount_minor", 2000},
                   {"min_order_minor", 0},
                   {"expires_at", "2026-02-01T00:00:00Z"},
                   {"product_id", nullptr}};
    object.update(extra);
    return object;
}

json firstPage()
{
    return {{"items",
             {coupon("c-ok", {{"title", "迪士尼同游立减券"},
                              {"discount_minor", 5000},
                              {"min_order_minor", 30000},
                              {"rules", "每笔订单限用一张。"}}),
              coupon("c-chosen", {{"title", ""}, {"product_id", "p-101"}}),
              coupon("c-expired", {{"expires_at", "2025-12-31T23:59:59Z"}}),
              coupon("c-other", {{"product_id", "p-301"}}), coupon("c-used", {{"status", "used"}}),
              coupon("c-unverified", {{"expires_at", nullptr}})}},
            {"next_cursor", "page-2"}};
}

json secondPage()
{
    return {{"items", {coupon("c-limit", {{"min_order_minor", 100000}})}},
            {"next_cursor", nullptr}};
}

class CompanionCouponPickerTest : public test::VirtualClockTest
{
protected:
    void SetUp() override
    {
        test::applyAppTheme();
        server.on("GET", kCoupons, [this](const test::RecordedRequest &request) {
            const QString cursor = request.query.queryItemValue(QStringLiteral("cursor"));
            sentCursors.append(request.query.hasQueryItem(QStringLiteral("cursor"))
                                   ? std::optional<QString>(cursor)
                                   : std::nullopt);
            if (failures > 0) {
                --failures;
                return test::FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500);
            }
            if (cursor == QLatin1String("page-2"))
                return test::FakeReply::envelope(secondPage());
            return test::FakeReply::envelope(first);
        });
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
            clockProvider.overrideWithValue(
                std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock)),
            initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(
                AuthTokenSnapshot{QStringLiteral("t-42"), QStringLiteral("r-42"),
                                  QStringLiteral("entry_home"), QStringLiteral("42")})),
        });
        auto *host = new QWidget;
        anchor = new QLabel(QStringLiteral("预约页"), host);
        setOverlayClock(new OverlayLayer(host), &clock);
        scope->setChild(host);
        scope->resize(390, 760);
        scope->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(scope.get()));
    }

    void TearDown() override
    {
        advance(500ms);
        scope.reset();
    }

    using Probe = test::TaskProbe<std::optional<CompanionCouponSelection>>;
    std::unique_ptr<Probe> open(std::optional<QString> current, qint64 orderMinor = 68000)
    {
        auto probe = std::make_unique<Probe>(
            showCompanionCouponPicker(anchor, QStringLiteral("p-101"), orderMinor, current));
        advance(300ms);
        EXPECT_TRUE(test::waitUntil([this] { return shownPage(); }));
        return probe;
    }
    CompanionCouponPicker *picker() const { return scope->findChild<CompanionCouponPicker *>(); }
    bool shownPage() const
    {
        return picker() && picker()->pageView()->showing() == CompanionAsyncView::Showing::Data;
    }
    // The texts of a coupon's panel, in order.
    QStringList panelTexts(const char *id) const
    {
        QStringList texts;
        auto *panel = picker()->findChild<QWidget *>(QStringLiteral("companion-coupon-") +
                                                     QString::fromLatin1(id));
        if (!panel)
            return texts;
        for (QLabel *label : panel->findChildren<QLabel *>())
            texts << label->text();
        return texts;
    }
    // Lets the closing sheet slide away and go.
    void closeWith(Probe &probe)
    {
        advance(400ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(test::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return probe.done() && !picker();
        }));
    }

    test::TestEngine engine;
    test::FakeRestServer server{std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock)};
    std::unique_ptr<ProviderScope> scope;
    QLabel *anchor = nullptr;
    json first = firstPage();
    int failures = 0;
    QList<std::optional<QString>> sentCursors;
};

TEST_F(CompanionCouponPickerTest, EachCouponSaysWhyItCannotServeThisOrder)
{
    auto probe = open(QStringLiteral("c-chosen"));
    CompanionCouponPicker *sheet = picker();
    EXPECT_NEAR(scope->height() * 0.85, sheet->parentWidget()->height(), 40)
        << "the sheet takes 0.85 of the window";

    EXPECT_EQ(panelTexts("c-ok"),
              (QStringList{"迪士尼同游立减券", "¥50.00", "满¥300.00可用",
                           "有效至 2026-02-01 08:00（北京时间）", "每笔订单限用一张。"}));
    EXPECT_EQ(panelTexts("c-chosen").mid(0, 3),
              (QStringList{"服务优惠券", "¥20.00", "无最低订单金额限制"}));
    const struct
    {
        const char *id;
        QString button;
        QString reason;
    } rows[] = {
        {"c-ok", QStringLiteral("使用此券"), {}},
        {"c-chosen", QStringLiteral("已选择此券"), {}},
        {"c-expired", QStringLiteral("不可使用"), QStringLiteral("已过期")},
        {"c-other", QStringLiteral("不可使用"), QStringLiteral("不适用于当前套餐")},
        {"c-used", QStringLiteral("不可使用"), QStringLiteral("已使用")},
        {"c-unverified", QStringLiteral("不可使用"), QStringLiteral("有效期待核验")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.id);
        QPushButton *button = sheet->couponButton(QString::fromLatin1(row.id));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), row.button);
        EXPECT_EQ(button->isEnabled(), row.reason.isEmpty());
        EXPECT_EQ(panelTexts(row.id).contains(row.reason), !row.reason.isEmpty());
    }
    EXPECT_EQ(sheet->couponButton(QStringLiteral("c-expired"))->accessibleDescription(),
              QStringLiteral("立减券，¥20.00，已过期"))
        << "alike buttons say which coupon they are for";
    EXPECT_FALSE(sheet->noCouponButton()->isChecked()) << "a coupon is the current choice";
    test::saveSnapshots(*scope, QStringLiteral("companion_coupon_picker"));

    sheet->couponButton(QStringLiteral("c-ok"))->click();
    closeWith(*probe);
    ASSERT_TRUE(probe->value());
    ASSERT_TRUE(probe->value()->coupon);
    EXPECT_EQ(probe->value()->coupon->item.id, "c-ok");
}

TEST_F(CompanionCouponPickerTest, TheThresholdCountsTheOrderAmountToTheFen)
{
    for (const auto &[amount, usable] : {std::pair{30000, true}, std::pair{29999, false}}) {
        SCOPED_TRACE(amount);
        auto probe = open(std::nullopt, amount);
        EXPECT_EQ(picker()->couponButton(QStringLiteral("c-ok"))->isEnabled(), usable);
        EXPECT_EQ(panelTexts("c-ok").contains(QStringLiteral("未达到使用门槛")), !usable);
        picker()->closeButton()->click();
        closeWith(*probe);
    }
}

TEST_F(CompanionCouponPickerTest, DismissingKeepsTheCallersCouponAndNoCouponClearsIt)
{
    // The close button and Escape answer no selection: the caller keeps its coupon.
    {
        auto probe = open(QStringLiteral("c-chosen"));
        EXPECT_EQ(picker()->closeButton()->accessibleName(), QStringLiteral("关闭选券"));
        picker()->closeButton()->click();
        closeWith(*probe);
        EXPECT_EQ(probe->value(), std::nullopt);
    }
    {
        auto probe = open(QStringLiteral("c-chosen"));
        QTest::keyClick(picker(), Qt::Key_Escape);
        closeWith(*probe);
        EXPECT_EQ(probe->value(), std::nullopt);
    }
    // "不使用优惠券" answers a selection holding none.
    auto probe = open(QStringLiteral("c-chosen"));
    picker()->noCouponButton()->click();
    closeWith(*probe);
    ASSERT_TRUE(probe->value());
    EXPECT_EQ(probe->value()->coupon, std::nullopt);

    // Without a current coupon the row carries the check.
    auto unchosen = open(std::nullopt);
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(picker()->noCouponButton());
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->state().checked);
    EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("不使用优惠券"));
    EXPECT_EQ(picker()->couponButton(QStringLiteral("c-chosen"))->text(),
              QStringLiteral("使用此券"));
    picker()->closeButton()->click();
    closeWith(*unchosen);
}

TEST_F(CompanionCouponPickerTest, PagesThroughTheStackOfCursors)
{
    auto probe = open(std::nullopt);
    CompanionCouponPicker *sheet = picker();
    ASSERT_NE(sheet->previousButton(), nullptr);
    EXPECT_FALSE(sheet->previousButton()->isEnabled()) << "page 1 has no page before it";
    EXPECT_TRUE(sheet->nextButton()->isEnabled());
    EXPECT_EQ(sheet->pageLabel()->text(), QStringLiteral("第 1 页"));
    EXPECT_EQ(sentCursors, (QList<std::optional<QString>>{std::nullopt}));

    sheet->nextButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return shownPage() && sheet->couponButton("c-limit"); }));
    EXPECT_EQ(sentCursors.last(), QStringLiteral("page-2"));
    EXPECT_EQ(sheet->pageNumber(), 2);
    EXPECT_EQ(sheet->pageLabel()->text(), QStringLiteral("第 2 页"));
    EXPECT_TRUE(sheet->previousButton()->isEnabled());
    EXPECT_FALSE(sheet->nextButton()->isEnabled()) << "the last page";
    EXPECT_TRUE(panelTexts("c-limit").contains(QStringLiteral("未达到使用门槛")));
    EXPECT_EQ(sheet->couponButton(QStringLiteral("c-ok")), nullptr);

    sheet->previousButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return shownPage() && sheet->couponButton("c-ok"); }));
    EXPECT_EQ(sheet->pageLabel()->text(), QStringLiteral("第 1 页"));
    EXPECT_FALSE(sheet->previousButton()->isEnabled());
    sheet->closeButton()->click();
    closeWith(*probe);
}

TEST_F(CompanionCouponPickerTest, AnEmptyOnlyPageHasNoPagingAndAFailedPageReloads)
{
    first = {{"items", json::array()}, {"next_cursor", nullptr}};
    failures = 1;
    auto probe = std::make_unique<Probe>(
        showCompanionCouponPicker(anchor, QStringLiteral("p-101"), 68000, std::nullopt));
    advance(300ms);
    ASSERT_TRUE(test::waitUntil([&] {
        return picker() && picker()->pageView()->showing() == CompanionAsyncView::Showing::Error;
    }));
    picker()->pageView()->retryButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return shownPage(); }));
    EXPECT_EQ(sentCursors.size(), 2);
    ASSERT_NE(picker()->findChild<QWidget *>(QStringLiteral("companion-coupon-empty")), nullptr);
    QStringList texts;
    for (QLabel *label : picker()
                             ->findChild<QWidget *>(QStringLiteral("companion-coupon-empty"))
                             ->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("暂无优惠券")));
    EXPECT_TRUE(texts.contains(QStringLiteral("可以不使用优惠券，继续预约。")));
    EXPECT_EQ(picker()->previousButton(), nullptr);
    EXPECT_EQ(picker()->pageLabel(), nullptr);
    picker()->closeButton()->click();
    closeWith(*probe);
}

} // namespace
} // namespace orvat
