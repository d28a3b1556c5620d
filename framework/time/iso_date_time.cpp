/*
 * Reads ISO 8601 style date-times into UTC values and writes instants back in one fixed form with
 * milliseconds. Parsing hands a single Cursor to readDate, readTime and readOffset in text order,
 * each taking up its own part. Nothing backtracks: the first malformed part ends the parse with
 * nullopt, whereas formatUtc throws on a value it cannot write.
 */
#include "iso_date_time.h"

#include <stdexcept>

namespace orvat {
namespace {

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

class Cursor
{
public:
    explicit Cursor(QStringView text)
        : m_text(text)
    {}

    bool atEnd() const { return m_pos >= m_text.size(); }
    // The NUL returned at the end is not a digit, so digit loops stop there without a bounds check
    // of their own.
    char16_t peek() const { return atEnd() ? u'\0' : m_text[m_pos].unicode(); }

    bool take(char16_t c)
    {
        // Without the atEnd test, taking a NUL would match at the end and move past the text.
        if (atEnd() || peek() != c)
            return false;
        ++m_pos;
        return true;
    }

    // Exactly `count` ASCII digits.
    std::optional<int> number(int count)
    {
        // On failure the digits already read stay consumed, so callers must give up rather than
        // try another form.
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (!isDigit(peek()))
                return std::nullopt;
            value = value * 10 + (peek() - u'0');
            ++m_pos;
        }
        return value;
    }

    // One or more digits of a fraction of a second, as milliseconds, cut.
    std::optional<int> fractionMillis()
    {
        if (!isDigit(peek()))
            return std::nullopt;
        int millis = 0;
        int digits = 0;
        while (isDigit(peek())) {
            // Digits after the third are consumed but dropped: .1239 gives 123, not a rounded
            // value.
            if (digits < 3)
                millis = millis * 10 + (peek() - u'0');
            ++digits;
            ++m_pos;
        }
        // Scales short fractions: .5 is read as 5, then becomes 50 and 500.
        for (; digits < 3; ++digits)
            millis *= 10;
        return millis;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

std::optional<QDate> readDate(Cursor &in)
{
    const auto year = in.number(4);
    // The first hyphen decides the form, so 2024-03-15 and 20240315 pass while 2024-0315 fails.
    // The numbers are checked together below, before any is dereferenced.
    const bool extended = in.take(u'-');
    const auto month = in.number(2);
    if (extended && !in.take(u'-'))
        return std::nullopt;
    const auto day = in.number(2);
    if (!year || !month || !day)
        return std::nullopt;
    const QDate date(*year, *month, *day); // invalid for year 0 and days that do not exist
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// The next field of a time: after ":" in the extended form, directly in the basic one.
bool nextTimeField(Cursor &in, bool extended)
{
    return extended ? in.take(u':') : isDigit(in.peek());
}

std::optional<QTime> readTime(Cursor &in)
{
    const auto hour = in.number(2);
    if (!hour)
        return std::nullopt;
    int minute = 0;
    int second = 0;
    int millis = 0;
    // The character after the hour fixes the form for the rest of the time, independently of the
    // date's form. In 10:3045 the 45 is left over, and readOffset then rejects it.
    const bool extended = in.peek() == u':';
    if (nextTimeField(in, extended)) {
        const auto m = in.number(2);
        if (!m)
            return std::nullopt;
        minute = *m;
        if (nextTimeField(in, extended)) {
            const auto s = in.number(2);
            if (!s)
                return std::nullopt;
            second = *s;
            if (in.take(u'.') || in.take(u',')) {
                const auto fraction = in.fractionMillis();
                if (!fraction)
                    return std::nullopt;
                millis = *fraction;
            }
        }
    }
    // QTime has no 24:00 and no leap second, so both are refused here.
    if (*hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return QTime(*hour, minute, second, millis);
}

// Seconds ahead of UTC; nullopt when a designator is malformed.
std::optional<int> readOffset(Cursor &in)
{
    if (in.take(u'Z') || in.take(u'z'))
        return 0;
    const int sign = in.take(u'+') ? 1 : in.take(u'-') ? -1 : 0;
    if (sign == 0)
        return std::nullopt;
    const auto hours = in.number(2);
    if (!hours)
        return std::nullopt;
    int minutes = 0;
    // Minutes are optional, as in +08, but a colon must be followed by two digits.
    if (in.take(u':') || isDigit(in.peek())) {
        const auto m = in.number(2);
        if (!m)
            return std::nullopt;
        minutes = *m;
    }
    if (*hours > 23 || minutes > 59)
        return std::nullopt;
    // The sign covers both parts: -05:30 gives -(18000 + 1800) = -19800.
    return sign * (*hours * 3600 + minutes * 60);
}

} // namespace

std::optional<QDateTime> IsoDateTime::parse(QStringView text, ZonelessTime zoneless)
{
    Cursor in(text);
    const auto date = readDate(in);
    if (!date)
        return std::nullopt;
    // A date alone means midnight, read under the zoneless rule below.
    QTime time(0, 0);
    std::optional<int> offset;
    if (!in.atEnd()) {
        if (!in.take(u'T') && !in.take(u't') && !in.take(u' '))
            return std::nullopt;
        const auto t = readTime(in);
        if (!t)
            return std::nullopt;
        time = *t;
        if (!in.atEnd()) {
            offset = readOffset(in);
            if (!offset || !in.atEnd())
                return std::nullopt;
        }
    }

    // Stays invalid, and so is refused below, when there is no offset and zoneless is neither Utc
    // nor Local.
    QDateTime result;
    if (offset)
        result = QDateTime(*date, time, Qt::UTC).addSecs(-*offset);
    else if (zoneless == ZonelessTime::Utc)
        result = QDateTime(*date, time, Qt::UTC);
    else if (zoneless == ZonelessTime::Local)
        result = QDateTime(*date, time, Qt::LocalTime).toUTC();
    // The instant itself must lie in 0001..9999 too: what is read can always
    // be written again (a time just after midnight of 1 January 0001 with an
    // eastern offset would otherwise fall in year 0).
    if (!result.isValid() || result.date().year() < 1 || result.date().year() > 9999)
        return std::nullopt;
    return result;
}

QString IsoDateTime::formatUtc(const QDateTime &instant)
{
    if (!instant.isValid())
        throw std::invalid_argument("invalid date-time");
    const QDateTime utc = instant.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    // Checked after conversion to UTC, which can change the year; the range keeps %04d at exactly
    // four digits.
    if (d.year() < 1 || d.year() > 9999)
        throw std::invalid_argument("year outside 1..9999");
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", d.year(), d.month(), d.day(),
                             t.hour(), t.minute(), t.second(), t.msec());
}

// Looks only at the tail and does not validate the rest. The time in 2024-03-15T10:30 is not
// mistaken for an offset, because a T stands where the sign would be.
bool IsoDateTime::endsWithZoneDesignator(QStringView text)
{
    if (text.endsWith(u'Z') || text.endsWith(u'z'))
        return true;
    const auto digitsAt = [&](qsizetype fromEnd) {
        return isDigit(text[text.size() - fromEnd].unicode());
    };
    const auto signAt = [&](qsizetype fromEnd) {
        const char16_t c = text[text.size() - fromEnd].unicode();
        return c == u'+' || c == u'-';
    };
    // The lambdas index without bounds checks, so this length test must come first; the
    // six-character form tests its own length.
    if (text.size() < 5 || !digitsAt(1) || !digitsAt(2))
        return false;
    if (digitsAt(3) && digitsAt(4) && signAt(5))
        return true; // +0800
    return text.size() >= 6 && text[text.size() - 3] == u':' && digitsAt(4) && digitsAt(5) &&
           signAt(6); // +08:00
}

} // namespace orvat
