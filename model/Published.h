#pragma once

#include <QString>
#include <span>

// A small table of a class's published properties, in their stored order. The settings
// file walks these tables instead of asking each object for its properties one by one.

enum class TPropKind {
    Integer,      // 32-bit signed
    Boolean,      // stored as true/false tags
    Enumeration,  // stored by name
    Float,        // stored as 80-bit extended
    Text,         // UTF-16 text
    ReadOnlyText, // computed text, never stored
    Object,       // owned object: its properties are stored with dotted names
    Collection,   // owned list of records
    Strings,      // owned string list ("Name.Strings")
};

struct TPublishedClass;

struct TPublishedProp {
    const char* Name;
    TPropKind Kind;
    // Integer, Boolean (0/1) and Enumeration (ordinal).
    int (*GetOrd)(const void* object) = nullptr;
    void (*SetOrd)(void* object, int value) = nullptr;
    std::span<const char* const> EnumNames = {};
    // Float.
    long double (*GetFloat)(const void* object) = nullptr;
    void (*SetFloat)(void* object, long double value) = nullptr;
    // Text and ReadOnlyText.
    QString (*GetText)(const void* object) = nullptr;
    void (*SetText)(void* object, const QString& value) = nullptr;
    // Object, Collection and Strings: the owned object (a QStringList for Strings).
    void* (*GetObject)(const void* object) = nullptr;
    const TPublishedClass* ObjectClass = nullptr;
};

struct TPublishedClass {
    const char* ClassName;
    std::span<const TPublishedProp> Props;
    // Collections only: the item class and the list operations the reader and writer need.
    const TPublishedClass* ItemClass = nullptr;
    int (*Count)(const void* list) = nullptr;
    void* (*Item)(const void* list, int index) = nullptr;
    void* (*Add)(void* list) = nullptr;
    void (*Clear)(void* list) = nullptr;

    const TPublishedProp* Find(QStringView name) const {
        for (const TPublishedProp& p : Props)
            if (name == QLatin1String(p.Name)) return &p;
        return nullptr;
    }
};

// Helpers that turn a getter/setter pair of a class into table entries.
namespace published {

template <class T, auto Get, auto Set>
constexpr TPublishedProp Ord(const char* name, TPropKind kind,
                             std::span<const char* const> names = {}) {
    return TPublishedProp{
        .Name = name,
        .Kind = kind,
        .GetOrd = [](const void* o) { return int((static_cast<const T*>(o)->*Get)()); },
        .SetOrd =
            [](void* o, int v) {
                using Arg = std::decay_t<decltype((static_cast<const T*>(o)->*Get)())>;
                (static_cast<T*>(o)->*Set)(static_cast<Arg>(v));
            },
        .EnumNames = names,
    };
}

template <class T, auto Get, auto Set> constexpr TPublishedProp Float(const char* name) {
    return TPublishedProp{
        .Name = name,
        .Kind = TPropKind::Float,
        .GetFloat = [](const void* o) { return (long double)(static_cast<const T*>(o)->*Get)(); },
        .SetFloat = [](void* o, long double v) { (static_cast<T*>(o)->*Set)(v); },
    };
}

template <class T, auto Get, auto Set> constexpr TPublishedProp Text(const char* name) {
    return TPublishedProp{
        .Name = name,
        .Kind = TPropKind::Text,
        .GetText = [](const void* o) { return QString((static_cast<const T*>(o)->*Get)()); },
        .SetText = [](void* o, const QString& v) { (static_cast<T*>(o)->*Set)(v); },
    };
}

template <class T, auto Get> constexpr TPublishedProp ReadOnly(const char* name) {
    return TPublishedProp{
        .Name = name,
        .Kind = TPropKind::ReadOnlyText,
        .GetText = [](const void* o) { return QString((static_cast<const T*>(o)->*Get)()); },
    };
}

template <class T, auto Get>
constexpr TPublishedProp Owned(const char* name, TPropKind kind, const TPublishedClass* cls) {
    return TPublishedProp{
        .Name = name,
        .Kind = kind,
        .GetObject =
            [](const void* o) { return (void*)(const_cast<T*>(static_cast<const T*>(o))->*Get)(); },
        .ObjectClass = cls,
    };
}

} // namespace published
