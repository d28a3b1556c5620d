/*
 * Shows a post's author as a round picture, a name block and an optional trailing widget. bind()
 * spreads the content over the two inner buttons, whose clicks both leave as the one signal
 * tapped(). The picture is fetched lazily: an address set while hidden waits for the show event,
 * and until a picture arrives a placeholder widget or the painted initial stands in. There is no
 * QLayout; relayout() sets the geometry by hand and has to run whenever the size or the trailing
 * part changes.
 */
#include "post_author_header.h"

#include "app/components/common/buttons/focus_ring.h"
#include "app/components/common/image/initial_avatar.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/accessible_button.h"
#include "app/services/media/network_image_loader_provider.h"
#include "framework/widgets/provider_scope.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace orvat {

namespace {

constexpr int kGap = 8;
constexpr int kNameRadius = 12;
constexpr int kNamePadding = 4;
constexpr int kBadgeSide = 14;
constexpr int kBadgeGap = 4;
constexpr int kHintWidth = 360;
constexpr QColor kBadgeColor{0xD9, 0x77, 0x06};
constexpr QColor kHovered{0xF4, 0xF4, 0xF1};

// Other addresses, such as an empty one or a local path, are never requested, so the avatar keeps
// its placeholder or initial.
bool isRemote(const QString &url)
{
    return url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
           url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
}

// A tap area that, when the header takes no taps, lets them through to
// what holds it (the card).
void setTappable(QAbstractButton *button, bool tappable)
{
    button->setAttribute(Qt::WA_TransparentForMouseEvents, !tappable);
    // The focus policy also serves as the tappable flag: the name block reads it when it decides
    // whether to paint the hover fill.
    button->setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
    button->setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void activateOnEnter(QAbstractButton *button, QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        button->click();
        event->accept();
    }
}

} // namespace

// The round picture, 40 pixels, in a round tap area of 44.
class PostAuthorAvatar : public QAbstractButton
{
public:
    explicit PostAuthorAvatar(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFixedSize(PostAuthorHeader::tapAreaSide, PostAuthorHeader::tapAreaSide);
        setTappable(this, false);
    }

    // Compares trimmed addresses, so binding the same author again keeps the picture and starts no
    // second load.
    void setAddress(const QString &url)
    {
        const QString trimmed = url.trimmed();
        if (trimmed == m_url)
            return;
        m_url = trimmed;
        m_image = QImage();
        m_handle.release();
        // request() returns early while this is set, so it has to be cleared before the new
        // address can load.
        m_requested = false;
        showPlaceholder();
        // While hidden nothing is fetched; showEvent() makes up for it.
        if (isVisible())
            request();
        update();
    }

    // Takes ownership: the former placeholder is deleted and the new one becomes a child. Null
    // goes back to the painted initial.
    void setPlaceholder(QWidget *placeholder)
    {
        delete m_placeholder;
        m_placeholder = placeholder;
        if (placeholder) {
            placeholder->setParent(this);
            // Lets taps on the placeholder reach the avatar button.
            placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
            const QRect disc = discRect();
            placeholder->setGeometry(disc);
            // A mask uses the widget's own coordinates, so the ellipse starts at 0, 0 and not at
            // the disc's inset.
            placeholder->setMask(QRegion(QRect(QPoint(0, 0), disc.size()), QRegion::Ellipse));
        }
        // setParent() hides a widget, so this call is what makes the placeholder visible, provided
        // there is no picture yet.
        showPlaceholder();
    }

    bool hasImage() const { return !m_image.isNull(); }
    void setInitial(const QString &initial)
    {
        if (initial == m_initial)
            return;
        m_initial = initial;
        update();
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QAbstractButton::showEvent(event);
        request();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        activateOnEnter(this, event);
        if (!event->isAccepted())
            QAbstractButton::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        m_ring = focusRingAfter(*event, m_ring);
        QAbstractButton::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        m_ring = focusRingAfter(*event, m_ring);
        QAbstractButton::focusOutEvent(event);
        update();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF disc(discRect());
        QPainterPath circle;
        circle.addEllipse(disc);
        if (!m_image.isNull()) {
            painter.save();
            painter.setClipPath(circle);
            // Cover: the centre square of the picture.
            const QSizeF size = m_image.size();
            // A picture of 300 by 200 gives a side of 200, taken from x = 50, so it is cropped and
            // not stretched.
            const qreal side = std::min(size.width(), size.height());
            painter.drawImage(
                disc, m_image,
                QRectF((size.width() - side) / 2, (size.height() - side) / 2, side, side));
            painter.restore();
        } else if (!m_placeholder) {
            // Skipped when there is a placeholder widget, as that child paints itself over the
            // disc.
            paintInitialAvatar(painter, disc, m_initial);
        }
        if (m_ring) {
            painter.setPen(QPen(OrvatColors::brand, 2));
            painter.setBrush(Qt::NoBrush);
            // One pixel in, so the pen of 2 stays within the widget.
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }

private:
    QRect discRect() const
    {
        // With 44 for the tap area and 40 for the picture, the inset is 2 on all sides.
        const int inset = (PostAuthorHeader::tapAreaSide - PostAuthorHeader::avatarSide) / 2;
        return QRect(inset, inset, PostAuthorHeader::avatarSide, PostAuthorHeader::avatarSide);
    }

    // Shows the placeholder exactly while there is no picture, so it has to be called after each
    // change of m_image or m_placeholder.
    void showPlaceholder()
    {
        if (m_placeholder)
            m_placeholder->setVisible(m_image.isNull());
    }

    // Fetches the picture at most once per address: from the loader's cache when it is there, else
    // through a load that ends in the callback.
    void request()
    {
        if (m_requested || !isRemote(m_url))
            return;
        ProviderContainer *container = ProviderScope::containerOf(this);
        if (!container)
            return;
        // Set after the container was found, so a header shown outside a scope tries again at its
        // next show. From here on, a missing loader or a failed load is not retried until the
        // address changes.
        m_requested = true;
        const std::shared_ptr<NetworkImageLoader> loader =
            container->read(networkImageLoaderProvider);
        if (!loader)
            return;
        const int side = PostAuthorHeader::avatarDecodeSide;
        const ImageRequest request{m_url, QSize(side, side), DecodeFit::Cover};
        // A cached picture is in place before this returns, with no wait for the callback.
        if (const QImage hit = loader->cached(request); !hit.isNull()) {
            m_image = hit;
            showPlaceholder();
            update();
            return;
        }
        m_handle = loader->load(request, [this](const ImageLoadResult &result) {
            // On failure m_image stays null, which leaves the placeholder or the initial on
            // screen.
            if (!result.ok())
                return;
            m_image = result.image;
            showPlaceholder();
            update();
        });
    }

    QString m_url;
    QString m_initial;
    QImage m_image;
    ImageLoadHandle m_handle;
    // A QPointer, as the placeholder can be deleted elsewhere; it then reads null and the initial
    // is painted.
    QPointer<QWidget> m_placeholder;
    bool m_requested = false;
    bool m_ring = false;
};

// The name (with the badge when verified) over the time label; a tap area
// with rounded corners.
class PostAuthorNameBlock : public QAbstractButton
{
public:
    explicit PostAuthorNameBlock(QWidget *parent)
        : QAbstractButton(parent)
    {
        setTappable(this, false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Also builds the spoken name, from the name, the verified mark and the time; parts that do
    // not apply leave no stray comma. The size hint does not depend on the content, so a repaint
    // is enough.
    void set(const PostAuthorHeaderContent &content)
    {
        m_name = content.name.trimmed();
        m_time = content.timeLabel.trimmed();
        m_verified = content.verified;
        QString spoken = m_name;
        if (m_verified)
            spoken += QStringLiteral("，已认证");
        if (!m_time.isEmpty())
            spoken += QStringLiteral("，") + m_time;
        setAccessibleName(spoken);
        update();
    }

    QString shownName(int width) const
    {
        // Keeps space for the badge before the name is shortened: at a width of 120 the name gets
        // 112, or 120 - 8 - 18 = 94 when verified. A negative room is raised to 0 below.
        const int room = width - 2 * kNamePadding - (m_verified ? kBadgeGap + kBadgeSide : 0);
        return QFontMetrics(nameFont()).elidedText(m_name, Qt::ElideRight, std::max(0, room));
    }
    QString shownTime(int width) const
    {
        return QFontMetrics(timeFont())
            .elidedText(m_time, Qt::ElideRight, std::max(0, width - 2 * kNamePadding));
    }

    QSize sizeHint() const override
    {
        // The same sum of line heights and the gap of 2 as in paintEvent(), plus the padding;
        // change both together or the lines no longer fit. The width of 120 is nominal, as the
        // header sets the real one.
        const int h = QFontMetrics(nameFont()).height() + 2 + QFontMetrics(timeFont()).height() +
                      2 * kNamePadding;
        return {120, h};
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        activateOnEnter(this, event);
        if (!event->isAccepted())
            QAbstractButton::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        m_ring = focusRingAfter(*event, m_ring);
        QAbstractButton::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        m_ring = focusRingAfter(*event, m_ring);
        QAbstractButton::focusOutEvent(event);
        update();
    }
    void enterEvent(QEnterEvent *event) override
    {
        QAbstractButton::enterEvent(event);
        // Whether the hover fill is painted depends on underMouse(), so entering and leaving both
        // need a repaint.
        update();
    }
    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        // The hover fill needs a tappable block, told by its focus policy.
        if (isDown() || (underMouse() && focusPolicy() != Qt::NoFocus)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(kHovered);
            painter.drawRoundedRect(box, kNameRadius, kNameRadius);
        }
        if (m_ring) {
            painter.setPen(QPen(OrvatColors::brand, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), kNameRadius, kNameRadius);
        }
        const QFontMetrics nameMetrics(nameFont());
        const QFontMetrics timeMetrics(timeFont());
        const int total = nameMetrics.height() + 2 + timeMetrics.height();
        // Centres the two lines as one: with heights of 20 and 16 the total is 38, which in a
        // block of 46 starts at 4. drawText() with a point takes the baseline, hence the ascent
        // added below.
        int y = (height() - total) / 2;
        const QString name = shownName(width());
        painter.setFont(nameFont());
        painter.setPen(OrvatColors::text);
        painter.drawText(QPoint(kNamePadding, y + nameMetrics.ascent()), name);
        if (m_verified) {
            // Follows the shortened name, not the full one. At a width of 120 a name of 94 puts
            // the badge at 4 + 94 + 4 = 102, ending at 116, just inside the right padding.
            const qreal x = kNamePadding + nameMetrics.horizontalAdvance(name) + kBadgeGap;
            paintBadge(painter, QRectF(x, y + (nameMetrics.height() - kBadgeSide) / 2.0, kBadgeSide,
                                       kBadgeSide));
        }
        y += nameMetrics.height() + 2;
        painter.setFont(timeFont());
        painter.setPen(OrvatColors::secondaryText);
        painter.drawText(QPoint(kNamePadding, y + timeMetrics.ascent()), shownTime(width()));
    }

private:
    static QFont nameFont() { return orvatFont(15, 600); }
    static QFont timeFont() { return orvatFont(12, 400); }

    // A filled amber seal with a white tick.
    static void paintBadge(QPainter &painter, const QRectF &box)
    {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(kBadgeColor);
        painter.drawEllipse(box);
        QPen tick(Qt::white, 1.6);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        painter.setPen(tick);
        QPainterPath path;
        // The tick is given in fractions of the box, so it scales with the badge.
        path.moveTo(box.left() + box.width() * 0.28, box.top() + box.height() * 0.52);
        path.lineTo(box.left() + box.width() * 0.44, box.top() + box.height() * 0.68);
        path.lineTo(box.left() + box.width() * 0.72, box.top() + box.height() * 0.36);
        painter.drawPath(path);
        painter.restore();
    }

    QString m_name;
    QString m_time;
    bool m_verified = false;
    bool m_ring = false;
};

PostAuthorHeader::PostAuthorHeader(QWidget *parent)
    : QWidget(parent)
    , m_avatar(new PostAuthorAvatar(this))
    , m_name(new PostAuthorNameBlock(this))
{
    installAccessibleButtons();
    setObjectName(QStringLiteral("post_author_header"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_avatar, &QAbstractButton::clicked, this, &PostAuthorHeader::tapped);
    connect(m_name, &QAbstractButton::clicked, this, &PostAuthorHeader::tapped);
    // Binds empty content so that object names, tappability and the spoken name are set before the
    // first real bind(); both children have to exist by now.
    bind({});
}

void PostAuthorHeader::bind(PostAuthorHeaderContent content)
{
    m_content = std::move(content);
    m_avatar->setAddress(m_content.avatarUrl);
    m_avatar->setInitial(avatarInitial(m_content.name));
    // A key from the content replaces the default object name, so lookups by name have to use that
    // key when one is given.
    m_avatar->setObjectName(m_content.avatarKey.isEmpty() ? QStringLiteral("post_author_avatar")
                                                          : m_content.avatarKey);
    m_avatar->setAccessibleName(m_content.name.trimmed() + QStringLiteral("的头像"));
    m_name->setObjectName(m_content.nameKey.isEmpty() ? QStringLiteral("post_author_name")
                                                      : m_content.nameKey);
    m_name->set(m_content);
    setTappable(m_avatar, m_content.tappable);
    setTappable(m_name, m_content.tappable);
    relayout();
}

// Takes ownership and deletes the former widget; null just removes it. Passing the current one
// again changes nothing.
void PostAuthorHeader::setTrailing(QWidget *trailing)
{
    if (trailing == m_trailing)
        return;
    delete m_trailing;
    m_trailing = trailing;
    if (trailing) {
        trailing->setParent(this);
        // setParent() hides the widget. This also shows one the caller had hidden, so hide it
        // after the call, not before.
        trailing->show();
    }
    relayout();
    // The trailing part counts towards sizeHint(), so the surrounding layout has to ask again.
    updateGeometry();
}

void PostAuthorHeader::setAvatarPlaceholder(QWidget *placeholder)
{
    m_avatar->setPlaceholder(placeholder);
}

QWidget *PostAuthorHeader::avatar() const
{
    return m_avatar;
}

QWidget *PostAuthorHeader::nameBlock() const
{
    return m_name;
}

QSize PostAuthorHeader::sizeHint() const
{
    int h = std::max(tapAreaSide, m_name->sizeHint().height());
    // isHidden() and not isVisible(): the latter is false for all children until the window is
    // shown, which would leave the trailing part out of the early hints.
    if (m_trailing && !m_trailing->isHidden())
        h = std::max(h, m_trailing->sizeHint().height());
    return {kHintWidth, h};
}

QSize PostAuthorHeader::minimumSizeHint() const
{
    // The least width is the avatar alone, as the name and the trailing part can both shrink.
    return {tapAreaSide, sizeHint().height()};
}

// Places the avatar at the left, the trailing part at the right and gives the name what remains.
// At a width of 360 with nothing trailing, the name starts at 44 + 8 = 52 and gets 308; a trailing
// part 80 wide, if within its limit, leaves 360 - 80 - 8 - 52 = 220.
void PostAuthorHeader::relayout()
{
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0)
        return;
    m_avatar->move(0, (h - tapAreaSide) / 2);
    int right = w;
    if (m_trailing && !m_trailing->isHidden()) {
        // The trailing part never takes more than its share of the width.
        const int limit = int(std::floor(w * trailingShare));
        const QSize hint = m_trailing->sizeHint();
        // A widget without a size hint reports -1, which becomes a width of 0 here; below, a
        // height that is not positive becomes the full height.
        const int tw = std::clamp(hint.width(), 0, limit);
        const int th = std::min(h, hint.height() > 0 ? hint.height() : h);
        m_trailing->setGeometry(w - tw, (h - th) / 2, tw, th);
        right = w - tw - kGap;
    }
    const int left = tapAreaSide + kGap;
    const int nameHeight = std::min(h, m_name->sizeHint().height());
    // In a narrow header right can fall below left, and the width then stops at 0.
    m_name->setGeometry(left, (h - nameHeight) / 2, std::max(0, right - left), nameHeight);
}

void PostAuthorHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// With no QLayout on the header, a child's updateGeometry() arrives here as a LayoutRequest event.
// The event still goes on to the base class.
bool PostAuthorHeader::event(QEvent *event)
{
    // The trailing part changed its size (a follow button's label).
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}

} // namespace orvat
