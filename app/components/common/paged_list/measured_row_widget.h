#pragma once

#include <QString>
#include <QWidget>

namespace orvat {

// A pooled row of a list that measures its rows once per width and keeps the
// figure with the row. The row answers with that figure while the width
// holds, and with its content's height otherwise. Content whose height
// changes after it was measured (pictures arriving) makes the row in view
// say what it needs now, at most once per turn of the event loop; the list
// connects `heightWanted` and stores the new figure.
//
// A subclass says where the row's figure is (`measure`), how tall its content
// is at a width (`contentHeight`), and, when only some kinds of row can change
// on their own, which (`remeasuresItself`). Install the row as the event
// filter of content whose layout requests should count, as for the row.
class MeasuredRowWidget : public QWidget
{
    Q_OBJECT
public:
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void heightWanted(const QString &key, int width, int height);

protected:
    struct Measure
    {
        QString key;
        int width = 0;
        int height = 0;
    };

    // `fallbackWidth` is the width a row not yet laid out is measured at.
    explicit MeasuredRowWidget(int fallbackWidth, QWidget *parent = nullptr);

    virtual Measure measure() const = 0;
    virtual int contentHeight(int width) const = 0;
    virtual bool remeasuresItself() const { return true; }

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // For content that says it changed in other ways than a layout request.
    void scheduleHeightCheck();

private:

    int m_fallbackWidth;
    bool m_heightCheckScheduled = false;
};

} // namespace orvat
