/*
 * Plays sounds for the module, with one media player per playerId. Method calls create, steer and
 * dispose of the players; what then happens to playback is told on the event channel, fed by the
 * players' own signals. A successful reply to "play" therefore means only that playback was asked
 * for, and a source that fails to load shows up later as an "error" event. A player is created by
 * its first "play" and kept for reuse until "dispose".
 */
#include "audio_player_plugin.h"

#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"
#include "media_backend.h"
#include "method_arguments.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDir>
#include <QMediaDevices>
#include <QMediaPlayer>

namespace orvat {

void AudioPlayerPlugin::registerWithRegistrar(PluginRegistrar *registrar)
{
    registrar->addPlugin(new AudioPlayerPlugin(registrar->messenger()));
}

AudioPlayerPlugin::AudioPlayerPlugin(BinaryMessenger *messenger, QObject *parent)
    : QObject(parent)
    , m_methods(messenger, QString::fromLatin1(channels::kAudioPlayer),
                [this](const MethodCall &call, MethodReply reply) { handle(call, reply); })
    , m_eventChannel(messenger, QString::fromLatin1(channels::kAudioPlayerEvents),
                     m_events.streamHandler())
{}

AudioPlayerPlugin::~AudioPlayerPlugin()
{
    // Players are our children; stop them quietly before they go.
    for (const auto &player : std::as_const(m_players)) {
        if (player) {
            // Disconnecting before the stop keeps it from sending a "stopped" event while the
            // plugin is being destroyed. The same order is used for "dispose".
            player->disconnect(this);
            player->stop();
        }
    }
}

std::optional<QUrl> AudioPlayerPlugin::sourceUrl(const QString &source)
{
    if (source.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        source.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        const QUrl url(source, QUrl::StrictMode);
        if (url.isValid() && !url.host().isEmpty())
            return url;
        return std::nullopt;
    }
    if (QDir::isAbsolutePath(source) && !source.contains(QLatin1String("://")))
        return QUrl::fromLocalFile(source);
    return std::nullopt;
}

void AudioPlayerPlugin::handle(const MethodCall &call, const MethodReply &reply)
{
    const MethodArguments args(call.arguments);
    const auto playerId = args.text(QStringLiteral("playerId"));
    static const QStringList controls{QStringLiteral("pause"), QStringLiteral("resume"),
                                      QStringLiteral("stop"), QStringLiteral("dispose")};
    // Unknown methods are turned away before the arguments are looked at, so they get "not
    // implemented" rather than a complaint about playerId.
    if (call.method != QLatin1String("play") && !controls.contains(call.method)) {
        reply.notImplemented();
        return;
    }
    if (!playerId || playerId->isEmpty()) {
        answerBadArguments(reply, QStringLiteral("playerId must be non-empty text"));
        return;
    }

    if (call.method == QLatin1String("play")) {
        const auto source = sourceUrl(args.textOr(QStringLiteral("source")));
        if (!source) {
            answerBadArguments(reply,
                               QStringLiteral("source must be a local path or an http(s) URL"));
            return;
        }
        // A missing volume means full volume, and values outside the range are pulled in: 1.5
        // becomes 1.0 and -0.2 becomes 0.0.
        const double volume =
            std::clamp(args.number(QStringLiteral("volume")).value_or(1.0), 0.0, 1.0);
        play(*playerId, *source, volume, reply);
        return;
    }

    // Null for an id that has never played or was disposed of. The controls then do nothing and
    // still report success, so the module may repeat a "stop" or "dispose" freely.
    QMediaPlayer *player = m_players.value(*playerId);
    if (call.method == QLatin1String("dispose")) {
        m_players.remove(*playerId);
        if (player) {
            player->disconnect(this);
            player->stop();
            // Deleted later rather than at once, so that the player outlives any of its own signal
            // handlers still running.
            player->deleteLater();
        }
    } else if (player) {
        if (call.method == QLatin1String("pause"))
            player->pause();
        else if (call.method == QLatin1String("resume"))
            player->play();
        else
            player->stop();
    }
    reply.success();
}

void AudioPlayerPlugin::play(const QString &playerId, const QUrl &source, double volume,
                             const MethodReply &reply)
{
    ensureMediaBackend();
    // Qt's players crash when asked to play with no output device at all.
    if (QMediaDevices::audioOutputs().isEmpty()) {
        answerUnavailable(reply, QStringLiteral("No audio output device"));
        return;
    }
    // A known id keeps its player and only gets a new volume and source, so one id never plays two
    // sounds at the same time.
    QMediaPlayer *player = m_players.value(playerId);
    if (!player)
        player = createPlayer(playerId);
    player->audioOutput()->setVolume(float(volume));
    player->setSource(source);
    player->play();
    reply.success();
}

QMediaPlayer *AudioPlayerPlugin::createPlayer(const QString &playerId)
{
    auto player = new QMediaPlayer(this);
    // The output is a child of the player, so it is deleted together with it.
    player->setAudioOutput(new QAudioOutput(player));
    m_players.insert(playerId, player);

    // The handlers use the raw player pointer, which is sound because they run only on signals of
    // that same player. Binding them to this as the context object is what lets disconnect(this)
    // silence them.
    connect(player, &QMediaPlayer::playbackStateChanged, this,
            [this, playerId, player](QMediaPlayer::PlaybackState state) {
                switch (state) {
                case QMediaPlayer::PlayingState:
                    sendState(playerId, player, QStringLiteral("playing"));
                    break;
                case QMediaPlayer::PausedState:
                    sendState(playerId, player, QStringLiteral("paused"));
                    break;
                // Reaching the end also stops the player. Without the check below, the module
                // would get "stopped" as well as "completed" for one playback.
                case QMediaPlayer::StoppedState:
                    // The end of the media is told by mediaStatusChanged.
                    if (player->mediaStatus() != QMediaPlayer::EndOfMedia)
                        sendState(playerId, player, QStringLiteral("stopped"));
                    break;
                }
            });
    connect(player, &QMediaPlayer::mediaStatusChanged, this,
            [this, playerId, player](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia)
                    sendState(playerId, player, QStringLiteral("completed"));
            });
    connect(player, &QMediaPlayer::errorOccurred, this,
            [this, playerId, player](QMediaPlayer::Error, const QString &message) {
                sendState(playerId, player, QStringLiteral("error"), message);
            });
    return player;
}

void AudioPlayerPlugin::sendState(const QString &playerId, QMediaPlayer *player,
                                  const QString &state, const QString &message)
{
    // Position and duration are read when the event is sent, both in milliseconds. The message key
    // is there only when there is a text, as for errors.
    QVariantMap event{{QStringLiteral("playerId"), playerId},
                      {QStringLiteral("state"), state},
                      {QStringLiteral("positionMs"), player->position()},
                      {QStringLiteral("durationMs"), player->duration()}};
    if (!message.isEmpty())
        event.insert(QStringLiteral("message"), message);
    m_events.send(event);
}

} // namespace orvat
