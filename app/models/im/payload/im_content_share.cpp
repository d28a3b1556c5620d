/*
 * Reads share cards and their previews from JSON, checks them and writes them back. Decoding a
 * share collects its three required texts, hands a preview member, if there is one, to the preview
 * decoder, and keeps the result only when type, id and origin pass their checks. A public preview
 * goes through publicSummary whether it is built locally or decoded, so both ways give the same
 * cleaned texts. Writing checks nothing: toJson emits what the fields hold.
 */
#include "im_content_share.h"

#include "im_display_text.h"

#include <QRegularExpression>
#include <QUrl>

namespace orvat {

namespace {
constexpr qsizetype kTitleLimit = 80;
constexpr qsizetype kSummaryLimit = 120;
constexpr qsizetype kImageUrlLimit = 1024;
constexpr qint64 kLargestShareId = 9007199254740991LL; // 2^53 - 1

const char kRestricted[] = "restricted_placeholder";
const char kPublic[] = "public_summary";

bool isVersionOne(const Json &object)
{
    // The comparison is numeric, so 1 and 1.0 both pass, while the text "1" fails the type test.
    const auto it = object.find("version");
    return it != object.end() && it->is_number() && *it == 1;
}

std::optional<QString> textMember(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return toQString(it->get<std::string>());
}

QString cleanedText(const QString &text, qsizetype limit)
{
    // The order matters: a direction mark at either end first becomes a space and is then trimmed
    // away, and the cut comes last so that the limit counts only what is left. U+200E followed by
    // "Hi" gives "Hi".
    return cutToCodePoints(hiddenFormatCharactersAsSpaces(text).trimmed(), limit);
}

QString cleanedImageUrl(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.size() > kImageUrlLimit)
        return {};
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasFragment())
        return {};
    // The trimmed text is returned, not the parsed address written out again, so the sender's
    // spelling is kept.
    return trimmed;
}
} // namespace

ImSharePreview ImSharePreview::restrictedPlaceholder()
{
    ImSharePreview preview;
    preview.restricted = true;
    return preview;
}

ImSharePreview ImSharePreview::publicSummary(const QString &title, const QString &summary,
                                             const QString &imageUrl)
{
    ImSharePreview preview;
    preview.title = cleanedText(title, kTitleLimit);
    preview.summary = cleanedText(summary, kSummaryLimit);
    preview.imageUrl = cleanedImageUrl(imageUrl);
    return preview;
}

std::optional<ImSharePreview> ImSharePreview::tryDecode(const Json &value)
{
    if (!value.is_object() || !isVersionOne(value))
        return std::nullopt;
    const auto mode = textMember(value, "disclosure_mode");
    if (mode == QLatin1String(kRestricted))
        return restrictedPlaceholder();
    // The mode is an optional, and an empty one equals neither name, so a missing or non-text mode
    // ends here together with unknown ones.
    if (mode != QLatin1String(kPublic))
        return std::nullopt;
    const auto title = textMember(value, "title");
    const auto summary = textMember(value, "summary");
    const auto imageUrl = textMember(value, "image_url");
    // The three members must be present as texts but may be empty; an unusable image address costs
    // the preview only its image.
    if (!title || !summary || !imageUrl)
        return std::nullopt;
    return publicSummary(*title, *summary, *imageUrl);
}

OrderedJson ImSharePreview::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["version"] = 1;
    if (restricted) {
        // Returning early keeps title, summary and image address out of the JSON even if those
        // fields hold text.
        json["disclosure_mode"] = kRestricted;
        return json;
    }
    json["disclosure_mode"] = kPublic;
    json["title"] = toStdString(title);
    json["summary"] = toStdString(summary);
    json["image_url"] = toStdString(imageUrl);
    return json;
}

bool isImContentShareType(const QString &type)
{
    return type == QLatin1String("post") || type == QLatin1String("creator") ||
           type == QLatin1String("community");
}

bool isImContentShareId(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("^[1-9][0-9]{0,15}$"));
    if (!pattern.match(id).hasMatch())
        return false;
    bool ok = false;
    const qint64 value = id.toLongLong(&ok);
    // Sixteen digits fit easily in a qint64, so this bound does the real work: 9007199254740991
    // passes, while 9007199254740992 has the same length and fails.
    return ok && value <= kLargestShareId;
}

bool isImContentShareOrigin(const QString &origin)
{
    const QUrl url(origin, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() ||
        !url.userInfo().isEmpty() || url.port() != -1 || !url.path().isEmpty() || url.hasQuery() ||
        url.hasFragment())
        return false;
    return origin == QStringLiteral("https://") + url.host(QUrl::FullyEncoded);
}

bool ImContentShare::isValid() const
{
    return isImContentShareType(type) && isImContentShareId(id) && isImContentShareOrigin(origin);
}

std::optional<ImContentShare> ImContentShare::tryDecode(const Json &value)
{
    if (!value.is_object() || !isVersionOne(value))
        return std::nullopt;
    const auto type = textMember(value, "type");
    const auto id = textMember(value, "id");
    const auto origin = textMember(value, "origin");
    if (!type || !id || !origin)
        return std::nullopt;
    ImContentShare share{*type, *id, *origin, std::nullopt};
    if (const auto it = value.find("preview"); it != value.end())
        share.preview = ImSharePreview::tryDecode(*it);
    if (!share.isValid())
        return std::nullopt;
    return share;
}

OrderedJson ImContentShare::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["version"] = 1;
    json["type"] = toStdString(type);
    json["id"] = toStdString(id);
    json["origin"] = toStdString(origin);
    if (preview)
        json["preview"] = preview->toJson();
    return json;
}

ImContentShare ImContentShare::withoutPreview() const
{
    ImContentShare copy = *this;
    copy.preview.reset();
    return copy;
}

} // namespace orvat
