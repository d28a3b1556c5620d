#pragma once

#include <QString>
#include <optional>

namespace orvat {

// The enumerations of the message model. Declaration order is the index
// order; a value's name is its wire and storage text.

enum class ImMessageKind { text, image, voice, file, system, unsupported };

enum class ImMessageDeliveryState { sending, sent, failed, unknown };

// `recalled` ranks above `normal` when copies of one message merge.
enum class ImMessageVisibility { normal, recalled };

// Screen-capture reports of older clients.
enum class ImGroupCaptureEventType { screenshot, recordingStarted, recordingStopped };

QString imMessageKindName(ImMessageKind kind);
std::optional<ImMessageKind> imMessageKindFromName(const QString &name);

QString imMessageDeliveryStateName(ImMessageDeliveryState state);
std::optional<ImMessageDeliveryState> imMessageDeliveryStateFromName(const QString &name);

QString imMessageVisibilityName(ImMessageVisibility visibility);
std::optional<ImMessageVisibility> imMessageVisibilityFromName(const QString &name);

QString imGroupCaptureEventTypeName(ImGroupCaptureEventType type);

} // namespace orvat
