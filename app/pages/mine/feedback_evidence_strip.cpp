/*
 * Shows screenshots as a row of square tiles, followed by an add tile that is visible while there
 * is room for another image. Clicks only become the signals addRequested and removeRequested; the
 * row itself changes when its owner calls addImage, removeImage or clear. Changes to the tiles and
 * to the busy flags end in refresh, which derives the state of the buttons from the tile count and
 * the two flags. A new tile starts decoding its bytes on a worker thread and shows a plain
 * background until the image arrives.
 */
#include "feedback_evidence_strip.h"

#include "app/components/common/buttons/focus_ring_button.h"
#include "app/components/common/buttons/thumbnail_remove_button.h"
#include "app/constants/orvat_colors.h"
#include "app/core/widgets/button_keyboard_support.h"
#include "feedback_form.h"
#include "framework/async/spawn.h"
#include "help_feedback_glyphs.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace orvat {

namespace {

constexpr qreal tileRadius = 12;
constexpr int tileGap = 10;

// A thumbnail at twice the tile's size, so it is sharp at a pixel ratio of 2.
QImage decodeThumbnail(const QByteArray &bytes, int side)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the image, so a photo taken sideways appears upright.
    reader.setAutoTransform(true);
    // Asks for the size before the pixels are decoded, so a large photo can be scaled while it is
    // read. The size is invalid when the reader cannot tell it, and the image is then read
    // unscaled.
    const QSize full = reader.size();
    // Expanding keeps the shorter side at `side`, enough to cover the tile: with side 160, a 4000
    // x 3000 photo is read as 213 x 160. An image that exceeds `side` in neither direction keeps
    // its own size.
    if (full.isValid() && (full.width() > side || full.height() > side))
        reader.setScaledSize(full.scaled(side, side, Qt::KeepAspectRatioByExpanding));
    // Bytes that cannot be decoded give a null image, which the tile treats like one that is not
    // ready yet.
    return reader.read();
}

QPainterPath tileShape(const QRectF &box)
{
    QPainterPath path;
    path.addRoundedRect(box, tileRadius, tileRadius);
    return path;
}

// The inset of 1 is half the pen width, so the whole 2 pixel line stays inside `box`.
void paintFocusRing(QPainter &painter, const QRectF &box, qreal radius)
{
    painter.setPen(QPen(OrvatColors::brand, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
}

} // namespace

class FeedbackEvidenceStrip::Tile final : public QWidget
{
public:
    Tile(const QByteArray &bytes, QWidget *parent)
        : QWidget(parent)
        , m_remove(new ThumbnailRemoveButton(QStringLiteral("删除截图"), this))
    {
        setObjectName(QStringLiteral("help-feedback-evidence"));
        setAccessibleName(QStringLiteral("截图"));
        setFixedSize(tileSide, tileSide);
        m_remove->setObjectName(QStringLiteral("help-feedback-evidence-remove"));
        m_remove->move(tileSide - ThumbnailRemoveButton::side - 4, 4);
        // The decoding can outlast the tile, so the task gets a guarded pointer instead of `this`.
        spawn(load(QPointer<Tile>(this), bytes), QStringLiteral("feedback.thumbnail"));
    }

    ThumbnailRemoveButton *removeButton() const { return m_remove; }
    const QImage &thumbnail() const { return m_thumbnail; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Half a pixel in on each side puts the 1 pixel outline on whole pixels.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath shape = tileShape(box);
        painter.fillPath(shape, OrvatColors::pageBackground);
        if (!m_thumbnail.isNull()) {
            painter.save();
            painter.setClipPath(shape);
            // Covers the tile, centred.
            const QSizeF image = m_thumbnail.size();
            // The larger ratio fills both directions and the clip cuts the rest. For a 213 x 160
            // thumbnail in the 79 x 79 box the ratios are 0.37 and 0.49; 0.49 draws about 105 x
            // 79, losing some 13 pixels left and right.
            const qreal scale =
                std::max(box.width() / image.width(), box.height() / image.height());
            const QSizeF drawn = image * scale;
            painter.drawImage(QRectF(box.center().x() - drawn.width() / 2,
                                     box.center().y() - drawn.height() / 2, drawn.width(),
                                     drawn.height()),
                              m_thumbnail);
            painter.restore();
        }
        // Drawn after the clip is lifted and on top of the image, so the outline keeps its full
        // width.
        painter.setPen(QPen(OrvatColors::outline, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }

private:
    // Static with parameters taken by value: the coroutine frame owns its copies and touches no
    // member through `this` after the tile may be gone.
    static QCoro::Task<> load(QPointer<Tile> self, QByteArray bytes)
    {
        // Only the decoding runs on the pool thread; the widget is touched after the await, back
        // on the thread that started it.
        const QImage image = co_await QtConcurrent::run(decodeThumbnail, bytes, 2 * tileSide);
        // The tile may have been removed while its image was being decoded.
        if (!self)
            co_return;
        self->m_thumbnail = image;
        self->update();
    }

    ThumbnailRemoveButton *m_remove;
    QImage m_thumbnail;
};

class FeedbackEvidenceStrip::AddTile final : public FocusRingButton
{
public:
    explicit AddTile(QWidget *parent)
        : FocusRingButton(parent)
    {
        setObjectName(QStringLiteral("help-feedback-evidence-add"));
        setText(QStringLiteral("添加截图"));
        setAccessibleName(QStringLiteral("添加截图"));
        setToolTip(QStringLiteral("添加截图"));
        setFixedSize(tileSide, tileSide);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Set before anything is drawn, so a disabled tile fades as a whole.
        painter.setOpacity(isEnabled() ? 1.0 : 0.45);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (isEnabled() && (isDown() || underMouse()))
            painter.fillPath(tileShape(box),
                             OrvatColors::withOpacity(OrvatColors::brand, isDown() ? 0.1 : 0.05));
        // Dashes 6 long every 10: the pattern is in units of the pen width.
        QPen dashed(OrvatColors::secondaryText, 1);
        dashed.setDashPattern({6, 4});
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, tileRadius, tileRadius);
        paintHelpFeedbackGlyph(painter, HelpFeedbackGlyph::Plus,
                               QRectF(box.center().x() - 14, box.center().y() - 14, 28, 28),
                               OrvatColors::secondaryText, 1.8);
        if (focusRingShown())
            paintFocusRing(painter, box, tileRadius);
    }

    // Enter is tried as a click first; a key not taken there, such as Space, gets the normal
    // button handling.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!clicksOnEnter(this, event))
            FocusRingButton::keyPressEvent(event);
    }
};

FeedbackEvidenceStrip::FeedbackEvidenceStrip(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_add(new AddTile(this))
{
    setObjectName(QStringLiteral("help-feedback-evidence-strip"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(tileGap);
    m_layout->addWidget(m_add);
    // The stretch takes up the spare width, keeping the tiles at the left.
    m_layout->addStretch(1);
    connect(m_add, &QAbstractButton::clicked, this, &FeedbackEvidenceStrip::addRequested);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FeedbackEvidenceStrip::addImage(const QByteArray &bytes)
{
    auto *tile = new Tile(bytes, this);
    // Must run before the append: the old count is the layout position just before the add tile.
    // With two tiles the layout is tile 0, tile 1, add tile, stretch, and the new one goes in at
    // 2. Layout positions and list indexes therefore stay equal.
    m_layout->insertWidget(int(m_tiles.size()), tile);
    m_tiles.append(tile);
    // The index is looked up at the click, as removing an earlier tile shifts the later ones:
    // after tile 0 goes, the former tile 2 reports 1. A tile no longer in the list reports
    // nothing.
    connect(tile->removeButton(), &QAbstractButton::clicked, this, [this, tile] {
        const int index = int(m_tiles.indexOf(tile));
        if (index >= 0)
            emit removeRequested(index);
    });
    refresh();
}

void FeedbackEvidenceStrip::removeImage(int index)
{
    if (index < 0 || index >= m_tiles.size())
        return;
    Tile *tile = m_tiles.takeAt(index);
    m_layout->removeWidget(tile);
    // Hidden at once, because the tile stays a child of the strip until it is deleted.
    tile->hide();
    // Deletion waits for the event loop, since this can run inside the clicked signal of the
    // tile's own remove button.
    tile->deleteLater();
    refresh();
}

void FeedbackEvidenceStrip::clear()
{
    while (!m_tiles.isEmpty())
        removeImage(int(m_tiles.size()) - 1);
}

void FeedbackEvidenceStrip::setBusy(bool submitting, bool picking)
{
    m_submitting = submitting;
    m_picking = picking;
    refresh();
}

// Needs to run after every change of m_tiles, m_submitting or m_picking, as nothing else updates
// the buttons. The add tile hides when the count reaches the limit and comes back after a removal;
// addImage itself does not check the limit.
void FeedbackEvidenceStrip::refresh()
{
    m_add->setVisible(m_tiles.size() < FeedbackLimits::evidenceCount);
    m_add->setEnabled(!m_submitting && !m_picking);
    for (Tile *tile : m_tiles)
        tile->removeButton()->setEnabled(!m_submitting);
}

QAbstractButton *FeedbackEvidenceStrip::addButton() const
{
    return m_add;
}

QAbstractButton *FeedbackEvidenceStrip::removeButton(int index) const
{
    return index >= 0 && index < m_tiles.size() ? m_tiles[index]->removeButton() : nullptr;
}

QImage FeedbackEvidenceStrip::thumbnail(int index) const
{
    return index >= 0 && index < m_tiles.size() ? m_tiles[index]->thumbnail() : QImage();
}

} // namespace orvat
