#pragma once

#include "app/models/post/feed_post.h"
#include "framework/widgets/provider_watcher.h"

#include <QWidget>
#include <memory>

class QAbstractButton;

namespace orvat {

class ActionGuard;
class Clock;
class PostActionButton;

// The action row under a post: like, comment and (when offered) share. It
// shows the post laid under the account's interaction overlay, so every list
// agrees on likes and counts. Like goes through the interaction coordinator
// (busy while in flight; a tap then does nothing); comment and share each
// run behind a guard of 500 ms. Keys: "post-like-<id>", "post-comment-<id>",
// "post-share-<id>".
class PostListActions : public QWidget
{
    Q_OBJECT
public:
    explicit PostListActions(QWidget *parent = nullptr);
    ~PostListActions() override;

    // Shows `post` (another post or a newer copy); `showShare` offers the
    // share action.
    void bind(const FeedPost &post, bool showShare);

    // The bound post resolved through the overlay, as shown.
    const FeedPost &shownPost() const { return m_shown; }
    bool likeBusy() const { return m_likeBusy; }
    bool shareOffered() const { return m_showShare; }

    QAbstractButton *likeButton() const;
    QAbstractButton *commentButton() const;
    QAbstractButton *shareButton() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void relayout();
    void like();
    void comment();
    void share();
    void ensureGuards();

    FeedPost m_post;
    FeedPost m_shown;
    bool m_showShare = false;
    bool m_likeBusy = false;
    PostActionButton *m_like;
    PostActionButton *m_comment;
    PostActionButton *m_share;
    // Kept for the guards, which read it.
    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<ActionGuard> m_commentGuard;
    std::unique_ptr<ActionGuard> m_shareGuard;
    ProviderWatcher m_watcher;
};

} // namespace orvat
