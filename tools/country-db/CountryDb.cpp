// Builds the binary country tables: reads FOLDER/ip.csv and FOLDER/cc.csv, writes
// FOLDER/ip.db and FOLDER/cc.db in the formats the program carries as resources.
#include "country/CountryDatabase.h"
#include "platform/Exception.h"

#include <QString>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    try {
        TCountryDatabase db;
        db.DatabaseFromCSV(dir);
        db.SaveDatabase(dir);
        std::printf("country-db: %zu ranges, %zu countries written to %s\n", db.netRanges().size(),
                    db.countryInfos().size(), argv[1]);
    } catch (const Exception& e) {
        std::fprintf(stderr, "country-db: %s\n", e.what());
        return 1;
    }
    return 0;
}
