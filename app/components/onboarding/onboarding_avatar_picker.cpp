/*
 * Shows a round avatar above a text button and emits pickRequested() when either is clicked while
 * not busy. setAvatar() and setBusy() store their state and call refresh(), which sets up the
 * network image, the spinner and the label; Circle then paints from its owner's members. While
 * busy only a tinted disc and the spinner show; otherwise decoded bytes come first, then the image
 * from the address, then the placeholder figure.
 */
#include "onboarding_avatar_picker.h"

#include "app/components/common/image/orvat_network_image.h"
#include "app/components/startup/gate_progress_indicator.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

void paintPlaceholderFigure(QPainter &painter, const QRectF &box)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::brandTint);
    painter.drawEllipse(box);
    painter.setBrush(OrvatColors::accentGreen);
    // The figure is laid out on a grid of 96 units. In a 96-pixel box the upper circle has its
    // centre at (48, 38) and a radius of 15; in a 192-pixel box all of this doubles.
    const qreal unit = box.width() / 96.0;
    const QPointF centre = box.center();
    painter.drawEllipse(QPointF(centre.x(), centre.y() - 10 * unit), 15 * unit, 15 * unit);
    QPainterPath shoulders;
    const QRectF body(centre.x() - 27 * unit, centre.y() + 10 * unit, 54 * unit, 44 * unit);
    shoulders.addEllipse(body);
    QPainterPath clip;
    // On that grid the lower ellipse runs from y 58 to 102, past the bottom of the box.
    // Intersecting it with the disc inset by 2 ends it on a curve just inside the edge.
    clip.addEllipse(box.adjusted(2 * unit, 2 * unit, -2 * unit, -2 * unit));
    painter.drawPath(shoulders.intersected(clip));
}

} // namespace

// The round image itself; a click or Space/Enter asks for a new image.
class OnboardingAvatarPicker::Circle : public QWidget
{
public:
    explicit Circle(OnboardingAvatarPicker *owner)
        : QWidget(owner)
        , m_owner(owner)
    {
        setFixedSize(diameter, diameter);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box(rect());
        if (m_owner->m_busy) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(OrvatColors::brandTint);
            painter.drawEllipse(box);
            return;
        }
        if (!m_owner->m_decoded.isNull()) {
            QPainterPath circle;
            circle.addEllipse(box);
            painter.setClipPath(circle);
            const QImage &image = m_owner->m_decoded;
            // Expanding fills the circle without distortion: in a 96 by 96 box, a 200 by 100 image
            // becomes 192 by 96. Centred, it overhangs by 48 on the left and right, which the clip
            // path cuts off.
            const QSizeF fitted =
                QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(
                QRectF(box.center() - QPointF(fitted.width(), fitted.height()) / 2, fitted), image);
            return;
        }
        // The network image is a child lying over the whole circle, so nothing is painted beneath
        // it while it shows.
        if (m_owner->m_network->isVisible())
            return;
        paintPlaceholderFigure(painter, box);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must fall inside the widget, so dragging off before letting go cancels the
        // click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            !m_owner->m_busy)
            emit m_owner->pickRequested();
    }

private:
    OnboardingAvatarPicker *m_owner;
};

OnboardingAvatarPicker::OnboardingAvatarPicker(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("complete-profile-avatar-picker"));
    m_image = new Circle(this);
    m_image->setObjectName(QStringLiteral("complete-profile-avatar-image"));

    m_network = new OrvatNetworkImage(QString(), m_image);
    // Circle fixes its size in its constructor, so its rect is already final here, and neither
    // geometry nor mask has to follow a resize.
    m_network->setGeometry(m_image->rect());
    m_network->setMask(QRegion(m_image->rect(), QRegion::Ellipse));
    // Lets clicks through to the circle below, which handles them; the spinner is set up the same
    // way.
    m_network->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_network->hide();
    connect(m_network, &OrvatNetworkImage::loadFailed, this, [this] {
        // The placeholder figure stands in for an image that cannot be shown.
        m_network->hide();
        m_image->update();
    });

    m_spinner = new GateProgressIndicator(m_image);
    m_spinner->setGeometry(QRect(QPoint(30, 30), QSize(36, 36)));
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->hide();

    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("complete-profile-avatar-button"));
    OrvatTheme::applyButtonVariant(m_button, OrvatButtonVariant::Text);
    m_button->setFont(orvatFont(14, 500));
    m_button->setCursor(Qt::PointingHandCursor);
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            emit pickRequested();
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(m_image, 0, Qt::AlignHCenter);
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    refresh();
}

void OnboardingAvatarPicker::setAvatar(const QByteArray &bytes, const QString &url)
{
    if (bytes == m_bytes && url == m_url)
        return;
    m_bytes = bytes;
    m_url = url;
    // Bytes that cannot be decoded also leave a null image, and refresh() then falls back to the
    // address.
    m_decoded = bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
    refresh();
}

void OnboardingAvatarPicker::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

QWidget *OnboardingAvatarPicker::imageArea() const
{
    return m_image;
}

bool OnboardingAvatarPicker::showsPlaceholder() const
{
    // isHidden() rather than isVisible(), so the answer also holds before the window itself is
    // shown.
    return !m_busy && m_decoded.isNull() && m_network->isHidden();
}

void OnboardingAvatarPicker::refresh()
{
    const bool fromUrl = !m_busy && m_decoded.isNull() && !m_url.isEmpty();
    // Assigned only when it differs, so switching busy on and off does not hand over the same
    // address again. This comes before the state check below, which is meant for the current
    // address.
    if (fromUrl && m_network->address() != m_url)
        m_network->setAddress(m_url);
    // An image that has failed stays hidden on later refreshes too, leaving the placeholder in
    // view.
    if (fromUrl && m_network->state() != ImageLoadState::Failed)
        m_network->show();
    else
        m_network->hide();
    m_spinner->setVisible(m_busy);

    const QString label = m_busy              ? QStringLiteral("上传中…")
                          : m_bytes.isEmpty() ? QStringLiteral("上传头像")
                                              : QStringLiteral("更换头像");
    m_button->setText(label);
    m_button->setAccessibleName(label);
    m_button->setEnabled(!m_busy);
    m_image->setAccessibleName(label);
    // Circle keeps no copy of the state it paints, so it has to be told to repaint after each
    // change.
    m_image->update();
}

} // namespace orvat
