/*
 * Plays voice sources through one Qt player, made by the first setSource() that finds an output
 * device and reused after that. Qt's signals feed the streams of states, positions and errors,
 * while load() watches the media status itself and reports the outcome through its task. play()
 * needs an earlier setSource(); pause() and stop() do nothing without a player. dispose() silences
 * the player and closes the streams, and the destructor deletes it.
 */
#include "qt_voice_audio_player.h"

#include "qt_media_backend.h"

#include <QAudioOutput>
#include <QDeadlineTimer>
#include <QMediaPlayer>
#include <qcoro/qcorosignal.h>

namespace orvat {

namespace {

QString codeOf(QMediaPlayer::Error error)
{
    switch (error) {
    case QMediaPlayer::ResourceError:
        return QStringLiteral("resource");
    case QMediaPlayer::FormatError:
        return QStringLiteral("format");
    case QMediaPlayer::NetworkError:
        return QStringLiteral("network");
    case QMediaPlayer::AccessDeniedError:
        return QStringLiteral("access");
    case QMediaPlayer::NoError:
        break;
    }
    return QStringLiteral("unknown");
}

// A stalled or buffering source counts as loading, so load() keeps waiting on it. InvalidMedia
// falls to idle here, which is why load() tests for it separately.
ImVoiceAudioPlayer::Processing processingOf(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::LoadingMedia:
    case QMediaPlayer::StalledMedia:
    case QMediaPlayer::BufferingMedia:
        return ImVoiceAudioPlayer::Processing::loading;
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        return ImVoiceAudioPlayer::Processing::ready;
    case QMediaPlayer::EndOfMedia:
        return ImVoiceAudioPlayer::Processing::completed;
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::InvalidMedia:
        break;
    }
    return ImVoiceAudioPlayer::Processing::idle;
}

} // namespace

QtVoiceAudioPlayer::QtVoiceAudioPlayer() = default;

QtVoiceAudioPlayer::~QtVoiceAudioPlayer()
{
    // Signals are cut before stop(), so no state change reaches this object while it is being
    // destroyed. Deleting the player also deletes its audio output, which is its child.
    if (m_player) {
        m_player->disconnect(this);
        m_player->stop();
        delete m_player;
    }
}

QMediaPlayer *QtVoiceAudioPlayer::ensurePlayer()
{
    if (m_player)
        return m_player;
    auto *player = new QMediaPlayer();
    player->setAudioOutput(new QAudioOutput(player));
    m_player = player;
    connect(player, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState) { m_states.add(stateNow()); });
    connect(player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        // Of the status changes only the end of the media is published; the others show up in the
        // state sent at the next playback change.
        if (s == QMediaPlayer::EndOfMedia)
            m_states.add(stateNow());
    });
    connect(player, &QMediaPlayer::positionChanged, this,
            [this](qint64 ms) { m_positions.add(std::chrono::milliseconds(ms)); });
    connect(player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString &message) {
                m_errors.add(ImVoicePlayerException(codeOf(error), message));
            });
    return player;
}

ImVoiceAudioPlayer::PlayerState QtVoiceAudioPlayer::stateNow() const
{
    PlayerState state;
    state.playing = isPlaying();
    state.processing = m_player ? processingOf(m_player->mediaStatus()) : Processing::idle;
    state.duration = duration();
    return state;
}

QCoro::Task<> QtVoiceAudioPlayer::setSource(QUrl source)
{
    // This is a plain function and not a coroutine, so these two checks throw at the call itself,
    // before any task exists. Failures inside load() arrive when its task is awaited.
    if (m_disposed)
        throw ImVoicePlayerException(QStringLiteral("disposed"), QStringLiteral("Player disposed"));
    if (!hasAudioOutputDevice())
        throw ImVoicePlayerException(QStringLiteral("no_audio_output"),
                                     QStringLiteral("No audio output device"));
    ensurePlayer();
    return load(shared_from_this(), std::move(source));
}

// Static, with the owner passed by value: the coroutine frame then holds a shared pointer, and the
// object outlives every suspension even if all other owners let go.
QCoro::Task<> QtVoiceAudioPlayer::load(Self self, QUrl source)
{
    QMediaPlayer *player = self->m_player;
    player->setSource(source);
    const QDeadlineTimer deadline(kLoadLimit);
    for (;;) {
        // Tested on each pass, because dispose() may have run while the coroutine was suspended.
        if (!self->m_player || self->m_disposed)
            throw ImVoicePlayerException(QStringLiteral("disposed"),
                                         QStringLiteral("Player disposed"));
        const QMediaPlayer::MediaStatus status = player->mediaStatus();
        if (player->error() != QMediaPlayer::NoError)
            throw ImVoicePlayerException(codeOf(player->error()), player->errorString());
        if (status == QMediaPlayer::InvalidMedia)
            throw ImVoicePlayerException(QStringLiteral("invalid_media"),
                                         QStringLiteral("The source cannot be played"));
        if (processingOf(status) == Processing::ready)
            co_return;
        // Each wait gets only what is left of the limit, so a run of status changes cannot stretch
        // it: a change after 4 s leaves 11 of the 15 s.
        const auto left = std::chrono::milliseconds(deadline.remainingTime());
        if (deadline.hasExpired())
            throw ImVoicePlayerException(QStringLiteral("timeout"),
                                         QStringLiteral("The source did not load in time"));
        // A timeout simply resumes the loop. The status is then read once more before the deadline
        // is tested, so a source that became ready at the last moment still counts.
        co_await qCoro(player, &QMediaPlayer::mediaStatusChanged, left);
    }
}

QCoro::Task<> QtVoiceAudioPlayer::play()
{
    if (!m_player || m_disposed)
        throw ImVoicePlayerException(QStringLiteral("no_source"), QStringLiteral("Nothing loaded"));
    m_player->play();
    // Catches an error already known when play() returns; later ones go to the errors stream.
    if (m_player->error() != QMediaPlayer::NoError)
        throw ImVoicePlayerException(codeOf(m_player->error()), m_player->errorString());
    co_return;
}

QCoro::Task<> QtVoiceAudioPlayer::pause()
{
    if (m_player)
        m_player->pause();
    co_return;
}

QCoro::Task<> QtVoiceAudioPlayer::stop()
{
    if (m_player)
        m_player->stop();
    co_return;
}

void QtVoiceAudioPlayer::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    if (m_player) {
        // Disconnected before stop() and before the streams close, so that stopping adds nothing
        // to them.
        m_player->disconnect(this);
        m_player->stop();
    }
    m_states.close();
    m_positions.close();
    m_errors.close();
}

bool QtVoiceAudioPlayer::isPlaying() const
{
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

std::chrono::milliseconds QtVoiceAudioPlayer::position() const
{
    return std::chrono::milliseconds(m_player ? m_player->position() : 0);
}

std::optional<std::chrono::milliseconds> QtVoiceAudioPlayer::duration() const
{
    // Qt reports 0 while the length is unknown, so that is passed on as no duration.
    if (!m_player || m_player->duration() <= 0)
        return std::nullopt;
    return std::chrono::milliseconds(m_player->duration());
}

} // namespace orvat
