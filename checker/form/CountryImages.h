#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QStringList>

// The checker's image list: four built-in pictures (unknown state, works, dead, unknown flag)
// and the country flags met so far, with the code of each image at the same index.
class TCountryImages {
public:
    static constexpr int kUnknownState = 0;
    static constexpr int kWorks = 1;
    static constexpr int kDead = 2;
    static constexpr int kUnknownFlag = 3;
    static constexpr int kSize = 20;

    TCountryImages();

    // The image of a country code: a known one, else its "FLAG_" picture appended now, else
    // the unknown flag (and the code is not remembered, so the next row tries again).
    int IndexOf(const QString& code);
    const QIcon& Image(int index) const { return FImages.at(index); }
    int Count() const { return int(FImages.size()); }
    const QStringList& CountryCode() const { return FCodes; }

private:
    void Append(const QString& code, const QIcon& image);

    QList<QIcon> FImages;
    QStringList FCodes;
    QHash<QString, int> FIndex;
};
