#pragma once

#include "app/components/common/detail/clock_animation.h"
#include "app/services/media/network_image_loader.h"

#include <QListView>
#include <QPointer>
#include <memory>
#include <unordered_map>

class QWheelEvent;

namespace orvat {

class OrvatRefreshIndicator;
class PullGesture;

// What the Messages page's two lists share: painted rows whose images come
// from the app's image loader (each asked for once), and the kit's refresh
// indicator that the wheel turned up past the top (or a drag there) pulls
// until it asks for a refresh. A sideways wheel the list does not use itself
// is handed on, so the page can turn its tabs.
class MessagesListView : public QListView
{
    Q_OBJECT
public:
    explicit MessagesListView(QWidget *parent = nullptr);
    ~MessagesListView() override;

    OrvatRefreshIndicator *refreshIndicator() const { return m_indicator; }
    void setImageLoader(NetworkImageLoader *loader);
    void setClock(Clock *clock);
    void setRefreshing(bool refreshing);

signals:
    void refreshRequested();
    // A sideways scroll the list does not use: `dx` px, positive to the right.
    void sidewaysScrolled(qreal dx, bool ended);

protected:
    NetworkImageLoader *imageLoader() const { return m_loader; }
    // Loads `request` once; the rows repaint when it arrives.
    void requestImage(const ImageRequest &request);
    AnimationClock &animationClock() { return m_clock; }

    // Pulls the indicator by `pixels` (negative to let go); a full pull asks
    // for a refresh, after aboutToRefresh().
    void pull(qreal pixels);
    void endPull();
    virtual void aboutToRefresh() {}

    // The wheel's sideways distance in px, positive to the right.
    static qreal sidewaysDelta(const QWheelEvent *event);
    // A vertical wheel: pulls at the top, else scrolls.
    void pullOrScroll(QWheelEvent *event);

    void resizeEvent(QResizeEvent *event) override;

private:
    AnimationClock m_clock;
    OrvatRefreshIndicator *m_indicator;
    QPointer<NetworkImageLoader> m_loader;
    struct RequestHash
    {
        size_t operator()(const ImageRequest &request) const { return qHash(request); }
    };
    std::unordered_map<ImageRequest, ImageLoadHandle, RequestHash> m_loads;
    std::unique_ptr<PullGesture> m_pull;
};

} // namespace orvat
