/*
 * Turns a legal text into an embedded view as late as possible. The constructor isolates the HTML
 * and keeps only that form; the first show event, or an earlier call of view(), then looks up the
 * registry through the provider scope and builds the view from it. When no view can be made, a
 * text label takes its place in the same layout and the same pointer.
 */
#include "legal_html_view.h"

#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "engine/platform_channels.h"
#include "engine/platform_view_registry.h"
#include "framework/widgets/provider_scope.h"
#include "isolated_legal_html.h"

#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

namespace orvat {

QWidget *legalHtmlView(PlatformViewRegistry *views, const QString &html)
{
    const QString type = QString::fromLatin1(channels::kWebViewType);
    if (!views || !views->hasViewFactory(type))
        return nullptr;
    QWidget *view = views->createView(type, QVariantMap{{QStringLiteral("html"), html}}).widget;
    // The page draws its own edges; the text keeps a reading margin.
    if (auto *frame = qobject_cast<QFrame *>(view))
        frame->setFrameShape(QFrame::NoFrame);
    // A QTextEdit is also a QFrame, so such a view gets both adjustments; a widget of neither
    // class is returned unchanged.
    if (auto *text = qobject_cast<QTextEdit *>(view))
        text->document()->setDocumentMargin(16);
    return view;
}

LegalHtmlDocument::LegalHtmlDocument(const QString &html, QWidget *parent)
    : QWidget(parent)
    , m_html(isolatedLegalHtml(html))
{
    setObjectName(QStringLiteral("legal_html_document"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

// Asking for the view creates it, with the provider scope the widget sits in at that moment.
// Called before the widget has such a scope, this settles on the label, and a later show does not
// try again while that label lives.
QWidget *LegalHtmlDocument::view()
{
    ensureView();
    return m_view;
}

bool LegalHtmlDocument::event(QEvent *event)
{
    // Shown, it sits in its page and provider scope (a polish may come earlier).
    if (event->type() == QEvent::Show)
        ensureView();
    return QWidget::event(event);
}

void LegalHtmlDocument::ensureView()
{
    if (m_view)
        return;
    PlatformViewRegistry *views = nullptr;
    // Without a container the registry stays null, which legalHtmlView answers with null just as
    // it does for a missing factory.
    if (ProviderContainer *container = ProviderScope::containerOf(this))
        views = container->read(platformViewRegistryProvider);
    QWidget *view = legalHtmlView(views, m_html);
    if (!view) {
        auto *notice = new OrvatLabel(
            QStringLiteral("当前运行环境不支持协议网页，请在 Android、iOS 或 Web 应用中查看。"));
        notice->setObjectName(QStringLiteral("web_view_unavailable"));
        notice->setAlignment(Qt::AlignCenter);
        notice->setWordWrap(true);
        notice->setContentsMargins(24, 24, 24, 24);
        notice->setFont(OrvatTextStyles::bodyMedium.font());
        QPalette p = notice->palette();
        p.setColor(QPalette::WindowText, OrvatColors::secondaryText);
        notice->setPalette(p);
        view = notice;
    }
    view->setParent(this);
    layout()->addWidget(view);
    m_view = view;
}

} // namespace orvat
