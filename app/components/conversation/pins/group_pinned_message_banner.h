#pragma once

#include "app/components/common/buttons/focus_ring_button.h"

#include <QWidget>
#include <optional>

class QLabel;
class QToolButton;

namespace orvat {

// A column of equal segments, one per pin (1 to 10), the shown one in the
// brand colour: where the banner's pin stands among the others.
class PinnedPositionStripe : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxSegments = 10;

    explicit PinnedPositionStripe(QWidget *parent = nullptr);

    void setPosition(int index, int count);
    int segmentCount() const;
    // The highlighted segment.
    int highlightedSegment() const;
    QSize sizeHint() const override { return {3, 30}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_index = 0;
    int m_count = 1;
};

// What the banner shows of one pin.
struct GroupPinnedBannerContent
{
    QString preview;
    std::optional<qint64> sequence;
    int index = 0;
    int count = 1;
};

// The pinned-message banner above the timeline: a tappable rounded surface
// with the position stripe, "置顶消息: " and the preview on one line, "#" and
// the message's sequence, and with more than one pin the position ("2/3") and
// a button that opens the list. A click (or Space/Enter) is a tap on the
// banner; the list button is its own.
class GroupPinnedMessageBanner : public FocusRingButton
{
    Q_OBJECT
public:
    explicit GroupPinnedMessageBanner(QWidget *parent = nullptr);

    void setContent(const GroupPinnedBannerContent &content);
    const GroupPinnedBannerContent &content() const { return m_content; }
    // Room above the surface: 16, or 8 below another banner.
    void setTopSpacing(int spacing);

    PinnedPositionStripe *stripe() const { return m_stripe; }
    QLabel *sequenceLabel() const { return m_sequence; }
    QLabel *countLabel() const { return m_count; }
    QToolButton *listButton() const { return m_list; }
    // "置顶消息: " and the preview, as read aloud (without elision).
    QString lineText() const;

signals:
    void listRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class PreviewLine;

    PinnedPositionStripe *m_stripe;
    PreviewLine *m_line;
    QLabel *m_sequence;
    QLabel *m_count;
    QToolButton *m_list;
    GroupPinnedBannerContent m_content;
};

} // namespace orvat
