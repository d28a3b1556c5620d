#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace orvat {

// The effect of the nickname watermark on a sample picture: a 4:3 box with
// rounded corners, the picture cropped to cover it and, when enabled,
// "水印：" + the text in the bottom-right corner, outlined black and filled
// white as the published images carry it.
class PostWatermarkPreview : public QWidget
{
    Q_OBJECT
public:
    explicit PostWatermarkPreview(const QString &text = QString(), bool enabled = false,
                                  QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool watermarkEnabled() const { return m_enabled; }
    void setWatermarkEnabled(bool enabled);
    // What is drawn in the corner ("水印：" + text), empty when disabled.
    QString shownWatermark() const;

    // Sizes that follow the box's shorter side.
    struct Metrics
    {
        qreal fontSize = 0; // 3.5 % of the side, within 8..48
        qreal margin = 0;   // 2.5 % of the side, at least 4
        qreal stroke = 0;   // 9 % of the font size, at least 1
    };
    static Metrics metricsFor(const QSizeF &box);

    // Paints the preview into `box` of `painter`; the widget draws with it.
    static void paint(QPainter &painter, const QRectF &box, const QString &text, bool enabled);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateAccessibleText();

    QString m_text;
    bool m_enabled;
};

} // namespace orvat
