// Figures of the profile editor's region sheet on a catalogue of the real
// size, generated here: 34 provinces (four municipalities, one province
// without cities), about 340 cities and about 3 000 districts.
//
// Decoding: the reply's envelope checked and its catalogue read straight from
// the bytes in one pass, as the client does; beside it, the two done apart.
// Opening: the sheet made on the catalogue at a region deep in it, laid out
// and painted once.
// Turning: one step of the province wheel (the city and district wheels
// refilled) and the sheet painted again.
// Each is timed many times; the median, the 95th percentile and the worst
// are printed, the sheet's at scale 1 and 2.
#include "app/api/client/envelope_reading.h"
#include "app/components/profile_edit/profile_wheel.h"
#include "app/components/profile_edit/profile_wheel_sheet.h"
#include "app/constants/orvat_theme.h"
#include "app/models/mine/china_region_catalog.h"
#include "framework/json/json.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvat;

namespace {

constexpr int kProvinces = 34;
const QSize kSheetSize(420, 420);

QByteArray catalogueReply(int *cityCount, int *districtCount)
{
    Json provinces = Json::array();
    *cityCount = 0;
    *districtCount = 0;
    for (int p = 0; p < kProvinces; ++p) {
        const std::string provinceCode = std::to_string(110000 + p * 10000);
        const bool municipality = p < 4;
        const bool withoutCities = p == kProvinces - 1;
        const std::string provinceName =
            (municipality ? "直辖市" : "测试省") + std::to_string(p + 1) + (municipality ? "" : "省");
        Json cities = Json::array();
        const int cityTotal = withoutCities ? 0 : municipality ? 1 : 12;
        for (int c = 0; c < cityTotal; ++c) {
            const std::string cityCode = std::to_string(110000 + p * 10000 + (c + 1) * 100);
            Json districts = Json::array();
            const int districtTotal = municipality ? 16 : (c == cityTotal - 1 ? 0 : 9);
            for (int d = 0; d < districtTotal; ++d) {
                districts.push_back({{"code", std::to_string(110000 + p * 10000 + (c + 1) * 100 + d + 1)},
                                     {"name", "第" + std::to_string(d + 1) + "区"}});
                ++*districtCount;
            }
            cities.push_back({{"code", cityCode},
                              {"name", municipality ? provinceName : "城市" + std::to_string(c + 1) + "市"},
                              {"children", std::move(districts)}});
            ++*cityCount;
        }
        Json province = {{"code", provinceCode}, {"name", provinceName}};
        if (!withoutCities)
            province["children"] = std::move(cities);
        provinces.push_back(std::move(province));
    }
    const Json envelope = {{"code", 0},
                           {"message", "ok"},
                           {"data", {{"version", "2026.1"}, {"scope", "cn"}, {"provinces", provinces}}}};
    return toJsonBytes(envelope);
}

struct Figures
{
    double median = 0;
    double p95 = 0;
    double worst = 0;
};

Figures figuresOf(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    return {at(0.5), at(0.95), ms.back()};
}

void print(const char *what, const Figures &f, double limit)
{
    std::printf("%-34s median %7.3f ms  p95 %7.3f ms  worst %7.3f ms  (limit %.0f ms)%s\n", what,
                f.median, f.p95, f.worst, limit, f.p95 < limit ? "" : "  OVER");
}

// Painted into one image per scale, as a window paints into its backing
// store: a fresh image each frame would time the allocator, not the sheet.
void paint(QWidget &sheet, QImage &backing, qreal dpr)
{
    const QSize size = sheet.size() * dpr;
    if (backing.size() != size)
        backing = QImage(size, QImage::Format_ARGB32_Premultiplied);
    backing.setDevicePixelRatio(dpr);
    backing.fill(Qt::white);
    QPainter painter(&backing);
    sheet.render(&painter);
}

MineRegion deepRegion(const ChinaRegionCatalog &catalog)
{
    const ChinaRegionNode &province = catalog.provinces[20];
    const ChinaRegionNode &city = province.children[5];
    const ChinaRegionNode &district = city.children[4];
    return {province.code, province.name, city.code, city.name, district.code, district.name};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    OrvatTheme::apply(OrvatTheme::light(), app);

    int cities = 0;
    int districts = 0;
    const QByteArray reply = catalogueReply(&cities, &districts);
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        std::printf("load average: %s", load.readLine().constData());
    std::printf("catalogue: %d provinces, %d cities, %d districts, %lld bytes\n", kProvinces,
                cities, districts, static_cast<long long>(reply.size()));

    // As the client decodes the reply: one pass that checks the envelope
    // (what the interceptors see) and reads the catalogue straight from the
    // bytes. Beside it, in turns, two passes: the envelope checked without its
    // `data`, then the catalogue read. The catalogue read last time is freed
    // outside the timer.
    std::vector<double> decoding, twoPasses, checking;
    ChinaRegionCatalog decoded;
    auto read = ChinaRegionCatalog::read;
    for (int i = 0; i < 200; ++i) {
        decoded = {};
        QElapsedTimer timer;
        timer.start();
        auto slot = std::make_shared<EnvelopeDataRead<ChinaRegionCatalog>>();
        if (!readSuccessfulEnvelope(reply, EnvelopeDataRead<ChinaRegionCatalog>::into(slot, read))) {
            std::printf("the reply is no successful envelope\n");
            return 1;
        }
        decoded = slot->take();
        decoding.push_back(double(timer.nsecsElapsed()) / 1e6);

        decoded = {};
        timer.start();
        if (!successfulEnvelopeWithoutData(reply))
            return 1;
        checking.push_back(double(timer.nsecsElapsed()) / 1e6);
        decoded = readEnvelopeData(reply, read);
        twoPasses.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    print("decoding (one pass, as the client)", figuresOf(decoding), 5);
    print("two passes, for comparison", figuresOf(twoPasses), 5);
    print("  of which checking the envelope", figuresOf(checking), 5);
    auto catalog = std::make_shared<const ChinaRegionCatalog>(std::move(decoded));
    const MineRegion current = deepRegion(*catalog);

    for (const qreal dpr : {1.0, 2.0}) {
        QImage backing;
        std::vector<double> opening;
        for (int i = 0; i < 100; ++i) {
            QElapsedTimer timer;
            timer.start();
            RegionPickerSheet sheet(catalog, current);
            sheet.resize(kSheetSize);
            sheet.ensurePolished();
            paint(sheet, backing, dpr);
            opening.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        print(dpr == 1 ? "opening the sheet @1x" : "opening the sheet @2x", figuresOf(opening), 16);

        RegionPickerSheet sheet(catalog, current);
        sheet.resize(kSheetSize);
        paint(sheet, backing, dpr);
        ProfileWheel *provinces = sheet.wheels().front();
        std::vector<double> turning;
        for (int round = 0; round < 6; ++round) {
            for (int p = 0; p < kProvinces; ++p) {
                const int next = round % 2 == 0 ? p : kProvinces - 1 - p;
                QElapsedTimer timer;
                timer.start();
                provinces->setCurrentIndex(next);
                paint(sheet, backing, dpr);
                turning.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
        }
        print(dpr == 1 ? "one province turn @1x" : "one province turn @2x", figuresOf(turning), 2);
    }
    return 0;
}
