/*
 * Calls the feedback form's helper functions directly, without a page or a server. One derives a
 * screenshot's MIME type from its file name, one joins the parts of the submission text and one
 * builds the key a text draft is stored under. The table rows run under SCOPED_TRACE, so a failure
 * names its row.
 */
#include "app/pages/mine/feedback_form.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

TEST(FeedbackForm, AScreenshotsTypeComesFromItsNameAlone)
{
    struct Case
    {
        const char *name;
        const char *type; // null: refused
    };
    // Only the last suffix counts, in either case: "a.b.Png" is a PNG, "notes.png.txt" is refused,
    // and "jpg" without a dot has no suffix.
    const Case cases[] = {
        {"IMG_0001.JPG", "image/jpeg"},
        {"photo.jpeg", "image/jpeg"},
        {"a.b.Png", "image/png"},
        {"x.webp", "image/webp"},
        {"anim.gif", nullptr},
        {"notes.png.txt", nullptr},
        {"jpg", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto type = feedbackEvidenceMimeType(QString::fromUtf8(c.name));
        if (c.type) {
            EXPECT_EQ(type, QString::fromUtf8(c.type));
        } else {
            EXPECT_FALSE(type);
        }
    }
}

TEST(FeedbackForm, TheSubmissionTextJoinsPreparedTextDescriptionAndDiagnostics)
{
    struct Case
    {
        const char *what;
        QString prepared;
        QString description;
        std::optional<QString> diagnostics;
        QString expected;
    };
    // The description is trimmed and a blank line separates the parts, so "说明\n" adds no extra
    // break before the diagnostics heading.
    const Case cases[] = {
        {"the description alone", QString(), QStringLiteral("  说明文字  "), std::nullopt,
         QStringLiteral("说明文字")},
        {"a blank prepared text counts as none", QStringLiteral(" \n"), QStringLiteral("说明"),
         std::nullopt, QStringLiteral("说明")},
        {"all three", QStringLiteral("内容处置异议\n处置编号：7"), QStringLiteral("说明\n"),
         QStringLiteral("版本：1.0.3"),
         QStringLiteral("内容处置异议\n处置编号：7\n\n说明\n\n诊断信息：\n版本：1.0.3")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(feedbackSubmissionText(c.prepared, c.description, c.diagnostics), c.expected);
    }
    // The account id is trimmed, and no account gives "guest".
    EXPECT_EQ(feedbackDraftKey(QStringLiteral("prod"), QStringLiteral(" 42 ")),
              QStringLiteral("feedback.textDraft.v1.prod.42"));
    EXPECT_EQ(feedbackDraftKey(QStringLiteral("prod"), std::nullopt),
              QStringLiteral("feedback.textDraft.v1.prod.guest"));
}

} // namespace
