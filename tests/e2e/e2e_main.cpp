// The end-to-end test's main: unlike the other test executables it keeps the
// home it is given, so that a second run finds what the first one stored. It
// only runs inside the temporary home of scripts/with-desktop-services.sh.
#include "tests/support/double_end_guard.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The names the real executable runs under, so settings land where its own do.
    QApplication::setApplicationName(QStringLiteral("Sorvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Sorvane"));
    orvat::test::DoubleEndGuard::install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
