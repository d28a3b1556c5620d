/*
 * Draws the two profile headers, one for a member and one for a creator, along with the QR button
 * and the Sorv_ID line they share. Each header builds its widgets once in its constructor, and
 * setProfile then fills them from a profile, hiding what has no usable number. Clicks on the
 * shared buttons leave the header as the signals of MineHeaderSignals, so the header itself
 * neither copies nor navigates.
 */
#include "mine_profile_header.h"

#include "app/components/appearance/membership_decorations.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/accessible_button.h"
#include "app/utils/wan_count.h"
#include "mine_avatar.h"
#include "sorv_id_actions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

// Used for the avatar's size in both headers and again in elideNickname, where it is subtracted
// from the nickname's room.
constexpr int kAvatar = 64;
const OrvatTextStyle kNickname{20, 700, OrvatColors::text};
const OrvatTextStyle kSorvId{13, 400, OrvatColors::secondaryText};

// The color goes in through the palette's WindowText role, which is what a label draws its text
// with. The parent owns the returned label.
QLabel *styled(const OrvatTextStyle &style, QWidget *parent)
{
    auto *label = new OrvatLabel(parent);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

// A missing text and one of blanks only both come back empty, so callers need a single isEmpty
// check before they fall back.
QString trimmedOr(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

} // namespace

MineQrButton::MineQrButton(QWidget *parent)
    : FocusRingButton(parent)
{
    installAccessibleButtons();
    setObjectName(QStringLiteral("mine-qr-button"));
    setToolTip(QStringLiteral("我的二维码"));
    setAccessibleName(QStringLiteral("我的二维码"));
    setCursor(Qt::PointingHandCursor);
    // Fixes the button at its 36 by 36 hint. elideNickname subtracts the same 36 as a literal, so
    // the two have to change together.
    setFixedSize(sizeHint());
}

void MineQrButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring is inset by 1 so that its 1.5 wide pen, which reaches 0.75 to either side of the
    // line, stays inside the widget.
    if (focusRingShown()) {
        painter.setPen(QPen(OrvatColors::brand, 1.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
    // Three finder squares and a few modules: a QR code at a glance.
    const QColor ink = OrvatColors::text;
    const qreal s = 20;
    // Centers a 20 pixel box: in a button 36 wide it runs from 8 to 28.
    const QRectF box((width() - s) / 2, (height() - s) / 2, s, s);
    painter.setPen(QPen(ink, 1.6));
    painter.setBrush(Qt::NoBrush);
    const qreal f = 7;
    // The squares sit in three corners and the bottom right stays free for the modules. With the
    // box at 8 to 28 they start at (8, 8), (21, 8) and (8, 21).
    for (const QPointF corner : {box.topLeft(), QPointF(box.right() - f, box.top()),
                                 QPointF(box.left(), box.bottom() - f)})
        painter.drawRoundedRect(QRectF(corner, QSizeF(f, f)), 1.5, 1.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    // Offsets are from the box's top left. The farthest module ends at 17 + 2.5 = 19.5, just
    // inside the 20 pixel box.
    for (const QPointF dot : {QPointF(13, 13), QPointF(17, 13), QPointF(13, 17), QPointF(17, 17)})
        painter.drawRect(QRectF(box.topLeft() + dot, QSizeF(2.5, 2.5)));
}

MineSorvIdLine::MineSorvIdLine(QWidget *parent)
    : FocusRingButton(parent)
{
    installAccessibleButtons();
    setObjectName(QStringLiteral("mine-sorv-id"));
    setCursor(Qt::PointingHandCursor);
    setFont(kSorvId.font());
    setToolTip(QStringLiteral("复制 Sorv_ID"));
}

// The button's text holds the whole line, but paintEvent draws from m_sorvId, because label and
// number need different weights. The size hint depends on the number too, so the layout is told to
// ask again.
void MineSorvIdLine::setSorvId(const QString &sorvId)
{
    m_sorvId = sorvId;
    setText(QStringLiteral("Sorv_ID: ") + sorvId);
    updateGeometry();
    update();
}

// Measures the line in the two parts paintEvent draws: the label in bold, then a space and the
// number in the normal weight. The 4 extra pixels are the 2 pixel insets that paintEvent leaves on
// either side, so at this width the number needs no eliding.
QSize MineSorvIdLine::sizeHint() const
{
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    const int width = QFontMetrics(bold).horizontalAdvance(QStringLiteral("Sorv_ID:")) +
                      fontMetrics().horizontalAdvance(QLatin1Char(' ') + m_sorvId) + 4;
    return {width, fontMetrics().height() + 4};
}

// A minimum width of 0 lets a narrow layout squeeze the line, and paintEvent then shortens the
// number. The height is kept.
QSize MineSorvIdLine::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void MineSorvIdLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    const QRect area = rect().adjusted(2, 0, -2, 0);
    painter.setFont(bold);
    painter.setPen(OrvatColors::text);
    const QString label = QStringLiteral("Sorv_ID:");
    painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, label);
    // Measured with the bold font, since the label was drawn in it; the normal metrics would place
    // the number at the wrong spot.
    const int offset = QFontMetrics(bold).horizontalAdvance(label);
    painter.setFont(font());
    painter.setPen(kSorvId.color);
    const QRect rest = area.adjusted(offset, 0, 0, 0);
    // Only the number is elided. The label is drawn in full, and m_sorvId stays whole for copying.
    painter.drawText(
        rest, Qt::AlignVCenter | Qt::AlignLeft,
        fontMetrics().elidedText(QLatin1Char(' ') + m_sorvId, Qt::ElideRight, rest.width()));
    if (focusRingShown()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(OrvatColors::brand, 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
}

MineProfileHeader::MineProfileHeader(QWidget *parent)
    : MineHeaderSignals(parent)
    , m_avatar(new MineAvatar(kAvatar, this))
    , m_nickname(styled(kNickname, this))
    , m_sorvId(new MineSorvIdLine(this))
    , m_qr(new MineQrButton(this))
    , m_bio(styled(OrvatTextStyles::bodySmall, this))
{
    setObjectName(QStringLiteral("mine-profile-header"));
    // The decoration wraps the avatar and is what goes into the layout below, so m_avatar is not
    // added to it directly.
    m_decoration = new MembershipAvatarDecoration(0, kAvatar, m_avatar, nullptr, this);
    m_badge = new MembershipProfileBadge(0, this);
    m_nickname->setObjectName(QStringLiteral("mine-nickname"));
    m_bio->setObjectName(QStringLiteral("mine-bio"));
    m_bio->setWordWrap(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(m_decoration, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    // Equal stretches above and below center the nickname and number against the avatar's height.
    names->addStretch(1);
    names->addWidget(m_nickname);
    names->addWidget(m_sorvId, 0, Qt::AlignLeft);
    names->addStretch(1);
    top->addLayout(names, 1);
    top->addWidget(m_qr, 0, Qt::AlignVCenter);
    column->addLayout(top);
    column->addWidget(m_badge, 0, Qt::AlignLeft);
    column->addWidget(m_bio);

    // The number is read at the time of the click, so the signal carries the one from the latest
    // setProfile.
    connect(m_sorvId, &QAbstractButton::clicked, this,
            [this] { emit copySorvIdRequested(m_sorvId->sorvId()); });
    connect(m_qr, &QAbstractButton::clicked, this, &MineHeaderSignals::qrRequested);
}

void MineProfileHeader::setProfile(const MineProfile &profile)
{
    m_decoration->setUserId(profile.id);
    m_badge->setUserId(profile.id);
    // The full nickname is kept apart from the label, whose text may be shortened. The accessible
    // name and the tooltip also get the full one.
    m_fullNickname = profile.nickname;
    m_nickname->setAccessibleName(profile.nickname);
    m_nickname->setToolTip(profile.nickname);
    elideNickname();
    m_avatar->set(trimmedOr(profile.avatarUrl), profile.nickname);
    m_sorvId->setSorvId(profile.sorvId);
    m_sorvId->setVisible(!profile.sorvId.isEmpty());
    m_qr->setVisible(sorvQrAvailable(profile.sorvId));
    const QString bio = trimmedOr(profile.bio);
    // A bio of blanks only counts as empty and shows the invitation to write one.
    m_bio->setText(bio.isEmpty() ? QStringLiteral("去编辑个人资料，介绍一下你自己吧") : bio);
}

void MineProfileHeader::resizeEvent(QResizeEvent *event)
{
    MineHeaderSignals::resizeEvent(event);
    // Elides again from m_fullNickname and not from the shown text, so a header that grows wider
    // gets the cut characters back.
    elideNickname();
}

void MineProfileHeader::elideNickname()
{
    // Subtracts the avatar, the 14 pixel gap, the QR button if visible and 8 spare pixels. A
    // header 360 wide with the button gives 360 - 64 - 14 - 36 - 8 = 238, and without it 274. The
    // result never falls below 40.
    const int room = qMax(40, width() - kAvatar - 14 - (m_qr->isVisible() ? 36 : 0) - 8);
    m_nickname->setText(m_nickname->fontMetrics().elidedText(m_fullNickname, Qt::ElideRight, room));
}

// Trimming and lowering come first, so " LV12 " becomes "lv12", loses its "lv" and reads "Lv.12".
// A bare "5" has nothing to remove and reads "Lv.5".
QString mineCreatorLevelLabel(const std::optional<QString> &level)
{
    QString lower = level ? level->trimmed().toLower() : QString();
    // Covers a missing level as well as a blank one.
    if (lower.isEmpty())
        lower = QStringLiteral("lv1");
    const qsizetype at = lower.indexOf(QStringLiteral("lv"));
    // Removes the first "lv" wherever it stands, not only at the start.
    if (at >= 0)
        lower.remove(at, 2);
    return QStringLiteral("Lv.") + lower;
}

MineCreatorHeader::MineCreatorHeader(QWidget *parent)
    : MineHeaderSignals(parent)
    , m_avatar(new MineAvatar(kAvatar, this))
    , m_nickname(styled(kNickname, this))
    , m_level(styled(OrvatTextStyle{13, 600, OrvatColors::brand}, this))
    , m_sorvId(new MineSorvIdLine(this))
    , m_qr(new MineQrButton(this))
    , m_homepage(new QPushButton(QStringLiteral("进入创作者主页"), this))
    , m_line(styled(OrvatTextStyles::bodySmall, this))
{
    setObjectName(QStringLiteral("mine-creator-header"));
    m_decoration = new MembershipAvatarDecoration(0, kAvatar, m_avatar, nullptr, this);
    m_badge = new MembershipProfileBadge(0, this);
    m_nickname->setObjectName(QStringLiteral("mine-nickname"));
    m_level->setObjectName(QStringLiteral("mine-creator-level"));
    m_line->setObjectName(QStringLiteral("mine-creator-line"));
    m_line->setWordWrap(true);
    m_homepage->setObjectName(QStringLiteral("mine-creator-homepage-entry"));
    m_homepage->setCursor(Qt::PointingHandCursor);
    m_homepage->setFont(orvatFont(13, 600));
    m_homepage->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 14px;"
                       " padding: 5px 12px; }")
            .arg(OrvatColors::brand.name(), OrvatColors::brandTint.name()));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(m_decoration, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    // An explicit minimum replaces the label's own in the layout, so a long nickname can be
    // squeezed to 40 pixels and does not force the header wider. Unlike the member's header, this
    // one sets the nickname without eliding it.
    m_nickname->setMinimumWidth(40);
    names->addWidget(m_nickname);
    names->addWidget(m_level);
    names->addWidget(m_sorvId, 0, Qt::AlignLeft);
    top->addLayout(names, 1);
    top->addWidget(m_qr, 0, Qt::AlignTop);
    column->addLayout(top);
    auto *actions = new QHBoxLayout;
    actions->addWidget(m_homepage);
    actions->addStretch(1);
    column->addLayout(actions);
    column->addWidget(m_badge, 0, Qt::AlignLeft);
    column->addWidget(m_line);

    auto *stats = new QHBoxLayout;
    stats->setSpacing(0);
    const char *labels[] = {"作品", "粉丝", "获赞"};
    for (int i = 0; i < 3; ++i) {
        // Dividers go before the second and third cells only. They have no stretch, while each
        // cell has 1, so the cells share the remaining width evenly.
        if (i > 0) {
            auto *divider = new QWidget(this);
            divider->setFixedSize(1, 28);
            divider->setAutoFillBackground(true);
            QPalette p = divider->palette();
            p.setColor(QPalette::Window, OrvatColors::outline);
            divider->setPalette(p);
            stats->addWidget(divider, 0, Qt::AlignVCenter);
        }
        auto *cell = new QVBoxLayout;
        cell->setSpacing(2);
        auto *count = styled(OrvatTextStyle{18, 700, OrvatColors::text}, this);
        count->setAlignment(Qt::AlignHCenter);
        count->setObjectName(QStringLiteral("mine-creator-stat"));
        auto *label = styled(OrvatTextStyles::bodySmall, this);
        label->setText(QString::fromUtf8(labels[i]));
        label->setAlignment(Qt::AlignHCenter);
        cell->addWidget(count);
        cell->addWidget(label);
        stats->addLayout(cell, 1);
        // The order of m_stats is that of the labels: works, fans, likes. setProfile fills it by
        // index.
        m_stats.append(count);
    }
    column->addLayout(stats);

    connect(m_sorvId, &QAbstractButton::clicked, this,
            [this] { emit copySorvIdRequested(m_sorvId->sorvId()); });
    connect(m_qr, &QAbstractButton::clicked, this, &MineHeaderSignals::qrRequested);
    connect(m_homepage, &QPushButton::clicked, this, &MineCreatorHeader::homepageRequested);
}

void MineCreatorHeader::setProfile(const MineProfile &profile)
{
    m_decoration->setUserId(profile.id);
    m_badge->setUserId(profile.id);
    m_nickname->setText(profile.nickname);
    m_nickname->setToolTip(profile.nickname);
    m_avatar->set(trimmedOr(profile.avatarUrl), profile.nickname);
    m_level->setText(QStringLiteral("UP主等级: ") + mineCreatorLevelLabel(profile.creatorLevel));
    m_sorvId->setSorvId(profile.sorvId);
    m_sorvId->setVisible(!profile.sorvId.isEmpty());
    m_qr->setVisible(sorvQrAvailable(profile.sorvId));
    // The line falls back in steps: the bio, then the creator's intro, then a fixed text. A step
    // counts as empty when only blanks are left in it.
    QString line = trimmedOr(profile.bio);
    if (line.isEmpty())
        line = trimmedOr(profile.creatorIntro);
    if (line.isEmpty())
        line = QStringLiteral("分享你的创作与生活");
    m_line->setText(line);
    // Must keep the order and number of the labels in the constructor, or a count lands over the
    // wrong caption.
    const qint64 counts[] = {profile.creatorPostCount, profile.creatorFollowerCount,
                             profile.creatorLikeCount};
    for (int i = 0; i < 3; ++i)
        m_stats[i]->setText(wanCount(counts[i]));
}

// Reads the labels back, so the texts are in wanCount's form and not the raw numbers.
QStringList MineCreatorHeader::statTexts() const
{
    QStringList texts;
    for (QLabel *label : m_stats)
        texts.append(label->text());
    return texts;
}

} // namespace orvat
