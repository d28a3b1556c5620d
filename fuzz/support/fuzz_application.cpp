#include "fuzz_application.h"

#include <QCoreApplication>

namespace orvat::fuzz {

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    // Lives until the process ends, as the fuzzing loop does.
    new QCoreApplication(argc, argv);
}

} // namespace orvat::fuzz
