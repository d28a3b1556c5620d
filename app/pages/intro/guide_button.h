#pragma once

#include <QAbstractButton>

namespace orvat {

class HoverFocusRing;

// The buttons of the intro guide: an outlined stadium ("跳过"), a filled
// stadium ("立即进入") or a filled circle with an arrow ("下一页", its
// tooltip and accessible name). Sizes follow the guide's scale.
class GuideButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Look { OutlinedStadium, FilledStadium, ArrowCircle };

    GuideButton(Look look, const QString &text, QWidget *parent = nullptr);

    Look look() const { return m_look; }
    void setScale(qreal scale);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Look m_look;
    qreal m_scale = 1;
    HoverFocusRing *m_ring;
};

} // namespace orvat
