/*
 * Lists found messages as painted rows with avatar, name, time and a preview of up to two lines
 * with the matches highlighted. `setRows` replaces the model's rows; the delegate then calls
 * `fitPreview` twice per row, once to work out the height and once to paint, so both must use the
 * same width and font. Matches are positions in the preview string, and the text changes made on
 * the way keep those positions valid. The near-end helper here also serves the image grid.
 */
#include "message_search_result_list.h"

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "messages_avatar_painter.h"
#include "messages_list_painting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <memory>
#include <utility>

namespace orvat {

namespace Paint = MessagesListPainting;

namespace {

constexpr int kHorizontalPadding = 16;
constexpr int kVerticalPadding = 12;
constexpr int kGap = 12;
constexpr int kNameHeight = 22;
constexpr int kPreviewTop = 4;
constexpr int kMaxPreviewLines = 2;

QFont nameFont()
{
    return orvatFont(15, 600);
}

QFont timeFont()
{
    return orvatFont(12);
}

QFont previewFont()
{
    return orvatFont(14);
}

// Line breaks of a message become the layout's own, so positions stay.
QString layoutText(QString text)
{
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

// Breaks the text at the given width and returns the number of lines. The wrap mode and formats
// must be set on the layout beforehand, as they decide where lines break.
int layoutLines(QTextLayout &layout, qreal width)
{
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

QList<QTextLayout::FormatRange> highlightFormats(const QList<MessageSearchMatch> &matches)
{
    QList<QTextLayout::FormatRange> formats;
    for (const MessageSearchMatch &match : matches) {
        QTextLayout::FormatRange range;
        range.start = int(match.start);
        range.length = int(match.length);
        range.format.setForeground(OrvatColors::brand);
        range.format.setFontWeight(QFont::DemiBold);
        range.format.setBackground(OrvatColors::brandTint);
        formats.append(range);
    }
    return formats;
}

} // namespace

// Calls `onNear` on each scroll that leaves less than `distance` to the maximum, so the callback
// must cope with repeats. With a maximum of 1000 and a distance of 100, a value of 901 calls it
// and 900 does not. The bar is the context of both connections, so they end with it.
void connectScrollNearEnd(QScrollBar *bar, int distance, std::function<void()> onNear)
{
    // A range change that clamps the value moves it without anyone scrolling.
    auto clamping = std::make_shared<bool>(false);
    // The bar emits rangeChanged before it pulls its value back into range, so a value still
    // outside means a clamp comes next. If the maximum drops from 500 to 300 at value 450, the
    // flag is set and the move to 300 is not reported.
    QObject::connect(bar, &QScrollBar::rangeChanged, bar, [bar, clamping](int min, int max) {
        *clamping = bar->value() < min || bar->value() > max;
    });
    QObject::connect(bar, &QScrollBar::valueChanged, bar,
                     [bar, distance, clamping, onNear = std::move(onNear)](int value) {
                         // Reading the flag clears it, so one clamp silences one change and the
                         // next scroll counts.
                         if (std::exchange(*clamping, false))
                             return;
                         if (bar->maximum() - value < distance)
                             onNear();
                     });
}

// ---- model ---------------------------------------------------------------------

void MessageSearchResultModel::setRows(QList<MessageSearchResultRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// Gives null for an index out of range, such as the -1 of an invalid QModelIndex. The pointer
// leads into m_rows, so don't keep it past the next `setRows`.
const MessageSearchResultRow *MessageSearchResultModel::row(int index) const
{
    return index >= 0 && index < m_rows.size() ? &m_rows[index] : nullptr;
}

int MessageSearchResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MessageSearchResultModel::data(const QModelIndex &index, int role) const
{
    const MessageSearchResultRow *r = row(index.row());
    if (!r)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return accessibleText(*r);
    case MessageIdRole:
        return r->messageId;
    case HighlightedRole: {
        QStringList pieces;
        for (const MessageSearchMatch &match : r->matches)
            pieces.append(r->preview.mid(match.start, match.length));
        return pieces;
    }
    default:
        return {};
    }
}

Qt::ItemFlags MessageSearchResultModel::flags(const QModelIndex &index) const
{
    // Readable and focusable, but nothing to select or open.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QString MessageSearchResultModel::accessibleText(const MessageSearchResultRow &row)
{
    return row.name + QStringLiteral("，") + row.time + QStringLiteral("，") + row.preview;
}

// ---- painting --------------------------------------------------------------------

qreal MessageSearchResultList::previewWidth(int rowWidth)
{
    // The floor of 40 keeps a usable width when the row is narrower than its avatar and padding.
    return std::max(40, rowWidth - 2 * kHorizontalPadding - avatarSide - kGap);
}

// Cuts a preview to two lines and fits its matches to what stays visible. One layout pass finds
// where the second line starts; the text from there on is shortened as a single line and joined
// back to the first.
MessageSearchResultList::Preview
MessageSearchResultList::fitPreview(const MessageSearchResultRow &row, qreal width)
{
    const QString text = layoutText(row.preview);
    QTextLayout layout(text, previewFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const int lines = layoutLines(layout, width);
    if (lines <= kMaxPreviewLines)
        return {text, row.matches, std::max(1, lines)};

    // The second line takes the rest, cut at the right with "…".
    const qsizetype secondStart = layout.lineAt(1).textStart();
    QString rest = text.mid(secondStart);
    // Breaks become spaces because the rest is measured as one line; one character replaces one,
    // so match positions hold.
    rest.replace(QChar::LineSeparator, QLatin1Char(' '));
    const QString cut = QFontMetricsF(previewFont()).elidedText(rest, Qt::ElideRight, width);
    const bool elided = cut != rest;
    // Counts the original characters that remain, without the added ellipsis. If line two starts
    // at 20 and the cut text is 15 long with its ellipsis, 34 remain: a match at 30 of length 8
    // shrinks to 4, and one at 34 is dropped.
    const qsizetype kept =
        secondStart + (elided ? std::max<qsizetype>(0, cut.size() - 1) : cut.size());
    QString shown = text.left(secondStart) + cut;
    QList<MessageSearchMatch> matches;
    for (const MessageSearchMatch &match : row.matches) {
        // Stopping at the first match past the cut relies on matches sorted by start.
        if (match.start >= kept)
            break;
        matches.append({match.start, std::min(match.length, kept - match.start)});
    }
    return {shown, matches, kMaxPreviewLines};
}

class MessageSearchResultList::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(MessageSearchResultList *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {}

    // The height is the taller of avatar and text, plus padding and 1 px for the divider that
    // `paint` draws. It follows the viewport width, as a narrower view may wrap the preview onto a
    // second line.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const MessageSearchResultRow *row = m_view->m_model->row(index.row());
        const int width = m_view->viewport()->width();
        const int lines = row ? fitPreview(*row, previewWidth(width)).lines : 1;
        const int lineHeight = int(std::ceil(QFontMetricsF(previewFont()).lineSpacing()));
        const int text = kNameHeight + kPreviewTop + lines * lineHeight;
        return {width, 2 * kVerticalPadding + std::max(avatarSide, text) + 1};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const MessageSearchResultRow *row = m_view->m_model->row(index.row());
        if (!row)
            return;
        painter->save();
        const QRect r = option.rect;
        painter->fillRect(r, OrvatColors::surface);
        painter->setRenderHint(QPainter::Antialiasing);

        const QRectF avatarBox(r.left() + kHorizontalPadding, r.top() + kVerticalPadding,
                               avatarSide, avatarSide);
        const MessagesAvatar avatar{row->avatarUrl, row->name.left(1), false};
        if (const std::optional<ImageRequest> missing =
                paintMessagesAvatar(*painter, avatarBox, avatar, m_view->imageLoader())) {
            m_view->requestImage(*missing);
        }

        const qreal left = avatarBox.right() + kGap;
        const qreal right = r.right() - kHorizontalPadding;
        const QFont time = timeFont();
        const qreal timeWidth = QFontMetricsF(time).horizontalAdvance(row->time) + 2;
        Paint::paintLine(
            *painter, QRectF(right - timeWidth, r.top() + kVerticalPadding, timeWidth, kNameHeight),
            row->time, time, OrvatColors::secondaryText, Qt::AlignRight | Qt::AlignVCenter);
        // The name gets what the time leaves after an 8 px gap, or zero width when nothing is
        // left.
        Paint::paintLine(*painter,
                         QRectF(left, r.top() + kVerticalPadding,
                                std::max<qreal>(0, right - timeWidth - 8 - left), kNameHeight),
                         row->name, nameFont(), OrvatColors::text);

        const qreal width = previewWidth(r.width());
        const Preview preview = fitPreview(*row, width);
        QTextLayout layout(preview.text, previewFont());
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(textOption);
        layout.setFormats(highlightFormats(preview.matches));
        layoutLines(layout, width);
        qreal y = 0;
        // Lines sit at height 0 until placed, so they are stacked here; the final `y` is also the
        // height of the clip below.
        for (int i = 0; i < layout.lineCount() && i < kMaxPreviewLines; ++i) {
            QTextLine line = layout.lineAt(i);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        painter->setPen(OrvatColors::text);
        const QPointF origin(left, r.top() + kVerticalPadding + kNameHeight + kPreviewTop);
        painter->save();
        painter->setClipRect(QRectF(origin, QSizeF(width + 1, y)));
        layout.draw(painter, origin);
        painter->restore();

        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(OrvatColors::brand, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(r).adjusted(3, 3, -3, -3), 8, 8);
        }
        painter->setPen(Qt::NoPen);
        // QRect's right and bottom are the last pixels inside the row, hence the + 1 in the width
        // and a divider on the row's last pixel line.
        painter->fillRect(QRectF(left, r.bottom(), r.right() - left + 1, 1), OrvatColors::outline);
        painter->restore();
    }

private:
    MessageSearchResultList *m_view;
};

// ---- view ------------------------------------------------------------------------

MessageSearchResultList::MessageSearchResultList(QWidget *parent)
    : MessagesListView(parent)
    , m_model(new MessageSearchResultModel(this))
{
    setObjectName(QStringLiteral("message-search-results"));
    setAccessibleName(QStringLiteral("搜索结果"));
    setModel(m_model);
    setItemDelegate(new Delegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row heights depend on the width, so a resize has to lay the rows out again.
    setResizeMode(QListView::Adjust);
    // Makes scroll values pixels, so nearEndDistance is a distance in pixels; per item it would
    // count rows.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(false);
    connectScrollNearEnd(verticalScrollBar(), nearEndDistance, [this] { emit nearEnd(); });
}

MessageSearchResultList::~MessageSearchResultList() = default;

void MessageSearchResultList::setRows(QList<MessageSearchResultRow> rows)
{
    // Resetting the model can lose the scroll position, so it is read first and put back
    // afterwards; the bar limits it to its current range.
    const int top = verticalScrollBar()->value();
    m_model->setRows(std::move(rows));
    verticalScrollBar()->setValue(top);
}

} // namespace orvat
