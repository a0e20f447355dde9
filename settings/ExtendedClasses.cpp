/*
 * Turns a published object's properties into a tagged binary stream and reads such streams back
 * onto an object, with zlib compression for files. Writing runs from TWriter into TOutBuffer,
 * which either grows in memory or hands each full buffer to TDeflater. Reading runs TReader over
 * an in-memory byte view, resolves dotted property paths against the TPublishedClass description
 * and can report each applied value to a TStreamObserver. The stream namespace wraps these passes.
 * TSaveLoadComponent uses them to save a compressed stream through WriteFileAtomically and to load
 * by inflating under a size cap and then parsing. Failures surface as EReadError, EStreamError,
 * EDecompressionError and EFileError exceptions.
 */
#include "settings/ExtendedClasses.h"

#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <zlib.h>

// The stream stores floats as the x87 80-bit format and integers little-endian; on this
// platform both are the machine's own, so values are copied byte for byte.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the 80-bit extended format");
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the stream is little-endian");

namespace {

// The one-byte tag in front of every value.
enum TValueTag : unsigned char {
    // tagEnd closes a component's property list, each record, each list and each collection; the
    // readers peek for it before every item and consume it afterwards.
    tagEnd = 0x00,
    tagList = 0x01,
    tagInt8 = 0x02,
    tagInt16 = 0x03,
    tagInt32 = 0x04,
    tagExtended = 0x05,
    tagShortText = 0x06,
    tagIdent = 0x07,
    tagFalse = 0x08,
    tagTrue = 0x09,
    tagLongText = 0x0C,
    // A collection value is a run of records, each opened by tagList and closed by tagEnd, with
    // one more tagEnd closing the whole run.
    tagCollection = 0x0E,
    tagUtf16Text = 0x12,
    tagInt64 = 0x13,
    tagUtf8Text = 0x14,
    tagDouble = 0x15,
};

// Every stream begins with these four bytes, and the reader rejects any other start with
// InvalidStreamFormat.
constexpr char kSignature[4] = {'T', 'P', 'F', '0'};
// The indexes match Boolean ordinals, so writing uses kBooleanNames[ordinal != 0] and the index
// found on reading is the ordinal itself.
constexpr const char* kBooleanNames[] = {"False", "True"};

QString StreamReadError() {
    return QStringLiteral("Stream read error");
}
QString InvalidStreamFormat() {
    return QStringLiteral("Invalid stream format");
}
QString InvalidPropertyValue() {
    return QStringLiteral("Invalid property value");
}

// These are the kinds that may stand before a dot in a path, because each leads to an owned object
// or list.
bool IsObjectKind(TPropKind kind) {
    return kind == TPropKind::Object || kind == TPropKind::Collection || kind == TPropKind::Strings;
}

// Only A to Z are changed, so bytes of UTF-8 sequences pass through untouched.
char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

// Names in the stream match the published names regardless of ASCII case.
bool SameName(QByteArrayView stored, const char* name) {
    // True only when both end together: stored "fontsize" matches "FontSize", but "Font" fails
    // because the name still has characters left, and "FontSizeX" fails because the name runs out
    // first.
    for (char c : stored) {
        if (*name == 0 || AsciiLower(c) != AsciiLower(*name)) return false;
        ++name;
    }
    return *name == 0;
}

// Property and enumeration names are literals: their lengths are remembered by address.
class TNameLengths {
public:
    // The slot is the top byte of the multiplied address, giving 256 slots. Two names in the same
    // slot keep replacing each other, which costs a strlen but not a wrong length, as long as
    // every name stays at its address with its text unchanged.
    size_t operator()(const char* name) {
        const std::uint64_t hash = reinterpret_cast<std::uintptr_t>(name) * 0x9E3779B97F4A7C15ull;
        TSlot& slot = FSlots[hash >> 56];
        if (slot.Name != name) slot = {name, std::strlen(name)};
        return slot.Length;
    }

private:
    struct TSlot {
        const char* Name = nullptr;
        size_t Length = 0;
    };
    TSlot FSlots[256];
};

// memcpy instead of a pointer cast, so words can be read at any alignment inside names.
template <class T> T Load(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Word-wise: the last word overlaps the one before it rather than reading past the end.
bool SameBytes(const char* a, const char* b, size_t n) {
    // For n = 12 the loop compares bytes 0 to 7 and the final load compares bytes 4 to 11; for n =
    // 8 the loop does not run and the final load covers all eight bytes.
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8)
            if (Load<std::uint64_t>(a + i) != Load<std::uint64_t>(b + i)) return false;
        return Load<std::uint64_t>(a + n - 8) == Load<std::uint64_t>(b + n - 8);
    }
    // With 4 to 7 bytes, two possibly overlapping words are compared, so n = 5 checks bytes 0 to 3
    // and 1 to 4. Below 4 bytes the byte loop runs, and n = 0 gives true.
    if (n >= 4)
        return Load<std::uint32_t>(a) == Load<std::uint32_t>(b) &&
               Load<std::uint32_t>(a + n - 4) == Load<std::uint32_t>(b + n - 4);
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The exact spelling, which is what the writer produces.
bool SameSpelling(QByteArrayView stored, const char* name, size_t nameLength) {
    // The length test comes first, so SameBytes never reads past the shorter side.
    return size_t(stored.size()) == nameLength && SameBytes(stored.data(), name, nameLength);
}

// An enumeration out of its range cannot be named; it is stored as its first value.
const char* EnumName(const TPublishedProp& prop, int ordinal) {
    // Any nonzero Boolean ordinal is written as "True".
    if (prop.Kind == TPropKind::Boolean) return kBooleanNames[ordinal != 0];
    return ordinal >= 0 && size_t(ordinal) < prop.EnumNames.size() ? prop.EnumNames[ordinal]
                                                                   : prop.EnumNames[0];
}

// ---- writer ----

// zlib at level 9, fed piece by piece; the compressed bytes collect in memory.
class TDeflater {
public:
    TDeflater() {
        // A failed init is reported with the out-of-memory message, whatever code zlib returned.
        if (deflateInit(&FStream, 9) != Z_OK) throw EStreamError(Message(Z_MEM_ERROR));
    }
    ~TDeflater() { deflateEnd(&FStream); }
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;

    // With finish false the loop stops once zlib has taken all n input bytes, and zlib may still
    // hold some output. With finish true it runs until Z_STREAM_END, so the output is then
    // complete.
    void Write(const char* data, size_t n, bool finish) {
        FStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data)); // zlib only reads it
        FStream.avail_in = uInt(n);
        int rc;
        do {
            // At least 16 KiB of room is kept free before each deflate call: the first call grows
            // the empty buffer to 64 KiB, and later calls double it.
            if (FOut.size() - FUsed < 16 * 1024)
                FOut.resize(std::max<qsizetype>(FOut.size() * 2, 64 * 1024));
            FStream.next_out = reinterpret_cast<Bytef*>(FOut.data() + FUsed);
            FStream.avail_out = uInt(FOut.size() - FUsed);
            rc = deflate(&FStream, finish ? Z_FINISH : Z_NO_FLUSH);
            // FUsed is worked out from the room zlib left unfilled; FOut stays larger than that
            // until Take trims it.
            FUsed = FOut.size() - FStream.avail_out;
            if (rc == Z_STREAM_ERROR) throw EStreamError(Message(rc));
        } while (finish ? rc != Z_STREAM_END : FStream.avail_in > 0);
    }
    // Trims the buffer to the filled bytes and moves it out, so this is called once, after the
    // finishing Write.
    QByteArray Take() {
        FOut.resize(FUsed);
        return std::move(FOut);
    }

private:
    static QString Message(int code) {
        return QStringLiteral("Compression error: %1").arg(QString::fromLatin1(zError(code)));
    }

    z_stream FStream{};
    QByteArray FOut;
    qsizetype FUsed = 0;
};

// A byte buffer written through a raw pointer; each write first makes room. With a
// compressor behind it, a full buffer is handed on instead of growing.
class TOutBuffer {
public:
    // Starts at 256 KiB. With a sink, the buffer keeps that size for every request no larger than
    // it.
    explicit TOutBuffer(TDeflater* sink) : FData(256 * 1024, Qt::Uninitialized), FSink(sink) {
        Rebase(0);
    }

    // Each Put and Claim must be covered by an earlier Reserve, because they write through FPos
    // without checking FEnd.
    void Reserve(size_t n) {
        if (size_t(FEnd - FPos) < n) Grow(n);
    }
    void Put(unsigned char b) { *FPos++ = char(b); }
    void Put(const void* data, size_t n) {
        char* to = FPos; // a local: stores through char* would make FPos be reloaded
        FPos = to + n;
        if (n > 16) {
            std::memcpy(to, data, n);
            return;
        }
        // Names and identifiers: a plain loop beats a memcpy call here.
        const char* from = static_cast<const char*>(data);
        for (size_t i = 0; i < n; ++i)
            to[i] = from[i];
    }
    // Hands back the next n reserved bytes for the caller to fill, as Tagged and the text writers
    // do.
    unsigned char* Claim(size_t n) {
        auto* p = reinterpret_cast<unsigned char*>(FPos);
        FPos += n;
        return p;
    }
    // The stream, or with a compressor its compressed form.
    QByteArray Finish() {
        if (FSink) {
            // The remaining bytes go through with finish set, which ends the zlib stream.
            FSink->Write(FData.data(), FPos - FData.data(), true);
            return FSink->Take();
        }
        FData.resize(FPos - FData.data());
        return std::move(FData);
    }

private:
    // With a sink, everything written so far goes to zlib and writing restarts at offset 0: a full
    // 256 KiB buffer that needs 11 more bytes is flushed and reused. Without a sink, or when n
    // exceeds the whole buffer, the buffer grows to double its size or to used + n, whichever is
    // larger.
    void Grow(size_t n) {
        const qsizetype used = FPos - FData.data();
        if (FSink && qsizetype(n) <= FData.size()) {
            FSink->Write(FData.data(), used, false);
            return Rebase(0);
        }
        FData.resize(std::max(FData.size() * 2, used + qsizetype(n)));
        Rebase(used);
    }
    // Must follow every resize, because QByteArray may move its data.
    void Rebase(qsizetype used) {
        FPos = FData.data() + used;
        FEnd = FData.data() + FData.size();
    }

    QByteArray FData;
    TDeflater* FSink;
    char* FPos;
    char* FEnd;
};

// Writes one component: the signature, the class name, the component name, the properties as name
// and value pairs, and then two end tags. Each value carries a one-byte tag chosen by its kind and
// size.
class TWriter {
public:
    explicit TWriter(TDeflater* sink = nullptr) : FOut(sink) {}

    void Component(const TPublishedClass& cls, const void* object, const QString& name) {
        Raw(kSignature, sizeof kSignature);
        ShortStr(std::string_view(cls.ClassName));
        ShortStr(name.toUtf8());
        Props(cls, object, {});
        // The first tagEnd closes the property list; the reader then requires the next byte to be
        // tagEnd as well.
        Byte(tagEnd);
        Byte(tagEnd); // no child components
    }
    QByteArray Finish() { return FOut.Finish(); }

private:
    void Byte(unsigned char b) {
        FOut.Reserve(1);
        FOut.Put(b);
    }
    void Raw(const void* data, size_t n) {
        FOut.Reserve(n);
        FOut.Put(data, n);
    }
    template <class T> void Tagged(unsigned char tag, T v) {
        // The tag is followed by the raw bytes of v, which the static_asserts make little-endian.
        FOut.Reserve(1 + sizeof v);
        FOut.Put(tag);
        std::memcpy(FOut.Claim(sizeof v), &v, sizeof v);
    }

    void ShortStr(std::string_view s) {
        // The length is a single byte, so longer strings are cut: a 300-byte component name keeps
        // its first 255 bytes.
        const size_t n = std::min<size_t>(s.size(), 255);
        FOut.Reserve(1 + n);
        FOut.Put(static_cast<unsigned char>(n));
        FOut.Put(s.data(), n);
    }
    void ShortStr(const QByteArray& s) { ShortStr(std::string_view(s.constData(), s.size())); }

    // Names longer than a length byte allows are cut, as the reader could not take them.
    void Name(std::string_view prefix, const char* cname) {
        // Prefix "Font." and name "Size" give the length 9 and the bytes "Font.Size". Past 255
        // bytes the name is shortened first, then the prefix. The name's length comes from the
        // address-keyed cache.
        const std::string_view name(cname, Length(cname));
        const size_t n = std::min<size_t>(prefix.size() + name.size(), 255);
        FOut.Reserve(1 + n);
        FOut.Put(static_cast<unsigned char>(n));
        FOut.Put(prefix.data(), std::min(prefix.size(), n));
        if (n > prefix.size()) FOut.Put(name.data(), n - prefix.size());
    }

    void Integer(int v) {
        // 100 is written as tagInt8 plus 1 byte, 1000 as tagInt16 plus 2 bytes, and 100000 as
        // tagInt32 plus 4 bytes.
        if (v >= -128 && v <= 127)
            Tagged(tagInt8, std::int8_t(v));
        else if (v >= -32768 && v <= 32767)
            Tagged(tagInt16, std::int16_t(v));
        else
            Tagged(tagInt32, std::int32_t(v));
    }

    void Float(long double v) {
        // Eleven bytes: the tag and the ten bytes of the 80-bit value.
        FOut.Reserve(11);
        FOut.Put(tagExtended);
        stream::ToExtended(v, FOut.Claim(10));
    }

    void Ident(const char* name) {
        Byte(tagIdent);
        ShortStr(std::string_view(name, Length(name)));
    }

    void Text(QStringView s);
    void Utf8(QStringView s);
    void Props(const TPublishedClass& cls, const void* object, std::string_view prefix);
    void Prop(const TPublishedProp& prop, const void* object, std::string_view prefix);
    void Collection(const TPublishedProp& prop, const void* object, std::string_view prefix);
    void Strings(const TPublishedProp& prop, const void* object, std::string_view prefix);

    static std::string Dotted(std::string_view prefix, const char* name) {
        // Prefix "Font." and name "Style" give "Font.Style.", and nested objects accumulate as
        // "A.B.".
        return std::string(prefix).append(name).append(1, '.');
    }

    TOutBuffer FOut;
    // One cache per writer, since the same property name literals recur for every record.
    TNameLengths Length;
};

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

// UTF-8 length of a UTF-16 text; a lone surrogate becomes U+FFFD (3 bytes).
size_t Utf8Length(QStringView s) {
    // Must agree unit for unit with TWriter::Utf8, because Text reserves room and writes the
    // length from this count before Utf8 fills that room.
    size_t n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x80)
            n += 1;
        else if (c < 0x800)
            n += 2;
        else if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1].unicode())) {
            n += 4;
            ++i;
        } else
            n += 3;
    }
    return n;
}

// The smallest form: 8-bit tags for ASCII, UTF-8 while it is shorter than UTF-16.
void TWriter::Text(QStringView s) {
    // Ties go to UTF-16. "é" has w = 1 and u = 2, so it is stored as 2 UTF-16 bytes. "aé" has w =
    // 2 and u = 3 < 4, so it goes out as 3 UTF-8 bytes. "abc" has u = w = 3 and takes
    // tagShortText. An empty string meets u >= 2w and is written as tagUtf16Text with length 0.
    const size_t w = size_t(s.size());
    const size_t u = Utf8Length(s);
    const std::uint32_t w32 = std::uint32_t(w), u32 = std::uint32_t(u);
    // Room for the tag, a four-byte length and the larger body. The short-text header needs only
    // two bytes, so this covers every branch.
    FOut.Reserve(5 + std::max(u, 2 * w));
    if (u >= 2 * w) {
        FOut.Put(tagUtf16Text);
        std::memcpy(FOut.Claim(4), &w32, 4);
        FOut.Put(s.utf16(), 2 * w);
    } else if (u == w) { // every unit is ASCII
        if (u <= 255) {
            FOut.Put(tagShortText);
            FOut.Put(static_cast<unsigned char>(u));
        } else {
            FOut.Put(tagLongText);
            std::memcpy(FOut.Claim(4), &u32, 4);
        }
        unsigned char* p = FOut.Claim(u);
        const char16_t* units = s.utf16();
        // Every unit is below 0x80 here, so cutting it to a byte keeps its value.
        for (size_t i = 0; i < u; ++i)
            p[i] = static_cast<unsigned char>(units[i]);
    } else {
        FOut.Put(tagUtf8Text);
        std::memcpy(FOut.Claim(4), &u32, 4);
        Utf8(s);
    }
}

// Writes into room the caller has made.
void TWriter::Utf8(QStringView s) {
    // Each branch claims exactly the bytes Utf8Length counted for that unit, so the reserved room
    // is used with nothing left over.
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s[i].unicode();
        if (c < 0x80) {
            *FOut.Claim(1) = (unsigned char)c;
        } else if (c < 0x800) {
            unsigned char* p = FOut.Claim(2);
            p[0] = (unsigned char)(0xC0 | (c >> 6));
            p[1] = (unsigned char)(0x80 | (c & 0x3F));
        } else if (IsHighSurrogate(char16_t(c)) && i + 1 < s.size() &&
                   IsLowSurrogate(s[i + 1].unicode())) {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is written
            // as four bytes.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i].unicode() - 0xDC00);
            unsigned char* p = FOut.Claim(4);
            p[0] = (unsigned char)(0xF0 | (c >> 18));
            p[1] = (unsigned char)(0x80 | ((c >> 12) & 0x3F));
            p[2] = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
            p[3] = (unsigned char)(0x80 | (c & 0x3F));
        } else {
            // A lone surrogate lands here; this is the same case Utf8Length counts as three bytes.
            if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
            unsigned char* p = FOut.Claim(3);
            p[0] = (unsigned char)(0xE0 | (c >> 12));
            p[1] = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
            p[2] = (unsigned char)(0x80 | (c & 0x3F));
        }
    }
}

void TWriter::Props(const TPublishedClass& cls, const void* object, std::string_view prefix) {
    // Properties go out in the class's order, which is the order the reader's Find tries first.
    for (const TPublishedProp& prop : cls.Props)
        Prop(prop, object, prefix);
}

// Integers, Booleans and enumerations always; floats unless 0; texts unless empty.
void TWriter::Prop(const TPublishedProp& prop, const void* object, std::string_view prefix) {
    // Skipped floats and texts are simply absent, so on reading the target keeps whatever value it
    // had. ReadOnlyText is never written, because the reader rejects it. An Object writes no entry
    // of its own: its sub-properties appear under its dotted prefix.
    switch (prop.Kind) {
    case TPropKind::Integer:
        Name(prefix, prop.Name);
        Integer(prop.GetOrd(object));
        break;
    case TPropKind::Boolean:
        Name(prefix, prop.Name);
        Byte(prop.GetOrd(object) ? tagTrue : tagFalse);
        break;
    case TPropKind::Enumeration:
        Name(prefix, prop.Name);
        Ident(EnumName(prop, prop.GetOrd(object)));
        break;
    case TPropKind::Float:
        // Both 0 and -0 compare equal to 0 and are skipped.
        if (const long double v = prop.GetFloat(object); v != 0) {
            Name(prefix, prop.Name);
            Float(v);
        }
        break;
    case TPropKind::Text:
        if (const QString v = prop.GetText(object); !v.isEmpty()) {
            Name(prefix, prop.Name);
            Text(v);
        }
        break;
    case TPropKind::ReadOnlyText:
        break;
    case TPropKind::Object:
        Props(*prop.ObjectClass, prop.GetObject(object), Dotted(prefix, prop.Name));
        break;
    case TPropKind::Collection:
        Collection(prop, object, prefix);
        break;
    case TPropKind::Strings:
        Strings(prop, object, prefix);
        break;
    }
}

// The list's own properties as dotted entries, then its records, each as a list.
void TWriter::Collection(const TPublishedProp& prop, const void* object, std::string_view prefix) {
    // For a property "Items", the list's own fields appear first as "Items.X" entries. The bare
    // "Items" entry follows with tagCollection and the records. The reader accepts an integer
    // index before each record's tagList, but this writer writes none.
    const TPublishedClass& cls = *prop.ObjectClass;
    const void* list = prop.GetObject(object);
    Props(cls, list, Dotted(prefix, prop.Name));
    Name(prefix, prop.Name);
    Byte(tagCollection);
    const int count = cls.Count(list);
    for (int i = 0; i < count; ++i) {
        Byte(tagList);
        // Records get no prefix, because each is read against ItemClass on its own.
        Props(*cls.ItemClass, cls.Item(list, i), {});
        Byte(tagEnd);
    }
    Byte(tagEnd);
}

void TWriter::Strings(const TPublishedProp& prop, const void* object, std::string_view prefix) {
    const auto& lines = *static_cast<const QStringList*>(prop.GetObject(object));
    // An empty list writes nothing, so reading leaves the target's lines as they were. Otherwise
    // the entry is named like "Lines.Strings" and holds tagList, the texts and tagEnd.
    if (lines.isEmpty()) return;
    ShortStr(Dotted(prefix, prop.Name).append("Strings"));
    Byte(tagList);
    for (const QString& line : lines)
        Text(line);
    Byte(tagEnd);
}

// ---- reader ----

class TReader {
public:
    // Reads straight from the given bytes, so they must outlive the reader; every QByteArrayView
    // it returns points into them.
    TReader(QByteArrayView data, TStreamObserver* observer)
        : FPos(reinterpret_cast<const unsigned char*>(data.data())), FEnd(FPos + data.size()),
          FObserver(observer) {}

    void Component(const TPublishedClass& cls, void* object, QString& componentName);

private:
    // The place where the next path part is looked up. For a string list IsStrings is set, and
    // only the part "Strings" is accepted.
    struct TTarget {
        void* Object;
        const TPublishedClass* Class; // none for a string list
        bool IsStrings;
    };

    void Need(quint64 n) const {
        // Compares against the bytes left, so a 32-bit length larger than the rest of the stream
        // fails here before any pointer moves.
        if (quint64(FEnd - FPos) < n) throw EReadError(StreamReadError());
    }
    unsigned char Byte() {
        Need(1);
        return *FPos++;
    }
    // Host order equals stream order by the static_asserts, and memcpy allows any alignment.
    template <class T> T LittleEndian() {
        Need(sizeof(T));
        T v;
        std::memcpy(&v, FPos, sizeof v);
        FPos += sizeof v;
        return v;
    }
    const char* Take(quint64 n) {
        Need(n);
        const char* p = reinterpret_cast<const char*>(FPos);
        FPos += n;
        return p;
    }
    QByteArrayView ShortStr() {
        const unsigned char n = Byte();
        return QByteArrayView(Take(n), n);
    }
    // Looks at the next tag without consuming it, so list loops can stop at tagEnd and leave the
    // caller to consume it.
    unsigned char PeekTag() {
        Need(1);
        return *FPos;
    }
    bool EndOfList() { return PeekTag() == tagEnd; }
    void ExpectTag(unsigned char tag) {
        if (Byte() != tag) throw EReadError(InvalidPropertyValue());
    }

    // Relies on tagInt8, tagInt16 and tagInt32 having consecutive values.
    static bool IsIntegerTag(unsigned char tag) { return tag >= tagInt8 && tag <= tagInt32; }
    int IntegerOfTag(unsigned char tag);
    int ReadInteger() { return IntegerOfTag(Byte()); }
    long double ReadFloat();
    QString ReadText();
    QByteArrayView ReadIdent();
    int ReadOrdinal(const TPublishedProp& prop);

    const TPublishedProp* Find(const TPublishedClass& cls, QByteArrayView name);
    // Remembers the hit, so the next Find can try the property after it first.
    const TPublishedProp* Found(const TPublishedClass& cls, size_t index) {
        FLastClass = &cls;
        FLastIndex = index;
        return &cls.Props[index];
    }
    void ReadProperty(void* object, const TPublishedClass& cls, const QString& owner);
    void ApplyPath(TTarget target, QByteArrayView path);
    void ReadValue(void* object, const TPublishedProp& prop, QByteArrayView path);
    void ReadCollection(void* list, const TPublishedClass& cls, QByteArrayView path);
    void ReadStrings(QStringList& lines, QByteArrayView path);
    // The value is only put together when someone watches.
    template <class Fill>
    void Notify(QByteArrayView path, const TPublishedProp& prop, const Fill& fill) {
        // The fill lambda runs only when an observer is set, and only inside this call, so lambdas
        // may capture locals by reference.
        if (!FObserver) return;
        TStreamValue value;
        fill(value);
        FObserver->Value(path, prop, value);
    }

    const unsigned char* FPos;
    const unsigned char* FEnd;
    TStreamObserver* FObserver;
    TNameLengths FLength;
    // Records repeat their order, so the property after the last one found is tried first.
    const TPublishedClass* FLastClass = nullptr;
    size_t FLastIndex = 0;
};

[[noreturn]] void PropertyError(QByteArrayView name) {
    throw EReadError(QStringLiteral("Property %1 does not exist").arg(QString::fromUtf8(name)));
}

void TReader::Component(const TPublishedClass& cls, void* object, QString& componentName) {
    if (std::memcmp(Take(sizeof kSignature), kSignature, sizeof kSignature) != 0)
        throw EReadError(InvalidStreamFormat());
    ShortStr(); // the stored class name: the given object is filled whatever it names
    componentName = QString::fromUtf8(ShortStr());
    // Error messages name the component, or the class when the stored component name is empty.
    const QString owner =
        componentName.isEmpty() ? QString::fromLatin1(cls.ClassName) : componentName;
    // Each pass reads one name and value pair, until the tagEnd that Byte() then consumes.
    while (!EndOfList())
        ReadProperty(object, cls, owner);
    Byte();
    if (Byte() != tagEnd) // child components: this program never writes any
        throw EReadError(InvalidStreamFormat());
}

int TReader::IntegerOfTag(unsigned char tag) {
    // The signed value is widened to int, so an Int8 byte of 0xFF reads as -1. Any tag that is not
    // an integer tag is an invalid value.
    switch (tag) {
    case tagInt8:
        return LittleEndian<std::int8_t>();
    case tagInt16:
        return LittleEndian<std::int16_t>();
    case tagInt32:
        return LittleEndian<std::int32_t>();
    }
    throw EReadError(InvalidPropertyValue());
}

long double TReader::ReadFloat() {
    // Accepts every numeric tag: extended, double, 64-bit, and the smaller integers, which
    // IntegerOfTag reads or rejects.
    const unsigned char tag = Byte();
    switch (tag) {
    case tagExtended:
        return stream::FromExtended(reinterpret_cast<const unsigned char*>(Take(10)));
    case tagDouble:
        return LittleEndian<double>();
    case tagInt64:
        return (long double)LittleEndian<std::int64_t>();
    }
    return IntegerOfTag(tag);
}

// 8-bit texts beyond ASCII are taken as Latin-1.
QString TReader::ReadText() {
    switch (Byte()) {
    case tagShortText: {
        const unsigned char n = Byte();
        return QString::fromLatin1(Take(n), n);
    }
    case tagLongText: {
        const auto n = LittleEndian<std::uint32_t>();
        return QString::fromLatin1(Take(n), n);
    }
    case tagUtf8Text: {
        const auto n = LittleEndian<std::uint32_t>();
        return QString::fromUtf8(Take(n), n);
    }
    case tagUtf16Text: {
        // The length counts UTF-16 units. 2 * n is formed in 64 bits, so a large n cannot wrap
        // before Need checks it. Units are copied as stored, unpaired surrogates included.
        const auto n = LittleEndian<std::uint32_t>();
        const char* units = Take(2 * quint64(n));
        QString s(qsizetype(n), Qt::Uninitialized);
        std::memcpy(s.data(), units, 2 * size_t(n));
        return s;
    }
    }
    throw EReadError(InvalidPropertyValue());
}

QByteArrayView TReader::ReadIdent() {
    // The Boolean tags stand for the names "False" and "True", so ReadOrdinal treats them like
    // identifiers.
    switch (Byte()) {
    case tagIdent:
        return ShortStr();
    case tagFalse:
        return kBooleanNames[0];
    case tagTrue:
        return kBooleanNames[1];
    }
    throw EReadError(InvalidPropertyValue());
}

// Booleans and enumerations by name, in any ASCII case.
int TReader::ReadOrdinal(const TPublishedProp& prop) {
    // Exact spelling is tried across all names before the pass that ignores case. A Boolean stored
    // as the identifier "true" fails the first pass and yields 1 in the second. An unknown name
    // throws.
    const QByteArrayView ident = ReadIdent();
    const std::span<const char* const> names = prop.Kind == TPropKind::Boolean
                                                   ? std::span<const char* const>(kBooleanNames)
                                                   : prop.EnumNames;
    for (size_t i = 0; i < names.size(); ++i)
        if (SameSpelling(ident, names[i], FLength(names[i]))) return int(i);
    for (size_t i = 0; i < names.size(); ++i)
        if (SameName(ident, names[i])) return int(i);
    throw EReadError(InvalidPropertyValue());
}

const TPublishedProp* TReader::Find(const TPublishedClass& cls, QByteArrayView name) {
    // First the property after the last match, when the class is the same, then an exact-spelling
    // scan, then a scan that ignores case; null when nothing matches. FLastClass starts null, so
    // the first lookup skips the shortcut. With properties Left, Top and Width stored in that
    // order, Top and Width are each found by the first check.
    const size_t next = FLastIndex + 1;
    auto same = [&](size_t i) {
        return SameSpelling(name, cls.Props[i].Name, FLength(cls.Props[i].Name));
    };
    if (FLastClass == &cls && next < cls.Props.size() && same(next)) return Found(cls, next);
    for (size_t i = 0; i < cls.Props.size(); ++i)
        if (same(i)) return Found(cls, i);
    for (size_t i = 0; i < cls.Props.size(); ++i)
        if (SameName(name, cls.Props[i].Name)) return Found(cls, i);
    return nullptr;
}

// Any failure while a property is applied names the object and the property.
void TReader::ReadProperty(void* object, const TPublishedClass& cls, const QString& owner) {
    // The path is read outside the try, so the message can quote it.
    const QByteArrayView path = ShortStr();
    try {
        ApplyPath({object, &cls, false}, path);
    } catch (const Exception& e) {
        throw EReadError(QStringLiteral("Error reading %1.%2: %3")
                             .arg(owner, QString::fromUtf8(path), e.Message()));
    }
}

// Every dotted part but the last leads into an owned object.
void TReader::ApplyPath(TTarget target, const QByteArrayView path) {
    // For "Font.Size", "Font" must be an Object, Collection or Strings property; its GetObject
    // result becomes the target, and "Size" is then set on it. ReadValue still receives the whole
    // path, for the observer. A Strings property sets IsStrings, and the last part must be
    // "Strings" in any case. A string list has no class, so any further dotted part finds nothing
    // and throws.
    for (QByteArrayView rest = path;;) {
        const auto* found = static_cast<const char*>(std::memchr(rest.data(), '.', rest.size()));
        const qsizetype dot = found ? found - rest.data() : -1;
        const QByteArrayView part = dot < 0 ? rest : rest.first(dot);
        if (dot < 0 && target.IsStrings) {
            if (!SameName(part, "Strings")) PropertyError(part);
            return ReadStrings(*static_cast<QStringList*>(target.Object), path);
        }
        const TPublishedProp* prop = target.Class ? Find(*target.Class, part) : nullptr;
        if (dot < 0) {
            if (!prop) PropertyError(part);
            return ReadValue(target.Object, *prop, path);
        }
        if (!prop || !IsObjectKind(prop->Kind)) PropertyError(part);
        target = {prop->GetObject(target.Object), prop->ObjectClass,
                  prop->Kind == TPropKind::Strings};
        rest = rest.sliced(dot + 1);
    }
}

void TReader::ReadValue(void* object, const TPublishedProp& prop, QByteArrayView path) {
    // Each value is read, then set, then reported, so a failed read leaves the property untouched.
    switch (prop.Kind) {
    case TPropKind::Integer:
    case TPropKind::Boolean:
    case TPropKind::Enumeration: {
        const int v = prop.Kind == TPropKind::Integer ? ReadInteger() : ReadOrdinal(prop);
        prop.SetOrd(object, v);
        return Notify(path, prop, [v](TStreamValue& out) { out.Ord = v; });
    }
    case TPropKind::Float: {
        const long double v = ReadFloat();
        prop.SetFloat(object, v);
        return Notify(path, prop, [v](TStreamValue& out) { out.Float = v; });
    }
    case TPropKind::Text: {
        const QString v = ReadText();
        prop.SetText(object, v);
        return Notify(path, prop, [&v](TStreamValue& out) { out.Text = v; });
    }
    case TPropKind::Collection:
        // A collection's own fields come as separate dotted entries; only the entry with the bare
        // name carries the records.
        ExpectTag(tagCollection);
        return ReadCollection(prop.GetObject(object), *prop.ObjectClass, path);
    case TPropKind::ReadOnlyText:
        throw EReadError(QStringLiteral("Property is read-only"));
    // An Object or Strings property is only reached through a dotted path, never as a final value.
    case TPropKind::Object:
    case TPropKind::Strings:
        throw EReadError(InvalidPropertyValue());
    }
}

// A non-empty stored list replaces the records; an empty one leaves them alone.
void TReader::ReadCollection(void* list, const TPublishedClass& cls, QByteArrayView path) {
    // Clear runs before any record is read, so a failure partway leaves the list holding only the
    // records read so far. The observer sees CollectionBegin, then ItemBegin and ItemEnd around
    // each record, then CollectionEnd.
    if (!EndOfList()) cls.Clear(list);
    if (FObserver) FObserver->CollectionBegin(path);
    const QString itemClass = QString::fromLatin1(cls.ItemClass->ClassName);
    for (int records = 0; !EndOfList(); ++records) {
        // Two bytes make a record: without a bound a small hostile file fills the memory.
        if (records == stream::kMaxRecords)
            throw EReadError(QStringLiteral("List holds more than %1 records").arg(records));
        if (IsIntegerTag(PeekTag())) ReadInteger(); // an optional item index
        // The item is added before its tagList is checked, so a record whose tag is wrong still
        // leaves an added item behind.
        void* item = cls.Add(list);
        ExpectTag(tagList);
        if (FObserver) FObserver->ItemBegin();
        while (!EndOfList())
            ReadProperty(item, *cls.ItemClass, itemClass);
        // Consumes the record's tagEnd; the Byte() after the loop consumes the collection's.
        Byte();
        if (FObserver) FObserver->ItemEnd();
    }
    Byte();
    if (FObserver) FObserver->CollectionEnd();
}

void TReader::ReadStrings(QStringList& lines, QByteArrayView path) {
    ExpectTag(tagList);
    // The lines are gathered apart and assigned only after the closing tag, so a read error leaves
    // the target list unchanged.
    QStringList read;
    while (!EndOfList())
        read.append(ReadText());
    Byte();
    lines = read;
    if (FObserver) FObserver->Strings(path, read);
}

// ---- zlib ----

class TInflater {
public:
    TInflater() {
        // Expects the default zlib framing, which deflateInit produces on the writer side.
        if (inflateInit(&FStream) != Z_OK) throw EDecompressionError(Message(Z_MEM_ERROR));
    }
    ~TInflater() { inflateEnd(&FStream); }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    QByteArray Run(QIODevice& input, qsizetype maxSize);

private:
    QString Message(int code) const {
        return QStringLiteral("Decompression error: %1")
            .arg(QString::fromLatin1(FStream.msg ? FStream.msg : zError(code)));
    }
    static QString TooLarge(qsizetype maxSize) {
        // A cap of 8 MiB is reported as "8 MiB", and a cap of 1000000 as "1000000 bytes".
        const qsizetype mib = 1024 * 1024;
        return maxSize % mib == 0
                   ? QStringLiteral("Decompression error: data larger than %1 MiB")
                         .arg(maxSize / mib)
                   : QStringLiteral("Decompression error: data larger than %1 bytes").arg(maxSize);
    }
    void Refill(QIODevice& input);

    z_stream FStream{};
    char FInput[64 * 1024];
};

void TInflater::Refill(QIODevice& input) {
    // Reads up to 64 KiB at a time. A device error becomes EFileError, and running out of input
    // before zlib reports the stream's end is a decompression error.
    const qint64 n = input.read(FInput, sizeof FInput);
    if (n < 0) throw EFileError(input.errorString());
    if (n == 0)
        throw EDecompressionError(QStringLiteral("Decompression error: unexpected end of data"));
    FStream.next_in = reinterpret_cast<Bytef*>(FInput);
    FStream.avail_in = uInt(n);
}

// The output may grow to one byte past the cap, which is how an oversize stream shows.
QByteArray TInflater::Run(QIODevice& input, qsizetype maxSize) {
    // Settings streams shrink about sevenfold; starting near the final size saves regrowing.
    const qint64 guess = std::clamp<qint64>(input.size() * 8, 64 * 1024, maxSize + 1);
    // A 100 KiB file gives an 800 KiB buffer. Tiny input gets 64 KiB, and no buffer starts above
    // maxSize + 1.
    QByteArray out(qsizetype(guess), Qt::Uninitialized);
    qsizetype produced = 0;
    for (;;) {
        // Input is refilled only once zlib has taken all of it.
        if (FStream.avail_in == 0) Refill(input);
        // The buffer doubles, to at least 64 KiB and at most maxSize + 1. With maxSize 1 MiB it
        // stops at 1 MiB plus one byte, and filling that throws, because more data than the cap
        // has then arrived.
        if (produced == out.size()) {
            if (out.size() > maxSize) throw EDecompressionError(TooLarge(maxSize));
            out.resize(
                std::min<qsizetype>(std::max<qsizetype>(out.size() * 2, 64 * 1024), maxSize + 1));
        }
        FStream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        FStream.avail_out = uInt(out.size() - produced);
        const int rc = inflate(&FStream, Z_NO_FLUSH);
        produced = out.size() - FStream.avail_out;
        if (rc == Z_STREAM_END) break;
        // Z_BUF_ERROR only means no progress was made; the next pass refills input or grows
        // output.
        if (rc != Z_OK && rc != Z_BUF_ERROR) throw EDecompressionError(Message(rc));
    }
    // Catches a stream that ends after filling exactly maxSize + 1 bytes.
    if (produced > maxSize) throw EDecompressionError(TooLarge(maxSize));
    out.resize(produced);
    return out;
}

QString FileMessage(const char* what, const QString& fileName, const QString& reason) {
    // Gives text such as "Cannot open file "<path>". <reason>", with the path in the platform's
    // separators.
    return QStringLiteral("Cannot %1 file \"%2\". %3")
        .arg(QLatin1String(what), QDir::toNativeSeparators(fileName), reason);
}

} // namespace

namespace stream {

void ToExtended(long double value, unsigned char out[10]) {
    // Copies the ten value bytes; the static_asserts guarantee long double has the 80-bit layout.
    std::memcpy(out, &value, 10);
}

long double FromExtended(const unsigned char in[10]) {
    long double value = 0; // clears the padding beyond the ten bytes
    std::memcpy(&value, in, 10);
    return value;
}

QByteArray Write(const TPublishedClass& cls, const void* object, const QString& componentName) {
    TWriter writer;
    writer.Component(cls, object, componentName);
    return writer.Finish();
}

QByteArray WriteCompressed(const TPublishedClass& cls, const void* object,
                           const QString& componentName) {
    // The same writer as Write; its buffer is fed to zlib as it fills, so the result is the
    // compressed stream.
    TDeflater deflater;
    TWriter writer(&deflater);
    writer.Component(cls, object, componentName);
    return writer.Finish();
}

void Read(QByteArrayView data, const TPublishedClass& cls, void* object, QString& componentName,
          TStreamObserver* observer) {
    // The caller's object is filled in place, and componentName is overwritten with the stored
    // name.
    TReader(data, observer).Component(cls, object, componentName);
}

QByteArray Compress(QByteArrayView data) {
    TDeflater deflater;
    // The whole input goes through in one finishing Write.
    deflater.Write(data.data(), size_t(data.size()), true);
    return deflater.Take();
}

QByteArray Inflate(QIODevice& input, qsizetype maxSize) {
    return TInflater().Run(input, maxSize);
}

QByteArray Inflate(QByteArrayView data, qsizetype maxSize) {
    // fromRawData wraps the caller's bytes without copying, and they need to outlive only this
    // call.
    QByteArray raw = QByteArray::fromRawData(data.data(), data.size());
    QBuffer buffer(&raw);
    buffer.open(QIODevice::ReadOnly);
    return Inflate(buffer, maxSize);
}

} // namespace stream

// ---- TSaveLoadComponent ----

QByteArray TSaveLoadComponent::SaveToStream() const {
    return stream::Write(PublishedClass(), PublishedObject(), FName);
}

QByteArray TSaveLoadComponent::SaveToCompressed() const {
    return stream::WriteCompressed(PublishedClass(), PublishedObject(), FName);
}

void TSaveLoadComponent::LoadFromStream(QByteArrayView data, TStreamObserver* observer) {
    // PublishedObject() is `this`, and this call is not const.
    stream::Read(data, PublishedClass(), const_cast<void*>(PublishedObject()), FName, observer);
}

// A temporary file beside the target, synced and renamed over it: never half a file.
void TSaveLoadComponent::SaveToFile(const QString& FileName, std::uint16_t /*EncryptKey*/) {
    // EncryptKey is ignored. Only errors from the file write become EFileError; a compression
    // failure is raised before the try and stays an EStreamError.
    const QByteArray data = SaveToCompressed();
    try {
        WriteFileAtomically(FileName, data);
    } catch (const EStreamError& e) {
        throw EFileError(e.Message());
    }
}

void TSaveLoadComponent::LoadFromFile(const QString& FileName, std::uint16_t /*EncryptKey*/) {
    // A missing file is not an error, and the object keeps its values. Otherwise the whole file is
    // inflated under Inflate's default cap and then parsed. EncryptKey is ignored.
    QFile file(FileName);
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(FileMessage("open", FileName, file.errorString()));
    LoadFromStream(stream::Inflate(file));
}
