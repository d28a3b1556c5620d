/*
 * Draws the card that replaces a missing profile and turns its single button into one of two
 * requests. setError stores whether the failure is an authorization one, and that flag picks the
 * explanation, the button label and the signal sent on a click. The card does no reloading or
 * signing in itself; its owner connects to the signals. Labels stay empty until the first
 * setError, so call it before showing the card.
 */
#include "mine_error_card.h"

#include "app/components/common/detail/orvat_status_glyphs.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int kIcon = 40;

class ErrorIcon : public QWidget
{
public:
    ErrorIcon() { setFixedSize(kIcon, kIcon); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::withOpacity(OrvatColors::error, 0.1));
        painter.drawEllipse(QRectF(rect()));
        // The inset of 10 on each side leaves the glyph a 20 by 20 square in the middle of the 40
        // pixel circle.
        paintOrvatStatusGlyph(painter, OrvatStatusGlyph::Exclamation,
                              QRectF(rect()).adjusted(10, 10, -10, -10), OrvatColors::error, 2.2);
    }
};

// Returns a label without a parent; the column layout in the constructor adopts it. The colour
// goes in through the palette's WindowText role, so no style sheet is involved.
QLabel *centred(const OrvatTextStyle &style)
{
    auto *label = new OrvatLabel;
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

} // namespace

MineErrorCard::MineErrorCard(QWidget *parent)
    : QWidget(parent)
    , m_title(centred(OrvatTextStyle{16, 700, OrvatColors::text}))
    , m_text(centred(OrvatTextStyles::bodySmall))
    , m_action(new QPushButton)
{
    setObjectName(QStringLiteral("mine-error-card"));
    m_title->setObjectName(QStringLiteral("mine-error-title"));
    m_action->setObjectName(QStringLiteral("mine-error-action"));
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->setMinimumHeight(38);
    m_action->setFont(orvatFont(14, 600));
    // The radius is half the minimum height of 38, which gives fully round ends. Change both
    // together.
    m_action->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1;"
                                           " border: none; border-radius: 19px; padding: 0 20px; }")
                                .arg(OrvatColors::brand.name()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(8);
    column->addWidget(new ErrorIcon, 0, Qt::AlignHCenter);
    column->addWidget(m_title);
    column->addWidget(m_text);
    column->addSpacing(4);
    column->addWidget(m_action, 0, Qt::AlignHCenter);
    // The flag is read at click time, so this one connection stays right however often setError
    // changes the reason.
    connect(m_action, &QPushButton::clicked, this, [this] {
        if (m_unauthorized)
            emit signInRequested();
        else
            emit reloadRequested();
    });
}

void MineErrorCard::setError(const QString &title, bool unauthorized)
{
    m_unauthorized = unauthorized;
    m_title->setText(title);
    m_text->setText(unauthorized ? QStringLiteral("请重新登录后查看个人资料")
                                 : QStringLiteral("稍后重试，页面其他功能仍可使用"));
    m_action->setText(unauthorized ? QStringLiteral("重新登录") : QStringLiteral("重新加载"));
}

void MineErrorCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide is centred on its path, so the half pixel inset keeps the whole outline inside:
    // at width 200 the path runs from 0.5 to 199.5 and the stroke covers 0 to 200.
    painter.setPen(QPen(OrvatColors::outline, 1));
    painter.setBrush(OrvatColors::surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace orvat
