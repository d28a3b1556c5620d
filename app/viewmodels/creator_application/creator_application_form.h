#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace orvat {

// What "提交申请" sends.
struct CreatorApplicationForm
{
    QStringList interestIds;
    QString intro; // as typed; sent trimmed
    QStringList portfolioAssetIds;
};

inline constexpr int kMaxCreatorApplicationInterests = 3;
inline constexpr int kMinCreatorApplicationIntro = 10;
inline constexpr int kMaxCreatorApplicationIntro = 500;
inline constexpr int kMaxCreatorPortfolioImages = 6;
inline constexpr qint64 kMaxCreatorPortfolioBytes = 10 * 1024 * 1024;

// Why the form may not go out yet; nothing when it may.
std::optional<QString> creatorApplicationFormError(const CreatorApplicationForm &form);

// The idempotency key of an application: the same while the form's content
// (interests, trimmed intro, portfolio) stays the same, so a retry after a
// lost answer files nothing new; a new one once any of it changes, and a
// new one after the service took the form.
class CreatorApplicationKey
{
public:
    using KeyMaker = std::function<QString()>;

    // `makeKey` defaults to a fresh UUID v4.
    explicit CreatorApplicationKey(KeyMaker makeKey = {});

    QString keyFor(const CreatorApplicationForm &form);
    // The service took the form: its next submission is a new application.
    void forget();

private:
    KeyMaker m_makeKey;
    std::optional<QString> m_fingerprint;
    QString m_key;
};

} // namespace orvat
