// tvn-config: writes a fresh settings file or prints the properties stored in one.

#include "platform/Format.h"
#include "settings/ProgramConfig.h"

#include <QFile>
#include <QStringList>
#include <cstdio>

namespace {

constexpr const char* kUsage = "usage: tvn-config defaults FILE   write a fresh configuration\n"
                               "       tvn-config dump FILE       print every stored property\n";

QString Quoted(const QString& text) {
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += QStringLiteral("\\") + c;
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
        else
            out += c;
    }
    return out + u'"';
}

// Renders a value by its property's kind: Boolean prints True for any nonzero Ord, Enumeration
// prints the name at index Ord in EnumNames, Float goes through fmt::General, Text is quoted, and
// every other kind prints Ord as an integer.
QString ValueText(const TPublishedProp& prop, const TStreamValue& value) {
    switch (prop.Kind) {
    case TPropKind::Boolean:
        return value.Ord ? QStringLiteral("True") : QStringLiteral("False");
    case TPropKind::Enumeration:
        return QString::fromLatin1(prop.EnumNames[value.Ord]);
    case TPropKind::Float:
        return fmt::General(value.Float, 18);
    case TPropKind::Text:
        return Quoted(value.Text);
    default:
        return QString::number(value.Ord);
    }
}

// Collects one line per property; a record's properties share one line.
class TDump : public TStreamObserver {
public:
    // Output lines in stream order; CollectionEnd later rewrites one of them in place by index, so
    // while a collection is open lines may only be appended.
    QStringList Lines;

    void Value(QByteArrayView path, const TPublishedProp& prop,
               const TStreamValue& value) override {
        const QString text = ValueText(prop, value);
        // Inside an item, values gather in FFields so that ItemEnd can write the whole record on
        // one line; Strings calls skip this and always add a line of their own.
        if (FInItem)
            FFields << QString::fromUtf8(path) + QStringLiteral(" = ") + text;
        else
            Add(path, text);
    }
    void Strings(QByteArrayView path, const QStringList& lines) override {
        QStringList quoted;
        for (const QString& line : lines)
            quoted << Quoted(line);
        Add(path, u'[' + quoted.join(QStringLiteral(", ")) + u']');
    }
    void CollectionBegin(QByteArrayView path) override {
        FCollection = QString::fromUtf8(path);
        FCountLine = Lines.size();
        FCount = 0;
        // Reserves an empty line for the summary, so the count that CollectionEnd writes comes
        // before the item lines it counts.
        Lines << QString();
    }
    void ItemBegin() override {
        FInItem = true;
        FFields.clear();
    }
    void ItemEnd() override {
        FInItem = false;
        // Items are numbered from zero, so a collection at path P prints P[0] = {...}, then P[1] =
        // {...}, with fields joined by commas.
        Lines << QStringLiteral("%1[%2] = {%3}")
                     .arg(FCollection, QString::number(FCount++),
                          FFields.join(QStringLiteral(", ")));
    }
    void CollectionEnd() override {
        // Fills the reserved line: two items give "P = 2 records", one gives "P = 1 record" and
        // none gives "P = 0 records".
        Lines[FCountLine] = QStringLiteral("%1 = %2 record%3")
                                .arg(FCollection, QString::number(FCount),
                                     FCount == 1 ? QString() : QStringLiteral("s"));
    }

private:
    void Add(QByteArrayView path, const QString& text) {
        Lines << QString::fromUtf8(path) + QStringLiteral(" = ") + text;
    }

    bool FInItem = false;
    QStringList FFields;
    QString FCollection;
    qsizetype FCountLine = 0;
    int FCount = 0;
};

// Writes the UTF-8 bytes unchanged and adds no newline, so callers append their own.
void Print(FILE* out, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
}

int Dump(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    TProgramConfig config;
    TDump dump;
    // Lines are printed only after loading returns, so a load that throws prints none of them.
    config.LoadFromStream(stream::Inflate(file), &dump);
    for (const QString& line : dump.Lines)
        Print(stdout, line + u'\n');
    return 0;
}

int Defaults(const QString& fileName) {
    // A freshly constructed configuration is saved as is, so the file holds only the values it
    // starts with.
    TProgramConfig().SaveToFile(fileName, 0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const QStringList args = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    // Help goes to stdout with status 0 only when it is the sole argument; any other unexpected
    // argument list prints usage to stderr with status 2.
    if (args.size() == 1 && (args[0] == u"--help" || args[0] == u"-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.size() != 2 || (args[0] != u"dump" && args[0] != u"defaults")) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        return args[0] == u"dump" ? Dump(args[1]) : Defaults(args[1]);
    } catch (const Exception& e) {
        Print(stderr, QStringLiteral("tvn-config: %1\n").arg(e.Message()));
        return 1;
    }
}
