/*
 * Shows one centred line of text for a route that could not be displayed, choosing between two
 * wordings by the kind of error.
 */
#include "default_error_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvat {

DefaultErrorPage::DefaultErrorPage(const RouteState &state, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("router-error-page"));
    // A state without an error counts as not found; only an error of another kind gives the second
    // title.
    const bool notFound = !state.error || state.error->kind == RouteError::Kind::NotFound;
    auto *title =
        new QLabel(notFound ? QStringLiteral("页面不存在") : QStringLiteral("页面打开失败"), this);
    title->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    // Equal stretches above and below keep the title vertically centred.
    layout->addStretch();
    layout->addWidget(title);
    layout->addStretch();
}

} // namespace orvat
