#pragma once

#include <QObject>
#include <QSet>

class QAbstractScrollArea;
class QWidget;

namespace orvat {

// Follows every scroll area inside a widget tree, also the ones added to it
// later, and reports how far each has scrolled vertically from its top.
class VerticalScrollWatcher : public QObject
{
    Q_OBJECT

public:
    explicit VerticalScrollWatcher(QWidget *root, QObject *parent = nullptr);

    // How far `area` is from its top, in pixels (for views that scroll by
    // items: more than any threshold once off the first item).
    static qreal offsetOf(const QAbstractScrollArea *area);

signals:
    void scrolled(qreal offset);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void adopt(QWidget *widget);
    void follow(QAbstractScrollArea *area);

    QSet<const QObject *> m_watched;
};

} // namespace orvat
