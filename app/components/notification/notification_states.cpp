/*
 * Builds the two placeholder panels of a notification list, one for no items and one for a failed
 * load. Both constructors create their labels first and then stack them in a column with equal
 * stretches above and below, which keeps the content vertically centred at any height. The title
 * and message getters read the text back from the labels, so no second copy has to be kept in
 * step. The retry callback lives in the button's click connection and is released together with
 * it.
 */
#include "notification_states.h"

#include "app/components/common/detail/orvat_glyphs.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_theme.h"
#include "local_notification_type_icon.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QColor kCircle = QColor::fromRgba(0xFFE8F2ED);
const QColor kPictogram = QColor::fromRgba(0xFF1E5E44);

// The tinted circle the empty state's pictogram sits in.
class PictogramCircle : public QWidget
{
public:
    explicit PictogramCircle(QWidget *parent)
        : QWidget(parent)
    {
        // The fixed size makes rect() a square, so the ellipse drawn in paintEvent() comes out as
        // a circle, 64 by 64 pixels.
        setFixedSize(NotificationEmptyState::circleSide, NotificationEmptyState::circleSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The fill alone makes the shape; an outline would straddle the widget's edge and be
        // clipped there.
        painter.setPen(Qt::NoPen);
        painter.setBrush(kCircle);
        painter.drawEllipse(QRectF(rect()));
    }
};

} // namespace

NotificationEmptyState::NotificationEmptyState(const QString &title, const QString &message,
                                               LocalNotificationIconKind kind, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("notification_empty_state"));
    auto *circle = new PictogramCircle(this);
    auto *circleLayout = new QVBoxLayout(circle);
    circleLayout->setContentsMargins(0, 0, 0, 0);
    // PictogramCircle already paints the tint, so the visual gets a transparent colour next to the
    // pictogram's green.
    LocalNotificationVisual visual{kind, QColor(Qt::transparent), kPictogram, title};
    m_icon = new LocalNotificationTypeIcon(visual, pictogramSide, circle);
    // Centring a side of 30 in a circle of 64 leaves (64 - 30) / 2 = 17 pixels around the
    // pictogram.
    circleLayout->addWidget(m_icon, 0, Qt::AlignCenter);

    m_title = orvatTextLabel(title, OrvatTextStyles::titleMedium, this);
    m_title->setAlignment(Qt::AlignHCenter);
    m_message = orvatTextLabel(message, OrvatTextStyles::bodySmall, this);
    m_message->setAlignment(Qt::AlignHCenter);
    // A hidden label takes no height in the column. The 8-pixel spacing above it stays, since it
    // is a layout item of its own.
    m_message->setVisible(!message.isEmpty());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(circle, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(m_title);
    column->addSpacing(8);
    column->addWidget(m_message);
    column->addStretch(1);
}

QString NotificationEmptyState::title() const
{
    return m_title->text();
}

QString NotificationEmptyState::message() const
{
    return m_message->text();
}

NotificationErrorState::NotificationErrorState(const QString &message, std::function<void()> retry,
                                               QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("notification_error_state"));
    m_message = orvatTextLabel(message, OrvatTextStyles::bodyMedium, this);
    m_message->setAlignment(Qt::AlignHCenter);
    m_retry = new QPushButton(QStringLiteral("重新加载"), this);
    m_retry->setObjectName(QStringLiteral("notification_error_retry"));
    m_retry->setIcon(orvatGlyphIcon(OrvatGlyph::Refresh, OrvatColors::surface));
    m_retry->setIconSize(QSize(18, 18));
    OrvatTheme::applyButtonVariant(m_retry, OrvatButtonVariant::Filled);
    m_retry->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_retry->setMinimumWidth(160);
    // The callback is moved into the lambda, so the connection owns it. It may be empty: the test
    // is needed because calling an empty std::function throws.
    connect(m_retry, &QPushButton::clicked, this, [retry = std::move(retry)] {
        if (retry)
            retry();
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(16);
    column->addStretch(1);
    column->addWidget(m_message);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

QString NotificationErrorState::message() const
{
    return m_message->text();
}

} // namespace orvat
