#pragma once

#include "bookmark_detail_rows.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvat {

// The pooled widget of a detail row; it takes whichever row it is bound to.
class BookmarkDetailRowWidget : public QWidget
{
    Q_OBJECT
public:
    explicit BookmarkDetailRowWidget(QWidget *parent = nullptr);

    void bind(const BookmarkDetailRow &row);
    const BookmarkDetailRow &row() const { return m_row; }
    // The tile of a post row (the card that opens the post).
    QWidget *tile() const { return m_tile; }
    QPushButton *organiseButton() const { return m_organise; }
    QPushButton *moveButton() const { return m_move; }
    QPushButton *removeButton() const { return m_remove; }
    QPushButton *actionButton() const { return m_action; }
    QString headline() const;

signals:
    void openRequested(qint64 postId);
    void organiseToggled(const QString &postId);
    void moveRequested(const QString &postId, bool unavailable);
    void removeRequested(const QString &postId);
    void loadMoreRequested();
    void loadMoreUnavailableRequested();
    void retryUnavailableRequested();

private:
    BookmarkDetailRow m_row;
    QWidget *m_tile;
    QWidget *m_unavailableCard;
    QLabel *m_heading;
    QLabel *m_error;
    QLabel *m_note;
    QPushButton *m_organise;
    QWidget *m_actions;
    QPushButton *m_move;
    QPushButton *m_remove;
    QPushButton *m_action;
};

} // namespace orvat
