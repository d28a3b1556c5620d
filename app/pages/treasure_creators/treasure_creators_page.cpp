/*
 * Builds a scrollable page from a provider's state: a featured creator card, if there is one,
 * above a grid of creator tiles. A watcher calls update(), which chooses between the loading view,
 * the error view and the scroll area; for a value, showValue() leaves the widgets alone, updates
 * them in place or builds them anew. Clicks start detached coroutines that navigate or switch a
 * follow, and a changed follow comes back through the watched state. Font sizes and the column
 * count derive from a text scale stored in the widgets at construction, so another scale means a
 * rebuild. The provider container is held by plain pointer and must outlive the page.
 */
#include "treasure_creators_page.h"

#include "app/components/common/buttons/focus_ring.h"
#include "app/components/common/detail/orvat_glyphs.h"
#include "app/components/common/detail/painted_icon.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/common/image/orvat_thumbnail_image.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/paged_list/orvat_pull_refresh_area.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/creator/creator_discovery_header.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/home/home_text_scale.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/components/post/post_card_text.h"
#include "app/components/post/post_follow_button.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/utils/image_urls.h"
#include "app/viewmodels/creator/treasure_creators_view_model.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "framework/state/provider_container.h"
#include "framework/widgets/provider_watcher.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace orvat {

namespace {

// Passed to spawn with the detached coroutines started by this page.
const QString kTag = QStringLiteral("treasure.creators");
const QString kFollowFailed = QStringLiteral("操作失败，请稍后重试");

constexpr QColor kPageBackground{0xFA, 0xF9, 0xF6};
constexpr QColor kRefreshColour{0x1E, 0x5E, 0x44};
constexpr QColor kMuted{0x6C, 0x72, 0x6E};
constexpr QColor kTileBorder{0xEB, 0xEA, 0xE6};
constexpr QColor kHeadingText{0x26, 0x31, 0x2E};
constexpr QColor kHeadingIcon{0xF0, 0x8A, 0x16};
constexpr QColor kDivider{0xE8, 0xEE, 0xE9};
constexpr QColor kPillFill{0xE8, 0xF2, 0xED};
constexpr QColor kIntroOnStar{0xF5, 0xFC, 0xF7};

// Gaps lie between cells and between rows only; the outer margins come from the layout around the
// grid in showValue().
constexpr int kGridGapX = 12;
constexpr int kGridGapY = 16;
// Compared with the grid's own width, not the page's. The layout around the grid takes 16 px on
// either side, so a 392 px wide viewport gives exactly 360, which still counts as wide enough for
// two columns.
constexpr int kNarrowWidth = 360;
constexpr double kLargeTextScale = 1.3;

// Sizes follow the text scale; the line height stays a multiple of the size.
OrvatTextStyle scaled(const OrvatTextStyle &style, double scale)
{
    // Rounds to whole pixels: 14 at scale 1.3 is 18.2 and becomes 18. The floor of 1 keeps the
    // size positive, since QFont rejects a pixel size of zero or less.
    return {std::max(1, int(std::lround(style.pixelSize * scale))), style.weight, style.color,
            style.height};
}

void setTextColour(QWidget *widget, QColor colour)
{
    // WindowText is the palette role a QLabel draws its text with. A colour given in a style sheet
    // takes precedence over it, as happens for the pills.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QCoro::Task<> popPage(QPointer<QWidget> page)
{
    // The QPointer reads null once the page is destroyed, so a task that starts late does nothing.
    // A router with nothing to go back to is left alone too.
    Router *router = page ? Router::of(page) : nullptr;
    if (router && router->canPop()) {
        auto popping = router->pop();
        co_await std::move(popping);
    }
}

QCoro::Task<> openCreator(QPointer<QWidget> context, qint64 creatorId)
{
    const QString location = AppRoutes::creatorDetailPath(creatorId);
    co_await GuardedNavigation::pushGuarded(context, location);
}

// The view model rethrows a failed switch; the page says so while the
// session that tapped is still the one signed in, instead of letting it end
// a detached task.
QCoro::Task<> toggleFollow(QPointer<QWidget> page, ProviderContainer *container, qint64 creatorId,
                           SessionIdentity identity)
{
    // The failure is only noted in the handler and reported afterwards, once it is known whether
    // the page still exists and who is signed in.
    bool failed = false;
    try {
        auto switching = container->read(treasureCreatorsViewModelProvider.notifier())
                             .toggleFollowing(creatorId);
        co_await std::move(switching);
    } catch (...) {
        // Swallows whatever was thrown, so the follow switch ends normally for spawn. The button
        // needs no rollback here, because this coroutine never touches it.
        failed = true;
    }
    // The order of the tests matters: the page may have been destroyed during the await, and the
    // container is read again only once the page is known to be alive. The identity was taken at
    // the click, so a failure that arrives after a change of account shows no message to the next
    // user.
    if (failed && page && container->read(sessionIdentityProvider) == identity)
        OrvatToast::show(page, kFollowFailed);
}

// A four-pointed sparkle with a small companion, the section's mark.
void paintSparkleGlyph(QPainter &painter, const QRectF &box, const QColor &colour)
{
    // Pen, brush and render hint are changed below, so the caller's painter state is saved here
    // and put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // Joins four tips with quadratic curves whose control points sit close to the centre, which
    // makes the sides curve inwards. With radius 10 the control points are 2.8 px from the centre
    // on each axis, and each curve passes 3.9 px from it on each axis at its midpoint. A larger
    // waist factor gives a plumper star.
    auto star = [&painter](QPointF centre, qreal radius) {
        QPainterPath path;
        const qreal waist = radius * 0.28;
        path.moveTo(centre.x(), centre.y() - radius);
        path.quadTo(centre.x() + waist, centre.y() - waist, centre.x() + radius, centre.y());
        path.quadTo(centre.x() + waist, centre.y() + waist, centre.x(), centre.y() + radius);
        path.quadTo(centre.x() - waist, centre.y() + waist, centre.x() - radius, centre.y());
        path.quadTo(centre.x() - waist, centre.y() - waist, centre.x(), centre.y() - radius);
        painter.drawPath(path);
    };
    // The proportions keep both stars inside the box. For a 22 px side the large one is centred at
    // (9.24, 12.1) with radius 8.8, and the small one at (17.6, 4.84) with radius 3.96, reaching x
    // = 21.56. In a box that is not square the drawing stays at the top left.
    const qreal side = std::min(box.width(), box.height());
    star(box.topLeft() + QPointF(side * 0.42, side * 0.55), side * 0.4);
    star(box.topLeft() + QPointF(side * 0.8, side * 0.22), side * 0.18);
    painter.restore();
}

// Paints `colour` outside the rounded corners of its parent (the top two, or
// all four), so a cover under it shows the card's round corners on the
// card's background.
class CornerMask : public QWidget
{
public:
    enum class Corners { top, all };

    // The parent must not be null: it is dereferenced here and followed for its size. Construct
    // the mask after the siblings it should cover, as a new child is stacked on top of the earlier
    // ones.
    CornerMask(int radius, Corners corners, QColor colour, QWidget *parent)
        : QWidget(parent)
        , m_radius(radius)
        , m_corners(corners)
        , m_colour(colour)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }

protected:
    // Follows the parent's size without a layout. The parent already has its new size when the
    // resize event arrives, so rect() is current, and raise() brings the mask back above siblings
    // added since. Returning false lets the parent handle its own resize as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            raise();
        }
        return false;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        // With the top corners only, the rounded shape reaches past the bottom.
        const qreal below = m_corners == Corners::top ? m_radius : 0;
        // For a 171 by 145 box with radius 15 and top corners only, the rounded shape is 160 high.
        // Its lower arcs begin at y = 145, below the widget, so the bottom corners stay unpainted
        // and the cover meets the text below it with a straight edge.
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, below), m_radius, m_radius);
        painter.fillPath(outside.subtracted(rounded), m_colour);
    }

private:
    int m_radius;
    Corners m_corners;
    QColor m_colour;
};

// A white disc with the creator's picture clipped round inside 2 px of it.
class CreatorAvatar : public QWidget
{
public:
    // The radius is that of the white disc, not of the picture: 18 gives a 36 px widget with a 32
    // px picture placed 2 px in from each side.
    CreatorAvatar(const QString &url, int radius, QWidget *parent)
        : QWidget(parent)
        , m_image(new OrvatNetworkImage(url, this))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(2 * radius, 2 * radius);
        setAccessibleName(QStringLiteral("头像"));
        m_image->setFit(ImageFit::Cover);
        m_image->setAlignment(Qt::AlignCenter);
        // The decode size goes by the radius: the tile's avatar with radius 18 asks for 256, the
        // star card's with radius 31 for 512.
        m_image->setDecodeSize(QSize(radius >= 24 ? 512 : 256, radius >= 24 ? 512 : 256));
        m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The region mask set below has hard, stepped edges, so it is 1 px larger than the picture
        // on each side: 34 px around a 32 px picture for radius 18. The steps then fall where
        // RoundMask has painted white, on top of a white disc, and do not show.
        m_image->setGeometry(2, 2, 2 * radius - 4, 2 * radius - 4);
        // Nothing of the square picture shows past the white disc; the mask
        // paints the ring inside it smoothly.
        m_image->setMask(QRegion(-1, -1, 2 * radius - 2, 2 * radius - 2, QRegion::Ellipse));
        // Must come after setGeometry, because RoundMask copies the picture's rectangle once and
        // does not follow later resizes. The picture owns it as a child widget.
        new RoundMask(m_image);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    // Paints white outside the circle, over the square picture.
    class RoundMask : public QWidget
    {
    public:
        explicit RoundMask(QWidget *parent)
            : QWidget(parent)
        {
            setAttribute(Qt::WA_TransparentForMouseEvents);
            setGeometry(parent->rect());
            raise();
        }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            // The outer ellipse reaches 2 px past the picture and the inner one touches its edges.
            // Painting just the ring between them with antialiasing gives a smooth edge, while the
            // far corners are left to the region mask of the picture.
            QPainterPath outside;
            outside.addEllipse(QRectF(rect()).adjusted(-2, -2, 2, 2));
            QPainterPath circle;
            circle.addEllipse(QRectF(rect()));
            painter.fillPath(outside.subtracted(circle), Qt::white);
        }
    };

    OrvatNetworkImage *m_image;
};

// The label ignores the mouse, so a press on the text goes to the widget behind it. That lets a
// whole card act as one button.
QLabel *plainLabel(const QString &text, const OrvatTextStyle &style, QWidget *parent)
{
    auto *label = new OrvatLabel(text, parent);
    label->setFont(style.font());
    setTextColour(label, style.color);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A pill with a fill, a border or both, hugging its text.
QLabel *pillLabel(const QString &text, const OrvatTextStyle &style, const QString &sheet,
                  QWidget *parent)
{
    // The sheet's text colour wins over the palette colour set here, so callers pass the same
    // colour in the style and in the sheet.
    auto *label = plainLabel(text, style, parent);
    label->setStyleSheet(sheet);
    // Fixed in both directions, so a layout with room to spare does not stretch the pill beyond
    // its text and padding.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

// The cover of a tile or the star card, its small variant first.
OrvatThumbnailImage *coverImage(const QString &url, QWidget *parent)
{
    auto *cover = new OrvatThumbnailImage(url, originalOssStyleImageUrl(url), parent);
    cover->setFit(ImageFit::Cover);
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    cover->setAccessibleName(QStringLiteral("封面"));
    return cover;
}

// A tile's cover at 1.18 : 1, as wide as the tile.
class CoverBox : public QWidget
{
public:
    // Takes ownership of the cover by making it a child. The caller can therefore create the cover
    // without a parent, as CreatorTile does.
    CoverBox(OrvatThumbnailImage *cover, QWidget *parent)
        : QWidget(parent)
        , m_cover(cover)
    {
        m_cover->setParent(this);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    // A tile 184 px wide leaves 182 px for the cover after its 1 px margins, which gives a height
    // of 154. The hint's 236 px gives exactly 200.
    int heightForWidth(int width) const override { return int(std::lround(width / 1.18)); }
    QSize sizeHint() const override { return {236, heightForWidth(236)}; }

protected:
    // The cover sits in no layout, so its size is set by hand on each resize.
    void resizeEvent(QResizeEvent *) override { m_cover->setGeometry(rect()); }

private:
    OrvatThumbnailImage *m_cover;
};

// A tappable card: the whole face opens the creator, its follow button
// follows. Space, Enter and the accessible press open it too.
class CreatorCardButton : public QAbstractButton
{
public:
    explicit CreatorCardButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Return and the keypad's Enter click at once on the key press. Other keys, Space among
        // them, keep the base class's handling with its pressed state.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    // The keyboard focus ring, in the brand colour over the card's edge.
    void paintFocus(QPainter &painter, const QRectF &box, qreal radius)
    {
        if (!m_focusRing)
            return;
        painter.setPen(QPen(OrvatColors::brand, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        // The new value depends on the event and on the previous value, so both focus handlers
        // store it. The ring is drawn by paintEvent, which is why a repaint is requested
        // afterwards.
        m_focusRing = focusRingAfter(*event, m_focusRing);
        QAbstractButton::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        m_focusRing = focusRingAfter(*event, m_focusRing);
        QAbstractButton::focusOutEvent(event);
        update();
    }

private:
    bool m_focusRing = false;
};

// One new creator: the cover when there is one, then avatar, name and first
// interest, two lines of intro, the counts and a full-width follow button.
class CreatorTile : public CreatorCardButton
{
public:
    CreatorTile(const CreatorSummary &creator, double scale, QWidget *parent)
        : CreatorCardButton(parent)
    {
        // showValue() finds a tile again by this name when it updates a follow in place. Both
        // places must build the name the same way, or the update silently misses the tile.
        setObjectName(QStringLiteral("creator-tile-%1").arg(creator.id));
        const QString name =
            userName(this, creator.displayName, UserNameQuery{.creatorId = creator.id});
        setAccessibleName(name);
        setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));

        auto *column = new QVBoxLayout(this);
        // Leaves free the outermost pixel, where paintEvent draws the border. Child widgets are
        // painted over their parent and would hide the line.
        column->setContentsMargins(1, 1, 1, 1);
        column->setSpacing(0);
        // A cover address of nothing but spaces counts as none. The tile is then simply shorter,
        // which the grid allows because it measures each tile separately.
        if (!creator.coverUrl.trimmed().isEmpty()) {
            auto *box = new CoverBox(coverImage(creator.coverUrl, nullptr), this);
            // The mask is created after the cover and so lies over it. Its radius of 15 is the
            // tile's 16 less the 1 px margin, so the cover's corners run along the inside of the
            // border.
            new CornerMask(15, CornerMask::Corners::top, kPageBackground, box);
            column->addWidget(box);
        }
        auto *body = new QVBoxLayout;
        body->setContentsMargins(12, 12, 12, 12);
        body->setSpacing(0);

        auto *top = new QHBoxLayout;
        top->setSpacing(8);
        top->addWidget(new CreatorAvatar(creator.avatarUrl, 18, this), 0, Qt::AlignVCenter);
        auto *names = new QVBoxLayout;
        names->setSpacing(0);
        m_name = new PostCardText(scaled({14, 600, OrvatColors::text}, scale), 1, this);
        m_name->setObjectName(QStringLiteral("creator_tile_name"));
        m_name->setText(name);
        names->addWidget(m_name);
        // Without interests there is neither a pill nor the gap above it, and m_pill stays null.
        // The intro below is handled the same way.
        if (!creator.mainInterests.isEmpty()) {
            names->addSpacing(4);
            const OrvatTextStyle pill = scaled({10, 700, OrvatColors::brand}, scale);
            m_pill = pillLabel(creator.mainInterests.first().name, pill,
                               QStringLiteral("background: %1; color: %2; border-radius: 5px; "
                                              "padding: 3px 7px;")
                                   .arg(kPillFill.name(), OrvatColors::brand.name()),
                               this);
            m_pill->setObjectName(QStringLiteral("creator_tile_interest"));
            names->addWidget(m_pill, 0, Qt::AlignLeft);
        }
        top->addLayout(names, 1);
        body->addLayout(top);

        if (!creator.intro.isEmpty()) {
            body->addSpacing(8);
            m_intro = new PostCardText(scaled({12, 400, kMuted, 1.4}, scale), 2, this);
            m_intro->setObjectName(QStringLiteral("creator_tile_intro"));
            m_intro->setText(creator.intro);
            body->addWidget(m_intro);
        }
        body->addSpacing(8);
        m_counts = plainLabel(countsText(creator), scaled({11, 400, kMuted}, scale), this);
        m_counts->setObjectName(QStringLiteral("creator_tile_counts"));
        body->addWidget(m_counts);
        body->addSpacing(8);
        // The button is a child widget that takes its own clicks, so pressing it does not also
        // open the creator. The click is connected in showValue(), not here.
        m_follow = new PostFollowButton(this);
        m_follow->setObjectName(QStringLiteral("creator-follow-button-%1").arg(creator.id));
        m_follow->setFollowing(creator.isFollowing);
        m_follow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        body->addWidget(m_follow);
        column->addLayout(body);
    }

    PostFollowButton *followButton() const { return m_follow; }
    // A follow change keeps the tile (and the keyboard focus in it).
    void showFollow(const CreatorSummary &creator)
    {
        // Redraws exactly the two values that sameCreators() lets differ, the follow flag and the
        // follower count. A further field ignored there would have to be shown again here, or the
        // tile would keep the old value.
        m_follow->setFollowing(creator.isFollowing);
        m_counts->setText(countsText(creator));
    }
    static QString countsText(const CreatorSummary &creator)
    {
        // Only the followers are shortened: 12345 followers and 8 posts read 1.2w and 8.
        return QStringLiteral("粉丝 ") + TreasureCreatorsPage::compactCount(creator.followerCount) +
               QStringLiteral("  ·  作品 ") + QString::number(creator.postCount);
    }

    bool hasHeightForWidth() const override { return true; }
    // The layout's total includes its margins, so the result is the full tile height. CreatorGrid
    // relies on it both to measure and to place the tile.
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }
    QSize sizeHint() const override { return {240, heightForWidth(240)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half pixel inset centres the 1 px line on the outermost pixels; on the rectangle
        // itself, half of it would be cut off.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(kTileBorder, 1));
        painter.setBrush(isDown() ? QColor(0xF4, 0xF4, 0xF1) : QColor(Qt::white));
        painter.drawRoundedRect(box, 16, 16);
        paintFocus(painter, box, 16);
    }

private:
    PostCardText *m_name;
    QLabel *m_pill = nullptr;
    PostCardText *m_intro = nullptr;
    QLabel *m_counts;
    PostFollowButton *m_follow;
};

// The gradient laid over the star's cover.
class StarGradient : public QWidget
{
public:
    explicit StarGradient(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        // The alpha values of 201 and 215 out of 255 leave about 21% of the cover visible at the
        // top left and 16% at the bottom right. The last two stops share one colour, so the final
        // 12% of the diagonal is flat.
        gradient.setColorAt(0, QColor(0xD1, 0x7A, 0x0E, 0xC9));
        gradient.setColorAt(0.88, QColor(0x25, 0x6C, 0x4F, 0xD7));
        gradient.setColorAt(1, QColor(0x25, 0x6C, 0x4F, 0xD7));
        painter.fillRect(rect(), gradient);
    }
};

// The creator of the week over its cover, under the two labels.
class WeeklyStarCard : public CreatorCardButton
{
public:
    WeeklyStarCard(const CreatorSummary &creator, double scale, QWidget *parent)
        : CreatorCardButton(parent)
    {
        setObjectName(QStringLiteral("treasure_weekly_star"));
        const QString name =
            userName(this, creator.displayName, UserNameQuery{.creatorId = creator.id});
        setAccessibleName(QStringLiteral("本周新星 ") + name);
        // The height depends on the text scale alone, not on the width. It is set once, because a
        // new scale makes showValue() build a new card.
        setFixedHeight(TreasureCreatorsPage::weeklyStarHeight(scale));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

        // Creation order is stacking order: the cover lowest, the gradient over it, then the
        // content, and last the corner mask. Reordering these lines would hide one layer behind
        // another.
        m_cover = coverImage(creator.coverUrl, this);
        m_gradient = new StarGradient(this);
        m_content = new QWidget(this);
        m_content->setAttribute(Qt::WA_TransparentForMouseEvents, false);

        auto *column = new QVBoxLayout(m_content);
        column->setContentsMargins(16, 18, 16, 18);
        column->setSpacing(0);
        auto *labels = new QHBoxLayout;
        labels->setSpacing(8);
        const OrvatTextStyle overlay = scaled({11, 700, Qt::white}, scale);
        const QString sheet = QStringLiteral("color: white; background: rgba(255,255,255,56); "
                                             "border: 1px solid rgba(255,255,255,114); "
                                             "border-radius: 12px; padding: 5px 10px;");
        labels->addWidget(pillLabel(QStringLiteral("✦ 本周新星"), overlay, sheet, m_content));
        labels->addStretch(1);
        labels->addWidget(pillLabel(QStringLiteral("新人发光"), overlay, sheet, m_content));
        column->addLayout(labels);
        column->addStretch(1);

        auto *bottom = new QHBoxLayout;
        bottom->setSpacing(0);
        bottom->addWidget(new CreatorAvatar(creator.avatarUrl, 31, m_content), 0, Qt::AlignBottom);
        bottom->addSpacing(12);
        auto *texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 1);
        texts->setSpacing(0);
        m_name = new PostCardText(scaled({19, 800, Qt::white}, scale), 1, m_content);
        m_name->setObjectName(QStringLiteral("treasure_weekly_star_name"));
        m_name->setText(name);
        texts->addWidget(m_name);
        texts->addSpacing(4);
        m_intro = new PostCardText(scaled({12, 400, kIntroOnStar, 1.32}, scale), 2, m_content);
        m_intro->setObjectName(QStringLiteral("treasure_weekly_star_intro"));
        // Unlike a tile, the card keeps its intro label even when the text is empty.
        m_intro->setText(creator.intro);
        texts->addWidget(m_intro);
        bottom->addLayout(texts, 1);
        bottom->addSpacing(8);
        m_follow = new PostFollowButton(m_content);
        m_follow->setObjectName(QStringLiteral("creator-follow-button-%1").arg(creator.id));
        m_follow->setFollowing(creator.isFollowing);
        bottom->addWidget(m_follow, 0, Qt::AlignBottom);
        column->addLayout(bottom);
        // Taps on the content's empty parts reach the card.
        for (QWidget *child : m_content->findChildren<QWidget *>()) {
            // findChildren searches all levels, so the widgets inside the avatar are included,
            // while the follow button and anything inside it keep their clicks. The search sees
            // only what exists now, so add new content above this loop.
            if (child != m_follow && !m_follow->isAncestorOf(child))
                child->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        // The content itself must go on receiving mouse events: the attribute would shut out its
        // children too, and the follow button with them. A press it does not use passes on to its
        // parent, the card.
        m_content->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        new CornerMask(20, CornerMask::Corners::all, kPageBackground, this);
    }

    PostFollowButton *followButton() const { return m_follow; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The card has no layout of its own, so its three layers are stretched over it here. The
        // corner mask follows by itself through its event filter.
        m_cover->setGeometry(rect());
        m_gradient->setGeometry(rect());
        m_content->setGeometry(rect());
        CreatorCardButton::resizeEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintFocus(painter, QRectF(rect()).adjusted(1, 1, -1, -1), 20);
    }

private:
    OrvatThumbnailImage *m_cover;
    StarGradient *m_gradient;
    QWidget *m_content;
    PostCardText *m_name;
    PostCardText *m_intro;
    PostFollowButton *m_follow;
};

// "新锐创作者" with its mark and a divider taking the rest of the row.
class SectionHeading : public QWidget
{
public:
    SectionHeading(double scale, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("treasure_section_heading"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *icon = new OrvatLabel(this);
        icon->setFixedSize(22, 22);
        // Rendered for the screen's pixel ratio at construction: at ratio 2 the 22 px icon is
        // drawn with 44 by 44 pixels and stays sharp.
        icon->setPixmap(paintedIcon(paintSparkleGlyph, kHeadingIcon)
                            .pixmap(QSize(22, 22), devicePixelRatioF()));
        row->addWidget(icon, 0, Qt::AlignVCenter);
        row->addSpacing(6);
        auto *title =
            plainLabel(QStringLiteral("新锐创作者"), scaled({18, 800, kHeadingText}, scale), this);
        title->setObjectName(QStringLiteral("treasure_section_title"));
        row->addWidget(title, 0, Qt::AlignVCenter);
        row->addSpacing(14);
        auto *divider = new QFrame(this);
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(kDivider.name()));
        row->addWidget(divider, 1, Qt::AlignVCenter);
    }
};

// Tiles in rows of `columns` equal cells 12 px apart, rows 16 px apart, each
// tile as high as it needs, aligned at the top.
class CreatorGrid : public QWidget
{
public:
    CreatorGrid(double textScale, QWidget *parent)
        : QWidget(parent)
        , m_textScale(textScale)
    {
        setObjectName(QStringLiteral("treasure_creator_grid"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Tiles appear in the order they are added and belong to the grid as child widgets. Adding one
    // does not position it; that happens in the next resizeEvent, so add the tiles before the grid
    // is laid out.
    void addTile(CreatorTile *tile)
    {
        tile->setParent(this);
        m_tiles.append(tile);
    }
    const QList<CreatorTile *> &tiles() const { return m_tiles; }

    int columns() const { return TreasureCreatorsPage::gridColumns(width(), m_textScale); }
    int rows() const
    {
        // Division rounded up: 5 tiles in 2 columns give (5 + 1) / 2 = 3 rows, and an empty grid
        // gives 0.
        const int cols = columns();
        return int((m_tiles.size() + cols - 1) / cols);
    }

    bool hasHeightForWidth() const override { return true; }
    // Measures without moving anything, since a layout may ask about widths it does not end up
    // using.
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override { return {360, heightForWidth(360)}; }
    // Lets a layout make the grid narrower than the 360 px of its size hint.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place(width(), true);
    }

private:
    // The grid's height at `width`, placing the tiles when asked.
    int place(int width, bool apply) const
    {
        // Takes the column count from the width passed in rather than from columns(), which would
        // use the current width and give a wrong height while a layout is still trying out sizes.
        const int cols = TreasureCreatorsPage::gridColumns(width, m_textScale);
        // At 372 px with two columns a cell is (372 - 12) / 2 = 180 wide and the second starts at
        // x = 192. At 361 px the cell is 174 and one pixel is left over on the right. The clamp
        // keeps a negative width from reaching the tiles.
        const int cell = std::max(0, (width - (cols - 1) * kGridGapX) / cols);
        int y = 0;
        for (qsizetype start = 0; start < m_tiles.size(); start += cols) {
            // The gap is added before every row but the first, so none trails the last one. With
            // rows 300 and 280 high, the second starts at y = 316 and the total is 596.
            if (start > 0)
                y += kGridGapY;
            int rowHeight = 0;
            // The second condition ends a last row that is not full.
            for (int k = 0; k < cols && start + k < m_tiles.size(); ++k) {
                CreatorTile *tile = m_tiles[start + k];
                const int height = tile->heightForWidth(cell);
                if (apply)
                    tile->setGeometry(k * (cell + kGridGapX), y, cell, height);
                // The tallest tile sets where the next row starts; shorter neighbours keep their
                // own height and leave space below them.
                rowHeight = std::max(rowHeight, height);
            }
            y += rowHeight;
        }
        return y;
    }

    double m_textScale;
    QList<CreatorTile *> m_tiles;
};

// The error view: one filled button that reads everything again.
QWidget *loadErrorView(std::function<void()> retry, QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("treasure_load_error"));
    auto *layout = new QVBoxLayout(view);
    auto *button = new QPushButton(QStringLiteral("重新加载"), view);
    button->setObjectName(QStringLiteral("treasure_reload"));
    button->setIcon(orvatGlyphIcon(OrvatGlyph::Refresh, Qt::white));
    button->setIconSize(QSize(18, 18));
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(orvatFont(14, 600));
    button->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: white; border: none; border-radius: 20px; "
            "padding: 10px 22px; } QPushButton:pressed { background: #174A35; }")
            .arg(OrvatColors::brand.name()));
    // The view is the context of the connection, so the retry callback is dropped together with
    // it.
    QObject::connect(button, &QPushButton::clicked, view, std::move(retry));
    layout->addWidget(button, 0, Qt::AlignCenter);
    return view;
}

} // namespace

struct TreasureCreatorsPage::Private
{
    // The callback goes through page->d at the time of the call, because d is not yet assigned
    // while this constructor runs. No update may therefore happen before the page's constructor
    // has taken over.
    explicit Private(TreasureCreatorsPage *page)
        : watcher(page, [page] { page->d->update(); })
    {}

    void update();
    void showValue(const TreasureCreatorsState &state);
    void refresh();
    void follow(qint64 creatorId);

    TreasureCreatorsPage *q = nullptr;
    ProviderWatcher watcher;
    ProviderContainer *container = nullptr;
    QStackedWidget *stack = nullptr;
    QWidget *loading = nullptr;
    QWidget *error = nullptr;
    OrvatPullRefreshArea *scroll = nullptr;
    // The cards shown at present, owned by the scroll area after setWidget(). Null until the first
    // value arrives and replaced on each rebuild, so do not hold on to widgets inside it.
    QWidget *content = nullptr;
    // What the widgets in content were last made to show, together with the scale they were built
    // at. showValue() compares new values with both to decide how much work is needed.
    std::optional<TreasureCreatorsState> shown;
    double shownScale = 0;
    // Set by refresh() and cleared by the first update that finds the provider no longer loading.
    bool refreshing = false;
};

TreasureCreatorsPage::TreasureCreatorsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , d(new Private(this))
{
    // update() uses these pointers and the views created below, so they must all be in place
    // before updateNow() at the end.
    d->q = this;
    d->container = &container;
    d->watcher.useContainer(container);
    setObjectName(QStringLiteral("treasure_creators_page"));
    setAccessibleName(QStringLiteral("寻找宝藏"));
    // A click on an empty part of the page gives it the focus, which the F5 shortcut below needs:
    // it works only while the page or a widget inside it is focused.
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kPageBackground);
    setPalette(palette);

    d->stack = new QStackedWidget(this);
    d->loading = new QWidget(d->stack);
    auto *loadingLayout = new QVBoxLayout(d->loading);
    auto *spinner = new OrvatImageSpinner(kRefreshColour, 32, d->loading);
    spinner->setAccessibleName(QStringLiteral("正在加载"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    d->error = loadErrorView([this] { d->refresh(); }, d->stack);
    d->scroll = new OrvatPullRefreshArea(container.read(clockProvider), d->stack);
    d->scroll->setObjectName(QStringLiteral("treasure_scroll"));
    d->scroll->setWidgetResizable(true);
    d->scroll->setFrameShape(QFrame::NoFrame);
    d->scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the content fills its background, so the page's own colour shows
    // through. The corner masks paint that same colour, so a change to one must be made to the
    // other.
    d->scroll->viewport()->setAutoFillBackground(false);
    d->scroll->onRefresh = [this] { d->refresh(); };
    // A stacked widget shows the first page added to it, so loading is what appears until update()
    // chooses.
    d->stack->addWidget(d->loading);
    d->stack->addWidget(d->error);
    d->stack->addWidget(d->scroll);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(d->stack, 1);

    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { d->refresh(); });
    d->watcher.updateNow();
}

TreasureCreatorsPage::~TreasureCreatorsPage()
{
    // Ends the watcher along with d, before the QWidget destructor removes the child widgets that
    // d points to.
    delete d;
}

void TreasureCreatorsPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A font change leads to a rebuild only if homeTextScale() then differs from the scale stored
    // in shownScale; otherwise showValue() returns early. Before the first value there is nothing
    // to scale.
    if (event->type() == QEvent::FontChange && d->shown)
        d->watcher.scheduleUpdate();
}

int TreasureCreatorsPage::gridColumns(int width, double textScale)
{
    // Both limits are exclusive: 360 px at scale 1.3 still gives two columns, while 359 px or
    // scale 1.31 gives one. The result is never 0, which the divisions in the grid depend on.
    return width < kNarrowWidth || textScale > kLargeTextScale ? 1 : 2;
}

QString TreasureCreatorsPage::compactCount(qint64 count)
{
    // Anything below 10000 is written out in full, negative numbers included.
    if (count < 10000)
        return QString::number(count);
    // Exact multiples carry no decimal, so 20000 reads 2w.
    if (count % 10000 == 0)
        return QString::number(count / 10000) + u'w';
    // Rounded to one decimal in whole tenths, so 10001 reads 1.0w.
    const qint64 tenths = (count + 500) / 1000;
    // 12345 gives 12 tenths and reads 1.2w. 19950 is rounded up to 20 tenths and reads 2.0w, with
    // its decimal, unlike an exact 20000.
    return QStringLiteral("%1.%2w").arg(tenths / 10).arg(tenths % 10);
}

int TreasureCreatorsPage::weeklyStarHeight(double textScale)
{
    // The clamp holds the height between 215 and 407 px: scales below 1 do not shrink the card,
    // and those above 3 do not enlarge it further. At 1.3 the sum is 243.8, rounded to 244.
    const double s = std::clamp(textScale, 1.0, 3.0);
    return int(std::lround(215 + (s - 1) * 96));
}

void TreasureCreatorsPage::Private::update()
{
    // Both providers are watched before the early return below, so every run reads the lists and
    // the session.
    const AsyncValue<TreasureCreatorsState> &state =
        watcher.watch(treasureCreatorsViewModelProvider);
    const SessionIdentity identity = watcher.watch(sessionIdentityProvider);
    if (!state.isLoading())
        refreshing = false;
    // The refresh indicator belongs to loads started by refresh(). A first load has the spinner of
    // the loading view instead.
    scroll->setRefreshing(refreshing && state.isLoading());
    // Lists of another session give way to the loading view.
    const TreasureCreatorsState *value = state.valueOrNull();
    // While loading, the state may still carry the previous value. If that was read under another
    // identity it must not stay on screen, so this check comes before the general choice of view.
    if (state.isLoading() && value && value->identity != identity) {
        stack->setCurrentWidget(loading);
        return;
    }
    // The widgets are brought up to date before the scroll area is switched to, so it does not
    // come up with old content.
    state.when(
        [this](const TreasureCreatorsState &lists) {
            showValue(lists);
            stack->setCurrentWidget(scroll);
        },
        [this](std::exception_ptr) { stack->setCurrentWidget(error); },
        [this] { stack->setCurrentWidget(loading); });
}

// Shared by the pull gesture, the F5 key and the error view's button. The flag is set before the
// provider is invalidated, so an update caused by that already knows the load was asked for.
void TreasureCreatorsPage::Private::refresh()
{
    refreshing = true;
    container->invalidate(treasureCreatorsViewModelProvider);
    watcher.scheduleUpdate();
}

void TreasureCreatorsPage::Private::follow(qint64 creatorId)
{
    // The identity is read at the moment of the click and handed over by value, giving
    // toggleFollow() something to compare with after its await.
    spawn(toggleFollow(q, container, creatorId, container->read(sessionIdentityProvider)), kTag);
}

// The same creators in the same places: only follow flags or counts moved.
bool sameCreators(const TreasureCreatorsState &a, const TreasureCreatorsState &b)
{
    // The comparison of has_value() comes first: once it has passed, a star in one state means a
    // star in the other, and both can be dereferenced.
    if (a.weeklyStar.has_value() != b.weeklyStar.has_value() ||
        (a.weeklyStar && a.weeklyStar->id != b.weeklyStar->id) ||
        a.newCreators.size() != b.newCreators.size())
        return false;
    for (qsizetype i = 0; i < a.newCreators.size(); ++i) {
        // Works on copies, evens out the two fields a tile can update in place and compares the
        // rest in one go. A changed name or cover therefore gives false and leads to a rebuild. So
        // does the same pair of creators in swapped order, since entries are compared by position.
        CreatorSummary left = a.newCreators[i];
        CreatorSummary right = b.newCreators[i];
        left.isFollowing = right.isFollowing;
        left.followerCount = right.followerCount;
        if (left != right)
            return false;
    }
    return true;
}

void TreasureCreatorsPage::Private::showValue(const TreasureCreatorsState &state)
{
    const double scale = homeTextScale(q);
    // Nothing visible has changed, so the widgets keep their scroll position, keyboard focus and
    // loaded images.
    if (shown && *shown == state && shownScale == scale)
        return;
    // The scale must be the same because fonts and heights were fixed at construction. Staying in
    // this branch spares the user a rebuild after a follow, which would take the keyboard focus
    // from the button just pressed.
    if (shown && content && shownScale == scale && sameCreators(*shown, state)) {
        shown = state;
        if (state.weeklyStar) {
            if (auto *star = content->findChild<WeeklyStarCard *>())
                star->followButton()->setFollowing(state.weeklyStar->isFollowing);
        }
        for (const CreatorSummary &creator : state.newCreators) {
            if (auto *tile = content->findChild<CreatorTile *>(
                    QStringLiteral("creator-tile-%1").arg(creator.id)))
                tile->showFollow(creator);
        }
        return;
    }
    shown = state;
    shownScale = scale;
    // Read before the content is replaced and put back at the end, so a rebuild does not throw the
    // reader to the top. On the first build it is simply 0.
    const int scrollTop = scroll->verticalScrollBar()->value();

    content = new QWidget;
    content->setObjectName(QStringLiteral("treasure_content"));
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header =
        new CreatorDiscoveryHeader(QStringLiteral("寻找宝藏 ✨"),
                                   QStringLiteral("发现下一个创作之星"), QIcon(), nullptr, content);
    // The connections below use the page as their context, so they end with it. They capture the
    // Private object, which exists as long as the page does.
    QObject::connect(header, &CreatorDiscoveryHeader::backRequested, q,
                     [this] { spawn(popPage(q), kTag); });
    column->addWidget(header);

    if (state.weeklyStar) {
        const CreatorSummary star = *state.weeklyStar;
        auto *card = new WeeklyStarCard(star, scale, content);
        // The id is captured by value: the state is only a reference for the duration of this
        // call, while the click may come much later.
        QObject::connect(card, &QAbstractButton::clicked, q,
                         [this, id = star.id] { spawn(openCreator(q, id), kTag); });
        QObject::connect(card->followButton(), &QAbstractButton::clicked, q,
                         [this, id = star.id] { follow(id); });
        auto *padded = new QVBoxLayout;
        padded->setContentsMargins(16, 14, 16, 29);
        padded->addWidget(card);
        column->addLayout(padded);
    }

    auto *heading = new QVBoxLayout;
    heading->setContentsMargins(16, 0, 16, 16);
    heading->addWidget(new SectionHeading(scale, content));
    column->addLayout(heading);

    if (state.newCreators.isEmpty()) {
        auto *empty = plainLabel(QStringLiteral("暂时还没有新创作者，稍后再来看看吧"),
                                 scaled({14, 400, kMuted}, scale), content);
        empty->setObjectName(QStringLiteral("treasure_empty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        // Together with the stretch factor this centres the message in the space left below the
        // heading, and keeps 160 px for it in a low window.
        empty->setMinimumHeight(160);
        column->addWidget(empty, 1);
    } else {
        auto *grid = new CreatorGrid(scale, content);
        for (const CreatorSummary &creator : state.newCreators) {
            auto *tile = new CreatorTile(creator, scale, grid);
            QObject::connect(tile, &QAbstractButton::clicked, q,
                             [this, id = creator.id] { spawn(openCreator(q, id), kTag); });
            QObject::connect(tile->followButton(), &QAbstractButton::clicked, q,
                             [this, id = creator.id] { follow(id); });
            grid->addTile(tile);
        }
        auto *padded = new QVBoxLayout;
        padded->setContentsMargins(16, 0, 16, 30);
        padded->addWidget(grid);
        column->addLayout(padded);
        // Takes up the spare height when there are few tiles, so the grid stays directly below the
        // heading.
        column->addStretch(1);
    }
    // Called once the content is complete. QScrollArea takes ownership of it and deletes the
    // widget it held before, which is how the cards of the previous state go away.
    scroll->setWidget(content);
    // The scroll bar limits the value to its range, so after a change to shorter content the view
    // ends up at the lowest position available.
    scroll->verticalScrollBar()->setValue(scrollTop);
}

} // namespace orvat
