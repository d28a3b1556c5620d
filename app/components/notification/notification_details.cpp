/*
 * Shows one notification in a modal dialog and keeps each window to a single such dialog. A
 * request finds the slot object kept for its window, takes a number there, closes the dialog still
 * open and waits for it to finish. It then checks that it is still the newest request in the same
 * session before presenting its own dialog through the guarded navigation. The dialog builds its
 * contents once, from the item, and afterwards listens to the message centre's session key so that
 * it can close itself when the key changes.
 */
#include "notification_details.h"

#include "app/components/common/text/orvat_text_label.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_theme.h"
#include "app/stores/messages/message_center_summary_controller.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/pending_result.h"
#include "framework/routing/router.h"
#include "framework/state/provider.h"
#include "framework/widgets/provider_scope.h"
#include "local_notification_type_icon.h"
#include "notification_message_text.h"
#include "notification_presentation.h"
#include "notification_status_label.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int kPictogramSide = 22;
constexpr int kCirclePadding = 12;

// The pictogram on its visual's background, in a circle.
class PictogramBadge : public QWidget
{
public:
    PictogramBadge(const LocalNotificationVisual &visual, QWidget *parent)
        : QWidget(parent)
        , m_background(visual.background)
    {
        // 22 + 2 * 12 = 46, so the circle is 46 across and the layout margins leave exactly 22 for
        // the icon.
        const int side = kPictogramSide + 2 * kCirclePadding;
        setFixedSize(side, side);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(kCirclePadding, kCirclePadding, kCirclePadding, kCirclePadding);
        layout->addWidget(new LocalNotificationTypeIcon(visual, kPictogramSide, this));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_background);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_background;
};

// What one window remembers of its details dialog; a child of the window's
// root navigator, so it ends with it.
class DetailsSlot : public QObject
{
public:
    explicit DetailsSlot(QObject *owner)
        : QObject(owner)
    {
        // The name is the slot's identity: of() finds an existing slot by it, so it has to be set
        // before the next lookup.
        setObjectName(objectNameValue());
    }

    static QString objectNameValue() { return QStringLiteral("orvat-notification-details"); }

    // Finds or creates the slot. The owner is the root navigator if there is a router, else the
    // navigator around the context, else the window itself. Callers with the same owner share one
    // slot, which is what limits the dialogs. The context must not be null.
    static DetailsSlot *of(QWidget *context)
    {
        QObject *owner = nullptr;
        if (Router *router = Router::of(context))
            owner = router->rootNavigator();
        if (!owner)
            owner = NavigatorStack::of(context);
        if (!owner)
            owner = context->window();
        // Direct children only, so that a slot belonging to an owner nested deeper is not taken
        // for this one.
        auto *found = owner->findChild<QObject *>(objectNameValue(), Qt::FindDirectChildrenOnly);
        // The class has no Q_OBJECT, so qobject_cast is not available; the cast relies on the
        // object name being used for slots alone.
        return found ? static_cast<DetailsSlot *>(found) : new DetailsSlot(owner);
    }

    // Number of the latest request; a request holding a smaller number has been overtaken.
    quint64 requests = 0;
    // Becomes null by itself when the dialog is destroyed.
    QPointer<NotificationDetailsDialog> open;
    PendingResult finished; // of the open dialog
};

// Without a provider container the result is empty, and two empty results compare equal, so the
// session check in showNotificationDetails then passes.
std::optional<MessageCenterSessionKey> sessionKeyOf(const QWidget *context)
{
    ProviderContainer *container = ProviderScope::containerOf(context);
    if (!container)
        return std::nullopt;
    return container->read(messageCenterSessionKeyProvider);
}

// Runs as the guarded action. The parameters are taken by value because a coroutine may outlive
// its caller's variables; the pointers are guarded and tested first, since either object may have
// gone before the action starts.
QCoro::Task<std::any> presentDetails(QPointer<QWidget> context, NotificationItem item,
                                     QPointer<DetailsSlot> slot)
{
    if (!context || !slot)
        co_return std::any{};
    auto *dialog = new NotificationDetailsDialog(item);
    // Recorded before the wait below, so that a later request can find this dialog and close it
    // while it is showing.
    slot->open = dialog;
    const QWidget *at = context.data();
    co_return co_await showOrvatDialog(at, dialog);
}

} // namespace

// Defined here so that the header needs no provider types. The destructor is defaulted in this
// file for the same reason: unique_ptr must see the complete type to delete it.
struct NotificationDetailsDialog::SessionWatch
{
    // The session the dialog was shown in; empty until followSession() has found a container.
    std::optional<MessageCenterSessionKey> key;
    ProviderSubscription subscription;
};

NotificationDetailsDialog::NotificationDetailsDialog(const NotificationItem &item, QWidget *parent)
    : OrvatDialog(nullptr, parent)
    , m_item(item)
    , m_session(std::make_unique<SessionWatch>())
{
    setObjectName(QStringLiteral("notification_details_dialog"));
    const LocalNotificationVisual visual = NotificationPresentation::visualFor(item);
    const NotificationPresentation presentation = NotificationPresentation::forItem(item);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new PictogramBadge(visual, body), 0, Qt::AlignHCenter);

    m_title = orvatTextLabel(item.title, OrvatTextStyles::titleMedium, body);
    m_title->setObjectName(QStringLiteral("notification_details_title"));
    m_title->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_title);

    m_status = new NotificationStatusLabel(presentation, body);
    m_status->setObjectName(QStringLiteral("notification_details_status"));
    column->addWidget(m_status, 0, Qt::AlignHCenter);

    // No line limit: the details show the summary uncut, whatever its length.
    m_text = new NotificationMessageText(item, std::nullopt, body);
    m_text->setObjectName(QStringLiteral("notification_details_text"));
    m_text->setSelectable(true);
    column->addWidget(m_text);

    m_time = orvatTextLabel(timeTextOf(item), OrvatTextStyles::bodySmall, body);
    m_time->setObjectName(QStringLiteral("notification_details_time"));
    // Hidden when empty, so the layout keeps no blank row for a missing time.
    m_time->setVisible(!m_time->text().isEmpty());
    column->addWidget(m_time);

    column->addSpacing(4);
    m_acknowledge = new QPushButton(QStringLiteral("我知道了"), body);
    m_acknowledge->setObjectName(QStringLiteral("notification_details_acknowledge"));
    OrvatTheme::applyButtonVariant(m_acknowledge, OrvatButtonVariant::Filled);
    connect(m_acknowledge, &QPushButton::clicked, this, [this] {
        if (isCurrent())
            close();
    });
    column->addWidget(m_acknowledge);
    setContent(body);
    setAccessibleName(item.title);
}

NotificationDetailsDialog::~NotificationDetailsDialog() = default;

QString NotificationDetailsDialog::titleText() const
{
    return m_title->text();
}

QString NotificationDetailsDialog::timeText() const
{
    return m_time->text();
}

QString NotificationDetailsDialog::timeTextOf(const NotificationItem &item)
{
    // Presence decides which time is used and validity is tested only afterwards, so a set but
    // invalid occurred time gives an empty text.
    const std::optional<QDateTime> &time = item.occurredAt ? item.occurredAt : item.createdAt;
    if (!time || !time->isValid())
        return {};
    return time->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Calls followSession() as showEvent() does; whichever first finds a container subscribes, and the
// other call returns early.
void NotificationDetailsDialog::presented()
{
    followSession();
    m_acknowledge->setFocus(Qt::OtherFocusReason);
}

void NotificationDetailsDialog::showEvent(QShowEvent *event)
{
    OrvatDialog::showEvent(event);
    followSession();
}

// Subscribes to the session key at most once. It needs the dialog to be placed where a provider
// scope can be found, which is why it is not called from the constructor; without a container it
// does nothing and a later call can try again.
void NotificationDetailsDialog::followSession()
{
    if (m_session->subscription.isActive())
        return;
    ProviderContainer *container = ProviderScope::containerOf(this);
    if (!container)
        return;
    // Read before listening, so that the callback has a key to compare with and ignores a
    // notification that repeats it.
    m_session->key = container->read(messageCenterSessionKeyProvider);
    // Guarded, because the callback and the timer it starts must not touch a dialog that has been
    // destroyed.
    QPointer<NotificationDetailsDialog> self(this);
    m_session->subscription = container->listen(messageCenterSessionKeyProvider,
                                                [self](const MessageCenterSessionKey &next) {
                                                    if (!self || next == self->m_session->key)
                                                        return;
                                                    // Not from inside the provider's notification:
                                                    // after this turn.
                                                    QTimer::singleShot(0, self.data(), [self] {
                                                        if (self)
                                                            self->close();
                                                    });
                                                });
}

// The item is taken by value so that it survives the suspensions. After each wait the context and
// the slot may be gone, hence the guarded pointers.
QCoro::Task<> showNotificationDetails(QWidget *context, NotificationItem item)
{
    if (!context)
        co_return;
    QPointer<QWidget> alive(context);
    const std::optional<MessageCenterSessionKey> key = sessionKeyOf(context);
    QPointer<DetailsSlot> slot = DetailsSlot::of(context);
    // Example: this call raises the counter from 4 to 5 and waits; another call makes it 6. On
    // resuming, this one sees 6 instead of 5 and opens nothing.
    const quint64 request = ++slot->requests;

    if (slot->open) {
        // A local copy, because the slot's own field may be replaced, or the slot destroyed,
        // during the wait.
        PendingResult finished = slot->finished;
        // A dialog already closing is only waited for, not closed a second time.
        if (!slot->open->isClosing())
            slot->open->close();
        co_await finished;
    }
    // Repeats the conditions taken before the wait: living context and slot, newest request,
    // unchanged session.
    if (!alive || !slot || slot->requests != request || sessionKeyOf(alive) != key)
        co_return;

    PendingResult finished;
    // Stored before the dialog is shown, so that a request arriving meanwhile has something to
    // wait for.
    slot->finished = finished;
    GuardedNavigation::Action action = std::bind(presentDetails, alive, std::move(item), slot);
    auto showing = GuardedNavigation::runGuardedModal(alive, std::move(action));
    co_await std::move(showing);
    // Clears the record only if it is still this request's; a newer one may have put its own
    // result and dialog there.
    if (slot && slot->finished == finished)
        slot->open = nullptr;
    // Completed last, after the slot is cleared, so a waiting request does not resume while this
    // dialog is still recorded. It is also reached when the guarded run opened nothing.
    finished.complete();
}

} // namespace orvat
