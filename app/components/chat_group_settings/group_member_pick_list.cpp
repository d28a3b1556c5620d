/*
 * A list of members with either a round check or a text tag at the end of each row, where the
 * owner decides what is checked. Clicks, keys and selection changes from outside leave as
 * rowActivated, and a check written to the model leaves as toggleRequested; neither changes a row.
 * The owner answers with setChecked(), whose dataChanged starts the mark's animation and copies
 * the checks into Qt's selection. The delegate paints the mark from the animated progress, not
 * from the row's flag. Replacing the rows drops the running animations.
 */
#include "group_member_pick_list.h"

#include "app/components/common/paged_list/list_accessibility.h"
#include "app/components/messages/messages_avatar_painter.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace orvat {

namespace {

const QColor kCheckedFill(0x1E, 0x5E, 0x44);
const QColor kUncheckedEdge(0xEB, 0xEA, 0xE6);

// The letter for an avatar without a picture, taken as one user-perceived character: an emoji of
// several UTF-16 units stays whole, where a plain left(1) could cut it in half. Blank text gives
// "群".
QString firstGrapheme(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("群");
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    // toNextBoundary() returns -1 when it finds no boundary; one unit is taken then.
    const qsizetype end = finder.toNextBoundary();
    return trimmed.left(end > 0 ? end : 1);
}

// Mixes red, green and blue separately, `from` at 0 and `to` at 1. Alpha is not carried over, so
// the result is opaque.
QColor blend(const QColor &from, const QColor &to, qreal t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                            from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t);
}

// `text` in `box` on at most `lines` lines, the last one elided.
void paintLines(QPainter &painter, const QRectF &box, const QString &text, const QFont &font,
                int lines)
{
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList shown;
    layout.beginLayout();
    while (shown.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(box.width());
        // The last permitted line gets the whole remaining text, not just what the layout put on
        // it. Otherwise it would always fit, and no "…" would show that more follows.
        if (shown.size() == lines - 1)
            shown << metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, box.width());
        else
            shown << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    const qreal lineHeight = metrics.height();
    // Centres the block on the box: one line starts half a line height above the middle, two lines
    // a full one.
    qreal y = box.center().y() - lineHeight * shown.size() / 2.0;
    painter.setFont(font);
    for (const QString &line : shown) {
        painter.drawText(QRectF(box.left(), y, box.width(), lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

} // namespace

// --- model

GroupMemberPickModel::GroupMemberPickModel(GroupMemberPickMark mark, QObject *parent)
    : QAbstractListModel(parent)
    , m_mark(mark)
{}

void GroupMemberPickModel::setRows(QList<GroupMemberPickRow> rows)
{
    // An equal list skips the reset, which would cut off check marks that are still turning.
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// Stores the state before it emits, as turnMark() works out its starting point from that. An
// unknown id or an unchanged state emits nothing, so no animation starts.
void GroupMemberPickModel::setChecked(qint64 userId, bool checked)
{
    const int row = rowOf(userId);
    if (row < 0 || m_rows[row].checked == checked)
        return;
    m_rows[row].checked = checked;
    const QModelIndex at = index(row);
    // Naming the role matters: markChanged() ignores a change whose role list lacks it.
    emit dataChanged(at, at, {Qt::CheckStateRole});
}

// Searches from the top and returns the first match, so ids have to be unique for later rows to be
// reachable.
int GroupMemberPickModel::rowOf(qint64 userId) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).userId == userId)
            return i;
    }
    return -1;
}

int GroupMemberPickModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a row used as parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant GroupMemberPickModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const GroupMemberPickRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return row.name;
    case Qt::AccessibleTextRole:
        // The tag is painted apart from the name, so it is joined to the spoken text here: name
        // "Ann" with tag "T" reads "Ann，T".
        return m_mark == GroupMemberPickMark::tag && !row.tag.isEmpty()
                   ? row.name + QStringLiteral("，") + row.tag
                   : row.name;
    case Qt::CheckStateRole:
        if (m_mark == GroupMemberPickMark::check)
            return row.checked ? Qt::Checked : Qt::Unchecked;
        // An empty value, unlike Qt::Unchecked, tells Qt that the row has no check at all.
        return {};
    case UserIdRole:
        return row.userId;
    case AvatarUrlRole:
        return row.avatarUrl;
    case TagRole:
        return row.tag;
    default:
        return {};
    }
}

// Turns a check written by Qt into a request to the owner. `value` is ignored because the request
// means a flip, and true says that the request was sent; the row changes when the owner calls
// setChecked().
bool GroupMemberPickModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    Q_UNUSED(value);
    if (role != Qt::CheckStateRole || m_mark != GroupMemberPickMark::check || !index.isValid() ||
        index.row() >= m_rows.size())
        return false;
    emit toggleRequested(m_rows.at(index.row()).userId);
    return true;
}

Qt::ItemFlags GroupMemberPickModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (m_mark == GroupMemberPickMark::check)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

// --- painting

class GroupMemberPickList::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(GroupMemberPickList *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(option.rect.width(), kRowHeight);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const QRectF r = option.rect;
        const QString name = index.data(Qt::DisplayRole).toString();
        const qint64 userId = index.data(GroupMemberPickModel::UserIdRole).toLongLong();
        // The view uses one painter for its rows, so pen, brush, font and hints are put back at
        // the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_MouseOver)
            painter->fillRect(r, OrvatColors::pageBackground);

        const QRectF avatar(r.left() + 16, r.center().y() - kAvatarSide / 2.0, kAvatarSide,
                            kAvatarSide);
        const MessagesAvatar look{index.data(GroupMemberPickModel::AvatarUrlRole).toString(),
                                  firstGrapheme(name), false};
        // A picture that the painting reports as missing is requested through the view.
        if (auto missing = paintMessagesAvatar(*painter, avatar, look, m_view->imageLoader()))
            m_view->requestImage(*missing);

        // The right limit for the name. It starts 16 from the edge and moves to 12 before the
        // check or the tag when there is one.
        qreal textRight = r.right() - 16;
        if (m_view->m_model->mark() == GroupMemberPickMark::check) {
            const QRectF mark(r.right() - 16 - kCheckSide, r.center().y() - kCheckSide / 2.0,
                              kCheckSide, kCheckSide);
            paintCheck(*painter, mark, m_view->checkProgress(userId));
            textRight = mark.left() - 12;
        } else if (const QString tag = index.data(GroupMemberPickModel::TagRole).toString();
                   !tag.isEmpty()) {
            const QFont font = orvatFont(11, 500);
            const QFontMetricsF metrics(font);
            // Leaves 6 on each side of the tag's text and 2 above and below it.
            const QSizeF size(metrics.horizontalAdvance(tag) + 12, metrics.height() + 4);
            const QRectF frame(r.right() - 16 - size.width(), r.center().y() - size.height() / 2,
                               size.width(), size.height());
            painter->setPen(QPen(OrvatColors::outline, 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            painter->setPen(OrvatColors::secondaryText);
            painter->setFont(font);
            painter->drawText(frame, Qt::AlignCenter, tag);
            textRight = frame.left() - 12;
        }

        painter->setPen(OrvatColors::text);
        const QRectF text(avatar.right() + 12, r.top(), textRight - avatar.right() - 12,
                          r.height());
        // Rows with a check keep the name on one line; rows of the other kind may use two.
        paintLines(*painter, text, name, orvatFont(16, 500),
                   m_view->m_model->mark() == GroupMemberPickMark::check ? 1 : 2);

        // The current row keeps its focus state, so the view's own focus is asked as well before
        // the ring is drawn.
        if ((option.state & QStyle::State_HasFocus) && m_view->hasFocus()) {
            painter->setPen(QPen(OrvatColors::brand, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(r.adjusted(3, 3, -3, -3), 10, 10);
        }
        painter->restore();
    }

private:
    static void paintCheck(QPainter &painter, const QRectF &box, qreal progress)
    {
        const QRectF circle = box.adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setPen(QPen(blend(kUncheckedEdge, kCheckedFill, progress), 1.5));
        painter.setBrush(blend(Qt::white, kCheckedFill, progress));
        painter.drawEllipse(circle);
        // At 0 there is no tick to draw; above that it fades in with the same progress that
        // colours the circle.
        if (progress <= 0)
            return;
        QColor tick = Qt::white;
        tick.setAlphaF(progress);
        painter.setPen(QPen(tick, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // The tick's three points are fractions of the box, so it scales with the mark's size.
        QPainterPath path;
        path.moveTo(box.left() + box.width() * 0.28, box.top() + box.height() * 0.52);
        path.lineTo(box.left() + box.width() * 0.44, box.top() + box.height() * 0.67);
        path.lineTo(box.left() + box.width() * 0.73, box.top() + box.height() * 0.36);
        painter.drawPath(path);
    }

    GroupMemberPickList *m_view;
};

// --- view

GroupMemberPickList::GroupMemberPickList(GroupMemberPickMark mark, QWidget *parent)
    : MessagesListView(parent)
    , m_model(new GroupMemberPickModel(mark, this))
{
    // Its selection is its check marks: Qt's cells say so and toggle them.
    unmarkPaintedListAccessible(this);
    setModel(m_model);
    setItemDelegate(new Delegate(this));
    setUniformItemSizes(true);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setSelectionMode(MultiSelection);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &GroupMemberPickList::markChanged);
    // Progress and animations are kept by user id and belong to the old rows. Without clearing
    // them, a returning id would show its old progress in place of its new state. Qt also empties
    // the selection on a reset, so it is rebuilt from the checks.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_turns.clear();
        m_progress.clear();
        syncSelection();
    });
    // setModel() creates the selection model, so this connection has to come after it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &GroupMemberPickList::selectionToggled);
}

QItemSelectionModel::SelectionFlags GroupMemberPickList::selectionCommand(const QModelIndex &,
                                                                          const QEvent *) const
{
    // Clicks and keys go through rowActivated; only the owner's checks select.
    return QItemSelectionModel::NoUpdate;
}

// Makes Qt's selection equal to the checked rows, or empty in a list without checks. select()
// emits selectionChanged before it returns; m_syncing keeps selectionToggled() from taking that
// for a user's action.
void GroupMemberPickList::syncSelection()
{
    m_syncing = true;
    QItemSelection checked;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->mark() == GroupMemberPickMark::check && m_model->rows().at(row).checked)
            checked.select(m_model->index(row), m_model->index(row));
    }
    selectionModel()->select(checked, QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
}

// Handles a selection changed from outside, such as by assistive technology. If A is checked and B
// gets selected, the selection first goes back to A, then rowActivated(B) is sent, and B is
// selected once the owner checks it.
void GroupMemberPickList::selectionToggled(const QItemSelection &selected,
                                           const QItemSelection &deselected)
{
    if (m_syncing)
        return;
    QList<qint64> rows;
    // Ids are collected before anything is emitted, since an owner that replaces the rows in
    // answer would make these indexes invalid.
    for (const QModelIndex &index : selected.indexes() + deselected.indexes())
        rows.append(index.data(GroupMemberPickModel::UserIdRole).toLongLong());
    syncSelection();
    for (const qint64 userId : rows)
        emit rowActivated(userId);
}

GroupMemberPickList::~GroupMemberPickList() = default;

QRect GroupMemberPickList::rowRect(qint64 userId) const
{
    const int row = m_model->rowOf(userId);
    return row < 0 ? QRect() : visualRect(m_model->index(row));
}

// An entry in m_progress wins over the row's flag. It stays after the animation ends, holding the
// end value, until the rows are reset.
qreal GroupMemberPickList::checkProgress(qint64 userId) const
{
    if (const auto at = m_progress.constFind(userId); at != m_progress.constEnd())
        return *at;
    const int row = m_model->rowOf(userId);
    return row >= 0 && m_model->rows().at(row).checked ? 1.0 : 0.0;
}

void GroupMemberPickList::markChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                      const QList<int> &roles)
{
    if (!roles.contains(Qt::CheckStateRole))
        return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const GroupMemberPickRow &entry = m_model->rows().at(row);
        turnMark(entry.userId, entry.checked);
    }
    syncSelection();
}

// A mark reversed halfway turns back from where it is: checked and at 0.4, then unchecked, it runs
// from 0.4 to 0. Without an earlier entry it starts at the opposite of the new state.
void GroupMemberPickList::turnMark(qint64 userId, bool checked)
{
    // The model holds the new state already: start from where the mark was.
    const qreal from = m_progress.value(userId, checked ? 0.0 : 1.0);
    auto &animation = m_turns[userId];
    if (!animation)
        animation = std::make_unique<ClockAnimation>();
    // Set before the animation starts, so that a repaint before its first step does not show the
    // finished mark.
    m_progress.insert(userId, from);
    QPointer<GroupMemberPickList> self(this);
    animation->start(animationClock().get(), from, checked ? 1.0 : 0.0, kCheckTransition,
                     QEasingCurve(QEasingCurve::InOutQuad), [self, userId](qreal value) {
                         // QPointer turns null when the list is destroyed, so a late step does
                         // nothing.
                         if (!self)
                             return;
                         self->m_progress.insert(userId, value);
                         // The rectangle is looked up at each step because the row may have
                         // scrolled since the last one.
                         self->viewport()->update(self->rowRect(userId));
                     });
}

void GroupMemberPickList::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    MessagesListView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && index.isValid())
        emit rowActivated(index.data(GroupMemberPickModel::UserIdRole).toLongLong());
}

// Return, Enter and Space activate the current row and stop here, so the base view does not act on
// them too. Other keys, and these three when there is no current row, go to the base view.
void GroupMemberPickList::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
         event->key() == Qt::Key_Space) &&
        currentIndex().isValid()) {
        emit rowActivated(currentIndex().data(GroupMemberPickModel::UserIdRole).toLongLong());
        event->accept();
        return;
    }
    MessagesListView::keyPressEvent(event);
}

} // namespace orvat
