/*
 * Shows the settings of a private chat and keeps them in step with a C2cChatSettingsState that the
 * page owns. The constructor builds the widgets once, refresh() copies the state into them after
 * every change, and taps either call the state or start a coroutine through spawn(). Those
 * coroutines hold the page by QPointer and test it again after waiting, because the page can be
 * closed while a sheet, a dialog or another route is open. When the relationship is ended from
 * here, the page closes itself with true as its result.
 */
#include "c2c_chat_settings_page.h"

#include "app/components/common/detail/painted_icon.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/paged_list/orvat_list_status.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/friend/friend_avatar.h"
#include "app/components/friend/friend_relationship_confirm.h"
#include "app/components/mine/mine_card_divider.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/mine/mine_inline_notice.h"
#include "app/components/mine/mine_section_card.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/mine/mine_setting_switch_row.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/widgets/accessible_button.h"
#include "app/pages/messages/recent_message_search_launch.h"
#include "clear_chat_history_dialog.h"
#include "conversation_remark_sheet.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace orvat {

namespace {

constexpr int kAvatar = 64;

// The friend's card: the avatar with the shown name under it.
class ProfileCard : public QAbstractButton
{
public:
    explicit ProfileCard(QWidget *parent)
        : QAbstractButton(parent)
        , m_avatar(new FriendAvatar(kAvatar, this))
        , m_name(new OrvatLabel(this))
    {
        installAccessibleButtons();
        setObjectName(QStringLiteral("c2c_chat_settings_profile"));
        m_avatar->setObjectName(QStringLiteral("c2c_chat_settings_profile_avatar"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 20, 16, 16);
        column->setSpacing(10);
        column->addWidget(m_avatar, 0, Qt::AlignHCenter);
        m_name->setObjectName(QStringLiteral("c2c_chat_settings_name"));
        m_name->setAlignment(Qt::AlignCenter);
        m_name->setFont(OrvatTextStyles::titleMedium.font());
        // Takes the label out of mouse hit testing, so a press on the name lands on the card
        // itself.
        m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(m_name);
    }
    void setFriend(const QString &avatarUrl, const QString &name)
    {
        m_avatar->set(avatarUrl, name);
        m_name->setText(name);
        // paintEvent() does not draw the button's text; the visible name is the label's. Both are
        // set here so that they agree.
        setText(name);
        setAccessibleName(QStringLiteral("查看") + name + QStringLiteral("的个人主页"));
    }
    QLabel *nameLabel() const { return m_name; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(OrvatColors::outline, 1));
        painter.setBrush(isDown()
                             ? OrvatColors::lerp(OrvatColors::surface, OrvatColors::outline, 0.5)
                             : OrvatColors::surface);
        // A pen one pixel wide is centred on its path, so moving the path in by half a pixel keeps
        // the whole outline inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    FriendAvatar *m_avatar;
    QLabel *m_name;
};

// A pending synchronisation under the switches: the kit's notice, tapped to
// try again.
class SyncRetryNotice : public QPushButton
{
public:
    // The text goes to the button as well as to the notice. The button never paints it, but keeps
    // it as the text it reports, for example to a screen reader.
    SyncRetryNotice(const QString &text, const QString &name, QWidget *parent)
        : QPushButton(text, parent)
        , m_notice(new MineInlineNotice(text, pendingIcon(), OrvatColors::error, this))
    {
        setObjectName(name);
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // The notice fills the whole button, so it has to let the mouse through for the button to
        // be pressed at all.
        m_notice->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(m_notice);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // Both hints come from the notice, because the size QPushButton works out for its own text
    // does not fit the face that is shown.
    QSize sizeHint() const override { return m_notice->sizeHint(); }
    QSize minimumSizeHint() const override { return m_notice->minimumSizeHint(); }

protected:
    // The notice draws the face; the button adds only its press and focus.
    void paintEvent(QPaintEvent *) override
    {
        if (!isDown() && !hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(OrvatColors::withOpacity(OrvatColors::error, 0.08));
            painter.drawRoundedRect(box, 12, 12);
        }
        if (hasFocus()) {
            painter.setPen(QPen(OrvatColors::brand, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box, 12, 12);
        }
    }

private:
    static QIcon pendingIcon()
    {
        // A circled exclamation mark in the notice's colour.
        return paintedIcon(
            [](QPainter &painter, const QRectF &box, const QColor &color) {
                painter.setRenderHint(QPainter::Antialiasing);
                // The icon is laid out on a grid 18 units wide. In a box 36 pixels wide a unit is
                // 2 pixels, so the circle is inset by 4 and its stroke is 3.2 wide, and the
                // proportions hold at other sizes.
                const qreal unit = box.width() / 18.0;
                painter.setPen(QPen(color, 1.6 * unit));
                painter.setBrush(Qt::NoBrush);
                painter.drawEllipse(box.adjusted(2 * unit, 2 * unit, -2 * unit, -2 * unit));
                painter.setPen(QPen(color, 1.8 * unit, Qt::SolidLine, Qt::RoundCap));
                const qreal x = box.center().x();
                painter.drawLine(QPointF(x, box.top() + 6 * unit),
                                 QPointF(x, box.top() + 10 * unit));
                // A point drawn with a round cap is a dot as wide as the pen, here 1.8 units,
                // which makes the foot of the exclamation mark.
                painter.drawPoint(QPointF(x, box.top() + 12.6 * unit));
            },
            OrvatColors::error);
    }

    MineInlineNotice *m_notice;
};

MineSectionCardStyle flatCard()
{
    MineSectionCardStyle style;
    style.padding = {};
    return style;
}

// Puts a divider before each row except the first: three rows become five children, and a single
// row gets no line.
MineSectionCard *section(QWidget *parent, const QList<QWidget *> &rows)
{
    QList<QWidget *> children;
    for (QWidget *row : rows) {
        if (!children.isEmpty())
            children.append(new MineCardDivider);
        children.append(row);
    }
    return new MineSectionCard(children, flatCard(), parent);
}

// "删除好友": the kit's outlined button with its label in red, greyed with
// the rest while the page is busy. Painted here: a style sheet of its own
// would replace the kit's look in the states it names.
class RemoveFriendButton : public QPushButton
{
public:
    explicit RemoveFriendButton(QWidget *parent)
        : QPushButton(QStringLiteral("删除好友"), parent)
    {
        setObjectName(QStringLiteral("c2c_remove_friend_button"));
        // Asks Qt to repaint when the pointer enters or leaves. paintEvent() reads underMouse(),
        // so without this the hover tint could appear late or linger.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A property that was not set reads as false, which gives the thin grey outline.
        const bool keyboardFocus = property("orvatKeyboardFocus").toBool();
        const qreal border = keyboardFocus ? 2 : 1;
        // The inset is half the pen's width, 1 for the focus ring and 0.5 otherwise, so neither
        // outline is cut off at the widget's edge.
        const QRectF box =
            QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        QColor fill = Qt::transparent;
        // Pressed is tested before hovered because both usually hold during a click, and the
        // stronger tint should win.
        if (isEnabled() && isDown())
            fill = OrvatColors::withOpacity(OrvatColors::text, 0.08);
        else if (isEnabled() && underMouse())
            fill = OrvatColors::withOpacity(OrvatColors::text, 0.04);
        painter.setPen(QPen(keyboardFocus ? OrvatColors::brand : OrvatColors::outline, border));
        painter.setBrush(fill);
        // The corner is capped at half the height. With the thin outline, a button 40 pixels high
        // has a box of 39 and a radius of 19.5, a full pill, while one 56 pixels high stops at 24.
        const qreal radius = std::min<qreal>(24, box.height() / 2);
        painter.drawRoundedRect(box, radius, radius);
        painter.setPen(isEnabled() ? OrvatColors::error
                                   : OrvatColors::withOpacity(OrvatColors::text, 0.38));
        painter.setFont(orvatFont(17, 600));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

QPushButton *pendingButton(QWidget *parent, const QString &text, const QString &name)
{
    auto *button = new SyncRetryNotice(text, name, parent);
    // An explicit hide() also keeps the notice hidden when its parent is shown; refresh() reveals
    // it once the state reports a pending sync.
    button->hide();
    return button;
}

// Holds only the router and the result, not the page, since the pop may destroy the page that
// asked for it.
QCoro::Task<> popWith(QPointer<Router> router, bool value)
{
    if (!router)
        co_return;
    auto popping = router->pop(value);
    co_await std::move(popping);
}

} // namespace

C2cChatSettingsPage::C2cChatSettingsPage(ProviderContainer &container, C2cChatSettingsArgs args,
                                         QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_state(std::make_unique<C2cChatSettingsState>(container, std::move(args)))
{
    setObjectName(QStringLiteral("c2c_chat_settings_page"));
    m_stack = new QStackedWidget;

    m_status = new OrvatListStatus(QStringLiteral("c2c_chat_settings_message"),
                                   QStringLiteral("c2c_chat_settings_retry"), m_stack);
    connect(m_status, &OrvatListStatus::retryRequested, this, [this] { m_state->load(); });
    // Has to be added before the scroll area: refresh() selects the settings by index 1 and relies
    // on the status being at index 0.
    m_stack->addWidget(m_status);

    auto *scroll = new QScrollArea(m_stack);
    scroll->setObjectName(QStringLiteral("c2c_chat_settings_content"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_content = new QWidget;
    m_content->setAutoFillBackground(true);
    {
        // The automatic background is filled with the palette's Window colour, so the page colour
        // has to be set in that role.
        QPalette palette = m_content->palette();
        palette.setColor(QPalette::Window, OrvatColors::pageBackground);
        m_content->setPalette(palette);
    }
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);

    auto *card = new ProfileCard(m_content);
    m_card = card;
    m_name = card->nameLabel();
    connect(card, &QAbstractButton::clicked, this, &C2cChatSettingsPage::openProfile);
    column->addWidget(card);

    MineSettingRowOptions remarkOptions;
    remarkOptions.onTap = [this] { editRemark(); };
    m_remark = new MineSettingRow(QStringLiteral("好友备注"), remarkOptions);
    MineSettingRowOptions searchOptions;
    searchOptions.onTap = [this] { openSearch(); };
    auto *search = new MineSettingRow(QStringLiteral("查找聊天内容"), searchOptions);
    column->addWidget(section(m_content, {m_remark, search}));

    m_mute = new MineSettingSwitchRow(QStringLiteral("消息免打扰"), false);
    m_mute->setObjectName(QStringLiteral("c2c_mute_switch"));
    // Both switches start off and without a handler; refresh() gives them their values and their
    // handlers from the state.
    m_pin = new MineSettingSwitchRow(QStringLiteral("置顶聊天"), false);
    m_pin->setObjectName(QStringLiteral("c2c_pin_switch"));
    m_pinRetry = pendingButton(m_content, QStringLiteral("置顶设置待同步，点此重试"),
                               QStringLiteral("c2c_pin_sync_retry"));
    m_muteRetry = pendingButton(m_content, QStringLiteral("提醒设置待同步，点此重试"),
                                QStringLiteral("c2c_mute_sync_retry"));
    // The retries run detached, and the notice does not hide itself on a tap. It goes when the
    // state reports a change and refresh() finds nothing pending any more.
    connect(m_pinRetry, &QPushButton::clicked, this,
            [this] { spawn(m_state->retryPinSync(), QStringLiteral("c2c_settings.pin_retry")); });
    connect(m_muteRetry, &QPushButton::clicked, this,
            [this] { spawn(m_state->retryMuteSync(), QStringLiteral("c2c_settings.mute_retry")); });
    MineSettingRowOptions inert;
    inert.onTap = [this] { notOpenYet(); };
    auto *alerts = new MineSettingRow(QStringLiteral("提醒"), inert);
    // The notices sit under the switches without lines of their own, so a
    // hidden one leaves no second divider behind.
    m_pending = new QWidget;
    m_pending->setObjectName(QStringLiteral("c2c_sync_pending"));
    {
        auto *box = new QVBoxLayout(m_pending);
        box->setContentsMargins(16, 4, 16, 12);
        box->setSpacing(8);
        // Adding the buttons to this layout makes m_pending their parent in place of m_content, so
        // hiding the box hides both.
        box->addWidget(m_pinRetry);
        box->addWidget(m_muteRetry);
    }
    // The box is hidden as a whole, because its margins of 4 and 12 would leave a gap of 16 pixels
    // under the switches even with both notices hidden.
    m_pending->hide();
    column->addWidget(new MineSectionCard(
        {m_mute, new MineCardDivider, m_pin, m_pending, new MineCardDivider, alerts}, flatCard()));

    column->addWidget(
        section(m_content, {new MineSettingRow(QStringLiteral("设置当前聊天背景"), inert)}));

    MineSettingRowOptions clearOptions;
    clearOptions.onTap = [this] { clearHistory(); };
    m_clear = new MineSettingRow(QStringLiteral("清空聊天记录"), clearOptions);
    column->addWidget(section(m_content, {m_clear}));

    MineSettingRowOptions blockOptions;
    blockOptions.onTap = [this] { block(); };
    m_block = new MineSettingRow(QStringLiteral("加入黑名单"), blockOptions);
    column->addWidget(
        section(m_content, {m_block, new MineSettingRow(QStringLiteral("投诉"), inert)}));

    m_remove = new RemoveFriendButton(m_content);
    OrvatTheme::applyButtonVariant(m_remove, OrvatButtonVariant::Outlined);
    connect(m_remove, &QPushButton::clicked, this, &C2cChatSettingsPage::removeFriend);
    column->addWidget(m_remove);
    // Takes up the spare height, so on a tall window the cards stay together at the top instead of
    // spreading out.
    column->addStretch(1);
    scroll->setWidget(m_content);
    m_stack->addWidget(scroll);

    m_scaffold = new MineDetailScaffold(QStringLiteral("聊天详情"), m_stack, nullptr, {}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    // Connected before the first refresh() and before the load is queued, so no change that the
    // load brings is missed.
    connect(m_state.get(), &C2cChatSettingsState::changed, this, &C2cChatSettingsPage::refresh);
    connect(m_state.get(), &C2cChatSettingsState::toast, this,
            [this](const QString &text) { OrvatToast::show(this, text); });
    refresh();
    // After the page is in place, so its first state is shown before the read.
    QPointer<C2cChatSettingsState> state = m_state.get();
    // With the page as its context, the call is dropped if the page is destroyed before the event
    // loop gets to it.
    QTimer::singleShot(0, this, [state] {
        if (state)
            state->load();
    });
}

// Destroying the unique_ptr needs the complete type of the state, which is known here.
C2cChatSettingsPage::~C2cChatSettingsPage() = default;

// Safe to repeat, as each call writes the full picture from the state and keeps nothing from the
// call before. The rows are filled in on every screen, also while the status covers them, so they
// are up to date when the content is shown.
void C2cChatSettingsPage::refresh()
{
    const C2cChatSettingsState &s = *m_state;
    switch (s.screen()) {
    case C2cChatSettingsState::Screen::loading:
        m_status->showLoading();
        m_stack->setCurrentWidget(m_status);
        break;
    case C2cChatSettingsState::Screen::ended:
        m_status->showText(QStringLiteral("当前好友关系已结束"));
        m_stack->setCurrentWidget(m_status);
        break;
    case C2cChatSettingsState::Screen::failed:
        m_status->showText(s.failureText(), true);
        m_stack->setCurrentWidget(m_status);
        break;
    case C2cChatSettingsState::Screen::content:
        m_stack->setCurrentIndex(1); // the settings, after the status
        break;
    }
    // The constructor stores a ProfileCard in m_card, which is what this cast depends on.
    static_cast<ProfileCard *>(m_card)->setFriend(s.args().avatarUrl, s.shownName());
    // Without a positive user id there is no profile to open, so the card cannot be pressed;
    // openProfile() tests the id again.
    m_card->setEnabled(s.args().friendUserId > 0);
    const bool idle = !s.busy();
    m_remark->setValue(s.remarkText());
    m_remark->setRowEnabled(idle);
    const std::optional<FriendConversationPreference> &preference = s.preference();
    // Until a preference is present both switches read as off.
    m_mute->setValue(preference && preference->muteNotifications);
    m_pin->setValue(preference && preference->pinned);
    // Builds the handler for one switch. updatePreference() takes mute, pin and remark in that
    // order, and a tap fills in only its own: turning mute on sends true, nullopt, nullopt, and
    // turning pin off sends nullopt, false, nullopt.
    const auto toggle = [this](bool mute) {
        return [this, mute](bool next) {
            spawn(mute ? m_state->updatePreference(next, std::nullopt, std::nullopt)
                       : m_state->updatePreference(std::nullopt, next, std::nullopt),
                  QStringLiteral("c2c_settings.update"));
        };
    };
    // While the state is busy the switches get an empty handler, so a tap cannot start a second
    // update on top of the running one.
    m_mute->setOnChanged(idle ? toggle(true) : std::function<void(bool)>());
    m_pin->setOnChanged(idle ? toggle(false) : std::function<void(bool)>());
    m_pinRetry->setVisible(s.pinPending());
    m_muteRetry->setVisible(s.mutePending());
    m_pending->setVisible(s.pinPending() || s.mutePending());
    m_block->setRowEnabled(idle);
    m_remove->setEnabled(idle);
}

void C2cChatSettingsPage::notOpenYet()
{
    OrvatToast::show(this, QStringLiteral("暂未开放"));
}

void C2cChatSettingsPage::openProfile()
{
    // All the refusals come before m_openingProfile is raised, so none of them can leave it up and
    // block later taps.
    const qint64 friendUserId = m_state->args().friendUserId;
    if (!m_state->isCurrent() || friendUserId <= 0 || m_openingProfile || !isVisible() ||
        !m_container.read(sessionStoreProvider).isAuthenticated())
        return;
    Router *router = Router::of(this);
    if (!router)
        return;
    // Raised before the coroutine is started, so another click is already refused while the push
    // is under way.
    m_openingProfile = true;
    spawn(runOpenProfile(this, AppRoutes::publicUserProfilePath(friendUserId)),
          QStringLiteral("c2c_settings.profile"));
}

QCoro::Task<> C2cChatSettingsPage::runOpenProfile(QPointer<C2cChatSettingsPage> self, QString path)
{
    Router *router = self ? Router::of(self) : nullptr;
    if (!router)
        co_return;
    bool failed = false;
    try {
        auto pushing = router->push(path);
        // Held past the push's own turn, so a second tap of the same click lands nowhere.
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->m_openingProfile = false;
        });
        co_await std::move(pushing);
    } catch (...) {
        // The failure is only noted here. Telling the user has to wait until the page is known to
        // exist still.
        failed = true;
    }
    if (!self)
        co_return;
    // Needed when the push throws before the timer was set up; after the timer has fired it
    // changes nothing.
    self->m_openingProfile = false;
    // The user may have moved on during the wait, so the toast is shown only on a page that is
    // visible and whose state is still current.
    if (failed && self->m_state->isCurrent() && self->isVisible())
        OrvatToast::show(self, QStringLiteral("个人主页加载失败，请稍后重试"));
}

void C2cChatSettingsPage::editRemark()
{
    if (m_state->busy() || !m_state->isCurrent())
        return;
    // The coroutine takes the remark by value, so its frame keeps a copy of its own while the
    // sheet is open, whatever happens to the state meanwhile.
    spawn(runEditRemark(this, m_state->remark()), QStringLiteral("c2c_settings.remark"));
}

QCoro::Task<> C2cChatSettingsPage::runEditRemark(QPointer<C2cChatSettingsPage> self,
                                                 QString initial)
{
    auto asking = showConversationRemarkSheet(
        self, initial, QStringLiteral("修改好友备注仅自己可见，更方便识别好友"),
        QStringLiteral("好友"), QStringLiteral("edit_friend_remark_input"));
    const std::optional<QString> remark = co_await std::move(asking);
    // Only a missing answer stops here. An empty string is an answer too and is passed on as the
    // new remark.
    if (!remark || !self || !self->m_state->isCurrent())
        co_return;
    // Mute and pin are left as nullopt, so this update carries the remark alone.
    auto saving = self->m_state->updatePreference(std::nullopt, std::nullopt, *remark);
    co_await std::move(saving);
}

void C2cChatSettingsPage::openSearch()
{
    openRecentMessageSearch(this, m_state->args().conversation());
}

void C2cChatSettingsPage::clearHistory()
{
    // A true answer from beginClearing() has to be followed by finishClearing(), which
    // runClearHistory() calls once the dialog has been answered.
    if (!m_state->beginClearing())
        return;
    spawn(runClearHistory(this), QStringLiteral("c2c_settings.clear"));
}

QCoro::Task<> C2cChatSettingsPage::runClearHistory(QPointer<C2cChatSettingsPage> self)
{
    auto asking = showClearChatHistoryDialog(self);
    const bool confirmed = co_await std::move(asking);
    // Called for a refusal as well, so the state learns that the clearing it began will not go
    // ahead.
    if (self)
        self->m_state->finishClearing(confirmed);
}

void C2cChatSettingsPage::block()
{
    // The row is disabled while the state is busy, but only as of the last refresh(), so the state
    // itself is asked again at the tap.
    if (m_state->busy() || !m_state->isCurrent())
        return;
    spawn(runRelationship(this, true), QStringLiteral("c2c_settings.block"));
}

void C2cChatSettingsPage::removeFriend()
{
    if (m_state->busy() || !m_state->isCurrent())
        return;
    spawn(runRelationship(this, false), QStringLiteral("c2c_settings.remove"));
}

QCoro::Task<> C2cChatSettingsPage::runRelationship(QPointer<C2cChatSettingsPage> self, bool block)
{
    // QCoro tasks start running inside the call, so the page that called is still there and self
    // needs no test yet. The args may refer into the state and must not be used after the co_await
    // below; the target is filled from them first.
    const C2cChatSettingsArgs &args = self->m_state->args();
    FriendRelationshipTarget target{args.friendUserId, self->m_state->nickname(),
                                    args.conversationId};
    // The callback holds the state weakly and leaves the page out, so the flow may still report
    // busy or idle after the page has closed.
    QPointer<C2cChatSettingsState> state = self->m_state.get();
    std::function<void(bool)> busy = [state](bool on) {
        if (state)
            state->setBusy(on);
    };
    ProviderContainer &container = self->m_container;
    // Both flows take the same target and callback and answer whether the action was carried out,
    // so the rest is shared by blocking and removing.
    auto flow = block ? confirmAndBlockUser(self, container, std::move(target), std::move(busy))
                      : confirmAndRemoveFriend(self, container, std::move(target), std::move(busy));
    const bool done = co_await std::move(flow);
    // A cancelled or failed action leaves the page open. The test of self comes first, because the
    // state can be reached only through a page that still exists.
    if (done && self && self->m_state->isCurrent())
        self->close(true);
}

void C2cChatSettingsPage::close(bool relationshipEnded)
{
    // Without a router above the page nothing happens and the page stays open.
    if (Router *router = Router::of(this))
        spawn(popWith(router, relationshipEnded), QStringLiteral("c2c_settings.close"));
}

} // namespace orvat
