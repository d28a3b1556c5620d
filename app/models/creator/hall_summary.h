#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QString>
#include <chrono>
#include <optional>

namespace orvat {

// What a creator published lately, as the hall shows it under the
// recent-activity sort.
struct HallActivity
{
    qint64 publishedPosts7d = 0;
    qint64 publishedPosts30d = 0;
    std::optional<QDateTime> lastPublishedAt;
    // "available", "none" or "unavailable".
    QString latestPostState;
    // Only when the state is "available".
    std::optional<qint64> latestPostId;
    std::optional<QString> latestPostTitle;

    friend bool operator==(const HallActivity &, const HallActivity &) = default;
};

// One creator's perishable hall summary. Strict where the lists are lenient:
// a count or a validity is a JSON number, never a text holding one.
struct HallSummary
{
    qint64 creatorId = 0;
    std::optional<HallActivity> activity;
    // "15分钟内登录" or "30分钟内登录"; only with a positive validity.
    std::optional<QString> recentLoginLabel;
    // How long the label may show, from the moment its read started; at most
    // 60 s, zero when it must not show.
    std::chrono::microseconds validFor{0};

    // The summary without its sign-in label.
    HallSummary withoutLabel() const;

    // One item of the answer; never fails.
    static HallSummary fromJson(const Json &item);

    friend bool operator==(const HallSummary &, const HallSummary &) = default;
};

// What one hall card reads.
struct HallCardData
{
    HallSummary summary;
    // On the hall's monotonic clock: when the sign-in label stops showing.
    std::chrono::microseconds expiresAt{0};

    friend bool operator==(const HallCardData &, const HallCardData &) = default;
};

// "刚刚", "n分钟前", "n小时前" or "n天前" (whole units, truncated); nothing for
// a time in the future.
std::optional<QString> hallPublishedLabel(const QDateTime &publishedAt, const QDateTime &now);

} // namespace orvat
