#include "read_member_row.h"

#include "app/services/media/network_image_loader_provider.h"
#include "framework/widgets/provider_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {

const QColor kDiscColor(0xE8, 0xEB, 0xEF);
const QColor kLetterColor(0x6B, 0x72, 0x80);

QString firstLetter(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return {};
    // A whole surrogate pair, never half of one.
    return trimmed.left(trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1);
}

bool isRemote(const QString &url)
{
    return url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
           url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
}

} // namespace

ReadMemberAvatar::ReadMemberAvatar(QString url, QString name, QWidget *parent)
    : QWidget(parent)
    , m_url(std::move(url).trimmed())
    , m_letter(firstLetter(name))
{
    setFixedSize(kSide, kSide);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ReadMemberAvatar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_requested || !isRemote(m_url))
        return;
    ProviderContainer *container = ProviderScope::containerOf(this);
    if (!container)
        return;
    m_requested = true;
    const std::shared_ptr<NetworkImageLoader> loader = container->read(networkImageLoaderProvider);
    if (!loader)
        return;
    const qreal dpr = devicePixelRatioF();
    const ImageRequest request{m_url, QSize(kSide, kSide) * dpr, DecodeFit::Cover};
    if (const QImage hit = loader->cached(request); !hit.isNull()) {
        m_image = hit;
        return;
    }
    m_handle = loader->load(request, [this](const ImageLoadResult &result) {
        if (result.ok()) {
            m_image = result.image;
            update();
        }
    });
}

void ReadMemberAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF disc(0, 0, kSide, kSide);
    QPainterPath circle;
    circle.addEllipse(disc);
    if (!m_image.isNull()) {
        painter.setClipPath(circle);
        // Cover: crop the longer side around the centre.
        const QSizeF size = m_image.size();
        const qreal side = std::min(size.width(), size.height());
        const QRectF source((size.width() - side) / 2, (size.height() - side) / 2, side, side);
        painter.drawImage(disc, m_image, source);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(kDiscColor);
    painter.drawPath(circle);
    if (m_letter.isEmpty())
        return;
    QFont font = painter.font();
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(kLetterColor);
    painter.drawText(disc, Qt::AlignCenter, m_letter);
}

ReadMemberRow::ReadMemberRow(const ImGroupReadMember &member, const QString &shownName,
                             QWidget *parent)
    : QWidget(parent)
    , m_userId(member.userId)
    , m_name(new QLabel(shownName))
{
    setObjectName(QStringLiteral("read-member-row"));
    setAccessibleName(shownName);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(10);
    layout->addWidget(new ReadMemberAvatar(member.avatarUrl, shownName));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setAccessibleName(shownName);
    QFont font = m_name->font();
    font.setPixelSize(15);
    m_name->setFont(font);
    layout->addWidget(m_name, 1);
}

QString ReadMemberRow::shownName() const
{
    return m_name->text();
}

} // namespace orvat
