#pragma once

#include <QScrollArea>

namespace orvat {

// One row of cards that keeps its natural width: when the room is narrower
// it scrolls sideways, with the wheel (either direction turns it) and the
// Left and Right keys, and a wheel the row cannot use goes on to the page.
class MineQuickActionsLayout : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int keyStep = 80;

    // The layout takes `cards`.
    explicit MineQuickActionsLayout(const QList<QWidget *> &cards, int spacing,
                                    QWidget *parent = nullptr);

    bool scrollsSideways() const;
    int offset() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_row;
};

} // namespace orvat
