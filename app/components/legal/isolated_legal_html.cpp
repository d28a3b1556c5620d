#include "isolated_legal_html.h"

#include <QRegularExpression>

namespace orvat {

QString legalContentSecurityPolicy()
{
    return QStringLiteral("default-src 'none'; style-src 'unsafe-inline'; script-src 'none'; "
                          "connect-src 'none'; img-src 'none'; font-src 'none'; "
                          "frame-src 'none'; object-src 'none'; base-uri 'none'; "
                          "form-action 'none'");
}

QString isolatedLegalHtml(const QString &html)
{
    // A quoted value runs to the same quote; an unquoted one to white space or
    // the end of the tag. Unquoted values are caught too: they open the same
    // way out of the document as quoted ones.
    static const QRegularExpression href(
        QStringLiteral("\\bhref\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'`<>]+))"),
        QRegularExpression::CaseInsensitiveOption);
    QString result;
    result.reserve(html.size() + 512);
    qsizetype last = 0;
    auto matches = href.globalMatch(html);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        QString value = match.captured(1);
        if (match.capturedStart(2) >= 0)
            value = match.captured(2);
        else if (match.capturedStart(3) >= 0)
            value = match.captured(3);
        if (value.startsWith(QLatin1Char('#')))
            continue;
        result += QStringView(html).mid(last, match.capturedStart() - last);
        last = match.capturedEnd();
    }
    result += QStringView(html).mid(last);

    // "<head" must end there: a "<header>" of the body is no head tag.
    static const QRegularExpression head(QStringLiteral("<head(?:[\\s/][^>]*)?>"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch opening = head.match(result);
    if (opening.hasMatch()) {
        const QString policy =
            QStringLiteral("<head><meta http-equiv=\"Content-Security-Policy\" content=\"") +
            legalContentSecurityPolicy() + QStringLiteral("\">");
        result.replace(opening.capturedStart(), opening.capturedLength(), policy);
    }
    return result;
}

} // namespace orvat
