#pragma once

#include "app/services/media/network_image_loader.h"
#include "share_poster_painter.h"

#include <QWidget>

namespace orvat {

class ProviderContainer;

// The poster of one link, painted scaled into the widget with rounded corners
// (radius 16). The hero image comes through the app's image loader of
// `container`; until it arrives (or when it fails) the hero shows its
// background. For assistive technology the canvas is a graphic named by the
// title, with the QR code as a child named "share-poster-qr:" + the URL.
// Once the hero is in, the widget's "heroLoaded" property is true (for tools
// that see only the widget tree).
class SharePosterCanvas : public QWidget
{
    Q_OBJECT
public:
    SharePosterCanvas(ProviderContainer &container, ShareLink link, QWidget *parent = nullptr);
    ~SharePosterCanvas() override;

    const ShareLink &link() const { return m_content.link; }
    // What the PNG is painted from: the link, the QR and the hero as loaded.
    const SharePosterContent &content() const { return m_content; }
    bool heroLoaded() const { return !m_content.hero.isNull(); }
    // The QR square in widget coordinates.
    QRect qrRect() const;
    QString qrAccessibleName() const;

signals:
    void heroChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void loadHero();

    ProviderContainer *m_container;
    SharePosterContent m_content;
    ImageLoadHandle m_heroLoad;
    bool m_heroRequested = false;
};

} // namespace orvat
