/*
 * Checks an application form and hands out its key, which is remade when a fingerprint of the
 * content differs from the last one.
 */
#include "creator_application_form.h"

#include "framework/json/json.h"

#include <QUuid>

namespace orvat {

namespace {

QString fingerprintOf(const CreatorApplicationForm &form)
{
    // JSON keeps the parts apart: no separator can run two ids together.
    const Json parts = {form.interestIds, form.intro.trimmed(), form.portfolioAssetIds};
    return toQString(parts.dump());
}

} // namespace

std::optional<QString> creatorApplicationFormError(const CreatorApplicationForm &form)
{
    if (form.interestIds.isEmpty() || form.interestIds.size() > kMaxCreatorApplicationInterests)
        return QStringLiteral("请选择 1～3 个主营行业标签");
    // Counts code points after trimming, so an emoji stored as one surrogate pair counts once, not
    // twice.
    if (form.intro.trimmed().toUcs4().size() < kMinCreatorApplicationIntro)
        return QStringLiteral("创作简介至少填写 10 个字");
    return std::nullopt;
}

CreatorApplicationKey::CreatorApplicationKey(KeyMaker makeKey)
    : m_makeKey(std::move(makeKey))
{
    if (!m_makeKey)
        m_makeKey = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
}

QString CreatorApplicationKey::keyFor(const CreatorApplicationForm &form)
{
    const QString fingerprint = fingerprintOf(form);
    // An unset fingerprint differs from every string, so the first call makes a key. Only the last
    // one is kept: going from A to B and back to A makes a third key.
    if (m_fingerprint != fingerprint) {
        m_fingerprint = fingerprint;
        m_key = m_makeKey();
    }
    return m_key;
}

void CreatorApplicationKey::forget()
{
    m_fingerprint.reset();
    m_key.clear();
}

} // namespace orvat
