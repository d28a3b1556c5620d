/*
 * Condenses each failed appearance read into one line of text, keeps the newest lines for
 * summary() and hands them, throttled, to a print callback. record() builds the line with
 * lineFor(), which joins the stage, the editor, errorCategory() and locationsText(). Values from
 * outside are checked against a list, pattern or range and replaced by a placeholder when they
 * fail, and an exception's message is not copied in. Keeping and printing are separate: a line the
 * throttle holds back still appears in summary().
 */
#include "appearance_read_diagnostics.h"

#include "app/core/errors/api_exception.h"
#include "app/core/errors/format_exception.h"
#include "app/core/platform/platform_providers.h"
#include "engine/platform_log.h"
#include "framework/async/clock.h"
#include "framework/json/json.h"
#include "framework/plugins/platform_exception.h"

#include <QRegularExpression>
#include <functional>

namespace orvat {

namespace {

constexpr auto kPrintInterval = std::chrono::seconds(2);
constexpr qsizetype kMaxPathLength = 240;
constexpr quint32 kMaxPosition = 9999999;

const QString kTag = QStringLiteral("[MembershipAppearance]");

QString stageName(AppearanceReadStage stage)
{
    return stage == AppearanceReadStage::load ? QStringLiteral("load") : QStringLiteral("refresh");
}

// An unlisted name is replaced rather than printed, so free text from a caller cannot enter the
// line. A new editor must be added to the list to show up by name.
QString editorName(const QString &editor)
{
    static const QStringList known{QStringLiteral("appearance"), QStringLiteral("theme"),
                                   QStringLiteral("restore")};
    return known.contains(editor) ? editor : QStringLiteral("unknown");
}

// The project-relative path of one of the app's own files, or nothing. The
// build maps the source root away; a path that still starts elsewhere is
// not ours to print.
// How this build names the project root in source locations: nothing when
// the compiler maps it away, else whatever prefix the build gave the files
// (an absolute folder, or "../" from a build folder), learnt from this very
// file's own location.
const QString &compiledRoot()
{
    // Worked out once, on first use. A file name of
    // "../app/stores/appearance/appearance_read_diagnostics.cpp" gives the root "../"; one that
    // begins with "app/" gives an empty root. The suffix must follow this file when it is moved or
    // renamed, otherwise the root is empty and prefixed paths fail the pattern in ownPath().
    static const QString root = [] {
        const QString self = QString::fromUtf8(std::source_location::current().file_name());
        const QString suffix =
            QStringLiteral("app/stores/appearance/appearance_read_diagnostics.cpp");
        return self.endsWith(suffix) ? self.left(self.size() - suffix.size()) : QString();
    }();
    return root;
}

std::optional<QString> ownPath(QString path)
{
    if (!compiledRoot().isEmpty() && path.startsWith(compiledRoot()))
        path = path.mid(compiledRoot().size());
    // The whole path has to match after the root is cut off. The character class has no dot, so
    // "app/../x.cpp" fails while "app/stores/x.cpp" passes.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("app/[A-Za-z0-9_/]+\\.(?:cpp|h)")));
    if (path.size() > kMaxPathLength || !pattern.match(path).hasMatch())
        return std::nullopt;
    return path;
}

} // namespace

AppearanceCodeLocation AppearanceCodeLocation::from(const std::source_location &location)
{
    return {QString::fromUtf8(location.file_name()), location.line(), location.column()};
}

AppearanceReadDiagnostics::AppearanceReadDiagnostics(Print print, std::shared_ptr<Clock> clock)
    : m_print(std::move(print))
    , m_clock(std::move(clock))
{}

QString AppearanceReadDiagnostics::errorCategory(std::exception_ptr error)
{
    try {
        // The caller must pass a real exception: rethrowing a null pointer is undefined. The
        // handlers are tried from top to bottom, so std::invalid_argument and std::out_of_range
        // have to stand before their base std::logic_error, or both would be reported as "state".
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        const QString name = apiExceptionTypeName(e.type());
        // Keeps what follows the last dot. Without a dot lastIndexOf() gives -1, so mid(0) keeps
        // the whole name.
        return QStringLiteral("api_") + name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
    } catch (const PluginUnavailableException &e) {
        return e.reason() == PluginUnavailableException::Reason::NotImplemented
                   ? QStringLiteral("unsupported")
                   : QStringLiteral("missing_plugin");
    } catch (const PlatformException &) {
        return QStringLiteral("platform");
    } catch (const FormatException &) {
        return QStringLiteral("format");
    } catch (const JsonFormatError &) {
        return QStringLiteral("format");
    } catch (const JsonTypeError &) {
        return QStringLiteral("type");
    } catch (const nlohmann::json::type_error &) {
        return QStringLiteral("type");
    } catch (const std::bad_function_call &) {
        return QStringLiteral("no_such_method");
    } catch (const std::invalid_argument &) {
        return QStringLiteral("argument");
    } catch (const std::out_of_range &) {
        return QStringLiteral("range");
    } catch (const std::range_error &) {
        return QStringLiteral("range");
    } catch (const std::logic_error &) {
        return QStringLiteral("state");
    } catch (...) {
        return QStringLiteral("other");
    }
}

QString AppearanceReadDiagnostics::locationsText(const QList<AppearanceCodeLocation> &locations)
{
    QStringList kept;
    for (const AppearanceCodeLocation &location : locations) {
        // The cap counts kept locations, not inspected ones: a rejected location uses no slot, and
        // since the list starts innermost, the outer ones are dropped.
        if (kept.size() == maxLocations)
            break;
        const std::optional<QString> path = ownPath(location.file);
        if (!path || location.line < 1 || location.line > kMaxPosition || location.column < 1 ||
            location.column > kMaxPosition)
            continue;
        kept << QStringLiteral("%1:%2:%3").arg(*path).arg(location.line).arg(location.column);
    }
    return kept.isEmpty() ? QStringLiteral("unavailable") : kept.join(QLatin1Char(','));
}

QString AppearanceReadDiagnostics::lineFor(const QString &editor, std::exception_ptr error,
                                           const QList<AppearanceCodeLocation> &locations,
                                           AppearanceReadStage stage)
{
    QString trace = QStringLiteral("-");
    QString http = QStringLiteral("-");
    QString code = QStringLiteral("-");
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        // The trace id is the one text copied verbatim from the service, so it must match in full;
        // seven characters or a space leave "-".
        static const QRegularExpression tracePattern(
            QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9_-]{8,64}")));
        if (e.traceId() && tracePattern.match(*e.traceId()).hasMatch())
            trace = *e.traceId();
        // Status and code are printed only within their ranges: 404 appears as is, while 0 or 600
        // leaves "-".
        if (e.statusCode() && *e.statusCode() >= 100 && *e.statusCode() <= 599)
            http = QString::number(*e.statusCode());
        if (e.code() && *e.code() >= 0 && *e.code() <= 999999)
            code = QString::number(*e.code());
    } catch (...) {
        // Not a service error: http, code and trace stay "-".
    }
    // The fields keep a fixed order and each has a value, for example "[MembershipAppearance]
    // stage=load editor=theme error=format http=- code=- trace=- locations=unavailable".
    return kTag + QStringLiteral(" stage=") + stageName(stage) + QStringLiteral(" editor=") +
           editorName(editor) + QStringLiteral(" error=") + errorCategory(error) +
           QStringLiteral(" http=") + http + QStringLiteral(" code=") + code +
           QStringLiteral(" trace=") + trace + QStringLiteral(" locations=") +
           locationsText(locations);
}

void AppearanceReadDiagnostics::record(const QString &editor, std::exception_ptr error,
                                       const QList<AppearanceCodeLocation> &locations,
                                       AppearanceReadStage stage) noexcept
{
    try {
        const QString line = lineFor(editor, error, locations, stage);
        // Stored before any decision about printing, so the line is kept even without a print
        // callback or inside the quiet interval. The oldest lines go first once there are more
        // than maxLines.
        m_lines.append(line);
        while (m_lines.size() > maxLines)
            m_lines.removeFirst();
        if (!m_print)
            return;
        // A burst of failures prints its first line and says how many followed.
        if (m_clock) {
            const auto now = m_clock->monotonic();
            // The interval runs from the last printed line, and held-back lines do not extend it.
            // With failures at 0, 0.5, 1.9 and 2.5 seconds, the first prints, the next two are
            // counted and the last prints with " suppressed=2".
            if (m_lastPrint && now - *m_lastPrint < kPrintInterval) {
                ++m_unprinted;
                return;
            }
            m_lastPrint = now;
        }
        // The count goes on a copy, so the stored line stays without it. It is reset before the
        // callback runs, so a callback that throws does not cause the same count to be reported
        // again.
        QString printed = line;
        if (m_unprinted > 0)
            printed += QStringLiteral(" suppressed=%1").arg(m_unprinted);
        m_unprinted = 0;
        m_print(printed);
    } catch (...) {
        // Diagnostics must never break the read they describe.
    }
}

QString AppearanceReadDiagnostics::summary() const
{
    return m_lines.isEmpty() ? QStringLiteral("无近期装扮读取错误")
                             : m_lines.join(QLatin1Char('\n'));
}

void AppearanceReadDiagnostics::clear()
{
    // m_lastPrint stays, so clearing does not reopen the print interval: a failure right
    // afterwards can still be held back, though it is stored.
    m_lines.clear();
    m_unprinted = 0;
}

std::shared_ptr<AppearanceReadDiagnostics> makeAppearanceReadDiagnostics(Ref &ref)
{
    PlatformLog *log = ref.read(platformLogProvider);
    AppearanceReadDiagnostics::Print print;
    if (log) {
        // The raw log pointer is captured, so the log must outlive the diagnostics object. Without
        // a log the callback stays empty and record() only stores lines.
        print = [log](const QString &line) {
            log->log(QStringLiteral("membership.appearance"), line);
        };
    }
    return std::make_shared<AppearanceReadDiagnostics>(std::move(print), ref.read(clockProvider));
}

} // namespace orvat
