/*
 * Lets the user pick one friend as the on-site contact and checks the friendship again before
 * returning it. rebuild() watches the session and the visible friends, keeps the eligible ones in
 * DelegateFriendModel, and the list view shows them through DelegateFriendFilter, which applies
 * the search text. The choice is held as a friend id in m_selectedId, so it can be restored after
 * the rows are replaced. confirm() starts confirmOnce(), which asks for consent, searches for the
 * friend through the repository, waits for a list reload under way and closes the sheet only when
 * session, list and search result agree. selectCompanionDelegate() awaits that result.
 */
#include "companion_delegate_picker.h"

#include "app/api/friend/friend_providers.h"
#include "app/api/friend/friend_repository.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/detail/orvat_status_glyphs.h"
#include "app/components/common/detail/painted_icon.h"
#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/overlay/orvat_overlay_surface.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/session/session_store.h"
#include "app/stores/friend/visible_friends.h"
#include "framework/async/spawn.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace orvat {

namespace {

// kChanged is for checks that ran and did not hold, kSearchFailed for a search that threw, so the
// user knows whether to choose someone else or to try again.
const QString kChanged = QStringLiteral("好友关系或账号状态已变化，请重新选择联系人");
const QString kSearchFailed = QStringLiteral("暂时无法核验好友关系，请稍后重试");

// Starts above Qt::UserRole to stay clear of Qt's own roles. The filter passes them through, so
// the view's indexes answer them as well.
enum Role {
    FriendIdRole = Qt::UserRole + 1,
    NicknameRole,
    PlatformIdRole,
};

constexpr int rowHeight = 64;
constexpr int avatarSide = 40;

} // namespace

bool companionDelegateEligible(const FriendSummary &friendSummary, const QString &signedInUserId,
                               const std::optional<QString> &providerUserId)
{
    // Four things rule a friend out: an id that is not positive, being the signed-in user, being
    // the booking's provider, and having no platform id. The last is needed because confirmOnce()
    // searches by it.
    if (friendSummary.friendUserId <= 0)
        return false;
    // Ids are compared as decimal text because the other two arrive as strings: 42 becomes "42"
    // and equals a provider id of " 42 " after trimming. An empty signed-in id matches nobody.
    const QString id = QString::number(friendSummary.friendUserId);
    if (id == signedInUserId.trimmed())
        return false;
    if (providerUserId && id == providerUserId->trimmed())
        return false;
    return !friendSummary.platformId().isEmpty();
}

bool companionDelegateMatches(const FriendSummary &friendSummary, const QString &shownName,
                              const QString &query)
{
    // Only the case is folded here; the search field's handler has already trimmed the query. An
    // empty query accepts everyone.
    const QString needle = query.toLower();
    if (needle.isEmpty())
        return true;
    // The nickname is searched as well as the shown name, so a friend listed under another name
    // can still be found by it.
    return shownName.toLower().contains(needle) ||
           friendSummary.nickname.toLower().contains(needle) ||
           friendSummary.platformId().toLower().contains(needle);
}

bool companionDelegateConfirmedBy(const FriendSummary &friendSummary,
                                  const QList<FriendCandidate> &candidates)
{
    // One and the same candidate must meet all four conditions: a matching id on one entry and a
    // friend mark on another do not add up. An empty list confirms nothing.
    for (const FriendCandidate &candidate : candidates) {
        if (candidate.id == friendSummary.friendUserId &&
            candidate.platformId() == friendSummary.platformId() && candidate.isFriend &&
            !candidate.isBlocked)
            return true;
    }
    return false;
}

// The eligible friends with the names they show.
class DelegateFriendModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // The shown name is part of the row and of its comparison, so a new name alone makes setRows()
    // see a change and refresh the list.
    struct Row
    {
        FriendSummary friendSummary;
        QString shownName;
        friend bool operator==(const Row &, const Row &) = default;
    };

    void setRows(QList<Row> rows)
    {
        // Equal rows are left alone because a model reset makes the view lose its current row and
        // selection. When a reset does happen, rebuild() selects the friend again.
        if (rows == m_rows)
            return;
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const QList<Row> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat list: only the invalid root index has children.
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const Row &row = m_rows.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return row.shownName;
        case Qt::AccessibleTextRole:
            // The rows are painted by hand, so the platform id drawn under the name has to be
            // offered to assistive technology here.
            return row.shownName + QStringLiteral("，Sorv号 ") + row.friendSummary.platformId();
        case FriendIdRole:
            return row.friendSummary.friendUserId;
        case NicknameRole:
            return row.friendSummary.nickname;
        case PlatformIdRole:
            return row.friendSummary.platformId();
        default:
            return {};
        }
    }

private:
    QList<Row> m_rows;
};

// Narrows the list to the query without rebuilding it.
class DelegateFriendFilter : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setQuery(const QString &query)
    {
        if (query == m_query)
            return;
        m_query = query;
        // Has filterAcceptsRow() asked again about the rows, while the source model keeps its data
        // untouched.
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &) const override
    {
        // The cast requires the source model to be a DelegateFriendModel, which the picker's
        // constructor sets. It gives direct access to the whole row, as matching needs both the
        // friend and the shown name.
        const auto *model = static_cast<const DelegateFriendModel *>(sourceModel());
        const DelegateFriendModel::Row &row = model->rows().at(sourceRow);
        return companionDelegateMatches(row.friendSummary, row.shownName, m_query);
    }

private:
    QString m_query;
};

namespace {

// A painted row: a round letter avatar, the name, "Sorv号" and the mark.
class DelegateFriendDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The same height for every row, which setUniformItemSizes() on the list relies on.
        return {option.rect.width(), rowHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The view uses one painter for its rows, so pens, brushes and hints set here must be
        // undone by restore() before the next row is drawn.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect box = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        if (selected)
            painter->fillRect(box, OrvatColors::brandTint);
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(OrvatColors::brand, 2));
            painter->setBrush(Qt::NoBrush);
            // A 2 pixel pen is centred on its path, so moving the path in by 1 keeps the whole
            // stroke inside the row.
            painter->drawRect(QRectF(box).adjusted(1, 1, -1, -1));
        }
        const QString name = index.data(Qt::DisplayRole).toString();
        // In a row starting at 0 the avatar runs from 16 to 56, and the text then starts 12
        // further on, at 68.
        const QRectF avatar(box.left() + 16, box.center().y() - avatarSide / 2.0, avatarSide,
                            avatarSide);
        painter->setPen(Qt::NoPen);
        painter->setBrush(OrvatColors::brandTint.darker(105));
        painter->drawEllipse(avatar);
        painter->setPen(OrvatColors::brand);
        painter->setFont(orvatFont(16, 600));
        painter->drawText(avatar, Qt::AlignCenter, name.trimmed().left(1));

        const int textLeft = int(avatar.right()) + 12;
        // Leaves room for the mark on the right. For a row from 0 and 480 wide, right() is 479, so
        // the text is 479 - 68 - 48 = 363 wide and ends at 431, 12 before the mark at 443. Name
        // and id share this box, one aligned to its top and one to its bottom.
        const QRect textBox(textLeft, box.top() + 10, box.right() - textLeft - 48,
                            box.height() - 20);
        painter->setPen(OrvatColors::text);
        painter->setFont(OrvatTextStyles::bodyLarge.font());
        painter->drawText(textBox, Qt::AlignLeft | Qt::AlignTop,
                          painter->fontMetrics().elidedText(name, Qt::ElideRight, textBox.width()));
        painter->setPen(OrvatColors::secondaryText);
        painter->setFont(OrvatTextStyles::bodySmall.font());
        painter->drawText(textBox, Qt::AlignLeft | Qt::AlignBottom,
                          QStringLiteral("Sorv号 ") + index.data(PlatformIdRole).toString());

        const QRectF mark(box.right() - 36, box.center().y() - 10, 20, 20);
        if (selected) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(OrvatColors::brand);
            painter->drawEllipse(mark);
            // The inset of 4 leaves a 12 by 12 check inside the 20 by 20 disc.
            paintOrvatStatusGlyph(*painter, OrvatStatusGlyph::Check, mark.adjusted(4, 4, -4, -4),
                                  Qt::white, 2);
        } else {
            painter->setPen(QPen(OrvatColors::secondaryText, 1.5));
            painter->setBrush(Qt::NoBrush);
            painter->drawEllipse(mark.adjusted(1, 1, -1, -1));
        }
        painter->restore();
    }
};

QIcon crossIcon()
{
    return paintedIcon(
        [](QPainter &painter, const QRectF &box, const QColor &color) {
            paintOrvatStatusGlyph(painter, OrvatStatusGlyph::Cross, box, color, 2);
        },
        OrvatColors::text);
}

} // namespace

// Sets up the widgets and connections only. No friends are read here; rebuild() fills the model
// and decides which part of the sheet is visible.
CompanionDelegatePicker::CompanionDelegatePicker(CompanionBooking booking, QWidget *parent)
    : ConsumerWidget(parent)
    , m_booking(std::move(booking))
    , m_search(new QLineEdit)
    , m_list(new QListView)
    , m_model(new DelegateFriendModel(this))
    , m_filter(new DelegateFriendFilter(this))
    , m_friendsView(new CompanionAsync)
    , m_empty(orvatTextLabel(QString(),
                             OrvatTextStyles::bodyMedium.withColor(OrvatColors::secondaryText)))
    , m_error(orvatTextLabel(QString(), OrvatTextStyles::bodySmall.withColor(OrvatColors::error)))
    , m_next(new QPushButton(QStringLiteral("下一步")))
    , m_close(new OrvatIconButton(OrvatGlyph::Back, QStringLiteral("关闭联系人选择")))
{
    setObjectName(QStringLiteral("companion-delegate-picker"));
    static_cast<OrvatIconButton *>(m_close)->setCustomIcon(crossIcon());
    connect(m_close, &QAbstractButton::clicked, this, [this] { popOverlay(this); });

    auto *title = orvatTextLabel(QStringLiteral("选择现场联系人"), OrvatTextStyles::titleLarge);
    auto *header = new QHBoxLayout;
    header->addWidget(title, 1);
    header->addWidget(m_close);

    m_search->setObjectName(QStringLiteral("companion-delegate-search"));
    m_search->setClearButtonEnabled(true);
    auto *searchField =
        new OrvatInputField(m_search, orvatInputDecoration(QStringLiteral("搜索好友昵称或 Sorv 号"),
                                                           QString(), OrvatInputKind::Search));
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Trimmed here so that blanks around the text do not count as part of the query. Filtering
        // changes the number of rows, so the empty message has to be looked at again straight
        // afterwards.
        m_filter->setQuery(text.trimmed());
        updateEmptyAndNext();
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_search->clearFocus(); });

    auto *note = orvatTextLabel(
        QStringLiteral("从已有好友中选择。对方须成年并完成平台要求，接受邀请后授权才生效。"),
        OrvatTextStyles::bodySmall);
    note->setWordWrap(true);

    m_filter->setSourceModel(m_model);
    m_list->setObjectName(QStringLiteral("companion-delegate-list"));
    m_list->setAccessibleName(QStringLiteral("可选择的好友"));
    // setModel() gives the view a new selection model, so the connection to selectionModel() below
    // has to come after it.
    m_list->setModel(m_filter);
    m_list->setItemDelegate(new DelegateFriendDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Follows the keyboard as well as the mouse. An invalid index, as when no row is left, does
    // not clear m_selectedId.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    m_selectedId = current.data(FriendIdRole).toLongLong();
                updateEmptyAndNext();
            });
    // Needed beside the handler above, because clicking the row that is already current does not
    // emit currentChanged.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            selectFriend(index.data(FriendIdRole).toLongLong());
    });

    // Both source lists are invalidated, not visibleFriendsProvider, which is the one rebuild()
    // watches.
    m_friendsView->setRetry([this] {
        container().invalidate(friendsProvider);
        container().invalidate(offlineFriendsProvider);
    });
    m_empty->setObjectName(QStringLiteral("companion-delegate-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_error->setObjectName(QStringLiteral("companion-delegate-error"));
    m_error->setWordWrap(true);
    m_error->hide();

    m_next->setObjectName(QStringLiteral("companion-delegate-next"));
    styleCompanionButton(m_next, CompanionButtonLook::Filled);
    // Stays disabled until updateEmptyAndNext() finds an eligible friend chosen in a loaded list.
    m_next->setEnabled(false);
    connect(m_next, &QPushButton::clicked, this, &CompanionDelegatePicker::confirm);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    column->addLayout(header);
    column->addWidget(searchField);
    column->addWidget(note);
    // The loading or error view, the list and the empty message take turns in the same space: each
    // has stretch 1 and the code shows one of them at a time. The two hidden below wait for the
    // first loaded list.
    column->addWidget(m_friendsView, 1);
    column->addWidget(m_list, 1);
    column->addWidget(m_empty, 1);
    column->addWidget(m_error);
    column->addWidget(m_next);
    m_list->hide();
    m_empty->hide();
}

CompanionDelegatePicker::~CompanionDelegatePicker() = default;

QSize CompanionDelegatePicker::sizeHint() const
{
    // Taller than any window: the sheet caps it at its share of the window.
    return {480, 4000};
}

void CompanionDelegatePicker::rebuild()
{
    // The flag keeps repeated rebuilds from connecting again, which would schedule an update
    // several times per change. It is set only once the name data is found, so later rebuilds keep
    // looking until then.
    if (!m_namesFollowed) {
        // A remark edited while the sheet is open renames its row.
        if (UserDisplayNameData *names = userDisplayNameData(this)) {
            connect(names, &UserDisplayNameData::changed, this,
                    [this] { watcher().scheduleUpdate(); });
            m_namesFollowed = true;
        }
    }
    const SessionIdentity identity = watch(sessionIdentityProvider);
    const AsyncValue<CursorPage<FriendSummary>> friends = watch(visibleFriendsProvider);
    // Wakes a confirmOnce() that is waiting for the reload to end, whether it ended with a value
    // or an error. The source is moved out and the member reset before setDone(), so a waiter that
    // asks again gets a new source, not the finished one.
    if (!friends.isLoading() && m_friendsSettled) {
        SharedTaskSource<void> settled = std::move(*m_friendsSettled);
        m_friendsSettled.reset();
        settled.setDone();
    }
    // An error counts only once loading is over. During a reload that still has a value the list
    // stays up; without a value the loading view is shown.
    const bool failed = friends.hasError() && !friends.isLoading();
    if (failed || !friends.hasValue()) {
        // Makes selectedEligibleFriend() return nothing, which disables "下一步". m_selectedId is
        // kept, so the choice comes back together with the list.
        m_listLoaded = false;
        if (failed)
            m_friendsView->showError(friends.error());
        else
            m_friendsView->showLoading();
        m_friendsView->show();
        m_list->hide();
        m_empty->hide();
        updateEmptyAndNext();
        return;
    }
    m_listLoaded = true;
    m_friendsView->hide();
    QList<DelegateFriendModel::Row> rows;
    for (const FriendSummary &item : friends.value().items) {
        // A session without a user id passes an empty string, which excludes no friend as being
        // oneself.
        if (!companionDelegateEligible(item, identity.userId.value_or(QString()),
                                       m_booking.providerUserId))
            continue;
        UserNameQuery query;
        query.userId = QString::number(item.friendUserId);
        query.imUserId = item.imUserId;
        rows.append({item, userName(this, item.nickname, query)});
    }
    m_model->setRows(std::move(rows));
    // Replacing the rows leaves the view without a current row, so the friend is looked up again
    // by id among the rows the filter lets through. A friend who is no longer in the model is not
    // selected, and "下一步" is then disabled.
    if (m_selectedId) {
        for (int row = 0; row < m_filter->rowCount(); ++row) {
            const QModelIndex index = m_filter->index(row, 0);
            if (index.data(FriendIdRole).toLongLong() == *m_selectedId) {
                m_list->selectionModel()->setCurrentIndex(index,
                                                          QItemSelectionModel::ClearAndSelect);
                break;
            }
        }
    }
    updateEmptyAndNext();
}

QList<FriendSummary> CompanionDelegatePicker::shownFriends() const
{
    QList<FriendSummary> shown;
    // The model may still hold rows from before an error, so nothing is reported while the list is
    // not shown.
    if (!m_listLoaded)
        return shown;
    // A row number in the filter is not one in the model: with a query active, filter row 0 may be
    // model row 3. mapToSource() translates it.
    for (int row = 0; row < m_filter->rowCount(); ++row)
        shown.append(
            m_model->rows().at(m_filter->mapToSource(m_filter->index(row, 0)).row()).friendSummary);
    return shown;
}

void CompanionDelegatePicker::selectFriend(qint64 friendUserId)
{
    // Set even when no visible row has this id. Whether the choice counts is decided by
    // selectedEligibleFriend(), which needs the friend to be in the model.
    m_selectedId = friendUserId;
    for (int row = 0; row < m_filter->rowCount(); ++row) {
        const QModelIndex index = m_filter->index(row, 0);
        if (index.data(FriendIdRole).toLongLong() == friendUserId) {
            m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            break;
        }
    }
    updateEmptyAndNext();
}

QString CompanionDelegatePicker::errorText() const
{
    // isVisibleTo() asks whether the label would show once the picker does, so the text can be
    // read even while the picker itself is not on screen.
    return m_error->isVisibleTo(this) ? m_error->text() : QString();
}

void CompanionDelegatePicker::setVerifying(bool verifying)
{
    // Must be set before updateEmptyAndNext() runs at the end, since that keeps "下一步" disabled for
    // as long as this flag is true.
    m_verifying = verifying;
    m_search->setEnabled(!verifying);
    m_next->setText(verifying ? QStringLiteral("正在核验好友关系…") : QStringLiteral("下一步"));
    updateEmptyAndNext();
}

void CompanionDelegatePicker::setError(const QString &text)
{
    m_error->setText(text);
    // An empty text hides the label, so it takes no space in the column.
    m_error->setVisible(!text.isEmpty());
}

void CompanionDelegatePicker::updateEmptyAndNext()
{
    // While the list is not loaded, rebuild() has already hidden both widgets, and a change in the
    // search field must not bring them back.
    if (m_listLoaded) {
        const bool none = m_filter->rowCount() == 0;
        // No rows with a blank search means that there is nobody to choose; no rows with a query
        // means that nobody matched. With rows present the text is hidden, so its value does not
        // matter.
        m_empty->setText(m_filter->rowCount() == 0 && m_search->text().trimmed().isEmpty()
                             ? QStringLiteral("暂无可选择的好友，请先在消息中添加并确认好友关系")
                             : QStringLiteral("未找到匹配的好友"));
        m_list->setVisible(!none);
        m_empty->setVisible(none);
    }
    // Runs in the unloaded state too, where no friend is found and the button is disabled.
    m_next->setEnabled(!m_verifying && selectedEligibleFriend().has_value());
}

// List and identity are passed in so that confirmOnce() can judge the values it has just read,
// independently of the rows last put into the model. A list without a value has no eligible
// friend.
std::optional<FriendSummary>
CompanionDelegatePicker::eligibleFriendIn(const AsyncValue<CursorPage<FriendSummary>> &list,
                                          qint64 friendUserId,
                                          const SessionIdentity &identity) const
{
    if (!list.hasValue())
        return std::nullopt;
    for (const FriendSummary &item : list.value().items) {
        if (item.friendUserId == friendUserId &&
            companionDelegateEligible(item, identity.userId.value_or(QString()),
                                      m_booking.providerUserId))
            return item;
    }
    return std::nullopt;
}

SharedTask<void> CompanionDelegatePicker::friendsSettled()
{
    // The source is made on first demand and shared by later callers until rebuild() completes it.
    // Call this only while the list is loading, as a settled list may bring no further rebuild to
    // end the wait.
    if (!m_friendsSettled)
        m_friendsSettled.emplace();
    return m_friendsSettled->task();
}

std::optional<FriendSummary> CompanionDelegatePicker::selectedEligibleFriend() const
{
    if (!m_selectedId || !m_listLoaded)
        return std::nullopt;
    // The model holds only friends who passed companionDelegateEligible() in rebuild(), so finding
    // the id is enough. It searches the model and not the filter, so the query plays no part here.
    for (const DelegateFriendModel::Row &row : m_model->rows()) {
        if (row.friendSummary.friendUserId == *m_selectedId)
            return row.friendSummary;
    }
    return std::nullopt;
}

void CompanionDelegatePicker::confirm()
{
    // m_confirming covers the whole run, including the open dialog; m_verifying covers only the
    // checks after consent. Either one keeps a second confirmation from starting.
    if (m_confirming || m_verifying)
        return;
    spawn(confirmOnce(this), QStringLiteral("orvat.companion"));
}

// The picker can be destroyed during any co_await, so it is held by a QPointer, and self is tested
// after each wait before it is used again. Every return that leaves the sheet open after
// m_confirming is set has to clear the flag, or "下一步" would do nothing from then on.
QCoro::Task<> CompanionDelegatePicker::confirmOnce(QPointer<CompanionDelegatePicker> self)
{
    // A copy, so the person named in the dialog, checked afterwards and returned is the same one,
    // even if the selection or the list changes meanwhile.
    const std::optional<FriendSummary> chosen = self->selectedEligibleFriend();
    if (!chosen)
        co_return;
    self->m_confirming = true;
    // Remembered to notice a changed session: it is compared after the dialog and once more after
    // the search, because the friend belongs to the list of this user.
    const SessionIdentity identity = self->read(sessionIdentityProvider);
    self->m_search->clearFocus();
    UserNameQuery nameQuery;
    nameQuery.userId = QString::number(chosen->friendUserId);
    const QString shown = userName(self, chosen->nickname, nameQuery);

    auto *dialog = new OrvatAlertDialog(
        QStringLiteral("确认指定现场联系人？"),
        shown + QStringLiteral("\nSorv号 ") + chosen->platformId() +
            QStringLiteral("\n\n对方接受后可按授权确认到场与服务开始、结束；不能替你付款或取消整单"
                           "。请确认对方已满18周岁并愿意担任现场联系人。"));
    dialog->addAction(QStringLiteral("返回选择"), false);
    dialog->addAction(QStringLiteral("确认邀请"), true);
    const std::any answer = co_await showOrvatDialog(self, dialog);
    if (!self)
        co_return;
    // A dialog dismissed without an action holds no bool, the cast gives null, and this is treated
    // like "返回选择".
    const bool *accepted = std::any_cast<bool>(&answer);
    if (!accepted || !*accepted) {
        self->m_confirming = false;
        co_return;
    }
    // Checked before the search, so a session that changed behind the dialog sends no request for
    // a friend chosen under the old one.
    if (self->read(sessionIdentityProvider) != identity) {
        self->setError(kChanged);
        self->m_confirming = false;
        co_return;
    }
    self->setVerifying(true);
    // Clears the message of an earlier attempt, which would otherwise stay visible while this one
    // runs.
    self->setError(QString());

    // Stays empty when the search fails, which differs from a search that succeeds with an empty
    // list: the first ends in kSearchFailed, the second in kChanged.
    std::optional<QList<FriendCandidate>> candidates;
    try {
        const std::shared_ptr<FriendRepository> repository = self->read(friendRepositoryProvider);
        auto searching = repository->searchFriendCandidates(chosen->platformId(), std::nullopt);
        CursorPage<FriendCandidate> page = co_await std::move(searching);
        candidates = page.items;
    } catch (...) {
        candidates.reset();
    }
    if (!self)
        co_return;
    // A reload of the list under way (the live list replacing the cached one,
    // say) is waited for and judged when it has settled, not taken for a
    // change: refusing then would turn away a friend nothing happened to.
    while (candidates && self->read(visibleFriendsProvider).isLoading()) {
        // The loop asks for the loading state again after each wait, since another reload may have
        // begun by the time this resumes. A failed search skips the wait, as the list could not
        // change the outcome.
        try {
            co_await self->friendsSettled();
        } catch (const SharedTaskAbandoned &) {
            co_return; // the sheet went
        }
        if (!self)
            co_return;
    }
    if (!candidates) {
        self->setError(kSearchFailed);
    } else {
        // Session and list are read afresh, because both may have changed during the waits above.
        const SessionIdentity now = self->read(sessionIdentityProvider);
        const AsyncValue<CursorPage<FriendSummary>> friends = self->read(visibleFriendsProvider);
        // A list that ended in an error cannot prove the friendship, even if it still carries an
        // older value, so it leads to a refusal.
        const bool listSettled = !friends.isLoading() && !friends.hasError();
        const bool stillEligible =
            listSettled && self->eligibleFriendIn(friends, chosen->friendUserId, now).has_value();
        // All three must hold: the same session as at the start, the friend still eligible in the
        // current list, and the search naming the same person as a friend who is not blocked. If
        // the friend was removed while the dialog was open, the list no longer has the id and
        // kChanged is shown.
        if (now == identity && stillEligible &&
            companionDelegateConfirmedBy(*chosen, *candidates)) {
            // The flags are cleared before the overlay is popped, so the picker is not touched
            // again after it has been told to close.
            self->m_confirming = false;
            self->m_verifying = false;
            popOverlay(self, *chosen);
            co_return;
        }
        self->setError(kChanged);
    }
    // Reached only when the check failed: the sheet stays open with its error, the search field
    // works again and the user can choose anew or retry.
    self->setVerifying(false);
    self->m_confirming = false;
}

QCoro::Task<std::optional<FriendSummary>> selectCompanionDelegate(const QWidget *context,
                                                                  CompanionBooking booking)
{
    // The booking supplies the provider's user id, which keeps the provider from being offered as
    // the contact.
    auto *picker = new CompanionDelegatePicker(std::move(booking));
    auto *sheet = new OrvatBottomSheet(picker);
    sheet->setMaxHeightFraction(0.85);
    const std::any result = co_await showOrvatBottomSheet(context, sheet);
    // Only confirmOnce() closes the sheet with a FriendSummary. The close button pops it without a
    // value, so the cast gives null and the caller gets nothing.
    if (const auto *chosen = std::any_cast<FriendSummary>(&result))
        co_return *chosen;
    co_return std::nullopt;
}

} // namespace orvat
