/*
 * Lets the user reorder images in a list and hands the resulting ids to whoever awaits the sheet.
 * Drags by the handle, the arrow buttons and Ctrl with Up or Down all end in
 * PostImageSortSheet::moveImage, which moves the model's row, makes it current and emits
 * orderChanged. That signal renumbers the row widgets, which lie over rows painted by the
 * delegate. The model alone holds the order; the done button closes the overlay with it, and
 * showPostImageSortSheet returns it.
 */
#include "post_image_sort_sheet.h"

#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "framework/routing/pending_result.h"

#include <QAbstractListModel>
#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

// The delegate paints the thumbnail and handle, the row widget leaves margins for them, and the
// list tests presses against the handle. All three work from these sizes, so a change here keeps
// them aligned.
constexpr int rowHeight = 64;
constexpr int thumbSide = 48;
constexpr int thumbDecodeWidth = 160;
constexpr int sidePadding = 16;
constexpr int handleWidth = 40;
// Marks a drag as carrying a row number; dropMimeData refuses data without this type.
const char *const rowMime = "application/x-sorvane-sort-row";

// Rows count from zero and labels from one: row 0 is "图片 1".
QString positionLabel(int row)
{
    return QStringLiteral("图片 ") + QString::number(row + 1);
}

// Decoded at a width of 160, then cut to a square of 48 logical pixels with
// 12-pixel corners (cover fit), so a device pixel ratio of 2 stays sharp.
QPixmap thumbnailOf(const QByteArray &bytes, qreal ratio)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the image, so a photo taken sideways is shown upright.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Scaling while decoding avoids holding the full picture: 4000 by 3000 is read as 160 by 120.
    // The minimum of 1 keeps a very wide, flat image from getting a height of zero. Images of
    // unknown size or no wider than 160 are read as they are.
    if (size.isValid() && size.width() > thumbDecodeWidth)
        reader.setScaledSize(
            QSize(thumbDecodeWidth, std::max(1, size.height() * thumbDecodeWidth / size.width())));
    const QImage image = reader.read();
    const int side = int(std::ceil(thumbSide * ratio));
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 12 * ratio, 12 * ratio);
    painter.setClipPath(clip);
    // Painted first, so bytes that cannot be decoded still leave a plain rounded square.
    painter.fillRect(pixmap.rect(), OrvatColors::outline);
    if (!image.isNull()) {
        // The longer side overshoots and the negative offset centres it: at a ratio of 2 the
        // square is 96, an image of 160 by 120 becomes 128 by 96, and it is drawn from x = -16.
        const QImage cover =
            image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        painter.drawImage((side - cover.width()) / 2, (side - cover.height()) / 2, cover);
    }
    painter.end();
    // Set only after painting, since the drawing above is in device pixels and a ratio set earlier
    // would scale it again.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// Draws a chevron on 48 pixels with a device pixel ratio of 2, which makes 24 logical pixels, the
// icon size the buttons use.
QIcon arrowIcon(bool up, const QColor &color)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    if (up) {
        painter.drawPolyline(QPolygonF({QPointF(14, 28), QPointF(24, 18), QPointF(34, 28)}));
    } else {
        painter.drawPolyline(QPolygonF({QPointF(14, 20), QPointF(24, 30), QPointF(34, 20)}));
    }
    painter.end();
    pixmap.setDevicePixelRatio(2);
    QIcon icon(pixmap);
    return icon;
}

} // namespace

// The rows of the sheet; a drop only reports where a row should go, the
// sheet's one move step does the moving.
class PostImageSortModel : public QAbstractListModel
{
public:
    // The id identifies the image while its row number changes. The thumbnail is made once, before
    // the model exists, so painting never decodes the bytes.
    struct Row
    {
        int id = 0;
        QByteArray bytes;
        QPixmap thumbnail;
    };

    std::function<void(int from, int to)> onDrop;

    explicit PostImageSortModel(QList<Row> rows, QObject *parent)
        : QAbstractListModel(parent)
        , m_rows(std::move(rows))
    {}

    // A flat list: a valid parent is itself a row and has no children.
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return positionLabel(index.row());
        case Qt::DecorationRole:
            return m_rows.at(index.row()).thumbnail;
        default:
            return {};
        }
    }

    // Only the empty root accepts drops, not the rows, so a drop between rows names a gap instead
    // of a row to drop onto.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::ItemIsDropEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    }

    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override { return {QString::fromLatin1(rowMime)}; }

    // The row number travels as decimal text. The list allows a single selection, so the first
    // index is the dragged row.
    QMimeData *mimeData(const QModelIndexList &indexes) const override
    {
        if (indexes.isEmpty())
            return nullptr;
        auto *data = new QMimeData;
        data->setData(QString::fromLatin1(rowMime), QByteArray::number(indexes.first().row()));
        return data;
    }

    bool dropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                      const QModelIndex &parent) override
    {
        if (!data || !data->hasFormat(QString::fromLatin1(rowMime)))
            return false;
        bool ok = false;
        // Only the number's format is checked here; a row outside the list is refused later by
        // move().
        const int from = data->data(QString::fromLatin1(rowMime)).toInt(&ok);
        if (!ok)
            return false;
        // A row of -1 means the drop named no gap, and a drop on the empty area then counts as
        // past the end. With four rows, dragging row 1 into gap 3 gives 2, while dropping it below
        // the list gives 4, cut to 3 further down.
        int to = row >= 0 ? row : (parent.isValid() ? parent.row() : int(m_rows.size()));
        // Dropping between rows names the gap; past its own place the row
        // lands one earlier once it is taken out.
        if (row >= 0 && to > from)
            --to;
        to = std::min(to, int(m_rows.size()) - 1);
        if (onDrop)
            onDrop(from, to);
        // The view must not remove the dragged row itself.
        return false;
    }

    // Moves one row to its final index and tells whether anything changed. The range test also
    // serves callers that step past an end, such as row 0 moved to -1, so they need no check of
    // their own.
    bool move(int from, int to)
    {
        if (from < 0 || from >= m_rows.size() || to < 0 || to >= m_rows.size() || from == to)
            return false;
        // Qt wants the gap as counted before the row is taken out, while QList::move wants the
        // final index. Moving 1 to 3 therefore announces 4, and moving 3 to 1 announces 1. Without
        // the extra one, Qt would refuse a move down by a single row.
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        m_rows.move(from, to);
        endMoveRows();
        // Every label below the moved rows names a new position.
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
        return true;
    }

    const QList<Row> &rows() const { return m_rows; }

private:
    QList<Row> m_rows;
};

namespace {

// Paints the thumbnail and the drag handle; the label and buttons are a row
// widget on top, so they are real buttons for the keyboard and screen readers.
class SortRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {320, rowHeight};
    }

    // The row widget covers the whole row; the default would start it past
    // the thumbnail's decoration area.
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &) const override
    {
        editor->setGeometry(option.rect);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // Restored at the end, so the pen and hints set here do not leak into the next row.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, OrvatColors::brandTint);
        const QPixmap thumb = index.data(Qt::DecorationRole).value<QPixmap>();
        // Centred in the row: (64 - 48) / 2 leaves 8 pixels above and below.
        const QRect thumbRect(option.rect.left() + sidePadding,
                              option.rect.top() + (rowHeight - thumbSide) / 2, thumbSide,
                              thumbSide);
        painter->drawPixmap(thumbRect, thumb);
        // Three bars: the handle a row is dragged by.
        const QRect handle(option.rect.right() - handleWidth - 4, option.rect.top(), handleWidth,
                           option.rect.height());
        painter->setPen(QPen(OrvatColors::secondaryText, 2, Qt::SolidLine, Qt::RoundCap));
        const int cx = handle.center().x();
        const int cy = handle.center().y();
        for (int dy : {-6, 0, 6})
            painter->drawLine(cx - 8, cy + dy, cx + 8, cy + dy);
        painter->setPen(OrvatColors::outline);
        painter->drawLine(option.rect.left() + sidePadding, option.rect.bottom(),
                          option.rect.right() - sidePadding, option.rect.bottom());
        painter->restore();
    }
};

// Starts a drag only from a row's handle.
class SortListView : public QListView
{
public:
    using QListView::QListView;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        const QPoint at = event->position().toPoint();
        // Decided at each press, before the base class handles it, so a press elsewhere can select
        // a row but not drag it. The zone is the last 48 pixels, the same as the row widget's
        // right margin, which keeps the arrow buttons outside it.
        setDragEnabled(at.x() >= viewport()->width() - handleWidth - 8);
        QListView::mousePressEvent(event);
    }
};

// The label and arrows of one row. It holds no position of its own: setPosition has to be called
// again whenever the order changes.
class SortRowWidget : public QWidget
{
public:
    SortRowWidget()
    {
        // Lets the delegate's painting show through from below.
        setAttribute(Qt::WA_TranslucentBackground);
        auto *row = new QHBoxLayout(this);
        // The left margin is 16 + 48 + 12 = 76, so the label starts 12 pixels after the thumbnail
        // ends.
        row->setContentsMargins(sidePadding + thumbSide + 12, 0, handleWidth + 8, 0);
        row->setSpacing(4);
        label = new OrvatLabel;
        label->setFont(orvatFont(15, 500));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(label);
        row->addStretch(1);
        up = makeButton(true);
        down = makeButton(false);
        row->addWidget(up);
        row->addWidget(down);
    }

    void setPosition(int position, int count)
    {
        label->setText(positionLabel(position));
        const QString name = positionLabel(position);
        // The names carry the position, so a screen reader can tell the buttons of one row from
        // those of another.
        up->setToolTip(name + QStringLiteral(" 前移"));
        up->setAccessibleName(up->toolTip());
        down->setToolTip(name + QStringLiteral(" 后移"));
        down->setAccessibleName(down->toolTip());
        // The first row cannot go up nor the last one down; a single row has both buttons
        // disabled.
        up->setEnabled(position > 0);
        down->setEnabled(position < count - 1);
    }

    QLabel *label;
    QToolButton *up;
    QToolButton *down;

private:
    static QToolButton *makeButton(bool isUp)
    {
        auto *button = new QToolButton;
        button->setAutoRaise(true);
        button->setIcon(arrowIcon(isUp, OrvatColors::text));
        button->setIconSize(QSize(24, 24));
        button->setFixedSize(40, 40);
        // Takes the focus by Tab as well as by click, so rows can be moved without a mouse.
        button->setFocusPolicy(Qt::StrongFocus);
        button->setObjectName(isUp ? QStringLiteral("post-image-sort-up")
                                   : QStringLiteral("post-image-sort-down"));
        return button;
    }
};

} // namespace

PostImageSortSheet::PostImageSortSheet(QList<PostSortableImage> images, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("post-image-sort-sheet"));
    const qreal ratio = std::max<qreal>(1.0, devicePixelRatioF());
    QList<PostImageSortModel::Row> rows;
    // Thumbnails are made for a ratio of at least 2, so they have 96 pixels a side on an ordinary
    // screen and 144 at a ratio of 3.
    for (const PostSortableImage &image : images)
        rows.append({image.id, image.bytes, thumbnailOf(image.bytes, std::max<qreal>(ratio, 2.0))});
    m_model = new PostImageSortModel(std::move(rows), this);
    // The sheet owns the model, so the captured pointer stays valid as long as the callback can
    // run.
    m_model->onDrop = [this](int from, int to) { moveImage(from, to); };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(sidePadding, 12, 8, 4);
    m_title = new OrvatLabel(QStringLiteral("图片排序"));
    m_title->setFont(orvatFont(17, 700));
    header->addWidget(m_title, 1);
    m_done = new QPushButton(QStringLiteral("完成"));
    m_done->setObjectName(QStringLiteral("post-image-sort-done"));
    OrvatTheme::applyButtonVariant(m_done, OrvatButtonVariant::Text);
    connect(m_done, &QPushButton::clicked, this, &PostImageSortSheet::finish);
    header->addWidget(m_done);
    column->addLayout(header);
    m_hint = new OrvatLabel(QStringLiteral("拖动手柄或使用箭头调整顺序"));
    m_hint->setFont(orvatFont(13));
    QPalette hintPalette = m_hint->palette();
    hintPalette.setColor(QPalette::WindowText, OrvatColors::secondaryText);
    m_hint->setPalette(hintPalette);
    m_hint->setContentsMargins(sidePadding, 0, sidePadding, 8);
    column->addWidget(m_hint);

    m_list = new SortListView;
    m_list->setObjectName(QStringLiteral("post-image-sort-list"));
    m_list->setAccessibleName(QStringLiteral("图片排序"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SortRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setDragDropMode(QAbstractItemView::DragDrop);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setDropIndicatorShown(true);
    // Has to follow setDragDropMode, which turns dragging on. It stays off until SortListView sees
    // a press on the handle.
    m_list->setDragEnabled(false);
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The filter sees keys before the list does, which would otherwise use Ctrl with an arrow for
    // its own navigation.
    m_list->installEventFilter(this);
    column->addWidget(m_list, 1);

    for (int row = 0; row < m_model->rowCount(); ++row) {
        auto *widget = new SortRowWidget;
        // The view takes ownership of the widget.
        m_list->setIndexWidget(m_model->index(row), widget);
    }
    if (m_model->rowCount() > 0)
        m_list->setCurrentIndex(m_model->index(0));
    // Every row is renumbered, because one move shifts all the rows between its start and its end.
    connect(this, &PostImageSortSheet::orderChanged, this, [this] {
        for (int row = 0; row < m_model->rowCount(); ++row) {
            auto *widget = static_cast<SortRowWidget *>(m_list->indexWidget(m_model->index(row)));
            if (widget)
                widget->setPosition(row, m_model->rowCount());
        }
    });
    // The buttons follow their row when it moves; their position is read at
    // the click, never captured.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        auto *widget = static_cast<SortRowWidget *>(m_list->indexWidget(m_model->index(row)));
        const int id = m_model->rows().at(row).id;
        // Looks the row up by its image id, which must be unique in the list. If the id is not
        // found, the -1 is refused by the model's move().
        auto positionOf = [this, id] {
            for (int r = 0; r < m_model->rowCount(); ++r) {
                if (m_model->rows().at(r).id == id)
                    return r;
            }
            return -1;
        };
        connect(widget->up, &QToolButton::clicked, this, [this, positionOf] {
            const int from = positionOf();
            moveImage(from, from - 1);
        });
        connect(widget->down, &QToolButton::clicked, this, [this, positionOf] {
            const int from = positionOf();
            moveImage(from, from + 1);
        });
    }
    // Gives the row widgets their first labels and button states; it must come after the
    // connection above.
    emit orderChanged();
}

PostImageSortSheet::~PostImageSortSheet() = default;

// The one path for every kind of move. A refused move returns before the signal, so orderChanged
// always means a new order. Keeping the moved row current lets repeated key presses carry the same
// image further.
void PostImageSortSheet::moveImage(int from, int to)
{
    if (!m_model->move(from, to))
        return;
    m_list->setCurrentIndex(m_model->index(to));
    emit orderChanged();
}

QList<int> PostImageSortSheet::order() const
{
    QList<int> ids;
    for (const PostImageSortModel::Row &row : m_model->rows())
        ids.append(row.id);
    return ids;
}

// Gives -1 when no row is current, which moveImage ignores.
int PostImageSortSheet::currentRow() const
{
    return m_list->currentIndex().row();
}

void PostImageSortSheet::finish()
{
    // The type passed here has to stay QList<int>, because showPostImageSortSheet reads the result
    // back as exactly that.
    popOverlay(this, order());
}

bool PostImageSortSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The key is consumed even when the row is already at the end and nothing moves, so the
        // list does not act on it as well. Other keys go on to the list.
        if (key->modifiers() & Qt::ControlModifier) {
            const int row = currentRow();
            if (key->key() == Qt::Key_Up) {
                moveImage(row, row - 1);
                return true;
            }
            if (key->key() == Qt::Key_Down) {
                moveImage(row, row + 1);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<std::optional<QList<int>>> showPostImageSortSheet(const QWidget *context,
                                                              PostImageSortSheet *content)
{
    auto *sheet = new OrvatBottomSheet(content);
    sheet->setObjectName(QStringLiteral("post-image-sort"));
    sheet->setMaxHeightFraction(PostImageSortSheet::kHeightFraction);
    // Suspends until the overlay closes; the std::any then holds what was passed to popOverlay.
    const std::any result = co_await showOrvatBottomSheet(context, sheet);
    co_return resultAs<QList<int>>(result);
}

} // namespace orvat
