#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace orvat {

class PostAuthorAvatar;
class PostAuthorNameBlock;

// What one author line shows; a pooled row binds a new one per post.
struct PostAuthorHeaderContent
{
    QString name;
    QString avatarUrl;
    QString timeLabel;
    bool verified = false;
    // Whether the avatar and the name block take taps (they emit tapped()).
    bool tappable = false;
    // Object names of the avatar and of the name block, when a screen looks
    // them up ("post-author-avatar", "post-author-name").
    QString avatarKey;
    QString nameKey;
};

// The author line above a post: the round avatar in a round tap area, the
// name (with the amber badge when verified) over the time label, and an
// optional trailing widget (a tag, a follow button) kept to at most 40 % of
// the width.
class PostAuthorHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int avatarSide = 40;
    static constexpr int tapAreaSide = 44;
    static constexpr int avatarDecodeSide = 256;
    static constexpr qreal trailingShare = 0.4;

    explicit PostAuthorHeader(QWidget *parent = nullptr);

    void bind(PostAuthorHeaderContent content);
    const PostAuthorHeaderContent &content() const { return m_content; }

    // The header takes `trailing` (and deletes the one it had); null for none.
    void setTrailing(QWidget *trailing);
    QWidget *trailing() const { return m_trailing; }
    // Shown in the avatar's circle until the picture arrives, or when there
    // is none; the header takes it. Null restores the plain tinted disc.
    void setAvatarPlaceholder(QWidget *placeholder);

    QWidget *avatar() const;
    QWidget *nameBlock() const;

    bool hasHeightForWidth() const override { return false; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void tapped();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void relayout();

    PostAuthorHeaderContent m_content;
    PostAuthorAvatar *m_avatar;
    PostAuthorNameBlock *m_name;
    QPointer<QWidget> m_trailing;
};

} // namespace orvat
