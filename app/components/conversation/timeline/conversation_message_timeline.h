#pragma once

#include "app/components/common/detail/clock_animation.h"
#include "app/services/media/network_image_loader.h"
#include "conversation_timeline_context.h"

#include <QAbstractItemView>
#include <QCache>
#include <QPointer>
#include <QTimeZone>
#include <QUrl>
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

namespace orvat {

class ConversationTimelineModel;
class ProviderContainer;
class TimelineLinkCards;
class UserDisplayNameData;
class MessageDeliveryIndicatorTimers;
struct TimelineRowGeometry;
struct TimelineTextBlock;

// The open conversation's messages, oldest at the top, as one painted list:
// only rows in view are laid out and drawn; every row's height is kept so the
// list knows its length, and text layouts are cached by identity, width and
// message. The page passes the merged list and a context on every change and
// listens to the signals; the list holds no message state of its own.
//
// What is on screen stays put: a page of older messages, a replaced row or a
// changed height keeps the top row in view where it was; when a newer message
// arrives the previous newest keeps its bottom edge. A view within 48 px of
// the end stays at the end when the viewport height changes.
class ConversationMessageTimeline : public QAbstractItemView
{
    Q_OBJECT
public:
    static constexpr int nearEndDistance = 48;
    static constexpr int olderContentDistance = 80;
    static constexpr int followFrames = 20;

    explicit ConversationMessageTimeline(QWidget *parent = nullptr);
    ~ConversationMessageTimeline() override;

    void setMessages(const QList<ImMessagePtr> &messages);
    void setContext(ConversationTimelineContext context);
    const ConversationTimelineContext &context() const { return m_context; }
    // Read state changed: the footer labels are asked again.
    void refreshFooters();
    // Which voice message plays; repaints only when that or its status changed.
    void setVoicePlayback(const ImVoicePlaybackState &state);
    void setImageLoader(NetworkImageLoader *loader);
    // The account's link previews and policy, for the share and web cards.
    void setProviderContainer(ProviderContainer *container);
    TimelineLinkCards *linkCards() const { return m_cards; }
    // Drives the delivery labels' 500 ms and the scroll animation; the
    // system clock when not set.
    void setClock(Clock *clock);
    // The zone of dividers and time labels (tests pin it).
    void setTimeZone(const QTimeZone &zone);

    ConversationTimelineModel *timelineModel() const { return m_model; }
    int count() const;

    // Within 48 px of the newest end (true while there is nothing to scroll).
    bool isNearEnd() const;
    int distanceToEnd() const;
    // Animates to the end in 180 ms, or jumps when not animated or the
    // window metrics changed moments ago.
    void scrollToEnd(bool animated = true, bool metricsChangedRecently = false);
    // Jumps to the end and keeps there for the next 20 frames while late rows
    // (images) grow.
    void jumpToEndAfterLayout();
    // Brings a row into view, centred when it fits, in 240 ms on the ease-out
    // cubic curve. The row's own place is asked on every frame, so rows of
    // any height, or heights that change on the way, still end on it.
    void scrollRowIntoView(int row);

    // Where row `row` and its bubble are, in viewport coordinates.
    QRect rowRect(int row) const;
    QRect bubbleRect(int row) const;
    int contentHeight() const;
    int scrollOffset() const;

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    // The text a row reads as (the model's accessible text).
    QString describe(const ImMessage &message) const;
    // The playback status of a voice message; idle unless it is the one playing.
    ImVoicePlaybackStatus voiceStatusOf(const ImMessage &message) const;
    // The text selected in a bubble, if any.
    QString selectedText() const;
    // The URL of the focused link, if any.
    QUrl focusedLink() const;

    // The message the keyboard is on, or -1: the arrows move it, Enter or
    // Space act on it as a click on its bubble does, the Menu key and
    // Shift+F10 open its actions. Focus coming in starts at the newest row in view.
    int keyboardRow() const;
    void setKeyboardRow(int row);
    // What a click on the bubble of `row` does (a picture opens, a voice
    // message plays, a file shows its details, a text asks for its actions);
    // whether it does anything.
    void pressRow(int row);
    bool rowPresses(int row) const;
    // Asks for the actions of `row`, as a right click on its bubble does;
    // whether it has any (a system notice or a recall in progress has none).
    void requestRowActions(int row);
    bool rowHasActions(int row) const;

    // The parts of a row that take a tap of their own: the sender's avatar
    // (the profile), the quoted message (scrolls to it), a failed send's
    // notice, a group message's read label and the link card under a text.
    enum class RowPart { avatar, quote, failure, footer, card };
    QList<RowPart> rowParts(int row) const;
    // What the part reads as, and where it is (viewport coordinates).
    QString rowPartName(int row, RowPart part) const;
    QRect rowPartRect(int row, RowPart part) const;
    // What a tap on the part does.
    void pressRowPart(int row, RowPart part);

signals:
    void showMessageRequested(const ImMessagePtr &message);
    void messageActionsRequested(const ImMessagePtr &message, const QRect &globalBubble);
    void locateReplyRequested(const QString &providerMessageId);
    void linkOpenRequested(const QUrl &url);
    void linkMenuRequested(const QUrl &url, const QPoint &globalPosition);
    // A share or web card under a text was tapped.
    void linkCardOpenRequested(const ImMessagePtr &message, const QUrl &url);
    void playVoiceRequested(const ImMessagePtr &message);
    void openFileRequested(const ImMessagePtr &message);
    void saveFileRequested(const ImMessagePtr &message);
    void profileRequested(const ImMessagePtr &message);
    void sendFailureRequested(const ImMessagePtr &message);
    void footerLabelTapped(const ImMessagePtr &message, const QString &key);
    // The user scrolled toward older messages with less than 80 px above.
    void olderMessagesWanted();
    // The view came within 48 px of the newest end.
    void reachedEnd();
    // The user moved the list (wheel, bar, keys): close composer panels.
    void userDragged();

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    struct Anchor
    {
        QString identity;
        int row = -1;
        int edgeFromTop = 0; // the row's bottom edge in the viewport
        bool atEnd = false;
    };
    struct TextPoint
    {
        QString identity;
        int position = 0;
    };
    struct LinkFocus
    {
        QString identity;
        int index = -1;
    };

    void onRowsInserted(int first, int last);
    void onRowsRemoved(int first, int last);
    void onRowsChanged(int first, int last);
    void onReset();
    void noteIds(int first, int last);
    void markDirty(int row);
    void ensureLayout() const;
    TimelineRowGeometry geometryOf(int row) const;
    // The geometry of `row` when it has `part`.
    std::optional<TimelineRowGeometry> partGeometry(int row, RowPart part) const;
    std::shared_ptr<TimelineTextBlock> textBlock(const ImMessage &message, const QString &identity,
                                                 int width) const;
    int rowTop(int row) const;
    int rowAt(int y) const; // content y
    Anchor captureAnchor() const;
    void restoreAnchor(const Anchor &anchor, int row);
    void setOffset(int offset);
    void pinToEnd();
    void recordScroll();
    void paintRow(QPainter &painter, int row, int top, const QRect &clip);
    QImage avatarImage(const QString &url, qreal ratio);
    QImage pictureImage(const ImMessage &message, const QSize &size, qreal ratio);
    void requestImage(const ImageRequest &request);
    QString senderName(const ImMessage &message) const;
    std::optional<GroupMessageRole> roleOf(const QString &imUserId) const;
    const TimelineMemberLook *memberLook(const QString &imUserId) const;
    QString senderAvatarUrl(const ImMessage &message) const;
    // Hit-testing in viewport coordinates.
    int textPositionAt(int row, const QPoint &point, bool clamp) const;
    int linkAt(int row, int position) const;
    QRect linkRect(int row, int link) const; // viewport
    bool moveLinkFocus(bool next);
    void moveKeyboardRow(int step);
    QRect globalBubble(int row) const;
    QRect keyboardRing() const; // viewport
    void updateDeliveryTimers();
    void dueLabel(const QString &identity);
    void webPreviewArrived(const QString &link);
    void watchCardsInView();

    ConversationTimelineModel *m_model;
    TimelineLinkCards *m_cards;
    ConversationTimelineContext m_context;
    QTimeZone m_zone;
    mutable AnimationClock m_clock;
    ClockAnimation m_scrollAnimation;
    std::unique_ptr<MessageDeliveryIndicatorTimers> m_timers;
    QPointer<NetworkImageLoader> m_loader;
    QPointer<UserDisplayNameData> m_names;
    struct RequestHash
    {
        size_t operator()(const ImageRequest &request) const { return qHash(request); }
    };
    std::unordered_map<ImageRequest, ImageLoadHandle, RequestHash> m_loads;
    mutable QCache<QString, QImage> m_localImages;

    // Row heights; mutable because layout is brought up to date lazily.
    mutable std::vector<int> m_heights;
    mutable std::vector<char> m_dirty;
    mutable std::vector<int> m_tops; // size count + 1
    mutable bool m_layoutDirty = true;
    mutable int m_layoutWidth = -1;
    mutable QCache<QString, std::shared_ptr<TimelineTextBlock>> m_texts;
    // Derived per change of the list, not per row.
    QSet<QString> m_recalledIds;
    QSet<QString> m_presentIds;

    Anchor m_anchor;
    int m_lastOffset = 0;
    bool m_wasNearEnd = true;
    int m_follow = 0;
    // Rows of the anchors while the model changes, moved by its inserts and removals.
    std::array<int, 2> m_tracked{-1, -1};

    std::optional<TextPoint> m_selectAnchor;
    std::optional<TextPoint> m_selectCursor;
    LinkFocus m_linkFocus;
    QString m_keyRow;       // the identity of the keyboard's row
    bool m_keyRing = false; // the keyboard moved last: the row shows a ring
    QPoint m_pressPoint;
    bool m_pressMoved = false;
    int m_pressRow = -1;
};

} // namespace orvat
