/*
 * Turns a stored share into JSON: what its viewers see, cut down to the title and author name in
 * restricted mode, and what it points to.
 */
#include "share_presentation_json.h"

namespace orvat::standin {

namespace {
OrderedJson metricsOf(const ShareRecord &share)
{
    // Text that doesn't parse, or parses to something else such as `[1]`, gives an empty object,
    // so `metrics` is an object either way.
    const auto parsed = tryParseJson(share.metricsJson.toUtf8());
    OrderedJson metrics = OrderedJson::object();
    if (parsed && parsed->is_object()) {
        for (auto it = parsed->begin(); it != parsed->end(); ++it)
            metrics[it.key()] = *it;
    }
    return metrics;
}
} // namespace

OrderedJson sharePresentationJson(const ShareRecord &share)
{
    OrderedJson p = OrderedJson::object();
    p["title"] = toStdString(share.title);
    // Returning here leaves the remaining keys out altogether instead of sending them as null.
    if (share.disclosureMode == QLatin1String("restricted_placeholder")) {
        p["author_name"] = toStdString(share.authorName);
        return p;
    }
    p["summary"] = toStdString(share.summary);
    p["image_url"] = toStdString(share.imageUrl);
    p["avatar_url"] = toStdString(share.avatarUrl);
    p["author_name"] = toStdString(share.authorName);
    p["metrics"] = metricsOf(share);
    return p;
}

OrderedJson shareTargetJson(const ShareRecord &share)
{
    OrderedJson target = OrderedJson::object();
    target["type"] = toStdString(share.targetType);
    target["id"] = QString::number(share.targetId).toStdString();
    return target;
}

} // namespace orvat::standin
