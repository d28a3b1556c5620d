#pragma once

#include <QPointer>
#include <QWidget>

namespace orvat {

class OverlayEntry;

// The widget of one overlay entry: the barrier of a modal (covering the whole
// layer) or just the content's box. Keeps Tab focus inside a modal.
class OverlayFrame : public QWidget
{
    Q_OBJECT
public:
    OverlayFrame(OverlayEntry *entry, QWidget *host);

    QList<QWidget *> focusableChildren() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void backAction();

    QPointer<OverlayEntry> m_entry;
};

} // namespace orvat
