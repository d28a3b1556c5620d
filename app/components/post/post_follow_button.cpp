/*
 * Paints a pill-shaped follow button with two independent states, following and busy. The setters
 * store a changed state and call refresh(), which brings the label, the spinner, the enabled flag
 * and the geometry in line with it; paintEvent() then picks its colours from the same fields. A
 * press changes nothing here: the owner reacts to clicked() and calls the setters.
 */
#include "post_follow_button.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/core/widgets/busy_button_accessible.h"

#include <QAccessible>
#include <QPainter>

namespace orvat {

namespace {

const QString kFollow = QStringLiteral("关注");
const QString kFollowing = QStringLiteral("已关注");
constexpr int kMinWidth = 64;
// The theme's padding on each side of the label.
constexpr int kPadding = 16;
constexpr int kSpinnerSide = 14;

constexpr QColor kFollowedFill{0xE8, 0xF2, 0xED};
constexpr QColor kFollowedText{0x1E, 0x5E, 0x44};
constexpr QColor kUnfollowedFill{0x1E, 0x5E, 0x44};
constexpr QColor kUnfollowedText{0xFF, 0xFF, 0xFF};

QFont labelFont()
{
    return orvatFont(14, 600);
}

class FollowButtonAccessible final : public BusyButtonAccessible
{
public:
    explicit FollowButtonAccessible(PostFollowButton *button)
        : BusyButtonAccessible(button)
    {}

    QString text(QAccessible::Text t) const override
    {
        // The label remains set while the spinner covers it, so the name stays the same and the
        // busy state goes into the description.
        if (t == QAccessible::Name)
            return button()->text();
        if (t == QAccessible::Description && busy())
            return QStringLiteral("处理中");
        return BusyButtonAccessible::text(t);
    }

protected:
    bool busy() const override { return static_cast<PostFollowButton *>(widget())->busy(); }
};

} // namespace

PostFollowButton::PostFollowButton(QWidget *parent)
    : QPushButton(kFollow, parent)
    , m_spinner(new OrvatImageSpinner(kUnfollowedText, kSpinnerSide, this))
{
    installButtonAccessible<PostFollowButton, FollowButtonAccessible>();
    setObjectName(QStringLiteral("post_follow_button"));
    OrvatTheme::followButtonSizing(kMinWidth).applyTo(this);
    setFont(labelFont());
    setCursor(Qt::PointingHandCursor);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->hide();
    refresh();
}

void PostFollowButton::setFollowing(bool following)
{
    if (following == m_following)
        return;
    m_following = following;
    refresh();
}

void PostFollowButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    refresh();
    // Comes last, when the button is already disabled and the spinner shown. The early return
    // above keeps a repeated value from being announced again.
    announceBusyChanged(this);
}

QColor PostFollowButton::fillColor() const
{
    return m_following ? kFollowedFill : kUnfollowedFill;
}

QColor PostFollowButton::textColor() const
{
    return m_following ? kFollowedText : kUnfollowedText;
}

QSize PostFollowButton::sizeHint() const
{
    // The label's width busy or not: the spinner only covers it.
    const int label = QFontMetrics(labelFont()).horizontalAdvance(text());
    // A 42 px label gives 42 + 2 * 16 = 74; a short one is raised to the minimum width. The label
    // alone counts, so a change of following may change the width.
    return {std::max(minimumWidth(), label + 2 * kPadding), 32};
}

QSize PostFollowButton::minimumSizeHint() const
{
    return sizeHint();
}

void PostFollowButton::refresh()
{
    const QString label = m_following ? kFollowing : kFollow;
    if (text() != label)
        setText(label);
    // Rebuilt only when the following state has changed since the spinner was made. The
    // replacement needs its mouse attribute and geometry set again, since no resize of the button
    // need follow.
    if (m_spinnerFollowing != m_following) {
        // The spinner is in the text colour, fixed when it is made.
        delete m_spinner;
        m_spinner = new OrvatImageSpinner(textColor(), kSpinnerSide, this);
        m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_spinner->setGeometry(rect());
        m_spinnerFollowing = m_following;
    }
    m_spinner->setVisible(m_busy);
    // A disabled button emits no clicked(), so a second press cannot start another action while
    // one is running.
    setEnabled(!m_busy);
    updateGeometry();
    update();
}

void PostFollowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const qreal radius = box.height() / 2;
    painter.setPen(Qt::NoPen);
    QColor fill = fillColor();
    if (isDown())
        fill = fill.darker(108);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    if (hasFocus() && !m_busy) {
        painter.setPen(QPen(OrvatColors::brand, 2));
        painter.setBrush(Qt::NoBrush);
        // Moved in by 1 px, half the pen's width, so the ring is not clipped at the widget's edge.
        // At 32 px high the fill has radius 16 and the ring, 30 px high, radius 15.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
    // Busy: the label keeps its place, fully transparent, under the spinner.
    if (m_busy)
        return;
    painter.setFont(labelFont());
    painter.setPen(textColor());
    painter.drawText(box, Qt::AlignCenter, text());
}

void PostFollowButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    m_spinner->setGeometry(rect());
}

} // namespace orvat
