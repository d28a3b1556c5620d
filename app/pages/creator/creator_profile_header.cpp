/*
 * Shows the top of a creator's homepage: cover, avatar, name line, introduction, three counts and
 * the action buttons. setContent keeps a copy of the content, fills the child widgets and sets
 * which are visible; arrange then reads that visibility to position them. The same arrange pass,
 * run without placing, answers heightForWidth, so measured and real heights follow one
 * calculation. Clicks leave as signals, and the busy states return through the next setContent.
 * The avatar straddles the cover's lower edge, so the cover shade and the header's own painting
 * each draw its ring.
 */
#include "creator_profile_header.h"

#include "app/components/appearance/membership_decorations.h"
#include "app/components/common/buttons/focus_ring.h"
#include "app/components/common/detail/orvat_glyphs.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/common/image_viewer/image_preview_overlay.h"
#include "app/components/common/image_viewer/orvat_image_preview.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/post/post_follow_button.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/pages/discover/discover_row_parts.h"
#include "app/utils/compact_count.h"

#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace orvat {

namespace {

constexpr int kSide = 16;
constexpr int kBarInset = 12;
constexpr int kAvatar = 76;
constexpr int kRing = 3;
constexpr int kGap = 8;
constexpr int kButtonGap = 10;

// The colour goes into the palette's WindowText role, which the label draws its text with. Word
// wrap is on by default here, so callers needing a single line switch it off.
QLabel *label(QWidget *parent, const QFont &font, const QColor &color, const QString &key)
{
    auto *out = new OrvatLabel(parent);
    out->setObjectName(key);
    out->setFont(font);
    out->setWordWrap(true);
    out->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette palette = out->palette();
    palette.setColor(QPalette::WindowText, color);
    out->setPalette(palette);
    return out;
}

// Keeps the accessible name equal to the visible text. A caller wanting a fuller spoken name must
// set it after this call.
void setText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setAccessibleName(text);
}

// The avatar's centre lies on the cover's bottom edge, and the ring adds 3 pixels on each side.
// For a cover 180 high this gives a square of 82 at (13, 139). Both painters have their origin at
// the header's top left, so the result fits either.
QRectF avatarRing(int cover)
{
    return QRectF(kSide - kRing, cover - kAvatar / 2 - kRing, kAvatar + 2 * kRing,
                  kAvatar + 2 * kRing);
}

// A surface-coloured disc with a tinted disc inset by the ring's width, which leaves a 3 pixel rim
// and a background behind the avatar picture.
void paintRing(QPainter &painter, const QRectF &ring)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::surface);
    painter.drawEllipse(ring);
    painter.setBrush(OrvatColors::brandTint);
    painter.drawEllipse(ring.adjusted(kRing, kRing, -kRing, -kRing));
}

} // namespace

// Over the cover picture: a preview's in-memory cover, the shade (dark
// behind the buttons, clear in the middle) and the avatar's white ring.
class CreatorCoverShade final : public QWidget
{
public:
    explicit CreatorCoverShade(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Null unless setContent decoded a preview's cover bytes. Setting it does not repaint, so the
    // setter must call update() as well.
    QImage image;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!image.isNull()) {
            const QSizeF size = image.size();
            // The larger ratio fills the widget and crops the rest evenly. A 1000 by 1000 picture
            // in a 400 by 180 cover gives scale 0.4, so a source area of 1000 by 450 starting at y
            // 275 is drawn.
            const qreal scale = std::max(width() / size.width(), height() / size.height());
            const QSizeF shown(width() / scale, height() / scale);
            painter.drawImage(rect(), image,
                              QRectF(QPointF((size.width() - shown.width()) / 2,
                                             (size.height() - shown.height()) / 2),
                                     shown));
        }
        QLinearGradient shade(0, 0, 0, height());
        shade.setColorAt(0.0, QColor(0, 0, 0, 110));
        shade.setColorAt(0.45, QColor(0, 0, 0, 10));
        shade.setColorAt(1.0, QColor(0, 0, 0, 90));
        painter.fillRect(rect(), shade);
        // This widget ends at the cover's bottom edge, so only the ring's upper half appears here.
        // The header paints the same ring for the part below.
        paintRing(painter, avatarRing(height()));
    }
};

// CreatorCoverButton

CreatorCoverButton::CreatorCoverButton(Glyph glyph, const QString &tooltip, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(side, side);
}

void CreatorCoverButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(Qt::NoPen);
    // The disc darkens from idle to hover to pressed; pressed is tested first because the pointer
    // is normally over the button then too.
    painter.setBrush(QColor(0, 0, 0, isDown() ? 150 : underMouse() ? 125 : 100));
    painter.drawEllipse(disc);
    if (m_focusRing) {
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(disc.adjusted(1, 1, -1, -1));
    }
    if (m_glyph == Glyph::back) {
        paintOrvatGlyph(painter, OrvatGlyph::Back, disc.adjusted(8, 8, -8, -8), Qt::white);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const QPointF centre = disc.center();
    // Three dots 6.5 pixels apart, the middle one on the disc's centre.
    for (int i = -1; i <= 1; ++i)
        painter.drawEllipse(QPointF(centre.x() + i * 6.5, centre.y()), 2.2, 2.2);
}

void CreatorCoverButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    // The new ring state depends on both the focus event and the current state, so each handler
    // passes the old flag in and stores what comes back.
    m_focusRing = focusRingAfter(*event, m_focusRing);
    update();
}

void CreatorCoverButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    m_focusRing = focusRingAfter(*event, m_focusRing);
    update();
}

// CreatorProfileHeader

CreatorProfileHeader::CreatorProfileHeader(QWidget *parent)
    : QWidget(parent)
    , m_cover(new OrvatNetworkImage(QString(), this))
    , m_shade(new CreatorCoverShade(this))
    , m_back(new CreatorCoverButton(CreatorCoverButton::Glyph::back, QStringLiteral("返回"), this))
    , m_share(
          new CreatorCoverButton(CreatorCoverButton::Glyph::more, QStringLiteral("更多操作"), this))
    , m_avatarPreview(nullptr)
    , m_avatar(new OrvatNetworkImage)
    , m_name(label(this, orvatFont(20, 700), OrvatColors::text, QStringLiteral("creator-name")))
    , m_interest(new DiscoverPill(this))
    , m_badgeSlot(new QWidget(this))
    , m_surfaceSlot(new QWidget(this))
    , m_intro(label(this, OrvatTextStyles::bodyMedium.font(), OrvatColors::text,
                    QStringLiteral("creator-intro")))
    , m_community(new QPushButton(this))
    , m_communitySpinner(new OrvatImageSpinner(Qt::white, 16, m_community))
    , m_edit(new QPushButton(QStringLiteral("编辑主页"), this))
    , m_follow(new PostFollowButton(this))
{
    setObjectName(QStringLiteral("creator-profile-header"));
    setAccessibleName(QStringLiteral("创作者信息"));
    m_cover->setObjectName(QStringLiteral("creator-cover"));
    m_cover->setFit(ImageFit::Cover);
    m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_cover->setAccessibleName(QStringLiteral("主页封面"));
    m_back->setObjectName(QStringLiteral("creator-back"));
    m_share->setObjectName(QStringLiteral("creator-share-menu"));
    m_share->hide();

    m_avatar->setFit(ImageFit::Cover);
    m_avatar->setDisplaySize(QSize(kAvatar, kAvatar));
    // Clips the square picture to a circle of the same size as the inner disc that paintRing
    // draws.
    m_avatar->setMask(QRegion(0, 0, kAvatar, kAvatar, QRegion::Ellipse));
    // Created in the body rather than the initializer list because it wraps m_avatar, which is
    // configured first.
    m_avatarPreview = new OrvatImagePreview(QString(), m_avatar, this);
    m_avatarPreview->setObjectName(QStringLiteral("creator-avatar"));
    m_avatarPreview->setAccessibleName(QStringLiteral("查看头像"));
    m_avatarPreview->setFixedSize(kAvatar, kAvatar);

    m_interest->setObjectName(QStringLiteral("creator-interest"));
    m_interest->hide();
    // The creator's badge on the name line, the theme behind the body and the
    // frame over the avatar (a child of the header, so nothing clips it).
    m_badgeSlot->setObjectName(QStringLiteral("creator-profile-badge"));
    m_badgeSlot->hide();
    m_surfaceSlot->setObjectName(QStringLiteral("creator-theme-surface"));
    m_surfaceSlot->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_surfaceSlot->lower();
    // User id 0 stands for no user until setContent supplies one; the badge and the avatar
    // decoration start the same way.
    m_surface = new MembershipProfileSurface(0, nullptr, m_surfaceSlot);
    m_badge = new MembershipProfileBadge(0, m_badgeSlot);
    auto *badgeLayout = new QVBoxLayout(m_badgeSlot);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(m_badge);
    // The badge can appear or vanish outside setContent. It takes width from the name, which may
    // then wrap differently, so the height has to be announced again and the children placed anew.
    connect(m_badge, &MembershipProfileBadge::shownChanged, this, [this](bool shown) {
        m_badgeSlot->setVisible(shown);
        updateGeometry();
        arrange(width(), true);
    });
    m_decoration = new MembershipAvatarDecoration(0, kAvatar, nullptr, nullptr, this);
    // The decoration is raised over the avatar with the same geometry, so without this it would
    // take the clicks meant for opening the picture.
    m_decoration->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The order must match the counts array in setContent, which pairs values and captions by
    // index.
    const QStringList names = {QStringLiteral("粉丝"), QStringLiteral("内容"),
                               QStringLiteral("获赞")};
    for (const QString &name : names) {
        QLabel *value = label(this, orvatFont(18, 700), OrvatColors::text,
                              QStringLiteral("creator-count-value"));
        value->setAlignment(Qt::AlignHCenter);
        // arrange reserves exactly one line of height for a count, so a wrapped value would be cut
        // off.
        value->setWordWrap(false);
        QLabel *caption = label(this, orvatFont(12), OrvatColors::secondaryText,
                                QStringLiteral("creator-count-name"));
        caption->setAlignment(Qt::AlignHCenter);
        setText(caption, name);
        m_countValues.append(value);
        m_countNames.append(caption);
    }

    m_community->setObjectName(QStringLiteral("creator-community-button"));
    m_community->hide();
    m_communitySpinner->hide();
    m_edit->setObjectName(QStringLiteral("creator-edit-homepage"));
    m_edit->setAccessibleName(m_edit->text());
    styleDiscoverOutlinedButton(m_edit);
    m_edit->hide();
    m_follow->setObjectName(QStringLiteral("creator-follow"));
    m_follow->hide();

    connect(m_back, &QAbstractButton::clicked, this, &CreatorProfileHeader::backRequested);
    connect(m_share, &QAbstractButton::clicked, this, &CreatorProfileHeader::shareRequested);
    // The button is also disabled while entering; this check keeps a second request from going out
    // even if a click is still delivered.
    connect(m_community, &QPushButton::clicked, this, [this] {
        if (!m_content.entering)
            emit communityRequested();
    });
    connect(m_edit, &QPushButton::clicked, this, &CreatorProfileHeader::editRequested);
    connect(m_follow, &QPushButton::clicked, this, [this] {
        if (!m_content.followSubmitting)
            emit followRequested();
    });
}

CreatorProfileHeader::~CreatorProfileHeader()
{
    // Cut before the members and child labels go away, so a name change during destruction cannot
    // run refreshName on them. If no connection was ever made, this does nothing.
    disconnect(m_namesChanged);
}

void CreatorProfileHeader::setContent(const CreatorProfileHeaderContent &content)
{
    // Equal content is skipped to avoid needless relayout. The m_shown test lets the first call
    // through even when its content equals the default one.
    if (m_shown && content == m_content)
        return;
    // Names are looked up and connected only once, on the first content. If there is no name data
    // at that moment, later name changes are not followed.
    if (!m_shown) {
        if (UserDisplayNameData *names = userDisplayNameData(this))
            m_namesChanged = connect(names, &UserDisplayNameData::changed, this,
                                     &CreatorProfileHeader::refreshName);
    }
    m_shown = true;
    m_content = content;
    const CreatorSummary &summary = content.summary;

    QImage image;
    // Bytes that cannot be decoded leave the image null, and the cover address is then used as if
    // no preview cover had been given.
    if (content.coverBytes && !content.coverBytes->isEmpty())
        image = QImage::fromData(*content.coverBytes);
    m_shade->image = image;
    m_shade->update();
    m_cover->setAddress(image.isNull() ? summary.coverUrl : QString());
    // Hidden when the in-memory image replaces it or the address is blank; in the blank case the
    // header's brand wash shows through the shade.
    m_cover->setVisible(image.isNull() && !summary.coverUrl.trimmed().isEmpty());

    const qint64 userId = content.userId.value_or(0);
    m_surface->setUserId(userId);
    m_badge->setUserId(userId);
    m_decoration->setUserId(userId);
    m_avatar->setAddress(summary.avatarUrl);
    m_avatarPreview->setAddress(summary.avatarUrl);
    refreshName();
    // Only the first interest is shown, and a blank name hides the tag. This has to be settled
    // before arrange, which gives hidden widgets no width.
    const QString interest =
        summary.mainInterests.isEmpty() ? QString() : summary.mainInterests.first().name.trimmed();
    m_interest->setText(interest);
    m_interest->setAccessibleName(interest);
    m_interest->setVisible(!interest.isEmpty());
    setText(m_intro, summary.intro.trimmed().isEmpty() ? QStringLiteral("这个 UP 主还没有填写简介")
                                                       : summary.intro.trimmed());

    const qint64 counts[] = {summary.followerCount, summary.postCount, summary.likeCount};
    for (int i = 0; i < 3; ++i) {
        setText(m_countValues[i], compactCount(counts[i]));
        // Replaces the bare number that setText has just stored, so a screen reader hears the
        // caption with it, such as "粉丝 120".
        m_countValues[i]->setAccessibleName(m_countNames[i]->text() + QLatin1Char(' ') +
                                            compactCount(counts[i]));
    }

    if (content.entryCommunity) {
        // Owners get "进入社区" even when they are not marked as joined; everyone else needs the
        // membership.
        const bool enter = content.ownHomepage || content.entryCommunity->isJoined;
        const QString text = enter ? QStringLiteral("进入社区") : QStringLiteral("加入社区");
        m_community->setText(text);
        m_community->setAccessibleName(text);
        if (enter)
            styleDiscoverOutlinedButton(m_community);
        else
            styleDiscoverFilledButton(m_community);
        m_community->setEnabled(!content.entering);
        // The spinner shows only for joining, on the filled style. Entering a joined community
        // just disables the button.
        m_communitySpinner->setVisible(content.entering && !enter);
        m_community->show();
    } else {
        m_community->hide();
        m_communitySpinner->hide();
    }
    m_edit->setVisible(content.ownHomepage);
    m_follow->setVisible(!content.ownHomepage);
    m_follow->setFollowing(summary.isFollowing);
    m_follow->setBusy(content.followSubmitting);
    // The relationship menu takes the same corner as the share button, so the two never show
    // together.
    m_share->setVisible(content.shareMenu && !m_relationship);

    // Children are placed at the current width at once; updateGeometry then tells a surrounding
    // layout that the needed height may have changed.
    arrange(width(), true);
    updateGeometry();
    update();
}

// Takes over the given menu as a child and schedules the previous one for deletion, so callers
// must not reuse a replaced menu. Passing null removes it and lets the share button return if the
// content allows one.
void CreatorProfileHeader::setRelationshipMenu(QWidget *menu)
{
    if (m_relationship == menu)
        return;
    if (m_relationship) {
        // Deletion waits for the event loop, which keeps the old menu valid if this call came from
        // one of its own handlers. Hiding it removes it from view meanwhile.
        m_relationship->hide();
        m_relationship->deleteLater();
    }
    m_relationship = menu;
    if (menu) {
        menu->setParent(this);
        // Changing a widget's parent hides it, so it has to be shown again.
        menu->show();
    }
    m_share->setVisible(m_content.shareMenu && !m_relationship);
    arrange(width(), true);
}

void CreatorProfileHeader::refreshName()
{
    // Without a user id the query carries only the creator id. The summary's display name is
    // handed over along with it.
    UserNameQuery query;
    if (m_content.userId)
        query.userId = QString::number(*m_content.userId);
    query.creatorId = m_content.summary.id;
    setText(m_name, userName(this, m_content.summary.displayName, query));
}

QString CreatorProfileHeader::shownName() const
{
    return m_name->text();
}

QStringList CreatorProfileHeader::countTexts() const
{
    QStringList out;
    for (const QLabel *value : m_countValues)
        out << value->text();
    return out;
}

int CreatorProfileHeader::coverHeightFor(int width)
{
    // 45 percent of the width within fixed limits: 400 wide gives 180, 300 wide gives 160 instead
    // of 135, and 600 wide gives 240 instead of 270.
    return std::clamp(int(std::lround(width * 0.45)), 160, 240);
}

// Walks down the header once, adding up y, and returns the full height with 16 pixels of bottom
// margin. With place false it moves nothing, so it can serve measuring; any change to y must
// therefore stay outside the place branches, or the measured height would differ from the real
// one.
int CreatorProfileHeader::arrange(int width, bool place) const
{
    const int cover = coverHeightFor(width);
    if (place) {
        m_cover->setGeometry(0, 0, width, cover);
        m_shade->setGeometry(0, 0, width, cover);
        m_back->move(kBarInset, kBarInset);
        QWidget *right = m_relationship ? m_relationship.data() : m_share;
        // The hint is raised to at least a cover button's size, so a small menu still matches the
        // back button opposite. The right edge stays fixed and a wider menu grows to the left.
        const QSize hint =
            right->sizeHint().expandedTo(QSize(CreatorCoverButton::side, CreatorCoverButton::side));
        right->setGeometry(width - kBarInset - hint.width(), kBarInset, hint.width(),
                           hint.height());
        right->raise();
        m_avatarPreview->move(kSide, cover - kAvatar / 2);
        m_decoration->setGeometry(m_avatarPreview->geometry());
        m_decoration->raise();
    }
    const int textWidth = std::max(0, width - 2 * kSide);
    // Starts 10 pixels below the avatar, whose lower half hangs under the cover: 180 + 38 + 10 =
    // 228 at a width of 400.
    int y = cover + kAvatar / 2 + 10;

    // The name, then the interest tag and the badge on the same line.
    const int tagWidth = m_interest->isHidden() ? 0 : m_interest->sizeHint().width() + kGap;
    // isHidden is used rather than isVisible, which would be false for each child while the header
    // itself is not on screen yet and would drop the tag and badge from the measurement.
    const int badgeWidth = m_badgeSlot->isHidden() ? 0 : m_badgeSlot->sizeHint().width() + kGap;
    // The name takes its natural width plus 2 pixels of slack, but no more than the tag and badge
    // leave. At 400 wide with a 50 pixel tag and no badge, that limit is 368 - 58 = 310, and a
    // longer name wraps.
    const int nameWidth =
        std::max(0, std::min(textWidth - tagWidth - badgeWidth, m_name->sizeHint().width() + 2));
    const int nameHeight = m_name->heightForWidth(std::max(1, nameWidth));
    if (place) {
        m_name->setGeometry(kSide, y, nameWidth, nameHeight);
        int x = kSide + nameWidth + kGap;
        // Centres the tag and badge on the name's first line, so they stay beside it when the name
        // wraps.
        const int lineCentre = y + QFontMetrics(m_name->font()).height() / 2;
        if (!m_interest->isHidden()) {
            const QSize hint = m_interest->sizeHint();
            m_interest->setGeometry(x, lineCentre - hint.height() / 2, hint.width(), hint.height());
            x += hint.width() + kGap;
        }
        if (!m_badgeSlot->isHidden()) {
            const QSize hint = m_badgeSlot->sizeHint();
            m_badgeSlot->setGeometry(x, lineCentre - hint.height() / 2, hint.width(),
                                     hint.height());
        }
    }
    y += nameHeight + kGap;

    const int introHeight = m_intro->heightForWidth(std::max(1, textWidth));
    if (place)
        m_intro->setGeometry(kSide, y, textWidth, introHeight);
    y += introHeight + 14;

    // Whole-pixel columns: 368 / 3 gives 122, and the 2 pixels left over stay at the right.
    const int column = textWidth / 3;
    const int valueHeight = QFontMetrics(m_countValues.first()->font()).height();
    const int nameHeightSmall = QFontMetrics(m_countNames.first()->font()).height();
    if (place) {
        for (int i = 0; i < 3; ++i) {
            m_countValues[i]->setGeometry(kSide + i * column, y, column, valueHeight);
            m_countNames[i]->setGeometry(kSide + i * column, y + valueHeight + 2, column,
                                         nameHeightSmall);
        }
    }
    y += valueHeight + 2 + nameHeightSmall + 16;

    // The buttons wrap onto a further line when the width runs out.
    QList<QWidget *> buttons;
    // The list order is the order on screen. Hidden buttons are left out, so they leave no gap.
    for (QWidget *button : std::initializer_list<QWidget *>{m_community, m_edit, m_follow}) {
        if (!button->isHidden())
            buttons.append(button);
    }
    // Buttons of different kinds share one line height, centred on it.
    constexpr int kLine = 40;
    int x = kSide;
    int rowHeight = 0;
    for (QWidget *button : buttons) {
        QSize hint = button->sizeHint();
        // At least 104 wide, but never wider than the text area, so a long caption cannot run past
        // the margin.
        hint.setWidth(std::min(std::max(hint.width(), 104), textWidth));
        // The x > kSide test keeps a row's first button from wrapping onto another empty row. At
        // 320 wide, a button of 104 moves x to 130; a second of 180 would end at 310, past 304,
        // and goes to the next row.
        if (x > kSide && x + hint.width() > kSide + textWidth) {
            x = kSide;
            y += rowHeight + kButtonGap;
            rowHeight = 0;
        }
        // A button 36 high sits 2 pixels down in the 40 pixel line, while a taller one stretches
        // the line.
        const int line = std::max(kLine, hint.height());
        if (place)
            button->setGeometry(x, y + (line - hint.height()) / 2, hint.width(), hint.height());
        x += hint.width() + kButtonGap;
        rowHeight = std::max(rowHeight, line);
    }
    // The spinner is a child of the community button, so its position is relative to the button
    // and needs the height set in the loop above.
    if (place && !m_communitySpinner->isHidden())
        m_communitySpinner->move(12, (m_community->height() - m_communitySpinner->height()) / 2);
    y += rowHeight;
    if (place) {
        // The theme surface runs from the cover to the bottom, using the real height when the
        // header was given more room than it needs.
        m_surfaceSlot->setGeometry(0, cover, width, std::max(y + 16, height()) - cover);
        m_surface->setGeometry(m_surfaceSlot->rect());
        m_surfaceSlot->lower();
    }
    return y + 16;
}

int CreatorProfileHeader::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize CreatorProfileHeader::sizeHint() const
{
    // Before the first layout the width is 0, so a width of 390 is assumed to get a usable height.
    const int width = this->width() > 0 ? this->width() : 390;
    return {width, heightForWidth(width)};
}

void CreatorProfileHeader::resizeEvent(QResizeEvent *)
{
    arrange(width(), true);
}

void CreatorProfileHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int cover = coverHeightFor(width());
    painter.fillRect(rect(), OrvatColors::surface);
    // Under the picture (and in place of a missing one): a brand wash.
    QLinearGradient wash(0, 0, width(), cover);
    wash.setColorAt(0, OrvatColors::brand);
    wash.setColorAt(1, OrvatColors::secondary);
    painter.fillRect(QRect(0, 0, width(), cover), wash);
    // Supplies the ring's lower half, which lies outside the cover shade.
    paintRing(painter, avatarRing(cover));
}

} // namespace orvat
