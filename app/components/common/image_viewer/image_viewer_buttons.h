#pragma once

#include "app/components/common/buttons/focus_ring_button.h"
#include "app/components/common/detail/orvat_status_glyphs.h"

namespace orvat {

// A round button of the full-screen image viewers: a white glyph on a dark,
// translucent disc, at least 44 by 44. Its tooltip is its accessible name.
class ImageViewerIconButton : public FocusRingButton
{
    Q_OBJECT
public:
    ImageViewerIconButton(OrvatStatusGlyph glyph, const QString &tooltip,
                          QWidget *parent = nullptr);

    QSize sizeHint() const override { return {44, 44}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    OrvatStatusGlyph m_glyph;
};

// A white text button of the viewers ("保存", "重试"), at least 44 by 44;
// outlined where it stands alone on black.
class ImageViewerTextButton : public FocusRingButton
{
    Q_OBJECT
public:
    enum class Frame { None, Outline };

    explicit ImageViewerTextButton(const QString &text, Frame frame = Frame::None,
                                   QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    Frame m_frame;
};

} // namespace orvat
