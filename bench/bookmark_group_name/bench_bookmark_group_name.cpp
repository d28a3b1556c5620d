// The name rules of bookmark groups, which the name editor runs on every
// change of its text (targets: 50 µs, 0.5 ms and 20 ms):
// - parsing the longest name that passes, 2 048 UTF-8 bytes: 20 capital
//   letters each carrying about 50 combining marks of two classes in turn,
//   so ordering, composition and folding all have work; and a 2 048-byte
//   name of Chinese characters, refused after counting;
// - the editor's error for a new name against 20 groups;
// - a pasted flood of 100 000 combining marks: parse (refused) alone, and
//   with the editor's length counter as the editor calls both.
#include "app/core/errors/format_exception.h"
#include "app/core/text/bookmark_group_name.h"
#include "app/models/bookmark_group/bookmark_group_name_error.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace orvat;

namespace {

QString longestMarkedName()
{
    constexpr int clusters = 20;
    constexpr int marks = (2048 - clusters) / 2; // two bytes each
    QString name;
    for (int c = 0; c < clusters; ++c) {
        name += QChar(u'A' + c);
        const int own = marks / clusters + (c < marks % clusters ? 1 : 0);
        for (int m = 0; m < own; ++m)
            name += QChar(m % 2 == 0 ? 0x0301 : 0x0316);
    }
    return name;
}

QString chineseName()
{
    const QString phrase = QStringLiteral("周末旅行美食收藏");
    QString name;
    while (name.toUtf8().size() + 3 <= 2048)
        name += phrase[name.size() % phrase.size()];
    return name;
}

QString markFlood()
{
    QString flood = QStringLiteral("旅");
    for (int i = 0; i < 50000; ++i)
        flood += QStringLiteral("\u0301\u0316");
    return flood;
}

void requireBytes(const QString &name, qsizetype bytes)
{
    if (name.toUtf8().size() != bytes)
        std::abort();
}

void BM_ParseLongestName(benchmark::State &state)
{
    const QString name = longestMarkedName();
    requireBytes(name, 2048);
    for (auto _ : state)
        benchmark::DoNotOptimize(BookmarkGroupName::parse(name));
}
BENCHMARK(BM_ParseLongestName)->Unit(benchmark::kMicrosecond);

void BM_ParseChineseName(benchmark::State &state)
{
    const QString name = chineseName();
    for (auto _ : state) {
        try {
            BookmarkGroupName::parse(name);
            std::abort(); // more than 20 characters
        } catch (const FormatException &e) {
            benchmark::DoNotOptimize(e.message());
        }
    }
}
BENCHMARK(BM_ParseChineseName)->Unit(benchmark::kMicrosecond);

void BM_NameErrorAgainstTwentyGroups(benchmark::State &state)
{
    const QStringList names = {
        QStringLiteral("旅行"),          QStringLiteral("美食"),
        QStringLiteral("Straße"),        QStringLiteral("Café au lait"),
        QStringLiteral("读书笔记"),      QStringLiteral("周末 出游"),
        QStringLiteral("健身计划"),      QStringLiteral("\U0001F1E8\U0001F1F3 国庆"),
        QStringLiteral("摄影灵感"),      QStringLiteral("家居装修"),
        QStringLiteral("育儿经验"),      QStringLiteral("电影清单"),
        QStringLiteral("音乐 playlist"), QStringLiteral("工作资料"),
        QStringLiteral("穿搭"),          QStringLiteral("宠物 \U0001F431"),
        QStringLiteral("数码产品"),      QStringLiteral("Ελληνικά"),
        QStringLiteral("한국 여행"),     QStringLiteral("待看"),
    };
    QList<BookmarkGroup> groups;
    for (int i = 0; i < names.size(); ++i)
        groups.append(BookmarkGroup{QStringLiteral("g%1").arg(i), names[i], i});
    const QString typed = QStringLiteral("新的分组 New Name");
    if (bookmarkGroupNameError(typed, groups, std::nullopt))
        std::abort();
    for (auto _ : state)
        benchmark::DoNotOptimize(bookmarkGroupNameError(typed, groups, std::nullopt));
}
BENCHMARK(BM_NameErrorAgainstTwentyGroups)->Unit(benchmark::kMicrosecond);

void BM_ParseMarkFlood(benchmark::State &state)
{
    const QString flood = markFlood();
    for (auto _ : state) {
        try {
            BookmarkGroupName::parse(flood);
            std::abort(); // over 2 048 bytes
        } catch (const FormatException &e) {
            benchmark::DoNotOptimize(e.message());
        }
    }
}
BENCHMARK(BM_ParseMarkFlood)->Unit(benchmark::kMillisecond);

void BM_EditorOnMarkFlood(benchmark::State &state)
{
    const QString flood = markFlood();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bookmarkGroupNameError(flood, {}, std::nullopt));
        benchmark::DoNotOptimize(bookmarkGroupNameLength(flood));
    }
}
BENCHMARK(BM_EditorOnMarkFlood)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
