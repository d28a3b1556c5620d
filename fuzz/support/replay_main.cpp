// Feeds stored inputs to the fuzz harnesses without libFuzzer. The test build
// compiles every harness into this one program (each under a name of its own,
// listed in replay_harnesses.h), and CTest runs it once per harness over its
// seed corpus and its regression inputs, so an input that once broke a
// harness fails `make test` when it breaks it again.
//
// Usage: fuzz_replay <harness> <file or folder>...
// A folder's files are fed in name order; a folder that does not exist holds
// nothing. No input at all is a failure: the harness would test nothing.

#include "replay_harnesses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <cstring>

namespace {

using Entry = int (*)(const std::uint8_t *, std::size_t);

Entry harnessNamed(const char *name)
{
    for (const auto &harness : orvat::fuzz::replayHarnesses) {
        if (std::strcmp(harness.name, name) == 0)
            return harness.entry;
    }
    return nullptr;
}

QStringList inputFiles(const QString &path)
{
    const QFileInfo info(path);
    if (info.isFile())
        return {path};
    QStringList files;
    const QDir folder(path);
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name))
        files.append(folder.filePath(name));
    return files;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <harness> <file or folder>...\n", argv[0]);
        return 2;
    }
    const Entry entry = harnessNamed(argv[1]);
    if (!entry) {
        std::fprintf(stderr, "fuzz_replay: no harness named %s\n", argv[1]);
        return 2;
    }
    int fed = 0;
    for (int i = 2; i < argc; ++i) {
        for (const QString &path : inputFiles(QString::fromLocal8Bit(argv[i]))) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "fuzz_replay: cannot read %s\n", qPrintable(path));
                return 1;
            }
            const QByteArray input = file.readAll();
            // Named first: an input that breaks an invariant aborts the program.
            std::printf("%s\n", qPrintable(path));
            std::fflush(stdout);
            entry(reinterpret_cast<const std::uint8_t *>(input.constData()),
                  std::size_t(input.size()));
            ++fed;
        }
    }
    if (fed == 0) {
        std::fprintf(stderr, "fuzz_replay: no inputs for %s\n", argv[1]);
        return 1;
    }
    std::printf("fuzz_replay: %s held on %d inputs\n", argv[1], fed);
    return 0;
}
