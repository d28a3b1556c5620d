/*
 * Turns one consent record in JSON into a card: a header row with purpose and time, then a
 * clickable row for each listed document. Fields are read through textOf, so missing or mistyped
 * ones become empty strings and fall through to the default texts. A click sends the document's
 * JSON out through documentRequested and leaves the opening to the listener.
 */
#include "legal_record_card.h"

#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "framework/time/beijing_time.h"
#include "framework/time/iso_date_time.h"
#include "legal_setting_row.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvat {

namespace {
// Gives an empty string when the value is no object, the key is absent or its value is no string.
// The object test comes first again in the return, so the iterator is only read when it came from
// find().
QString textOf(const OrderedJson &object, const char *key)
{
    const auto it = object.is_object() ? object.find(key) : object.end();
    return object.is_object() && it != object.end() && it->is_string()
               ? toQString(it->get<std::string>())
               : QString();
}
} // namespace

// A time without a zone counts as UTC: "2024-05-01T08:30:00" gets a "Z" and is shown as 16:30:00,
// eight hours later in Beijing. Trimming comes first, because a trailing space would hide the zone
// at the end of the text.
QString LegalRecordCard::timeText(const QString &acceptedAt)
{
    QString text = acceptedAt.trimmed();
    if (!IsoDateTime::endsWithZoneDesignator(text))
        text += QLatin1Char('Z');
    const auto instant = IsoDateTime::parse(text, ZonelessTime::Reject);
    if (!instant)
        return QStringLiteral("时间暂不可用");
    return BeijingTime::format(*instant, BeijingTime::DateTimeSecondsPattern) +
           BeijingTime::label();
}

// An unknown or missing purpose gets the general agreement title.
QString LegalRecordCard::purposeTitle(const OrderedJson &record)
{
    const QString purpose = textOf(record, "purpose");
    if (purpose == QLatin1String("contact_match"))
        return QStringLiteral("通讯录匹配");
    if (purpose == QLatin1String("diagnostic_feedback"))
        return QStringLiteral("诊断反馈");
    return QStringLiteral("协议确认");
}

LegalRecordCard::LegalRecordCard(const OrderedJson &record, QWidget *parent)
    : LegalSectionCard(parent)
{
    setObjectName(QStringLiteral("record_card"));
    auto *header = new QWidget(this);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(4);
    auto *title = new OrvatLabel(purposeTitle(record), header);
    title->setObjectName(QStringLiteral("record_title"));
    title->setFont(OrvatTextStyles::titleMedium.font());
    column->addWidget(title);
    auto *time = new OrvatLabel(
        QStringLiteral("同意时间：") + timeText(textOf(record, "accepted_at")), header);
    time->setObjectName(QStringLiteral("record_time"));
    time->setFont(OrvatTextStyles::bodySmall.font());
    QPalette p = time->palette();
    p.setColor(QPalette::WindowText, OrvatColors::secondaryText);
    time->setPalette(p);
    column->addWidget(time);
    addRow(header);

    // A record without a documents array is still a valid card that shows just its header.
    const auto documents = record.find("documents");
    if (documents == record.end() || !documents->is_array())
        return;
    for (const auto &document : *documents) {
        // Only "privacy_policy" is told apart; any other type, or none, is titled as the user
        // agreement.
        const QString title = textOf(document, "type") == QLatin1String("privacy_policy")
                                  ? QStringLiteral("隐私政策")
                                  : QStringLiteral("用户协议");
        auto *row = new LegalSettingRow(
            title, QStringLiteral("版本 ") + textOf(document, "revision"), this);
        // The lambda needs its own copy, since the record belongs to the caller and may be gone by
        // the time the row is clicked.
        const OrderedJson copy = document;
        connect(row, &LegalSettingRow::clicked, this,
                [this, copy] { emit documentRequested(copy); });
        addRow(row);
    }
}

} // namespace orvat
