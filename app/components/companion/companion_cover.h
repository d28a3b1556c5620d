#pragma once

#include <QImage>
#include <QWidget>
#include <optional>

namespace orvat {

class OrvatNetworkImage;

// The drawn picture of a service: a sky gradient, a sun disc and three
// layered hills; three towers for "shanghai_disney", else one further curved
// shape. It paints again only when the service type changes. The pictures
// are shared by every landscape through a bounded cache keyed by service
// type, size and pixel ratio, so a list's new cards do not draw them again.
class ServiceLandscape : public QWidget
{
    Q_OBJECT
public:
    explicit ServiceLandscape(const QString &serviceType, QWidget *parent = nullptr);

    QString serviceType() const { return m_serviceType; }
    void setServiceType(const QString &serviceType);
    // How many times this landscape took a new picture (drawn or shared); it
    // keeps it between paints.
    int drawCount() const { return m_drawCount; }

    // The shared picture for `serviceType` at `size` and `ratio`, drawn on a miss.
    static QImage picture(const QString &serviceType, QSize size, qreal ratio);
    // How many pictures the shared cache has drawn since the start.
    static int picturesDrawn();
    // The most bytes of pictures the shared cache keeps.
    static constexpr qsizetype cacheBytes = 16 * 1024 * 1024;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_serviceType;
    QImage m_cache;
    int m_drawCount = 0;
};

// The cover of a service ("服务配图"): the image only when its URL is https
// with a host, shown with cover fit and a 180 ms fade over the drawn
// picture, which also stands in on failure; for any other URL the drawn
// picture alone, so no request is made. Clipped to rounded corners (12 when
// compact, else 16).
class CompanionCover : public QWidget
{
    Q_OBJECT
public:
    CompanionCover(const QString &serviceType, const QString &imageUrl, int height,
                   std::optional<int> width = std::nullopt, bool compact = false,
                   QWidget *parent = nullptr);

    // Whether `url` may be loaded: it parses, its scheme is exactly "https"
    // and it has a host.
    static bool acceptsImageUrl(const QString &url);

    // Shows another service: its drawn picture, and its image when the URL
    // is accepted. Keeps the size and corners.
    void setSource(const QString &serviceType, const QString &imageUrl);

    QString serviceType() const { return m_landscape->serviceType(); }
    int cornerRadius() const { return m_compact ? 12 : 16; }
    ServiceLandscape *landscape() const { return m_landscape; }
    // The network image, or null when the drawn picture stands alone.
    OrvatNetworkImage *image() const { return m_image; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ServiceLandscape *m_landscape;
    OrvatNetworkImage *m_image = nullptr;
    QString m_imageUrl;
    int m_height;
    std::optional<int> m_width;
    bool m_compact;
};

} // namespace orvat
