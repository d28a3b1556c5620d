#include "system_alert_sound.h"

#include "app/services/voice/qt_media_backend.h"

#include <QSoundEffect>
#include <QUrl>

// Outside any namespace, as the resource initialiser requires.
static void initSoundResources()
{
    Q_INIT_RESOURCE(orvat_sounds);
}

namespace orvat {

SystemAlertSound::SystemAlertSound(QObject *parent)
    : QObject(parent)
{
    initSoundResources();
}

SystemAlertSound::~SystemAlertSound() = default;

QString SystemAlertSound::source()
{
    return QStringLiteral("qrc:/assets/sounds/message_alert.wav");
}

void SystemAlertSound::play()
{
    if (!m_effect) {
        if (!hasAudioOutputDevice())
            return;
        m_effect = new QSoundEffect(this);
        m_effect->setSource(QUrl(source()));
    }
    // Played once the chime has loaded, when it has not yet.
    m_effect->play();
}

void SystemAlertSound::stop()
{
    if (m_effect)
        m_effect->stop();
}

} // namespace orvat
