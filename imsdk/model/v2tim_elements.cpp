/*
 * Reads the fields of message elements, and of the objects inside them, out of their JSON. Each
 * getter fetches one key and returns an optional; none falls back to another key or combines two.
 * The key constants come in three groups: e for the elements, m for group members and c for group
 * changes. V2TimMessage picks the element by type and builds the matching class, and the getters
 * here then work on that one element's JSON.
 */
#include "v2tim_elements.h"

#include "model_keys.h"

namespace orvat {

namespace e = imkeys::elem;
namespace m = imkeys::member;
namespace c = imkeys::change;

std::optional<QString> V2TimTextElem::text() const
{
    return stringMember(e::text);
}

// The three members are handed on as plain strings; if data holds JSON text, parsing it is up to
// the caller.
std::optional<QString> V2TimCustomElem::data() const
{
    return stringMember(e::data);
}
std::optional<QString> V2TimCustomElem::desc() const
{
    return stringMember(e::desc);
}
std::optional<QString> V2TimCustomElem::extension() const
{
    return stringMember(e::extension);
}

// Uses e::imageType, because e::type is the key V2TimMessage::element() matches to find the
// element itself.
std::optional<qint64> V2TimImage::type() const
{
    return intMember(e::imageType);
}
std::optional<QString> V2TimImage::uuid() const
{
    return stringMember(e::uuid);
}
std::optional<QString> V2TimImage::url() const
{
    return stringMember(e::url);
}
// Separate from url(), with no fallback between them; a caller that prefers a local copy has to
// test this one first.
std::optional<QString> V2TimImage::localUrl() const
{
    return stringMember(e::localUrl);
}
std::optional<qint64> V2TimImage::width() const
{
    return intMember(e::width);
}
std::optional<qint64> V2TimImage::height() const
{
    return intMember(e::height);
}
std::optional<qint64> V2TimImage::size() const
{
    return intMember(e::size);
}

std::optional<QString> V2TimImageElem::path() const
{
    return stringMember(e::path);
}
// Each entry becomes a V2TimImage with its own url and dimensions, while path() belongs to the
// element as a whole.
std::optional<QList<V2TimImage>> V2TimImageElem::imageList() const
{
    return modelListMember<V2TimImage>(e::imageList);
}

std::optional<QString> V2TimSoundElem::path() const
{
    return stringMember(e::path);
}
std::optional<QString> V2TimSoundElem::uuid() const
{
    return stringMember(e::uuid);
}
// Sound, image and file elements read their size under different constants (dataSize, size,
// fileSize), so they can't share one lookup.
std::optional<qint64> V2TimSoundElem::dataSize() const
{
    return intMember(e::dataSize);
}
// Passed on as stored, with no unit conversion.
std::optional<qint64> V2TimSoundElem::duration() const
{
    return intMember(e::duration);
}
std::optional<QString> V2TimSoundElem::url() const
{
    return stringMember(e::url);
}
std::optional<QString> V2TimSoundElem::localUrl() const
{
    return stringMember(e::localUrl);
}

std::optional<QString> V2TimFileElem::path() const
{
    return stringMember(e::path);
}
std::optional<QString> V2TimFileElem::fileName() const
{
    return stringMember(e::fileName);
}
std::optional<QString> V2TimFileElem::uuid() const
{
    return stringMember(e::uuid);
}
std::optional<QString> V2TimFileElem::url() const
{
    return stringMember(e::url);
}
std::optional<qint64> V2TimFileElem::fileSize() const
{
    return intMember(e::fileSize);
}
std::optional<QString> V2TimFileElem::localUrl() const
{
    return stringMember(e::localUrl);
}

// These member keys are shared with V2TimGroupMember, which also writes userId and role under
// them; changing a constant affects both reading and writing.
std::optional<QString> V2TimGroupMemberInfo::userID() const
{
    return stringMember(m::userId);
}
std::optional<QString> V2TimGroupMemberInfo::nickName() const
{
    return stringMember(m::nickName);
}
// Kept apart from nickName(); choosing which of the two to display is left to the caller.
std::optional<QString> V2TimGroupMemberInfo::nameCard() const
{
    return stringMember(m::nameCard);
}
std::optional<QString> V2TimGroupMemberInfo::faceUrl() const
{
    return stringMember(m::faceUrl);
}
std::optional<qint64> V2TimGroupMemberInfo::role() const
{
    return intMember(m::role);
}

std::optional<qint64> V2TimGroupChangeInfo::type() const
{
    return intMember(c::type);
}
std::optional<QString> V2TimGroupChangeInfo::key() const
{
    return stringMember(c::key);
}
// Read as a string whatever type() says, so a caller that expects a number must convert it.
std::optional<QString> V2TimGroupChangeInfo::value() const
{
    return stringMember(c::value);
}

std::optional<QString> V2TimGroupTipsElem::groupID() const
{
    return stringMember(e::groupId);
}
// The kind of notice, under its own key e::tipsType; the report element below has e::reportType
// for the same reason, as e::type already tells the element kinds apart.
std::optional<qint64> V2TimGroupTipsElem::type() const
{
    return intMember(e::tipsType);
}
// One member, whereas memberList() gives a list; both use V2TimGroupMemberInfo, so the same
// getters apply to either.
std::optional<V2TimGroupMemberInfo> V2TimGroupTipsElem::opMember() const
{
    return modelMember<V2TimGroupMemberInfo>(e::opMember);
}
std::optional<QList<V2TimGroupMemberInfo>> V2TimGroupTipsElem::memberList() const
{
    return modelListMember<V2TimGroupMemberInfo>(e::memberList);
}
std::optional<QList<V2TimGroupChangeInfo>> V2TimGroupTipsElem::groupChangeInfoList() const
{
    return modelListMember<V2TimGroupChangeInfo>(e::groupChangeInfoList);
}
// Its own stored member, not the length of memberList(), so the two numbers may differ.
std::optional<qint64> V2TimGroupTipsElem::memberCount() const
{
    return intMember(e::memberCount);
}

std::optional<qint64> V2TimGroupReportElem::type() const
{
    return intMember(e::reportType);
}
std::optional<QString> V2TimGroupReportElem::groupID() const
{
    return stringMember(e::groupId);
}
// Shares the keys for opMember and groupId with V2TimGroupTipsElem; only the type and the content
// are read under keys that the tips element doesn't use.
std::optional<V2TimGroupMemberInfo> V2TimGroupReportElem::opMember() const
{
    return modelMember<V2TimGroupMemberInfo>(e::opMember);
}
std::optional<QString> V2TimGroupReportElem::content() const
{
    return stringMember(e::content);
}

} // namespace orvat
