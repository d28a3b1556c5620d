/*
 * Connects the system message screen to NotificationCenterState, which decides what is shown and
 * what each action does. Clicks, keys and wheel pulls start the state's coroutines through
 * spawn(), and its changed signal leads to sync(), which redraws the page from the state. In the
 * other direction the state calls the page through NotificationCenterUi for dialogs, toasts and
 * navigation. The widgets must exist before the state is created, and the state is destroyed
 * before them.
 */
#include "notification_center_page.h"

#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/paged_list/orvat_list_status.h"
#include "app/components/common/paged_list/orvat_progress_spinner.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/components/notification/local_notification_type_icon.h"
#include "app/components/notification/notification_details.h"
#include "app/components/notification/notification_states.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/core/platform/platform_providers.h"
#include "app/viewmodels/notification/system_message_time.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "system_message_tile.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace orvat {

namespace {
const QString kTag = QStringLiteral("notification.center_page");
// Wheel travel past the top that counts as a pull.
constexpr int kPullDistance = 360;

// "已读" after an envelope, or after a spinner while marking.
class MarkAllButton : public QPushButton
{
public:
    explicit MarkAllButton(QWidget *parent)
        : QPushButton(QStringLiteral("已读"), parent)
    {
        setObjectName(QStringLiteral("notification_mark_all"));
        setAccessibleName(QStringLiteral("一键已读"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFlat(true);
    }

    // Returning early on an unchanged value matters because sync() calls this on each change of
    // the state, and a screen reader should hear only real changes. The event names the flag that
    // changed, not its new value, so it is sent in the same form when marking starts and when it
    // ends.
    void setMarking(bool marking)
    {
        if (m_marking == marking)
            return;
        m_marking = marking;
        QAccessible::State busy;
        busy.busy = true;
        QAccessibleStateChangeEvent event(this, busy);
        QAccessible::updateAccessibility(&event);
        update();
    }
    bool marking() const { return m_marking; }

    // Must agree with paintEvent(): a 20 icon, a gap of 4, the text, and 8 of margin on either
    // side. For a text 24 wide this gives 64; the icon then spans 8 to 28 and the text 32 to 56,
    // with 8 left over.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(OrvatTextStyles::labelMedium.font());
        return {20 + 4 + metrics.horizontalAdvance(text()) + 16, 36};
    }
    // The same as the hint, so a tight bar does not squeeze the button until its text is cut.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Paints the whole button without calling the base class, so nothing comes from the style. The
    // disabled colour and the focus ring therefore have to be drawn here.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = isEnabled() ? OrvatColors::brand : OrvatColors::secondaryText;
        const QRectF icon(8, (height() - 20) / 2.0, 20, 20);
        if (m_marking) {
            // The inset of 3 on each side leaves a 14 by 14 spinner centred in the icon's place.
            // The time passed is a constant zero, so each paint asks for the same frame.
            paintOrvatSpinner(painter, icon.adjusted(3, 3, -3, -3), std::chrono::nanoseconds(0),
                              color, 2);
        } else {
            paintNotificationPictogram(painter, icon, LocalNotificationVisual::readAll().kind,
                                       color);
        }
        painter.setFont(OrvatTextStyles::labelMedium.font());
        painter.setPen(color);
        painter.drawText(QRectF(icon.right() + 4, 0, width() - icon.right() - 4, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
        if (hasFocus()) {
            painter.setPen(QPen(OrvatColors::brand, 1.5));
            painter.setBrush(Qt::NoBrush);
            // Inset by 1 so that the 1.5 wide pen, which reaches 0.75 to either side of its path,
            // is not clipped at the edge.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
        }
    }

private:
    bool m_marking = false;
};

// The values given to the actions are the dialog's possible answers, which answeredTrue() later
// unpacks. The context is a QPointer held by value: it lives in the coroutine's frame and turns
// null if the widget is destroyed.
QCoro::Task<std::any> askMarkAll(QPointer<QWidget> context)
{
    auto *dialog = new OrvatAlertDialog(QStringLiteral("一键已读"),
                                        QStringLiteral("是否将所有系统消息标记为已读？"));
    dialog->setObjectName(QStringLiteral("notification_mark_all_dialog"));
    dialog->addAction(QStringLiteral("取消"), false);
    dialog->addAction(QStringLiteral("确认"), true);
    const QWidget *at = context.data();
    co_return co_await showOrvatDialog(at, dialog);
}

// There is one action and nothing to decide; showInitialUnavailable() drops the answer.
QCoro::Task<std::any> tellUnavailable(QPointer<QWidget> context)
{
    auto *dialog = new OrvatAlertDialog(QStringLiteral("通知暂不可查看"),
                                        QStringLiteral("通知已失效或当前账号无法查看。"));
    dialog->setObjectName(QStringLiteral("notification_unavailable_dialog"));
    dialog->addAction(QStringLiteral("我知道了"), true);
    const QWidget *at = context.data();
    co_return co_await showOrvatDialog(at, dialog);
}

// Answers in the same form as askMarkAll(): true for a retry, false for cancel.
QCoro::Task<std::any> askRetry(QPointer<QWidget> context)
{
    auto *dialog = new OrvatAlertDialog(QStringLiteral("通知加载失败"),
                                        QStringLiteral("请稍后重试，你可以继续查看其他系统消息。"));
    dialog->setObjectName(QStringLiteral("notification_load_failed_dialog"));
    dialog->addAction(QStringLiteral("取消"), false);
    dialog->addAction(QStringLiteral("重试"), true);
    const QWidget *at = context.data();
    co_return co_await showOrvatDialog(at, dialog);
}

// Only a stored bool of true counts as yes. No answer, an empty value or another type gives false,
// because the pointer form of any_cast returns null where the reference form would throw.
bool answeredTrue(const std::optional<std::any> &answer)
{
    const bool *value = answer ? std::any_cast<bool>(&*answer) : nullptr;
    return value && *value;
}

// Takes the dialog function unstarted and binds it to the context, so the dialog object is created
// only when the guard calls it.
QCoro::Task<std::optional<std::any>> guardedModal(QPointer<QWidget> context,
                                                  QCoro::Task<std::any> (*show)(QPointer<QWidget>))
{
    co_return co_await GuardedNavigation::runGuardedModal(context, std::bind(show, context));
}

// The location is taken by value because navigate() has only a reference, which may be gone before
// the coroutine ends.
QCoro::Task<> pushGuarded(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, location);
}

// Does nothing when the page has gone or no router is found for it.
QCoro::Task<> popPage(QPointer<QWidget> page)
{
    if (Router *router = page ? Router::of(page) : nullptr) {
        auto popping = router->pop();
        co_await std::move(popping);
    }
}

// Runs from the event queue, so the page is checked again here, before its state is used.
QCoro::Task<> openInitialLater(QPointer<NotificationCenterPage> page, qint64 id)
{
    if (!page)
        co_return;
    co_await page->state().openInitial(id);
}
} // namespace

NotificationCenterPage::NotificationCenterPage(ProviderContainer &container,
                                               std::optional<qint64> initialNotificationId,
                                               QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("notification_center_page"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(palette);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new OrvatSecondaryAppBar(QStringLiteral("系统消息"), this);
    m_markAll = new MarkAllButton(m_bar);
    m_bar->addTrailingWidget(m_markAll);
    column->addWidget(m_bar);

    m_stack = new QStackedWidget(this);
    m_status = new OrvatListStatus(QStringLiteral("notification_status_text"),
                                   QStringLiteral("notification_status_retry"), m_stack);
    m_stack->addWidget(m_status);
    m_empty = new NotificationEmptyState(QStringLiteral("暂无系统消息"),
                                         QStringLiteral("有新的系统通知时会显示在这里"),
                                         LocalNotificationIconKind::generic, m_stack);
    m_stack->addWidget(m_empty);
    // The callback uses m_state, which is still null here. It is read when the retry runs, by
    // which time the constructor has set it.
    m_error = new NotificationErrorState(
        QStringLiteral("系统消息暂时加载失败"), [this] { m_state->reload(); }, m_stack);
    m_stack->addWidget(m_error);

    auto *listPage = new QWidget(m_stack);
    m_listPage = listPage;
    auto *listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    m_list = new QListView(listPage);
    m_list->setObjectName(QStringLiteral("notification_list"));
    m_list->setAccessibleName(QStringLiteral("系统消息列表"));
    m_list->setFrameShape(QFrame::NoFrame);
    // Lets the view measure one item and use that size for the rest, so the delegate must give its
    // rows equal heights.
    m_list->setUniformItemSizes(true);
    // Move events then arrive without a pressed button, which hover effects depend on.
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_model = new SystemMessageListModel(m_list);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SystemMessageTileDelegate(m_list));
    // Both objects need the filter: wheel events arrive at the viewport, key presses at the list
    // itself.
    m_list->viewport()->installEventFilter(this);
    m_list->installEventFilter(this);
    listColumn->addWidget(m_list, 1);
    m_loadMore = new QPushButton(QStringLiteral("加载更多"), listPage);
    m_loadMore->setObjectName(QStringLiteral("notification_load_more"));
    OrvatTheme::applyButtonVariant(m_loadMore, OrvatButtonVariant::Text);
    listColumn->addWidget(m_loadMore, 0, Qt::AlignHCenter);
    m_stack->addWidget(listPage);
    column->addWidget(m_stack, 1);

    // The state gets the page as a plain reference to its interface and does not own it.
    NotificationCenterUi &ui = *this;
    m_state = std::make_unique<NotificationCenterState>(container, ui);
    // Connected only after the state exists, so a change during its construction goes unheard
    // here. The sync() call below makes up for that by reading the state as it stands.
    connect(m_state.get(), &NotificationCenterState::changed, this, &NotificationCenterPage::sync);
    connect(m_bar, &OrvatSecondaryAppBar::backRequested, this,
            [this] { spawn(popPage(this), kTag); });
    connect(m_markAll, &QPushButton::clicked, this,
            [this] { spawn(m_state->markAllRead(), kTag); });
    connect(m_loadMore, &QPushButton::clicked, this, [this] { spawn(m_state->loadMore(), kTag); });
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex &index) { activateRow(index.row()); });
    // Activation is what the Return key raises for the current row, so the keyboard reaches the
    // same path as a click.
    connect(m_list, &QListView::activated, this,
            [this](const QModelIndex &index) { activateRow(index.row()); });
    sync();

    // An id of zero or below is treated like no id, and the page simply opens on the list.
    if (initialNotificationId && *initialNotificationId > 0) {
        // After the page is on screen, so the dialogs have a window.
        QMetaObject::invokeMethod(
            this,
            [page = QPointer<NotificationCenterPage>(this), id = *initialNotificationId] {
                spawn(openInitialLater(page, id), kTag);
            },
            Qt::QueuedConnection);
    }
}

NotificationCenterPage::~NotificationCenterPage()
{
    // The state talks to this page; it goes first.
    m_state.reset();
}

// Returned as a plain QPushButton because its real class is local to this source file.
QPushButton *NotificationCenterPage::markAllButton() const
{
    return m_markAll;
}

// Redraws from the state alone, so it may be called at any time after construction and more than
// once. The mark-all button comes first because the loading, failed and empty screens return
// before the list part.
void NotificationCenterPage::sync()
{
    // The constructor stores nothing but a MarkAllButton in this member, which is what makes the
    // cast valid.
    auto *markAll = static_cast<MarkAllButton *>(m_markAll);
    markAll->setMarking(m_state->markingAll());
    markAll->setEnabled(m_state->canMarkAll());

    switch (m_state->screen()) {
    case NotificationCenterState::Screen::loading:
        m_status->showLoading();
        m_stack->setCurrentWidget(m_status);
        return;
    case NotificationCenterState::Screen::failed:
        m_stack->setCurrentWidget(m_error);
        return;
    case NotificationCenterState::Screen::empty:
        m_stack->setCurrentWidget(m_empty);
        return;
    case NotificationCenterState::Screen::list:
        break;
    }
    // Read once, so the rows of one pass are formatted against the same moment.
    const QDateTime now =
        QDateTime::fromMSecsSinceEpoch(m_container.read(clockProvider)->epochMillis());
    QList<SystemMessageRow> rows;
    for (const NotificationItem &item : m_state->visibleItems()) {
        SystemMessageRow row;
        row.item = item;
        row.look = systemMessageTileLook(item);
        row.read = m_state->isShownRead(item);
        // The time of the event is preferred; the creation time stands in when it is missing.
        row.time = formatSystemMessageTime(item.occurredAt ? item.occurredAt : item.createdAt, now);
        rows.append(std::move(row));
    }
    // Replacing the rows can move the view, so the position is put back afterwards. The scroll bar
    // clamps the value, so with a shorter list it ends at the last valid position.
    const int scroll = m_list->verticalScrollBar()->value();
    m_model->setRows(std::move(rows));
    m_list->verticalScrollBar()->setValue(scroll);
    // Hidden when there is nothing further, but only disabled during a load, so the button keeps
    // its place and its text can report progress.
    m_loadMore->setVisible(m_state->hasMore());
    m_loadMore->setEnabled(!m_state->loadingMore());
    m_loadMore->setText(m_state->loadingMore() ? QStringLiteral("加载中…")
                                               : QStringLiteral("加载更多"));
    m_stack->setCurrentWidget(m_listPage);
}

// An invalid index has row -1, and a row may be past the end after the list has shrunk; both are
// ignored. What is passed on is the notification's id, not its row, because later changes can
// shift rows.
void NotificationCenterPage::activateRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    spawn(m_state->open(m_model->row(row).item.id), kTag);
}

void NotificationCenterPage::refresh()
{
    spawn(m_state->refresh(), kTag);
}

// Adds up upward wheel travel while the list stands at its top, and handles F5 for the list.
bool NotificationCenterPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const int dy = wheel->angleDelta().y();
        if (dy > 0 && m_list->verticalScrollBar()->value() == 0) {
            // A usual wheel notch is 120, so the sum goes 120, 240, 360 and the third notch
            // refreshes. The sum then restarts, so another refresh takes a full pull again.
            m_pulled += dy;
            if (m_pulled >= kPullDistance) {
                m_pulled = 0;
                refresh();
            }
        } else {
            // Turning down, or turning up away from the top, cancels a partial pull, so the travel
            // must be made without a break.
            m_pulled = 0;
        }
    }
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_F5) {
        refresh();
        // Consumed here, so the same key press does not travel up to keyPressEvent() and refresh
        // twice.
        return true;
    }
    // Wheel events are counted but not consumed, so the list still scrolls.
    return QWidget::eventFilter(watched, event);
}

// Catches F5 when the focus is on the page or on a child that left the key unhandled.
void NotificationCenterPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        refresh();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Gives true only for the confirm button; a dialog that ends without an answer counts as no.
QCoro::Task<bool> NotificationCenterPage::confirmMarkAll()
{
    const std::optional<std::any> answer = co_await guardedModal(this, askMarkAll);
    co_return answeredTrue(answer);
}

QCoro::Task<> NotificationCenterPage::showInitialUnavailable()
{
    co_await guardedModal(this, tellUnavailable);
}

// Leaves the repeated load to the caller and only reports whether the user wants one.
QCoro::Task<bool> NotificationCenterPage::askInitialRetry()
{
    const std::optional<std::any> answer = co_await guardedModal(this, askRetry);
    co_return answeredTrue(answer);
}

// A message that is not an error passes no type, which leaves the choice to the toast.
void NotificationCenterPage::toast(const QString &text, bool error)
{
    OrvatToast::show(this, text, error ? std::optional(OrvatToastType::Error) : std::nullopt);
}

// Returns without waiting for the navigation to finish; showDetails() starts its work the same
// way.
void NotificationCenterPage::navigate(const QString &location)
{
    spawn(pushGuarded(this, location), kTag);
}

void NotificationCenterPage::showDetails(const NotificationItem &item)
{
    spawn(showNotificationDetails(this, item), kTag);
}

} // namespace orvat
