/*
 * Stacks an app bar, one replaceable body and optional footers in a column without gaps. The bar's
 * back signal is passed on to listeners and then closes the page's route.
 */
#include "legal_page_scaffold.h"

#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/constants/orvat_colors.h"

#include <QVBoxLayout>

namespace orvat {

LegalPageScaffold::LegalPageScaffold(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_appBar(new OrvatSecondaryAppBar(title, this))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("legal_page"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(p);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_appBar);
    // The signal goes out first, so listeners run before the route is asked to close.
    connect(m_appBar, &OrvatSecondaryAppBar::backRequested, this, [this] {
        emit backRequested();
        closePushedPage(this);
    });
}

void LegalPageScaffold::setBody(QWidget *body)
{
    if (m_body) {
        m_body->hide();
        m_layout->removeWidget(m_body);
        m_body->deleteLater();
    }
    m_body = body;
    if (body) {
        body->setParent(this);
        // Index 1 is the place right after the app bar, so a body set after a footer still lands
        // above it. Its stretch of 1 gives it the height left over.
        m_layout->insertWidget(1, body, 1);
        if (isVisible())
            body->show();
    }
}

void LegalPageScaffold::addFooter(QWidget *footer)
{
    footer->setParent(this);
    m_layout->addWidget(footer);
}

} // namespace orvat
