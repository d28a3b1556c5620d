/*
 * Runs one table of interactive widgets through the same checks, to show that an accessibility
 * action has the same effect as a real click. Each entry makes its widget and reports its owner's
 * view as a string; place() discards the previous widget and overlays and builds a fresh one. The
 * test records the string after a click, then performs the offered actions, except setting the
 * focus, on new widgets and compares. Role, name, state, renaming and the disabled widget are
 * checked from the same entries. Time is virtual and moves through advance().
 */
#include "app/components/auth/auth_agreement.h"
#include "app/components/auth/auth_primary_button.h"
#include "app/components/auth/auth_text_link.h"
#include "app/components/auth/password_visibility_button.h"
#include "app/components/auth/sms_code_button.h"
#include "app/components/common/bars/orvat_app_bar_text_action.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/image/orvat_image_retry_box.h"
#include "app/components/common/image_viewer/image_viewer_buttons.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_choice_sheet.h"
#include "app/components/common/overlay/orvat_dialog.h"
#include "app/components/common/overlay/orvat_popup_menu_button.h"
#include "app/components/common/pickers/orvat_picker_parts.h"
#include "app/components/common/tabs/orvat_sliding_tab_strip.h"
#include "app/components/interests/interest_chip.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/mine/mine_setting_switch_row.h"
#include "framework/routing/overlay_layer.h"
#include "tests/app/components/common/overlay/overlay_test_window.h"
#include "tests/support/task_probe.h"

#include <QAccessible>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;

namespace orvat {
namespace {

// One of the kit's interactive widgets, made for one run: the widget a user
// clicks and assistive technology acts on, and what its owner has seen so far
// (the signals it got, the value it decided).
struct Made
{
    // Not owned here: the widget belongs to the holder or to an overlay, so the pointer is good
    // until the next place(), or until an action closes what holds it.
    QWidget *target = nullptr;
    // Gives the owner's view as text, so that counts, flags and chosen values compare alike.
    // Several of these functions read the widget through a raw pointer and must not be called once
    // the next place() has deleted it.
    std::function<QString()> outcome;
};

// What a case may use of the window it is made in.
struct Stage
{
    VirtualClock &clock;
    QWidget &window;
    // Wraps the fixture's own advance(), so that the table's lambdas, which are not members of the
    // fixture, can let an overlay open before they look for a widget in it.
    std::function<void(std::chrono::milliseconds)> advance;
};

using Make = std::function<Made(QWidget *parent, Stage &stage)>;

struct Case
{
    // Put into the failure trace, as all cases run inside one test and a failure would otherwise
    // not tell which widget it is about.
    const char *what;
    Make make;
    QAccessible::Role role;
    QString name;
    // Expected both as the checkable state and as the presence of the toggle action; a checkable
    // widget must also report itself checked after an action.
    bool checkable = false;
    // Changes the shown text; empty: not renamed.
    std::function<void(QWidget *)> rename = {};
    QString renamed = {};
    // False: its action closes what holds it (a sheet's row, a dialog's action).
    bool stays = true;
};

// Counts clicks, the way a page connected to clicked() sees them.
Made counted(QAbstractButton *button)
{
    // The count is shared because it outlives this function: the connection raises it and the
    // returned outcome reads it. One click turns "clicked 0" into "clicked 1", and an action that
    // fires twice would show as "clicked 2".
    auto clicks = std::make_shared<int>(0);
    QObject::connect(button, &QAbstractButton::clicked, button, [clicks] { ++*clicks; });
    return {button, [clicks] { return QStringLiteral("clicked %1").arg(*clicks); }};
}

class KitAccessibilityTest : public test::OverlayTestWindow
{
protected:
    // Makes the case's widget anew at the page's top left, shown.
    Made place(const Case &c)
    {
        // Deletes the previous case's widget with all its children; on the first call the pointer
        // is null, which delete accepts.
        delete m_holder;
        for (OverlayEntry *entry : layer->entries())
            entry->dismiss();
        // Closing overlays take time to go. Cases find their rows by object name in the whole
        // window, so a leftover sheet or menu could supply a row of the previous run.
        finishTransitions();
        m_holder = new QWidget(page);
        m_holder->setGeometry(16, 16, 358, 120);
        // The stage lives just for this call. A maker may use it while building, but its outcome
        // must not keep a reference to it; the clock and window it refers to belong to the fixture
        // and last longer.
        Stage stage{clock, window, [this](std::chrono::milliseconds by) { advance(by); }};
        Made made = c.make(m_holder, stage);
        // Only a direct child of the holder is sized and moved. A tab inside its strip or a row
        // inside a sheet keeps the place its own container gave it.
        if (made.target->parentWidget() == m_holder) {
            made.target->adjustSize();
            made.target->move(0, 0);
        }
        // A child added to a page that is already visible stays hidden until it is shown, and a
        // hidden widget could not be clicked or report itself visible.
        m_holder->show();
        advance(300ms); // sheets and menus slide in
        return made;
    }

    // Null both when the widget has no accessible interface and when that interface offers no
    // actions, so the test asserts the result before it relies on it.
    QAccessibleActionInterface *actions(QWidget *widget)
    {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible ? accessible->actionInterface() : nullptr;
    }

private:
    // Owned by the page as its parent; kept here so that place() can delete it early, before the
    // next widget is made.
    QWidget *m_holder = nullptr;
};

// The makers are just stored when this table is initialised and create widgets when place() calls
// them, so no widget is built before the application object exists. An entry's rename gets the
// target made by the same entry, which is what makes its static_cast valid.
const Case cases[] = {
    {"icon button",
     [](QWidget *parent, Stage &) {
         return counted(new OrvatIconButton(OrvatGlyph::Back, QStringLiteral("返回"), parent));
     },
     QAccessible::Button, QStringLiteral("返回"), false,
     [](QWidget *w) { static_cast<OrvatIconButton *>(w)->setTooltipText(QStringLiteral("关闭")); },
     QStringLiteral("关闭")},
    {"app bar text action",
     [](QWidget *parent, Stage &) {
         return counted(new OrvatAppBarTextAction(QStringLiteral("保存"), parent));
     },
     QAccessible::Button, QStringLiteral("保存")},
    {"image retry box",
     [](QWidget *parent, Stage &) {
         auto *box = new OrvatImageRetryBox(parent);
         box->resize(80, 80);
         return counted(box);
     },
     QAccessible::Button, QStringLiteral("图片加载失败，点击重试")},
    {"image viewer icon button",
     [](QWidget *parent, Stage &) {
         return counted(
             new ImageViewerIconButton(OrvatStatusGlyph::Cross, QStringLiteral("关闭"), parent));
     },
     QAccessible::Button, QStringLiteral("关闭")},
    {"image viewer text button",
     [](QWidget *parent, Stage &) {
         return counted(new ImageViewerTextButton(QStringLiteral("保存"),
                                                  ImageViewerTextButton::Frame::Outline, parent));
     },
     QAccessible::Button, QStringLiteral("保存"), false,
     [](QWidget *w) { static_cast<QAbstractButton *>(w)->setText(QStringLiteral("重试")); },
     QStringLiteral("重试")},
    {"picker arrow",
     [](QWidget *parent, Stage &) {
         return counted(new OrvatPickerGlyphButton(OrvatStatusGlyph::ChevronLeft,
                                                   QStringLiteral("上个月"), parent));
     },
     QAccessible::Button, QStringLiteral("上个月")},
    {"popup menu button: opens its menu",
     [](QWidget *parent, Stage &) {
         // The outcome is whether the menu is open, not a count of clicks. The button itself
         // remains after the action, so the entry keeps the default for stays.
         auto *button = new OrvatPopupMenuButton(
             {{1, QStringLiteral("举报")}, {2, QStringLiteral("屏蔽")}}, parent);
         return Made{button,
                     [button] { return QStringLiteral("open %1").arg(button->isMenuOpen()); }};
     },
     QAccessible::ButtonMenu, QStringLiteral("显示菜单"), false,
     [](QWidget *w) {
         static_cast<OrvatPopupMenuButton *>(w)->setTooltipText(QStringLiteral("更多操作"));
     },
     QStringLiteral("更多操作")},
    {"tab of a sliding strip: asks for its page, the owner selects it",
     [](QWidget *parent, Stage &window) {
         auto *strip = new OrvatSlidingTabStrip(parent);
         // The strip runs on the test's clock, so advance() also moves its animation.
         strip->setClock(&window.clock);
         strip->setLabels({QStringLiteral("推荐"), QStringLiteral("关注")});
         strip->setSelectedIndex(0);
         strip->resize(300, 48);
         // The strip reports the wanted tab and the connection, in the role of the owner, selects
         // it. Without it the outcome would stay at "selected 0".
         QObject::connect(strip, &OrvatSlidingTabStrip::tabSelected, strip,
                          &OrvatSlidingTabStrip::setSelectedIndex);
         // Tabs are numbered from 0, so this is the second one. It has to be a tab that is not
         // selected yet, or a click on it would change nothing.
         auto *tab = strip->findChild<QWidget *>(QStringLiteral("orvat_sliding_tab_1"));
         return Made{tab,
                     [strip] { return QStringLiteral("selected %1").arg(strip->selectedIndex()); }};
     },
     QAccessible::PageTab, QStringLiteral("关注")},
    {"choice sheet row: chooses its option",
     [](QWidget *parent, Stage &window) {
         // The probe holds the pending task of the sheet, and the outcome shares it, so the answer
         // can still be read after the sheet and its row are gone. Option 1 is the current choice,
         // which leaves the tested row unchecked at the start.
         auto probe =
             std::make_shared<test::TaskProbe<std::optional<int>>>(showOrvatChoiceSheet<int>(
                 parent, QStringLiteral("排序"),
                 {{1, QStringLiteral("最新")}, {2, QStringLiteral("最热")}}, 1));
         window.advance(300ms);
         // The number in the name is the row's position, not its value: row 1 is the second
         // option, whose value is 2, so the outcome goes from "open" to "chose 2".
         auto *row = window.window.findChild<QWidget *>(QStringLiteral("orvat-choice-1"));
         return Made{row, [probe] {
                         if (!probe->done())
                             return QStringLiteral("open");
                         const std::optional<int> chosen = probe->value();
                         // A sheet closed without a choice would read "chose -1", which differs
                         // from both options.
                         return QStringLiteral("chose %1").arg(chosen.value_or(-1));
                     }};
     },
     QAccessible::CheckBox,
     QStringLiteral("最热"),
     true,
     {},
     {},
     false},
    {"popup menu entry: chooses its item",
     [](QWidget *parent, Stage &window) {
         auto probe = std::make_shared<test::TaskProbe<std::optional<QVariant>>>(showOrvatPopupMenu(
             parent, {{1, QStringLiteral("举报")}, {2, QStringLiteral("屏蔽")}}));
         window.advance(300ms);
         // As with the sheet, entry 1 is the second item and carries the value 2. The entry is
         // looked up after the menu has had time to open.
         auto *entry = window.window.findChild<QWidget *>(QStringLiteral("orvat-menu-entry-1"));
         return Made{entry, [probe] {
                         if (!probe->done())
                             return QStringLiteral("open");
                         const std::optional<QVariant> chosen = probe->value();
                         return QStringLiteral("chose %1").arg(chosen ? chosen->toInt() : -1);
                     }};
     },
     QAccessible::Button,
     QStringLiteral("屏蔽"),
     false,
     {},
     {},
     false},
    {"dialog action (a stock push button)",
     [](QWidget *parent, Stage &window) {
         auto *dialog = new OrvatAlertDialog(QStringLiteral("删除草稿"), QString());
         // The value 7 given here is what the dialog's task must deliver: "open" becomes "closed
         // with 7".
         QPushButton *action = dialog->addAction(QStringLiteral("删除"), 7);
         auto probe = std::make_shared<test::TaskProbe<std::any>>(showOrvatDialog(parent, dialog));
         window.advance(300ms);
         return Made{action, [probe] {
                         if (!probe->done())
                             return QStringLiteral("open");
                         // The result is kept in a local because the pointer from any_cast points
                         // into it. This form of any_cast gives null for an empty or differently
                         // typed value instead of throwing, and that case reads as -1.
                         const std::any value = probe->value();
                         const int *chosen = std::any_cast<int>(&value);
                         return QStringLiteral("closed with %1").arg(chosen ? *chosen : -1);
                     }};
     },
     QAccessible::Button,
     QStringLiteral("删除"),
     false,
     {},
     {},
     false},
    {"code button (a stock push button)",
     [](QWidget *parent, Stage &window) {
         // The shared_ptr is built from an empty one plus the clock's address, so it points to the
         // fixture's clock without owning it and will not delete it. The clock stands still during
         // the rename step, so the countdown started there still reads "60s" when the name is
         // checked.
         auto *button = new SmsCodeButton(
             std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &window.clock), parent);
         return counted(button);
     },
     QAccessible::Button, QStringLiteral("获取验证码"), false,
     [](QWidget *w) { static_cast<SmsCodeButton *>(w)->startCountdown(); }, QStringLiteral("60s")},
    {"agreement toggle: asks, the page decides",
     [](QWidget *parent, Stage &) {
         auto *agreement = new AuthAgreement(Qt::gray, Qt::darkGray, parent);
         QObject::connect(agreement, &AuthAgreement::changeRequested, agreement,
                          &AuthAgreement::setValue);
         // The target is the toggle inside the agreement, while the value is read from the
         // agreement as a whole.
         return Made{agreement->toggle(),
                     [agreement] { return QStringLiteral("value %1").arg(agreement->value()); }};
     },
     QAccessible::CheckBox, QStringLiteral("同意用户协议和隐私协议"), true},
    {"settings row",
     [](QWidget *parent, Stage &) {
         auto taps = std::make_shared<int>(0);
         MineSettingRowOptions options;
         // The value text is not part of the expected accessible name, which is the title alone.
         options.value = QStringLiteral("未设置");
         options.onTap = [taps] { ++*taps; };
         auto *row = new MineSettingRow(QStringLiteral("好友备注"), options, parent);
         row->resize(300, 44);
         return Made{row, [taps] { return QStringLiteral("tapped %1").arg(*taps); }};
     },
     QAccessible::Button, QStringLiteral("好友备注"), false,
     [](QWidget *w) { static_cast<MineSettingRow *>(w)->setTitle(QStringLiteral("备注")); },
     QStringLiteral("备注")},
    {"settings switch row: asks, the owner decides",
     [](QWidget *parent, Stage &) {
         auto *row = new MineSettingSwitchRow(QStringLiteral("消息免打扰"), false, {}, parent);
         // The row passes on the wanted value and this callback, as the owner, accepts it. A row
         // without it would ask and keep its old value.
         row->setOnChanged([row](bool next) { row->setValue(next); });
         row->resize(300, 44);
         return Made{row, [row] { return QStringLiteral("value %1").arg(row->value()); }};
     },
     QAccessible::CheckBox, QStringLiteral("消息免打扰"), true},
    {"interest tag: asks, the owner decides",
     [](QWidget *parent, Stage &) {
         auto *chip = new InterestChip(QStringLiteral("7"), QStringLiteral("摄影"),
                                       InterestChip::Look::Standard, parent);
         // Requests are listed as well as the resulting selection. One action must leave "7" in
         // the list; a widget that asks twice would give "7,7" even if its final selection looked
         // right.
         auto picked = std::make_shared<QStringList>();
         QObject::connect(chip, &InterestChip::toggleRequested, chip,
                          [chip, picked](const QString &id, bool select) {
                              *picked << id;
                              chip->setSelected(select);
                          });
         return Made{chip, [chip, picked] {
                         return QStringLiteral("asked %1, selected %2")
                             .arg(picked->join(QLatin1Char(',')))
                             .arg(chip->isSelected());
                     }};
     },
     QAccessible::CheckBox, QStringLiteral("摄影"), true},
    {"primary button",
     [](QWidget *parent, Stage &) {
         auto *button = new AuthPrimaryButton(QStringLiteral("登录"), parent);
         button->resize(300, AuthPrimaryButton::buttonHeight);
         auto activations = std::make_shared<int>(0);
         // This button is counted by its activated signal rather than by clicked, so counted()
         // does not fit here.
         QObject::connect(button, &AuthPrimaryButton::activated, button,
                          [activations] { ++*activations; });
         return Made{button,
                     [activations] { return QStringLiteral("activated %1").arg(*activations); }};
     },
     QAccessible::Button, QStringLiteral("登录")},
    {"two-part text link",
     [](QWidget *parent, Stage &) {
         // Both parts of the link are expected as one name, with the space between them kept.
         return counted(
             new AuthTextLink(QStringLiteral("还没有账号？ "), QStringLiteral("注册"), parent));
     },
     QAccessible::Button, QStringLiteral("还没有账号？ 注册")},
    {"password eye: asks for the other state",
     [](QWidget *parent, Stage &) {
         // The eye is expected to be a plain button and not a checkable one, although it switches
         // between two states, so it must not offer the toggle action.
         auto *eye = new PasswordVisibilityButton(QStringLiteral("eye"), parent);
         QObject::connect(eye, &PasswordVisibilityButton::toggleRequested, eye,
                          &PasswordVisibilityButton::setShown);
         return Made{eye, [eye] { return QStringLiteral("shown %1").arg(eye->isShown()); }};
     },
     QAccessible::Button,
     QStringLiteral("显示密码"),
     false,
     {},
     {}},
};

TEST_F(KitAccessibilityTest, EveryActionDoesWhatAClickDoesAndSaysWhatTheWidgetShows)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // What a click changes.
        Made clicked = place(c);
        ASSERT_TRUE(clicked.target);
        // Read before the click, while the widget is still untouched, to have something to compare
        // with.
        const QString before = clicked.outcome();
        clickAt(centreOf(clicked.target));
        advance(300ms);
        const QString afterClick = clicked.outcome();
        // The string after the click is the yardstick for all actions below. If it equalled the
        // one before, an action that does nothing would pass, so the test stops here.
        ASSERT_NE(afterClick, before) << "a click changes something the owner sees";

        // What assistive technology is told.
        Made made = place(c);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(made.target);
        ASSERT_TRUE(accessible);
        EXPECT_EQ(accessible->role(), c.role);
        EXPECT_EQ(accessible->text(QAccessible::Name), c.name);
        const QAccessible::State state = accessible->state();
        EXPECT_EQ(bool(state.checkable), c.checkable);
        // Each checkable case must start unchecked, so that the later check for a tick proves the
        // action did something.
        EXPECT_FALSE(state.checked);
        EXPECT_TRUE(state.focusable);
        EXPECT_FALSE(state.disabled);
        EXPECT_FALSE(state.invisible);
        ASSERT_TRUE(actions(made.target));
        // The names are copied into a list of their own because the loop below replaces the widget
        // they came from on each round.
        const QStringList names = actions(made.target)->actionNames();
        EXPECT_TRUE(names.contains(QAccessibleActionInterface::pressAction()));
        // Works in both directions: a checkable widget must offer the toggle action, and a plain
        // button must not.
        EXPECT_EQ(names.contains(QAccessibleActionInterface::toggleAction()), c.checkable);

        // Each action changes just what the click changed.
        for (const QString &action : names) {
            // Setting the focus is not meant to do what a click does, so it is left out of the
            // comparison.
            if (action == QAccessibleActionInterface::setFocusAction())
                continue;
            SCOPED_TRACE(action.toStdString());
            Made acted = place(c);
            // Becomes null if the action destroys the widget, as may happen when a sheet or dialog
            // closes, so that the state below is not asked of a deleted widget.
            const QPointer<QWidget> target = acted.target;
            actions(acted.target)->doAction(action);
            advance(300ms);
            // The whole string has to match, so an action that fires twice fails as well as one
            // that does nothing.
            EXPECT_EQ(acted.outcome(), afterClick);
            if (!c.stays || !target)
                continue;
            const QAccessible::State now = QAccessible::queryAccessibleInterface(target)->state();
            if (c.checkable) {
                EXPECT_TRUE(now.checked) << "the tick shows the owner's value";
            }
            if (c.role == QAccessible::PageTab) {
                EXPECT_TRUE(now.selected) << "the tab shows the owner's choice";
            }
        }

        // The name follows the shown text.
        if (c.rename) {
            // A fresh widget is used, so the new name does not depend on what the actions above
            // left behind.
            Made renamed = place(c);
            c.rename(renamed.target);
            EXPECT_EQ(
                QAccessible::queryAccessibleInterface(renamed.target)->text(QAccessible::Name),
                c.renamed);
        }

        // Disabled, it offers nothing and an action changes nothing.
        Made disabled = place(c);
        const QString untouched = disabled.outcome();
        disabled.target->setEnabled(false);
        QAccessibleInterface *off = QAccessible::queryAccessibleInterface(disabled.target);
        EXPECT_TRUE(off->state().disabled);
        EXPECT_FALSE(actions(disabled.target)
                         ->actionNames()
                         .contains(QAccessibleActionInterface::pressAction()));
        // Both actions are sent although they are not offered, since a caller may send them
        // anyway. The time that passes afterwards would let a wrongly started close or change show
        // up in the outcome.
        actions(disabled.target)->doAction(QAccessibleActionInterface::pressAction());
        actions(disabled.target)->doAction(QAccessibleActionInterface::toggleAction());
        advance(300ms);
        EXPECT_EQ(disabled.outcome(), untouched);
    }
}

} // namespace
} // namespace orvat
