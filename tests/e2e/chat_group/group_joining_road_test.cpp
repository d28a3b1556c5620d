// The groups tab as the complete account finds it: it joins an open group it
// is recommended, waits for the group's chat to be usable and enters it; then,
// as the owner of an approval group, it approves an applicant, mutes one
// member, promotes another and removes a third from the group's management
// panel.

#include "tests/e2e/im/chat_screen.h"
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

namespace orvat::e2e {
namespace {

class GroupJoiningRoad : public ImRoadTest
{
protected:
    ChatScreen screen() const { return ChatScreen(window.get()); }

    void openInnerTab(const QString &label)
    {
        QWidget *tab = driver->waitFor([&] { return driver->buttonWithText(label); });
        ASSERT_NE(tab, nullptr) << label.toStdString();
        driver->click(tab);
    }

    // The visible group list of the inner tab `mode` ("joined", "managed", "recommended").
    QAbstractItemView *groupList(const QString &mode) const
    {
        // The body itself is covered by its own list, so it is found as merely visible.
        for (QWidget *body :
             window->findChildren<QWidget *>(QStringLiteral("chat-group-collection-") + mode)) {
            if (!body->isVisible())
                continue;
            for (QAbstractItemView *list : body->findChildren<QAbstractItemView *>()) {
                if (list->isVisible())
                    return list;
            }
        }
        return nullptr;
    }

    // What the group lists hold, for a failure's message.
    QString listed() const
    {
        QStringList found;
        for (QWidget *body : window->findChildren<QWidget *>()) {
            if (!body->objectName().startsWith(QStringLiteral("chat-group-collection-")))
                continue;
            found << body->objectName() + (body->isVisible() ? "(shown)" : "(hidden)");
            for (QAbstractItemView *list : body->findChildren<QAbstractItemView *>()) {
                for (int row = 0; list->model() && row < list->model()->rowCount(); ++row)
                    found << list->model()->index(row, 0).data(Qt::AccessibleTextRole).toString();
            }
        }
        return found.join(QLatin1Char('|'));
    }

    QModelIndex groupRow(const QString &mode, const QString &name) const
    {
        QAbstractItemView *list = groupList(mode);
        if (!list || !list->model())
            return {};
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            if (index.data(Qt::AccessibleTextRole).toString().startsWith(name))
                return index;
        }
        return {};
    }

    // Opens the group's detail from its row (clicked left of the join button).
    void openGroup(const QString &mode, const QString &name)
    {
        ASSERT_TRUE(driver->waitUntil([&] { return groupRow(mode, name).isValid(); }))
            << "the " << mode.toStdString() << " tab lists " << name.toStdString() << ": "
            << listed().toStdString();
        QAbstractItemView *list = groupList(mode);
        const QModelIndex row = groupRow(mode, name);
        list->scrollTo(row);
        const QRect rect = list->visualRect(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(rect.left() + 80, rect.center().y()));
        ASSERT_NE(driver->waitFor([&] { return driver->named("chat_group_detail_name"); }), nullptr)
            << "the row opens the group's detail";
    }

    // The panel's tile that names `name`, and the part of it named `prefix`.
    QWidget *tileNaming(const QString &tilePrefix, const QString &name) const
    {
        QWidget *panel = this->panel();
        if (!panel)
            return nullptr;
        for (QWidget *tile : panel->findChildren<QWidget *>()) {
            if (!tile->objectName().startsWith(tilePrefix) || !tile->isVisible())
                continue;
            for (const QLabel *label : tile->findChildren<QLabel *>()) {
                if (label->text() == name)
                    return tile;
            }
        }
        return nullptr;
    }

    // The management panel, also while it is scrolled out of sight.
    QWidget *panel() const
    {
        for (QWidget *panel :
             window->findChildren<QWidget *>(QStringLiteral("chat_group_management_panel"))) {
            if (panel->isVisible())
                return panel;
        }
        return nullptr;
    }

    // Scrolls the page so that `widget` can be clicked.
    static void bringIntoView(QWidget *widget)
    {
        for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
                scroll->ensureWidgetVisible(widget, 0, 60);
                return;
            }
        }
    }

    QString panelTexts() const
    {
        QWidget *panel = this->panel();
        return panel ? tileTexts(panel) : QStringLiteral("no panel");
    }

    // Picks `entry` in the menu of the member row naming `name`.
    void memberAction(const QString &name, const QString &entry)
    {
        QWidget *tile =
            driver->waitFor([&] { return tileNaming(QStringLiteral("chat_group_member_"), name); });
        ASSERT_NE(tile, nullptr) << name.toStdString() << ": " << panelTexts().toStdString();
        QWidget *actions = nullptr;
        for (QWidget *child : tile->findChildren<QWidget *>()) {
            if (child->objectName().startsWith(QStringLiteral("chat_group_member_actions_")))
                actions = child;
        }
        ASSERT_NE(actions, nullptr) << "the owner may act on " << name.toStdString();
        bringIntoView(actions);
        driver->click(actions);
        QWidget *pick = driver->waitFor([&] { return WindowDriver::buttonAnywhere(entry); });
        ASSERT_NE(pick, nullptr) << "the member's menu offers " << entry.toStdString();
        driver->click(pick);
    }

    bool memberSays(const QString &name, const QString &text) const
    {
        QWidget *shown = tileNaming(QStringLiteral("chat_group_member_"), name);
        return shown && tileTexts(shown).contains(text);
    }

    QString tileTexts(const QWidget *tile) const
    {
        QStringList texts;
        for (const QLabel *label : tile->findChildren<QLabel *>())
            texts << label->text();
        return texts.join(QLatin1Char('|'));
    }
};

TEST_F(GroupJoiningRoad, ARecommendedOpenGroupIsJoinedAndEnteredOnceItsChatIsReady)
{
    ASSERT_NE(reachOnTab(2, [&] { return driver->named("groups-page"); }), nullptr)
        << standin->output().toStdString();
    ASSERT_NO_FATAL_FAILURE(openInnerTab(QStringLiteral("推荐")));
    const QString group = QStringLiteral("群聊(3人)");
    ASSERT_NO_FATAL_FAILURE(openGroup(QStringLiteral("recommended"), group));
    driver->snapshot(QStringLiteral("group_joining_detail"));

    QWidget *join = driver->waitFor([&] { return driver->named("chat_group_join"); });
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(qobject_cast<QAbstractButton *>(join)->text(), QStringLiteral("加入社群"));
    driver->click(join);

    // The service makes the viewer an IM member a few seconds after the join;
    // until then the page offers to check again, and a check that finds the
    // chat usable opens it.
    const auto chatOpen = [&] { return screen().timeline() != nullptr; };
    for (int attempt = 0; attempt < 6 && !chatOpen(); ++attempt) {
        QWidget *next = driver->waitFor(
            [&] {
                QWidget *enter = driver->named("chat_group_enter_chat");
                return enter ? enter : driver->named("chat_group_check_chat");
            },
            10000);
        if (next)
            driver->click(next);
        driver->waitUntil(chatOpen, 4000);
    }
    driver->snapshot(QStringLiteral("group_joining_ready"));
    ASSERT_TRUE(chatOpen()) << "the joined group's chat opens once it is usable";
    auto *title = qobject_cast<QLabel *>(driver->named(QStringLiteral("orvat_app_bar_title")));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->text().startsWith(QStringLiteral("群聊"))) << title->text().toStdString();
    driver->snapshot(QStringLiteral("group_joining_chat"));
}

TEST_F(GroupJoiningRoad, TheOwnerApprovesMutesPromotesAndRemovesFromThePanel)
{
    ASSERT_NE(reachOnTab(2, [&] { return driver->named("groups-page"); }), nullptr)
        << standin->output().toStdString();
    ASSERT_NO_FATAL_FAILURE(openInnerTab(QStringLiteral("我管理")));
    ASSERT_NO_FATAL_FAILURE(openGroup(QStringLiteral("managed"), QStringLiteral("周末徒步小分队")));

    const QString applicant = QStringLiteral("阿青");
    QWidget *application = driver->waitFor(
        [&] { return tileNaming(QStringLiteral("chat_group_application_"), applicant); });
    ASSERT_NE(application, nullptr) << "the panel lists the pending application";
    QAbstractButton *approve = nullptr;
    for (QAbstractButton *button : application->findChildren<QAbstractButton *>()) {
        if (button->objectName().startsWith(QStringLiteral("chat_group_application_approve_")))
            approve = button;
    }
    ASSERT_NE(approve, nullptr);
    bringIntoView(approve);
    driver->snapshot(QStringLiteral("group_joining_panel"));
    driver->click(approve);
    EXPECT_NE(driver->waitFor(
                  [&] { return tileNaming(QStringLiteral("chat_group_member_"), applicant); }),
              nullptr)
        << "the approved applicant is listed among the members: " << panelTexts().toStdString();

    const QString member = QStringLiteral("山野来信");
    ASSERT_NO_FATAL_FAILURE(memberAction(member, QStringLiteral("禁言 24 小时")));
    EXPECT_TRUE(driver->waitUntil([&] { return memberSays(member, QStringLiteral("禁言中")); }))
        << "the member's row says the mute";

    const QString momo = QStringLiteral("Momo");
    ASSERT_NO_FATAL_FAILURE(memberAction(momo, QStringLiteral("设为群管")));
    EXPECT_TRUE(driver->waitUntil([&] { return memberSays(momo, QStringLiteral("群管")); }))
        << "the promoted member's row says so: " << panelTexts().toStdString();

    ASSERT_NO_FATAL_FAILURE(memberAction(applicant, QStringLiteral("移出社群")));
    QWidget *confirm =
        driver->waitFor([] { return WindowDriver::buttonAnywhere(QStringLiteral("移出")); });
    ASSERT_NE(confirm, nullptr) << "a removal asks first";
    driver->click(confirm);
    // The list is drawn again without the removed member (not merely between
    // two drawings).
    EXPECT_TRUE(driver->waitUntil([&] {
        return memberSays(momo, QStringLiteral("群管")) &&
               !tileNaming(QStringLiteral("chat_group_member_"), applicant);
    })) << "the removed member leaves the list: "
        << panelTexts().toStdString();
    driver->snapshot(QStringLiteral("group_joining_panel_done"));
}

} // namespace
} // namespace orvat::e2e
