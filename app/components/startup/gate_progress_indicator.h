#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace orvat {

// The centred, turning progress mark of start-up and legal screens, in the
// brand colour. It turns on a plain timer while visible: it marks waiting and
// measures nothing, so it needs no injected clock.
class GateProgressIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit GateProgressIndicator(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_frames;
    QElapsedTimer m_elapsed;
};

} // namespace orvat
