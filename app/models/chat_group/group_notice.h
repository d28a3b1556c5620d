#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

namespace orvat {

// The three lists a group manager works through: two of join applications
// and one of members who left or were removed.
enum class GroupNoticeSection { pending, processed, removed };

QString groupNoticeSectionApiValue(GroupNoticeSection section);
bool isApplicationSection(GroupNoticeSection section);

// A call refused before anything was sent: `name` is the argument at fault.
class GroupNoticeArgumentError : public std::invalid_argument
{
public:
    GroupNoticeArgumentError(QString name, QString message)
        : std::invalid_argument((name + QStringLiteral(": ") + message).toStdString())
        , m_name(std::move(name))
        , m_message(std::move(message))
    {}
    const QString &name() const { return m_name; }
    const QString &message() const { return m_message; }

private:
    QString m_name;
    QString m_message;
};

namespace groupnoticejson {
// An integer as it is, a fraction truncated, decimal text parsed; 0 otherwise.
qint64 integer(const Json &object, const char *key);
// An ISO-8601 text; nothing when absent or unparsable.
std::optional<QDateTime> timestamp(const Json &object, const char *key);
// The text form; `fallback` when absent or null.
QString text(const Json &object, const char *key, const QString &fallback);
} // namespace groupnoticejson

// One page of a section, over the item type of that section.
template <typename T> struct GroupNoticePage
{
    QList<T> items;
    std::optional<QString> nextCursor;
    bool hasMore = false;
    std::optional<qint64> totalCount;

    // A non-list `items` reads as empty, non-object elements are skipped; the
    // cursor, the flag and the total are read all the same.
    static GroupNoticePage fromJson(const Json &data, const std::function<T(const Json &)> &decode)
    {
        GroupNoticePage page;
        if (!data.is_object())
            return page;
        if (const auto items = data.find("items"); items != data.end() && items->is_array()) {
            for (const Json &item : *items) {
                if (item.is_object())
                    page.items.append(decode(item));
            }
        }
        if (const auto cursor = data.find("next_cursor");
            cursor != data.end() && !cursor->is_null()) {
            const QString trimmed = groupnoticejson::text(data, "next_cursor", QString()).trimmed();
            if (!trimmed.isEmpty())
                page.nextCursor = trimmed;
        }
        if (const auto more = data.find("has_more"); more != data.end())
            page.hasMore = more->is_boolean() && more->get<bool>();
        if (const auto total = data.find("total_count"); total != data.end() && !total->is_null())
            page.totalCount = groupnoticejson::integer(data, "total_count");
        return page;
    }
};

struct GroupNoticeDecisionResult
{
    qint64 id = 0;
    qint64 userId = 0;
    QString status;
    qint64 version = 0;
    std::optional<QDateTime> reviewedAt;
    std::optional<qint64> reviewedByUserId;
    std::optional<QString> reviewNote;

    static GroupNoticeDecisionResult fromJson(const Json &object);
    friend bool operator==(const GroupNoticeDecisionResult &,
                           const GroupNoticeDecisionResult &) = default;
};

struct ManagedGroupApplicationNotice
{
    qint64 id = 0;
    qint64 chatGroupId = 0;
    QString chatGroupName = QStringLiteral("群聊");
    qint64 userId = 0;
    QString nickname = QStringLiteral("申请人");
    QString avatarUrl;
    QString applicationMessage;
    QString status = QStringLiteral("pending");
    QString requestSource = QStringLiteral("self");
    qint64 requestedByUserId = 0;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> occurredAt;

    static ManagedGroupApplicationNotice fromJson(const Json &object);
    bool isPending() const { return status == QLatin1String("pending"); }
    // The notice as the decision left it: its status, and the review as its time.
    ManagedGroupApplicationNotice applyDecision(const GroupNoticeDecisionResult &result) const;
    friend bool operator==(const ManagedGroupApplicationNotice &,
                           const ManagedGroupApplicationNotice &) = default;
};

struct ManagedGroupRemovalNotice
{
    qint64 id = 0;
    QString chatGroupName = QStringLiteral("群聊");
    qint64 userId = 0;
    QString nickname = QStringLiteral("群成员");
    QString avatarUrl;
    std::optional<QDateTime> leftAt;
    QString leaveSource;
    std::optional<QDateTime> occurredAt;

    static ManagedGroupRemovalNotice fromJson(const Json &object);
    friend bool operator==(const ManagedGroupRemovalNotice &,
                           const ManagedGroupRemovalNotice &) = default;
};

} // namespace orvat
