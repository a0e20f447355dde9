#pragma once

#include "model/Published.h"
#include "platform/Exception.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>

class QIODevice;

// A component stream could not be read: every property error comes wrapped in one of these.
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// The zlib layer refused the data (not zlib, cut short, or too large to inflate).
class EDecompressionError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// A settings file could not be opened, created or written.
class EFileError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// One value as the reader applied it, for observers (the settings tool prints these).
struct TStreamValue {
    int Ord = 0;           // Integer, Boolean, Enumeration
    long double Float = 0; // Float
    QString Text;          // Text
};

// Sees every property in stream order while a stream is read.
class TStreamObserver {
public:
    virtual ~TStreamObserver() = default;
    // `path` is the entry's name as stored (dotted for owned objects, plain inside a record).
    virtual void Value(QByteArrayView path, const TPublishedProp& prop,
                       const TStreamValue& value) = 0;
    virtual void Strings(QByteArrayView path, const QStringList& lines) = 0;
    virtual void CollectionBegin(QByteArrayView path) = 0;
    virtual void ItemBegin() = 0;
    virtual void ItemEnd() = 0;
    virtual void CollectionEnd() = 0;
};

namespace stream {

// Inflating stops here: a settings file is far smaller, a hostile one may not be.
inline constexpr qsizetype kMaxInflatedSize = 64 * 1024 * 1024;
// Records one stored list may hold; real lists hold thousands.
inline constexpr int kMaxRecords = 1000000;

// The component stream of `object`, whose published properties `cls` describes.
QByteArray Write(const TPublishedClass& cls, const void* object, const QString& componentName);

// Applies a component stream to `object`; `componentName` receives the stored name and
// names the component in error messages (the class name stands in while it is empty).
void Read(QByteArrayView data, const TPublishedClass& cls, void* object, QString& componentName,
          TStreamObserver* observer = nullptr);

// The same stream compressed as it is written (what a settings file holds), without
// holding the whole uncompressed stream in memory.
QByteArray WriteCompressed(const TPublishedClass& cls, const void* object,
                           const QString& componentName);

// zlib stream at level 9 (default window and memory settings).
QByteArray Compress(QByteArrayView data);
// Inflates one zlib stream; bytes after its end are ignored.
QByteArray Inflate(QIODevice& input, qsizetype maxSize = kMaxInflatedSize);
QByteArray Inflate(QByteArrayView data, qsizetype maxSize = kMaxInflatedSize);

// 80-bit extended precision, little-endian, as the stream stores floats.
void ToExtended(long double value, unsigned char out[10]);
long double FromExtended(const unsigned char in[10]);

} // namespace stream

// A component that stores its published properties in a zlib-compressed component stream.
class TSaveLoadComponent {
public:
    TSaveLoadComponent() = default;
    TSaveLoadComponent(const TSaveLoadComponent&) = delete;
    TSaveLoadComponent& operator=(const TSaveLoadComponent&) = delete;
    virtual ~TSaveLoadComponent() = default;

    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }

    // EncryptKey is accepted for compatibility and changes nothing.
    virtual void SaveToFile(const QString& FileName, std::uint16_t EncryptKey);
    // A missing file leaves the component as it is.
    virtual void LoadFromFile(const QString& FileName, std::uint16_t EncryptKey);

    // The uncompressed component stream.
    QByteArray SaveToStream() const;
    // What SaveToFile writes.
    QByteArray SaveToCompressed() const;
    void LoadFromStream(QByteArrayView data, TStreamObserver* observer = nullptr);

    // The published table of the derived class.
    virtual const TPublishedClass& PublishedClass() const = 0;

protected:
    // The object the table describes: the derived class returns `this` as its own type.
    virtual const void* PublishedObject() const = 0;

private:
    QString FName;
};
