/*
 * Sends clipboard keys, context menu events and middle clicks to real line edits and checks that
 * they have no effect while the guard's consent test returns false. The test callback reads the
 * fixture's flag, so flipping it changes the behaviour of the installed guard at once.
 */
#include "app/services/legal/pre_consent_guard.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// A line edit that counts the context menus and middle presses it gets.
class CountingEdit : public QLineEdit
{
public:
    int contextMenus = 0;
    int middlePresses = 0;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        ++contextMenus;
        event->accept();
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Counts only presses that reach the widget, so zero after a click means it was stopped
        // before.
        if (event->button() == Qt::MiddleButton)
            ++middlePresses;
        QLineEdit::mousePressEvent(event);
    }
};

class PreConsentGuardTest : public ::testing::Test
{
protected:
    PreConsentGuardTest()
    {
        PreConsentGuard::ensureInstalled([this] { return consented; });
        source.setText(QStringLiteral("聊天内容"));
        window.resize(300, 100);
        source.setParent(&window);
        target.setParent(&window);
        target.move(0, 40);
        window.show();
        // Differs from the source text, so a copy or paste that gets through shows up.
        QGuiApplication::clipboard()->setText(QStringLiteral("from another app"));
    }
    // The constructor's callback captured this fixture. The guard outlives it, so a callback
    // without captures has to take its place here.
    ~PreConsentGuardTest() override
    {
        // Other tests run consented.
        PreConsentGuard::installed()->setConsentTest([] { return true; });
    }

    void copyFromSource()
    {
        source.setFocus();
        source.selectAll();
        QTest::keyClick(&source, Qt::Key_C, Qt::ControlModifier);
    }
    void pasteIntoTarget()
    {
        // Starting from an empty field makes any text after the key press the result of the paste.
        target.clear();
        target.setFocus();
        QTest::keyClick(&target, Qt::Key_V, Qt::ControlModifier);
    }
    void contextMenu()
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                target.mapToGlobal(QPoint(5, 5)));
        // sendEvent delivers synchronously, so the counter is current when it returns.
        QApplication::sendEvent(&target, &event);
    }

    bool consented = false;
    QWidget window;
    QLineEdit source;
    CountingEdit target;
};

} // namespace

TEST_F(PreConsentGuardTest, AnswersClipboardAndTextServicesLocallyUntilConsent)
{
    EXPECT_EQ(PreConsentGuard::installed(),
              PreConsentGuard::ensureInstalled([this] { return consented; }))
        << "one guard per application";

    copyFromSource();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("from another app"))
        << "a copy does not reach the clipboard";
    // The whole text is still selected from copyFromSource(), so a cut that worked would leave the
    // source empty.
    QTest::keyClick(&source, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(source.text(), QStringLiteral("聊天内容")) << "nor does a cut";
    pasteIntoTarget();
    EXPECT_TRUE(target.text().isEmpty()) << "a paste finds nothing";
    // Shift+Insert is a second key for pasting and has to be covered as well as Ctrl+V.
    QTest::keyClick(&target, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_TRUE(target.text().isEmpty());
    contextMenu();
    EXPECT_EQ(target.contextMenus, 0);
    QTest::mouseClick(&target, Qt::MiddleButton);
    EXPECT_EQ(target.middlePresses, 0) << "the primary selection is not pasted";
    QTest::keyClick(&target, Qt::Key_A);
    EXPECT_EQ(target.text(), QStringLiteral("a")) << "typing is not affected";

    // Consent given: everything works at once, without a restart.
    consented = true;
    copyFromSource();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("聊天内容"));
    pasteIntoTarget();
    EXPECT_EQ(target.text(), QStringLiteral("聊天内容"));
    contextMenu();
    EXPECT_EQ(target.contextMenus, 1);
    QTest::mouseClick(&target, Qt::MiddleButton);
    EXPECT_EQ(target.middlePresses, 1);

    // A new load of the release guards again until consent is read.
    consented = false;
    // Setting the clipboard from code gives a paste something new to find, so the empty target
    // shows that it was stopped.
    QGuiApplication::clipboard()->setText(QStringLiteral("later"));
    pasteIntoTarget();
    EXPECT_TRUE(target.text().isEmpty());
}
