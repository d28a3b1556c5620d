/*
 * Holds the conversation's rows and turns each new message list into row signals for attached
 * views. setMessages walks the old and new lists side by side, collects change, insert and remove
 * steps without touching the rows, then applies them in order through insertRows, removeRowsAt or
 * a direct replacement. When the lists differ too much, the collected steps are dropped and the
 * rows are rebuilt in a model reset. Row text comes from the describer at the time a view asks, so
 * refreshAll has to announce changes that lie outside the messages.
 */
#include "conversation_timeline_model.h"

#include "app/models/im/im_message_list.h"

#include <algorithm>

namespace orvat {

namespace {

// How far past a difference the comparison looks for the rest of the list: a
// page of older messages is 30; anything larger than this resets.
constexpr int kLookAhead = 64;

} // namespace

ConversationTimelineModel::ConversationTimelineModel(QObject *parent)
    : QAbstractListModel(parent)
{}

void ConversationTimelineModel::setDescriber(std::function<QString(const ImMessage &)> describe)
{
    // Emits nothing: views that already read the rows need refreshAll to ask again.
    m_describe = std::move(describe);
}

void ConversationTimelineModel::refreshAll()
{
    // With no rows, count() - 1 would be -1 and give an invalid index.
    if (!m_rows.empty())
        emit dataChanged(index(0), index(count() - 1), {Qt::DisplayRole, Qt::AccessibleTextRole});
}

int ConversationTimelineModel::rowOf(const QString &identity) const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].identity == identity)
            return int(i);
    }
    return -1;
}

// Entries must not be null, since identities are read through them. An entry whose pointer equals
// the shown row's counts as unchanged and emits no signal, so an updated message has to arrive as
// a new object.
void ConversationTimelineModel::setMessages(const QList<ImMessagePtr> &messages)
{
    const int n = int(messages.size());
    const int old = count();
    // Identities of the incoming list, worked out only where pointers differ.
    std::vector<QString> ids(static_cast<size_t>(n));
    std::vector<char> known(static_cast<size_t>(n), 0);
    const auto idOf = [&](int j) -> const QString & {
        if (!known[size_t(j)]) {
            ids[size_t(j)] = imMessageIdentity(*messages[j]);
            known[size_t(j)] = 1;
        }
        return ids[size_t(j)];
    };
    // Pointer equality is tested first, so an unchanged row never needs its identity computed.
    const auto same = [&](int i, int j) {
        return m_rows[size_t(i)].message == messages[j] || m_rows[size_t(i)].identity == idOf(j);
    };

    // First work out the steps, so a list too different to compare is reset
    // before any step reached the views.
    enum class Step { change, insert, remove };
    struct Op
    {
        Step step;
        int oldIndex;
        int newIndex;
        int count;
    };
    std::vector<Op> ops;
    // Bounds the total look-ahead probes: two lists of 100 get 4 * 200 + 4096 = 4896. A position
    // that matches nothing can cost 64 probes in each direction.
    long budget = 4L * (n + old) + 4096;
    int unmatchedRun = 0;
    bool tooDifferent = false;
    int i = 0;
    int j = 0;
    while (j < n && i < old && !tooDifferent) {
        if (same(i, j)) {
            if (m_rows[size_t(i)].message != messages[j])
                ops.push_back({Step::change, i, j, 1});
            unmatchedRun = 0;
            ++i;
            ++j;
            continue;
        }
        // Old row i found k places further on in the new list means k rows came before it. Old A,B
        // against new X,Y,A,B matches at k = 2, so two rows are inserted.
        int inserted = 0;
        for (int k = 1; k <= kLookAhead && j + k < n && budget > 0; ++k, --budget) {
            if (same(i, j + k)) {
                inserted = k;
                break;
            }
        }
        if (inserted > 0) {
            ops.push_back({Step::insert, i, j, inserted});
            j += inserted;
            continue;
        }
        // The mirror case: old A,B,C against new C matches at k = 2, so two rows are removed.
        int removed = 0;
        for (int k = 1; k <= kLookAhead && i + k < old && budget > 0; ++k, --budget) {
            if (same(i + k, j)) {
                removed = k;
                break;
            }
        }
        if (removed > 0) {
            ops.push_back({Step::remove, i, j, removed});
            i += removed;
            continue;
        }
        // One message in place of another (an echo and the server's copy).
        ops.push_back({Step::change, i, j, 1});
        ++i;
        ++j;
        // A ninth replacement with no match in between gives up, as does a spent budget.
        tooDifferent = ++unmatchedRun > 8 || --budget <= 0;
    }
    if (tooDifferent && old > 0 && n > 0) {
        beginResetModel();
        m_rows.clear();
        m_rows.reserve(size_t(n));
        for (int k = 0; k < n; ++k)
            m_rows.push_back({messages[k], idOf(k)});
        endResetModel();
        return;
    }
    // The loop ended with one list used up, so at most one tail is left: new rows to append or old
    // rows to drop.
    if (j < n)
        ops.push_back({Step::insert, i, j, n - j});
    else if (i < old)
        ops.push_back({Step::remove, i, j, old - i});

    // Steps carry old indices; shift converts them to current rows. After two rows are prepended,
    // a step at old index 2 applies at row 4.
    int shift = 0;
    for (const Op &op : ops) {
        const int at = op.oldIndex + shift;
        switch (op.step) {
        case Step::change:
            m_rows[size_t(at)] = {messages[op.newIndex], idOf(op.newIndex)};
            emit dataChanged(index(at), index(at));
            break;
        case Step::insert:
            // insertRows reads ids directly, so entries not yet computed must be filled first or
            // the rows would get empty identities.
            for (int k = op.newIndex; k < op.newIndex + op.count; ++k)
                idOf(k);
            insertRows(at, messages, op.newIndex, op.count, ids);
            shift += op.count;
            break;
        case Step::remove:
            removeRowsAt(at, op.count);
            shift -= op.count;
            break;
        }
    }
}

void ConversationTimelineModel::insertRows(int at, const QList<ImMessagePtr> &messages, int from,
                                           int count, const std::vector<QString> &identities)
{
    // The last row is inclusive, and the call must come before m_rows changes.
    beginInsertRows({}, at, at + count - 1);
    std::vector<Row> rows;
    rows.reserve(size_t(count));
    for (int k = from; k < from + count; ++k)
        rows.push_back({messages[k], identities[size_t(k)]});
    m_rows.insert(m_rows.begin() + at, std::make_move_iterator(rows.begin()),
                  std::make_move_iterator(rows.end()));
    endInsertRows();
}

void ConversationTimelineModel::removeRowsAt(int at, int count)
{
    beginRemoveRows({}, at, at + count - 1);
    m_rows.erase(m_rows.begin() + at, m_rows.begin() + at + count);
    endRemoveRows();
}

int ConversationTimelineModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant ConversationTimelineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Row &row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_describe ? m_describe(*row.message) : row.message->text;
    case IdentityRole:
        return row.identity;
    default:
        return {};
    }
}

QHash<int, QByteArray> ConversationTimelineModel::roleNames() const
{
    auto names = QAbstractListModel::roleNames();
    names.insert(IdentityRole, "identity");
    return names;
}

} // namespace orvat
