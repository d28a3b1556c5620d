/*
 * Checks how the post text field keeps to its maximum length, counted in UTF-16 units as QString
 * does. Text reaches the widget in two ways: insertAt inserts it directly at a chosen position,
 * and compose sends input method events. Direct insertions are cut at once, while a composition
 * may run past the limit until it is committed.
 */
#include "app/pages/publish_post/publish_post_text_edit.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QTextCursor>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

void insertAt(PublishPostTextEdit &edit, int position, const QString &text)
{
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(position);
    // textCursor() returns a copy, so moving it has no effect on the widget until it is set back.
    edit.setTextCursor(cursor);
    edit.insertPlainText(text);
}

void compose(PublishPostTextEdit &edit, const QString &preedit, const QString &commit = {})
{
    QInputMethodEvent event(preedit, {});
    event.setCommitString(commit);
    QCoreApplication::sendEvent(&edit, &event);
}

} // namespace

TEST(PublishPostTextEdit, TheCapCutsWhatWasJustEnteredNeverWhatWasThere)
{
    // One emoji takes two UTF-16 units. With 4999 in place only one unit is free, so the whole
    // emoji is dropped and the length stays 4999; with 4998 in place, the first of two emoji fits.
    const QString emoji = QStringLiteral("\U0001F600");
    const struct
    {
        const char *name;
        int before;     // 'x' already there
        int at;         // where the insertion goes
        QString insert; // what is inserted
        QString kept;   // what of the insertion stays
    } cases[] = {
        {"fits", 4990, 4990, QStringLiteral("abc"), QStringLiteral("abc")},
        {"cut at the end", 4998, 4998, QStringLiteral("abcd"), QStringLiteral("ab")},
        {"cut in the middle keeps the tail", 4998, 10, QStringLiteral("abcd"),
         QStringLiteral("ab")},
        {"no half surrogate pair", 4999, 4999, emoji, QString()},
        {"a whole pair when it fits", 4998, 4998, emoji + emoji, emoji},
    };
    for (const auto &c : cases) {
        PublishPostTextEdit edit;
        // "END" is the tail that was there before.
        edit.setPlainText(QString(c.before - 3, QLatin1Char('x')) + QStringLiteral("END"));
        insertAt(edit, c.at, c.insert);
        const QString text = edit.toPlainText();
        EXPECT_LE(text.size(), PublishPostTextEdit::maxLength) << c.name;
        EXPECT_TRUE(text.endsWith(c.at == c.before ? QStringLiteral("END") + c.kept
                                                   : QStringLiteral("END")))
            << c.name;
        // Together with the tail check, the exact size shows that the cut came out of the
        // insertion: 4998 plus "abcd" at position 10 gives 5000, with "ab" kept and "END" intact.
        EXPECT_EQ(text.size(), c.before + c.kept.size()) << c.name;
        if (c.at != c.before) {
            EXPECT_EQ(text.mid(c.at, c.kept.size()), c.kept) << c.name;
        }
    }
}

TEST(PublishPostTextEdit, ACompositionIsCutOnlyOnceCommittedAndAsAWhole)
{
    PublishPostTextEdit edit;
    edit.setPlainText(QString(4998, QLatin1Char('x')));
    // setPlainText leaves the cursor at the start, where the committed text would land in front of
    // the x's.
    QTextCursor end = edit.textCursor();
    end.movePosition(QTextCursor::End);
    edit.setTextCursor(end);

    // The nine preedit characters exceed the two free places, but preedit text is not part of the
    // document, so the size stays 4998.
    compose(edit, QStringLiteral("ni hao ma"));
    EXPECT_TRUE(edit.composing());
    EXPECT_EQ(edit.toPlainText().size(), 4998);

    // Committing three characters would make 5001, so the last one is dropped.
    compose(edit, QString(), QStringLiteral("你好吗"));
    EXPECT_FALSE(edit.composing());
    EXPECT_EQ(edit.toPlainText(), QString(4998, QLatin1Char('x')) + QStringLiteral("你好"));
}
