/*
 * Holds the service person's own data as plain values: the profile, calendar entries, and past
 * services with their appeals. Each fromJson() builds a complete value, and the small const
 * methods answer questions from its stored fields. What the user may do is read from the action
 * lists, not worked out from the status.
 */
#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat {

// The user's own service-person profile.
struct CompanionProvider
{
    QString status;
    QString introduction;
    // The first of `review_reason`, `reason`, `verification_note` that is given.
    QString reviewNote;
    QString displayName;
    QString avatarUrl;
    qint64 version = 0;
    bool acceptingOrders = false;
    QString qualificationMode;
    std::optional<QDateTime> validUntil;
    // Action codes as decoded; while the list is empty, can() is false for every action.
    QStringList allowedActions;

    // Looks at the mode alone and does not consult validUntil.
    bool permanentQualification() const { return qualificationMode == QLatin1String("permanent"); }
    // An exact, case-sensitive search of the list.
    bool can(const QString &action) const { return allowedActions.contains(action); }

    static CompanionProvider fromJson(const Json &object);
    // Compares every member, so a new version alone makes two profiles unequal. QDateTime compares
    // instants, so the same moment written in two time zones is equal.
    friend bool operator==(const CompanionProvider &, const CompanionProvider &) = default;
};

// One entry of the service person's calendar.
struct CompanionCalendarEntry
{
    QString id;
    QString kind;
    QString productTitle;
    // Empty when the entry names no booking, so test it before use.
    std::optional<QString> bookingId;
    qint64 version = 0;
    std::optional<QDateTime> startAt;
    std::optional<QDateTime> endAt;

    static CompanionCalendarEntry fromJson(const Json &object);
    friend bool operator==(const CompanionCalendarEntry &,
                           const CompanionCalendarEntry &) = default;
};

// An appeal against one segment of a past service.
struct CompanionServiceAppeal
{
    QString id;
    QString status;
    QString reason;
    QString resolution;

    static CompanionServiceAppeal fromJson(const Json &object);
    friend bool operator==(const CompanionServiceAppeal &,
                           const CompanionServiceAppeal &) = default;
};

// One past service of the service person.
struct CompanionServiceHistory
{
    QString id;
    QString bookingId;
    QString productTitle;
    QString status;
    std::optional<QDateTime> startAt;
    std::optional<QDateTime> endAt;
    qint64 providerIncomeMinor = 0;
    QList<CompanionServiceAppeal> appeals;
    QStringList allowedActions;

    // Answers for this one record; the profile's list is separate.
    bool can(const QString &action) const { return allowedActions.contains(action); }

    static CompanionServiceHistory fromJson(const Json &object);
    friend bool operator==(const CompanionServiceHistory &,
                           const CompanionServiceHistory &) = default;
};

} // namespace orvat
