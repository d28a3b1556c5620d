/*
 * Declares the read-only models for the parts of a message, each a thin layer over JsonModel that
 * adds getters and no data of its own. The inherited constructors let V2TimMessage build an
 * element straight from its JSON. Image and group elements go one level deeper and return smaller
 * models, such as V2TimImage or V2TimGroupMemberInfo. Getters return optionals, so a missing
 * member can be told from a zero or an empty string.
 */
#pragma once

#include "json_model.h"

namespace orvat {

// The elements a message carries, and the small objects inside them.

class V2TimTextElem : public JsonModel
{
public:
    using JsonModel::JsonModel;
    std::optional<QString> text() const;
};

// An element whose content the application defines; the model exposes its three strings without
// interpreting them.
class V2TimCustomElem : public JsonModel
{
public:
    using JsonModel::JsonModel;
    std::optional<QString> data() const;
    std::optional<QString> desc() const;
    std::optional<QString> extension() const;
};

// One size of an image: the original or its thumbnail.
class V2TimImage : public JsonModel
{
public:
    using JsonModel::JsonModel;
    // Tells the entries of an image list apart; look at this rather than at the position in the
    // list.
    std::optional<qint64> type() const;
    std::optional<QString> uuid() const;
    std::optional<QString> url() const;
    std::optional<QString> localUrl() const;
    std::optional<qint64> width() const;
    std::optional<qint64> height() const;
    std::optional<qint64> size() const;
};

// One picture, with its sizes held as separate V2TimImage entries; url and dimensions are found
// there, not on the element.
class V2TimImageElem : public JsonModel
{
public:
    using JsonModel::JsonModel;
    std::optional<QString> path() const;
    std::optional<QList<V2TimImage>> imageList() const;
};

// One sound recording. The path, url and localUrl are independent members, so having one says
// nothing about the others.
class V2TimSoundElem : public JsonModel
{
public:
    using JsonModel::JsonModel;
    std::optional<QString> path() const;
    std::optional<QString> uuid() const;
    std::optional<qint64> dataSize() const;
    std::optional<qint64> duration() const;
    std::optional<QString> url() const;
    std::optional<QString> localUrl() const;
};

// One file. Its fileName is stored separately and isn't derived from path or url.
class V2TimFileElem : public JsonModel
{
public:
    using JsonModel::JsonModel;
    std::optional<QString> path() const;
    std::optional<QString> fileName() const;
    std::optional<QString> uuid() const;
    std::optional<QString> url() const;
    std::optional<qint64> fileSize() const;
    std::optional<QString> localUrl() const;
};

// A member as group events and tips name it.
class V2TimGroupMemberInfo : public JsonModel
{
public:
    using JsonModel::JsonModel;
    std::optional<QString> userID() const;
    std::optional<QString> nickName() const;
    // Sits beside nickName, and neither replaces the other when it is absent.
    std::optional<QString> nameCard() const;
    std::optional<QString> faceUrl() const;
    std::optional<qint64> role() const;
};

// One changed property of a group, as listed by V2TimGroupTipsElem::groupChangeInfoList().
class V2TimGroupChangeInfo : public JsonModel
{
public:
    using JsonModel::JsonModel;
    std::optional<qint64> type() const;
    std::optional<QString> key() const;
    std::optional<QString> value() const;
};

// A notice inside a group's own history (element type 9).
class V2TimGroupTipsElem : public JsonModel
{
public:
    using JsonModel::JsonModel;
    std::optional<QString> groupID() const;
    // The kind of notice within the tips, not the element type by which the message found this
    // element.
    std::optional<qint64> type() const;
    std::optional<V2TimGroupMemberInfo> opMember() const;
    std::optional<QList<V2TimGroupMemberInfo>> memberList() const;
    std::optional<QList<V2TimGroupChangeInfo>> groupChangeInfoList() const;
    // Stored by itself and not counted from memberList.
    std::optional<qint64> memberCount() const;
};

// A group system report addressed to one user (element type 11).
class V2TimGroupReportElem : public JsonModel
{
public:
    using JsonModel::JsonModel;
    // The kind of report; its numbers are separate from those of V2TimGroupTipsElem::type(), as
    // they come from another key.
    std::optional<qint64> type() const;
    std::optional<QString> groupID() const;
    std::optional<V2TimGroupMemberInfo> opMember() const;
    std::optional<QString> content() const;
};

} // namespace orvat
