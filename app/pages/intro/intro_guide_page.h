#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>

namespace orvat {

class Clock;
class GuideCanvas;
class OrvatPageController;
class OrvatPageView;

// The first screen of a signed-out user until the guide was completed once:
// four pages presenting the service, dragged through with the mouse, the
// arrow keys or "下一页", with "跳过" on every page and "立即进入" on the
// last. Finishing records the guide as completed (once, however often it is
// pressed); the router then moves on to the sign-in page.
class IntroGuidePage : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds pageTurnDuration{320};

    explicit IntroGuidePage(QWidget *parent = nullptr);
    ~IntroGuidePage() override;

    int currentPage() const { return m_current; }
    bool isFinishing() const { return m_finishing; }
    OrvatPageView *pageView() const { return m_view; }
    GuideCanvas *canvas(int index) const;

    void next();
    void previous();
    void finish();

    // The clock page turns animate on (a system clock unless given).
    void setClock(Clock *clock);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    OrvatPageController *m_controller;
    OrvatPageView *m_view;
    int m_current = 0;
    bool m_finishing = false;
};

} // namespace orvat
