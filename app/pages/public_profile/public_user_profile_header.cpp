/*
 * Draws a user's header with an avatar on the left, name, badge, bio and tags in a column beside
 * it, and the action buttons underneath. setProfile() copies the profile, updates the child
 * widgets and ends in refreshName(), which lays everything out; changes to display names and to
 * the badge lead back to the same layout step. Name and bio are cut to the column's width on every
 * layout, always from the full text and not from what the label shows. heightForWidth() predicts
 * the height that relayout() uses, so both must be edited together.
 */
#include "public_user_profile_header.h"

#include "app/components/appearance/membership_decorations.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/common/image_viewer/image_preview_overlay.h"
#include "app/components/common/image_viewer/orvat_image_preview.h"
#include "app/components/common/layout/wrap_layout.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace orvat {

namespace {

constexpr int kPadding = 16;
constexpr int kGap = 12;
constexpr int kActionHeight = 40;
constexpr int kChipWidth = 116;
const QColor kFallbackColor{0x9B, 0xB8, 0xA8};

QLabel *textLabel(QWidget *parent, const OrvatTextStyle &style, const QString &name)
{
    auto *label = new OrvatLabel(parent);
    label->setObjectName(name);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

// At most `lines` lines of `text` at `width`, the last cut with "…".
QString elided(const QString &text, const QFont &font, int width, int lines)
{
    const QFontMetrics metrics(font);
    // Collapses all runs of white space, line breaks included, so breaks typed by the user do not
    // use up lines.
    QString rest = text.simplified();
    QStringList out;
    while (!rest.isEmpty() && out.size() < lines) {
        // The last permitted line takes all that remains and lets elidedText() cut it. With room
        // for 10 equal characters and two lines, a text of 25 puts 10 on the first line and elides
        // the other 15.
        if (out.size() == lines - 1) {
            out.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        int fit = int(rest.size());
        // Shortens the line until it fits, breaking anywhere and not just between words. Stopping
        // at 1 means something is taken on every pass, so the loop ends even at a tiny width.
        while (fit > 1 && metrics.horizontalAdvance(rest.left(fit)) > width)
            --fit;
        out.append(rest.left(fit));
        rest = rest.mid(fit);
    }
    return out.join(QLatin1Char('\n'));
}

// Any other state, including an empty one, leaves the chip hidden.
bool showsChip(const PublicUserRelationship &relationship)
{
    return relationship.state == QLatin1String("friend") ||
           relationship.state == QLatin1String("shared_group");
}

} // namespace

// Members are initialised in the order the class declares them. m_tags must stay declared before
// m_tagLayout, and m_actions before m_message and m_chip, since the earlier one is passed as the
// parent of the later.
PublicUserProfileHeader::PublicUserProfileHeader(const PublicUserProfile &profile, QWidget *parent)
    : QWidget(parent)
    , m_surfaceSlot(new QWidget(this))
    , m_frameSlot(new QWidget(this))
    , m_avatarImage(new OrvatNetworkImage)
    , m_fallback(nullptr)
    , m_avatarPreview(nullptr)
    , m_name(textLabel(this, OrvatTextStyles::titleLarge.withPixelSize(20).withWeight(700),
                       QStringLiteral("public-profile-name")))
    , m_badgeSlot(new QWidget(this))
    , m_bio(textLabel(this, OrvatTextStyles::bodyMedium.withColor(OrvatColors::secondaryText),
                      QStringLiteral("public-profile-bio")))
    , m_tags(new QWidget(this))
    , m_tagLayout(new WrapLayout(6, 6, m_tags))
    , m_actions(new QWidget(this))
    , m_message(new QPushButton(QStringLiteral("发消息"), m_actions))
    , m_chip(new QPushButton(m_actions))
{
    setObjectName(QStringLiteral("public-user-profile-header"));
    setAccessibleName(QStringLiteral("用户资料"));
    m_surfaceSlot->setObjectName(QStringLiteral("public-profile-surface-slot"));
    m_frameSlot->setObjectName(QStringLiteral("public-profile-frame-slot"));
    m_badgeSlot->setObjectName(QStringLiteral("public-profile-badge-slot"));
    for (QWidget *slot : {m_surfaceSlot, m_frameSlot, m_badgeSlot}) {
        // The slots can cover or overlap the avatar and buttons, so mouse events have to pass
        // through them. They stay at zero size until relayout() places them.
        slot->setAttribute(Qt::WA_TransparentForMouseEvents);
        slot->resize(0, 0);
    }
    // The user's theme behind everything, the badge under the name and the
    // frame over the avatar (a child of the header, so nothing clips it).
    m_surface = new MembershipProfileSurface(profile.id, nullptr, m_surfaceSlot);
    m_badge = new MembershipProfileBadge(profile.id, m_badgeSlot);
    // The badge adds its height to the column only while shown, so a change moves everything below
    // it and alters the header's height.
    connect(m_badge, &MembershipProfileBadge::shownChanged, this, [this] {
        updateGeometry();
        relayout();
    });

    // The letter sits under the picture and shows until (unless) it loads.
    auto *avatarBox = new QWidget;
    avatarBox->setFixedSize(avatarSize, avatarSize);
    // The mask cuts both the letter's background and the picture to a circle.
    avatarBox->setMask(QRegion(0, 0, avatarSize, avatarSize, QRegion::Ellipse));
    m_fallback = textLabel(avatarBox,
                           OrvatTextStyles::titleLarge.withPixelSize(32).withWeight(700).withColor(
                               OrvatColors::surface),
                           QStringLiteral("public-profile-avatar-letter"));
    m_fallback->setAlignment(Qt::AlignCenter);
    // Without this the label would not paint the Window colour set just below.
    m_fallback->setAutoFillBackground(true);
    QPalette fallbackPalette = m_fallback->palette();
    fallbackPalette.setColor(QPalette::Window, kFallbackColor);
    m_fallback->setPalette(fallbackPalette);
    m_fallback->setGeometry(0, 0, avatarSize, avatarSize);
    // The picture was created without a parent because this box did not exist yet. Adding it after
    // the letter places it higher in the stacking order.
    m_avatarImage->setParent(avatarBox);
    m_avatarImage->setFit(ImageFit::Cover);
    m_avatarImage->setDisplaySize(QSize(avatarSize, avatarSize));
    // A plain widget paints nothing of its own, so the letter stays visible while the picture is
    // loading.
    m_avatarImage->setPlaceholder(new QWidget);
    m_avatarImage->setGeometry(0, 0, avatarSize, avatarSize);
    m_avatarPreview = new OrvatImagePreview(QString(), avatarBox, this);
    m_avatarPreview->setObjectName(QStringLiteral("public-user-profile-avatar"));
    m_avatarPreview->setAccessibleName(QStringLiteral("查看头像"));
    m_avatarPreview->setFixedSize(avatarSize, avatarSize);
    m_decoration = new MembershipAvatarDecoration(profile.id, avatarSize, nullptr, nullptr, this);
    // The decoration lies on top of the avatar, so clicks must pass through it to reach the
    // preview.
    m_decoration->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_name->setTextInteractionFlags(Qt::NoTextInteraction);
    // elided() has already inserted the line breaks; wrapping again could push the text beyond its
    // two lines.
    m_bio->setWordWrap(false);
    m_tags->setObjectName(QStringLiteral("public-profile-tags"));

    m_message->setObjectName(QStringLiteral("public-profile-message"));
    OrvatTheme::applyButtonVariant(m_message, OrvatButtonVariant::Filled);
    m_message->setFixedHeight(kActionHeight);
    m_chip->setObjectName(QStringLiteral("public-profile-relationship"));
    OrvatTheme::applyButtonVariant(m_chip, OrvatButtonVariant::Outlined);
    m_chip->setFixedHeight(kActionHeight);
    // The chip only states the relationship; nothing in this class enables it or listens to its
    // clicks.
    m_chip->setEnabled(false);
    connect(m_message, &QPushButton::clicked, this, [this] {
        // Reads the current profile at the time of the click, and tests the optional id before
        // dereferencing it.
        if (m_profile.directChat.canStart && m_profile.directChat.imUserId)
            emit messageRequested(*m_profile.directChat.imUserId);
    });

    // There may be no source of display names, in which case the connection stays empty and the
    // name is refreshed only by setProfile().
    if (UserDisplayNameData *names = userDisplayNameData(this))
        m_namesChanged = connect(names, &UserDisplayNameData::changed, this,
                                 &PublicUserProfileHeader::refreshName);
    setProfile(profile);
}

PublicUserProfileHeader::~PublicUserProfileHeader()
{
    // QObject would drop the connection too, but only in its own destructor. Doing it here keeps a
    // late name change from calling refreshName() on a partly destroyed header.
    disconnect(m_namesChanged);
}

QString PublicUserProfileHeader::shownName() const
{
    UserNameQuery query;
    query.userId = QString::number(m_profile.id);
    return userName(this, m_profile.nickname, query);
}

QString PublicUserProfileHeader::avatarLetter(const QString &shownName)
{
    const QString trimmed = shownName.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("汀");
    // Cuts at a grapheme boundary, so an emoji made of several code points or a letter with a
    // combining accent stays whole. " Anna" gives "A".
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = graphemes.toNextBoundary();
    return end > 0 ? trimmed.left(end) : trimmed.left(1);
}

void PublicUserProfileHeader::setProfile(const PublicUserProfile &profile)
{
    // Stored first, because shownName() and heightForWidth() read m_profile and are used by the
    // steps that follow.
    m_profile = profile;
    m_surface->setUserId(profile.id);
    m_badge->setUserId(profile.id);
    m_decoration->setUserId(profile.id);
    m_avatarImage->setAddress(profile.avatarUrl);
    m_avatarPreview->setAddress(profile.avatarUrl);
    const QString bio = profile.bio.trimmed();
    // The label's own text is overwritten with a cut version, so the whole bio is kept in this
    // property for relayout() to cut again at another width.
    m_bio->setProperty("fullText",
                       bio.isEmpty() ? QStringLiteral("这个人还没有填写个人简介") : bio);
    m_bio->setAccessibleName(m_bio->property("fullText").toString());

    // takeAt() hands over the layout item without deleting its widget, so both are deleted here.
    // Otherwise chips from the previous profile would remain as children of m_tags.
    while (QLayoutItem *item = m_tagLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const OrvatTextStyle tagStyle = OrvatTextStyles::bodySmall.withColor(OrvatColors::brand);
    // mid() accepts a shorter list, so a profile with two tags yields two chips and one with six
    // yields the first four.
    for (const PublicUserTag &tag : profile.tags.mid(0, maxTags)) {
        QLabel *chip = textLabel(m_tags, tagStyle, QStringLiteral("public-profile-tag"));
        chip->setText(tag.name);
        chip->setAccessibleName(tag.name);
        chip->setContentsMargins(10, 3, 10, 3);
        chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 11px; }")
                                .arg(OrvatColors::brandTint.name()));
        m_tagLayout->addWidget(chip);
    }
    // relayout() skips the tags when this widget is hidden while heightForWidth() tests the
    // profile's list; both have to express the same condition.
    m_tags->setVisible(!profile.tags.isEmpty());

    const bool self = profile.relationship.isSelf();
    m_actions->setVisible(!self);
    // Permission to chat is not enough by itself: without an IM id there would be nothing to emit.
    m_message->setEnabled(profile.directChat.canStart && profile.directChat.imUserId.has_value());
    m_chip->setVisible(showsChip(profile.relationship));
    m_chip->setText(profile.relationship.isFriend() ? QStringLiteral("✓ 已是好友")
                                                    : QStringLiteral("共同群聊"));
    m_chip->setAccessibleName(profile.relationship.isFriend() ? QStringLiteral("已是好友")
                                                              : QStringLiteral("共同群聊"));
    // Must remain the last step, as it triggers the layout that depends on the bio, tags and
    // visibility set above.
    refreshName();
}

void PublicUserProfileHeader::refreshName()
{
    const QString name = shownName();
    m_name->setText(name);
    // The accessible name keeps the full name, while relayout() replaces the visible text with one
    // cut to the column.
    m_name->setAccessibleName(name);
    m_fallback->setText(avatarLetter(name));
    m_fallback->setAccessibleName(QString());
    relayout();
    updateGeometry();
    update();
}

QStringList PublicUserProfileHeader::tagTexts() const
{
    QStringList out;
    // Reads the chips actually built, so the result never exceeds maxTags even if the profile has
    // more.
    for (int i = 0; i < m_tagLayout->count(); ++i) {
        if (auto *label = qobject_cast<QLabel *>(m_tagLayout->itemAt(i)->widget()))
            out.append(label->text());
    }
    return out;
}

QPushButton *PublicUserProfileHeader::messageButton() const
{
    return m_profile.relationship.isSelf() ? nullptr : m_message;
}

int PublicUserProfileHeader::heightForWidth(int width) const
{
    // At width 390 the column is 390 - 32 - 84 - 12 = 262; very narrow headers keep a minimum of
    // 40. relayout() uses the same formula.
    const int column = std::max(40, width - 2 * kPadding - avatarSize - kGap);
    const QFontMetrics nameMetrics(m_name->font());
    const QFontMetrics bioMetrics(m_bio->font());
    // Two bio lines are always reserved, so the height does not depend on how long the bio is.
    int right = nameMetrics.height() + 6 + 2 * bioMetrics.lineSpacing();
    if (!m_badge->isHidden())
        right += m_badge->sizeHint().height();
    if (!m_profile.tags.isEmpty())
        right += 8 + m_tagLayout->heightForWidth(column);
    // The avatar sets the minimum: with a 70-pixel column the height is 16 + 84 = 100, plus 56 for
    // the actions and 16 below, 172 in all. The viewer's own profile has no actions and gets 116.
    int height = kPadding + std::max(avatarSize, right);
    if (!m_profile.relationship.isSelf())
        height += kGap + 4 + kActionHeight;
    return height + kPadding;
}

QSize PublicUserProfileHeader::sizeHint() const
{
    return {390, heightForWidth(390)};
}

void PublicUserProfileHeader::paintEvent(QPaintEvent *)
{
    // Without a theme surface the header sits on plain white.
    QPainter painter(this);
    painter.fillRect(rect(), OrvatColors::surface);
}

void PublicUserProfileHeader::resizeEvent(QResizeEvent *)
{
    relayout();
}

void PublicUserProfileHeader::relayout()
{
    const int width = this->width();
    const int column = std::max(40, width - 2 * kPadding - avatarSize - kGap);
    const int left = kPadding + avatarSize + kGap;
    m_surfaceSlot->setGeometry(rect());
    // Keeps the theme surface behind the other children, while the decoration is raised above the
    // avatar below.
    m_surfaceSlot->lower();
    m_avatarPreview->move(kPadding, kPadding);
    m_frameSlot->setGeometry(m_avatarPreview->geometry());
    m_surface->setGeometry(m_surfaceSlot->rect());
    m_decoration->setGeometry(m_avatarPreview->geometry());
    m_decoration->raise();

    const QFontMetrics nameMetrics(m_name->font());
    // Starts from shownName() and not the label's text, so a name cut at a narrow width grows back
    // when the header widens.
    m_name->setText(nameMetrics.elidedText(shownName(), Qt::ElideRight, column));
    m_name->setGeometry(left, kPadding, column, nameMetrics.height());
    const QSize badge = m_badge->isHidden() ? QSize(0, 0) : m_badge->sizeHint();
    m_badgeSlot->setGeometry(left, m_name->geometry().bottom() + 1, badge.width(), badge.height());
    m_badge->setGeometry(0, 0, badge.width(), badge.height());
    const QFontMetrics bioMetrics(m_bio->font());
    const int bioTop = m_name->geometry().bottom() + badge.height() + 6;
    m_bio->setText(elided(m_bio->property("fullText").toString(), m_bio->font(), column, 2));
    m_bio->setGeometry(left, bioTop, column, 2 * bioMetrics.lineSpacing());
    m_bio->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. The actions start below
    // the avatar or the text, whichever reaches lower.
    int bottom = std::max(kPadding + avatarSize, m_bio->geometry().bottom() + 1);
    if (!m_tags->isHidden()) {
        const int tagsHeight = m_tagLayout->heightForWidth(column);
        // Because bottom() is inclusive, adding 9 leaves the 8-pixel gap that heightForWidth()
        // counts.
        m_tags->setGeometry(left, m_bio->geometry().bottom() + 9, column, tagsHeight);
        bottom = std::max(bottom, m_tags->geometry().bottom() + 1);
    }
    if (!m_actions->isHidden()) {
        const int top = bottom + kGap + 4;
        const int inner = width - 2 * kPadding;
        m_actions->setGeometry(kPadding, top, inner, kActionHeight);
        const bool chip = !m_chip->isHidden();
        // At width 390 the inner width is 358, so the message button gets 358 - 116 - 12 = 230 and
        // the chip starts at 242. With no chip the button takes all 358.
        const int messageWidth = chip ? inner - kChipWidth - kGap : inner;
        m_message->setGeometry(0, 0, messageWidth, kActionHeight);
        if (chip)
            m_chip->setGeometry(messageWidth + kGap, 0, kChipWidth, kActionHeight);
    }
}

} // namespace orvat
