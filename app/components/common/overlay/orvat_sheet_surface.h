#pragma once

#include <QPointer>
#include <QWidget>

namespace orvat {

// The surface of the app's bottom sheets: white, top corners rounded (16),
// its child clipped to that shape, and the bottom safe area kept clear below
// the child. Desktop windows have no safe area, so the inset is 0 unless set.
class OrvatSheetSurface : public QWidget
{
    Q_OBJECT
public:
    static constexpr int defaultCornerRadius = 16;

    explicit OrvatSheetSurface(QWidget *child = nullptr, QWidget *parent = nullptr);

    // The surface takes `child`; a previous child is deleted.
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    void setCornerRadius(int radius);
    int cornerRadius() const { return m_radius; }
    void setBottomInset(int inset);
    int bottomInset() const { return m_bottomInset; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();

    QPointer<QWidget> m_child;
    QColor m_color;
    int m_radius = defaultCornerRadius;
    int m_bottomInset = 0;
};

} // namespace orvat
