#pragma once

#include "app/components/messages/messages_list_view.h"
#include "app/models/share/chat_share_recipient.h"
#include "app/viewmodels/share_chat/share_recipient_search.h"

#include <QAbstractListModel>
#include <QList>

namespace orvat {

// The recipients of one tab, narrowed by the page's search. The list and
// its search are replaced together; a keystroke only narrows.
class ShareRecipientModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int AvatarUrlRole = Qt::UserRole + 1;
    static constexpr int GroupRole = Qt::UserRole + 2;
    static constexpr int ValidRole = Qt::UserRole + 3;
    static constexpr int PeerRole = Qt::UserRole + 4;

    using QAbstractListModel::QAbstractListModel;

    void setRecipients(QList<ChatShareRecipient> recipients);
    void setQuery(const QString &query);

    const QList<ChatShareRecipient> &recipients() const { return m_recipients; }
    // The row shown at `row`, or null.
    const ChatShareRecipient *recipientAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void narrow();

    QList<ChatShareRecipient> m_recipients;
    ShareRecipientSearch m_search;
    QString m_query;
    QList<int> m_shown;
};

// Painted rows: avatar (or a person or group mark), the name (one-to-one
// peers through the shown-name resolver) and, for a group whose profile is
// unavailable, "群资料暂不可用" with a button that reads the profiles again.
// A click, Return or Space on a row chooses it; on an unavailable group it
// reads the profiles again instead.
class ShareRecipientListView : public MessagesListView
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 64;
    static constexpr int refreshSide = 32;

    ShareRecipientListView(const QString &accessibleName, QWidget *parent = nullptr);
    ~ShareRecipientListView() override;

    ShareRecipientModel *recipientModel() const { return m_model; }
    // Where the refresh button of `row` is painted (empty for other rows).
    QRect refreshRect(int row) const;
    // Acts on `row` as a click on its body does.
    void activateRow(int row);

signals:
    void recipientChosen(const orvat::ChatShareRecipient &recipient);
    void groupProfilesRefreshRequested();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    class Delegate;
    friend class Delegate;

    ShareRecipientModel *m_model;
};

} // namespace orvat
