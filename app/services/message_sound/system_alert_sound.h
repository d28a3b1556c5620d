#pragma once

#include <QObject>

class QSoundEffect;

namespace orvat {

// A short sound the app plays on its own.
class AlertSound
{
public:
    virtual ~AlertSound() = default;
    virtual void play() = 0;
    // Silences it at once when it is sounding.
    virtual void stop() = 0;
};

// The system alert sound of this desktop: a short chime shipped with the
// application, played with QSoundEffect (a terminal beep is silent on most
// Linux sessions). Without an audio output device it is silently
// unavailable: play() does nothing.
class SystemAlertSound : public QObject, public AlertSound
{
    Q_OBJECT
public:
    explicit SystemAlertSound(QObject *parent = nullptr);
    ~SystemAlertSound() override;

    // The resource the chime is played from.
    static QString source();

    void play() override;
    void stop() override;
    // True once a device was found and the effect made.
    bool isLoaded() const { return m_effect != nullptr; }

private:
    QSoundEffect *m_effect = nullptr; // a child, made on the first play with a device
};

} // namespace orvat
