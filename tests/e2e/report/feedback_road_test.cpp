// A signed-in user sends feedback through the real app to a real stand-in:
// the diagnostics dialog of "我的" → "设置" → "关于" opens the help page, and the
// stand-in answers the submission with its ticket. Runs after the sign-in
// road, in its home and world; it takes the consent, the guide and the
// sign-in itself when it meets them.
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

using namespace orvat;
using namespace orvat::e2e;

namespace {

class FeedbackRoad : public RoadTest
{
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped())
            return;
        startStandin();
        startClient();
    }

    // "关于" under "设置" of the mine tab, through the consent gate and the
    // guide of a new home, or signing in again where the stored session is over.
    QWidget *aboutLink()
    {
        QWidget *settings = reachOnTab(4, [&] { return driver->named("mine-settings-entry"); });
        if (!settings)
            return nullptr;
        driver->click(settings);
        return driver->waitFor([&] { return driver->buttonWithText(QStringLiteral("关于")); });
    }

    // The visible label that starts with `prefix`, such as a toast's.
    QWidget *labelStartingWith(const QString &prefix) const
    {
        for (QLabel *label : window->findChildren<QLabel *>())
            if (label->isVisible() && label->text().startsWith(prefix))
                return label;
        return nullptr;
    }
};

TEST_F(FeedbackRoad, TheDiagnosticsDialogsFeedbackReachesTheStandin)
{
    QWidget *about = aboutLink();
    ASSERT_NE(about, nullptr) << standin->output().toStdString();
    // The version row, inside the trigger that counts its taps.
    QWidget *version =
        driver->clickUntil(about, [&] { return driver->named("about-version-row-background"); });
    ASSERT_NE(version, nullptr);
    for (int tap = 0; tap < 5; ++tap)
        driver->click(version);
    QWidget *badge = driver->waitFor([&] { return driver->named("environment-badge"); });
    ASSERT_NE(badge, nullptr) << "five taps turn the badge on";
    driver->click(badge);
    QWidget *feedback = driver->waitFor([&] { return driver->named("diagnostics-feedback"); });
    ASSERT_NE(feedback, nullptr) << "the report is ready";
    driver->click(feedback);

    QWidget *description =
        driver->waitFor([&] { return driver->named("help-feedback-description"); });
    ASSERT_NE(description, nullptr) << "the help page opens over the window";
    driver->click(description);
    // Chinese text arrives as key events carrying it, one character each.
    for (const QChar c : QStringLiteral("关于页面的版本号点了五次才出现诊断标签"))
        QTest::sendKeyEvent(QTest::Click, description, Qt::Key_unknown, QString(c), Qt::NoModifier);
    driver->snapshot(QStringLiteral("help_feedback"));
    // The button is further down the page: scrolled to, as a user would.
    auto *scroll = window->findChild<QScrollArea *>(QStringLiteral("help-feedback-scroll"));
    auto *submit = window->findChild<QWidget *>(QStringLiteral("help-feedback-submit"));
    ASSERT_TRUE(scroll && submit);
    scroll->ensureWidgetVisible(submit);
    ASSERT_NE(driver->waitFor([&] { return driver->named("help-feedback-submit"); }), nullptr);
    driver->click(submit);
    EXPECT_NE(driver->waitFor(
                  [&] { return labelStartingWith(QStringLiteral("反馈已提交，工单编号：")); }),
              nullptr)
        << "the stand-in's ticket\n"
        << standin->output().toStdString();
    driver->snapshot(QStringLiteral("help_feedback_sent"));
}

} // namespace
