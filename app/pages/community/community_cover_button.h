#pragma once

#include <QPushButton>

namespace orvat {

class OrvatImageSpinner;

// A button on the community's cover: white text on a dark translucent pill,
// readable on any picture. While busy a spinner stands in for the label (the
// pill keeps its width) and taps are refused.
class CommunityCoverButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CommunityCoverButton(const QString &text, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool busy() const { return m_busy; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    OrvatImageSpinner *m_spinner;
    bool m_busy = false;
};

} // namespace orvat
