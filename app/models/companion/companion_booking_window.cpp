/*
 * Derives from a product and the current instant the closed interval of whole minutes at which a
 * booking may start, and lists those minutes by Beijing day. forProduct checks the product and
 * rounds both ends; contains and times then read that interval, while day maps an instant to its
 * date. The arithmetic runs on epoch milliseconds with a fixed 8-hour offset. Copies of a window
 * share one per-date cache, which times fills without a lock, so they belong on one thread.
 * companionOfferMinor stands apart and parses a typed price into fen.
 */
#include "companion_booking_window.h"

#include "companion_json.h"

#include <QHash>

namespace orvat {

namespace {

constexpr qint64 kMinuteMs = 60'000;
constexpr qint64 kBeijingOffsetMs = 8 * 3600 * 1000;
constexpr qint64 kDayMs = 24 * 3600 * 1000;

// Floor division, so instants before 1970 truncate towards the past too.
qint64 floorDiv(qint64 value, qint64 divisor)
{
    qint64 quotient = value / divisor;
    if (value % divisor != 0 && value < 0)
        --quotient;
    return quotient;
}

QDateTime utcFromMs(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace

// Sits behind a shared pointer so that the const method times can fill it.
struct CompanionBookingWindow::TimesCache
{
    QHash<QDate, QList<QDateTime>> byDate;
};

// times steps in whole minutes from these ends; forProduct rounds them, and a direct caller must
// pass whole minutes too.
CompanionBookingWindow::CompanionBookingWindow(QDateTime earliest, QDateTime latest)
    : m_earliest(earliest.toUTC())
    , m_latest(latest.toUTC())
    , m_cache(std::make_shared<TimesCache>())
{}

std::optional<CompanionBookingWindow>
CompanionBookingWindow::forProduct(const CompanionProduct &product, const QDateTime &now)
{
    if (!product.admissionVerifiedUntil || !product.admissionVerifiedUntil->isValid() ||
        product.durationMinutes <= 0 || product.timezone != QStringLiteral("Asia/Shanghai") ||
        product.workflow != kCompanionScheduledWorkflow || !now.isValid())
        return std::nullopt;

    // The next whole minute strictly after now plus the notice: 10:00:00 and
    // 10:00:30 with two hours' notice both give 12:01.
    const qint64 earliestBase = now.toMSecsSinceEpoch() + product.advanceMinutes * kMinuteMs;
    const qint64 earliest = (floorDiv(earliestBase, kMinuteMs) + 1) * kMinuteMs;
    // The service has to end by the admission end: 18:00:30 less 90 minutes is 16:30:30, floored
    // to 16:30.
    const qint64 latestBase =
        product.admissionVerifiedUntil->toMSecsSinceEpoch() - product.durationMinutes * kMinuteMs;
    const qint64 latest = floorDiv(latestBase, kMinuteMs) * kMinuteMs;
    // Equal ends pass and give a window of a single minute.
    if (latest < earliest)
        return std::nullopt;
    return CompanionBookingWindow(utcFromMs(earliest), utcFromMs(latest));
}

bool CompanionBookingWindow::contains(const QDateTime &instant) const
{
    return instant.isValid() && !(instant < m_earliest) && !(m_latest < instant);
}

QDate CompanionBookingWindow::day(const QDateTime &instant)
{
    // Shifting before the division moves the day boundary to Beijing midnight: 16:00 UTC is 24:00
    // there, so it already counts as the next date.
    const qint64 wallMs = instant.toMSecsSinceEpoch() + kBeijingOffsetMs;
    return QDate(1970, 1, 1).addDays(floorDiv(wallMs, kDayMs));
}

QList<QDateTime> CompanionBookingWindow::times(QDate date) const
{
    if (!date.isValid())
        return {};
    // Empty lists are cached as well, so a day outside the window is also worked out once.
    if (const auto found = m_cache->byDate.constFind(date); found != m_cache->byDate.cend())
        return *found;

    const qint64 dayStart = QDate(1970, 1, 1).daysTo(date) * kDayMs - kBeijingOffsetMs;
    const qint64 first = std::max(dayStart, m_earliest.toMSecsSinceEpoch());
    // The day's last minute is 23:59, as the next midnight belongs to the following date. For a
    // day outside the window, first ends up above last.
    const qint64 last = std::min(dayStart + kDayMs - kMinuteMs, m_latest.toMSecsSinceEpoch());
    QList<QDateTime> result;
    if (first <= last) {
        // Window ends are whole minutes and so is the day start, so stepping
        // from the later of the two visits exactly the day's minutes inside.
        result.reserve(static_cast<qsizetype>((last - first) / kMinuteMs + 1));
        for (qint64 at = first; at <= last; at += kMinuteMs)
            result.append(utcFromMs(at));
    }
    m_cache->byDate.insert(date, result);
    return result;
}

std::optional<qint64> companionOfferMinor(const QString &text)
{
    const QString trimmed = text.trimmed();
    const qsizetype dot = trimmed.indexOf(QLatin1Char('.'));
    const QStringView whole = dot < 0 ? QStringView(trimmed) : QStringView(trimmed).left(dot);
    const QStringView fraction = dot < 0 ? QStringView() : QStringView(trimmed).mid(dot + 1);

    const auto asciiDigits = [](QStringView part) {
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        return true;
    };
    if (whole.isEmpty() || whole.size() > 7 || !asciiDigits(whole))
        return std::nullopt;
    if (whole.size() > 1 && whole.front() == QLatin1Char('0'))
        return std::nullopt;
    // "5." fails on its empty fraction, and in "1.2.3" the second dot fails the digit test.
    if (dot >= 0 && (fraction.isEmpty() || fraction.size() > 2 || !asciiDigits(fraction)))
        return std::nullopt;

    qint64 fen = 0;
    for (const QChar c : whole)
        fen = fen * 10 + (c.unicode() - '0');
    fen *= 100;
    if (!fraction.isEmpty()) {
        // The first decimal is worth ten fen: "12.5" gives 1200 + 50 = 1250, "12.05" gives 1200 +
        // 0 + 5 = 1205.
        fen += (fraction.at(0).unicode() - '0') * 10;
        if (fraction.size() == 2)
            fen += fraction.at(1).unicode() - '0';
    }
    // Seven digits still admit "1000000.01", which is 100 000 001 fen and stops here, as does
    // "0.00".
    if (fen <= 0 || fen > 100'000'000)
        return std::nullopt;
    return fen;
}

} // namespace orvat
