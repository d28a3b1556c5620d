/*
 * Builds the pin list shown in a bottom sheet and turns a tap into a result for the coroutine that
 * opened it. The constructor makes a header and one tile per entry; tile, unpin and unpin-all
 * clicks meet in choose, which pops the overlay with a GroupPinnedMessageListChoice.
 * showGroupPinnedMessageList awaits that overlay and unpacks the value. Heights run the other way:
 * a tile computes its height from the width through elidedLines, and ListScroll passes the list's
 * answer up to the sheet. Tiles paint with the same helper, so measuring and drawing must stay in
 * step.
 */
#include "group_pinned_message_list_sheet.h"

#include "app/components/common/overlay/content_fit_scroll_area.h"
#include "app/components/common/buttons/focus_ring_button.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "framework/routing/pending_result.h"
#include "pin_glyphs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int kSideInset = 20;
constexpr int kTileInset = 12;
// Width kept free at a tile's right end, so the text does not run under the trailing widget.
constexpr int kTrailing = 36;
constexpr int kTitleLines = 2;

QFont titleFont()
{
    return orvatFont(15, 500);
}

QFont subtitleFont()
{
    return orvatFont(12, 400);
}

// One pin: a tap jumps to its message. The trailing button (managers) or
// glyph sits on top of the tile's right end, placed by hand: a layout on the
// tile would answer for its height in the list instead of heightForWidth.
class PinTile : public FocusRingButton
{
public:
    PinTile(const GroupPinnedMessageListEntry &entry, QWidget *parent)
        : FocusRingButton(parent)
        , m_entry(entry)
    {
        setObjectName(QStringLiteral("im_group_message_pin_list_item_") + entry.pinId);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // The tile paints its entry itself; this text is the button's plain-text form, with the
        // subtitle on a second line if there is one.
        setText(entry.subtitle.isEmpty() ? entry.title
                                         : entry.title + QLatin1Char('\n') + entry.subtitle);
        setAccessibleName(entry.subtitle.isEmpty()
                              ? entry.title
                              : entry.title + QStringLiteral("，") + entry.subtitle);
    }

    bool hasHeightForWidth() const override { return true; }
    // Uses the same fonts, text width and elidedLines call as paintEvent, so the height fits the
    // lines that get drawn. With line spacings of 20 and 16, a two-line title and a subtitle need
    // 24 + 40 + 4 + 16 = 84. An empty title still reserves one line.
    int heightForWidth(int width) const override
    {
        const int lines =
            int(elidedLines(m_entry.title, titleFont(), textWidth(width), kTitleLines).size());
        int height = 2 * kTileInset + std::max(lines, 1) * QFontMetrics(titleFont()).lineSpacing();
        if (!m_entry.subtitle.isEmpty())
            height += 4 + QFontMetrics(subtitleFont()).lineSpacing();
        return height;
    }
    QSize sizeHint() const override { return {280, heightForWidth(280)}; }

    // Expects a child of this tile, since placeTrailing uses the tile's coordinates. The tile
    // keeps a plain pointer, so the widget must live as long as the tile does.
    void setTrailing(QWidget *trailing)
    {
        m_trailing = trailing;
        placeTrailing();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        FocusRingButton::resizeEvent(event);
        placeTrailing();
    }
    // The trailing widget's size settles when it is polished.
    bool event(QEvent *event) override
    {
        // Qt posts this to a parent when a visible child's size hint changes. Without a layout on
        // the tile nothing else would react to it.
        if (event->type() == QEvent::LayoutRequest)
            placeTrailing();
        return FocusRingButton::event(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The first match wins: pressed, then keyboard focus, then hover. With none of them the
        // sheet's own background shows through.
        if (isDown())
            painter.fillRect(rect(), OrvatColors::withOpacity(OrvatColors::text, 0.06));
        else if (focusRingShown())
            painter.fillRect(rect(), OrvatColors::brandTint);
        else if (underMouse())
            painter.fillRect(rect(), OrvatColors::pageBackground);
        const int width = textWidth(this->width());
        int y = kTileInset;
        painter.setPen(OrvatColors::text);
        painter.setFont(titleFont());
        const QFontMetrics title(titleFont());
        for (const QString &line : elidedLines(m_entry.title, titleFont(), width, kTitleLines)) {
            painter.drawText(QRect(kSideInset, y, width, title.lineSpacing()),
                             Qt::AlignLeft | Qt::AlignVCenter, line);
            y += title.lineSpacing();
        }
        if (!m_entry.subtitle.isEmpty()) {
            const QFontMetrics sub(subtitleFont());
            painter.setFont(subtitleFont());
            painter.setPen(OrvatColors::secondaryText);
            // The 4 is the gap that heightForWidth adds for a subtitle. The subtitle stays on one
            // line, elided at the title's width.
            painter.drawText(QRect(kSideInset, y + 4, width, sub.lineSpacing()),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             sub.elidedText(m_entry.subtitle, Qt::ElideRight, width));
        }
    }

private:
    // The text starts at the side inset and ends before the trailing area plus 16 of space: a 320
    // wide tile leaves 320 - 20 - 36 - 16 = 248. The floor of 40 keeps the wrapping width positive
    // while a tile is still very narrow.
    static int textWidth(int width) { return std::max(40, width - kSideInset - kTrailing - 16); }

    // Puts the widget at its size hint, 12 from the right edge and centred vertically. A 28 by 28
    // button on a 320 by 64 tile lands at 280, 18. It runs again on each resize because both
    // coordinates depend on the tile's size.
    void placeTrailing()
    {
        if (!m_trailing)
            return;
        const QSize size = m_trailing->sizeHint();
        m_trailing->setGeometry(width() - 12 - size.width(), (height() - size.height()) / 2,
                                size.width(), size.height());
    }

    GroupPinnedMessageListEntry m_entry;
    QWidget *m_trailing = nullptr;
};

class Divider : public QWidget
{
public:
    explicit Divider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(QRect(kSideInset, 0, width() - 2 * kSideInset, 1),
                                OrvatColors::outline);
    }
};

// As tall as its list would like at the width it gets (tiles wrap their
// previews): the sheet asks for the whole list and scrolls only when the
// window limits it.
class ListScroll : public ContentFitScrollArea
{
public:
    using ContentFitScrollArea::ContentFitScrollArea;
    // False until a widget is set, which also guards heightForWidth against a null widget.
    bool hasHeightForWidth() const override { return widget() && widget()->hasHeightForWidth(); }
    int heightForWidth(int width) const override
    {
        return hasHeightForWidth() ? widget()->heightForWidth(width)
                                   : QScrollArea::heightForWidth(width);
    }
};

class PinListSheet : public OrvatBottomSheet
{
public:
    explicit PinListSheet(GroupPinnedMessageListSheet *content)
        : OrvatBottomSheet(content)
    {
        setMaxHeightFraction(GroupPinnedMessageListSheet::maxHeightFraction);
    }
};

} // namespace

// Lays the text out line by line, and stops when the text or the allowance runs out. Empty text or
// a line count of zero or less gives an empty list. Newlines become spaces first, so a break in
// the preview does not use up a line.
QStringList elidedLines(const QString &text, const QFont &font, int width, int lines)
{
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QStringList out;
    if (flat.isEmpty() || lines <= 0)
        return out;
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (out.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The line is only filled once it has a width, so this must come before textStart and
        // textLength are read.
        line.setLineWidth(width);
        const QString part = flat.mid(line.textStart(), line.textLength());
        // The last permitted line takes the whole remaining text, not just its own part, so that
        // elidedText sees the overflow and adds the ellipsis. If the text wraps as "aaa bbb", "ccc
        // ddd", "eee" and two lines are allowed, the second is elided from "ccc ddd eee".
        if (out.size() == lines - 1) {
            const QString rest = flat.mid(line.textStart());
            out << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
        } else {
            // Trimming drops the space at which the line was wrapped.
            out << part.trimmed();
        }
    }
    layout.endLayout();
    return out;
}

GroupPinnedMessageListSheet::GroupPinnedMessageListSheet(
    const QList<GroupPinnedMessageListEntry> &entries, bool canManage, QWidget *parent)
    : QWidget(parent)
    , m_header(new OrvatLabel(this))
{
    setObjectName(QStringLiteral("im_group_message_pin_list"));
    setAccessibleName(QStringLiteral("置顶消息"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 8);
    column->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->setContentsMargins(kSideInset, 4, 12, 8);
    m_header->setObjectName(QStringLiteral("im_group_message_pin_list_header"));
    m_header->setText(QStringLiteral("置顶消息 (%1)").arg(entries.size()));
    m_header->setAccessibleName(m_header->text());
    m_header->setFont(orvatFont(17, 700));
    m_header->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(OrvatColors::text.name()));
    head->addWidget(m_header, 1);
    // Without manage rights m_unpinAll stays null, which is what unpinAllButton reports.
    if (canManage) {
        m_unpinAll = new QPushButton(QStringLiteral("取消全部置顶"), this);
        m_unpinAll->setObjectName(QStringLiteral("im_group_message_pin_unpin_all"));
        m_unpinAll->setAccessibleName(m_unpinAll->text());
        OrvatTheme::applyButtonVariant(m_unpinAll, OrvatButtonVariant::Text);
        connect(m_unpinAll, &QPushButton::clicked, this, [this] {
            choose({GroupPinnedMessageListChoice::Kind::unpinAll, QString()});
        });
        head->addWidget(m_unpinAll);
    }
    column->addLayout(head);

    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("im_group_message_pin_list_items"));
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const GroupPinnedMessageListEntry &entry = entries.at(i);
        if (i > 0)
            rows->addWidget(new Divider(list));
        auto *tile = new PinTile(entry, list);
        // Copied for the click handlers, which run long after the caller's entries may be gone.
        const QString pinId = entry.pinId;
        connect(tile, &QAbstractButton::clicked, this, [this, pinId] {
            choose({GroupPinnedMessageListChoice::Kind::locate, pinId});
        });
        if (canManage) {
            // As a child button it takes its own mouse presses, so a tap here unpins without also
            // triggering the tile's jump.
            auto *unpin = new QToolButton(tile);
            unpin->setObjectName(QStringLiteral("im_group_message_pin_unpin_") + pinId);
            unpin->setToolTip(QStringLiteral("取消置顶"));
            unpin->setAccessibleName(unpin->toolTip());
            unpin->setIcon(unpinGlyphIcon(OrvatColors::secondaryText));
            unpin->setIconSize(QSize(20, 20));
            unpin->setAutoRaise(true);
            unpin->setCursor(Qt::PointingHandCursor);
            connect(unpin, &QToolButton::clicked, this, [this, pinId] {
                choose({GroupPinnedMessageListChoice::Kind::unpin, pinId});
            });
            tile->setTrailing(unpin);
        } else {
            auto *glyph = new OrvatLabel(tile);
            glyph->setPixmap(pinGlyphIcon(OrvatColors::secondaryText)
                                 .pixmap(QSize(18, 18), devicePixelRatioF()));
            // A tap on the glyph falls through to the tile and jumps to the message.
            glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
            tile->setTrailing(glyph);
        }
        rows->addWidget(tile);
    }

    auto *scroll = new ListScroll(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list follows the viewport's width, so tiles wrap their titles to the space they really
    // have.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(list);
    // Has to come after setWidget, which switches the widget's background filling on.
    list->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
}

// The one exit for the sheet's buttons and tiles. The type passed here must stay the one that
// showGroupPinnedMessageList asks resultAs for, or the choice would not be recognised.
void GroupPinnedMessageListSheet::choose(GroupPinnedMessageListChoice choice)
{
    popOverlay(this, choice);
}

// Wraps the content in a PinListSheet, which sets the height limit, and suspends until the overlay
// is done. The result arrives as a std::any and leaves as a typed optional.
QCoro::Task<std::optional<GroupPinnedMessageListChoice>>
showGroupPinnedMessageList(const QWidget *context, GroupPinnedMessageListSheet *content)
{
    auto *sheet = new PinListSheet(content);
    const std::any result = co_await showOrvatBottomSheet(context, sheet);
    co_return resultAs<GroupPinnedMessageListChoice>(result);
}

} // namespace orvat
