/*
 * Reads the chats list and the open timeline through their models, taking each row's accessible
 * text. Every reader goes through visibleList, so a hidden list counts as absent and gives null,
 * an invalid index or empty text. No result is kept between calls, which lets callers poll until
 * the window catches up.
 */
#include "chat_screen.h"

#include "app/components/messages/conversation_list_model.h"

#include <QTest>
#include <algorithm>

namespace orvat::e2e {

QAbstractItemView *ChatScreen::visibleList(const QString &name) const
{
    auto *list = m_window->findChild<QAbstractItemView *>(name);
    return list && list->isVisible() ? list : nullptr;
}

QModelIndex ChatScreen::chatRow(const QString &title) const
{
    QAbstractItemView *list = visibleList(QStringLiteral("messages-chats-list"));
    if (!list || !list->model())
        return {};
    QAbstractItemModel *model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        // Rows of other kinds share this list, so a title match alone could pick one that is not a
        // conversation.
        if (index.data(ConversationListModel::KindRole).toInt() ==
                int(ConversationListItem::Kind::conversation) &&
            index.data(Qt::AccessibleTextRole).toString().startsWith(title))
            return index;
    }
    return {};
}

std::string ChatScreen::chatsListed() const
{
    QStringList out;
    QAbstractItemView *list = visibleList(QStringLiteral("messages-chats-list"));
    if (list && list->model()) {
        for (int row = 0; row < list->model()->rowCount(); ++row)
            out << list->model()->index(row, 0).data(Qt::AccessibleTextRole).toString();
    }
    return out.join('\n').toStdString();
}

// True means the click was sent, not that the chat is open; callers then wait for timeline() to
// become non-null.
bool ChatScreen::openChat(const QString &title) const
{
    QAbstractItemView *list = visibleList(QStringLiteral("messages-chats-list"));
    const QModelIndex row = chatRow(title);
    if (!list || !row.isValid())
        return false;
    // The row must be scrolled in before visualRect is asked, or the click could fall outside the
    // viewport.
    list->scrollTo(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    return true;
}

QAbstractItemView *ChatScreen::timeline() const
{
    return visibleList(QStringLiteral("conversation-timeline"));
}

QStringList ChatScreen::rows() const
{
    QStringList out;
    if (QAbstractItemView *view = timeline()) {
        QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->index(row, 0).data(Qt::AccessibleTextRole).toString();
    }
    return out;
}

bool ChatScreen::lastRowContains(const QString &text) const
{
    const QStringList shown = rows();
    // The empty check comes first because last() may not be called on an empty list.
    return !shown.isEmpty() && shown.last().contains(text);
}

bool ChatScreen::anyRowContains(const QString &text) const
{
    const QStringList shown = rows();
    return std::any_of(shown.cbegin(), shown.cend(),
                       [&text](const QString &row) { return row.contains(text); });
}

std::string ChatScreen::tail(int count) const
{
    const QStringList shown = rows();
    // With 10 rows and a count of 3 this starts at row 7; with 2 rows the start of -1 is raised to
    // 0 and both are given.
    return shown.mid(std::max<qsizetype>(0, shown.size() - count)).join('\n').toStdString();
}

} // namespace orvat::e2e
