#pragma once

#include "app/models/bookmark_group/bookmark_group.h"
#include "framework/state/provider_container.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace orvat {

class BookmarkOperationFeedback;

// The body of the sheet in which the user picks the group of one bookmark,
// right after bookmarking a post (new-bookmark mode: the post is in no group
// yet) or to move a bookmark elsewhere. The move is the controller's; the
// sheet chooses the target and shows the outcome. Leaving while a move has no
// settled outcome asks first; a change of session identity closes it.
class BookmarkMoveSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal maxHeightFraction = 0.9;

    // `unavailable`: the post is gone, so its bookmark may only leave its group.
    BookmarkMoveSheet(ProviderContainer &container, BookmarkRelation relation, bool newBookmark,
                      bool unavailable = false, QWidget *parent = nullptr);
    ~BookmarkMoveSheet() override;

    bool newBookmarkMode() const;
    const std::optional<QString> &selected() const { return m_selected; }
    // Absent: no group.
    void select(std::optional<QString> groupId);
    void setSearchText(const QString &text);
    // The groups shown for the search, in snapshot order.
    QList<BookmarkGroup> shownGroups() const;
    QString title() const;
    QString mainButtonText() const;
    bool canMove() const;
    bool doneMode() const;
    QPushButton *mainButton() const { return m_main; }
    QWidget *targets() const { return m_targets; }
    // Where the focus goes when the sheet opens, so Escape reaches it.
    QWidget *keyboardBack() const { return m_keyboardBack; }
    // Whether the sheet asked to close with leave to go (after a move, a
    // confirmed leave or an identity change).
    bool allowPop() const { return m_allowPop; }

    // The main button: closes in done mode, else moves.
    void runMain();
    // "取消", Escape: asks first while a move is pending.
    void leave();
    // A pop the user asks for (a click outside, the back action, a drag
    // down): closes at once when closing was settled or no move is pending,
    // otherwise leave(), which asks.
    void requestPop();

signals:
    // The sheet wants to close.
    void closeRequested();

private:
    std::optional<QString> targetName() const;
    void rebuild();
    bool sameIdentity() const;
    void identityChanged();
    void finish(bool allowPop);
    static QCoro::Task<> runMove(QPointer<BookmarkMoveSheet> self);
    static QCoro::Task<> runLeave(QPointer<BookmarkMoveSheet> self);

    ProviderContainer &m_container;
    BookmarkRelation m_relation;
    bool m_newBookmark;
    bool m_unavailable;
    std::optional<QString> m_selected;
    QString m_search;
    bool m_allowPop = false;
    bool m_leaving = false;
    bool m_moving = false;
    qint64 m_identityGeneration = 0;
    std::optional<QString> m_identityUser;
    ProviderSubscription m_identitySubscription;
    ProviderSubscription m_controllerSubscription;
    QLabel *m_title = nullptr;
    QLabel *m_newLine = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_errorCard = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_errorRetry = nullptr;
    QLineEdit *m_searchField = nullptr;
    QWidget *m_targets = nullptr;
    QVBoxLayout *m_targetsLayout = nullptr;
    BookmarkOperationFeedback *m_feedback = nullptr;
    QPushButton *m_main = nullptr;
    QLabel *m_note = nullptr;
    QPushButton *m_cancel = nullptr;
    QWidget *m_scroll = nullptr;
    QWidget *m_keyboardBack = nullptr; // the BookmarkKeyboardBack around the body
};

// Shows the sheet in the kit's bottom sheet and resolves when it has closed;
// never throws. `unavailable`: the post is gone (see BookmarkMoveSheet).
QCoro::Task<> showBookmarkMoveSheet(QWidget *context, ProviderContainer &container,
                                    BookmarkRelation relation, bool newBookmark,
                                    bool unavailable = false);

} // namespace orvat
