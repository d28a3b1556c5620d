/*
 * Shows one friend request and turns clicks on its buttons into signals that carry the request.
 * bind() stores the request and the busy flag, and refresh() derives the whole display from those
 * two, the side given at construction and the current display names. The row sends nothing itself:
 * whoever handles the signals is expected to call bind() again with the new state.
 */
#include "friend_request_row.h"

#include "app/components/common/text/orvat_label.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "friend_avatar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

// The colour goes through the palette because the style's font() covers only the font.
QLabel *textLabel(const OrvatTextStyle &style, QWidget *parent)
{
    auto *label = new OrvatLabel(parent);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

QPushButton *actionButton(const QString &text, const char *name, OrvatButtonVariant variant,
                          QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    OrvatTheme::applyButtonVariant(button, variant);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Expects a status that is no longer pending: "pending" would fall through to the general label at
// the end, so refresh() asks only for settled requests. The side matters where one party acted:
// "canceled" reads "对方已撤回" to the receiver and "已撤回" to the sender.
QString friendRequestStatusLabel(const QString &status, bool incoming)
{
    if (status == QStringLiteral("accepted"))
        return QStringLiteral("已添加");
    if (status == QStringLiteral("rejected"))
        return incoming ? QStringLiteral("已拒绝") : QStringLiteral("对方已拒绝");
    if (status == QStringLiteral("canceled"))
        return incoming ? QStringLiteral("对方已撤回") : QStringLiteral("已撤回");
    if (status == QStringLiteral("expired"))
        return QStringLiteral("已过期");
    return QStringLiteral("已处理");
}

FriendRequestRow::FriendRequestRow(bool incoming, QWidget *parent)
    : QWidget(parent)
    , m_incoming(incoming)
    , m_avatar(new FriendAvatar(44, this))
    , m_name(textLabel(OrvatTextStyles::bodyLarge.withWeight(600), this))
    , m_message(textLabel(OrvatTextStyles::bodySmall, this))
    , m_reject(actionButton(QStringLiteral("拒绝"), "friend_request_reject",
                            OrvatButtonVariant::Outlined, this))
    , m_accept(actionButton(QStringLiteral("同意"), "friend_request_accept",
                            OrvatButtonVariant::Filled, this))
    , m_withdraw(actionButton(QStringLiteral("撤回"), "friend_request_withdraw",
                              OrvatButtonVariant::Outlined, this))
    , m_status(textLabel(OrvatTextStyles::bodySmall, this))
{
    setObjectName(QStringLiteral("friend_request_row"));
    m_name->setObjectName(QStringLiteral("friend_request_row_name"));
    m_message->setObjectName(QStringLiteral("friend_request_row_message"));
    m_status->setObjectName(QStringLiteral("friend_request_status"));
    // Ignored drops the text's own width from the layout, so a long name or message cannot widen
    // the row or push the buttons out; both labels get what the stretch of 1 leaves them.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    layout->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_name);
    texts->addWidget(m_message);
    layout->addLayout(texts, 1);
    layout->addWidget(m_reject, 0, Qt::AlignVCenter);
    layout->addWidget(m_accept, 0, Qt::AlignVCenter);
    layout->addWidget(m_withdraw, 0, Qt::AlignVCenter);
    layout->addWidget(m_status, 0, Qt::AlignVCenter);

    // The lambdas read m_request at click time, so after a rebind they report the request now
    // shown. It is passed by reference to the member: a directly connected slot that calls bind()
    // changes the object it is reading.
    connect(m_accept, &QPushButton::clicked, this, [this] { emit acceptClicked(m_request); });
    connect(m_reject, &QPushButton::clicked, this, [this] { emit rejectClicked(m_request); });
    connect(m_withdraw, &QPushButton::clicked, this, [this] { emit withdrawClicked(m_request); });
}

void FriendRequestRow::bind(const FriendRequestSummary &request, bool busy)
{
    m_request = request;
    m_busy = busy;
    refresh();
}

// The counterpart is the other party: the requester of a received request, the receiver of a sent
// one. The nickname is what userName() starts from and what it returns unchanged outside a
// container.
QString FriendRequestRow::shownName() const
{
    const qint64 counterpart = m_incoming ? m_request.requesterUserId : m_request.receiverUserId;
    return userName(this, m_request.counterpartNickname,
                    UserNameQuery{.userId = QString::number(counterpart)});
}

QString FriendRequestRow::messageText() const
{
    const QString message = m_request.requestMessage.trimmed();
    if (!message.isEmpty())
        return message;
    return m_incoming ? QStringLiteral("请求添加你为好友") : QStringLiteral("好友申请");
}

// The container is looked up through the widget, which may not be in its final place during
// construction, so following the names waits until the row is shown. The flag is set only after a
// successful connect: a row without a container tries again at its next show, and one that has
// connected does not connect twice.
void FriendRequestRow::showEvent(QShowEvent *event)
{
    if (!m_namesFollowed) {
        if (UserDisplayNameData *names = userDisplayNameData(this)) {
            connect(names, &UserDisplayNameData::changed, this, &FriendRequestRow::refresh);
            m_namesFollowed = true;
        }
    }
    // Names may have been bound before the container could be reached, so they are resolved again
    // here.
    refresh();
    QWidget::showEvent(event);
}

// Can be run at any time and repeatedly, since it reads only stored state. A received pending
// request shows two buttons, a sent one shows withdraw, and a settled one shows the status label.
void FriendRequestRow::refresh()
{
    const QString name = shownName();
    m_avatar->set(m_request.counterpartAvatarUrl, name);
    const QString message = messageText();
    m_name->setText(name);
    m_message->setText(message);
    const bool pending = m_request.isPending();
    m_reject->setVisible(pending && m_incoming);
    m_accept->setVisible(pending && m_incoming);
    m_withdraw->setVisible(pending && !m_incoming);
    for (QPushButton *button : {m_reject, m_accept, m_withdraw})
        button->setEnabled(!m_busy);
    m_status->setVisible(!pending);
    m_status->setText(pending ? QString() : friendRequestStatusLabel(m_request.status, m_incoming));
    setAccessibleName(name);
    // Reads the status label, so it must come after setText above. A sent request without a
    // message that was withdrawn is described as "好友申请，已撤回".
    setAccessibleDescription(pending ? message : message + QStringLiteral("，") + m_status->text());
}

} // namespace orvat
