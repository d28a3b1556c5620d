/*
 * Shows the guide as a page view of canvases and turns their signals and the arrow keys into page
 * turns or the end of the guide. Page turns go through the controller, and the view reports back
 * the page it is on, which is the index the next step counts from. Finishing runs once and hands
 * the work to the intro store.
 */
#include "intro_guide_page.h"

#include "app/components/common/detail/clock_animation.h"
#include "app/components/common/tabs/orvat_page_controller.h"
#include "app/components/common/tabs/orvat_page_view.h"
#include "app/core/platform/platform_providers.h"
#include "app/stores/intro/intro_guide_store.h"
#include "framework/async/spawn.h"
#include "framework/widgets/provider_scope.h"
#include "guide_canvas.h"
#include "guide_page_data.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace orvat {

namespace {
const QColor pageBackground{0xF6, 0xF8, 0xF5};
}

IntroGuidePage::IntroGuidePage(QWidget *parent)
    : QWidget(parent)
    , m_controller(new OrvatPageController(0, this))
{
    setObjectName(QStringLiteral("intro-guide"));
    // Qt fills the widget with the palette's Window colour when this is set, so the background
    // needs both this and the palette change.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, pageBackground);
    setPalette(p);
    setFocusPolicy(Qt::StrongFocus);

    const int count = int(guidePages().size());
    m_view = new OrvatPageView(
        count,
        [this](int index) -> QWidget * {
            auto *scroll = new QWidget;
            scroll->setObjectName(QStringLiteral("intro-guide-scroll-%1").arg(index));
            auto *layout = new QVBoxLayout(scroll);
            layout->setContentsMargins(0, 0, 0, 0);
            auto *canvas = new GuideCanvas(index, scroll);
            layout->addWidget(canvas);
            connect(canvas, &GuideCanvas::skipRequested, this, &IntroGuidePage::finish);
            connect(canvas, &GuideCanvas::enterRequested, this, &IntroGuidePage::finish);
            connect(canvas, &GuideCanvas::nextRequested, this, &IntroGuidePage::next);
            return scroll;
        },
        m_controller, this);
    m_view->setObjectName(QStringLiteral("intro-guide-page-view"));
    // The current index is taken from the view's report, not from the turn requested, so it also
    // follows page changes that next() and previous() did not start.
    connect(m_view, &OrvatPageView::pageChanged, this, [this](int index) { m_current = index; });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

IntroGuidePage::~IntroGuidePage() = default;

// Gives null when the view has no widget for that index, so callers must check the result.
GuideCanvas *IntroGuidePage::canvas(int index) const
{
    QWidget *page = m_view->pageWidget(index);
    return page ? page->findChild<GuideCanvas *>() : nullptr;
}

void IntroGuidePage::setClock(Clock *clock)
{
    m_controller->setClock(clock);
}

void IntroGuidePage::next()
{
    // On the last of the four pages, index 3, there is nothing to turn to and the guide ends
    // instead.
    if (m_current >= int(guidePages().size()) - 1) {
        finish();
        return;
    }
    m_controller->animateToPage(m_current + 1, pageTurnDuration, orvatEaseOutCubic());
}

void IntroGuidePage::previous()
{
    if (m_current > 0)
        m_controller->animateToPage(m_current - 1, pageTurnDuration, orvatEaseOutCubic());
}

void IntroGuidePage::finish()
{
    // The flag is not cleared again here, so a second click on a button does not start complete()
    // twice.
    if (m_finishing)
        return;
    m_finishing = true;
    ProviderContainer *container = ProviderScope::containerOf(this);
    if (!container)
        return;
    // Nothing here waits for the result or closes the page; the task is handed over with a name
    // and the logger.
    spawn(container->read(introGuideStoreProvider.notifier()).complete(),
          QStringLiteral("intro.guide"), container->read(loggerProvider));
}

void IntroGuidePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The arrow keys turn the pages from the start.
    setFocus(Qt::OtherFocusReason);
}

void IntroGuidePage::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Right) {
        // Only the buttons finish the guide.
        if (m_current < int(guidePages().size()) - 1)
            next();
        // The key is consumed on the last page too, where it does nothing.
        return;
    }
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Left) {
        previous();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvat
