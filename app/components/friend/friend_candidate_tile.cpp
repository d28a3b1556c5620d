/*
 * Builds one row for a found user, with a card of avatar and texts beside a relationship button,
 * and keeps it in step with the list's actions and the shown names. Everything variable is written
 * by refresh(), which runs at the end of construction, at each show, when the names change and
 * when the actions report this user's id. Clicks go the other way, as tasks spawned on the actions
 * object. placeContact() arranges the contact's name and number after a refresh or a resize.
 */
#include "friend_candidate_tile.h"

#include "app/components/common/buttons/focus_ring_button.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/viewmodels/friend/friend_candidate_actions.h"
#include "framework/async/spawn.h"
#include "friend_avatar.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

// Below this width, with large text, the masked number gets a line of its own.
constexpr int kNarrowTile = 360;
// Compared with 12 times the text scale: a scale of 1.5 gives 18 and is not yet large, 1.6 gives
// 19.2 and is.
constexpr int kLargeSmallText = 18;

// The avatar and the names of an address-book match as one button: a click,
// Enter or Space, or the accessible press opens the profile.
class CandidateCard : public FocusRingButton
{
public:
    explicit CandidateCard(QWidget *parent)
        : FocusRingButton(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Draws the focus ring and nothing else, so the card has no button look; the avatar and labels
    // on it are child widgets.
    void paintEvent(QPaintEvent *) override
    {
        if (!focusRingShown())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(OrvatColors::brand, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
};

} // namespace

// An empty contact marks the tile as no address-book match, and its second line comes from
// subtitleText().
FriendCandidateTile::FriendCandidateTile(FriendCandidate candidate, FriendCandidateActions *actions,
                                         QString subtitle, QWidget *parent)
    : FriendCandidateTile(std::move(candidate), actions, std::move(subtitle), std::nullopt, parent)
{}

// The subtitle stays empty because the contact's text takes that line.
FriendCandidateTile::FriendCandidateTile(FriendCandidate candidate, FriendCandidateActions *actions,
                                         FriendCandidateContact contact, QWidget *parent)
    : FriendCandidateTile(std::move(candidate), actions, QString(), std::move(contact), parent)
{}

// Both public constructors end here. The card is a button only when the actions belong to a
// contact list; with null actions it is a plain widget. It is created before the avatar and the
// labels, which take it as their parent.
FriendCandidateTile::FriendCandidateTile(FriendCandidate candidate, FriendCandidateActions *actions,
                                         QString subtitle,
                                         std::optional<FriendCandidateContact> contact,
                                         QWidget *parent)
    : QWidget(parent)
    , m_candidate(std::move(candidate))
    , m_actions(actions)
    , m_subtitle(std::move(subtitle))
    , m_contact(std::move(contact))
    , m_card(actions && actions->isContactList() ? new CandidateCard(this) : new QWidget(this))
    , m_avatar(new FriendAvatar(44, m_card))
    , m_name(orvatTextLabel(QString(), OrvatTextStyles::bodyLarge.withWeight(700), m_card))
    , m_line(orvatTextLabel(QString(), OrvatTextStyles::bodySmall, m_card))
    , m_button(new QPushButton(this))
{
    setObjectName(QStringLiteral("add_friend_") + QString::number(m_candidate.id));
    m_card->setObjectName(QStringLiteral("friend_candidate_card"));
    m_name->setObjectName(QStringLiteral("friend_candidate_name"));
    m_line->setObjectName(QStringLiteral("friend_candidate_subtitle"));
    m_button->setObjectName(QStringLiteral("friend_candidate_button"));
    OrvatTheme::applyButtonVariant(m_button, OrvatButtonVariant::Filled);
    m_button->setMinimumWidth(76);
    m_button->setCursor(Qt::PointingHandCursor);

    auto *cardLayout = new QHBoxLayout(m_card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(12);
    cardLayout->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_name);
    // A QBoxLayout rather than a QHBoxLayout, since placeContact() changes its direction.
    m_contactRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_contactRow->setSpacing(8);
    m_contactRow->addWidget(m_line, 1);
    m_masked = orvatTextLabel(QString(), OrvatTextStyles::bodySmall, m_card);
    m_masked->setObjectName(QStringLiteral("friend_candidate_masked_phone"));
    m_contactRow->addWidget(m_masked);
    texts->addLayout(m_contactRow);
    cardLayout->addLayout(texts, 1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    layout->addWidget(m_card, 1);
    layout->addWidget(m_button, 0, Qt::AlignVCenter);

    // The guarded pointer is tested at the click because the actions object may be gone by then.
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_actions)
            spawn(m_actions->activate(m_candidate), QStringLiteral("friend.candidate_action"));
    });
    // The cast fails for the plain card, which therefore gets no click handler.
    if (auto *card = qobject_cast<QAbstractButton *>(m_card)) {
        connect(card, &QAbstractButton::clicked, this, [this] {
            if (m_actions)
                spawn(m_actions->openProfile(m_candidate),
                      QStringLiteral("friend.candidate_profile"));
        });
    }
    if (m_actions) {
        // The signal carries a user id, so a tile ignores changes that concern other users.
        connect(m_actions.data(), &FriendCandidateActions::changed, this, [this](qint64 id) {
            if (id == m_candidate.id)
                refresh();
        });
    }
    // Comes last because it writes to the labels, the row and the button made above.
    refresh();
}

QAbstractButton *FriendCandidateTile::card() const
{
    return qobject_cast<QAbstractButton *>(m_card);
}

// The nickname and the user id go through the name lookup for this widget. A result that is blank
// after trimming gives the fixed fallback.
QString FriendCandidateTile::shownName() const
{
    const QString name = userName(this, m_candidate.nickname,
                                  UserNameQuery{.userId = QString::number(m_candidate.id)})
                             .trimmed();
    return name.isEmpty() ? QStringLiteral("Sorv 用户") : name;
}

// Trimming only decides whether a text is blank; the text itself is returned with its spaces.
QString FriendCandidateTile::subtitleText() const
{
    if (!m_subtitle.trimmed().isEmpty())
        return m_subtitle;
    if (!m_candidate.recommendationLabel.trimmed().isEmpty())
        return m_candidate.recommendationLabel;
    return QStringLiteral("Sorv号 ") + m_candidate.platformId();
}

QString FriendCandidateTile::contactText() const
{
    return m_contact ? QStringLiteral("通讯录：") + m_contact->name : QString();
}

QString FriendCandidateTile::maskedPhoneText() const
{
    return m_contact ? m_contact->maskedPhone : QString();
}

bool FriendCandidateTile::contactOnTwoLines() const
{
    return m_contactRow && m_contactRow->direction() == QBoxLayout::TopToBottom;
}

void FriendCandidateTile::showEvent(QShowEvent *event)
{
    // The resolver of shown names is the one of the window the tile is in.
    if (!m_namesFollowed) {
        // Connected once, as a connection per show would multiply the refreshes. If no name data
        // is found, the flag stays false and the next show tries again.
        if (UserDisplayNameData *names = userDisplayNameData(this)) {
            connect(names, &UserDisplayNameData::changed, this, &FriendCandidateTile::refresh);
            m_namesFollowed = true;
        }
    }
    // Runs at every show, since the name lookup depends on where the tile now sits.
    refresh();
    QWidget::showEvent(event);
}

void FriendCandidateTile::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeContact();
}

// Both conditions must hold: at a text scale of 1.6 a tile 340 wide stacks the two texts, while
// one 360 wide keeps them side by side. A width of 0 counts as not yet laid out. Without a contact
// the row is left as built.
void FriendCandidateTile::placeContact()
{
    if (!m_contact)
        return;
    // Large text on a narrow tile: "通讯录：" and the name, the number below.
    const QFontInfo info(font());
    const qreal textScale = qreal(info.pixelSize()) / OrvatTextStyles::bodyMedium.pixelSize;
    const bool twoLines = 12 * textScale > kLargeSmallText && width() > 0 && width() < kNarrowTile;
    m_contactRow->setDirection(twoLines ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Stacked and without a name, the first line would hold nothing but the "通讯录：" prefix, so it
    // is hidden; side by side it comes back.
    if (twoLines && m_contact->name.isEmpty())
        m_line->hide();
    else
        m_line->show();
}

void FriendCandidateTile::refresh()
{
    const QString name = shownName();
    m_avatar->set(m_candidate.avatarUrl, name);
    m_name->setText(name);
    // Room for two lines and 2 pixels more: a line spacing of 20 allows 42.
    m_name->setMaximumHeight(m_name->fontMetrics().lineSpacing() * 2 + 2);
    m_line->setText(m_contact ? contactText() : subtitleText());
    m_line->setMaximumHeight(m_line->fontMetrics().lineSpacing() * 2 + 2);
    m_masked->setText(maskedPhoneText());
    m_masked->setVisible(m_contact.has_value());
    placeContact();
    // Without actions the button takes the label and enabled state of a default
    // FriendCandidateButton.
    const FriendCandidateButton button =
        m_actions ? m_actions->buttonFor(m_candidate) : FriendCandidateButton{};
    m_button->setText(button.label);
    m_button->setEnabled(button.enabled);
    m_button->setAccessibleName(button.label);
    setAccessibleName(name);
    // The card speaks for the labels on it: the user's name, then the contact line with the masked
    // number, or the subtitle.
    if (QAbstractButton *open = card()) {
        open->setAccessibleName(name);
        open->setAccessibleDescription(
            m_contact ? contactText() + QLatin1Char(' ') + maskedPhoneText() : m_line->text());
    }
}

} // namespace orvat
