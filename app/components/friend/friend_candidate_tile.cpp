#include "friend_candidate_tile.h"

#include "app/components/common/text/orvat_text_label.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/viewmodels/friend/friend_candidate_actions.h"
#include "framework/async/spawn.h"
#include "friend_avatar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

FriendCandidateTile::FriendCandidateTile(FriendCandidate candidate, FriendCandidateActions *actions,
                                         QString subtitle, QWidget *parent)
    : QWidget(parent)
    , m_candidate(std::move(candidate))
    , m_actions(actions)
    , m_subtitle(std::move(subtitle))
    , m_avatar(new FriendAvatar(44, this))
    , m_name(orvatTextLabel(QString(), OrvatTextStyles::bodyLarge.withWeight(700), this))
    , m_line(orvatTextLabel(QString(), OrvatTextStyles::bodySmall, this))
    , m_button(new QPushButton(this))
{
    setObjectName(QStringLiteral("add_friend_") + QString::number(m_candidate.id));
    m_name->setObjectName(QStringLiteral("friend_candidate_name"));
    m_line->setObjectName(QStringLiteral("friend_candidate_subtitle"));
    m_button->setObjectName(QStringLiteral("friend_candidate_button"));
    OrvatTheme::applyButtonVariant(m_button, OrvatButtonVariant::Filled);
    m_button->setMinimumWidth(76);
    m_button->setCursor(Qt::PointingHandCursor);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    layout->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_name);
    texts->addWidget(m_line);
    layout->addLayout(texts, 1);
    layout->addWidget(m_button, 0, Qt::AlignVCenter);

    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_actions)
            spawn(m_actions->activate(m_candidate), QStringLiteral("friend.candidate_action"));
    });
    if (m_actions) {
        connect(m_actions.data(), &FriendCandidateActions::changed, this, [this](qint64 id) {
            if (id == m_candidate.id)
                refresh();
        });
    }
    refresh();
}

QString FriendCandidateTile::shownName() const
{
    const QString name = userName(this, m_candidate.nickname,
                                  UserNameQuery{.userId = QString::number(m_candidate.id)})
                             .trimmed();
    return name.isEmpty() ? QStringLiteral("Sorv 用户") : name;
}

QString FriendCandidateTile::subtitleText() const
{
    if (!m_subtitle.trimmed().isEmpty())
        return m_subtitle;
    if (!m_candidate.recommendationLabel.trimmed().isEmpty())
        return m_candidate.recommendationLabel;
    return QStringLiteral("Sorv号 ") + m_candidate.platformId();
}

void FriendCandidateTile::showEvent(QShowEvent *event)
{
    // The resolver of shown names is the one of the window the tile is in.
    if (!m_namesFollowed) {
        if (UserDisplayNameData *names = userDisplayNameData(this)) {
            connect(names, &UserDisplayNameData::changed, this, &FriendCandidateTile::refresh);
            m_namesFollowed = true;
        }
    }
    refresh();
    QWidget::showEvent(event);
}

void FriendCandidateTile::refresh()
{
    const QString name = shownName();
    m_avatar->set(m_candidate.avatarUrl, name);
    m_name->setText(name);
    m_name->setMaximumHeight(m_name->fontMetrics().lineSpacing() * 2 + 2);
    m_line->setText(subtitleText());
    m_line->setMaximumHeight(m_line->fontMetrics().lineSpacing() * 2 + 2);
    const FriendCandidateButton button =
        m_actions ? m_actions->buttonFor(m_candidate) : FriendCandidateButton{};
    m_button->setText(button.label);
    m_button->setEnabled(button.enabled);
    m_button->setAccessibleName(button.label);
    setAccessibleName(name);
}

} // namespace orvat
