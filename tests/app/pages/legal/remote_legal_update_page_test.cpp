/*
 * Checks the introduction that introFor() picks for an update: without consent it is a plain
 * notice, with consent the text depends on the scope.
 */
#include "app/models/legal/remote_legal_update.h"
#include "app/pages/legal/remote_legal_update_page.h"
#include "tests/app/models/legal/legal_release_fixture.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

TEST(RemoteLegalUpdatePage, IntroducesEachKindOfUpdate)
{
    // A fixed moment keeps parsing independent of the day the test runs.
    const auto now = QDateTime::fromString(QStringLiteral("2026-01-01T00:00:00Z"), Qt::ISODate);
    LegalReleaseFixture f = LegalReleaseFixture().withNewDocuments("v2");
    f.legalVersion = 2;
    const auto package = LegalReleaseFixture().binding();
    // Parses each update against the unchanged fixture's binding, while `f` has new documents and
    // version 2. The result is dereferenced directly, so every scope used here has to parse.
    const auto intro = [&](const char *scope, bool consent) {
        return RemoteLegalUpdatePage::introFor(
            *RemoteLegalUpdate::parse(f.remote(2, scope, consent), package, now));
    };
    EXPECT_EQ(intro("bootstrap", false),
              QStringLiteral("本次为说明更新，不改变您的已有授权。您可以查看更新后的完整正文。"));
    EXPECT_EQ(
        intro("bootstrap", true),
        QStringLiteral("请查看本次涉及基础服务的处理变化。同意后继续；相机、通讯录等可选用途仍会"
                       "单独征求确认。"));
    EXPECT_EQ(
        intro("contact_match", true),
        QStringLiteral("本次更新仅涉及通讯录匹配。暂不同意不影响其他基础服务，使用该功能时仍需单"
                       "独确认。"));
    EXPECT_EQ(
        intro("diagnostic_feedback", true),
        QStringLiteral("本次更新仅涉及诊断反馈。暂不同意不影响其他基础服务，使用该功能时仍需单独"
                       "确认。"));
}
