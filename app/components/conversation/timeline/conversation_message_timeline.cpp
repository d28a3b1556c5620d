/*
 * Draws a chat as a scrolled list whose rows are laid out and painted by hand. Model signals mark
 * rows dirty, ensureLayout() turns dirty rows into heights and running tops, and painting,
 * hit-testing, links and accessibility rebuild a row's rectangles through geometryOf(), so they
 * agree on where things are. Changes that can move rows capture an anchor first and restore it
 * afterwards, which keeps the reader's place. The selection, the keyboard's row and the link focus
 * are held as message identities, not row numbers, so they survive inserts.
 */
#include "conversation_message_timeline.h"

#include "app/components/common/buttons/focus_ring.h"
#include "app/components/conversation/actions/message_delivery_indicator.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/accessible_part.h"
#include "app/models/im/im_message_list.h"
#include "conversation_timeline_model.h"
#include "timeline_link_cards.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace orvat {

namespace {

constexpr int kSide = 12;
constexpr int kAvatar = 40;
// 12 + 40 + 8 = 60: the left edge of another person's bubble, clear of the avatar column.
constexpr int kContentLeft = kSide + kAvatar + 8;
// What a time divider adds above its row. The pill is 20 px high and starts 10 px down, which
// leaves 6 px under it.
constexpr int kDividerHeight = 36;
constexpr int kLabelHeight = 24;
// Room for the sender line: a 16 px name rectangle and 4 px below it.
constexpr int kNameHeight = 20;
constexpr int kPadX = 12;
constexpr int kPadY = 9;
constexpr int kQuoteHeight = 40;
constexpr int kQuoteGap = 6;
// One line of 11 px text at line height 1.4, plus 4.
constexpr int kFooterHeight = 20;
constexpr int kFooterGap = 4;
constexpr int kDraftLine = 16;
constexpr int kProgressWidth = 100;

const QColor kOtherBubble{0xF0, 0xF1, 0xEE};
const QColor kOwnerTint{0xFF, 0xF4, 0xDD};
const QColor kAdminTint{0xE3, 0xF1, 0xF5};
const QColor kOwnerName{0xB4, 0x6A, 0x00};
const QColor kRecalling{0xE4, 0xE4, 0xE1};

QFont bodyFont()
{
    return orvatFont(15);
}

QFont smallFont()
{
    return orvatFont(11);
}

QFont labelFont()
{
    return orvatFont(12);
}

// These are the phases in which pictureImage() prefers the picked local file to the network
// picture.
bool isUploading(const ImMediaDraft &draft)
{
    return draft.phase() == ImMediaPhase::preparing || draft.phase() == ImMediaPhase::uploading ||
           draft.phase() == ImMediaPhase::confirming;
}

} // namespace

// A message text after line breaking. QTextLayout cannot be copied, so the block is passed by
// shared pointer between the m_texts cache and the geometries that use it. The size is the widest
// natural line by the total height, both rounded up, which lets a bubble be narrower than the
// width it was wrapped at.
struct TimelineTextBlock
{
    QTextLayout layout;
    QSizeF size;
    MessageTextRuns runs;
};

// Where the things in one row go. Coordinates count from the row's own top, so callers add
// rowTop(row) - scrollOffset() to reach the viewport. A null rectangle or an empty optional means
// that the row lacks that part. geometryOf() builds a fresh one on each call; the text block is
// what comes from a cache.
struct TimelineRowGeometry
{
    // A label row (recalled or system) has no bubble at all. The recalling value is a placeholder
    // of fixed size for messages listed in the context's recallingIdentities.
    enum class Content { none, label, text, image, voice, file, recalling };
    int height = 0;
    Content content = Content::none;
    QRect divider;
    QString dividerText;
    QRect label;
    QString labelText;
    QRect avatar;
    QRect name;
    QString nameText;
    std::optional<GroupMessageRole> badge;
    QRect bubble;
    std::optional<ReplyQuoteView> quote;
    QRect quoteRect;
    std::shared_ptr<TimelineTextBlock> text;
    QPoint textOrigin;
    QRect indicatorRect;
    QString indicatorText;
    bool indicatorTappable = false;
    std::optional<TimelineFooterLabel> footerLabel;
    QRect footerLabelRect;
    QString draftText;
    QRect draftRect;
    std::optional<int> progress;
    QRect progressRect;
    std::optional<ChatLinkCard> card;
    QRect cardRect;
    bool cardOnly = false; // the text was nothing but the card's link
};

// ---- accessibility: the list and one interface per row asked for ----

namespace {

// Only the voice message in playback says how it plays.
QString voiceStatusText(ImVoicePlaybackStatus status)
{
    // Loading reads the same as playing, in line with paintRow(), which draws the same square for
    // both.
    switch (status) {
    case ImVoicePlaybackStatus::loading:
    case ImVoicePlaybackStatus::playing:
        return QStringLiteral("正在播放");
    case ImVoicePlaybackStatus::paused:
        return QStringLiteral("已暂停");
    case ImVoicePlaybackStatus::idle:
    case ImVoicePlaybackStatus::failed:
        break;
    }
    return {};
}

using RowPart = ConversationMessageTimeline::RowPart;

// The parts of a row that take taps of their own, in reading order.
QList<RowPart> partsOf(const TimelineRowGeometry &g)
{
    // The order matters to callers: mouseReleaseEvent() presses the first part that contains the
    // point, and a part's position here is its child index for accessibility.
    QList<RowPart> parts;
    if (!g.avatar.isNull())
        parts << RowPart::avatar;
    if (g.quote && g.quote->isTappable())
        parts << RowPart::quote;
    if (g.indicatorTappable)
        parts << RowPart::failure;
    if (g.footerLabel && g.footerLabel->tappable)
        parts << RowPart::footer;
    if (g.card)
        parts << RowPart::card;
    return parts;
}

// Where `part` is in its row.
QRect partRectOf(const TimelineRowGeometry &g, RowPart part)
{
    switch (part) {
    case RowPart::avatar:
        return g.avatar;
    case RowPart::quote:
        return g.quoteRect;
    case RowPart::failure:
        return g.indicatorRect;
    case RowPart::footer:
        return g.footerLabelRect;
    case RowPart::card:
        return g.cardRect;
    }
    return {};
}

// A part of a message that takes a tap of its own (the avatar, the quote, a
// failed send's notice, the read label, the link card): a button under the
// message's row.
class TimelinePartAccessible final : public AccessiblePart
{
public:
    TimelinePartAccessible(ConversationMessageTimeline *view, QAccessibleInterface *row, int index,
                           RowPart part)
        : AccessiblePart(view)
        , m_row(row)
        , m_index(index)
        , m_part(part)
    {}

    RowPart part() const { return m_part; }
    ConversationMessageTimeline *view() const
    {
        return static_cast<ConversationMessageTimeline *>(owner());
    }

    bool isValid() const override
    {
        // A part can go while its row stays, for example when a failure notice is no longer
        // tappable, so the row's present parts are asked each time instead of being remembered.
        return view() && m_index < view()->count() && view()->rowParts(m_index).contains(m_part);
    }
    QAccessibleInterface *parent() const override { return m_row; }
    QString text(QAccessible::Text t) const override
    {
        return isValid() && t == QAccessible::Name ? view()->rowPartName(m_index, m_part)
                                                   : QString();
    }
    QRect rect() const override
    {
        return isValid() ? onScreen(view()->rowPartRect(m_index, m_part), view()->viewport())
                         : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            state.invalid = true;
        else if (!view()->viewport()->rect().intersects(view()->rowPartRect(m_index, m_part)))
            state.offscreen = true;
        return state;
    }
    QStringList actionNames() const override
    {
        return isValid() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && isValid())
            view()->pressRowPart(m_index, m_part);
    }

private:
    QAccessibleInterface *m_row; // owns this part's interface
    int m_index;
    RowPart m_part;
};

// A message: what it reads, what a click on its bubble does (press) and its
// actions (the menu), as the mouse and the keyboard have them, and the parts
// of it that take taps of their own.
class TimelineRowAccessible final : public AccessiblePart
{
public:
    TimelineRowAccessible(ConversationMessageTimeline *view, int row)
        : AccessiblePart(view)
        , m_row(row)
    {}

    ConversationMessageTimeline *view() const
    {
        return static_cast<ConversationMessageTimeline *>(owner());
    }

    bool isValid() const override { return view() && m_row < view()->count(); }
    int childCount() const override { return isValid() ? int(view()->rowParts(m_row).size()) : 0; }
    QAccessibleInterface *child(int index) const override
    {
        // Interfaces are keyed by the part, not by the child index. When a tappable failure notice
        // appears before a footer label, the footer moves from index 0 to 1 and must not be taken
        // for the notice.
        const QList<RowPart> parts = isValid() ? view()->rowParts(m_row) : QList<RowPart>();
        if (index < 0 || index >= parts.size())
            return nullptr;
        const RowPart part = parts.at(index);
        return m_parts.get(int(part), [&] {
            return new TimelinePartAccessible(view(), const_cast<TimelineRowAccessible *>(this),
                                              m_row, part);
        });
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *part = dynamic_cast<const TimelinePartAccessible *>(child);
        return part && isValid() ? int(view()->rowParts(m_row).indexOf(part->part())) : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The point is in screen coordinates, as are the rectangles that the parts return, so no
        // mapping is needed.
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface *part = child(i); part && part->rect().contains(x, y))
                return part;
        return nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return {};
        return view()->model()->index(m_row, 0).data(Qt::AccessibleTextRole).toString();
    }
    QRect rect() const override
    {
        return isValid() ? onScreen(view()->rowRect(m_row), view()->viewport()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        if (!view()->viewport()->rect().intersects(view()->rowRect(m_row)))
            state.offscreen = true;
        state.focusable = true;
        // While a link has the focus the row reports itself unfocused, in step with focusChild()
        // on the list.
        state.focused = view()->hasFocus() && view()->keyboardRow() == m_row &&
                        !view()->focusedLink().isValid();
        return state;
    }
    QStringList actionNames() const override
    {
        // A recalled, system or recalling row offers neither action, so its list is empty.
        QStringList names;
        if (isValid() && view()->rowPresses(m_row))
            names << pressAction();
        if (isValid() && view()->rowHasActions(m_row))
            names << showMenuAction();
        return names;
    }
    void doAction(const QString &name) override
    {
        if (!isValid())
            return;
        if (name == pressAction())
            view()->pressRow(m_row);
        else if (name == showMenuAction())
            view()->requestRowActions(m_row);
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        // These bindings name keys that keyPressEvent() handles for the keyboard's row; change the
        // two together.
        if (name == pressAction())
            return {QStringLiteral("Return")};
        if (name == showMenuAction())
            return {QStringLiteral("Menu"), QStringLiteral("Shift+F10")};
        return {};
    }
    int row() const { return m_row; }

private:
    int m_row;
    mutable AccessibleParts<int> m_parts; // by part
};

// The list itself. Its children are the rows, made on demand and kept by row number. A number may
// mean another message after the rows change, which is why setMessages() has the kept ones
// cleared.
class TimelineAccessible final : public QAccessibleWidget
{
public:
    explicit TimelineAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::List)
    {}

    ConversationMessageTimeline *view() const
    {
        return static_cast<ConversationMessageTimeline *>(widget());
    }
    QString text(QAccessible::Text t) const override
    {
        // An empty list speaks the same hint that paintEvent() draws in its place.
        if (t == QAccessible::Name && view()->count() == 0)
            return QStringLiteral("还没有消息，发一条问候吧");
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return view()->count(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= view()->count())
            return nullptr;
        return m_rows.get(index, [&] { return new TimelineRowAccessible(view(), index); });
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (const auto *row = dynamic_cast<const TimelineRowAccessible *>(child))
            return row->row();
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The screen point is mapped to the viewport and goes through the view's own hit test; a
        // point below the last row gives null.
        const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(local);
        return index.isValid() ? child(index.row()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        // While a link holds the focus, or no row is the keyboard's, the base class answers
        // instead.
        const int row = view()->keyboardRow();
        if (view()->hasFocus() && row >= 0 && !view()->focusedLink().isValid())
            return child(row);
        return QAccessibleWidget::focusChild();
    }
    void clearRows() { m_rows.clear(); }

private:
    mutable AccessibleParts<int> m_rows;
};

// Qt asks the installed factories by class name, so the key must be the full name with its
// namespace. Null for any other key lets Qt go on looking, and the widget test comes before the
// cast that relies on it.
QAccessibleInterface *timelineAccessibleFactory(const QString &key, QObject *object)
{
    if (key == QLatin1String("orvat::ConversationMessageTimeline") && object->isWidgetType())
        return new TimelineAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

// The keyboard's row took the focus.
void reportAccessibleFocus(ConversationMessageTimeline *view)
{
    const int row = view->keyboardRow();
    if (!QAccessible::isActive() || !view->hasFocus() || row < 0)
        return;
    QAccessibleEvent event(view, QAccessible::Focus);
    // The child number of the event is the row itself, because the list's child() counts rows and
    // nothing else.
    event.setChild(row);
    QAccessible::updateAccessibility(&event);
}

// Drops the kept row interfaces, both after the rows have changed and when the view goes away.
// Querying would create an interface for the view if there were none yet, so nothing happens
// unless accessibility is active.
void forgetAccessibleRows(ConversationMessageTimeline *view)
{
    if (!QAccessible::isActive())
        return;
    if (auto *iface =
            dynamic_cast<TimelineAccessible *>(QAccessible::queryAccessibleInterface(view)))
        iface->clearRows();
}

} // namespace

// ---- the view ----

ConversationMessageTimeline::ConversationMessageTimeline(QWidget *parent)
    : QAbstractItemView(parent)
    , m_model(new ConversationTimelineModel(this))
    , m_cards(new TimelineLinkCards(this))
    , m_zone(QTimeZone::systemTimeZone())
    , m_localImages(16 * 1024)
    , m_texts(400)
{
    // A function-local static runs its initializer once per process, so a second timeline does not
    // install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(timelineAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setAccessibleName(QStringLiteral("消息列表"));
    // Due labels are reported by message identity, since a row number could have shifted while the
    // timer ran.
    m_timers = std::make_unique<MessageDeliveryIndicatorTimers>(
        &m_clock.get(), [this](const QString &identity) { dueLabel(identity); });
    // Row descriptions come from the view, because describe() needs its names, roles, time zone
    // and playback state.
    m_model->setDescriber([this](const ImMessage &message) { return describe(message); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { onRowsInserted(first, last); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { onRowsRemoved(first, last); });
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                // A change that names roles leaves the heights alone. One without roles may be new
                // content, so its rows are measured again.
                if (roles.isEmpty())
                    onRowsChanged(from.row(), to.row());
            });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { onReset(); });
    // Previews arrive while rows are painted: act on them after the paint.
    connect(
        m_cards, &TimelineLinkCards::repaintWanted, this, [this] { viewport()->update(); },
        Qt::QueuedConnection);
    connect(m_cards, &TimelineLinkCards::webPreviewArrived, this,
            &ConversationMessageTimeline::webPreviewArrived, Qt::QueuedConnection);
    // Connected before the view's own slots, so heights follow the rows first.
    setModel(m_model);
    // Item selection is off. Selecting text inside a message is done by this view with
    // m_selectAnchor and m_selectCursor.
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, mouseMoveEvent() would get no moves while the buttons are up, and the link
    // and text cursors would not change on hover.
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { recordScroll(); });
    // Taking hold of the slider ends both the following of the end and any running animation;
    // otherwise either could move the view away under the user's hand.
    connect(verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] {
        m_follow = 0;
        m_scrollAnimation.stop();
        emit userDragged();
    });
}

// The name scope is looked up on show, when the view sits in its final parents. The same scope as
// before returns early, as its signal is already connected; another one replaces the old
// connection, so a change is not handled twice.
void ConversationMessageTimeline::showEvent(QShowEvent *event)
{
    QAbstractItemView::showEvent(event);
    // The names of the scope the page sits in; remark edits repaint.
    UserDisplayNameData *names = userDisplayNameData(this);
    if (names == m_names)
        return;
    if (m_names)
        disconnect(m_names, nullptr, this, nullptr);
    m_names = names;
    if (names) {
        connect(names, &UserDisplayNameData::changed, this, [this] {
            // Names appear in sender lines, notices, quotes and spoken texts, so everything is
            // laid out and described again.
            m_texts.clear();
            m_dirty.assign(m_dirty.size(), 1);
            m_layoutDirty = true;
            m_model->refreshAll();
            viewport()->update();
        });
    }
}

// Both steps happen while the view is still whole, since the animation's callback and the row
// interfaces call back into it.
ConversationMessageTimeline::~ConversationMessageTimeline()
{
    m_scrollAnimation.stop();
    forgetAccessibleRows(this);
}

int ConversationMessageTimeline::count() const
{
    return m_model->count();
}

// The timers keep a pointer to the clock they were made with, so a new clock needs new timers.
// Those start out empty, and updateDeliveryTimers() tracks the messages that are still sending
// once more.
void ConversationMessageTimeline::setClock(Clock *clock)
{
    m_clock.set(clock);
    m_timers = std::make_unique<MessageDeliveryIndicatorTimers>(
        &m_clock.get(), [this](const QString &identity) { dueLabel(identity); });
    updateDeliveryTimers();
}

// The zone takes part in deciding where time dividers stand and which messages continue a run, so
// any height may change.
void ConversationMessageTimeline::setTimeZone(const QTimeZone &zone)
{
    m_zone = zone;
    m_dirty.assign(m_dirty.size(), 1);
    m_layoutDirty = true;
    viewport()->update();
}

void ConversationMessageTimeline::setImageLoader(NetworkImageLoader *loader)
{
    // Cleared because the entries came from the old loader. Left in place, they would keep
    // requestImage() from asking the new loader for the same pictures.
    m_loads.clear();
    m_loader = loader;
    m_cards->setImageLoader(loader);
    viewport()->update();
}

void ConversationMessageTimeline::setProviderContainer(ProviderContainer *container)
{
    // The order is fixed: settle the present layout, note the anchor in it, then invalidate and
    // restore. An anchor read after the change would record the moved position as the one to keep.
    ensureLayout();
    const Anchor anchor = captureAnchor();
    m_cards->setContainer(container);
    m_texts.clear();
    m_dirty.assign(m_dirty.size(), 1);
    m_layoutDirty = true;
    restoreAnchor(anchor, anchor.row);
    viewport()->update();
}

// A web card takes room once its preview is there: its rows grow, once,
// and what is on screen stays where it was (or at the end).
void ConversationMessageTimeline::webPreviewArrived(const QString &link)
{
    ensureLayout();
    const Anchor anchor = captureAnchor();
    bool grew = false;
    // The loop goes on after a match, since several messages may carry the same link.
    for (int row = 0; row < count(); ++row) {
        const auto &entry = m_cards->entry(m_model->identityAt(row), m_model->messageAt(row));
        if (entry.card && entry.card->kind == ChatLinkCard::Kind::web &&
            entry.card->link.text == link) {
            markDirty(row);
            grew = true;
        }
    }
    if (!grew)
        return;
    // The anchor counts as at the end within nearEndDistance of it. A reader there keeps the
    // newest message in sight instead of having the grown card push it down.
    if (anchor.atEnd)
        pinToEnd();
    else
        restoreAnchor(anchor, anchor.row);
    m_model->refreshAll();
    viewport()->update();
}

// Hands over the cards of the rows on screen. In a short chat rowAt() finds nothing at the bottom
// of the view and returns -1, so the last row ends the range; rows out of view are left out of the
// list.
void ConversationMessageTimeline::watchCardsInView()
{
    QList<ChatLinkCard> cards;
    const int first = rowAt(scrollOffset());
    int last = rowAt(scrollOffset() + viewport()->height() - 1);
    if (last < 0)
        last = count() - 1;
    for (int row = std::max(0, first); row >= 0 && row <= last && row < count(); ++row) {
        const auto &entry = m_cards->entry(m_model->identityAt(row), m_model->messageAt(row));
        if (entry.card)
            cards.append(*entry.card);
    }
    m_cards->watchOnly(cards);
}

// Starts a load once per request. The entry stays in m_loads after the load has ended, so the
// repaints that follow do not ask again.
void ConversationMessageTimeline::requestImage(const ImageRequest &request)
{
    if (!m_loader || m_loads.count(request))
        return;
    // A load can outlast the viewport, so the callback holds a guarded pointer and not this view.
    QPointer<QWidget> target = viewport();
    m_loads.emplace(request, m_loader->load(request, [target](const ImageLoadResult &) {
        if (target)
            target->update();
    }));
}

// Replaces the rows without moving what the reader sees. Two places are noted first: the top row
// in view and the newest row. If a different message is newest afterwards, the old newest row
// keeps its place on screen; otherwise the top row does, so older messages loaded above do not
// shift the view.
void ConversationMessageTimeline::setMessages(const QList<ImMessagePtr> &messages)
{
    ensureLayout();
    const Anchor top = captureAnchor();
    Anchor newest;
    if (count() > 0) {
        newest.identity = m_model->identityAt(count() - 1);
        newest.row = count() - 1;
        // The distance from the view's top to the newest row's bottom edge. A row with top 900 and
        // height 100 at offset 400 gives 600; after 300 px of new rows above it, the offset
        // becomes 1300 - 600 = 700.
        newest.edgeFromTop = rowTop(count() - 1) + m_heights.back() - scrollOffset();
        newest.atEnd = top.atEnd;
    }
    // While the model applies its changes, onRowsInserted() and onRowsRemoved() shift these two
    // numbers, so that the anchor rows can be found without a search. A removed one becomes -1.
    m_tracked = {top.row, newest.row};
    m_model->setMessages(messages);
    // A newer message below the previous newest: that one's bottom edge stays.
    const bool newestChanged = count() > 0 && !newest.identity.isEmpty() &&
                               m_model->identityAt(count() - 1) != newest.identity;
    // The tracked row is used only if it still carries the old identity; if the old newest message
    // has gone, the top anchor takes over.
    if (newestChanged && m_tracked[1] >= 0 && m_tracked[1] < count() &&
        m_model->identityAt(m_tracked[1]) == newest.identity) {
        restoreAnchor(newest, m_tracked[1]);
    } else {
        restoreAnchor(top, m_tracked[0]);
    }
    // Back to -1, which later row changes leave untouched.
    m_tracked = {-1, -1};
    updateDeliveryTimers();
    forgetAccessibleRows(this);
    viewport()->update();
}

// A context can change any row's height, through drafts, nicknames or recalling placeholders, so
// every row is measured again around an anchor.
void ConversationMessageTimeline::setContext(ConversationTimelineContext context)
{
    ensureLayout();
    const Anchor anchor = captureAnchor();
    m_context = std::move(context);
    m_texts.clear();
    m_dirty.assign(m_dirty.size(), 1);
    m_layoutDirty = true;
    restoreAnchor(anchor, anchor.row);
    m_model->refreshAll();
    viewport()->update();
}

void ConversationMessageTimeline::setVoicePlayback(const ImVoicePlaybackState &state)
{
    // Playback changes an icon and the spoken text but no size, so no row is dirtied. A state with
    // the same message and status is stored without a refresh.
    const ImVoicePlaybackState was = std::exchange(m_context.voicePlayback, state);
    if (was.messageKey == state.messageKey && was.status == state.status)
        return;
    m_model->refreshAll();
    viewport()->update();
}

// Repaints without measuring, which works because geometryOf() reserves the same footer height
// with or without a label.
void ConversationMessageTimeline::refreshFooters()
{
    m_model->refreshAll();
    viewport()->update();
}

// ---- rows and heights ----

void ConversationMessageTimeline::markDirty(int row)
{
    // Rows out of range are ignored, so callers can pass first - 1 or last + 1 without checking
    // the ends.
    if (row >= 0 && row < int(m_dirty.size())) {
        m_dirty[size_t(row)] = 1;
        m_layoutDirty = true;
    }
}

void ConversationMessageTimeline::onRowsInserted(int first, int last)
{
    const int n = last - first + 1;
    // Heights and flags must match the model's rows one to one. New rows start dirty with height 0
    // until ensureLayout() measures them.
    m_heights.insert(m_heights.begin() + first, size_t(n), 0);
    m_dirty.insert(m_dirty.begin() + first, size_t(n), 1);
    // The neighbours are measured again too, because a row's divider, sender name, footer and
    // bottom gap depend on the messages before and after it.
    markDirty(first - 1);
    markDirty(last + 1);
    m_layoutDirty = true;
    // A tracked row at or below the insertion moves down: with 3 rows inserted at 0, row 5 becomes
    // 8.
    for (int &row : m_tracked) {
        if (row >= first)
            row += n;
    }
    noteIds(first, last);
}

// The provider ids of rows first..last join the present ids (and the
// recalled ones when recalled).
void ConversationMessageTimeline::noteIds(int first, int last)
{
    for (int i = first; i <= last; ++i) {
        const ImMessage &message = *m_model->messageAt(i);
        const QString id = message.providerMessageId.trimmed();
        // A message without a provider id is left out, so that an empty id in a reply cannot match
        // it.
        if (!id.isEmpty()) {
            m_presentIds.insert(id);
            if (message.visibility == ImMessageVisibility::recalled)
                m_recalledIds.insert(id);
        }
    }
}

void ConversationMessageTimeline::onRowsRemoved(int first, int last)
{
    const int n = last - first + 1;
    m_heights.erase(m_heights.begin() + first, m_heights.begin() + last + 1);
    m_dirty.erase(m_dirty.begin() + first, m_dirty.begin() + last + 1);
    // After the erase, first is the row that followed the removed ones. It and the row before have
    // become neighbours, so both are measured again.
    markDirty(first - 1);
    markDirty(first);
    m_layoutDirty = true;
    // With rows 2 to 4 removed, a tracked row 6 becomes 3, and a tracked row 3 becomes -1, which
    // sends restoreAnchor() to look the message up by identity.
    for (int &row : m_tracked) {
        if (row > last)
            row -= n;
        else if (row >= first)
            row = -1;
    }
    // The sets are rebuilt from the rows that remain, because the removed ones have already left
    // the model and their ids can no longer be read from it.
    m_presentIds.clear();
    m_recalledIds.clear();
    noteIds(0, count() - 1);
}

void ConversationMessageTimeline::onRowsChanged(int first, int last)
{
    // One row more on each side, as a changed message can start or end a run for its neighbours.
    // markDirty() drops the numbers past the ends.
    for (int i = first - 1; i <= last + 1; ++i)
        markDirty(i);
    noteIds(first, last);
    // A recall changes the quotes of replies to it.
    m_texts.clear();
}

void ConversationMessageTimeline::onReset()
{
    // All rows are new to the view: each gets height 0 and a dirty flag, and the selection and
    // link focus of the old content are dropped.
    m_heights.assign(size_t(count()), 0);
    m_dirty.assign(size_t(count()), 1);
    m_layoutDirty = true;
    m_tracked = {-1, -1};
    m_selectAnchor.reset();
    m_selectCursor.reset();
    m_linkFocus = {};
    // The range is empty, so nothing is erased; the call serves to rebuild the id sets from the
    // model's present rows.
    onRowsRemoved(0, -1);
}

// Brings heights, tops and the scroll range up to date, and returns early when nothing is dirty.
// Only dirty rows are measured, then the tops are summed anew: heights 40, 60 and 30 give tops 0,
// 40, 100 and 130. The extra last entry is the content height and makes m_tops[row + 1] the bottom
// of any row. Code that reads m_tops or m_heights must call this first.
void ConversationMessageTimeline::ensureLayout() const
{
    const int width = viewport()->width();
    // Wrapping, bubble widths and right-aligned parts all depend on the width, so a new one
    // dirties every row.
    if (width != m_layoutWidth) {
        m_layoutWidth = width;
        m_dirty.assign(m_dirty.size(), 1);
        m_layoutDirty = true;
    }
    if (!m_layoutDirty)
        return;
    // Cleared before measuring, so a call that comes back here meanwhile returns at once instead
    // of recursing.
    m_layoutDirty = false;
    const int n = int(m_heights.size());
    for (int i = 0; i < n; ++i) {
        if (m_dirty[size_t(i)]) {
            m_heights[size_t(i)] = geometryOf(i).height;
            m_dirty[size_t(i)] = 0;
        }
    }
    m_tops.resize(size_t(n) + 1);
    m_tops[0] = 0;
    for (int i = 0; i < n; ++i)
        m_tops[size_t(i) + 1] = m_tops[size_t(i)] + m_heights[size_t(i)];
    auto *self = const_cast<ConversationMessageTimeline *>(this);
    QScrollBar *bar = self->verticalScrollBar();
    // Content shorter than the view gives a maximum of 0, so a short chat does not scroll.
    const int maximum = std::max(0, m_tops.back() - viewport()->height());
    const bool rangeMoved = bar->maximum() != maximum;
    {
        const QSignalBlocker block(bar);
        bar->setPageStep(std::max(1, viewport()->height()));
        bar->setRange(0, maximum);
    }
    // The blocker keeps a clamped value from passing for a user's scroll, but
    // it also hides the new range from the scroll area, which shows or hides
    // the bar on it: without this a long chat could open without its bar.
    if (rangeMoved)
        emit bar->rangeChanged(0, maximum);
}

// The row must be from 0 to count(). Passing count() gives the bottom of the content.
int ConversationMessageTimeline::rowTop(int row) const
{
    ensureLayout();
    return m_tops[size_t(row)];
}

int ConversationMessageTimeline::contentHeight() const
{
    ensureLayout();
    return m_tops.empty() ? 0 : m_tops.back();
}

int ConversationMessageTimeline::scrollOffset() const
{
    return verticalScrollBar()->value();
}

// Takes a position in the content, not in the viewport, and returns -1 above the first row or
// below the last. Callers that want the last row in view must handle the -1 of a short chat
// themselves.
int ConversationMessageTimeline::rowAt(int y) const
{
    ensureLayout();
    if (m_heights.empty() || y < 0 || y >= m_tops.back())
        return -1;
    // upper_bound finds the first top beyond y, and the row before it holds y. With tops 0, 40,
    // 100 and 130, y = 40 stops at 100, index 2, and gives row 1; y = 39 gives row 0.
    const auto it = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    return int(it - m_tops.begin()) - 1;
}

QRect ConversationMessageTimeline::rowRect(int row) const
{
    ensureLayout();
    if (row < 0 || row >= int(m_heights.size()))
        return {};
    return QRect(0, m_tops[size_t(row)] - scrollOffset(), viewport()->width(),
                 m_heights[size_t(row)]);
}

QRect ConversationMessageTimeline::bubbleRect(int row) const
{
    if (row < 0 || row >= count())
        return {};
    const TimelineRowGeometry g = geometryOf(row);
    return g.bubble.translated(0, rowTop(row) - scrollOffset());
}

// ---- anchoring ----

ConversationMessageTimeline::Anchor ConversationMessageTimeline::captureAnchor() const
{
    Anchor anchor;
    anchor.atEnd = distanceToEnd() <= nearEndDistance;
    const int row = rowAt(scrollOffset());
    // Without a row at the top the identity stays empty, and restoreAnchor() then leaves the
    // scroll position alone.
    if (row < 0)
        return anchor;
    anchor.row = row;
    anchor.identity = m_model->identityAt(row);
    // The bottom edge is kept, not the top: if this row grows, the growth goes up out of view and
    // the rows below stay still. A bottom at 500 with offset 450 gives 50; when the row grows by
    // 30, the offset becomes 530 - 50 = 480.
    anchor.edgeFromTop = m_tops[size_t(row) + 1] - scrollOffset();
    return anchor;
}

void ConversationMessageTimeline::restoreAnchor(const Anchor &anchor, int row)
{
    ensureLayout();
    // During the frames after jumpToEndAfterLayout() the end wins over any anchor.
    if (m_follow > 0) {
        pinToEnd();
        return;
    }
    if (anchor.identity.isEmpty())
        return;
    // The given row is a hint. It is checked against the identity, and a wrong one costs no more
    // than a search.
    if (row < 0 || row >= count() || m_model->identityAt(row) != anchor.identity)
        row = m_model->rowOf(anchor.identity);
    if (row < 0)
        return;
    setOffset(m_tops[size_t(row) + 1] - anchor.edgeFromTop);
}

void ConversationMessageTimeline::setOffset(int offset)
{
    ensureLayout();
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(std::clamp(offset, 0, bar->maximum()));
    // Called even if the bar's value did not change, because the range may have, and with it
    // whether the view is near the end.
    recordScroll();
}

void ConversationMessageTimeline::pinToEnd()
{
    ensureLayout();
    setOffset(verticalScrollBar()->maximum());
}

int ConversationMessageTimeline::distanceToEnd() const
{
    ensureLayout();
    return std::max(0, verticalScrollBar()->maximum() - scrollOffset());
}

bool ConversationMessageTimeline::isNearEnd() const
{
    return distanceToEnd() <= nearEndDistance;
}

void ConversationMessageTimeline::recordScroll()
{
    const int offset = scrollOffset();
    const bool near = isNearEnd();
    // Older messages are wanted only on the way up and close to the top. An animation is left out,
    // as it may pass there without the user asking for anything.
    if (offset < m_lastOffset && offset < olderContentDistance && !m_scrollAnimation.isRunning())
        emit olderMessagesWanted();
    // Fires on arrival near the end, not on each further step within it.
    if (near && !m_wasNearEnd)
        emit reachedEnd();
    // Stored after the tests above, which compare against the previous values.
    m_lastOffset = offset;
    m_wasNearEnd = near;
    viewport()->update();
}

void ConversationMessageTimeline::scrollToEnd(bool animated, bool metricsChangedRecently)
{
    if (distanceToEnd() <= 0)
        return;
    // An animation aims at the end as it is when it starts. If sizes have just changed that target
    // may move, so the view jumps.
    if (!animated || metricsChangedRecently) {
        m_scrollAnimation.stop();
        pinToEnd();
        return;
    }
    m_scrollAnimation.start(m_clock.get(), scrollOffset(), verticalScrollBar()->maximum(),
                            std::chrono::milliseconds(180), QEasingCurve::OutCubic,
                            [this](qreal value) {
                                // The last step pins to the present end, which can lie beyond the
                                // target if rows were added during the 180 ms.
                                if (value >= m_scrollAnimation.target())
                                    pinToEnd();
                                else
                                    setOffset(int(std::lround(value)));
                            });
}

void ConversationMessageTimeline::scrollRowIntoView(int row)
{
    if (row < 0 || row >= count())
        return;
    const QString identity = m_model->identityAt(row);
    // The target is worked out anew at each step, from the identity, so rows that arrive or grow
    // during the animation do not make it miss. A 100 px row at 1000 in a 600 px view aims for
    // 1000 - 250 = 750, which centres it. A row at least as tall as the view is aligned to its
    // top, and for a message that has gone the view stays where it is.
    auto targetOf = [this, identity]() -> int {
        const int at = m_model->rowOf(identity);
        if (at < 0)
            return scrollOffset();
        ensureLayout();
        const int top = m_tops[size_t(at)];
        const int height = m_tops[size_t(at) + 1] - top;
        const int view = viewport()->height();
        const int offset = height >= view ? top : top - (view - height) / 2;
        return std::clamp(offset, 0, verticalScrollBar()->maximum());
    };
    // Left on, following would pull the view back to the end at the next paint.
    m_follow = 0;
    const int from = scrollOffset();
    m_scrollAnimation.start(m_clock.get(), 0.0, 1.0, std::chrono::milliseconds(240),
                            orvatEaseOutCubic(), [this, from, targetOf](qreal progress) {
                                const int to = targetOf();
                                // The animation runs from 0 to 1 and blends from a fixed start to
                                // the current target: from 200 to 750, half way is 475.
                                setOffset(int(std::lround(from + (to - from) * progress)));
                            });
}

void ConversationMessageTimeline::jumpToEndAfterLayout()
{
    m_scrollAnimation.stop();
    // Pinning once is not enough, as rows may still change size after the first layout. Each
    // paintEvent() uses up one of these frames and pins again if the end has moved away.
    m_follow = followFrames;
    pinToEnd();
    viewport()->update();
}

void ConversationMessageTimeline::resizeEvent(QResizeEvent *event)
{
    // The flag from the last recorded scroll is used, because the viewport already has its new
    // size by now and a fresh distance would be measured against that.
    const bool near = m_wasNearEnd;
    const Anchor anchor = m_tops.empty() ? Anchor{} : captureAnchor();
    QAbstractItemView::resizeEvent(event);
    ensureLayout();
    if (near || m_follow > 0)
        pinToEnd();
    else
        restoreAnchor(anchor, anchor.row);
}

void ConversationMessageTimeline::updateGeometries()
{
    // This is how a change of height alone reaches the scroll range, since ensureLayout() by
    // itself notices only a new width. No row is marked, so none is measured again for it.
    m_layoutDirty = true;
    ensureLayout();
    QAbstractItemView::updateGeometries();
}

void ConversationMessageTimeline::scrollContentsBy(int, int)
{
    // Rows are painted at positions worked out from the bar's value, so a repaint is all that
    // scrolling needs.
    viewport()->update();
}

// ---- laying out one row ----

QString ConversationMessageTimeline::senderName(const ImMessage &message) const
{
    // The names are tried in order: the group's own name for the member, the name on the message,
    // then a general word for the other person. The result is only the fallback for userName(),
    // which looks up the IM user id when there is one.
    QString given = message.senderName ? message.senderName->trimmed() : QString();
    // Inside a group its own name for the member comes before the message's.
    if (const TimelineMemberLook *look = memberLook(message.senderImUserId);
        look && !look->displayName.trimmed().isEmpty())
        given = look->displayName.trimmed();
    const QString fallback = given.isEmpty() ? QStringLiteral("对方") : given;
    UserNameQuery query;
    if (!message.senderImUserId.trimmed().isEmpty())
        query.imUserId = message.senderImUserId.trimmed();
    return userName(this, fallback, query);
}

// Null outside a group and for members without an entry. The pointer leads into m_context, so it
// must not be kept past the next setContext().
const TimelineMemberLook *ConversationMessageTimeline::memberLook(const QString &imUserId) const
{
    if (!m_context.isGroup)
        return nullptr;
    const auto it = m_context.memberLooks.constFind(imUserId.trimmed());
    return it == m_context.memberLooks.cend() ? nullptr : &*it;
}

QString ConversationMessageTimeline::senderAvatarUrl(const ImMessage &message) const
{
    if (const TimelineMemberLook *look = memberLook(message.senderImUserId);
        look && !look->avatarUrl.trimmed().isEmpty())
        return look->avatarUrl.trimmed();
    return message.senderAvatarUrl.value_or(QString());
}

// No value means that this is not a group or that the role is unknown. Callers treat it like a
// plain member: no badge and no tint.
std::optional<GroupMessageRole> ConversationMessageTimeline::roleOf(const QString &imUserId) const
{
    if (!m_context.isGroup)
        return std::nullopt;
    const auto it = m_context.memberRoles.constFind(imUserId.trimmed());
    if (it == m_context.memberRoles.cend())
        return std::nullopt;
    return *it;
}

// Breaks a message text into lines at the given width, with its mentions and links formatted, and
// keeps the result. Painting and hit-testing ask for the same geometry again and again, so most of
// the cost of text lies in the first call.
std::shared_ptr<TimelineTextBlock> ConversationMessageTimeline::textBlock(const ImMessage &message,
                                                                          const QString &identity,
                                                                          int width) const
{
    // The identity alone would not do: the width decides the line breaks, and the object's address
    // tells a replaced message from the one it replaced, whose text may differ under the same
    // identity.
    const QString key = identity + QLatin1Char('|') + QString::number(width) + QLatin1Char('|') +
                        QString::number(quintptr(&message), 16);
    if (auto *cached = m_texts.object(key))
        return *cached;
    auto block = std::make_shared<TimelineTextBlock>();
    block->runs = messageTextRuns(message);
    QTextLayout &layout = block->layout;
    layout.setText(message.text);
    layout.setFont(bodyFont());
    QTextOption option;
    // Breaks between words where possible and inside them where needed, so a long address cannot
    // run out of the bubble.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<QTextLayout::FormatRange> formats;
    // Runs are given as start and exclusive end, while the layout takes a start and a length: 5 to
    // 9 becomes 4 characters from 5. On an own message the bubble has the brand colour, so
    // mentions and links take the surface colour instead.
    for (const auto &mention : block->runs.mentions) {
        QTextCharFormat format;
        format.setForeground(message.mine ? OrvatColors::surface : OrvatColors::brand);
        format.setFontWeight(QFont::DemiBold);
        formats.append({mention.start, mention.end - mention.start, format});
    }
    for (const auto &link : block->runs.links) {
        QTextCharFormat format;
        format.setForeground(message.mine ? OrvatColors::surface : OrvatColors::secondary);
        format.setFontUnderline(true);
        formats.append({link.start, link.end - link.start, format});
    }
    layout.setFormats(formats);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal y = 0;
    qreal natural = 0;
    // Each line is placed below the one before. The widest natural width is noted along the way,
    // because a short text should get a narrow bubble although it was laid out at the full width.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        natural = std::max(natural, line.naturalTextWidth());
    }
    layout.endLayout();
    block->size = QSizeF(std::ceil(natural), std::ceil(y));
    // The cache owns this heap copy of the shared pointer. When it drops the entry, a geometry
    // that is in use still keeps the block alive.
    m_texts.insert(key, new std::shared_ptr<TimelineTextBlock>(block));
    return block;
}

// The one place that decides a row's layout. y runs down from the row's top through divider,
// sender name, bubble, card, draft and footer, and what it ends at, plus a gap, is the height. It
// must not depend on the tops of rows, since those are summed from its heights. When something it
// reads changes a height, the row has to be marked dirty as well.
TimelineRowGeometry ConversationMessageTimeline::geometryOf(int row) const
{
    TimelineRowGeometry g;
    const ImMessage &m = *m_model->messageAt(row);
    const ImMessage *previous = row > 0 ? m_model->messageAt(row - 1).get() : nullptr;
    const ImMessage *next = row + 1 < count() ? m_model->messageAt(row + 1).get() : nullptr;
    const int width = std::max(1, viewport()->width());
    int y = 0;
    if (shouldShowMessageTime(previous, m, m_zone)) {
        g.dividerText = formatMessageTime(m.sentAt, m_clock.get().nowUtc(), m_zone);
        // The pill is the text plus 8 px on each side, centred: a 64 px text in a 400 px view
        // gives 80 px at x = 160.
        const int w = QFontMetrics(smallFont()).horizontalAdvance(g.dividerText) + 16;
        g.divider = QRect((width - w) / 2, 10, w, 20);
        y = kDividerHeight;
    }
    const bool recalled = m.visibility == ImMessageVisibility::recalled;
    // Recall is tested before the kind, so a recalled picture or file becomes a centred label just
    // like a system notice, and none of the bubble code below runs for it.
    if (recalled || m.kind == ImMessageKind::system) {
        g.content = TimelineRowGeometry::Content::label;
        if (recalled) {
            g.labelText =
                m.mine ? m.recalledLabel() : senderName(m) + QStringLiteral(" 撤回了一条消息");
        } else if (m.managementNotice) {
            g.labelText =
                m.managementNotice->label([this](const QString &userId, const QString &fallback) {
                    UserNameQuery query;
                    query.userId = userId;
                    return userName(this, fallback, query);
                });
        } else if (m.captureNotice) {
            UserNameQuery query;
            query.userId = m.captureNotice->actorUserId;
            g.labelText =
                m.captureNotice->label(userName(this, m.captureNotice->actorDisplayName, query));
        } else {
            g.labelText = m.text;
        }
        const QFontMetrics fm(labelFont());
        // The label leaves at least 24 px free on each side, 352 px at most in a 400 px view, and
        // paintRow() shortens what does not fit. In a view narrower than 48 px the width would
        // turn negative, hence the floor of 0 in the next line.
        const int w = std::min(width - 48, fm.horizontalAdvance(g.labelText) + 24);
        g.label = QRect((width - w) / 2, y, std::max(0, w), kLabelHeight);
        g.height = y + kLabelHeight + 16;
        return g;
    }

    // Messages that continue each other form a run. Its first row can carry the sender's name; its
    // last row carries the footer of an own message and the wider gap below.
    const bool first = !isContinuationMessage(previous, m, m_zone);
    const bool last = !next || !isContinuationMessage(&m, *next, m_zone);
    if (!m.mine) {
        g.avatar = QRect(kSide, y, kAvatar, kAvatar);
        if (m_context.isGroup && m_context.showMemberNicknames && first) {
            g.nameText = senderName(m);
            g.badge = roleOf(m.senderImUserId);
            // A plain member's role is dropped here, so paintRow() draws no badge for it.
            if (g.badge == GroupMessageRole::member)
                g.badge.reset();
            g.name = QRect(kContentLeft, y, width - kContentLeft - kSide, 16);
            y += kNameHeight;
        }
    }
    const int maxWidth = bubbleMaxWidth(width - 2 * kSide, m.mine && m.kind == ImMessageKind::text);
    QSize size;
    const QString identity = m_model->identityAt(row);
    // Tested before the kind, so a message being recalled shrinks to the same placeholder whatever
    // it held.
    if (m_context.recallingIdentities.contains(identity)) {
        g.content = TimelineRowGeometry::Content::recalling;
        size = QSize(120, 40);
    } else if (m.kind == ImMessageKind::image) {
        g.content = TimelineRowGeometry::Content::image;
        size = imageBubbleSize(m.image);
    } else if (m.kind == ImMessageKind::voice) {
        g.content = TimelineRowGeometry::Content::voice;
        const qint64 seconds = m.voice ? std::max<qint64>(0, m.voice->durationSeconds) : 0;
        // 96 px plus 3 px per second, from 110 px up to the widest bubble: 10 s gives 126, while 2
        // s would give 102 and gets 110.
        size = QSize(int(std::clamp<qint64>(96 + seconds * 3, 110, maxWidth)), 40);
    } else if (m.kind == ImMessageKind::file) {
        g.content = TimelineRowGeometry::Content::file;
        size = QSize(maxWidth, 64);
    } else {
        g.content = TimelineRowGeometry::Content::text;
        const int inner = maxWidth - 2 * kPadX;
        const auto &entry = m_cards->entry(identity, m_model->messageAt(row));
        // The text laid out is entry.shown, not the model's message, because a share link that the
        // card stands for can be left out of it.
        g.text = textBlock(*entry.shown, identity, inner);
        if (entry.card) {
            const int cardWidth = std::min(maxWidth, int(TimelineLinkCards::maxWidth));
            const int cardHeight = m_cards->height(*entry.card, cardWidth);
            // A height of 0 means that the card takes no room yet. The row then stays plain text
            // until webPreviewArrived() has it measured again.
            if (cardHeight > 0) {
                g.card = entry.card;
                g.cardOnly = entry.cardOnly;
                // Only the size is settled here; the position follows once the bubble has been
                // placed.
                g.cardRect = QRect(0, 0, cardWidth, cardHeight);
            }
        }
        int w = int(g.text->size.width());
        int h = int(g.text->size.height());
        int quoteTop = kPadY;
        if (m.replyTo) {
            const auto resolve = [this](const QString &imUserId, const QString &fallback) {
                UserNameQuery query;
                query.imUserId = imUserId;
                return userName(this, fallback, query);
            };
            // Recalls known from the rows and those known from the context are joined, so a
            // recalled original is recognised even when no row holds it.
            QSet<QString> recalledIds = m_recalledIds;
            if (!m_context.recalledMessageIds.isEmpty())
                recalledIds.unite(m_context.recalledMessageIds);
            g.quote = replyQuoteView(*m.replyTo, recalledIds, m_presentIds, resolve,
                                     [this](const QString &id) { return roleOf(id); });
            // With a quote the bubble takes the full inner width, so that a short reply does not
            // squeeze the quoted text.
            w = inner;
            h += kQuoteHeight + kQuoteGap;
        }
        // The content is at least 24 px wide, so a single narrow letter still gets a bubble of 24
        // + 24 = 48 px.
        size = QSize(std::max(w, 24) + 2 * kPadX, h + 2 * kPadY);
        if (g.quote)
            g.quoteRect = QRect(0, quoteTop, size.width() - 2 * kPadX, kQuoteHeight);
    }
    // An own bubble ends 12 px from the right edge: 150 px wide in a 400 px view, it starts at 400
    // - 12 - 150 = 238. Other bubbles start at the fixed content edge.
    const int x = m.mine ? width - kSide - size.width() : kContentLeft;
    g.bubble = QRect(QPoint(x, y), size);
    // Until now the quote's rectangle counted from the content's corner, because the bubble's
    // place depends on its size.
    if (g.quote)
        g.quoteRect.translate(x + kPadX, y);
    // Under a quote the text starts at y + 9 + 46 = y + 55, otherwise at y + 9.
    if (g.text)
        g.textOrigin = QPoint(x + kPadX, y + kPadY + (g.quote ? kQuoteHeight + kQuoteGap : 0));
    y += size.height();
    if (g.card) {
        const int cardX = m.mine ? width - kSide - g.cardRect.width() : kContentLeft;
        // The card takes the bubble's place when the text was only its link: both get the same
        // rectangle, and y is set back to the card's end so that the hidden text adds no height.
        if (g.cardOnly) {
            g.bubble = QRect(QPoint(cardX, g.bubble.top()), g.cardRect.size());
            g.cardRect = g.bubble;
            y = g.bubble.bottom() + 1;
        } else {
            y += TimelineLinkCards::gap;
            g.cardRect.moveTo(cardX, y);
            y += g.cardRect.height();
        }
    }
    // A one-line bubble can end above the 40 px avatar, so the row is stretched to hold it.
    // QRect::bottom() is the last pixel inside, hence the + 1.
    if (!m.mine && y < g.avatar.bottom() + 1)
        y = g.avatar.bottom() + 1;

    if (m.mine && m.kind != ImMessageKind::text) {
        const auto draft = m_context.mediaDrafts.constFind(m.providerMessageId.trimmed());
        // A draft without a label takes no room. With one it adds 4 + 16 = 20 px, and 8 more for
        // the bar while an upload reports its progress.
        if (draft != m_context.mediaDrafts.cend() && !draft->label().isEmpty()) {
            g.draftText = draft->label();
            y += 4;
            g.draftRect = QRect(kSide, y, width - 2 * kSide, kDraftLine);
            y += kDraftLine;
            if (draft->phase() == ImMediaPhase::uploading && draft->progress()) {
                g.progress = draft->progress();
                g.progressRect = QRect(width - kSide - kProgressWidth, y + 2, kProgressWidth, 4);
                y += 8;
            }
        }
    }
    // An own message gets a footer only at the end of its run. It takes 4 + 20 = 24 px even if
    // both texts are empty, so labels can come and go without moving any row.
    if (m.mine && last) {
        y += kFooterGap;
        const QFontMetrics fm(smallFont());
        int right = width - kSide;
        if (m_context.footerLabel)
            g.footerLabel = m_context.footerLabel(m);
        // The footer fills from the right: the label first, then the delivery notice 8 px to its
        // left. In a 400 px view a label 46 px wide starts at 388 - 46 = 342, and the notice ends
        // at 334.
        if (g.footerLabel && !g.footerLabel->text.isEmpty()) {
            const int w = fm.horizontalAdvance(g.footerLabel->text) + 4;
            g.footerLabelRect = QRect(right - w, y, w, kFooterHeight);
            right -= w + 8;
        }
        g.indicatorText = MessageDeliveryIndicator::text(
            m.delivery, m_timers && m_timers->isSendingLabelDue(identity));
        if (!g.indicatorText.isEmpty()) {
            g.indicatorTappable =
                MessageDeliveryIndicator::isTappable(m.delivery, m_context.canRetryFailed);
            // Of the 24 px, 20 are for the icon, as paintRow() starts the text there, and 4 are
            // spare.
            const int w = fm.horizontalAdvance(g.indicatorText) + 24;
            g.indicatorRect = QRect(right - w, y, w, kFooterHeight);
        }
        y += kFooterHeight;
    }
    // 16 px after the end of a run against 8 within it, which keeps a run visibly together.
    g.height = y + (last ? 16 : 8);
    return g;
}

// Tracks each own message that is still sending, then passes the whole set to retainOnly(), so
// messages that were delivered or removed do not stay tracked.
void ConversationMessageTimeline::updateDeliveryTimers()
{
    if (!m_timers)
        return;
    QSet<QString> sending;
    for (int i = 0; i < count(); ++i) {
        const ImMessage &message = *m_model->messageAt(i);
        if (message.mine && message.delivery == ImMessageDeliveryState::sending) {
            sending.insert(m_model->identityAt(i));
            m_timers->track(m_model->identityAt(i), message.delivery);
        }
    }
    m_timers->retainOnly(sending);
}

// The identity is not needed: a repaint covers all rows in view, and the refresh is for the spoken
// text, which names the delivery state too. The footer's height is fixed, so nothing is measured.
void ConversationMessageTimeline::dueLabel(const QString &)
{
    viewport()->update();
    m_model->refreshAll();
}

ImVoicePlaybackStatus ConversationMessageTimeline::voiceStatusOf(const ImMessage &message) const
{
    const ImVoicePlaybackState &voice = m_context.voicePlayback;
    // The empty id is tested first, because it would otherwise match an empty key in the playback
    // state.
    if (message.providerMessageId.isEmpty() || voice.messageKey != message.providerMessageId)
        return ImVoicePlaybackStatus::idle;
    return voice.status;
}

// The spoken form of a row: sender, role, content and time, and for an own message its delivery
// state and footer label, joined by Chinese commas. Recalled and system messages are read as just
// their label or text. It should follow what paintRow() shows.
QString ConversationMessageTimeline::describe(const ImMessage &message) const
{
    QStringList parts;
    if (message.visibility == ImMessageVisibility::recalled) {
        return message.mine ? message.recalledLabel()
                            : senderName(message) + QStringLiteral(" 撤回了一条消息");
    }
    if (message.kind == ImMessageKind::system)
        return message.text;
    parts.append(message.mine ? QStringLiteral("我") : senderName(message));
    // The badge drawn beside a manager's name is read out too.
    if (const auto role = message.mine ? std::nullopt : roleOf(message.senderImUserId);
        role && *role != GroupMessageRole::member)
        parts.append(groupMessageRoleLabel(*role));
    switch (message.kind) {
    case ImMessageKind::image:
        parts.append(QStringLiteral("[图片]"));
        break;
    case ImMessageKind::file: {
        const QString name = message.file ? message.file->name.trimmed() : QString();
        parts.append(QStringLiteral("[文件] ") +
                     (name.isEmpty() ? QStringLiteral("未命名文件") : name));
        break;
    }
    case ImMessageKind::voice:
        parts.append(
            QStringLiteral("[语音] ") +
            formatVoiceDuration(message.voice ? message.voice->durationSeconds * 1000 : 0));
        if (const QString status = voiceStatusText(voiceStatusOf(message)); !status.isEmpty())
            parts.append(status);
        break;
    default:
        parts.append(message.text);
        if (const QString card = m_cards->describe(message); !card.isEmpty())
            parts.append(card);
        break;
    }
    parts.append(formatMessageTime(message.sentAt, m_clock.get().nowUtc(), m_zone));
    if (message.mine) {
        // Only the message is known here, not its row, so the identity is computed from the
        // message instead of asked of the model.
        const QString identity = imMessageIdentity(message);
        const QString state = MessageDeliveryIndicator::text(
            message.delivery, m_timers && m_timers->isSendingLabelDue(identity));
        if (!state.isEmpty())
            parts.append(state);
        if (m_context.footerLabel) {
            if (const auto label = m_context.footerLabel(message); label && !label->text.isEmpty())
                parts.append(label->text);
        }
    }
    return parts.join(QStringLiteral("，"));
}

// ---- painting ----

QImage ConversationMessageTimeline::avatarImage(const QString &url, qreal ratio)
{
    if (!m_loader || !isLoadableImageUrl(url))
        return {};
    // Decoded in device pixels: 40 px at a ratio of 1.5 asks for 60.
    const int side = int(std::ceil(kAvatar * ratio));
    const ImageRequest request{url.trimmed(), QSize(side, side), DecodeFit::Cover};
    // Null means that the picture is not there yet. The caller paints a substitute, and the load
    // started here repaints the view when it ends.
    QImage image = m_loader->cached(request);
    if (image.isNull())
        requestImage(request);
    return image;
}

QImage ConversationMessageTimeline::pictureImage(const ImMessage &message, const QSize &size,
                                                 qreal ratio)
{
    const QSize bound = size * ratio;
    const auto draft = m_context.mediaDrafts.constFind(message.providerMessageId.trimmed());
    if (draft != m_context.mediaDrafts.cend() && isUploading(*draft) && draft->source.hasPath()) {
        // The picked file is shown while it uploads.
        const QString key = draft->source.path + QLatin1Char('|') + QString::number(bound.width());
        if (QImage *cached = m_localImages.object(key))
            return *cached;
        QImageReader reader(draft->source.path);
        reader.setAutoTransform(true);
        const QSize natural = reader.size();
        // Decoding straight to the needed size saves memory. If the reader cannot tell the size
        // beforehand, the file is read in full.
        if (natural.isValid())
            reader.setScaledSize(decodedImageSize(natural, bound, DecodeFit::Cover));
        QImage image = reader.read();
        if (!image.isNull()) {
            // Costs are in KiB, with 1 added so that no entry is free, against the limit of 16 *
            // 1024 set in the constructor, which is 16 MiB. The cache gets its own QImage, since
            // it may delete an entry at once if it is too large.
            m_localImages.insert(key, new QImage(image), int(image.sizeInBytes() / 1024) + 1);
            return image;
        }
    }
    // Also reached when the picked file could not be read; the message's own picture is tried
    // then.
    if (!m_loader || !message.image)
        return {};
    const QString url = message.image->displayUrl();
    if (!isLoadableImageUrl(url))
        return {};
    const ImageRequest request{url, bound, DecodeFit::Cover};
    QImage image = m_loader->cached(request);
    if (image.isNull())
        requestImage(request);
    return image;
}

void ConversationMessageTimeline::paintEvent(QPaintEvent *event)
{
    ensureLayout();
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(event->rect(), OrvatColors::pageBackground);
    if (count() == 0) {
        painter.setFont(orvatFont(14));
        painter.setPen(OrvatColors::secondaryText);
        painter.drawText(viewport()->rect(), Qt::AlignCenter,
                         QStringLiteral("还没有消息，发一条问候吧"));
        return;
    }
    const int offset = scrollOffset();
    const QRect clip = event->rect();
    int row = rowAt(offset + clip.top());
    // No row at the clip's top: above the content painting starts at row 0, and below it count()
    // ends the loop before it begins.
    if (row < 0)
        row = clip.top() + offset < 0 ? 0 : count();
    for (; row < count(); ++row) {
        const int top = m_tops[size_t(row)] - offset;
        // Tops only increase, so the first row below the clip ends the painting.
        if (top > clip.bottom())
            break;
        paintRow(painter, row, top, clip);
    }
    // Drawn after the rows, because the ring reaches 3 px beyond its bubble and a neighbour could
    // paint over it.
    if (const QRect ring = keyboardRing(); !ring.isNull()) {
        painter.setPen(QPen(OrvatColors::brand, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(ring).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
    watchCardsInView();
    // Counts down the frames set by jumpToEndAfterLayout(). Scrolling right here would change the
    // offset in the middle of a paint, so the pin is queued for afterwards.
    if (m_follow > 0) {
        --m_follow;
        if (distanceToEnd() > 0)
            QMetaObject::invokeMethod(
                this, [this] { pinToEnd(); }, Qt::QueuedConnection);
    }
}

// Paints one row with the painter moved to its top, so the rectangles of the geometry can be used
// as they are. Pictures missing from the cache are requested along the way. Every way out must
// restore the painter, or the next row would start from the wrong place.
void ConversationMessageTimeline::paintRow(QPainter &painter, int row, int top, const QRect &)
{
    const ImMessage &m = *m_model->messageAt(row);
    const TimelineRowGeometry g = geometryOf(row);
    const QString identity = m_model->identityAt(row);
    const qreal ratio = painter.device()->devicePixelRatioF();
    painter.save();
    painter.translate(0, top);
    if (!g.dividerText.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::withOpacity(OrvatColors::secondaryText, 0.10));
        painter.drawRoundedRect(g.divider, 10, 10);
        painter.setFont(smallFont());
        painter.setPen(OrvatColors::secondaryText);
        painter.drawText(g.divider, Qt::AlignCenter, g.dividerText);
    }
    if (g.content == TimelineRowGeometry::Content::label) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::withOpacity(OrvatColors::secondaryText, 0.08));
        painter.drawRoundedRect(g.label, 12, 12);
        painter.setFont(labelFont());
        painter.setPen(OrvatColors::secondaryText);
        painter.drawText(g.label, Qt::AlignCenter,
                         QFontMetrics(labelFont())
                             .elidedText(g.labelText, Qt::ElideRight, g.label.width() - 16));
        painter.restore();
        return;
    }
    if (!g.avatar.isNull()) {
        QPainterPath circle;
        circle.addEllipse(QRectF(g.avatar));
        const QImage avatar = avatarImage(senderAvatarUrl(m), ratio);
        if (!avatar.isNull()) {
            painter.save();
            painter.setClipPath(circle);
            painter.drawImage(QRectF(g.avatar), avatar);
            painter.restore();
        } else {
            // While the avatar is loading, or if there is none, the first character of the
            // sender's name stands on a tinted circle.
            painter.fillPath(circle, OrvatColors::brandTint);
            painter.setPen(OrvatColors::brand);
            painter.setFont(orvatFont(16, 600));
            const QString name = senderName(m);
            painter.drawText(g.avatar, Qt::AlignCenter, name.left(1));
        }
    }
    if (!g.nameText.isEmpty()) {
        painter.setFont(smallFont());
        painter.setPen(g.badge == GroupMessageRole::owner ? kOwnerName
                                                          : OrvatColors::secondaryText);
        const QFontMetrics fm(smallFont());
        // 60 px of the line are kept free for the badge, which is placed after the name's width as
        // shortened, not as given.
        const QString name = fm.elidedText(g.nameText, Qt::ElideRight, g.name.width() - 60);
        painter.drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter, name);
        if (g.badge) {
            const QString badge = groupMessageRoleLabel(*g.badge);
            const QRect box(g.name.left() + fm.horizontalAdvance(name) + 6, g.name.top() + 1,
                            fm.horizontalAdvance(badge) + 8, 14);
            painter.setPen(Qt::NoPen);
            painter.setBrush(g.badge == GroupMessageRole::owner ? kOwnerTint : kAdminTint);
            painter.drawRoundedRect(box, 4, 4);
            painter.setPen(g.badge == GroupMessageRole::owner ? kOwnerName
                                                              : OrvatColors::secondary);
            painter.drawText(box, Qt::AlignCenter, badge);
        }
    }

    QColor fill = m.mine ? OrvatColors::brand : kOtherBubble;
    // Only the bubbles of others take the owner or admin tint; an own bubble keeps the brand
    // colour whatever the role.
    if (!m.mine) {
        const auto role = roleOf(m.senderImUserId);
        if (role == GroupMessageRole::owner)
            fill = kOwnerTint;
        else if (role == GroupMessageRole::admin)
            fill = kAdminTint;
    }
    const QColor ink = m.mine ? OrvatColors::surface : OrvatColors::text;
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(g.bubble), 12, 12);
    switch (g.content) {
    case TimelineRowGeometry::Content::recalling:
        painter.fillPath(bubble, kRecalling);
        break;
    case TimelineRowGeometry::Content::image: {
        const QImage picture = pictureImage(m, g.bubble.size(), ratio);
        // The plain fill goes first, so it is what shows until the picture has loaded.
        painter.fillPath(bubble, kOtherBubble);
        if (!picture.isNull()) {
            painter.save();
            painter.setClipPath(bubble);
            // The picture is scaled to cover the bubble and centred, and the clip cuts off the
            // rest: 200 by 100 in a 100 by 100 bubble is drawn at 200 by 100 and loses 50 px on
            // each side.
            const QSizeF shown =
                QSizeF(picture.size())
                    .scaled(QSizeF(g.bubble.size()), Qt::KeepAspectRatioByExpanding);
            QRectF target(QPointF(), shown);
            target.moveCenter(QRectF(g.bubble).center());
            painter.drawImage(target, picture);
            painter.restore();
        }
        break;
    }
    case TimelineRowGeometry::Content::voice: {
        painter.fillPath(bubble, fill);
        const ImVoicePlaybackStatus status = voiceStatusOf(m);
        const bool playing =
            status == ImVoicePlaybackStatus::playing || status == ImVoicePlaybackStatus::loading;
        const QRect icon(g.bubble.left() + 12, g.bubble.center().y() - 8, 16, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        if (playing) {
            painter.drawRect(icon.adjusted(2, 2, -2, -2));
        } else {
            QPolygonF triangle;
            triangle << QPointF(icon.left() + 3, icon.top() + 1)
                     << QPointF(icon.right(), icon.center().y())
                     << QPointF(icon.left() + 3, icon.bottom());
            painter.drawPolygon(triangle);
        }
        const QString duration = formatVoiceDuration(m.voice ? m.voice->durationSeconds * 1000 : 0);
        painter.setFont(labelFont());
        const int durationWidth = QFontMetrics(labelFont()).horizontalAdvance(duration);
        const int barsRight = g.bubble.right() - 14 - durationWidth;
        // The bars are a fixed decoration, not the recording's levels. They repeat after 12, stand
        // 6 px apart and stop before the duration text, so a longer bubble simply shows more of
        // them.
        static constexpr int pattern[] = {6, 12, 18, 10, 14, 20, 8, 16, 12, 6, 14, 10};
        int i = 0;
        for (int x = icon.right() + 10; x + 3 < barsRight; x += 6, ++i) {
            const int h = pattern[i % 12];
            painter.drawRoundedRect(QRectF(x, g.bubble.center().y() - h / 2.0, 3, h), 1.5, 1.5);
        }
        painter.setPen(ink);
        painter.drawText(QRect(barsRight + 4, g.bubble.top(), durationWidth + 8, g.bubble.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, duration);
        break;
    }
    case TimelineRowGeometry::Content::file: {
        painter.fillPath(bubble, m.mine ? OrvatColors::brandTint : kOtherBubble);
        const QRect icon(g.bubble.left() + 12, g.bubble.top() + 12, 32, 40);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::secondary);
        painter.drawRoundedRect(icon, 4, 4);
        const QString name = m.file && !m.file->name.trimmed().isEmpty()
                                 ? m.file->name.trimmed()
                                 : QStringLiteral("未命名文件");
        const QRect text(icon.right() + 10, g.bubble.top() + 12,
                         g.bubble.right() - icon.right() - 22, 20);
        painter.setFont(orvatFont(14, 600));
        painter.setPen(OrvatColors::text);
        // Shortened in the middle, so the extension at the end of the name stays in sight.
        painter.drawText(
            text, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(painter.font()).elidedText(name, Qt::ElideMiddle, text.width()));
        painter.setFont(labelFont());
        painter.setPen(OrvatColors::secondaryText);
        // A size of 0 or less is passed on as unknown.
        const std::optional<qint64> size =
            m.file && m.file->size > 0 ? std::optional<qint64>(m.file->size) : std::nullopt;
        painter.drawText(text.translated(0, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         formatMessageBytes(size));
        break;
    }
    case TimelineRowGeometry::Content::text: {
        // Nothing to draw for the text; the card is painted after the switch, in the bubble's
        // place.
        if (g.cardOnly)
            break;
        painter.fillPath(bubble, fill);
        if (g.quote) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(
                OrvatColors::withOpacity(m.mine ? OrvatColors::surface : OrvatColors::text, 0.10));
            painter.drawRoundedRect(g.quoteRect, 6, 6);
            painter.setFont(labelFont());
            painter.setPen(OrvatColors::withOpacity(ink, 0.75));
            const QFontMetrics fm(labelFont());
            const QRect inner = g.quoteRect.adjusted(8, 2, -8, -2);
            // A quoted message gets two lines, sender above text. The inner box is 40 - 4 = 36 px
            // high, so each line has 18. The other kinds are a single notice across the box.
            if (g.quote->kind == ReplyQuoteView::Kind::quoted) {
                QString name = g.quote->senderName;
                if (g.quote->badge)
                    name += QStringLiteral(" · ") + groupMessageRoleLabel(*g.quote->badge);
                painter.drawText(inner.adjusted(0, 0, 0, -inner.height() / 2),
                                 Qt::AlignLeft | Qt::AlignVCenter,
                                 fm.elidedText(name, Qt::ElideRight, inner.width()));
                painter.drawText(inner.adjusted(0, inner.height() / 2, 0, 0),
                                 Qt::AlignLeft | Qt::AlignVCenter,
                                 fm.elidedText(g.quote->text(), Qt::ElideRight, inner.width()));
            } else {
                painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, g.quote->text());
            }
        }
        QList<QTextLayout::FormatRange> selections;
        if (m_selectAnchor && m_selectCursor && m_selectAnchor->identity == identity &&
            m_selectCursor->identity == identity) {
            // Dragging backwards leaves the cursor before the anchor, so the two ends are put in
            // order first.
            const int from = std::min(m_selectAnchor->position, m_selectCursor->position);
            const int to = std::max(m_selectAnchor->position, m_selectCursor->position);
            if (to > from) {
                QTextCharFormat format;
                format.setBackground(m.mine ? OrvatColors::withOpacity(OrvatColors::surface, 0.35)
                                            : OrvatColors::withOpacity(OrvatColors::brand, 0.25));
                selections.append({from, to - from, format});
            }
        }
        painter.setPen(ink);
        g.text->layout.draw(&painter, g.textOrigin, selections);
        // An index below the number of links means a link in the text. An index equal to that
        // number means the card, whose ring is drawn after the card itself.
        if (m_linkFocus.identity == identity && hasFocus() &&
            m_linkFocus.index < g.text->runs.links.size()) {
            // linkRect() answers in viewport coordinates, but the painter already stands at the
            // row's top, so the top is taken off again.
            const QRect box = linkRect(row, m_linkFocus.index).translated(0, -top);
            painter.setPen(QPen(m.mine ? OrvatColors::surface : OrvatColors::brand, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(-2, -1, 2, 1), 3, 3);
        }
        break;
    }
    default:
        break;
    }
    if (g.card) {
        m_cards->paint(painter, *g.card, g.cardRect, m.mine);
        if (g.text && m_linkFocus.identity == identity && hasFocus() &&
            m_linkFocus.index == g.text->runs.links.size()) {
            painter.setPen(QPen(OrvatColors::brand, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(g.cardRect).adjusted(-2, -2, 2, 2), 16, 16);
        }
    }
    painter.setFont(smallFont());
    if (!g.draftText.isEmpty()) {
        painter.setPen(OrvatColors::secondaryText);
        painter.drawText(g.draftRect, Qt::AlignRight | Qt::AlignVCenter, g.draftText);
        if (g.progress) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(OrvatColors::outline);
            painter.drawRoundedRect(g.progressRect, 2, 2);
            painter.setBrush(OrvatColors::brand);
            QRect done = g.progressRect;
            // The bar is 100 px wide, so 45 percent fills 45 px. Progress outside 0 to 100 is
            // clamped, which keeps the filled part inside the track.
            done.setWidth(g.progressRect.width() * std::clamp(*g.progress, 0, 100) / 100);
            painter.drawRoundedRect(done, 2, 2);
        }
    }
    if (!g.indicatorText.isEmpty()) {
        const bool failed = m.delivery == ImMessageDeliveryState::failed;
        const QColor colour = failed ? OrvatColors::error : OrvatColors::secondaryText;
        const QRect icon(g.indicatorRect.left() + 2, g.indicatorRect.center().y() - 7, 14, 14);
        painter.setPen(QPen(colour, 1.6));
        painter.setBrush(Qt::NoBrush);
        if (m.delivery == ImMessageDeliveryState::sending) {
            // Qt counts angles in sixteenths of a degree: this is three quarters of a circle,
            // starting at the top.
            painter.drawArc(icon, 90 * 16, 270 * 16);
        } else {
            painter.drawEllipse(icon);
            painter.drawText(icon, Qt::AlignCenter,
                             failed ? QStringLiteral("!") : QStringLiteral("?"));
        }
        painter.drawText(g.indicatorRect.adjusted(20, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         g.indicatorText);
    }
    if (g.footerLabel && !g.footerLabel->text.isEmpty()) {
        painter.setPen(g.footerLabel->readColour ? OrvatColors::secondaryText : OrvatColors::brand);
        painter.drawText(g.footerLabelRect, Qt::AlignRight | Qt::AlignVCenter, g.footerLabel->text);
    }
    painter.restore();
}

// ---- text hit-testing, selection and links ----

int ConversationMessageTimeline::textPositionAt(int row, const QPoint &point, bool clamp) const
{
    const TimelineRowGeometry g = geometryOf(row);
    if (!g.text)
        return -1;
    // From the viewport to the layout's own coordinates: the row's place on screen and the text's
    // origin in the row are both taken off.
    const QPointF local =
        QPointF(point) - QPointF(g.textOrigin) - QPointF(0, rowTop(row) - scrollOffset());
    const QTextLayout &layout = g.text->layout;
    // Without clamp a point outside the text is a miss, so clicks on the padding hit no text. With
    // clamp, as used for a drag, a point above the text gives 0 and one below it gives the text's
    // length.
    if (!clamp && (local.x() < 0 || local.y() < 0 || local.x() > g.text->size.width() ||
                   local.y() > g.text->size.height()))
        return -1;
    if (local.y() < 0)
        return 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (local.y() < line.y() + line.height())
            return line.xToCursor(local.x());
    }
    return int(layout.text().size());
}

int ConversationMessageTimeline::linkAt(int row, int position) const
{
    // A miss from textPositionAt() arrives here as -1 and simply means no link.
    if (position < 0)
        return -1;
    const TimelineRowGeometry g = geometryOf(row);
    if (!g.text)
        return -1;
    const auto &links = g.text->runs.links;
    for (int i = 0; i < links.size(); ++i) {
        if (position >= links[i].start && position < links[i].end)
            return i;
    }
    return -1;
}

QRect ConversationMessageTimeline::linkRect(int row, int link) const
{
    const TimelineRowGeometry g = geometryOf(row);
    // The card, when there is one, follows the text's links.
    if (g.text && g.card && link == g.text->runs.links.size())
        return g.cardRect.translated(0, rowTop(row) - scrollOffset());
    if (!g.text || link < 0 || link >= g.text->runs.links.size())
        return {};
    const ChatMessageLink &range = g.text->runs.links[link];
    const QTextLayout &layout = g.text->layout;
    const QTextLine line = layout.lineForTextPosition(range.start);
    if (!line.isValid())
        return {};
    const qreal x1 = line.cursorToX(range.start);
    // The box covers the link's first line. When the link wraps, the box ends where the text of
    // that line ends.
    const qreal x2 = range.end <= line.textStart() + line.textLength()
                         ? line.cursorToX(range.end)
                         : line.x() + line.naturalTextWidth();
    const QRectF box(x1, line.y(), x2 - x1, line.height());
    return box.toAlignedRect().translated(g.textOrigin + QPoint(0, rowTop(row) - scrollOffset()));
}

QString ConversationMessageTimeline::selectedText() const
{
    // A selection stays within one message, as mouseMoveEvent() gives the cursor the anchor's
    // identity. Anything else counts as no selection.
    if (!m_selectAnchor || !m_selectCursor || m_selectAnchor->identity != m_selectCursor->identity)
        return {};
    const int row = m_model->rowOf(m_selectAnchor->identity);
    if (row < 0)
        return {};
    const int from = std::min(m_selectAnchor->position, m_selectCursor->position);
    const int to = std::max(m_selectAnchor->position, m_selectCursor->position);
    // The text as shown: a collapsed share link is not part of it.
    const TimelineRowGeometry g = geometryOf(row);
    const QString text = g.text ? g.text->layout.text() : m_model->messageAt(row)->text;
    return text.mid(from, to - from);
}

// Resolved from the identity and index on each call, so the answer turns empty when the message
// has gone or has fewer links now. Callers test isValid() instead of trusting m_linkFocus alone.
QUrl ConversationMessageTimeline::focusedLink() const
{
    if (m_linkFocus.identity.isEmpty())
        return {};
    const int row = m_model->rowOf(m_linkFocus.identity);
    if (row < 0)
        return {};
    const TimelineRowGeometry g = geometryOf(row);
    if (g.text && g.card && m_linkFocus.index == g.text->runs.links.size())
        return g.card->link.uri;
    if (!g.text || m_linkFocus.index < 0 || m_linkFocus.index >= g.text->runs.links.size())
        return {};
    return g.text->runs.links[m_linkFocus.index].uri;
}

// Moves the focus to the next or previous link of the rows in view and returns whether there was
// one. False also clears the link focus, and focusNextPrevChild() then lets Tab leave the view.
bool ConversationMessageTimeline::moveLinkFocus(bool next)
{
    // Links of the rows in view, in reading order.
    ensureLayout();
    const int firstRow = std::max(0, rowAt(scrollOffset()));
    int lastRow = rowAt(scrollOffset() + viewport()->height() - 1);
    if (lastRow < 0)
        lastRow = count() - 1;
    QList<QPair<int, int>> links;
    int current = -1;
    for (int row = firstRow; row <= lastRow && row < count(); ++row) {
        const ImMessage &message = *m_model->messageAt(row);
        if (message.kind != ImMessageKind::text ||
            message.visibility == ImMessageVisibility::recalled)
            continue;
        const TimelineRowGeometry g = geometryOf(row);
        if (!g.text)
            continue;
        // A card is one more stop after the text's links, with their number as its index: two
        // links and a card make stops 0, 1 and 2.
        const int stops = int(g.text->runs.links.size()) + (g.card ? 1 : 0);
        for (int i = 0; i < stops; ++i) {
            if (m_model->identityAt(row) == m_linkFocus.identity && i == m_linkFocus.index)
                current = int(links.size());
            links.append({row, i});
        }
    }
    // Without a current link, Tab starts at the first and Shift+Tab at the last. With three stops,
    // going on from 2 gives 3, which is past the end and returns false, as does an empty list.
    int target = current < 0 ? (next ? 0 : int(links.size()) - 1) : current + (next ? 1 : -1);
    if (target < 0 || target >= links.size()) {
        m_linkFocus = {};
        viewport()->update();
        return false;
    }
    m_linkFocus = {m_model->identityAt(links[target].first), links[target].second};
    const QRect box = linkRect(links[target].first, links[target].second);
    // Scrolls only if the link is cut off, and then leaves 8 px between it and the edge.
    if (box.top() < 0)
        setOffset(scrollOffset() + box.top() - 8);
    else if (box.bottom() > viewport()->height())
        setOffset(scrollOffset() + box.bottom() - viewport()->height() + 8);
    viewport()->update();
    return true;
}

bool ConversationMessageTimeline::focusNextPrevChild(bool next)
{
    if (moveLinkFocus(next))
        return true;
    return QAbstractItemView::focusNextPrevChild(next);
}

void ConversationMessageTimeline::focusInEvent(QFocusEvent *event)
{
    QAbstractItemView::focusInEvent(event);
    if (focusRingChange(*event) == FocusRingChange::Show)
        m_keyRing = true;
    const int row = keyboardRow();
    // If there is no keyboard row, or it has been scrolled out of view, a visible one is chosen,
    // so that the keys do not act on something the user cannot see.
    if (count() > 0 && (row < 0 || !rowRect(row).intersects(viewport()->rect()))) {
        // The newest message in view.
        int last = rowAt(scrollOffset() + viewport()->height() - 1);
        m_keyRow = m_model->identityAt(last < 0 ? count() - 1 : last);
    }
    viewport()->update();
    reportAccessibleFocus(this);
}

void ConversationMessageTimeline::focusOutEvent(QFocusEvent *event)
{
    QAbstractItemView::focusOutEvent(event);
    viewport()->update();
}

void ConversationMessageTimeline::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    m_scrollAnimation.stop();
    m_pressPoint = event->position().toPoint();
    m_pressMoved = false;
    m_pressRow = indexAt(m_pressPoint).row();
    // Has to come after setFocus(), because focusInEvent() may have just turned the ring on.
    m_keyRing = false;
    // Any button moves the keyboard's row, so the arrow and menu keys carry on from the message
    // that was clicked.
    if (m_pressRow >= 0)
        m_keyRow = m_model->identityAt(m_pressRow);
    // Other buttons stop here, which keeps the selected text and the link focus through a right
    // click.
    if (event->button() != Qt::LeftButton)
        return;
    m_linkFocus = {};
    m_selectAnchor.reset();
    m_selectCursor.reset();
    if (m_pressRow >= 0) {
        const int position = textPositionAt(m_pressRow, m_pressPoint, false);
        if (position >= 0) {
            m_selectAnchor = TextPoint{m_model->identityAt(m_pressRow), position};
            m_selectCursor = m_selectAnchor;
        }
    }
    viewport()->update();
}

void ConversationMessageTimeline::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    // With the left button up this is a hover and only sets the cursor: a hand over links, a text
    // cursor over other text, an arrow elsewhere.
    if (!(event->buttons() & Qt::LeftButton)) {
        const int row = indexAt(point).row();
        const bool overLink = row >= 0 && linkAt(row, textPositionAt(row, point, false)) >= 0;
        viewport()->setCursor(overLink ? Qt::PointingHandCursor
                              : row >= 0 && textPositionAt(row, point, false) >= 0
                                  ? Qt::IBeamCursor
                                  : Qt::ArrowCursor);
        return;
    }
    // Once the press has gone past the drag distance it stays a drag, even if the mouse comes
    // back, and mouseReleaseEvent() does not take it for a click.
    if ((point - m_pressPoint).manhattanLength() > QApplication::startDragDistance())
        m_pressMoved = true;
    if (m_selectAnchor && m_pressMoved) {
        const int row = m_model->rowOf(m_selectAnchor->identity);
        if (row >= 0) {
            // The position is clamped into the anchor's message, so the selection follows the
            // mouse there even when it is over another row.
            m_selectCursor = TextPoint{m_selectAnchor->identity, textPositionAt(row, point, true)};
            viewport()->update();
        }
    }
}

void ConversationMessageTimeline::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_pressMoved || m_pressRow < 0)
        return;
    const QPoint point = event->position().toPoint();
    const int row = indexAt(point).row();
    // A click has to start and end in the same row.
    if (row != m_pressRow)
        return;
    const TimelineRowGeometry g = geometryOf(row);
    const QPoint local = point - QPoint(0, rowTop(row) - scrollOffset());
    // Parts are tried before the bubble, because the quote lies inside it and a card may cover it
    // fully.
    for (const RowPart part : partsOf(g)) {
        if (partRectOf(g, part).contains(local)) {
            pressRowPart(row, part);
            return;
        }
    }
    // An untappable quote still takes its taps.
    if ((g.quote && g.quoteRect.contains(local)) || !g.bubble.contains(local))
        return;
    const int link = linkAt(row, textPositionAt(row, point, false));
    if (link >= 0) {
        m_selectAnchor.reset();
        m_selectCursor.reset();
        emit linkOpenRequested(g.text->runs.links[link].uri);
        return;
    }
    pressRow(row);
}

// Qt sends this in place of the second press. Handling it as a press keeps the press point and row
// right for the release that follows.
void ConversationMessageTimeline::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void ConversationMessageTimeline::contextMenuEvent(QContextMenuEvent *event)
{
    // A menu asked for by key has no pointer position to go by, so it belongs to the focused link
    // if there is one, and otherwise to the keyboard's row.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QUrl url = focusedLink();
        if (url.isValid()) {
            const int row = m_model->rowOf(m_linkFocus.identity);
            emit linkMenuRequested(
                url, viewport()->mapToGlobal(linkRect(row, m_linkFocus.index).center()));
        } else if (keyboardRow() >= 0) {
            requestRowActions(keyboardRow());
        }
        return;
    }
    // Mouse menus arrive through the viewport, in its coordinates.
    const QPoint point = event->pos();
    const int row = indexAt(point).row();
    if (row < 0)
        return;
    const TimelineRowGeometry g = geometryOf(row);
    const QPoint local = point - QPoint(0, rowTop(row) - scrollOffset());
    // The right click counts only on the bubble, so label rows, which have none, offer no menu.
    if (!g.bubble.contains(local))
        return;
    const int link = linkAt(row, textPositionAt(row, point, false));
    if (link >= 0) {
        emit linkMenuRequested(g.text->runs.links[link].uri, event->globalPos());
        return;
    }
    requestRowActions(row);
}

// ---- the keyboard's row ----

int ConversationMessageTimeline::keyboardRow() const
{
    return m_keyRow.isEmpty() ? -1 : m_model->rowOf(m_keyRow);
}

void ConversationMessageTimeline::setKeyboardRow(int row)
{
    if (row < 0 || row >= count())
        return;
    m_keyRow = m_model->identityAt(row);
    m_keyRing = true;
    // A row and a link do not hold the focus together; while a link is set, keyboardRing() draws
    // no ring for the row.
    m_linkFocus = {};
    const QRect r = rowRect(row);
    // Scrolls as little as will show the row, but a row taller than the view is aligned to its
    // top. In a 600 px view a bottom at 649 moves the content by 649 - 600 + 1 = 50.
    if (r.top() < 0 || r.height() > viewport()->height())
        setOffset(scrollOffset() + r.top());
    else if (r.bottom() >= viewport()->height())
        setOffset(scrollOffset() + r.bottom() - viewport()->height() + 1);
    viewport()->update();
    reportAccessibleFocus(this);
}

void ConversationMessageTimeline::moveKeyboardRow(int step)
{
    const QRect view = viewport()->rect();
    const int current = keyboardRow();
    if (current >= 0 && rowRect(current).intersects(view)) {
        setKeyboardRow(std::clamp(current + step, 0, count() - 1));
        return;
    }
    // From outside the view the keys come back in at its edge.
    const int first = std::max(0, rowAt(scrollOffset()));
    int last = rowAt(scrollOffset() + view.height() - 1);
    if (last < 0)
        last = count() - 1;
    // Up enters at the last row in view and Down at the first.
    setKeyboardRow(step < 0 ? last : first);
}

QRect ConversationMessageTimeline::globalBubble(int row) const
{
    const QRect bubble = bubbleRect(row);
    return QRect(viewport()->mapToGlobal(bubble.topLeft()), bubble.size());
}

QRect ConversationMessageTimeline::keyboardRing() const
{
    const int row = keyboardRow();
    if (row < 0 || !hasFocus() || !m_keyRing || !m_linkFocus.identity.isEmpty())
        return {};
    const TimelineRowGeometry g = geometryOf(row);
    // Label rows have no bubble, so their ring goes round the label.
    const QRect local = g.content == TimelineRowGeometry::Content::label ? g.label : g.bubble;
    return local.translated(0, rowTop(row) - scrollOffset()).adjusted(-3, -3, 3, 3);
}

// True for the contents that pressRow() acts on, so the two switches must be kept in step.
// Accessibility offers its press action by this answer.
bool ConversationMessageTimeline::rowPresses(int row) const
{
    if (row < 0 || row >= count())
        return false;
    switch (geometryOf(row).content) {
    case TimelineRowGeometry::Content::image:
    case TimelineRowGeometry::Content::voice:
    case TimelineRowGeometry::Content::file:
    case TimelineRowGeometry::Content::text:
        return true;
    default:
        return false;
    }
}

// What a click on the bubble, Return or Space, and the accessible press action have in common. A
// picture, voice message or file opens or plays, while a text has nothing to open and brings up
// its actions at the bubble.
void ConversationMessageTimeline::pressRow(int row)
{
    if (row < 0 || row >= count())
        return;
    const ImMessagePtr message = m_model->messageAt(row);
    switch (geometryOf(row).content) {
    case TimelineRowGeometry::Content::image:
        emit showMessageRequested(message);
        break;
    case TimelineRowGeometry::Content::voice:
        emit playVoiceRequested(message);
        break;
    case TimelineRowGeometry::Content::file:
        emit openFileRequested(message);
        break;
    case TimelineRowGeometry::Content::text:
        emit messageActionsRequested(message, globalBubble(row));
        break;
    default:
        break;
    }
}

// The test behind requestRowActions(), shared with accessibility, so a menu is offered exactly
// where asking for one has an effect.
bool ConversationMessageTimeline::rowHasActions(int row) const
{
    if (row < 0 || row >= count())
        return false;
    switch (geometryOf(row).content) {
    case TimelineRowGeometry::Content::none:
    case TimelineRowGeometry::Content::label:
    case TimelineRowGeometry::Content::recalling:
        return false;
    default:
        return true;
    }
}

void ConversationMessageTimeline::requestRowActions(int row)
{
    if (rowHasActions(row))
        emit messageActionsRequested(m_model->messageAt(row), globalBubble(row));
}

QList<ConversationMessageTimeline::RowPart> ConversationMessageTimeline::rowParts(int row) const
{
    return row >= 0 && row < count() ? partsOf(geometryOf(row)) : QList<RowPart>();
}

// A row's geometry, but only if the row has this part at the moment. Callers may then read the
// matching optional (quote, footer label or card) without a test of their own, since partsOf()
// lists a part only when it is set.
std::optional<TimelineRowGeometry> ConversationMessageTimeline::partGeometry(int row,
                                                                             RowPart part) const
{
    if (row < 0 || row >= count())
        return std::nullopt;
    TimelineRowGeometry g = geometryOf(row);
    if (!partsOf(g).contains(part))
        return std::nullopt;
    return g;
}

QString ConversationMessageTimeline::rowPartName(int row, RowPart part) const
{
    const std::optional<TimelineRowGeometry> g = partGeometry(row, part);
    if (!g)
        return {};
    switch (part) {
    case RowPart::avatar:
        return QStringLiteral("查看") + senderName(*m_model->messageAt(row)) +
               QStringLiteral("的个人资料");
    case RowPart::quote:
        return QStringLiteral("回复的消息：") + g->quote->text();
    case RowPart::failure:
        return g->indicatorText;
    case RowPart::footer:
        return g->footerLabel->text;
    case RowPart::card: {
        const QString text = m_cards->accessibleText(*g->card);
        // A card without a text of its own is read as its link.
        return text.isEmpty() ? g->card->link.text : text;
    }
    }
    return {};
}

QRect ConversationMessageTimeline::rowPartRect(int row, RowPart part) const
{
    const std::optional<TimelineRowGeometry> g = partGeometry(row, part);
    return g ? partRectOf(*g, part).translated(0, rowTop(row) - scrollOffset()) : QRect();
}

void ConversationMessageTimeline::pressRowPart(int row, RowPart part)
{
    const std::optional<TimelineRowGeometry> g = partGeometry(row, part);
    if (!g)
        return;
    const ImMessagePtr message = m_model->messageAt(row);
    switch (part) {
    case RowPart::avatar:
        emit profileRequested(message);
        break;
    case RowPart::quote:
        // replyTo is set here, as geometryOf() makes a quote only from it and partGeometry() has
        // found the quote.
        emit locateReplyRequested(message->replyTo->providerMessageId.trimmed());
        break;
    case RowPart::failure:
        emit sendFailureRequested(message);
        break;
    case RowPart::footer:
        emit footerLabelTapped(message, g->footerLabel->key);
        break;
    case RowPart::card:
        emit linkCardOpenRequested(message, g->card->link.uri);
        break;
    }
}

void ConversationMessageTimeline::wheelEvent(QWheelEvent *event)
{
    // Following and animation end before the base class moves the bar; otherwise their next step
    // would undo the user's scroll.
    m_follow = 0;
    m_scrollAnimation.stop();
    emit userDragged();
    QAbstractItemView::wheelEvent(event);
}

// Keys are tried in a fixed order: copy, then the focused link, the keyboard's row, the arrows and
// last the paging keys. A stage that handles the key accepts it and returns. An unknown key is
// ignored, so that a parent widget can have it.
void ConversationMessageTimeline::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        const QString text = selectedText();
        // With nothing selected the clipboard stays as it was, though the key still counts as
        // handled.
        if (!text.isEmpty())
            QGuiApplication::clipboard()->setText(text);
        event->accept();
        return;
    }
    const bool menu = event->key() == Qt::Key_Menu ||
                      (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (!m_linkFocus.identity.isEmpty()) {
        const QUrl url = focusedLink();
        if (url.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                              event->key() == Qt::Key_Space)) {
            emit linkOpenRequested(url);
            event->accept();
            return;
        }
        if (url.isValid() && menu) {
            const int row = m_model->rowOf(m_linkFocus.identity);
            emit linkMenuRequested(
                url, viewport()->mapToGlobal(linkRect(row, m_linkFocus.index).center()));
            event->accept();
            return;
        }
    }
    const int row = keyboardRow();
    const bool press = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                       event->key() == Qt::Key_Space;
    // Asks for the resolved link rather than m_linkFocus, so a link focus left from a message that
    // has gone does not block the row's keys.
    if (row >= 0 && (menu || press) && !focusedLink().isValid()) {
        if (menu)
            requestRowActions(row);
        else
            pressRow(row);
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && count() > 0) {
        m_follow = 0;
        m_scrollAnimation.stop();
        emit userDragged();
        moveKeyboardRow(event->key() == Qt::Key_Up ? -1 : 1);
        event->accept();
        return;
    }
    int step = 0;
    switch (event->key()) {
    case Qt::Key_PageUp:
        step = -viewport()->height();
        break;
    case Qt::Key_PageDown:
        step = viewport()->height();
        break;
    case Qt::Key_Home:
        // The whole content height is more than the distance to either end; setOffset() clamps it,
        // so Home and End need no exact figure.
        step = -contentHeight();
        break;
    case Qt::Key_End:
        step = contentHeight();
        break;
    default:
        event->ignore();
        return;
    }
    m_follow = 0;
    m_scrollAnimation.stop();
    emit userDragged();
    setOffset(scrollOffset() + step);
    event->accept();
}

bool ConversationMessageTimeline::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int row = indexAt(help->pos()).row();
        // The tip is chosen anew for each event: a file's bubble has one, and anywhere else it is
        // cleared so that the last one does not linger.
        if (row >= 0 && m_model->messageAt(row)->kind == ImMessageKind::file &&
            bubbleRect(row).contains(help->pos())) {
            setToolTip(QStringLiteral("单击查看文件，右键更多操作"));
        } else {
            setToolTip(QString());
        }
    }
    return QAbstractItemView::viewportEvent(event);
}

// ---- QAbstractItemView ----

QRect ConversationMessageTimeline::visualRect(const QModelIndex &index) const
{
    return index.isValid() ? rowRect(index.row()) : QRect();
}

void ConversationMessageTimeline::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const QRect rect = rowRect(index.row());
    const int height = viewport()->height();
    // EnsureVisible moves nothing while the row is in view. A row that sticks out on both sides is
    // aligned to its top, since that test comes first.
    if (hint == PositionAtTop || (hint == EnsureVisible && rect.top() < 0))
        setOffset(scrollOffset() + rect.top());
    else if (hint == PositionAtBottom || (hint == EnsureVisible && rect.bottom() > height))
        setOffset(scrollOffset() + rect.bottom() - height + 1);
    else if (hint == PositionAtCenter)
        setOffset(scrollOffset() + rect.center().y() - height / 2);
}

// Only the height of the point counts, so a point beside a bubble still gives its row. Callers
// that care test the bubble or the parts themselves.
QModelIndex ConversationMessageTimeline::indexAt(const QPoint &point) const
{
    const int row = rowAt(point.y() + scrollOffset());
    return row >= 0 ? m_model->index(row) : QModelIndex();
}

QModelIndex ConversationMessageTimeline::moveCursor(CursorAction, Qt::KeyboardModifiers)
{
    // The arrow and paging keys are handled in keyPressEvent(), so the item view's own cursor
    // stays where it is.
    return currentIndex();
}

int ConversationMessageTimeline::horizontalOffset() const
{
    return 0;
}

int ConversationMessageTimeline::verticalOffset() const
{
    return scrollOffset();
}

bool ConversationMessageTimeline::isIndexHidden(const QModelIndex &) const
{
    return false;
}

// Item selection is turned off in the constructor, so this required override and the next have
// nothing to do.
void ConversationMessageTimeline::setSelection(const QRect &, QItemSelectionModel::SelectionFlags)
{}

QRegion ConversationMessageTimeline::visualRegionForSelection(const QItemSelection &) const
{
    return {};
}

} // namespace orvat
