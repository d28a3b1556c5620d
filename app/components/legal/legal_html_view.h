#pragma once

#include "framework/state/provider.h"

#include <QPointer>
#include <QWidget>

namespace orvat {

class PlatformViewRegistry;

// The native views the host offers for embedding (the web view plug-in's
// among them). The root overrides it with the engine's registry; without one
// no web view exists.
inline const Provider<PlatformViewRegistry *>
platformViewRegistryProvider([](Ref &) -> PlatformViewRegistry * { return nullptr; });

// An embedded web view of the plug-in showing `html` exactly as given, with no
// base URL: it runs no script, loads no resource, follows no link and only
// scrolls to "#" anchors. Null when the platform has no web view.
QWidget *legalHtmlView(PlatformViewRegistry *views, const QString &html);

// A legal document in the web view, isolated first (isolatedLegalHtml). The
// view is made when the widget is first shown, from the registry of its
// provider scope; without a web view the widget says that this environment
// cannot show the document.
class LegalHtmlDocument : public QWidget
{
    Q_OBJECT
public:
    explicit LegalHtmlDocument(const QString &html, QWidget *parent = nullptr);

    // The isolated HTML handed to the web view.
    const QString &isolatedHtml() const { return m_html; }
    // The web view (or the notice that stands in for it).
    QWidget *view();

protected:
    bool event(QEvent *event) override;

private:
    void ensureView();

    QString m_html;
    QPointer<QWidget> m_view;
};

} // namespace orvat
