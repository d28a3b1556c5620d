#pragma once

#include "app/components/common/detail/clock_animation.h"
#include "app/services/media/network_image_loader.h"
#include "friend_list_model.h"

#include <QListView>
#include <QPointer>
#include <unordered_map>

class QVariantAnimation;

namespace orvat {

class OrvatRefreshIndicator;

// The friends tab's list: one model, painted rows (cards, letter headers,
// friends). Scrolling to a letter glides its header near the top (4 % down,
// 220 ms, ease-out cubic); the letter whose section is at the top is
// reported as the list moves. The wheel turned up past the top asks for a
// refresh.
class FriendListView : public QListView
{
    Q_OBJECT
public:
    static constexpr int cardRowHeight = 60;
    static constexpr int dividerRowHeight = 9;
    static constexpr int headerRowHeight = 28;
    static constexpr int personRowHeight = 60;
    static constexpr int scrollToLetterMs = 220;
    static constexpr qreal scrollAlignment = 0.04;
    static constexpr int pullDistance = 80;

    explicit FriendListView(QWidget *parent = nullptr);
    ~FriendListView() override;

    FriendListModel *listModel() const { return m_model; }
    void setImageLoader(NetworkImageLoader *loader);
    void setClock(Clock *clock);
    void setRefreshing(bool refreshing);
    // Space kept free at the right for the rail.
    void setRightInset(int inset);

    // Glides the letter's header into view.
    void scrollToLetter(const QString &letter);
    QVariantAnimation *scrollAnimation() const { return m_scroll; }
    // The letter of the section at the top now.
    QString activeLetter() const;

signals:
    void shortcutActivated(FriendListItem::Kind kind);
    void personActivated(const FriendSummary &person);
    void activeLetterChanged(const QString &letter);
    void refreshRequested();
    // A sideways scroll: `dx` px, positive to the right.
    void sidewaysScrolled(qreal dx, bool ended);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    class Delegate;
    friend class Delegate;

    void activate(int row);
    void requestImage(const ImageRequest &request);
    void reportActiveLetter();
    void pull(qreal pixels);
    void endPull();

    FriendListModel *m_model;
    QVariantAnimation *m_scroll;
    AnimationClock m_clock;
    OrvatRefreshIndicator *m_indicator;
    QPointer<NetworkImageLoader> m_loader;
    struct RequestHash
    {
        size_t operator()(const ImageRequest &request) const { return qHash(request); }
    };
    std::unordered_map<ImageRequest, ImageLoadHandle, RequestHash> m_loads;
    QString m_reported;
    int m_rightInset = 0;
    qreal m_pulled = 0;
    TimerHandle m_pullReset;
};

} // namespace orvat
