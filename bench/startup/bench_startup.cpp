// Start-up figures of the app, measured the way a user meets them: from the
// moment the process exists to the first frame of the main window, and the
// resident memory once it has been idle for a second. Each figure comes from a
// fresh process (this executable run again with --measure), so dynamic loading
// and first-use costs count every time.
#include "engine/engine_host.h"
#include "runner/main_window.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// An odd count, so the median is a real middle run: after sorting, index 7 / 2 = 3 is the fourth
// of seven.
constexpr int kRuns = 7;
constexpr double kFirstFrameTargetMs = 300;
// Compared with the kB figure divided by 1024, so 80 here means 81920 kB.
constexpr double kIdleRssTargetMb = 80;

// The clock matters to the callers: boot time is set against the kernel's process start, monotonic
// time is passed from the parent process to the child, and the process CPU clock counts the time
// spent by its threads together.
double nowMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// When the kernel started this process, on the boot-time clock (10 ms steps).
double processStartMs()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // The split starts two characters past the last ')', so index 0 is field 3 and field 22 sits
    // at index 22 - 3 = 19.
    const double ticks = fields.value(19).toDouble(); // field 22: starttime
    // Ticks become milliseconds: at 100 ticks a second, 12345 ticks are 123450 ms after boot.
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line reads like "VmRSS:   81234 kB". Dropping the six characters of the label and
        // trimming leaves the number as the first word.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Notes when the first paint of a window's widgets begins, to show how long
// after it the engine's first-frame signal comes.
class FirstPaintClock : public QObject
{
public:
    explicit FirstPaintClock(const QWidget *window)
        : m_window(window)
    {
        // A filter on the application object sees the events of all its widgets, so the children
        // of the window need no filter of their own. The QApplication must exist by now.
        qApp->installEventFilter(this);
    }

    // On the boot-time clock; negative until the first paint.
    double paintedAtMs() const { return m_paintedAtMs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The negative start value doubles as "not painted yet", so a later paint cannot move the
        // time.
        if (event->type() == QEvent::Paint && m_paintedAtMs < 0) {
            const auto *widget = qobject_cast<const QWidget *>(watched);
            // A child's paint counts as well as the window's own, since window() gives the
            // top-level widget; paints in other top-level windows are passed over.
            if (widget && widget->window() == m_window) {
                m_paintedAtMs = nowMs(CLOCK_BOOTTIME);
                // Its work is done after one hit, and leaving it installed would add a call to
                // each later event of the run being measured.
                qApp->removeEventFilter(this);
            }
        }
        // The event goes on to its widget afterwards, so the time noted is when the paint begins
        // and not when it ends.
        return QObject::eventFilter(watched, event);
    }

private:
    const QWidget *m_window;
    double m_paintedAtMs = -1;
};

// One start of the app, as the runner does it; prints the figures and quits.
int measure(int argc, char **argv, double spawnedAtMs)
{
    // Trace lines go to stderr because stdout is the pipe on which the parent reads the figures.
    const auto mark = [](const char *what) {
        if (getenv("SORVANE_BENCH_TRACE"))
            std::fprintf(stderr, "%7.1f ms (%6.1f ms CPU) %s\n",
                         nowMs(CLOCK_BOOTTIME) - processStartMs(), nowMs(CLOCK_PROCESS_CPUTIME_ID),
                         what);
    };
    mark("main");
    QApplication app(argc, argv);
    mark("QApplication");
    app.setQuitOnLastWindowClosed(true);
    app.setApplicationName(QStringLiteral("Sorvane"));
    app.setApplicationDisplayName(QStringLiteral("Sorvane"));

    orvat::MainWindow window;
    mark("MainWindow");
    orvat::EngineHost *engine = window.attachEngine();
    mark("attachEngine (plug-ins registered)");
    // A failed load ends the process with code 2 before any figures are printed, and runOnce()
    // then counts the run as failed.
    if (const auto failure = engine->runModule(QCoreApplication::applicationDirPath())) {
        std::fprintf(stderr, "module not loaded: %s\n", qPrintable(*failure));
        return 2;
    }
    mark("runModule");
    double firstFrameMs = -1;
    double firstFrameFromSpawnMs = -1;
    double cpuMs = -1;
    double paintToSignalMs = -1;
    // Built before show(), so the filter is in place when the first paint arrives.
    const FirstPaintClock firstPaint(&window);
    // The lambda writes to locals of this function by reference; they stay alive because exec()
    // runs the event loop inside it.
    QObject::connect(engine, &orvat::EngineHost::firstFrame, &app, [&] {
        const double signalledAtMs = nowMs(CLOCK_BOOTTIME);
        // Both times are on the boot-time clock. The start is known only to a kernel tick, so this
        // figure is coarser than the one from the spawn time.
        firstFrameMs = signalledAtMs - processStartMs();
        if (firstPaint.paintedAtMs() >= 0)
            paintToSignalMs = signalledAtMs - firstPaint.paintedAtMs();
        cpuMs = nowMs(CLOCK_PROCESS_CPUTIME_ID);
        mark("first frame");
        // The parent took its time on the monotonic clock, which is shared by the processes of one
        // machine, so the two can be subtracted. Without a time from the parent the figure stays
        // -1.
        if (spawnedAtMs > 0)
            firstFrameFromSpawnMs = nowMs(CLOCK_MONOTONIC) - spawnedAtMs;
        // The times above are fixed at the signal; only the resident size is read a second later,
        // when start-up work has had time to settle.
        QTimer::singleShot(1000, &app, [&] {
            // The names and their order must match the sscanf pattern in runOnce(), which needs
            // all five values.
            std::printf("first_frame_ms=%.1f spawn_to_first_frame_ms=%.1f cpu_ms=%.1f "
                        "idle_rss_kb=%ld paint_to_signal_ms=%.2f\n",
                        firstFrameMs, firstFrameFromSpawnMs, cpuMs, residentKb(), paintToSignalMs);
            std::fflush(stdout);
            // Ends exec() with code 0, which the parent needs to accept the run.
            app.quit();
        });
    });
    window.show();
    mark("show");
    return app.exec();
}

struct Figures
{
    double firstFrameMs = 0;
    double spawnToFirstFrameMs = 0;
    double cpuMs = 0;
    long idleRssKb = 0;
    // -1 when no paint of the window was seen before the signal.
    double paintToSignalMs = 0;
};

// Starts this executable again to measure one start; its figures come back on a pipe.
std::optional<Figures> runOnce(const char *self, const std::string &spawnedAt)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the write end of the pipe; stderr is left alone, so its messages
    // still reach the terminal.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::string measureFlag = "--measure";
    std::string at = spawnedAt;
    // The order is the one main() reads: the flag as argv[1], the spawn time as argv[2]. The
    // strings are local copies because the array needs writable characters.
    char *arguments[] = {const_cast<char *>(self), measureFlag.data(), at.data(), nullptr};
    pid_t child = 0;
    // Passing environ hands the child the private home that compare() set up.
    const int spawned = posix_spawn(&child, self, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's own write end must go: while it is open the pipe never reports its end, and the
    // reading loop below would wait for ever.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return std::nullopt;
    }
    FILE *output = fdopen(pipeFds[0], "r");
    Figures f;
    bool seen = false;
    char line[256] = {};
    // Reads until the pipe closes and skips lines that are not the figures. Draining it before
    // waitpid() also means the child cannot block on a full pipe.
    while (output && std::fgets(line, sizeof line, output)) {
        if (std::sscanf(line,
                        "first_frame_ms=%lf spawn_to_first_frame_ms=%lf cpu_ms=%lf "
                        "idle_rss_kb=%ld paint_to_signal_ms=%lf",
                        &f.firstFrameMs, &f.spawnToFirstFrameMs, &f.cpuMs, &f.idleRssKb,
                        &f.paintToSignalMs) == 5)
            seen = true;
    }
    if (output)
        std::fclose(output);
    int status = 0;
    waitpid(child, &status, 0);
    // Figures alone are not enough: a start that printed them and then crashed while shutting down
    // is a failed run too.
    if (!seen || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return f;
}

// Sorts its own copy. An even count gives the upper of the two middle values: 1, 2, 3, 4 gives 3.
// No values give 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Runs the child processes one after another and prints their figures and medians. The environment
// is changed in this process and inherited by the children; the temporary home outlives them
// because runOnce() waits for each. All runs share that home, so a later start finds what an
// earlier one left there.
int compare(const char *self)
{
    // A private home: the app must not read or change the user's own settings.
    QTemporaryDir home;
    for (const char *dir : {"config", "data", "cache", "state", "runtime"})
        QDir(home.path()).mkpath(QString::fromLatin1(dir));
    // A runtime folder is expected to be open to its owner alone.
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("HOME", qPrintable(home.path()), 1);
    setenv("XDG_CONFIG_HOME", qPrintable(home.filePath(QStringLiteral("config"))), 1);
    setenv("XDG_DATA_HOME", qPrintable(home.filePath(QStringLiteral("data"))), 1);
    setenv("XDG_CACHE_HOME", qPrintable(home.filePath(QStringLiteral("cache"))), 1);
    setenv("XDG_STATE_HOME", qPrintable(home.filePath(QStringLiteral("state"))), 1);
    setenv("XDG_RUNTIME_DIR", qPrintable(home.filePath(QStringLiteral("runtime"))), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS"); // keep the user's keyring out of it
    // A platform chosen by the caller is kept, so the same bench can also run on a real display.
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    std::vector<Figures> runs;
    for (int i = 0; i < kRuns; ++i) {
        // Taken afresh right before each spawn, so the child's figure includes creating the
        // process and loading its libraries.
        const std::string spawnedAt = std::to_string(nowMs(CLOCK_MONOTONIC));
        const auto figures = runOnce(self, spawnedAt);
        // One failed run ends the comparison, so the medians below are over the full kRuns.
        if (!figures) {
            std::fprintf(stderr, "run %d failed\n", i + 1);
            return 1;
        }
        const Figures &f = *figures;
        std::printf("run %d: first frame %.0f ms after process start (%.1f ms after spawn, "
                    "%.1f ms of CPU; signalled %.2f ms after the first paint began), idle RSS "
                    "%.1f MB\n",
                    i + 1, f.firstFrameMs, f.spawnToFirstFrameMs, f.cpuMs, f.paintToSignalMs,
                    f.idleRssKb / 1024.0);
        runs.push_back(f);
    }

    std::vector<double> frames, spawned, cpu, rss, paintToSignal;
    for (const Figures &f : runs) {
        paintToSignal.push_back(f.paintToSignalMs);
        frames.push_back(f.firstFrameMs);
        cpu.push_back(f.cpuMs);
        spawned.push_back(f.spawnToFirstFrameMs);
        rss.push_back(f.idleRssKb / 1024.0);
    }
    const double frameMedian = median(frames);
    const double rssMedian = median(rss);
    std::printf("median of %d: first frame %.0f ms after process start (%.1f ms after spawn, "
                "%.1f ms of CPU; target %.0f ms), idle RSS %.1f MB (target %.0f MB)\n",
                kRuns, frameMedian, median(spawned), median(cpu), kFirstFrameTargetMs, rssMedian,
                kIdleRssTargetMb);
    // The largest value exists because a failed run has already returned, leaving kRuns entries in
    // the list.
    std::printf("first-frame signal after the first paint began: median %.2f ms, at most %.2f ms\n",
                median(paintToSignal),
                *std::max_element(paintToSignal.begin(), paintToSignal.end()));
    double load[3] = {};
    if (getloadavg(load, 3) > 0)
        std::printf(
            "load average %.1f on %ld cores (other work on the machine slows every start)\n",
            load[0], sysconf(_SC_NPROCESSORS_ONLN));
    // A missed target is only printed; the exit code is 1 for a failed run and 0 otherwise.
    std::printf("first frame: %s, idle memory: %s\n",
                frameMedian <= kFirstFrameTargetMs ? "within target" : "MISSED",
                rssMedian <= kIdleRssTargetMb ? "within target" : "MISSED");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Without a second argument the spawn time is 0, which measure() takes as unknown.
    if (argc >= 2 && std::string(argv[1]) == "--measure")
        return measure(argc, argv, argc >= 3 ? std::atof(argv[2]) : 0);
    // readlink() writes no terminator. The zeroed buffer and the one byte held back supply it.
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    // The resolved path works from any folder, while argv[0] may be a bare name that posix_spawn()
    // would not look up in PATH.
    return compare(length > 0 ? self : argv[0]);
}
