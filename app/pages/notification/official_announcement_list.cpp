/*
 * Draws the official announcements as painted rows with an optional footer row, and fetches the
 * cover images those rows need. The view creates the model and the delegate; while painting, the
 * delegate asks the model what a row holds and the view for its cover. A cover that is not at hand
 * comes back as a null image, so the tile shows its pictogram; when the load ends, the callback
 * stores the result and repaints the viewport. Without a loader the tiles keep their pictograms.
 */
#include "official_announcement_list.h"

#include "app/components/common/detail/paint_pixel_ratio.h"
#include "app/components/common/image/image_fit.h"
#include "app/components/notification/local_notification_type_icon.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <cmath>

namespace orvat {

namespace {

constexpr int kInset = 16;
constexpr int kCoverRadius = 10;

// The match is on a lower-case scheme, so an empty or relative URL fails it and the tile goes
// straight to its pictogram without a request.
bool isRemote(const QString &url)
{
    return url.startsWith(QStringLiteral("https://")) || url.startsWith(QStringLiteral("http://"));
}

} // namespace

QString OfficialAnnouncementModel::footerTextOf(Footer footer)
{
    return footer == Footer::loading ? QStringLiteral("加载中…") : QStringLiteral("加载更多");
}

// The row must be one for which rowAt() gives an announcement, since the result is dereferenced
// untested.
QString OfficialAnnouncementModel::rowText(int row) const
{
    return rowAt(row)->title;
}

class OfficialAnnouncementListView::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(OfficialAnnouncementListView *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool footer = m_view->m_model->isFooter(index.row());
        return {option.rect.width(), footer ? footerHeight : rowHeight};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QPainter &painter = *p;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = option.rect;
        painter.fillRect(r, OrvatColors::surface);
        if (option.state & QStyle::State_MouseOver)
            painter.fillRect(r, OrvatColors::pageBackground);
        const OfficialAnnouncementModel &model = *m_view->m_model;
        if (model.isFooter(index.row())) {
            const bool loading = model.footer() == OfficialAnnouncementModel::Footer::loading;
            painter.setFont(orvatFont(14, 500));
            painter.setPen(loading ? OrvatColors::secondaryText : OrvatColors::brand);
            painter.drawText(r, Qt::AlignCenter,
                             OfficialAnnouncementModel::footerTextOf(model.footer()));
        } else if (const AnnouncementSummary *row = model.rowAt(index.row())) {
            // The divider is drawn at the top of a tile, so row 0 is left out to avoid a line
            // above the list.
            paintTile(painter, r, *row, index.row() > 0);
        }
        // The ring needs the focus of the view as well as the row's focus state. Its inset of 3
        // keeps the 2 pixel stroke inside the row.
        if ((option.state & QStyle::State_HasFocus) && m_view->hasFocus()) {
            painter.setPen(QPen(OrvatColors::brand, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(r.adjusted(3, 3, -3, -3), 8, 8);
        }
        painter.restore();
    }

private:
    void paintTile(QPainter &painter, const QRectF &r, const AnnouncementSummary &row,
                   bool divider) const
    {
        if (divider)
            painter.fillRect(QRectF(r.left() + kInset, r.top(), r.width() - kInset, 1),
                             OrvatColors::outline);
        // Centred in the row: a 76 pixel tile leaves (76 - 52) / 2 = 12 pixels above and below the
        // cover.
        const QRectF frame(r.left() + kInset, r.center().y() - coverSide / 2.0, coverSide,
                           coverSide);
        const LocalNotificationVisual visual =
            LocalNotificationVisual::fromType(row.announcementType);
        QImage image;
        if (isRemote(row.coverUrl)) {
            const qreal dpr = paintPixelRatio(painter);
            // The request is sized in device pixels and rounded up, so the cover is not short of
            // pixels at fractional ratios: 52 at 1.25 gives 65, at 1.1 gives 58. The size is part
            // of the map key, so another ratio is another request.
            const int side = int(std::ceil(coverSide * dpr));
            image = m_view->cover({row.coverUrl, QSize(side, side), DecodeFit::Cover});
        }
        QPainterPath clip;
        clip.addRoundedRect(frame, kCoverRadius, kCoverRadius);
        painter.save();
        painter.setClipPath(clip);
        painter.fillRect(frame, visual.background);
        if (!image.isNull()) {
            // Back to logical pixels before fitting, because the frame is logical: 104 pixels at a
            // ratio of 2 count as 52.
            const QSizeF natural = QSizeF(image.size()) / image.devicePixelRatio();
            painter.drawImage(fittedImageRect(natural, frame, ImageFit::Cover), image);
        }
        painter.restore();
        // Drawn after restore(), outside the rounded clip. The inset of 13 leaves a 26 pixel
        // square in the 52 pixel frame.
        if (image.isNull())
            paintNotificationPictogram(painter, frame.adjusted(13, 13, -13, -13), visual.kind,
                                       visual.foreground);

        // The title starts 16 + 52 + 12 = 80 pixels from the tile's left edge; in a very narrow
        // view its width stops at 0 rather than going negative.
        const qreal left = frame.right() + 12;
        const QRectF title(left, r.top(), std::max<qreal>(0, r.right() - kInset - left),
                           r.height());
        const QFont font = orvatFont(16, 600);
        painter.setFont(font);
        painter.setPen(OrvatColors::text);
        painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(font).elidedText(row.title, Qt::ElideRight, title.width()));
    }

    OfficialAnnouncementListView *m_view;
};

OfficialAnnouncementListView::OfficialAnnouncementListView(QWidget *parent)
    : PaintedRowListView(QStringLiteral("官方公告列表"), parent)
    , m_model(new OfficialAnnouncementModel(this))
{
    setObjectName(QStringLiteral("official_announcement_list"));
    setRowModel(m_model);
    // setItemDelegate() takes no ownership, so the delegate is made a child of the view.
    setItemDelegate(new Delegate(this));
}

OfficialAnnouncementListView::~OfficialAnnouncementListView() = default;

// The loader is held through a QPointer: the view does not own it, and cover() sees null once it
// is destroyed.
void OfficialAnnouncementListView::setImageLoader(NetworkImageLoader *loader)
{
    m_loader = loader;
}

QImage OfficialAnnouncementListView::cover(const ImageRequest &request)
{
    // A failed load is stored here as a null image, so it is found too and ends the search without
    // a new request.
    if (const auto loaded = m_loaded.find(request); loaded != m_loaded.end())
        return loaded->second;
    if (!m_loader)
        return {};
    if (QImage cached = m_loader->cached(request); !cached.isNull())
        return cached;
    // The entry stays after its load ends, so a request already started is not started again by
    // later paints.
    if (m_loads.count(request))
        return {};
    // The result may arrive after the view is gone; the guarded pointer lets the callback notice
    // and drop it.
    QPointer<OfficialAnnouncementListView> self(this);
    m_loads.emplace(request, m_loader->load(request, [self, request](const ImageLoadResult &r) {
        if (!self)
            return;
        // A failed cover keeps the pictogram; it is not asked for again.
        self->m_loaded[request] = r.image;
        self->viewport()->update();
    }));
    return {};
}

void OfficialAnnouncementListView::activateItem(int row)
{
    emit announcementActivated(*m_model->rowAt(row));
}

} // namespace orvat
