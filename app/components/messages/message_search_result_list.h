#pragma once

#include "app/viewmodels/messages/message_search_rules.h"
#include "messages_list_view.h"

#include <QAbstractListModel>
#include <QList>
#include <functional>

class QScrollBar;

namespace orvat {

// Calls `onNear` when the user scrolls `bar` to within `distance` of its end;
// not when the end moves under it (content replaced, a window resized).
void connectScrollNearEnd(QScrollBar *bar, int distance, std::function<void()> onNear);

// One found message as its row shows it.
struct MessageSearchResultRow
{
    QString messageId;
    QString name;
    QString avatarUrl;
    QString time;
    QString preview;
    // Where the keyword occurs in `preview`.
    QList<MessageSearchMatch> matches;
};

class MessageSearchResultModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        MessageIdRole = Qt::UserRole + 1,
        // The highlighted pieces of the preview, in order (QStringList).
        HighlightedRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<MessageSearchResultRow> rows);
    const QList<MessageSearchResultRow> &rows() const { return m_rows; }
    const MessageSearchResultRow *row(int index) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // What a screen reader reads: name, time and preview.
    static QString accessibleText(const MessageSearchResultRow &row);

private:
    QList<MessageSearchResultRow> m_rows;
};

// The found messages: painted rows (round avatar, name, time, and the
// preview in at most two lines with the keyword highlighted) separated by
// dividers. Rows do not react to clicks. Scrolling to within 100 px of the
// end says so.
class MessageSearchResultList : public MessagesListView
{
    Q_OBJECT
public:
    static constexpr int avatarSide = 40;
    static constexpr int nearEndDistance = 100;

    explicit MessageSearchResultList(QWidget *parent = nullptr);
    ~MessageSearchResultList() override;

    MessageSearchResultModel *resultModel() const { return m_model; }
    void setRows(QList<MessageSearchResultRow> rows);

    // The preview as drawn in a row `width` wide: at most two lines, the
    // second cut with "…" when it does not fit, and the matches that remain.
    struct Preview
    {
        QString text;
        QList<MessageSearchMatch> matches;
        int lines = 0;
    };
    static Preview fitPreview(const MessageSearchResultRow &row, qreal width);
    static qreal previewWidth(int rowWidth);

signals:
    void nearEnd();

private:
    class Delegate;
    friend class Delegate;

    MessageSearchResultModel *m_model;
};

} // namespace orvat
