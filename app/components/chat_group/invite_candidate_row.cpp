/*
 * Two entries for a list of people to invite: a person row with a check box, and a tile that
 * stands for a whole group. Both only report clicks through signals; opening a group, or deciding
 * whether a tick changes, is left to whoever listens. A request from the row therefore has no
 * visible effect until its owner answers with setChecked. Both keep their name in a label that
 * cuts it to the current width while remembering the full string, which the getters return.
 */
#include "invite_candidate_row.h"

#include "app/components/common/text/orvat_label.h"
#include "app/components/friend/friend_avatar.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvat {

namespace {

QLabel *textLabel(const OrvatTextStyle &style, QWidget *parent)
{
    auto *label = new OrvatLabel(parent);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    // With Ignored, the text's own width does not count in the layout, so a long string cannot
    // force the row wider.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// One line, with an ellipsis when it does not fit.
class ElidedLabel : public OrvatLabel
{
public:
    using OrvatLabel::OrvatLabel;
    // The full text is stored apart because QLabel's text() holds only the cut form after elide().
    // Assistive technology gets the uncut name.
    void setFullText(const QString &text)
    {
        m_full = text;
        setAccessibleName(text);
        elide();
    }
    QString fullText() const { return m_full; }

protected:
    // Cuts again from m_full on every resize, so characters lost in a narrow window come back when
    // it widens.
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide() { setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width())); }
    QString m_full;
};

// Both classes below keep this label as a plain QLabel pointer and cast it back to ElidedLabel. A
// name label made any other way would make those static_casts invalid.
ElidedLabel *elidedLabel(const OrvatTextStyle &style, QWidget *parent)
{
    auto *label = new ElidedLabel(parent);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

InviteCandidateRow::InviteCandidateRow(qint64 userId, QWidget *parent)
    : QWidget(parent)
    , m_userId(userId)
    , m_avatar(new FriendAvatar(40, this))
    , m_name(elidedLabel(OrvatTextStyles::bodyLarge, this))
    , m_note(textLabel(OrvatTextStyles::bodySmall, this))
    , m_check(new QCheckBox(this))
{
    setCursor(Qt::PointingHandCursor);
    m_check->setObjectName(QStringLiteral("invite_candidate_check"));
    m_note->setObjectName(QStringLiteral("invite_candidate_note"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(12);
    layout->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_name);
    texts->addWidget(m_note);
    layout->addLayout(texts, 1);
    layout->addWidget(m_check, 0, Qt::AlignVCenter);
    // The owner decides: undo the box's own flip and ask.
    connect(m_check, &QCheckBox::clicked, this, [this](bool checked) {
        // Qt has already flipped the box when clicked arrives, so the negation restores the old
        // state: clicking an unticked box gives checked = true and sets it back to false.
        // setChecked does not emit clicked, so this does not call itself again.
        m_check->setChecked(!checked);
        emit toggleRequested(m_userId);
    });
}

void InviteCandidateRow::set(const QString &name, const QString &avatarUrl, const QString &note)
{
    static_cast<ElidedLabel *>(m_name)->setFullText(name);
    m_avatar->set(avatarUrl, name);
    m_note->setText(note);
    // Hiding an empty note takes its line out of the layout, leaving the name alone beside the
    // avatar.
    m_note->setVisible(!note.isEmpty());
    m_check->setAccessibleName(name);
    m_check->setAccessibleDescription(note);
}

void InviteCandidateRow::setChecked(bool checked)
{
    m_check->setChecked(checked);
}

bool InviteCandidateRow::isChecked() const
{
    return m_check->isChecked();
}

QString InviteCandidateRow::name() const
{
    return static_cast<ElidedLabel *>(m_name)->fullText();
}

QString InviteCandidateRow::note() const
{
    return m_note->text();
}

// Qt sends the release to the widget that took the press, even when the pointer has left it. The
// rect test lets the user cancel by dragging off the row. A normal click on the box is handled by
// the box, so it yields one request, not two.
void InviteCandidateRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->pos()))
        emit toggleRequested(m_userId);
    QWidget::mouseReleaseEvent(event);
}

void InviteCandidateRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::changeEvent(event);
}

ManagedGroupSourceTile::ManagedGroupSourceTile(const ChatGroupSummary &group, QWidget *parent)
    : QAbstractButton(parent)
    , m_groupId(group.id)
    , m_name(elidedLabel(OrvatTextStyles::bodyLarge.withWeight(600), this))
    , m_count(textLabel(OrvatTextStyles::bodySmall, this))
{
    setObjectName(QStringLiteral("invite_source_group_") + QString::number(group.id));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *avatar = new GroupCompositeAvatar({group.avatarMembers, group.avatarUrl, {}}, 44, this);
    static_cast<ElidedLabel *>(m_name)->setFullText(group.name);
    m_count->setText(QString::number(group.memberCount) + QStringLiteral(" 位 active 成员"));
    auto *chevron =
        textLabel(OrvatTextStyles::titleMedium.withColor(OrvatColors::secondaryText), this);
    chevron->setText(QStringLiteral("›"));
    // Replaces the Ignored policy set by textLabel; the arrow has no stretch, so it needs its own
    // text width to be given room.
    chevron->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    chevron->setAccessibleName(QString());

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(12);
    layout->addWidget(avatar, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_name);
    texts->addWidget(m_count);
    layout->addLayout(texts, 1);
    layout->addWidget(chevron, 0, Qt::AlignVCenter);
    // paintEvent never draws this text; it serves as the button's name for assistive technology,
    // while the labels show the visible words.
    setText(group.name);
    setAccessibleDescription(m_count->text());
    connect(this, &QAbstractButton::clicked, this, [this] { emit opened(m_groupId); });
}

QString ManagedGroupSourceTile::title() const
{
    return static_cast<ElidedLabel *>(m_name)->fullText();
}

QString ManagedGroupSourceTile::subtitle() const
{
    return m_count->text();
}

// The vertical policy is Fixed, so this hint sets the tile's height. It needs the layout installed
// by the constructor.
QSize ManagedGroupSourceTile::sizeHint() const
{
    return layout()->sizeHint();
}

void ManagedGroupSourceTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset keeps the 1-pixel outline inside the widget: at a width of 200 the path
    // runs from 0.5 to 199.5 and its stroke covers 0 to 200.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(card, OrvatColors::surface);
    painter.setPen(QPen(hasFocus() ? OrvatColors::brand : OrvatColors::outline, 1));
    painter.drawPath(card);
}

} // namespace orvat
