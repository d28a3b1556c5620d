// The booking page's sections and the record pages' widgets: what each shows
// for the booking it is given, and the record view's failures.
#include "app/components/companion/companion_badge.h"
#include "app/components/companion_sections/companion_booking_sections.h"
#include "app/components/companion_sections/companion_record_async.h"
#include "app/components/companion_sections/companion_record_field.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/core/errors/api_exception.h"
#include "framework/widgets/provider_scope.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using nlohmann::json;

// Builds a complete booking and lays the given keys over it, so a case names only what it changes.
// A key given as null replaces the default with null instead of leaving it in place.
CompanionBooking booking(json extra)
{
    json object = {{"id", "88"},
                   {"status", "MATCHING"},
                   {"viewer_role", "buyer"},
                   {"product_title", "上海迪士尼一日陪玩"},
                   {"start_at", "2026-03-01T01:00:00Z"},
                   {"end_at", "2026-03-01T09:00:00Z"},
                   {"adults", 2},
                   {"children", 1},
                   {"duration_minutes", 480}};
    // booking({}) passes a null json and not an empty object, and update() throws on anything but
    // an object. The check lets such a call mean "no changes".
    if (extra.is_object())
        object.update(extra);
    return CompanionBooking::fromJson(object);
}

// The title depends on status, role and service type together. One held candidate reads three ways
// for buyer, provider and delegate, and a booked visit waits for a trip with shanghai_disney but
// for a service with city_walk.
TEST(CompanionBookingStatusSection, SaysTheStateInTheViewersWords)
{
    const struct
    {
        const char *status;
        const char *role;
        const char *service;
        QString title;
    } cases[] = {
        {"CANDIDATE_HELD", "buyer", "shanghai_disney", QStringLiteral("已有人员接单，请确认")},
        {"CANDIDATE_HELD", "provider", "shanghai_disney", QStringLiteral("已抢占，等待用户确认")},
        {"CANDIDATE_HELD", "delegate", "shanghai_disney", QStringLiteral("等待购买人确认服务人员")},
        {"BOOKED", "buyer", "shanghai_disney", QStringLiteral("已预约 · 待出行")},
        {"BOOKED", "buyer", "city_walk", QStringLiteral("已预约 · 待服务")},
        {"PAYMENT_PENDING", "buyer", "shanghai_disney", QStringLiteral("订单状态待核验")},
    };
    for (const auto &c : cases) {
        CompanionBookingStatusSection section(
            booking({{"status", c.status}, {"viewer_role", c.role}, {"service_type", c.service}}));
        EXPECT_EQ(section.title(), c.title) << c.status << " " << c.role;
        // Description and icon only have to be there; their wording is left open, so texts can
        // change without touching this test.
        EXPECT_FALSE(section.description().isEmpty());
        EXPECT_FALSE(section.icon().isEmpty());
    }
}

TEST(CompanionBookingSummarySection, ListsTimesPeopleAndNotesWhenGiven)
{
    CompanionBookingSummarySection plain(booking({}));
    // The booking holds UTC and the rows show Beijing time: 01:00 plus eight hours is 09:00, and
    // 09:00 becomes 17:00 in the next check.
    EXPECT_EQ(plain.row(QStringLiteral("开始")), QStringLiteral("2026-03-01 09:00（北京时间）"));
    EXPECT_EQ(plain.row(QStringLiteral("结束")), QStringLiteral("2026-03-01 17:00（北京时间）"));
    EXPECT_EQ(plain.row(QStringLiteral("人数")), QStringLiteral("2位成人 · 1位儿童 · 480分钟"));
    // row() gives an empty string for a label without content, and a booking without notes is
    // expected to give just that.
    EXPECT_TRUE(plain.row(QStringLiteral("需求")).isEmpty());

    CompanionBookingSummarySection noted(
        booking({{"notes", "带婴儿车"}, {"end_at", nullptr}, {"location_name", "上海迪士尼乐园"}}));
    EXPECT_EQ(noted.row(QStringLiteral("需求")), QStringLiteral("带婴儿车"));
    // A missing end is treated unlike missing notes: the row stays and says that the time is still
    // to be confirmed.
    EXPECT_EQ(noted.row(QStringLiteral("结束")), QStringLiteral("待确认"));
    // The place is not read through row() here, so the labels are searched for one with exactly
    // this text.
    bool place = false;
    for (QLabel *label : noted.findChildren<QLabel *>())
        place = place || label->text() == QStringLiteral("上海迪士尼乐园");
    EXPECT_TRUE(place);
}

TEST(CompanionProviderSection, RatingQualificationAndFoldedReviews)
{
    // The rating line needs both an average and at least one review. 4.86 with 12 reviews is
    // rounded to 4.9; 4.5 with none, and 3 reviews without an average, both read as no rating yet.
    // For the qualification, permanent mode needs no date, while 16:00 UTC on 30 June is already 1
    // July in Beijing.
    const struct
    {
        json profile;
        QString rating;
        QString qualification;
    } cases[] = {
        {{{"rating_average", "4.86"}, {"review_count", 12}, {"qualification_mode", "permanent"}},
         QStringLiteral("4.9 / 5 · 12 条评价"),
         QStringLiteral("接单资格长期有效")},
        {{{"rating_average", "4.5"}, {"review_count", 0}, {"valid_until", "2026-06-30T16:00:00Z"}},
         QStringLiteral("暂无历史服务评价"),
         QStringLiteral("资格有效至 2026-07-01 00:00（北京时间）")},
        {{{"review_count", 3}}, QStringLiteral("暂无历史服务评价"), QString()},
    };
    for (const auto &c : cases) {
        CompanionProviderSection section(CompanionProviderSummary::fromJson(c.profile),
                                         QStringLiteral("小周"), 4);
        EXPECT_EQ(section.ratingLine(), c.rating) << c.profile.dump();
        EXPECT_EQ(section.qualificationLine(), c.qualification) << c.profile.dump();
        EXPECT_EQ(section.name(), QStringLiteral("小周")) << "no resolver: the name as given";
        // None of these profiles has recent reviews, so there must be no toggle at all, not one
        // that opens an empty list.
        EXPECT_EQ(section.reviewsToggle(), nullptr);
    }

    // Has languages and one review but neither a name nor a user id. The extra pair of braces
    // makes recent_reviews an array with one object; with one pair fewer, json would build the
    // object itself.
    CompanionProviderSection unnamed(
        CompanionProviderSummary::fromJson({{"languages", {"中文", "English"}},
                                            {"recent_reviews",
                                             {{{"id", "r1"},
                                               {"rating", 5},
                                               {"content", "很耐心"},
                                               {"created_at", "2026-02-01T02:00:00Z"}}}}}),
        QString(), std::nullopt);
    // With an empty name and no id to look up, the section falls back to a general word for the
    // staff member.
    EXPECT_EQ(unnamed.name(), QStringLiteral("服务人员"));
    bool languages = false;
    // Both languages are expected in a single badge, joined by the Chinese enumeration comma, and
    // not in one badge each.
    for (CompanionBadge *badge : unnamed.findChildren<CompanionBadge *>())
        languages = languages || badge->label() == QStringLiteral("中文、English");
    EXPECT_TRUE(languages);
    ASSERT_NE(unnamed.reviewsToggle(), nullptr);
    EXPECT_EQ(unnamed.reviewsToggle()->text(), QStringLiteral("近期服务评价"));
    // The list exists from the start but is folded. The section is never shown, so visibility is
    // asked relative to it.
    EXPECT_FALSE(unnamed.reviewsList()->isVisibleTo(&unnamed));
    unnamed.reviewsToggle()->click();
    // The toggle is a checkable button, and its checked state has to move together with the list.
    EXPECT_TRUE(unnamed.reviewsToggle()->isChecked()) << "the expanded state reaches AT";
    EXPECT_TRUE(unnamed.reviewsList()->isVisibleTo(&unnamed));
    auto *review = unnamed.reviewsList()->findChild<CompanionReviewContent *>();
    ASSERT_NE(review, nullptr);
    // The lines come in a fixed order: score, text, then the time moved from 02:00 UTC to 10:00 in
    // Beijing.
    EXPECT_EQ(review->lines(), (QStringList{QStringLiteral("5 / 5 分"), QStringLiteral("很耐心"),
                                            QStringLiteral("2026-02-01 10:00（北京时间）")}));
}

// Goes through a remark being set and taken away again. The names are keyed by the user id as
// text, so the id 4 given to the section matches the entry "4".
TEST(CompanionProviderSection, TheNameGoesThroughTheResolverAndFollowsARemark)
{
    ProviderScope scope;
    auto *section = new CompanionProviderSection(CompanionProviderSummary::fromJson(json::object()),
                                                 QStringLiteral("小周"), 4);
    scope.setChild(section);
    // A reference to the scope's own name data, so that setNames below changes what the section
    // sees and not a copy.
    UserDisplayNameData &names = *scope.container().read(userDisplayNameDataProvider);
    names.setNames(std::make_shared<UserDisplayNames>(
        QHash<QString, QString>{{QStringLiteral("4"), QStringLiteral("周师傅")}},
        QHash<QString, QString>{}, QHash<qint64, QString>{}));
    scope.show();
    EXPECT_EQ(section->name(), QStringLiteral("周师傅")) << "the user's remark wins";
    // Now the section is already on show, so it has to react to the change and not just read the
    // names once. It must also have kept the name it was given, to return to it.
    names.setNames(std::make_shared<UserDisplayNames>());
    EXPECT_EQ(section->name(), QStringLiteral("小周")) << "and goes with the remark";
}

// Three cases cover the wording: one still under review, one settled with a refund and one settled
// without. The block list and its button are checked after that.
TEST(CompanionDisputesSection, EachCaseWithItsStateRulingAndDetailButton)
{
    const CompanionDispute open =
        CompanionDispute::fromJson({{"id", "d1"},
                                    {"status", "review_pending"},
                                    {"reason", "迟到"},
                                    {"created_at", "2026-03-01T02:00:00Z"}});
    const CompanionDispute refunded =
        CompanionDispute::fromJson({{"id", "d2"},
                                    {"status", "resolved"},
                                    {"resolution_text", "部分退款"},
                                    {"refund_minor", 1250},
                                    {"created_at", "2026-03-01T02:00:00Z"},
                                    {"updated_at", "2026-03-02T02:00:00Z"}});
    const CompanionDispute none =
        CompanionDispute::fromJson({{"id", "d3"}, {"status", "resolved"}, {"refund_minor", 0}});

    // An open case ends with a note on what happens next. It has no ruling and no update time, and
    // no empty lines stand in for them.
    EXPECT_EQ(companionDisputeLines(open, true),
              (QStringList{
                  QStringLiteral("售后编号 d1"), QStringLiteral("等待复核"), QStringLiteral("迟到"),
                  QStringLiteral("申请时间 2026-03-01 10:00（北京时间）"),
                  QStringLiteral("平台正在核实，请保留服务沟通和履约材料，处理结果将在此更新。")}));
    // The amount is in hundredths: 1250 is shown as ¥12.50. The settled case shows the ruling and
    // the update time where the open one had its note.
    EXPECT_EQ(companionDisputeLines(refunded, true),
              (QStringList{QStringLiteral("售后编号 d2"), QStringLiteral("已处理"),
                           QStringLiteral("申请时间 2026-03-01 10:00（北京时间）"),
                           QStringLiteral("部分退款"),
                           QStringLiteral("裁定退款 ¥12.50，到账情况请查看退款进度。"),
                           QStringLiteral("更新时间 2026-03-02 10:00（北京时间）")}));
    // A refund of 0 is a decision and gets its own sentence; it must not be treated like an amount
    // that was never given. contains() on the list compares whole lines.
    EXPECT_TRUE(companionDisputeLines(none, true).contains(QStringLiteral("本次裁定未安排退款。")));
    // Joined into one string first, because the search is for part of a line. On the list itself,
    // contains() would look for a line equal to these words and never find one, so the check would
    // pass even with the refund showing.
    EXPECT_FALSE(
        companionDisputeLines(refunded, false).join('|').contains(QStringLiteral("裁定退款")))
        << "the other party does not see the buyer's ruling";

    QStringList opened;
    // The callback records the id it is handed, which shows later which case a button stands for.
    CompanionDisputesSection section({open, refunded}, true,
                                     [&](const CompanionDispute &d) { opened.append(d.id); });
    ASSERT_EQ(section.disputeBlocks().size(), 2);
    // The second block is used on purpose: a button wired to the first case would report d1 here
    // instead of d2.
    auto *button = section.disputeBlocks().at(1)->findChild<QPushButton *>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("查看售后详情"));
    button->click();
    EXPECT_EQ(opened, QStringList{QStringLiteral("d2")});
}

// The value is meant to be copied, by mouse or by keyboard. Qt has a separate flag for each, so
// both are checked.
TEST(CompanionRecordField, TheValueCanBeSelectedAndIsDescribedByItsLabel)
{
    CompanionRecordField field(QStringLiteral("付款编号"), QStringLiteral("pa_1001"));
    EXPECT_EQ(field.label(), QStringLiteral("付款编号"));
    EXPECT_EQ(field.value(), QStringLiteral("pa_1001"));
    EXPECT_TRUE(field.valueLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(field.valueLabel()->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    // Value and label are separate texts on screen; the description lets a screen reader that
    // lands on the value say what it belongs to.
    EXPECT_EQ(field.valueLabel()->accessibleDescription(), QStringLiteral("付款编号"));
}

TEST(CompanionRecordAsync, AMissingRecordIsToldApartFromOtherFailures)
{
    const QString missing = QStringLiteral("记录不存在或无权查看");
    // A record counts as missing by HTTP status, 404 or 403, or by business code, 40401 or 40301,
    // even when the status is 200. These rows share one text, so a reader cannot tell a record
    // that does not exist from one that is not theirs. 50304 has a fixed text of its own, another
    // code shows the server's message, and an error that is not an ApiException gets a general
    // one.
    const struct
    {
        const char *name;
        std::exception_ptr error;
        QString title;
        QString message;
    } cases[] = {
        {"404",
         std::make_exception_ptr(
             ApiException::business(std::nullopt, QStringLiteral("x"), 404, {})),
         missing, QStringLiteral("请返回记录列表，确认当前账号是否拥有这条记录。")},
        {"403",
         std::make_exception_ptr(ApiException::business(40300, QStringLiteral("x"), 403, {})),
         missing, QStringLiteral("请返回记录列表，确认当前账号是否拥有这条记录。")},
        {"40401",
         std::make_exception_ptr(ApiException::business(40401, QStringLiteral("x"), 200, {})),
         missing, QStringLiteral("请返回记录列表，确认当前账号是否拥有这条记录。")},
        {"40301",
         std::make_exception_ptr(ApiException::business(40301, QStringLiteral("x"), 200, {})),
         missing, QStringLiteral("请返回记录列表，确认当前账号是否拥有这条记录。")},
        {"50304",
         std::make_exception_ptr(ApiException::business(50304, QStringLiteral("x"), 503, {})),
         QString(), QStringLiteral("支付或提现渠道暂不可用，请查看订单或收入记录核对处理状态。")},
        {"other code",
         std::make_exception_ptr(
             ApiException::business(40001, QStringLiteral("订单已变化"), 200, {})),
         QString(), QStringLiteral("订单已变化")},
        {"not api", std::make_exception_ptr(std::runtime_error("x")), QString(),
         QStringLiteral("暂时无法完成操作，请刷新状态后重试")},
    };
    // One view goes through the rows in turn, so each error must replace the one before. The rows
    // without a title come after those with one, and a title left standing would be caught there.
    CompanionRecordAsync view;
    int retries = 0;
    // Set once, before any value arrives; the handler has to outlast the seven errors that follow.
    view.setRetry([&] { ++retries; });
    for (const auto &c : cases) {
        // The builder is required by the call but has nothing to build from in an error state.
        view.setValue(AsyncValue<QString>::error(c.error),
                      [](const QString &) { return new QLabel; });
        EXPECT_EQ(view.errorTitle(), c.title) << c.name;
        EXPECT_EQ(view.errorMessage(), c.message) << c.name;
    }
    view.retryButton()->click();
    EXPECT_EQ(retries, 1);
    // Data after an error must take the error's place, with the content made by this builder.
    view.setValue(AsyncValue<QString>::data(QStringLiteral("记录")),
                  [](const QString &text) { return new QLabel(text); });
    // Ends the test unless data is showing, because the cast below is unchecked and valid only for
    // the QLabel this builder returns.
    ASSERT_EQ(view.showing(), CompanionRecordAsync::Showing::Data);
    EXPECT_EQ(static_cast<QLabel *>(view.content())->text(), QStringLiteral("记录"));
}

} // namespace
} // namespace orvat
