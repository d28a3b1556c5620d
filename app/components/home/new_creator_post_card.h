#pragma once

#include "app/models/home/home_content.h"

#include <QMetaObject>
#include <QWidget>

namespace orvat {

class PostAuthorHeader;
class PostFeedCard;
class PostFollowButton;
class PostListActions;
class PostMediaGrid;

// A new creator's post on the home page, built from the post list parts: the
// author line (the shown name of the creator, joined label, badge, and the
// follow button when asked), title, body, the cover as the only picture (no
// grid without one) and the actions with share. Made to be pooled: setPost
// moves it to another post.
class NewCreatorPostCard : public QWidget
{
    Q_OBJECT
public:
    explicit NewCreatorPostCard(QWidget *parent = nullptr);
    ~NewCreatorPostCard() override;

    void setPost(const HomePost &post, bool showFollow);
    const HomePost &post() const { return m_post; }
    bool showsFollow() const { return m_showFollow; }

    // A pooled list says whether the card is placed in its viewport, so the
    // picture is only asked for while it is.
    void setPlacedInView(bool placed);

    PostFeedCard *card() const { return m_card; }
    PostAuthorHeader *authorHeader() const { return m_header; }
    PostFollowButton *followButton() const { return m_follow; }
    PostMediaGrid *mediaGrid() const { return m_grid; }
    PostListActions *actions() const { return m_actions; }
    // The name the author line shows.
    QString shownName() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void followRequested();
    void openRequested();
    // The height for a width may have changed (the picture arrived).
    void contentHeightChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void bindHeader();

    HomePost m_post;
    bool m_showFollow = false;
    PostAuthorHeader *m_header;
    PostFollowButton *m_follow;
    PostMediaGrid *m_grid;
    PostListActions *m_actions;
    PostFeedCard *m_card;
    QMetaObject::Connection m_namesChanged;
};

} // namespace orvat
