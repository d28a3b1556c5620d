/*
 * Checks how a text edit with a length limit cuts what is entered, counted in QString's UTF-16
 * units. One test replaces selections through insertPlainText(); the other sends input method
 * events, where the preedit may run past the limit and the cut comes with the commit.
 */
#include "app/components/common/text/orvat_limited_text_edit.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QTextCursor>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

// One step of a composition: a preedit without a commit starts or continues it, an empty preedit
// with a commit ends it. sendEvent() delivers at once, so the edit has handled the event on
// return.
void compose(OrvatLimitedTextEdit &edit, const QString &preedit, const QString &commit = {})
{
    QInputMethodEvent event(preedit, {});
    event.setCommitString(commit);
    QCoreApplication::sendEvent(&edit, &event);
}

} // namespace

// A replaced selection counts as entered text: the cut takes from the
// replacement and leaves the text around it alone, whatever the limit.
TEST(OrvatLimitedTextEdit, AReplacementIsCutFromItsOwnText)
{
    // One visible character of 8 units: three emoji of 2 and two joiners of 1. In the third case 7
    // units stay around the selection, so 3 of the 10 are free: Z takes one, and the 2 left can't
    // hold the family.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const struct
    {
        const char *name;
        int limit;
        QString before;
        int from;
        int to;
        QString replacement;
        QString after;
    } cases[] = {
        {"a longer replacement keeps its head", 10, QStringLiteral("abcdefghij"), 2, 3,
         QStringLiteral("XYZ"), QStringLiteral("abXdefghij")},
        {"a shorter replacement stays whole", 10, QStringLiteral("abcdefghij"), 2, 5,
         QStringLiteral("XY"), QStringLiteral("abXYfghij")},
        {"no cluster is split", 10, QStringLiteral("abcdefgh"), 0, 1, QStringLiteral("Z") + family,
         QStringLiteral("Zbcdefgh")},
        {"a cluster that does not fit goes whole", 12, QStringLiteral("abcdefgh"), 0, 0, family,
         QStringLiteral("abcdefgh")},
    };
    for (const auto &c : cases) {
        OrvatLimitedTextEdit edit(c.limit);
        EXPECT_EQ(edit.lengthLimit(), c.limit) << c.name;
        edit.setPlainText(c.before);
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(c.from);
        cursor.setPosition(c.to, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
        edit.insertPlainText(c.replacement);
        EXPECT_EQ(edit.toPlainText(), c.after) << c.name;
        EXPECT_LE(edit.toPlainText().size(), c.limit) << c.name;
    }
}

// Typing while composing goes on past the limit; the commit is cut once, and
// the caret stays where the kept text ends.
TEST(OrvatLimitedTextEdit, CompositionsAreCutWhenCommitted)
{
    OrvatLimitedTextEdit edit(6);
    edit.setPlainText(QStringLiteral("abcd"));
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(2);
    edit.setTextCursor(cursor);

    compose(edit, QStringLiteral("zhong wen"));
    EXPECT_TRUE(edit.composing());
    // Three characters come into a text of 4 with a limit of 6, so the last is dropped and the
    // caret moves from 2 to 4.
    compose(edit, QString(), QStringLiteral("中文字"));
    EXPECT_FALSE(edit.composing());
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("ab中文cd"));
    EXPECT_EQ(edit.textCursor().position(), 4);
}
