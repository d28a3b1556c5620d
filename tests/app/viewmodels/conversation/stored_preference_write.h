#pragma once

#include "tests/support/fake_rest_server.h"

#include <QString>

namespace orvat::test {

// A write to a stored conversation preference, as the service answers it:
// the version in "If-Match" must be the stored one (40904 when stale); the
// fields sent change, an empty remark clears it, and the version rises.
inline FakeReply writeStoredPreference(nlohmann::json &stored, const RecordedRequest &request)
{
    const QString expected = QStringLiteral("\"%1\"").arg(stored["version"].get<qint64>());
    if (QString::fromUtf8(request.header("if-match").value_or(QByteArray())) != expected)
        return FakeReply::envelope(nullptr, 40904,
                                   QStringLiteral("会话设置已在其他设备修改，请刷新后重试"), 409);
    const nlohmann::json body = request.jsonBody();
    for (const char *key : {"mute_notifications", "pinned"}) {
        if (body.contains(key))
            stored[key] = body[key];
    }
    if (body.contains("conversation_remark")) {
        const std::string text = body["conversation_remark"].get<std::string>();
        stored["conversation_remark"] = text.empty() ? nlohmann::json() : nlohmann::json(text);
    }
    stored["version"] = stored["version"].get<qint64>() + 1;
    return FakeReply::envelope(stored);
}

} // namespace orvat::test
