#include "html_view.h"

#include <QImage>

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
    // An empty answer lets the document decode data: URLs itself. Anything else
    // gets a stand-in: given nothing, the document reads local files on its own,
    // and for an image given no picture, so does the image handler.
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        return {};
    if (type == QTextDocument::ImageResource) {
        QImage blank(1, 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return blank;
    }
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
