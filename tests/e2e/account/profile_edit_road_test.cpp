// Editing the profile through the real app and a real stand-in: the complete
// account opens "编辑个人资料" from the mine tab, changes its nickname in the
// sheet, saves, and finds the new nickname on the mine tab; then puts the old
// one back for the roads after it.
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

class ProfileEditRoad : public RoadTest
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

    QLabel *nicknameLabel() const
    {
        QWidget *header = driver->named("mine-creator-header");
        if (!header)
            header = driver->named("mine-profile-header");
        return header ? header->findChild<QLabel *>(QStringLiteral("mine-nickname")) : nullptr;
    }

    // From the mine tab through the editor's nickname sheet and "保存", back
    // on the mine tab with `nickname` shown.
    void renameTo(const QString &nickname, const QString &snapshot)
    {
        QWidget *entry = driver->waitFor([&] { return driver->named("mine-edit-profile-entry"); });
        ASSERT_NE(entry, nullptr);
        QWidget *row =
            driver->clickUntil(entry, [&] { return driver->named("edit-profile-nickname"); });
        ASSERT_NE(row, nullptr);
        QWidget *field = driver->clickUntil(row, [&] {
            return WindowDriver::anywhere(QStringLiteral("profile-text-sheet-field"));
        });
        ASSERT_NE(field, nullptr);
        // Chinese text arrives as key events carrying it, one character each.
        driver->click(field);
        qobject_cast<QLineEdit *>(field)->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        for (const QChar c : nickname)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        ASSERT_EQ(qobject_cast<QLineEdit *>(field)->text(), nickname);
        if (!snapshot.isEmpty())
            driver->snapshot(snapshot);
        QWidget *confirm = WindowDriver::anywhere(QStringLiteral("profile-text-sheet-confirm"));
        ASSERT_NE(confirm, nullptr);
        driver->click(confirm);
        ASSERT_TRUE(driver->waitUntil([&] {
            return row->accessibleDescription().contains(nickname);
        })) << row->accessibleDescription().toStdString();
        // The sheet leaves over a moment; the button is covered until then.
        QWidget *save = driver->waitFor([&] { return driver->named("edit-profile-save"); });
        ASSERT_NE(save, nullptr);
        driver->click(save);
        ASSERT_TRUE(driver->waitUntil([&] {
            QLabel *label = nicknameLabel();
            return !driver->named("edit-profile-page") && label && label->text() == nickname;
        })) << standin->output().toStdString();
    }
};

TEST_F(ProfileEditRoad, ANewNicknameShowsOnTheMineTab)
{
    QWidget *header = reachOnTab(4, [&] { return static_cast<QWidget *>(nicknameLabel()); });
    ASSERT_NE(header, nullptr) << standin->output().toStdString();
    const QString before = nicknameLabel()->text();
    ASSERT_FALSE(before.isEmpty());

    const QString renamed = QStringLiteral("路测的昵称");
    renameTo(renamed, QStringLiteral("profile_edit_road_sheet"));
    driver->snapshot(QStringLiteral("profile_edit_road_mine"));

    renameTo(before, QString());
}

} // namespace
