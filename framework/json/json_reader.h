#pragma once

// A pull reader over UTF-8 JSON text: the caller walks the values in order and
// reads each straight into its own record, so no document is built. For a
// large reply read once (thousands of nodes), building nlohmann::json's
// document costs several times the reading itself.
//
// It accepts exactly the text parseJson accepts, nesting limit included; what
// it refuses throws JsonFormatError where it is met, never quoting the text.
// Whether a value has the kind a format wants is the caller's to check with
// peek().
//
//   JsonReader reader(bytes);
//   reader.beginObject();
//   std::string key;
//   while (reader.nextMember(key)) {
//       if (key == "name" && reader.peek() == JsonReader::Kind::String)
//           name = reader.readString();
//       else
//           reader.skipValue();
//   }
//   reader.finish();
//
// After nextMember or nextElement returns true, exactly one value must be
// read or skipped before the next call.

#include "json.h"

#include <QByteArrayView>
#include <QString>
#include <string>

namespace orvat {

class JsonReader
{
public:
    enum class Kind { Null, Boolean, Number, String, Array, Object };

    // The text must outlive the reader.
    explicit JsonReader(QByteArrayView utf8);

    // The kind of the next value, from its first character.
    Kind peek();

    // Enters an object; each nextMember then reads the next key into `key`
    // and stands before its value, until it returns false at the end.
    void beginObject();
    bool nextMember(std::string &key);

    // Enters an array; nextElement is true while another value follows.
    void beginArray();
    bool nextElement();

    QString readString();

    // Checks the next value whole and steps past it; returns its text.
    QByteArrayView skipValue();

    // Only whitespace may follow what was read.
    void finish();

private:
    [[noreturn]] void fail(const char *what) const;
    void skipWhitespace();
    char next(); // the next character after whitespace, not consumed
    void expect(char c);
    void enter();
    // Steps to the open container's next value, past the comma before any
    // but the first; false at `closing`, which leaves the container.
    bool nextInContainer(char closing);
    // Steps past a string's closing quote; with `decoded`, writes its text
    // there and returns true, else returns whether it held escapes.
    bool scanString(std::string *decoded);
    void appendEscape(std::string *decoded);
    unsigned readHex4();
    void skipNumber();
    void skipLiteral(const char *word);

    const char *m_begin;
    const char *m_pos;
    const char *m_end;
    int m_depth = 0;
    bool m_first = false; // no member or element read yet in the open container
    std::string m_scratch;
};

} // namespace orvat
