#include "friend_avatar.h"

#include "app/components/common/image/orvat_network_image.h"
#include "app/constants/orvat_text_styles.h"

#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {

// Paints the letter of the avatar that owns it.
class AvatarLetter : public QWidget
{
public:
    explicit AvatarLetter(const FriendAvatar *avatar)
        : m_avatar(avatar)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::brandTint);
        painter.drawEllipse(rect());
        painter.setPen(OrvatColors::brand);
        painter.setFont(orvatFont(height() * 0.4, 600));
        painter.drawText(rect(), Qt::AlignCenter, m_avatar->letter());
    }

private:
    const FriendAvatar *m_avatar;
};

} // namespace

FriendAvatar::FriendAvatar(int size, QWidget *parent)
    : QWidget(parent)
    , m_image(new OrvatNetworkImage(QString(), this))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_image->setFit(ImageFit::Cover);
    m_image->setGeometry(rect());
    m_image->setErrorBuilder([this] { return letterWidget(); });
    m_image->hide();
    setAccessibleName(QStringLiteral("头像"));
}

void FriendAvatar::set(const QString &imageUrl, const QString &name)
{
    const QString trimmed = name.trimmed();
    m_letter = trimmed.isEmpty() ? QStringLiteral("友") : QString(trimmed.at(0));
    if (trimmed.size() > 1 && trimmed.at(0).isHighSurrogate())
        m_letter = trimmed.left(2);
    m_url = imageUrl.trimmed();
    m_image->setVisible(!m_url.isEmpty());
    if (!m_url.isEmpty())
        m_image->setAddress(m_url);
    update();
}

QWidget *FriendAvatar::letterWidget()
{
    return new AvatarLetter(this);
}

void FriendAvatar::paintEvent(QPaintEvent *)
{
    if (!m_url.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::brandTint);
    painter.drawEllipse(rect());
    painter.setPen(OrvatColors::brand);
    painter.setFont(orvatFont(height() * 0.4, 600));
    painter.drawText(rect(), Qt::AlignCenter, m_letter);
}

void FriendAvatar::resizeEvent(QResizeEvent *)
{
    m_image->setGeometry(rect());
    m_image->setMask(QRegion(rect(), QRegion::Ellipse));
}

} // namespace orvat
