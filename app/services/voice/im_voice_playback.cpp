/*
 * Chooses the addresses a voice message can be played from and words the errors of playing them.
 * The resolver returns its candidates in the order they are to be tried. When one fails, the
 * summary function turns the exception into a short line, and ImVoicePlaybackException carries
 * such lines together.
 */
#include "im_voice_playback.h"

#include "im_voice_audio_player.h"

#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace orvat {

namespace {

// The unqualified, demangled name of the thrown type.
QString typeNameOf(const std::type_info &type)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void *)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : type.name());
    // "orvat::ImVoiceUnavailableError" is cut to "ImVoiceUnavailableError".
    const qsizetype scope = name.lastIndexOf(QLatin1String("::"));
    return scope >= 0 ? name.mid(scope + 2) : name;
}

} // namespace

ImVoiceUnavailableError::ImVoiceUnavailableError()
    : std::runtime_error(message().toStdString())
{}

ImVoicePlaybackException::ImVoicePlaybackException(QStringList attempts)
    : std::runtime_error(attempts.join(QLatin1Char(';')).toStdString())
    , m_attempts(std::move(attempts))
{}

ImVoicePlayerException::ImVoicePlayerException(QString code, const QString &message)
    : std::runtime_error(message.toStdString())
    , m_code(std::move(code))
{}

QList<QUrl> resolveImVoicePlaybackSources(const std::optional<ImVoiceContent> &voice)
{
    QList<QUrl> sources;
    if (!voice)
        return sources;
    const QString path = voice->localPath.value_or(QString()).trimmed();
    if (!path.isEmpty())
        sources.append(QUrl::fromLocalFile(path));
    // A missing or blank URL gives an empty QUrl, which is not valid and is left out.
    const QUrl url(voice->url.value_or(QString()).trimmed(), QUrl::StrictMode);
    if (url.isValid() && url.scheme() == QLatin1String("https") && !url.authority().isEmpty())
        sources.append(url);
    return sources;
}

QString summarizeImVoicePlaybackAttempt(std::exception_ptr error, const QUrl &uri)
{
    // Only the scheme is taken from the address, so a local file gives "source=file" without its
    // path.
    const QString source = QStringLiteral("source=") + uri.scheme();
    try {
        // Rethrowing lets the handlers sort the error by type; the player's exception must come
        // first because it is a std::exception too.
        std::rethrow_exception(error);
    } catch (const ImVoicePlayerException &e) {
        return source + QStringLiteral(",error=PlayerException,code=") + e.code();
    } catch (const std::exception &e) {
        return source + QStringLiteral(",error=") + typeNameOf(typeid(e));
    } catch (...) {
        return source + QStringLiteral(",error=unknown");
    }
}

} // namespace orvat
