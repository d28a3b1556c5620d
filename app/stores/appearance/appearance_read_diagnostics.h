#pragma once

#include "framework/state/provider.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <source_location>

namespace orvat {

class Clock;

enum class AppearanceReadStage { load, refresh };

// A place in the source the failure passed through, as the compiler names it
// (the build maps the project root away, so the app's files read "app/…").
struct AppearanceCodeLocation
{
    QString file;
    quint32 line = 0;
    quint32 column = 0;

    static AppearanceCodeLocation from(const std::source_location &location);
};

// The last few failed appearance reads, each condensed into one line without
// personal data: stage, editor, error category, HTTP status, business code,
// trace id and the app's own source locations the failure passed through.
class AppearanceReadDiagnostics
{
public:
    using Print = std::function<void(const QString &line)>;
    static constexpr int maxLines = 5;
    static constexpr int maxLocations = 4;

    // `print` gets each new line, at most one per `printInterval`.
    explicit AppearanceReadDiagnostics(Print print = {}, std::shared_ptr<Clock> clock = {});

    // Best effort: never throws. `locations` are where the failed read went
    // through, innermost first.
    void record(const QString &editor, std::exception_ptr error,
                const QList<AppearanceCodeLocation> &locations, AppearanceReadStage stage) noexcept;
    // The lines joined by "\n", or "无近期装扮读取错误".
    QString summary() const;
    void clear();
    const QStringList &lines() const { return m_lines; }

    // One line; public for the tests of its rules.
    static QString lineFor(const QString &editor, std::exception_ptr error,
                           const QList<AppearanceCodeLocation> &locations,
                           AppearanceReadStage stage);
    static QString errorCategory(std::exception_ptr error);
    // "app/…:line:column" for each own location, at most four, joined with
    // ","; "unavailable" without any. Never an absolute path.
    static QString locationsText(const QList<AppearanceCodeLocation> &locations);

private:
    QStringList m_lines;
    Print m_print;
    std::shared_ptr<Clock> m_clock;
    std::optional<std::chrono::nanoseconds> m_lastPrint;
    int m_unprinted = 0;
};

std::shared_ptr<AppearanceReadDiagnostics> makeAppearanceReadDiagnostics(Ref &ref);
// One per container: the report reads it and its reset clears it.
inline const Provider<std::shared_ptr<AppearanceReadDiagnostics>>
    appearanceReadDiagnosticsProvider(makeAppearanceReadDiagnostics);

} // namespace orvat
