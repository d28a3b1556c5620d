#pragma once

#include "channel_binding.h"
#include "event_broadcaster.h"

#include <QHash>
#include <QPointer>
#include <QUrl>

class QMediaPlayer;

namespace orvat {

class PluginRegistrar;

// Plays audio from local files or http(s) URLs, one QMediaPlayer per player id,
// created on the first "play". State changes go out on the events channel.
// Without an audio output device "play" answers "unavailable".
class AudioPlayerPlugin : public QObject
{
    Q_OBJECT
public:
    static void registerWithRegistrar(PluginRegistrar *registrar);

    explicit AudioPlayerPlugin(BinaryMessenger *messenger, QObject *parent = nullptr);
    ~AudioPlayerPlugin() override;

    // The media URL for a "source" argument, or nothing when it is neither an
    // absolute local path nor an http(s) URL.
    static std::optional<QUrl> sourceUrl(const QString &source);

private:
    void handle(const MethodCall &call, const MethodReply &reply);
    void play(const QString &playerId, const QUrl &source, double volume, const MethodReply &reply);
    QMediaPlayer *createPlayer(const QString &playerId);
    void sendState(const QString &playerId, QMediaPlayer *player, const QString &state,
                   const QString &message = {});

    EventBroadcaster m_events;
    ChannelBinding m_methods;
    ChannelBinding m_eventChannel;
    QHash<QString, QPointer<QMediaPlayer>> m_players;
};

} // namespace orvat
