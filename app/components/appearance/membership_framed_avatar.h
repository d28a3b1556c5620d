#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <optional>

namespace orvat {

// A frame's artwork, contained in its box; nothing when there is no artwork
// or it cannot be loaded. Decorative: no mouse, no focus, not read out.
class MembershipFrameImage : public QWidget
{
    Q_OBJECT
public:
    explicit MembershipFrameImage(QWidget *parent = nullptr);

    void setFrameId(const std::optional<QString> &frameId);
    const std::optional<QString> &frameId() const { return m_frameId; }
    // Whether it draws anything for its frame id.
    bool hasArtwork() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> m_frameId;
};

// An avatar of `size` with its frame over it. The frame reaches past the
// square (it is drawn on the square's parent, right above it), so nothing
// clips it; the avatar fills the square. The frame follows the square as it
// moves, shows and hides.
class MembershipFramedAvatar : public QWidget
{
    Q_OBJECT
public:
    MembershipFramedAvatar(int size, QWidget *avatar, QWidget *overlay = nullptr,
                           QWidget *parent = nullptr);
    ~MembershipFramedAvatar() override;

    void setFrameId(const std::optional<QString> &frameId);
    const std::optional<QString> &frameId() const { return m_frame->frameId(); }
    MembershipFrameImage *frameImage() const { return m_frame; }
    QWidget *avatar() const { return m_avatar; }
    int side() const { return m_size; }

    // The frame artwork's box relative to the square's top left; empty for
    // an id without geometry.
    static QRectF frameRect(const std::optional<QString> &frameId, qreal size);

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    bool event(QEvent *event) override;

private:
    void syncFrame();

    int m_size;
    QPointer<QWidget> m_avatar;
    QPointer<QWidget> m_overlay;
    QPointer<MembershipFrameImage> m_frame;
};

} // namespace orvat
