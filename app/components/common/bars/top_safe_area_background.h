#pragma once

#include <QWidget>

namespace orvat {

// Paints a white band across the top safe-area inset, over `child`, which fills
// the whole area. The band ("top-safe-area-background") exists only while the
// inset is above 0 and lets pointer input through. Desktop windows have no
// inset, so the band appears only where a caller sets one.
class TopSafeAreaBackground : public QWidget
{
    Q_OBJECT
public:
    explicit TopSafeAreaBackground(QWidget *child, QWidget *parent = nullptr);

    void setTopInset(int inset);
    int topInset() const { return m_inset; }
    QWidget *child() const { return m_child; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    QWidget *m_child;
    QWidget *m_band = nullptr;
    int m_inset = 0;
};

} // namespace orvat
