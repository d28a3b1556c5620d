/*
 * Shows one announcement by watching an async provider keyed by its id and turning its data, error
 * and loading states into three pages of a stacked widget. Each provider change runs update(),
 * which builds either the full announcement or a notice into the scroll area, and m_shown keeps
 * the value that body was built from so an equal result leaves it alone. Refreshing only
 * invalidates the provider; the new result comes back through the same update(). Marking as read
 * runs as a detached coroutine that may outlive the page, so it holds a guarded pointer and checks
 * it before touching the shared counters.
 */
#include "announcement_detail_page.h"

#include "app/api/notification/notification_repository.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/common/paged_list/orvat_pull_refresh_area.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/notification/local_notification_type_icon.h"
#include "app/components/notification/notification_states.h"
#include "app/constants/orvat_colors.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/activity/activity_text.h"
#include "app/stores/messages/message_center_summary_controller.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "framework/state/provider_container.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("announcement.detail");
const QColor kAmber{0xD9, 0x77, 0x06};
const QColor kBrown{0x78, 0x35, 0x0F};

// The page is held by QPointer because a coroutine can outlive the widget. With the page gone, no
// router found or nothing to pop, the task simply ends.
QCoro::Task<> popPage(QPointer<QWidget> page)
{
    Router *router = page ? Router::of(page) : nullptr;
    if (router && router->canPop()) {
        auto popping = router->pop();
        co_await std::move(popping);
    }
}

// Wraps a task so that its exception ends here instead of reaching spawn(). The task is taken by
// value, which keeps it alive in this coroutine's frame until it finishes.
QCoro::Task<> settle(QCoro::Task<> work)
{
    try {
        co_await std::move(work);
    } catch (...) {
        // A silent reload: the counters already shown stay.
    }
}

// The kind's pictogram on a disc of its background colour.
class KindBadge : public QWidget
{
public:
    // The background colour is copied because painting happens long after the constructor returns,
    // when the visual passed by reference may no longer exist.
    KindBadge(const LocalNotificationVisual &visual, QWidget *parent)
        : QWidget(parent)
        , m_background(visual.background)
    {
        setFixedSize(32, 32);
        auto *icon = new LocalNotificationTypeIcon(visual, 17, this);
        // Integer division gives 7, so the 17 pixel icon has 7 pixels free at the left and top and
        // 8 at the right and bottom of the 32 pixel disc.
        icon->move((32 - 17) / 2, (32 - 17) / 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_background);
        painter.drawEllipse(rect());
    }

private:
    QColor m_background;
};

// The dot is painted and holds no text, so the accessible name is what tells a screen reader that
// the announcement is unread.
class UnreadDot : public QWidget
{
public:
    explicit UnreadDot(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("announcement_unread"));
        setAccessibleName(QStringLiteral("未读"));
        setFixedSize(9, 9);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::brand);
        painter.drawEllipse(rect());
    }
};

// A cover in a 16:9 frame with round corners.
class CoverFrame : public OrvatNetworkImage
{
public:
    CoverFrame(const QString &url, QWidget *parent)
        : OrvatNetworkImage(url, parent)
    {
        setObjectName(QStringLiteral("announcement_cover"));
        setAccessibleName(QStringLiteral("公告封面"));
        setFit(ImageFit::Cover);
        setAlignment(Qt::AlignCenter);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // The mask is a child of the cover and is deleted with it. It hides the square corners by
        // painting over them, so its colour has to match the page background behind the cover.
        new CornerMask(14, OrvatColors::pageBackground, this);
    }
    bool hasHeightForWidth() const override { return true; }
    // Multiplying before dividing keeps the ratio in whole pixels: 320 wide gives 180, the same as
    // the size hint, and 359 wide gives 3231 / 16 = 201, rounded down.
    int heightForWidth(int width) const override { return width * 9 / 16; }
    QSize sizeHint() const override { return {320, 180}; }
};

// Builds the card as a child of `parent`. `marker` is written only for an unread announcement, so
// the caller must set it to null beforehand.
QWidget *headerCard(const AnnouncementDetail &detail, bool unread, QWidget **marker,
                    QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("announcement_header_card"));
    // The id selector keeps the background and border on the card itself; a rule without a
    // selector would also apply to the widgets inside it.
    card->setStyleSheet(QStringLiteral("#announcement_header_card { background: #FFFBEB; "
                                       "border: 1px solid #FEF3C7; border-radius: 16px; }"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 20, 16, 20);
    column->setSpacing(10);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new KindBadge(LocalNotificationVisual::fromType(detail.announcementType), card));
    auto *kind = orvatTextLabel(AnnouncementDetailPage::kindLabel(detail.announcementType),
                                {16, 700, kAmber}, card);
    kind->setObjectName(QStringLiteral("announcement_kind"));
    // The stretch lets the label take the spare width, which pushes the unread dot to the right
    // edge.
    row->addWidget(kind, 1);
    if (unread) {
        *marker = new UnreadDot(card);
        row->addWidget(*marker, 0, Qt::AlignVCenter);
    }
    column->addLayout(row);

    auto *title = new SpacedTextLabel(detail.title, {22, 800, OrvatColors::text, 1.25}, card);
    title->setObjectName(QStringLiteral("announcement_title"));
    column->addWidget(title);
    // No label is made for an empty summary, since even an empty one would add the column's
    // spacing between title and date.
    if (!detail.summary.isEmpty()) {
        auto *summary = new SpacedTextLabel(detail.summary, {14, 400, kBrown, 1.5}, card);
        summary->setObjectName(QStringLiteral("announcement_summary"));
        column->addWidget(summary);
    }
    auto *date = orvatTextLabel(QStringLiteral("发布时间：") +
                                    AnnouncementDetailPage::dateLabel(detail.publishedAt),
                                {12, 400, kBrown}, card);
    date->setObjectName(QStringLiteral("announcement_time"));
    column->addWidget(date);
    return card;
}

} // namespace

QCoro::Task<AnnouncementDetail> loadAnnouncementDetail(Ref ref, qint64 announcementId)
{
    const auto repository = ref.watch(notificationRepositoryProvider);
    co_return co_await repository->fetchAnnouncement(announcementId);
}

// Members are initialised in header order, so m_stack exists before the three pages that take it
// as parent. The watcher gets its container before updateNow(), and that call comes last because
// update() uses the finished stack.
AnnouncementDetailPage::AnnouncementDetailPage(ProviderContainer &container, qint64 announcementId,
                                               QWidget *parent)
    : QWidget(parent)
    , m_watcher(this, [this] { update(); })
    , m_announcementId(announcementId)
    , m_stack(new QStackedWidget(this))
    , m_loading(new QWidget(m_stack))
    , m_error(new NotificationErrorState(
          QStringLiteral("公告暂时加载失败"), [this] { refresh(); }, m_stack))
    , m_scroll(new OrvatPullRefreshArea(container.read(clockProvider), m_stack))
{
    setObjectName(QStringLiteral("announcement_detail_page"));
    setAccessibleName(QStringLiteral("官方公告"));
    // Clicking the page gives it keyboard focus, which F5 needs here: both the shortcut and
    // keyPressEvent() depend on focus being in this page.
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(palette);
    m_watcher.useContainer(container);

    auto *bar = new OrvatSecondaryAppBar(QStringLiteral("官方公告"), this);
    connect(bar, &OrvatSecondaryAppBar::backRequested, this,
            [this] { spawn(popPage(this), kTag); });

    auto *loading = new QVBoxLayout(m_loading);
    auto *spinner = new OrvatImageSpinner(OrvatColors::brand, 32, m_loading);
    spinner->setAccessibleName(QStringLiteral("正在加载"));
    loading->addWidget(spinner, 0, Qt::AlignCenter);

    m_scroll->setObjectName(QStringLiteral("announcement_scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport is left unfilled so that the page's own background shows behind the body.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->onRefresh = [this] { refresh(); };

    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_error);
    m_stack->addWidget(m_scroll);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_stack, 1);

    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // Limits F5 to the time when this page or one of its children has focus, so other pages in the
    // same window don't reload this one.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &AnnouncementDetailPage::refresh);
    m_watcher.updateNow();
}

AnnouncementDetailPage::~AnnouncementDetailPage() = default;

// Only the exact type "activity" gets the activity label; an empty or unknown type falls back to
// the official announcement label.
QString AnnouncementDetailPage::kindLabel(const QString &announcementType)
{
    return announcementType == QLatin1String("activity") ? QStringLiteral("Sorvane 活动通知")
                                                         : QStringLiteral("Sorvane 官方公告");
}

// The day is taken after conversion to local time, so it can differ from the day in UTC:
// 2025-03-06 18:00 UTC reads 2025.03.07 at UTC+8. A present but invalid time is treated like a
// missing one.
QString AnnouncementDetailPage::dateLabel(const std::optional<QDateTime> &time)
{
    if (!time || !time->isValid())
        return QStringLiteral("--");
    return time->toLocalTime().toString(QStringLiteral("yyyy.MM.dd"));
}

// States are compared exactly, including case. An empty or unknown state gets the general text, so
// the notice has a headline and an explanation for whatever the service sends.
std::pair<QString, QString> AnnouncementDetailPage::terminalTexts(const QString &lifecycleState)
{
    if (lifecycleState == QLatin1String("withdrawn"))
        return {QStringLiteral("公告已撤回"), QStringLiteral("该公告已由平台撤回，正文不再展示。")};
    if (lifecycleState == QLatin1String("activity_ended"))
        return {QStringLiteral("活动已结束"), QStringLiteral("本次活动已经结束，请关注后续活动。")};
    if (lifecycleState == QLatin1String("expired"))
        return {QStringLiteral("公告已过期"), QStringLiteral("该公告已经超过有效展示时间。")};
    return {QStringLiteral("公告暂不可用"), QStringLiteral("该公告当前无法展示。")};
}

// Derived from the stack's current page and not stored. m_shown alone would not do, because it
// keeps the last detail while the error or loading page is in front.
AnnouncementDetailPage::Shown AnnouncementDetailPage::shown() const
{
    if (m_stack->currentWidget() == m_error)
        return Shown::failure;
    if (m_stack->currentWidget() == m_scroll && m_shown)
        return m_shown->isAvailable ? Shown::announcement : Shown::terminal;
    return Shown::loading;
}

// The pull indicator is withdrawn at once, as the reload reports its progress through update().
// m_markRequested is left as it is, so a refresh does not send a second read request.
void AnnouncementDetailPage::refresh()
{
    m_scroll->setRefreshing(false);
    m_watcher.container().invalidate(announcementDetailProvider(m_announcementId));
}

// Serves an F5 that arrives as a plain key event instead of being taken by the shortcut. Other
// keys go to the base class so that they can still reach the parent.
void AnnouncementDetailPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        refresh();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Picks the stack page for the current state. The body is rebuilt only when the detail differs
// from m_shown, so an equal reload keeps the scroll position and the loaded cover, and a body
// hidden by an error comes back as it was.
void AnnouncementDetailPage::update()
{
    const AsyncValue<AnnouncementDetail> &state =
        m_watcher.watch(announcementDetailProvider(m_announcementId));
    state.when(
        [this](const AnnouncementDetail &detail) {
            if (!detail.isAvailable) {
                if (!m_shown || *m_shown != detail)
                    showTerminal(detail);
            } else {
                // Called for unchanged details too; m_markRequested turns the later calls into
                // no-ops. A detail that is not available does not get here, so showing a notice
                // marks nothing as read.
                markReadOnce(detail.isRead);
                if (!m_shown || *m_shown != detail)
                    showAnnouncement(detail);
            }
            m_stack->setCurrentWidget(m_scroll);
        },
        [this](std::exception_ptr) { m_stack->setCurrentWidget(m_error); },
        [this] { m_stack->setCurrentWidget(m_loading); });
}

// Builds a new body for an available announcement. m_marker is cleared first because it points
// into the body about to be replaced, and headerCard() sets it again only when the announcement is
// unread.
void AnnouncementDetailPage::showAnnouncement(const AnnouncementDetail &detail)
{
    m_shown = detail;
    m_marker = nullptr;
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("announcement_body"));
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(16, 20, 16, 20);
    column->setSpacing(0);
    column->addWidget(headerCard(detail, !detail.isRead, &m_marker, m_body));
    column->addSpacing(16);
    if (!detail.coverUrl.isEmpty()) {
        column->addWidget(new CoverFrame(detail.coverUrl, m_body));
        column->addSpacing(16);
    }
    auto *content = new SpacedTextLabel(detail.content, {15, 400, OrvatColors::text, 1.75}, m_body);
    content->setObjectName(QStringLiteral("announcement_content"));
    column->addWidget(content);
    // The body is stretched to the viewport's height, so the spare space of a short announcement
    // is collected here instead of between the widgets.
    column->addStretch(1);
    // The scroll area takes ownership of the new body and deletes the previous one, so pointers
    // into the old body must not be used from here on.
    m_scroll->setWidget(m_body);
}

// Replaces the body with a notice chosen by the lifecycle state. The announcement's own title,
// content and cover are left out even if the detail carries them, and clearing m_marker keeps it
// from pointing into the deleted card.
void AnnouncementDetailPage::showTerminal(const AnnouncementDetail &detail)
{
    m_shown = detail;
    m_marker = nullptr;
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("announcement_terminal"));
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addSpacing(48);
    auto *icon = new LocalNotificationTypeIcon(
        LocalNotificationVisual::fromType(detail.announcementType), 42, m_body);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    const auto [headline, explanation] = terminalTexts(detail.lifecycleState);
    auto *title = orvatTextLabel(headline, {18, 600, OrvatColors::text}, m_body);
    title->setObjectName(QStringLiteral("announcement_terminal_title"));
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    auto *text = orvatTextLabel(explanation, {14, 400, OrvatColors::secondaryText}, m_body);
    text->setObjectName(QStringLiteral("announcement_terminal_text"));
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    column->addStretch(1);
    m_scroll->setWidget(m_body);
}

// The first available detail settles the matter for the life of the page. The flag is set before
// isRead is tested, so after a detail that was already read, a refresh that reports unread sends
// no request either.
void AnnouncementDetailPage::markReadOnce(bool isRead)
{
    if (m_markRequested)
        return;
    m_markRequested = true;
    if (isRead)
        return;
    ProviderContainer &container = m_watcher.container();
    // The session key is read before the request starts, so markRead() can tell whether the
    // session changed while it was waiting.
    spawn(markRead(this, &container, m_announcementId,
                   container.read(messageCenterSessionKeyProvider)),
          kTag);
}

// Static and given its values by copy, so the request can finish after the page has closed. A
// failed request leaves the counter untouched.
QCoro::Task<> AnnouncementDetailPage::markRead(QPointer<AnnouncementDetailPage> page,
                                               ProviderContainer *container, qint64 announcementId,
                                               MessageCenterSessionKey key)
{
    try {
        const auto repository = container->read(notificationRepositoryProvider);
        auto marking = repository->markAnnouncementRead(announcementId);
        co_await std::move(marking);
    } catch (...) {
        // The next opening tries again while the service says unread.
        co_return;
    }
    // The page is tested first, so the container is not used again once the page has gone. A
    // changed key means the answer belongs to another session, whose counter must not be lowered.
    if (!page || container->read(messageCenterSessionKeyProvider) != key)
        co_return;
    // The counter drops at once, then a silent reload fetches the service's own figures. The
    // reload is spawned separately through settle(), so its failure does not undo the local
    // change.
    container->read(messageCenterSummaryProvider.notifier()).decrementAnnouncementUnreadCount();
    auto reloading = container->read(messageCenterSummaryProvider.notifier()).refreshSilently();
    spawn(settle(std::move(reloading)), kTag);
}

// The order comes from findChildren(), which walks children depth first in the order they were
// created. Labels must therefore be created in the order they appear on screen.
QStringList AnnouncementDetailPage::texts() const
{
    QStringList texts;
    if (!m_body || m_stack->currentWidget() != m_scroll)
        return texts;
    for (const QLabel *label : m_body->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            texts.append(label->text());
    }
    return texts;
}

// m_marker stays set while the loading or error page covers the body, so the visible state has to
// be checked as well. The dot remains after the announcement is marked read, until a differing
// detail rebuilds the body.
bool AnnouncementDetailPage::showsUnreadMarker() const
{
    return m_marker && shown() == Shown::announcement;
}

} // namespace orvat
