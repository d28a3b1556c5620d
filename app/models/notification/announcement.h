#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// A row of the official announcement list.
struct AnnouncementSummary
{
    qint64 id = 0;
    QString title = QStringLiteral("官方公告");
    QString summary;
    QString coverUrl;
    bool isRead = false;
    QString announcementType = QStringLiteral("platform");

    static AnnouncementSummary fromJson(const Json &data);

    friend bool operator==(const AnnouncementSummary &, const AnnouncementSummary &) = default;
};

// One official announcement with its body.
struct AnnouncementDetail
{
    QString title = QStringLiteral("官方公告");
    QString summary;
    QString content;
    QString coverUrl;
    bool isRead = false;
    std::optional<QDateTime> publishedAt;
    QString announcementType = QStringLiteral("platform");
    QString lifecycleState = QStringLiteral("active");
    // Available unless the service says otherwise.
    bool isAvailable = true;

    static AnnouncementDetail fromJson(const Json &data);

    friend bool operator==(const AnnouncementDetail &, const AnnouncementDetail &) = default;
};

} // namespace orvat
