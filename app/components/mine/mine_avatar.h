#pragma once

#include <QImage>
#include <QWidget>

namespace orvat {

class FriendAvatar;

// The own avatar, round: the picture at `avatarUrl`, or the default avatar
// when there is none. The headers frame it with the membership decoration.
class MineAvatar : public QWidget
{
    Q_OBJECT
public:
    static inline const QString defaultAsset =
        QStringLiteral("assets/images/optimized/figma/mine_avatar.webp");

    explicit MineAvatar(int size, QWidget *parent = nullptr);

    void set(const QString &avatarUrl, const QString &name);
    // Whether the default avatar stands in for a missing picture.
    bool showsDefault() const { return m_remote.isEmpty(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FriendAvatar *m_picture;
    QString m_remote;
    QImage m_default;
};

} // namespace orvat
