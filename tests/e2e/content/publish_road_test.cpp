// The composer through the real app and a real stand-in: signed in as the
// complete account, discover's "发布动态" opens the composer; a text post is
// published, the post detail replaces the composer, and going back, the
// post is on discover. Runs after the post detail road, in its home and world.
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

class PublishRoad : public RoadTest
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

    QWidget *visibleOfClass(const char *className, const QString &named = QString()) const
    {
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (qstrcmp(widget->metaObject()->className(), className) == 0 &&
                widget->isVisible() && widget->accessibleName().contains(named))
                return widget;
        }
        return nullptr;
    }
};

TEST_F(PublishRoad, ATextPostIsPublishedOnceAndShowsOnDiscover)
{
    QWidget *publish = reachOnTab(1, [&] { return driver->named(QStringLiteral("discover-publish")); });
    ASSERT_NE(publish, nullptr) << standin->output().toStdString();
    driver->click(publish);

    auto *text = qobject_cast<QPlainTextEdit *>(driver->waitFor([&]() -> QWidget * {
        auto *field =
            qobject_cast<QPlainTextEdit *>(driver->named(QStringLiteral("publish-post-text")));
        return field && field->isVisible() && !field->isReadOnly() ? field : nullptr;
    }));
    ASSERT_NE(text, nullptr) << "the composer opens, its draft read";
    const QString written =
        QStringLiteral("发布之路 ") + QString::number(QDateTime::currentMSecsSinceEpoch() % 100000);
    driver->click(text);
    // Chinese text arrives as key events carrying it, one character each.
    for (const QChar c : written)
        QTest::sendKeyEvent(QTest::Click, text, Qt::Key_unknown, QString(c), Qt::NoModifier);
    ASSERT_EQ(text->toPlainText(), written);
    driver->snapshot(QStringLiteral("publish_written"));

    auto *action = qobject_cast<QAbstractButton *>(driver->waitFor([&]() -> QWidget * {
        QWidget *button = driver->named(QStringLiteral("publish-post-action"));
        return button && button->isEnabled() ? button : nullptr;
    }));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("发布"));
    driver->click(action);

    ASSERT_NE(driver->waitFor([&] { return visibleOfClass("orvat::PostDetailPage"); }), nullptr)
        << "the post detail replaces the composer\n"
        << standin->output().toStdString();
    EXPECT_EQ(driver->named(QStringLiteral("publish-post-page")), nullptr);
    driver->snapshot(QStringLiteral("publish_detail"));

    // Back lands on discover, which lists the new post.
    QWidget *detail = visibleOfClass("orvat::PostDetailPage");
    QAbstractButton *back = nullptr;
    for (QAbstractButton *button : detail->findChildren<QAbstractButton *>())
        if (button->isVisible() && button->toolTip() == QStringLiteral("返回"))
            back = button;
    ASSERT_NE(back, nullptr);
    driver->click(back);
    QWidget *card = driver->waitFor(
        [&] { return visibleOfClass("orvat::PostFeedCard", written); });
    EXPECT_NE(card, nullptr) << "discover shows the new post\n" << standin->output().toStdString();
    driver->snapshot(QStringLiteral("publish_on_discover"));
}

} // namespace
