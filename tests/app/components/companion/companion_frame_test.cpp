// The frame every companion page stands in and the booking card: the
// runner's progress and error banner across pages, the asynchronous view's
// three states and its kept content, and the card's amount and buttons.
#include "app/api/companion/companion_commands.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_badge.h"
#include "app/components/companion/companion_booking_card.h"
#include "app/components/companion/companion_cover.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/constants/orvat_colors.h"
#include "app/core/errors/api_exception.h"
#include "framework/async/shared_task.h"
#include "framework/widgets/provider_scope.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"

#include <QAccessible>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using nlohmann::json;

// The co_return after the throw is never reached, but it makes the function a coroutine. Without
// it the exception would leave at the call itself instead of being carried by the returned task.
QCoro::Task<> failWith(ApiException error)
{
    throw error;
    co_return;
}

// Turns the shared task into the task type a command returns. The argument is taken by value, so
// the coroutine frame keeps its own copy alive while it is suspended.
QCoro::Task<> waitFor(SharedTask<> task)
{
    co_await task;
}

// A failure that is not an ApiException, so it has no message meant for users and the general
// sentence is expected for it.
QCoro::Task<> failWithOther()
{
    throw std::runtime_error("socket");
    co_return;
}

// The runner of one session, without the session machinery.
struct RunnerWorld
{
    ProviderScope scope{{companionCommandsProvider.overrideWith(
        [](Ref &) { return std::make_shared<CompanionCommands>(); })}};
    // The reference points into the container of this world's scope, so it must not be used after
    // the world is gone.
    CompanionCommands &commands()
    {
        return scope.container().read(companionCommandsProvider.notifier());
    }
};

TEST(CompanionScaffold, TheRunnersErrorFollowsToEveryCompanionPageUntilDismissed)
{
    RunnerWorld world;
    auto *pages = new QWidget;
    auto *column = new QVBoxLayout(pages);
    auto *left = new CompanionScaffold(QStringLiteral("待付款订单"), new QLabel("a"));
    auto *next = new CompanionScaffold(QStringLiteral("我的订单"), new QLabel("b"));
    // The third frame listens to the same session but is built with its banner hidden. It is the
    // counter-check for the two frames that follow the error.
    auto *quiet = new CompanionScaffold(QStringLiteral("行程详情"), new QLabel("c"), {}, nullptr,
                                        CompanionErrorBanner::Hidden);
    column->addWidget(left);
    column->addWidget(next);
    column->addWidget(quiet);
    world.scope.setChild(pages);
    world.scope.show();
    test::drainEvents();
    EXPECT_EQ(left->appBar()->title(), QStringLiteral("待付款订单"));
    // isVisibleTo asks whether the bar would show if the frame did, so the answer does not depend
    // on the window system having put the window on screen.
    EXPECT_FALSE(left->progressBar()->isVisibleTo(left));
    EXPECT_TRUE(left->errorBannerText().isEmpty());

    // Three ways to a banner text: code 50304 has a fixed sentence that replaces the message it
    // came with, code 40001 shows its own message, and an exception of another type gets the
    // general sentence.
    const struct
    {
        std::function<QCoro::Task<>()> fail;
        QString text;
    } cases[] = {
        {[] {
             return failWith(ApiException::business(50304, QStringLiteral("渠道维护"), 503, {}));
         },
         QStringLiteral("支付或提现渠道暂不可用，请查看订单或收入记录核对处理状态。")},
        {[] {
             return failWith(ApiException::business(
                 40001, QStringLiteral("订单状态已变化，请刷新后重试"), 200, {}));
         },
         QStringLiteral("订单状态已变化，请刷新后重试")},
        {[] { return failWithOther(); }, QStringLiteral("暂时无法完成操作，请刷新状态后重试")},
    };
    for (const auto &c : cases) {
        // The callable is copied and captured by value, so the function handed to the runner owns
        // what it calls and does not refer to the loop variable.
        auto fail = c.fail;
        const auto run = [fail](QString) { return fail(); };
        // Nothing dismisses the banner between the passes. From the second case on, the check
        // therefore also proves that a new error replaces the text of the one before.
        test::runTask(world.commands().execute(QStringLiteral("cancel-1"), std::nullopt, run));
        test::drainEvents();
        EXPECT_EQ(left->errorBannerText(), c.text);
        EXPECT_EQ(next->errorBannerText(), c.text) << "the banner is the session's, not the page's";
        EXPECT_TRUE(quiet->errorBannerText().isEmpty()) << "a page may turn its banner off";
    }

    // The page that failed is left; the next companion page opened shows it too.
    delete left;
    // This frame is built after the failure, so it cannot have heard the change. Its banner has to
    // come from the state the runner still holds, which is the error of the last case, cases[2].
    auto *opened = new CompanionScaffold(QStringLiteral("我的订单"), new QLabel("d"));
    column->addWidget(opened);
    test::drainEvents();
    EXPECT_EQ(opened->errorBannerText(), cases[2].text);

    QAccessibleInterface *banner = QAccessible::queryAccessibleInterface(next->errorBanner());
    ASSERT_NE(banner, nullptr);
    // The alert role lets assistive technology announce the banner as a message, and the name has
    // to carry the same text that is drawn.
    EXPECT_EQ(banner->role(), QAccessible::AlertMessage);
    EXPECT_EQ(banner->text(QAccessible::Name), cases[2].text);

    // The dismissal is pressed on one page and checked on the other as well. It must clear the
    // shared state, not just hide the banner that was pressed.
    QTest::mouseClick(next->dismissButton(), Qt::LeftButton);
    test::drainEvents();
    EXPECT_TRUE(opened->errorBannerText().isEmpty());
    EXPECT_TRUE(next->errorBannerText().isEmpty());
}

TEST(CompanionScaffold, ShowsProgressWhileACommandRunsAndTheNextCommandClearsTheBanner)
{
    RunnerWorld world;
    // The last argument is the widget for the bottom of the frame. The test checks at its end that
    // it is in view once the command has finished.
    auto *frame = new CompanionScaffold(QStringLiteral("行程详情"), new QLabel("body"), {},
                                        new QPushButton(QStringLiteral("确认此人员")));
    world.scope.setChild(frame);
    world.scope.show();
    const auto fail = [](QString) {
        return failWith(ApiException(ApiExceptionType::connection, QStringLiteral("网络异常")));
    };
    // Leaves an error standing on purpose, so that the empty banner seen during the next command
    // proves that starting a command clears it.
    test::runTask(world.commands().execute(QStringLiteral("a"), std::nullopt, fail));
    test::drainEvents();
    ASSERT_EQ(frame->errorBannerText(), QStringLiteral("网络异常"));

    // A command that waits: progress, no banner, and a dismissal does nothing.
    SharedTaskSource<> gate;
    // The lambda is not a coroutine itself. It passes its captured task by value to waitFor, whose
    // frame then holds a copy, so the wait does not depend on the lambda staying alive.
    const auto waits = [task = gate.task()](QString) { return waitFor(task); };
    // The probe holds the command while it is suspended, so the frame can be looked at half-way.
    // The command cannot end before the gate is opened below.
    test::TaskProbe<std::optional<std::monostate>> running(
        world.commands().execute(QStringLiteral("b"), std::nullopt, waits));
    test::drainEvents();
    EXPECT_TRUE(frame->progressBar()->isVisibleTo(frame));
    EXPECT_TRUE(frame->errorBannerText().isEmpty());
    // A dismissal may clear an error but not a running command. If it reset the state here, the
    // progress bar would vanish while the work was still going on.
    world.commands().dismissError();
    EXPECT_TRUE(world.commands().state().isLoading());
    gate.setDone();
    test::drainEvents();
    ASSERT_TRUE(running.done());
    test::drainEvents();
    EXPECT_FALSE(frame->progressBar()->isVisibleTo(frame));
    EXPECT_TRUE(frame->bottom()->isVisibleTo(frame));
    EXPECT_EQ(frame->errorBannerText(), QString());
}

TEST(CompanionAsync, ShowsLoadingDataOrTheErrorWithARetry)
{
    CompanionAsync view;
    int builds = 0;
    int retries = 0;
    view.setRetry([&] { ++retries; });
    // Counts its calls, so a needless rebuild shows up as a number even when the new label would
    // look just like the old one.
    const auto build = [&](const QString &text) {
        ++builds;
        return new QLabel(text);
    };

    view.setValue(AsyncValue<QString>::loading(), build);
    EXPECT_EQ(view.showing(), CompanionAsync::Showing::Loading);

    const auto loaded = AsyncValue<QString>::data(QStringLiteral("订单"));
    view.setValue(loaded, build);
    ASSERT_EQ(view.showing(), CompanionAsync::Showing::Data);
    EXPECT_EQ(static_cast<QLabel *>(view.content())->text(), QStringLiteral("订单"));
    // The same value is set a second time. The view has to recognise it and leave the content
    // alone, so the count stays at 1 instead of going to 2.
    view.setValue(loaded, build);
    EXPECT_EQ(builds, 1) << "the same data is not built again";

    // A reloading value still carries the old data. Without the KeepShown argument the view shows
    // the loading state all the same.
    view.setValue(loaded.reloading(), build);
    EXPECT_EQ(view.showing(), CompanionAsync::Showing::Loading)
        << "by default a refresh drops the shown data";

    // The errors are the kinds the runner's banner is tested with, and the same sentences are
    // expected, so a failed load and a failed command read alike to the user.
    const struct
    {
        std::exception_ptr error;
        QString text;
    } errors[] = {
        {std::make_exception_ptr(ApiException::business(50304, QStringLiteral("x"), 503, {})),
         QStringLiteral("支付或提现渠道暂不可用，请查看订单或收入记录核对处理状态。")},
        {std::make_exception_ptr(
             ApiException(ApiExceptionType::timeout, QStringLiteral("请求超时"))),
         QStringLiteral("请求超时")},
        {std::make_exception_ptr(std::runtime_error("boom")),
         QStringLiteral("暂时无法完成操作，请刷新状态后重试")},
    };
    for (const auto &e : errors) {
        view.setValue(AsyncValue<QString>::error(e.error), build);
        EXPECT_EQ(view.showing(), CompanionAsync::Showing::Error);
        EXPECT_EQ(view.errorText(), e.text);
    }
    EXPECT_EQ(view.retryButton()->text(), QStringLiteral("重新加载"));
    // The callback was set once, before the first value. That it still runs after loading, data
    // and three errors shows that setting a value does not drop it.
    view.retryButton()->click();
    EXPECT_EQ(retries, 1);
}

TEST(CompanionAsync, ABackgroundReloadKeepsWhatIsShownUntilTheNewValueArrives)
{
    CompanionAsync view;
    int builds = 0;
    // This builder also receives the widget now shown. With nothing shown yet the cast gives null
    // and a new label is made; later the same label comes back with its text changed, which tells
    // the view to keep it.
    const auto build = [&](const QString &text, QWidget *shown) -> QWidget * {
        ++builds;
        if (auto *label = qobject_cast<QLabel *>(shown)) {
            label->setText(text); // updated in place
            return label;
        }
        return new QLabel(text);
    };
    view.setValue(AsyncValue<QString>::loading(), build, CompanionReload::KeepShown);
    EXPECT_EQ(view.showing(), CompanionAsync::Showing::Loading) << "nothing shown yet: a spinner";

    view.setValue(AsyncValue<QString>::data(QStringLiteral("第一版")), build,
                  CompanionReload::KeepShown);
    // Kept to compare identity, not looks: the later checks ask for this very widget, so a rebuilt
    // label with equal text would fail them.
    QWidget *first = view.content();
    ASSERT_NE(first, nullptr);
    view.setValue(AsyncValue<QString>::data(QStringLiteral("第一版")).reloading(), build,
                  CompanionReload::KeepShown);
    EXPECT_EQ(view.content(), first) << "kept while the reload runs";
    view.setValue(AsyncValue<QString>::data(QStringLiteral("第二版")), build,
                  CompanionReload::KeepShown);
    EXPECT_EQ(view.content(), first) << "the shown widget is reused";
    EXPECT_EQ(static_cast<QLabel *>(first)->text(), QStringLiteral("第二版"));
    // One build for the first version and one for the second. The loading value and the reload in
    // between must not call the builder, or the count would be higher.
    EXPECT_EQ(builds, 2);
}

// The base booking the tests vary. The three amounts differ so that a text shows which one was
// read: 50000 payable is ¥500.00 and 40000 of provider income is ¥400.00. The field paid_minor is
// left out, because absent and zero are different cases.
json bookingJson(const char *status, const char *role = "buyer")
{
    return {{"id", "88"},
            {"status", status},
            {"viewer_role", role},
            {"product_title", "上海迪士尼一日陪玩"},
            {"start_at", "2026-03-01T01:00:00Z"},
            {"adults", 2},
            {"children", 0},
            {"total_minor", 52000},
            {"payable_minor", 50000},
            {"provider_income_minor", 40000},
            {"allowed_actions", json::array()}};
}

CompanionBooking booking(json object)
{
    return CompanionBooking::fromJson(object);
}

TEST(CompanionBookingCard, AmountLabelAndDestinationFollowTheRoleAndStatus)
{
    json paid = bookingJson("BOOKED");
    // Zero is a known amount and must read as ¥0.00 paid. The COMPLETED case below has no
    // paid_minor at all and falls back to the payable 50000, shown as ¥500.00.
    paid["paid_minor"] = 0;
    json claimable = bookingJson("MATCHING", "");
    claimable["allowed_actions"] = {"claim"};
    // The same status as the last case but seen from the other side: the service person reads the
    // pay and the progress, the buyer reads the estimated cost and the person.
    json provider = bookingJson("CANDIDATE_HELD", "provider");
    const struct
    {
        const char *name;
        json object;
        QString amount;
        QString button;
        QString destination;
    } cases[] = {
        {"buyer before payment", bookingJson("AWAITING_PAYMENT"),
         QStringLiteral("预计费用 ¥500.00"), QStringLiteral("查看详情"),
         QStringLiteral("/companion/bookings/88")},
        {"buyer after payment", paid, QStringLiteral("累计实付 ¥0.00"), QStringLiteral("查看详情"),
         QStringLiteral("/companion/bookings/88")},
        {"nothing paid known", bookingJson("COMPLETED"), QStringLiteral("服务费用 ¥500.00"),
         QStringLiteral("查看详情"), QStringLiteral("/companion/bookings/88")},
        {"open request", claimable, QStringLiteral("约定服务报酬 ¥400.00"),
         QStringLiteral("查看需求"), QStringLiteral("/companion/requests/88")},
        {"service person, held", provider, QStringLiteral("约定服务报酬 ¥400.00"),
         QStringLiteral("查看进度"), QStringLiteral("/companion/bookings/88")},
        {"buyer, held", bookingJson("CANDIDATE_HELD"), QStringLiteral("预计费用 ¥500.00"),
         QStringLiteral("查看人员"), QStringLiteral("/companion/bookings/88")},
    };
    for (const auto &c : cases) {
        const CompanionBooking b = booking(c.object);
        // The free functions are checked before the card that should show their results, so a
        // failure tells a wrong rule from a card that does not follow it.
        EXPECT_EQ(companionCardAmount(b).text(), c.amount) << c.name;
        EXPECT_EQ(companionCardButtonLabel(b), c.button) << c.name;
        EXPECT_EQ(companionCardDestination(b), c.destination) << c.name;

        QString opened;
        // The callback writes to opened by reference, so that string is declared before the card
        // and outlives it.
        CompanionBookingCard card(b, true, [&](const QString &to) { opened = to; });
        EXPECT_EQ(card.amountLabel()->text(), c.amount) << c.name;
        EXPECT_EQ(card.openButton()->text(), c.button) << c.name;
        card.openButton()->click();
        EXPECT_EQ(opened, c.destination) << c.name;
    }
}

TEST(CompanionBookingCard, ShowsThePersonTheBadgeAndMessagesOnlyWhenAllowed)
{
    json held = bookingJson("CANDIDATE_HELD");
    held["provider_name"] = "小周";
    // A braced list of plain strings becomes a JSON array. The messages entry is one of two
    // conditions for the message button; the other is the flag given to the card.
    held["allowed_actions"] = {"accept", "messages"};
    CompanionBookingCard card(booking(held), true, [](const QString &) {});
    ASSERT_NE(card.providerLabel(), nullptr);
    EXPECT_EQ(card.providerLabel()->text(), QStringLiteral("小周"));
    EXPECT_NE(card.findChild<QLabel *>(QStringLiteral("companion-card-confirm-hint")), nullptr);
    EXPECT_EQ(card.badge()->label(), QStringLiteral("待确认人员"));
    EXPECT_EQ(card.badge()->color(), OrvatColors::brand) << "accent before service";
    ASSERT_NE(card.messageButton(), nullptr);
    EXPECT_EQ(card.messageButton()->text(), QStringLiteral("服务沟通"));

    // The same booking with the flag off has no message button. The finished booking below has the
    // flag on but lacks the action, and has none either, so both are needed.
    CompanionBookingCard withoutFlag(booking(held), false, [](const QString &) {});
    EXPECT_EQ(withoutFlag.messageButton(), nullptr);
    json done = bookingJson("COMPLETED");
    done["allowed_actions"] = {"review"};
    CompanionBookingCard finished(booking(done), true, [](const QString &) {});
    EXPECT_EQ(finished.messageButton(), nullptr);
    EXPECT_EQ(finished.providerLabel(), nullptr) << "no person known";
    EXPECT_EQ(finished.badge()->color(), OrvatColors::text);

    // Shown before it is resized, because Qt holds back the resize event of a hidden widget until
    // it is shown, and isStacked is read straight after each resize.
    finished.show();
    finished.resize(360, 400);
    EXPECT_TRUE(finished.isStacked());
    finished.resize(720, 300);
    EXPECT_FALSE(finished.isStacked());
}

TEST(CompanionBookingCard, AtTheHeightItAsksForEveryButtonLiesWhollyInside)
{
    // A card with a service person carries the most: the person's row, the
    // amount and both buttons under the facts.
    json held = bookingJson("CANDIDATE_HELD");
    held["provider_name"] = "小周";
    held["allowed_actions"] = {"accept", "messages"};
    // A long title, so that it needs more room in a narrow card and the height asked for has to
    // allow for that.
    held["product_title"] = "外滩城市漫步与老建筑讲解，含两小时自由活动时间";
    for (const int width : {320, 480, 519, 520, 688, 900}) {
        CompanionBookingCard card(booking(held), true, [](const QString &) {});
        ASSERT_TRUE(card.hasHeightForWidth());
        // The card gets exactly the height it asks for. If that answer is too small for the width,
        // the lowest button sticks out below and the check fails.
        const int height = card.heightForWidth(width);
        card.resize(width, height);
        card.show();
        // Posted layout requests are delivered and the layout is then run at once, so the
        // positions read below are final and not those from before the resize.
        QCoreApplication::sendPostedEvents();
        card.layout()->activate();
        ASSERT_NE(card.messageButton(), nullptr);
        for (QPushButton *button : card.findChildren<QPushButton *>()) {
            if (!button->isVisible())
                continue;
            // A button's own position is relative to its parent, which need not be the card, so
            // its corner is mapped to the card before the two rectangles are compared.
            const QRect inCard(button->mapTo(&card, QPoint()), button->size());
            EXPECT_TRUE(card.rect().contains(inCard))
                << button->text().toStdString() << " at width " << width << " lies at y "
                << inCard.top() << ".." << inCard.bottom() << " of a card " << height << " tall";
        }
    }
}

// What a card shows: the cover's service, every text and badge in view, and
// the accessible tree as assistive technology walks it.
QStringList shownFacts(CompanionBookingCard &card)
{
    QStringList facts{card.findChild<CompanionCover *>()->serviceType()};
    // Hidden labels are left out, since a reused card may keep some from its earlier booking. The
    // order of the children counts too, because the lists are compared entry by entry.
    for (QLabel *label : card.findChildren<QLabel *>())
        if (label->isVisibleTo(&card))
            facts << label->objectName() + QLatin1Char('=') + label->text();
    for (QPushButton *button : card.findChildren<QPushButton *>())
        if (button->isVisibleTo(&card))
            facts << button->objectName() + QLatin1Char('=') + button->text() +
                         (button->isEnabled() ? QString() : QStringLiteral(" disabled"));
    facts << card.badge()->label() + QLatin1Char(' ') + card.badge()->color().name();
    // A std::function, since the walk calls itself for the children. An invisible node ends its
    // branch, and depth becomes leading spaces, so a node that moved to another level makes the
    // lists differ.
    const std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *node,
                                                                      int depth) {
        if (!node || node->state().invisible)
            return;
        facts << QStringLiteral("%1%2 %3")
                     .arg(QString(depth, QLatin1Char(' ')))
                     .arg(int(node->role()))
                     .arg(node->text(QAccessible::Name));
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(&card), 0);
    return facts;
}

TEST(CompanionBookingCard, ARecycledCardShowsExactlyWhatAFreshOneShows)
{
    json held = bookingJson("CANDIDATE_HELD");
    held["provider_name"] = "小周";
    held["allowed_actions"] = {"accept", "messages"};
    held["children"] = 2;
    json claimable = bookingJson("MATCHING", "");
    claimable["allowed_actions"] = {"claim"};
    claimable["service_type"] = "city_walk";
    claimable["product_title"] = "外滩城市漫步";
    json serving = bookingJson("IN_SERVICE", "provider");
    serving["provider_name"] = "小李";
    serving["allowed_actions"] = {"messages"};
    serving["paid_minor"] = 1200;
    json done = bookingJson("COMPLETED");
    // Another id than the shared 88, so a card that kept its earlier destination is caught when it
    // is clicked after the change.
    done["id"] = "89";
    done["product_title"] = "博物馆讲解陪同";
    const json bookings[] = {held, claimable, serving, done};

    // All 16 ordered pairs are tried, each booking to itself included. Direction matters: going
    // from held to done must remove the person and the message button, and the way back must bring
    // them in.
    for (const json &from : bookings) {
        for (const json &to : bookings) {
            const QString step = QString::fromStdString(from["status"].get<std::string>() + " -> " +
                                                        to["status"].get<std::string>());
            QString opened;
            CompanionBookingCard recycled(booking(from), true,
                                          [&](const QString &where) { opened = where; });
            recycled.resize(720, 300);
            // The card is already on screen with the first booking when it receives the second, so
            // the change is tested on live widgets. Both cards have the same size, so their
            // layouts can be compared.
            recycled.show();
            recycled.setBooking(booking(to));
            CompanionBookingCard fresh(booking(to), true, [](const QString &) {});
            fresh.resize(720, 300);
            fresh.show();

            EXPECT_EQ(shownFacts(recycled), shownFacts(fresh)) << step.toStdString();
            EXPECT_TRUE(recycled.booking() == booking(to)) << step.toStdString();
            // The accessors give null for a part that is not there. The two cards own different
            // widgets, so only presence is compared, not the pointers.
            EXPECT_EQ(recycled.providerLabel() == nullptr, fresh.providerLabel() == nullptr)
                << step.toStdString();
            EXPECT_EQ(recycled.messageButton() == nullptr, fresh.messageButton() == nullptr)
                << step.toStdString();
            recycled.openButton()->click();
            EXPECT_EQ(opened, companionCardDestination(booking(to))) << step.toStdString();
        }
    }
}

} // namespace
} // namespace orvat
