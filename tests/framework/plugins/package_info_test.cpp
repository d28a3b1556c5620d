#include "framework/plugins/package_info.h"
#include "framework/plugins/platform_exception.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/thrown_by.h"

#include <gtest/gtest.h>

using namespace orvat;

TEST(PackageInfo, ReadsTheFourFields)
{
    test::TestEngine engine;
    engine.packageInfo().setValues({QStringLiteral("Sorvane"), QStringLiteral("com.brelmoxa.sorv"),
                                    QStringLiteral("1.0.3"), QStringLiteral("42")});
    const PackageDetails details = test::runTask(PackageInfo(engine.messenger()).getAll());
    EXPECT_EQ(details.appName, QStringLiteral("Sorvane"));
    EXPECT_EQ(details.packageName, QStringLiteral("com.brelmoxa.sorv"));
    EXPECT_EQ(details.version, QStringLiteral("1.0.3"));
    EXPECT_EQ(details.buildNumber, QStringLiteral("42"));
}

TEST(PackageInfo, MissingFieldsAreEmptyAndOtherShapesInvalid)
{
    BinaryMessenger messenger;
    QVariant answer = QVariantMap{{QStringLiteral("version"), QStringLiteral("1.0.3")}};
    messenger.setMethodHandler(
        QStringLiteral("orvat/package_info"),
        [&answer](const MethodCall &, MethodReply reply) { reply.success(answer); });
    PackageInfo info(&messenger);
    const PackageDetails partial = test::runTask(info.getAll());
    EXPECT_EQ(partial.version, QStringLiteral("1.0.3"));
    EXPECT_TRUE(partial.buildNumber.isEmpty());

    for (const QVariant &bad : {QVariant(QStringLiteral("1.0.3")),
                                QVariant(QVariantMap{{QStringLiteral("version"), 1}})}) {
        answer = bad;
        const auto error = test::thrownBy<PlatformException>(info.getAll());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), QString::fromLatin1(kInvalidResultCode));
    }

    BinaryMessenger bare;
    EXPECT_TRUE(test::thrownBy<PluginUnavailableException>(PackageInfo(&bare).getAll()));
}
