/*
 * Shows one list of share recipients, narrowed by a search text, and reports the user's choice
 * through signals. The model keeps the whole list and a list of matching positions, so a visible
 * row is an index into those positions and not into the recipients. The delegate reads each row
 * back through the model's roles, resolves one-to-one names while painting, and asks the view for
 * missing avatar images. Mouse and keyboard input end in the view, which emits either the chosen
 * recipient or a request to read the group profiles again. Painting and hit testing share one
 * rectangle for the refresh button, so they must keep using the same function.
 */
#include "share_recipient_list_view.h"

#include "app/components/common/detail/orvat_glyphs.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/messages/messages_avatar_painter.h"
#include "app/components/messages/messages_list_painting.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/utils/grapheme_count.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

namespace orvat {

namespace {

namespace Paint = MessagesListPainting;

constexpr int avatarSide = 40;
const QString kGroupUnavailable = QStringLiteral("群资料暂不可用");
const QString kRefreshGroup = QStringLiteral("重新读取群资料");

// A circular arrow: read again.
void paintRefreshGlyph(QPainter &painter, const QRectF &box, bool hovered)
{
    if (hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::brandTint);
        painter.drawEllipse(box);
    }
    // The kit's glyph, its ring as wide as the box less 9 each side.
    const qreal side = (box.width() - 18) / 0.6;
    // For a 32 wide box the ring is 14 wide, so the glyph's side is 14 / 0.6, about 23.3, centred
    // in the box.
    paintOrvatGlyph(painter, OrvatGlyph::Refresh,
                    QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                    OrvatColors::brand);
}

} // namespace

// The search is built from the member because the argument has been moved from by then. The
// current query is applied again, so a fresh list stays narrowed. All three members change inside
// one reset, since positions from the old list would point at wrong entries in the new one.
void ShareRecipientModel::setRecipients(QList<ChatShareRecipient> recipients)
{
    beginResetModel();
    m_recipients = std::move(recipients);
    m_search = ShareRecipientSearch(m_recipients);
    m_shown = m_search.matches(m_query);
    endResetModel();
}

// An unchanged query returns early because a model reset makes the view drop its current row, and
// with it the keyboard position.
void ShareRecipientModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    beginResetModel();
    m_shown = m_search.matches(m_query);
    endResetModel();
}

// With matches at positions 2 and 5, row 1 yields the recipient at position 5. The pointer goes
// into the model's own list, so it must not be kept across setRecipients(). A row of -1, as an
// invalid index gives, yields null.
const ChatShareRecipient *ShareRecipientModel::recipientAt(int row) const
{
    if (row < 0 || row >= m_shown.size())
        return nullptr;
    return &m_recipients[m_shown[row]];
}

int ShareRecipientModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant ShareRecipientModel::data(const QModelIndex &index, int role) const
{
    const ChatShareRecipient *recipient = recipientAt(index.row());
    if (!recipient || index.parent().isValid())
        return {};
    const bool group = recipient->conversation.kind == ImConversationKind::group;
    switch (role) {
    case Qt::DisplayRole:
        return recipient->title;
    case Qt::AccessibleTextRole:
        // The unavailable notice is painted by the delegate and is not part of the title, so it is
        // added here for screen readers.
        return recipient->isValid() ? recipient->title
                                    : recipient->title + QStringLiteral("，") + kGroupUnavailable;
    case Qt::ToolTipRole:
        return recipient->isValid() ? QVariant() : QVariant(kRefreshGroup);
    case AvatarUrlRole:
        return recipient->avatarUrl.value_or(QString());
    case GroupRole:
        return group;
    case ValidRole:
        return recipient->isValid();
    case PeerRole:
        return group ? QString() : recipient->conversation.targetId.trimmed();
    default:
        return {};
    }
}

class ShareRecipientListView::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(ShareRecipientListView *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // The width can be 0 because the list stretches its rows to the viewport. The height must
        // stay the same for every row, as the view turns on uniform item sizes.
        return {0, rowHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF r(option.rect);
        const bool hovered = option.state & QStyle::State_MouseOver;
        const bool valid = index.data(ShareRecipientModel::ValidRole).toBool();
        if (hovered && valid)
            painter->fillRect(r, OrvatColors::pageBackground);

        QString name = index.data(Qt::DisplayRole).toString();
        const QString peer = index.data(ShareRecipientModel::PeerRole).toString();
        if (!peer.isEmpty()) {
            UserNameQuery query;
            query.imUserId = peer;
            // Resolved before the avatar is set up, because the avatar's letter comes from the
            // shown name. Groups have an empty peer and keep their title.
            name = userName(m_view, name, query);
        }
        const bool group = index.data(ShareRecipientModel::GroupRole).toBool();
        const QRectF avatar(r.left() + 16, r.center().y() - avatarSide / 2.0, avatarSide,
                            avatarSide);
        const MessagesAvatar look{index.data(ShareRecipientModel::AvatarUrlRole).toString(),
                                  leadingGraphemes(name.trimmed(), 1), group};
        if (auto missing = paintMessagesAvatar(*painter, avatar, look, m_view->imageLoader()))
            m_view->requestImage(*missing);

        // An unavailable row reserves 16 + 32 + 8 = 56 on the right, which leaves a gap of 8
        // between the text and the button.
        const qreal trailing = valid ? 16 : 16 + refreshSide + 8;
        const QRectF text(avatar.right() + 12, r.top(), r.right() - avatar.right() - 12 - trailing,
                          r.height());
        const QColor nameColor = valid ? OrvatColors::text : OrvatColors::secondaryText;
        if (valid) {
            Paint::paintLine(*painter, text, name, orvatFont(16, 500), nameColor);
        } else {
            // In a 64 high row the name gets 8 to 34 and the notice below it 32 to 56, measured
            // from the row's top.
            Paint::paintLine(*painter, text.adjusted(0, 8, 0, -r.height() / 2 + 2), name,
                             orvatFont(16, 500), nameColor);
            Paint::paintLine(*painter, text.adjusted(0, r.height() / 2, 0, -8), kGroupUnavailable,
                             orvatFont(12), OrvatColors::secondaryText);
            const QRect button = m_view->refreshRect(index.row());
            // The button's rectangle is in viewport coordinates, so the global cursor position is
            // mapped to the viewport and not to the view.
            const QPoint pointer = m_view->viewport()->mapFromGlobal(QCursor::pos());
            paintRefreshGlyph(*painter, button, hovered && button.contains(pointer));
        }
        if ((option.state & QStyle::State_HasFocus) && m_view->hasFocus()) {
            painter->setPen(QPen(OrvatColors::brand, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(r.adjusted(3, 3, -3, -3), 10, 10);
        }
        painter->restore();
    }

private:
    ShareRecipientListView *m_view;
};

ShareRecipientListView::ShareRecipientListView(const QString &accessibleName, QWidget *parent)
    : MessagesListView(parent)
    , m_model(new ShareRecipientModel(this))
{
    setAccessibleName(accessibleName);
    setModel(m_model);
    setItemDelegate(new Delegate(this));
    setUniformItemSizes(true);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    // Rows are never selected, but the current index still moves with the arrow keys, and
    // keyPressEvent() acts on it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    if (UserDisplayNameData *names = userDisplayNameData(this)) {
        // Names are resolved during painting and not stored in the model, so a changed name needs
        // only a repaint.
        connect(names, &UserDisplayNameData::changed, viewport(), qOverload<>(&QWidget::update));
    }
}

ShareRecipientListView::~ShareRecipientListView() = default;

QRect ShareRecipientListView::refreshRect(int row) const
{
    const ChatShareRecipient *recipient = m_model->recipientAt(row);
    if (!recipient || recipient->isValid())
        return {};
    const QRect r = visualRect(m_model->index(row));
    // QRect's right() is the last pixel inside, hence the + 1: in a 360 wide row at 0 it is 359,
    // the button starts at 312 and ends 16 short of the edge.
    return {r.right() - 16 - refreshSide + 1, r.center().y() - refreshSide / 2, refreshSide,
            refreshSide};
}

void ShareRecipientListView::activateRow(int row)
{
    const ChatShareRecipient *recipient = m_model->recipientAt(row);
    if (!recipient)
        return;
    if (!recipient->isValid()) {
        if (recipient->conversation.kind == ImConversationKind::group)
            emit groupProfilesRefreshRequested();
        return;
    }
    emit recipientChosen(*recipient);
}

void ShareRecipientListView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    MessagesListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !index.isValid())
        return;
    const ChatShareRecipient *recipient = m_model->recipientAt(index.row());
    if (!recipient)
        return;
    // For a valid recipient the whole row is the target; otherwise the release must fall inside
    // the refresh button.
    if (recipient->isValid())
        emit recipientChosen(*recipient);
    else if (refreshRect(index.row()).contains(at))
        emit groupProfilesRefreshRequested();
}

void ShareRecipientListView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        // Without a current index the row is -1 and nothing is emitted, yet the key still counts
        // as handled.
        activateRow(currentIndex().row());
        event->accept();
        return;
    }
    MessagesListView::keyPressEvent(event);
}

void ShareRecipientListView::wheelEvent(QWheelEvent *event)
{
    // Calls QListView directly, so the wheel handling of MessagesListView is bypassed for this
    // list.
    QListView::wheelEvent(event);
}

} // namespace orvat
