/*
 * Shows a bottom sheet of share choices and hands the one picked back to a coroutine.
 * `showShareChoiceSheet` wraps the content widget in a sheet and waits; a tile's click closes the
 * overlay with the tile's choice, and that value travels back as a `std::any` and becomes an
 * optional. The capabilities alone decide which tiles exist, and the grid is filled without gaps.
 * The tiles paint themselves, pictograms included, so their sizes and offsets are fixed by the
 * constants below.
 */
#include "share_choice_sheet.h"

#include "app/components/common/overlay/content_fit_scroll_area.h"
#include "app/components/common/buttons/focus_ring_button.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/button_keyboard_support.h"
#include "framework/routing/pending_result.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int kSideInset = 20;
constexpr int kTileGap = 12;
constexpr int kTileRadius = 16;
constexpr int kFullTileHeight = 60;
constexpr int kHalfTileHeight = 92;
constexpr int kHalfIcon = 28;
constexpr int kRowIcon = 24;

// The tiles' pictograms, drawn as strokes.
void paintChoiceIcon(QPainter &painter, ShareChoice choice, const QRectF &box)
{
    painter.save();
    // The stroke grows with the box, with a floor of 1.6: a box of 28 gives 2, one of 24 about
    // 1.7.
    QPen pen(OrvatColors::brand, qMax(1.6, box.width() / 14));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A tenth is left free on each side to give the stroke room; a box of 28 leaves 22.4 to draw
    // in. The shapes below are fractions of this inner box, so they scale with it.
    const QRectF b = box.adjusted(box.width() * 0.1, box.height() * 0.1, -box.width() * 0.1,
                                  -box.height() * 0.1);
    switch (choice) {
    case ShareChoice::chat: {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(b.left(), b.top(), b.width(), b.height() * 0.72),
                              b.width() * 0.2, b.width() * 0.2);
        painter.drawPath(bubble);
        // The bubble takes the upper 72 percent; the tail runs from its lower edge to the bottom
        // of the box.
        painter.drawLine(QPointF(b.left() + b.width() * 0.3, b.top() + b.height() * 0.72),
                         QPointF(b.left() + b.width() * 0.2, b.bottom()));
        break;
    }
    case ShareChoice::link:
        // Two ovals, each 62 percent wide, start at 0 and at 38 percent, so they overlap by 24
        // percent and read as linked.
        painter.drawEllipse(
            QRectF(b.left(), b.top() + b.height() * 0.15, b.width() * 0.62, b.height() * 0.55));
        painter.drawEllipse(QRectF(b.left() + b.width() * 0.38, b.top() + b.height() * 0.35,
                                   b.width() * 0.62, b.height() * 0.55));
        break;
    case ShareChoice::poster:
        painter.drawRoundedRect(b, b.width() * 0.12, b.width() * 0.12);
        painter.drawLine(QPointF(b.left(), b.bottom() - b.height() * 0.3),
                         QPointF(b.left() + b.width() * 0.4, b.top() + b.height() * 0.45));
        painter.drawLine(QPointF(b.left() + b.width() * 0.4, b.top() + b.height() * 0.45),
                         QPointF(b.right(), b.bottom() - b.height() * 0.15));
        break;
    case ShareChoice::copy: {
        const QRectF front(b.left() + b.width() * 0.3, b.top() + b.height() * 0.3, b.width() * 0.7,
                           b.height() * 0.7);
        painter.drawRoundedRect(front, 3, 3);
        // The rear sheet is an open path that starts at the front sheet's top edge and stops at
        // its left edge, so no line crosses the front sheet, which isn't filled.
        QPainterPath back;
        back.moveTo(b.left() + b.width() * 0.7, b.top() + b.height() * 0.3);
        back.lineTo(b.left() + b.width() * 0.7, b.top());
        back.lineTo(b.left(), b.top());
        back.lineTo(b.left(), b.top() + b.height() * 0.7);
        back.lineTo(b.left() + b.width() * 0.3, b.top() + b.height() * 0.7);
        painter.drawPath(back);
        break;
    }
    }
    painter.restore();
}

// One choice: a rounded card that closes the sheet with its choice.
class ShareChoiceTile : public FocusRingButton
{
public:
    // Selects both the fixed height and the arrangement: icon beside the text with a chevron, or
    // icon above the text.
    enum class Shape { fullWidth, half };

    ShareChoiceTile(ShareChoice choice, const QString &label, Shape shape, QWidget *parent)
        : FocusRingButton(parent)
        , m_choice(choice)
        , m_shape(shape)
    {
        setObjectName(shareChoiceKey(choice));
        // The label isn't drawn by a base class here; `paintEvent` reads it back through `text()`.
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        // Both size hints report `height()`, so they rely on this being set in the constructor.
        setFixedHeight(shape == Shape::fullWidth ? kFullTileHeight : kHalfTileHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        installButtonKeyboardSupport(this);
        // The value passed has type ShareChoice, the type `showShareChoiceSheet` asks for when it
        // unpacks the result; the two must stay the same.
        connect(this, &QAbstractButton::clicked, this, [this] { popOverlay(this, m_choice); });
    }

    QSize sizeHint() const override { return {120, height()}; }
    // No minimum width, so two tiles side by side can shrink on a narrow sheet; the labels are
    // elided instead.
    QSize minimumSizeHint() const override { return {0, height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = OrvatColors::pageBackground;
        // Pressed wins over hover and focus, which share one tint.
        if (isDown())
            fill = OrvatColors::outline;
        else if (underMouse() || focusRingShown())
            fill = OrvatColors::brandTint;
        // The half-pixel inset centres a stroke of width 1 on the pixels, so it stays crisp and
        // isn't cut off at the edge.
        const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(focusRingShown() ? QPen(OrvatColors::brand, 1.5)
                                        : QPen(OrvatColors::outline, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(card, kTileRadius, kTileRadius);

        const QFont font = orvatFont(15, 500);
        painter.setFont(font);
        if (m_shape == Shape::fullWidth) {
            const QRectF icon(16, (height() - kRowIcon) / 2.0, kRowIcon, kRowIcon);
            paintChoiceIcon(painter, m_choice, icon);
            // The icon ends at 16 + 24 = 40, so the text starts at 52. In a tile 335 wide it gets
            // 335 - 40 - 48 = 247 and ends at 299, clear of the chevron, which starts at 309.
            const QRect textBox(int(icon.right()) + 12, 0, width() - int(icon.right()) - 48,
                                height());
            painter.setPen(OrvatColors::text);
            painter.drawText(
                textBox, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(font).elidedText(text(), Qt::ElideRight, textBox.width()));
            // The trailing chevron.
            QPen chevron(OrvatColors::secondaryText, 1.8);
            chevron.setCapStyle(Qt::RoundCap);
            painter.setPen(chevron);
            const qreal x = width() - 22;
            const qreal y = height() / 2.0;
            painter.drawLine(QPointF(x - 4, y - 6), QPointF(x + 2, y));
            painter.drawLine(QPointF(x + 2, y), QPointF(x - 4, y + 6));
        } else {
            const QRectF icon((width() - kHalfIcon) / 2.0, 16, kHalfIcon, kHalfIcon);
            paintChoiceIcon(painter, m_choice, icon);
            // The icon spans 16 to 44, so the text starts at 52 and gets 92 - 44 - 16 = 32 of
            // height, leaving 8 free at the bottom.
            const QRect textBox(8, int(icon.bottom()) + 8, width() - 16,
                                height() - int(icon.bottom()) - 16);
            painter.setPen(OrvatColors::text);
            painter.drawText(
                textBox, Qt::AlignHCenter | Qt::AlignTop,
                QFontMetrics(font).elidedText(text(), Qt::ElideRight, textBox.width()));
        }
    }

private:
    ShareChoice m_choice;
    Shape m_shape;
};

class DragHandle : public QWidget
{
public:
    explicit DragHandle(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("orvat-sheet-drag-handle"));
        setFixedHeight(24);
        // The handle is only painted; mouse events pass through it to the widget beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::outline);
        // A bar 38 by 4, centred: (24 - 4) / 2 gives the top of 10.
        painter.drawRoundedRect(QRectF((width() - 38) / 2.0, 10, 38, 4), 2, 2);
    }
};

class ShareSheet : public OrvatBottomSheet
{
public:
    explicit ShareSheet(ShareChoiceSheet *content)
        : OrvatBottomSheet(content)
        , m_content(content)
    {
        setMaxHeightFraction(ShareChoiceSheet::maxHeightFraction);
    }

protected:
    void presented() override
    {
        // Looks through all levels below the content, as the tiles sit inside the scroll area.
        // With no capability offered there is no tile, hence the null check.
        if (auto *first = m_content->findChild<QAbstractButton *>())
            first->setFocus(Qt::OtherFocusReason);
    }

private:
    ShareChoiceSheet *m_content;
};

} // namespace

QString shareChoiceKey(ShareChoice choice)
{
    switch (choice) {
    case ShareChoice::chat:
        return QStringLiteral("share-choice-chat");
    case ShareChoice::link:
        return QStringLiteral("share-choice-link");
    case ShareChoice::poster:
        return QStringLiteral("share-choice-poster");
    // `copy` leaves the switch to reach the final return, so the function has a result on every
    // path. The key is used as the tile's object name, and code that finds tiles by name depends
    // on these strings.
    case ShareChoice::copy:
        break;
    }
    return QStringLiteral("share-choice-copy");
}

QString shareSheetTitle(const QString &targetType)
{
    if (targetType == QLatin1String("post"))
        return QStringLiteral("分享帖子");
    if (targetType == QLatin1String("creator"))
        return QStringLiteral("分享创作者");
    if (targetType == QLatin1String("community"))
        return QStringLiteral("分享社区");
    // The comparison is exact and case-sensitive; an unknown or empty type gets the general title.
    return QStringLiteral("分享内容");
}

ShareChoiceSheet::ShareChoiceSheet(const QString &targetType, const ShareCapabilities &capabilities,
                                   QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("share-choice-sheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    column->addWidget(new DragHandle(this));

    auto *title = new OrvatLabel(shareSheetTitle(targetType), this);
    title->setObjectName(QStringLiteral("share-choice-sheet-title"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(orvatFont(17, 700));
    title->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(OrvatColors::text.name()));
    title->setContentsMargins(kSideInset, 2, kSideInset, 14);
    column->addWidget(title);

    // Created without a parent because the scroll area takes it over further down.
    auto *tiles = new QWidget;
    tiles->setObjectName(QStringLiteral("share-choice-tiles"));
    auto *grid = new QGridLayout(tiles);
    grid->setContentsMargins(kSideInset, 0, kSideInset, 0);
    grid->setHorizontalSpacing(kTileGap);
    grid->setVerticalSpacing(kTileGap);
    // Equal stretch gives two half tiles the same width: a sheet 375 wide leaves 375 - 40 - 12 =
    // 323, about 161 each.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    int row = 0;
    if (capabilities.inAppChat) {
        // Takes both columns and moves `row` on; without this tile the half tiles start in row 0.
        grid->addWidget(new ShareChoiceTile(ShareChoice::chat, QStringLiteral("发送给好友／聊天"),
                                            ShareChoiceTile::Shape::fullWidth, tiles),
                        row++, 0, 1, 2);
    }
    struct Half
    {
        bool offered;
        ShareChoice choice;
        const char *label;
    };
    // The order here is the order on screen. The labels are plain char literals decoded as UTF-8,
    // so the source must be compiled with that encoding.
    const Half halves[] = {
        {capabilities.wechat, ShareChoice::link, "发送给微信好友"},
        {capabilities.poster, ShareChoice::poster, "分享海报"},
        {capabilities.copyLink, ShareChoice::copy, "复制链接"},
    };
    // Advances only for choices that are offered, so a missing one leaves no hole. With everything
    // offered, chat fills row 0, link and poster share row 1, and copy starts row 2; without
    // poster, copy moves up beside link.
    int column2 = 0;
    for (const Half &half : halves) {
        if (!half.offered)
            continue;
        grid->addWidget(new ShareChoiceTile(half.choice, QString::fromUtf8(half.label),
                                            ShareChoiceTile::Shape::half, tiles),
                        row, column2);
        if (++column2 == 2) {
            column2 = 0;
            ++row;
        }
    }

    auto *scroll = new ContentFitScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps the scroll area itself out of the tab order, so the keyboard moves between tiles.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    // `setWidget` takes ownership of the tiles and switches their background filling on, so the
    // call that switches it off must come after it.
    scroll->setWidget(tiles);
    // The scroll area paints its widget's background; the sheet's white shows through.
    tiles->setAutoFillBackground(false);
    // Only the scroll area has stretch, so when the height is limited the tiles scroll while the
    // handle and title stay in place.
    column->addWidget(scroll, 1);
}

// The type and capabilities are taken by value, so the coroutine keeps its own copies and the
// caller's may go away while it is suspended. The context is a plain pointer, not kept alive by
// this function.
QCoro::Task<std::optional<ShareChoice>>
showShareChoiceSheet(const QWidget *context, QString targetType, ShareCapabilities capabilities)
{
    auto *sheet = new ShareSheet(new ShareChoiceSheet(targetType, capabilities));
    const std::any result = co_await showOrvatBottomSheet(context, sheet);
    // The result is optional, so callers must handle the case where there is no choice.
    co_return resultAs<ShareChoice>(result);
}

} // namespace orvat
