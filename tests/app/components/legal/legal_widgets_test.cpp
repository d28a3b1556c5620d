/*
 * Tests three steps that put legal documents before the user: a presentation built from a release
 * binding, consent content built from options, and a card built from a consent record. The
 * presentation is compared as plain values. The two widgets are driven by clicking their buttons
 * while lambdas capture the signals they send. Neither widget is shown by its test, so the
 * visibility of the consent labels is asked relative to their parent.
 */
#include "app/components/legal/legal_record_card.h"
#include "app/components/legal/privacy_consent_content.h"
#include "app/models/legal/privacy_consent_presentation.h"
#include "tests/app/models/legal/legal_release_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

TEST(PrivacyConsentPresentation, ShowsANoticeInsteadOfADateAndASummaryOnlyForUpdates)
{
    LegalReleaseFixture f;
    // Beijing is eight hours ahead of UTC, so 20:00 on 31 January is 04:00 on 1 February there. A
    // date cut straight from this string would give the wrong day.
    f.effectiveAt = "2025-01-31T20:00:00Z";
    auto first = PrivacyConsentPresentation::bound(f.binding(), false);
    EXPECT_EQ(first.effectiveDate, QStringLiteral("2025-02-01")) << "Beijing time";
    EXPECT_FALSE(first.effectiveNotice);
    EXPECT_FALSE(first.changeSummary) << "a first-time user sees no summary";
    EXPECT_EQ(first.documentLabels(), QStringList({"用户协议", "隐私政策"}));
    EXPECT_EQ(first.assetOf("隐私政策"), f.document("privacy_policy").asset());

    // Starts from the fixture's own JSON and adds only the notice, so the date that vanishes below
    // does so because of the notice. The true passed this time is what brings the change summary,
    // which the first call with false left out.
    OrderedJson withNotice = f.json();
    withNotice["effective_notice"] = "更新后的协议自发布之日起生效";
    const auto updated =
        PrivacyConsentPresentation::bound(LegalReleaseBinding::fromJson(withNotice), true);
    EXPECT_FALSE(updated.effectiveDate);
    EXPECT_EQ(updated.effectiveNotice, QStringLiteral("更新后的协议自发布之日起生效"));
    EXPECT_EQ(updated.changeSummary, f.changeSummary);
}

TEST(PrivacyConsentContent, FollowsSavingDeclinedAndErrors)
{
    PrivacyConsentContentOptions options;
    options.documentLabels = {QStringLiteral("用户协议"), QStringLiteral("隐私政策")};
    // Both the notice and the date are set on purpose: the single label has to choose, and only
    // then can the test tell which one wins.
    options.effectiveNotice = QStringLiteral("立即生效");
    options.effectiveDate = QStringLiteral("2025-02-01");
    PrivacyConsentContent content(options);
    content.resize(390, 800);
    QStringList opened;
    int accepts = 0;
    QObject::connect(&content, &PrivacyConsentContent::documentRequested,
                     [&](const QString &label) { opened.append(label); });
    QObject::connect(&content, &PrivacyConsentContent::acceptRequested, [&] { ++accepts; });

    auto *effective = content.findChild<QLabel *>(QStringLiteral("effective"));
    EXPECT_EQ(effective->text(), QStringLiteral("立即生效")) << "the notice wins over the date";
    // The content is not shown here, so isVisible would be false for every child. isVisibleTo asks
    // instead whether the label would appear if its parent did.
    EXPECT_FALSE(content.findChild<QLabel *>(QStringLiteral("declined"))->isVisibleTo(&content));
    EXPECT_FALSE(content.findChild<QLabel *>(QStringLiteral("error"))->isVisibleTo(&content));

    content.setSaving(true);
    EXPECT_EQ(content.acceptButton()->text(), QStringLiteral("正在保存"));
    EXPECT_FALSE(content.acceptButton()->isEnabled());
    EXPECT_FALSE(content.declineButton()->isEnabled());
    // Saving has to end before the click below, since a disabled button ignores click(). The
    // declined and error states are then set together: neither label hides the other, and the
    // accept button still works.
    content.setSaving(false);
    content.setDeclined(true);
    content.setErrorMessage(QStringLiteral("无法保存隐私选择，请重试"));
    EXPECT_TRUE(content.findChild<QLabel *>(QStringLiteral("declined"))->isVisibleTo(&content));
    EXPECT_TRUE(content.findChild<QLabel *>(QStringLiteral("error"))->isVisibleTo(&content));
    content.acceptButton()->click();
    EXPECT_EQ(accepts, 1);

    // The search by type can return the accept and decline buttons as well, so the document row is
    // picked by its text.
    for (auto *row : content.findChildren<QAbstractButton *>()) {
        if (row->text() == QStringLiteral("隐私政策"))
            row->click();
    }
    EXPECT_EQ(opened, QStringList{"隐私政策"});

    PrivacyConsentContentOptions notice = options;
    notice.acknowledgeOnly = true;
    PrivacyConsentContent acknowledge(notice);
    EXPECT_EQ(acknowledge.acceptButton()->text(), QStringLiteral("我知道了"));
    // With acknowledgeOnly there is no decline button and declineButton() returns null, so code
    // that uses it must check first.
    EXPECT_FALSE(acknowledge.declineButton());
}

TEST(LegalRecordCard, ShowsConsentTimesInBeijingTime)
{
    struct Case
    {
        const char *acceptedAt;
        const char *shown;
    };
    // A time without a zone is read as UTC: 08:30 becomes 16:30. With +08:00 the clock time stays
    // 08:30, and the outer spaces and the fraction of a second disappear. 20:00 at -0500 is 01:00
    // UTC on the next day, hence 09:00 on 1 January 2025. Unreadable or empty text gives the fixed
    // message instead of a date.
    const std::vector<Case> cases = {
        {"2024-05-01T08:30:00", "2024-05-01 16:30:00（北京时间）"},
        {"2024-05-01T08:30:00Z", "2024-05-01 16:30:00（北京时间）"},
        {" 2024-05-01T08:30:00.250+08:00 ", "2024-05-01 08:30:00（北京时间）"},
        {"2024-12-31T20:00:00-0500", "2025-01-01 09:00:00（北京时间）"},
        {"昨天", "时间暂不可用"},
        {"", "时间暂不可用"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LegalRecordCard::timeText(QString::fromUtf8(c.acceptedAt)),
                  QString::fromUtf8(c.shown))
            << c.acceptedAt;

    const OrderedJson record = {
        {"purpose", "diagnostic_feedback"},
        {"accepted_at", "2024-05-01T08:30:00Z"},
        {"documents",
         {{{"type", "privacy_policy"}, {"revision", "p1"}, {"sha256", "ab"}},
          {{"type", "user_agreement"}, {"revision", "u1"}, {"sha256", "cd"}}}}};
    LegalRecordCard card(record);
    EXPECT_EQ(card.findChild<QLabel *>(QStringLiteral("record_title"))->text(),
              QStringLiteral("诊断反馈"));
    EXPECT_EQ(LegalRecordCard::purposeTitle({{"purpose", "contact_match"}}),
              QStringLiteral("通讯录匹配"));
    // A purpose without a title of its own falls back to the general one, so a new purpose still
    // gets a readable card.
    EXPECT_EQ(LegalRecordCard::purposeTitle({{"purpose", "marketing"}}),
              QStringLiteral("协议确认"));
    // Each row must send its own document. The user agreement is second in the record, so revision
    // u1 shows that the clicked row did not simply send the first entry.
    OrderedJson opened;
    QObject::connect(&card, &LegalRecordCard::documentRequested,
                     [&](const OrderedJson &doc) { opened = doc; });
    for (auto *row : card.findChildren<QAbstractButton *>()) {
        if (row->text() == QStringLiteral("用户协议"))
            row->click();
    }
    EXPECT_EQ(opened["revision"], "u1");
}
