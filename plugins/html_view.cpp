#include "html_view.h"

namespace orvat {

HtmlView::HtmlView(QWidget *parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setSearchPaths({});
    connect(this, &QTextBrowser::anchorClicked, this, &HtmlView::onAnchorClicked);
}

void HtmlView::showHtml(const QString &html, const QUrl &baseUrl)
{
    m_baseUrl = baseUrl;
    setHtml(html);
}

QVariant HtmlView::loadResource(int type, const QUrl &name)
{
    Q_UNUSED(type);
    // An empty answer lets the document decode data: URLs itself; for anything
    // else it must be a non-null value, or the document goes on to read local
    // files on its own.
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        return {};
    return QVariant(QByteArray());
}

void HtmlView::onAnchorClicked(const QUrl &link)
{
    // A jump inside the document loads nothing; everything else is only reported.
    if (link.isRelative() && link.path().isEmpty() && link.hasFragment())
        scrollToAnchor(link.fragment());
    emit linkActivated(m_baseUrl.isValid() ? m_baseUrl.resolved(link) : link);
}

} // namespace orvat
