/*
 * Draws a centred title on the page colour, with an overlay layer created last so that it stacks
 * above the title.
 */
#include "root_page.h"

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "framework/routing/overlay_layer.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvat {

RootPage::RootPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("root_page"));
    // A child widget paints no background by default; this makes Qt fill it with the palette's
    // Window colour set below.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(p);

    auto title = new QLabel(QStringLiteral("Sorvane"), this);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(OrvatTextStyles::headlineMedium.font());
    QPalette tp = title->palette();
    tp.setColor(QPalette::WindowText, OrvatColors::brand);
    title->setPalette(tp);

    auto layout = new QVBoxLayout(this);
    // Equal stretches above and below keep the title in the vertical middle at any window height.
    layout->addStretch();
    layout->addWidget(title);
    layout->addStretch();

    // Dialogs and toasts over this page until the router's view takes its place.
    new OverlayLayer(this);
}

} // namespace orvat
