#pragma once

// The stand-in with its seeded social world, and shorthands for the calls of
// the friend and group surface: signed-in accounts by phone, writes with an
// "Idempotency-Key" and an "If-Match".

#include "imsdk/sim/im_sim_service.h"
#include "social/social_seed.h"
#include "standin_fixture.h"

#include <QHash>
#include <chrono>
#include <optional>

namespace orvat::test {

// The demo accounts, by what they are to 13800000001 ("star").
inline const QString kStarPhone = kCompletePhone;
inline const QString kMaplePhone = standin::kDemoMaplePhone; // admin of star's group
inline const QString kMomoPhone = standin::kDemoMomoPhone;   // member of star's group
inline const QString kLetterPhone = standin::kDemoLetterPhone;
inline const QString kShopPhone = standin::kDemoShopPhone; // owner of "桌游夜"
inline const QString kQingPhone = standin::kDemoQingPhone;

class StandinSocial : public StandinFixture
{
protected:
    // The account's access token, signing it in (again) when it has none
    // that is still fresh.
    QString token(const QString &phone);
    // Moves the wall clock on.
    void advance(std::chrono::milliseconds span);
    qint64 idOf(const QString &phone);
    QString imIdOf(const QString &phone);
    // The REST id of a group by its IM group id.
    qint64 groupId(const QString &providerGroupId);

    struct Call
    {
        QByteArray method;
        QString path;
        std::optional<nlohmann::json> body;
        std::optional<QString> idempotencyKey;
        std::optional<qint64> ifMatch;
        StandinHttp::Headers headers;
    };
    HttpResult call(const QString &phone, const Call &call);
    HttpResult get(const QString &phone, const QString &path);

    // A fresh idempotency key.
    static QString newKey();
    // A text as a query value.
    static QString encoded(const QString &text);

private:
    struct Token
    {
        QString accessToken;
        qint64 signedInAt = 0;
    };
    QHash<QString, Token> m_tokens;
};

} // namespace orvat::test
