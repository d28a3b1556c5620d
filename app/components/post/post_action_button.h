#pragma once

#include <QAbstractButton>
#include <QColor>

namespace orvat {

class OrvatImageSpinner;

// One action of a post's action row: an icon and a short text, placed left,
// centred or right in its cell. Busy, a small spinner takes the icon's place.
// Assistive technology hears the label and the text ("点赞 12"); the
// tooltip is the label.
class PostActionButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Glyph { Like, Comment, Share };

    PostActionButton(Glyph glyph, Qt::Alignment alignment, QWidget *parent = nullptr);

    // `filled` fills the icon (a liked heart).
    void set(const QString &label, const QString &text, QColor color, bool filled);
    void setAlignment(Qt::Alignment alignment);
    void setBusy(bool busy);

    bool busy() const { return m_busy; }
    QString label() const { return m_label; }
    QColor color() const { return m_color; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QRectF contentRect() const;
    QRectF iconRect() const;

    Glyph m_glyph;
    Qt::Alignment m_alignment;
    OrvatImageSpinner *m_spinner;
    QString m_label;
    QColor m_color;
    bool m_filled = false;
    bool m_busy = false;
    bool m_ring = false;
};

} // namespace orvat
