/*
 * Lays out a placeholder header from whatever cached user is at hand, or from none at all.
 * Everything is decided in the constructor and there is no setter, so a changed cached user needs
 * a new header. LoadingBar fills the places whose values only the loaded profile can give.
 */
#include "mine_initial_header.h"

#include "app/components/common/text/orvat_label.h"
#include "app/components/mine/mine_avatar.h"
#include "app/components/mine/mine_status_badge.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orvat {

namespace {

// A rounded grey bar standing in for text that is still loading.
class LoadingBar : public QWidget
{
public:
    // The size is fixed so that the layouts cannot stretch the bar. The accessible name gives
    // screen readers the loading state that the grey shape only shows to the eye.
    LoadingBar(const QString &key, int width, int height)
    {
        setObjectName(key);
        setFixedSize(width, height);
        setAccessibleName(QStringLiteral("加载中"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xEE, 0xEE, 0xEA));
        // Half the height as radius rounds the ends fully: 6 for the bars 12 high, 9 for those 18
        // high.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
};

} // namespace

MineInitialHeader::MineInitialHeader(const std::optional<OVUser> &cached, QWidget *parent)
    : QWidget(parent)
    , m_avatar(new MineAvatar(64, this))
    , m_nickname(new OrvatLabel(this))
{
    setObjectName(QStringLiteral("mine-initial-header"));
    // A missing user, a missing nickname and one of only spaces all end as an empty string here,
    // so the one check below covers the three cases.
    QString nickname = cached && cached->nickname() ? cached->nickname()->trimmed() : QString();
    if (nickname.isEmpty())
        nickname = QStringLiteral("ORVAT 用户");
    const QString avatar = cached && cached->avatarUrl() ? *cached->avatarUrl() : QString();
    // The avatar gets the final nickname, after the fallback, so it matches the label even when no
    // picture address is known and the first argument is empty.
    m_avatar->set(avatar, nickname);
    m_nickname->setObjectName(QStringLiteral("mine-nickname"));
    m_nickname->setText(nickname);
    m_nickname->setFont(orvatFont(20, 700));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(m_avatar, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(8);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    nameRow->addWidget(m_nickname, 0);
    // Without an active creator no badge is made and creatorTag() stays null, which callers have
    // to check.
    if (cached && cached->isActiveCreator()) {
        m_creatorTag = new MineStatusBadge(QStringLiteral("已认证UP主"), OrvatColors::brand, this);
        nameRow->addWidget(m_creatorTag, 0, Qt::AlignVCenter);
    }
    // Takes the spare width, so the badge stays right beside the nickname.
    nameRow->addStretch(1);
    names->addLayout(nameRow);
    names->addWidget(new LoadingBar(QStringLiteral("mine-profile-loading"), 140, 12));
    top->addLayout(names, 1);
    column->addLayout(top);
    column->addWidget(new LoadingBar(QStringLiteral("mine-profile-loading"), 220, 12));
    auto *stats = new QHBoxLayout;
    stats->setSpacing(12);
    for (int i = 0; i < 3; ++i)
        stats->addWidget(new LoadingBar(QStringLiteral("mine-stat-loading"), 56, 18));
    stats->addStretch(1);
    column->addLayout(stats);
}

} // namespace orvat
