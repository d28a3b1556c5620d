/*
 * Paints a group's picture from images that are already decoded and loads the ones that are not.
 * paintGroupCompositeAvatar tries the group's own image, then a grid of member faces or, with no
 * members, a fallback picture, and gathers the requests it could not serve into one list. The
 * widget hands that list to load, whose callbacks drop the finished entry and ask for a repaint,
 * so a picture can fill in over several paints. Running and failed requests are remembered per
 * widget, which stops a repaint from starting them again.
 */
#include "group_composite_avatar.h"

#include "app/components/common/image/image_address.h"
#include "app/components/common/image/image_fit.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/constants/optimized_image_assets.h"
#include "app/constants/orvat_colors.h"
#include "app/models/friend/user_display_names.h"
#include "app/services/media/network_image_loader_provider.h"
#include "framework/widgets/provider_scope.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <optional>

namespace orvat {

namespace {

constexpr QColor kGridBackground{0xEC, 0xED, 0xEF};
constexpr QColor kFaceBox{0xDD, 0xE0, 0xE4};
constexpr QColor kFaceLetter{0x5F, 0x66, 0x6D};
constexpr QColor kFallbackBox{0xE6, 0xE8, 0xEB};
constexpr QColor kGroupIcon{0x8A, 0x91, 0x98};
constexpr qreal kFaceRadius = 2.0;

// The decoded variant an image address needs to cover `box` at `dpr`; none
// for a blank or unusable address.
std::optional<ImageRequest> coverRequest(const QString &address, const QSizeF &box, qreal dpr)
{
    const ImageAddress resolved = resolveImageAddress(address);
    if (resolved.kind == ImageAddress::Kind::Missing)
        return std::nullopt;
    ImageRequest request;
    request.source = resolved.kind == ImageAddress::Kind::Asset
                         ? OptimizedImageAssets::resourcePath(resolved.path)
                         : resolved.path;
    // The box is in logical pixels and the bound in device pixels, rounded up so the image is not
    // too small: a 40 by 40 box at a ratio of 1.5 asks for 60 by 60. The floor of 1 keeps the
    // bound from being empty.
    request.bound = QSize(std::max(1, int(std::ceil(box.width() * dpr))),
                          std::max(1, int(std::ceil(box.height() * dpr))));
    request.fit = DecodeFit::Cover;
    return request;
}

// Draws the cached image of `address` over `box` (cover, centred), clipped to
// `clip` when given. False when it is not decoded yet; the request then goes
// to `missing`.
bool paintCachedImage(QPainter &painter, const QString &address, const QRectF &box, qreal dpr,
                      NetworkImageLoader &loader, const QPainterPath *clip,
                      QList<ImageRequest> &missing)
{
    // A blank or unusable address gives false without adding to the missing list, so the caller
    // draws its substitute and nothing is loaded.
    const auto request = coverRequest(address, box.size(), dpr);
    if (!request)
        return false;
    const QImage image = loader.cached(*request);
    if (image.isNull()) {
        // Members with the same picture and cell size produce equal requests; the list keeps one
        // of them.
        if (!missing.contains(*request))
            missing.append(*request);
        return false;
    }
    painter.save();
    // Cover lets the target overhang the box: a 200 by 100 image in a 40 by 40 box is drawn 80 by
    // 40, and the clip cuts the sides. Intersecting leaves a clip set by the caller in force, and
    // the save and restore around it keep this clip from reaching the next face.
    if (clip)
        painter.setClipPath(*clip, Qt::IntersectClip);
    else
        painter.setClipRect(box, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target = fittedImageRect(QSizeF(image.size()) / image.devicePixelRatio(), box,
                                          ImageFit::Cover, Qt::AlignCenter);
    painter.drawImage(target, image);
    painter.restore();
    return true;
}

// Two heads with shoulders, the one behind smaller, fitted into `box`.
void paintGroupIcon(QPainter &painter, const QRectF &box)
{
    // The shapes are given on a 24 by 24 grid. Here u is the length of one grid unit and o the
    // grid's top left corner, placed so that point (12, 12) falls on the box's centre. In a 48 by
    // 48 box at the origin u is 2, o is (0, 0) and at(16.5, 8.5) gives (33, 17).
    const qreal u = std::min(box.width(), box.height()) / 24.0;
    const QPointF o(box.center().x() - 12 * u, box.center().y() - 12 * u);
    const auto at = [&](qreal x, qreal y) { return o + QPointF(x * u, y * u); };
    painter.save();
    painter.setPen(Qt::NoPen);
    // The translucent figure is painted first so that the opaque one in front covers it where they
    // overlap.
    QColor behind = kGroupIcon;
    behind.setAlphaF(0.6);
    painter.setBrush(behind);
    painter.drawEllipse(at(16.5, 8.5), 3.0 * u, 3.0 * u);
    QPainterPath backShoulders;
    backShoulders.moveTo(at(12.5, 18.5));
    backShoulders.cubicTo(at(13.0, 14.0), at(20.0, 13.0), at(21.5, 17.0));
    backShoulders.lineTo(at(21.5, 18.5));
    backShoulders.closeSubpath();
    painter.drawPath(backShoulders);
    painter.setBrush(kGroupIcon);
    painter.drawEllipse(at(9.5, 8.0), 3.6 * u, 3.6 * u);
    QPainterPath shoulders;
    shoulders.moveTo(at(2.5, 19.5));
    shoulders.cubicTo(at(3.0, 13.5), at(16.0, 13.5), at(16.5, 19.5));
    shoulders.closeSubpath();
    painter.drawPath(shoulders);
    painter.restore();
}

// The fallback: the fallback image, or a neutral box with the group icon.
void paintFallback(QPainter &painter, const QRectF &box, const QString &fallbackUrl, qreal dpr,
                   NetworkImageLoader &loader, QList<ImageRequest> &missing)
{
    if (paintCachedImage(painter, fallbackUrl, box, dpr, loader, nullptr, missing))
        return;
    // Also what shows while the fallback image is still loading, since its request is by then in
    // the missing list.
    painter.fillRect(box, kFallbackBox);
    const qreal side = std::min(box.width(), box.height()) * 0.56;
    QRectF icon(0, 0, side, side);
    icon.moveCenter(box.center());
    paintGroupIcon(painter, icon);
}

// Without a name table the member's own nickname is used. An id of zero or below is left out of
// the query, so the lookup then has just the nickname to go by. The result may be blank;
// groupAvatarFaceLetter has a character for that case.
QString faceName(const ChatGroupAvatarMember &member, const UserDisplayNames *names)
{
    if (!names)
        return member.nickname.trimmed();
    UserNameQuery query;
    if (member.userId > 0)
        query.userId = QString::number(member.userId);
    return names->resolve(member.nickname, query).trimmed();
}

// Draws the member's image clipped to a rounded cell or, until it is there, a grey box with the
// letter of the name. The letter's size follows the cell: a height of 20 gives 20 * 0.46 = 9.2,
// rounded to 9. The floor of 1 matters for tiny cells, because Qt does not accept a pixel size of
// zero.
void paintFace(QPainter &painter, const QRectF &cell, const ChatGroupAvatarMember &member,
               qreal dpr, NetworkImageLoader &loader, const UserDisplayNames *names,
               QList<ImageRequest> &missing)
{
    QPainterPath rounded;
    rounded.addRoundedRect(cell, kFaceRadius, kFaceRadius);
    if (paintCachedImage(painter, member.avatarUrl, cell, dpr, loader, &rounded, missing))
        return;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kFaceBox);
    painter.drawPath(rounded);
    QFont font = painter.font();
    font.setPixelSize(std::max(1, int(std::lround(cell.height() * 0.46))));
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(kFaceLetter);
    painter.drawText(cell, Qt::AlignCenter, groupAvatarFaceLetter(faceName(member, names)));
    painter.restore();
}

// Painted widgets reach assistive technology as graphics.
QAccessibleInterface *avatarAccessible(const QString &className, QObject *object)
{
    // Qt offers objects of many classes to an installed factory. Answering null for other class
    // names leaves them to the remaining factories.
    if (className != QLatin1String(GroupCompositeAvatar::staticMetaObject.className()))
        return nullptr;
    auto *widget = qobject_cast<QWidget *>(object);
    return widget ? new QAccessibleWidget(widget, QAccessible::Graphic) : nullptr;
}

void installAvatarAccessibility()
{
    // The initialiser of a local static runs once, at the first avatar built; later calls find it
    // done.
    static const bool installed = [] {
        QAccessible::installFactory(&avatarAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

// The floor of 1 applies below a size of about 28.6. A size of 40 gives 1.4 and a size of 100
// gives 3.5.
qreal groupAvatarGap(qreal size)
{
    return std::max(1.0, 0.035 * size);
}

// The floor of 2 applies below a size of about 36.4. A size of 40 gives 2.2 and a size of 100
// gives 5.5.
qreal groupAvatarInset(qreal size)
{
    return std::max(2.0, 0.055 * size);
}

QList<QRectF> layoutGroupAvatarFaces(int count, QSizeF box, qreal gap, qreal inset)
{
    QList<QRectF> cells;
    if (count <= 0)
        return cells;
    // One face takes one column, two to four take two, more take three; the row count is the
    // division rounded up. Five faces in a 100 by 100 box with gap 3.5 and inset 5.5 make 3
    // columns and 2 rows.
    const int columns = count == 1 ? 1 : count <= 4 ? 2 : 3;
    const int rows = (count + columns - 1) / columns;
    const qreal w = box.width();
    const qreal h = box.height();
    // The square cell must fit both ways, so the tighter direction decides. For those five faces
    // it is min(82 / 3, 85.5 / 2), about 27.3. The first row then starts 5.5 from the left, while
    // the second, with two faces, starts at about 20.9.
    const qreal cell = std::min((w - 2 * inset - (columns - 1) * gap) / columns,
                                (h - 2 * inset - (rows - 1) * gap) / rows);
    const qreal top = (h - (rows * cell + (rows - 1) * gap)) / 2;
    cells.reserve(count);
    for (int row = 0; row < rows; ++row) {
        const int inRow = std::min(columns, count - row * columns);
        const qreal left = (w - (inRow * cell + (inRow - 1) * gap)) / 2;
        for (int j = 0; j < inRow; ++j)
            cells.append(QRectF(left + j * (cell + gap), top + row * (cell + gap), cell, cell));
    }
    return cells;
}

QList<QRectF> groupAvatarFaceCells(qsizetype memberCount, qreal size)
{
    // Clamped before the narrowing to int, so a negative count gives no cells and a very large one
    // cannot overflow.
    const int faces = int(std::clamp<qsizetype>(memberCount, 0, kGroupAvatarMaxFaces));
    return layoutGroupAvatarFaces(faces, QSizeF(size, size), groupAvatarGap(size),
                                  groupAvatarInset(size));
}

QString groupAvatarFaceLetter(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("群");
    // Cutting at a grapheme boundary keeps a character of several code units whole, such as an
    // emoji or a letter with a combining mark. The single unit is the way out when the finder
    // reports no boundary.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = graphemes.toNextBoundary();
    return end > 0 ? trimmed.left(end) : trimmed.left(1);
}

QList<ImageRequest> paintGroupCompositeAvatar(QPainter &painter, const QRectF &box,
                                              const GroupCompositeAvatarSpec &look,
                                              NetworkImageLoader &loader, qreal dpr,
                                              const UserDisplayNames *names)
{
    QList<ImageRequest> missing;
    if (box.isEmpty())
        return missing;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setClipRect(box, Qt::IntersectClip);

    // The group's own image covers everything once it is decoded; until then
    // (and when it fails) the base picture shows.
    if (!paintCachedImage(painter, look.avatarUrl, box, dpr, loader, nullptr, missing)) {
        // The group's own image, if it has a usable address, is already in the missing list at
        // this point, so it loads alongside the faces that stand in for it.
        const qsizetype faces = std::min<qsizetype>(look.members.size(), kGroupAvatarMaxFaces);
        if (faces == 0) {
            paintFallback(painter, box, look.fallbackAvatarUrl, dpr, loader, missing);
        } else {
            painter.fillRect(box, kGridBackground);
            const qreal size = std::min(box.width(), box.height());
            // Cells are relative to the box's corner, hence the translation when painting. Cell i
            // belongs to member i, and there are no more cells than members, so the index stays in
            // range.
            const QList<QRectF> cells = layoutGroupAvatarFaces(
                int(faces), box.size(), groupAvatarGap(size), groupAvatarInset(size));
            for (qsizetype i = 0; i < cells.size(); ++i)
                paintFace(painter, cells[i].translated(box.topLeft()), look.members[i], dpr, loader,
                          names, missing);
        }
    }
    painter.restore();
    return missing;
}

GroupCompositeAvatar::GroupCompositeAvatar(GroupCompositeAvatarSpec look, qreal size,
                                           QWidget *parent)
    : QWidget(parent)
    , m_look(std::move(look))
    , m_size(size)
{
    installAvatarAccessibility();
    setAccessibleName(QStringLiteral("群头像"));
    setFixedSize(sizeHint());
}

GroupCompositeAvatar::~GroupCompositeAvatar()
{
    // The load callbacks capture this, so their handles are given up while the members they use
    // still exist.
    forgetLoads();
}

void GroupCompositeAvatar::setLook(GroupCompositeAvatarSpec look)
{
    // An equal look returns early and keeps running loads and known failures. A different one
    // drops both, which also gives an address that failed before a fresh try.
    if (look == m_look)
        return;
    m_look = std::move(look);
    forgetLoads();
    m_failed.clear();
    update();
}

void GroupCompositeAvatar::setAvatarSize(qreal size)
{
    if (qFuzzyCompare(size, m_size))
        return;
    // Loads for the old size are left to finish. The next paint asks with bounds worked out from
    // the new size.
    m_size = size;
    setFixedSize(sizeHint());
    update();
}

QSize GroupCompositeAvatar::sizeHint() const
{
    // Rounded up so that a fractional size still fits: 40.5 gives a side of 41.
    const int side = std::max(1, int(std::ceil(m_size)));
    return QSize(side, side);
}

void GroupCompositeAvatar::showEvent(QShowEvent *event)
{
    // Remark edits change the letters of the faces.
    if (!m_followsNames) {
        // Connects at the first show that finds the name data. The flag prevents a second
        // connection at later shows and stays false when nothing was found, so the next show looks
        // again.
        if (UserDisplayNameData *data = userDisplayNameData(this)) {
            connect(data, &UserDisplayNameData::changed, this, qOverload<>(&QWidget::update));
            m_followsNames = true;
        }
    }
    QWidget::showEvent(event);
}

void GroupCompositeAvatar::paintEvent(QPaintEvent *)
{
    // The image loader comes from this container, so without one the widget stays unpainted.
    ProviderContainer *container = ProviderScope::containerOf(this);
    if (!container)
        return;
    const std::shared_ptr<NetworkImageLoader> loader = container->read(networkImageLoaderProvider);
    UserDisplayNameData *names = userDisplayNameData(this);
    QPainter painter(this);
    const QList<ImageRequest> missing =
        paintGroupCompositeAvatar(painter, QRectF(0, 0, m_size, m_size), m_look, *loader,
                                  devicePixelRatioF(), names ? &names->names() : nullptr);
    // Starting loads from a paint is workable because their callbacks call update, which schedules
    // a later paint instead of painting at once.
    load(missing, *loader);
}

void GroupCompositeAvatar::load(const QList<ImageRequest> &missing, NetworkImageLoader &loader)
{
    for (const ImageRequest &request : missing) {
        // A finished load causes a repaint, and that paint reports a failed image as missing
        // again. Without this test the two would keep each other going for as long as the image
        // fails.
        if (m_failed.contains(request))
            continue;
        const bool loading = std::any_of(m_loads.begin(), m_loads.end(),
                                         [&](const auto &entry) { return entry.first == request; });
        if (loading)
            continue;
        ImageLoadHandle handle =
            loader.load(request, [this, request](const ImageLoadResult &result) {
                if (!result.ok())
                    m_failed.insert(request);
                // With the entry gone, an image that loaded but has since left the cache can be
                // requested again by a later paint.
                std::erase_if(m_loads, [&](const auto &entry) { return entry.first == request; });
                update();
            });
        m_loads.emplace_back(request, std::move(handle));
    }
}

void GroupCompositeAvatar::forgetLoads()
{
    // Moved out first: releasing a handle must not see the list half-changed.
    auto loads = std::move(m_loads);
    m_loads.clear();
    loads.clear();
}

} // namespace orvat
