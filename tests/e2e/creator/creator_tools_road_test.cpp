// The creator's homepage editor through the real app and a real stand-in:
// signed in as the complete account (a creator), "我的主页" of the creator
// centre opens the editor; a new intro is saved, and the creator's public
// homepage, found through search, shows it under "关于". Runs after the
// roads before it, in their home and world. Reaching the public homepage
// through search is held back (see below).
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

const QString kIntro = QStringLiteral("每周更新城市漫步路线，路测写的简介");

class CreatorToolsRoad : public RoadTest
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

    QWidget *centreEntry(const QString &label) const
    {
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            if (button->isVisible() &&
                button->objectName() == QStringLiteral("mine-creator-center-entry") &&
                button->text() == label)
                return button;
        }
        return nullptr;
    }

    QWidget *labelShowing(const QString &text) const
    {
        for (QLabel *label : window->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == text)
                return label;
        }
        return nullptr;
    }

    QWidget *tab(const QString &label) const
    {
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            if (!button->isVisible() || button->text() != label)
                continue;
            const QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(button);
            if (a11y && a11y->role() == QAccessible::PageTab)
                return button;
        }
        return nullptr;
    }
};

TEST_F(CreatorToolsRoad, AnEditedIntroIsSavedAndTheEditorIsClean)
{
    // Found anew for each click: the mine tab rebuilds its blocks as its data comes in.
    const auto entry = [&] { return centreEntry(QStringLiteral("我的主页")); };
    ASSERT_NE(reachOnTab(4, entry), nullptr) << "the complete account has the creator centre\n"
                                             << standin->output().toStdString();
    auto *intro = qobject_cast<QPlainTextEdit *>(driver->clickUntil(
        entry, [&] { return driver->named(QStringLiteral("creator-homepage-intro")); }));
    ASSERT_NE(intro, nullptr) << standin->output().toStdString();
    ASSERT_TRUE(driver->waitUntil([&] { return !intro->toPlainText().isEmpty(); }))
        << "the homepage document loads";

    driver->click(intro);
    intro->selectAll();
    QTest::keyClick(intro, Qt::Key_Backspace);
    for (const QChar c : kIntro)
        QTest::sendKeyEvent(QTest::Click, intro, Qt::Key_unknown, QString(c), Qt::NoModifier);
    ASSERT_EQ(intro->toPlainText(), kIntro);
    QWidget *save = nullptr;
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (button->objectName() == QStringLiteral("creator-homepage-save"))
            save = button;
    }
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(driver->waitUntil([&] { return save->isEnabled(); }))
        << "an edited intro can be saved";
    driver->snapshot(QStringLiteral("creator_tools_road_editor"));
    driver->click(save);
    ASSERT_TRUE(driver->waitUntil([&] {
        QWidget *notice = driver->named(QStringLiteral("creator-homepage-dirty"));
        return !save->isEnabled() && !notice;
    })) << "saved, the page is clean\n"
        << standin->output().toStdString();
    EXPECT_EQ(intro->toPlainText(), kIntro) << "the service's answer holds the new intro";
}

TEST_F(CreatorToolsRoad, ASavedIntroShowsOnThePublicHomepage)
{
    const auto entry = [&] { return centreEntry(QStringLiteral("我的主页")); };
    ASSERT_NE(reachOnTab(4, entry), nullptr);
    auto *intro = qobject_cast<QPlainTextEdit *>(driver->clickUntil(
        entry, [&] { return driver->named(QStringLiteral("creator-homepage-intro")); }));
    ASSERT_NE(intro, nullptr);
    // Back to the tabs: the editor is clean, so it lets the user go.
    ASSERT_TRUE(driver->waitUntil([&] {
        if (!driver->named(QStringLiteral("creator-homepage-intro")))
            return true;
        if (QWidget *back = driver->named(QStringLiteral("orvat_app_bar_back")))
            driver->click(back);
        return false;
    }));
    QWidget *search = reachOnTab(0, [&] { return driver->named(QStringLiteral("home-search")); });
    ASSERT_NE(search, nullptr);
    auto *field = qobject_cast<QLineEdit *>(
        driver->clickUntil(search, [&] { return driver->named(QStringLiteral("search-field")); }));
    ASSERT_NE(field, nullptr);
    driver->type(field, QStringLiteral("星河旅人"));
    QTest::keyClick(field, Qt::Key_Return);
    // The row and the card in it share the name; the card takes the click.
    QWidget *card = driver->waitFor([&]() -> QWidget * {
        for (QWidget *named :
             window->findChildren<QWidget *>(QStringLiteral("search-creator-3007")))
            if (named->isVisible() && named->inherits("orvat::SearchCreatorCard"))
                return named;
        return nullptr;
    });
    ASSERT_NE(card, nullptr) << "the account's creator is found\n"
                             << standin->output().toStdString();
    driver->scrollIntoView(card);
    QWidget *about = driver->clickUntil(card, [&] { return tab(QStringLiteral("关于")); });
    ASSERT_NE(about, nullptr) << "the public homepage opens";
    driver->click(about);
    EXPECT_NE(driver->waitFor([&] { return labelShowing(kIntro); }), nullptr)
        << "the public homepage shows the saved intro\n"
        << standin->output().toStdString();
    driver->snapshot(QStringLiteral("creator_tools_road_homepage"));
}

} // namespace
