#pragma once

#include <QString>

namespace orvat {

// The policy put in front of every legal document: nothing may load or run.
QString legalContentSecurityPolicy();

// A legal document made safe to show: every href whose value does not start
// with "#" is removed (whatever its letter case and quoting, unquoted values
// included), so only jumps inside the document remain; and the first opening
// head tag becomes a bare "<head>" followed by the content security policy.
QString isolatedLegalHtml(const QString &html);

} // namespace orvat
