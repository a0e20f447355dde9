// The checker window with 10,000 records: filling its table (and painting the first screen
// of rows) and then applying a country filter, against a plain QTableWidget that gets the
// same ten texts, the flag and state pictures and the row colours per row, and filters by
// hiding rows. Goal: no slower than the plain table; each step under 100 ms of work.

#include "app/Language.h"
#include "bench/Timing.h"
#include "checker/form/ProxyChackForm.h"
#include "checker/form/ProxyRows.h"
#include "country/CountryDatabase.h"
#include "settings/ProgramConfig.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QTableView>
#include <QTableWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRecords = 10000;
constexpr int kRounds = 7;
constexpr double kGoal = 1.0;
constexpr double kBudgetMs = 100.0;

const char* const kCodes[] = {"DE", "US", "FR", "NL", "GB", "BR", "JP", "CA",
                              "SE", "PL", "IN", "KR", "IT", "ES", "CH", "AU"};

void FillRecords(TProxyCollection& list) {
    QRandomGenerator rng(7);
    for (int i = 0; i < kRecords; ++i) {
        const char* code = kCodes[rng.bounded(int(std::size(kCodes)))];
        TProxtData* r =
            list.Add(QStringLiteral("Country %1").arg(QLatin1String(code)), QLatin1String(code), 0,
                     QStringLiteral("%1.%2.%3.%4")
                         .arg(rng.bounded(1, 224))
                         .arg(rng.bounded(256))
                         .arg(rng.bounded(256))
                         .arg(rng.bounded(1, 255)),
                     rng.bounded(1, 65536));
        if (i % 3 == 0) continue; // not checked yet
        r->SetAlive(i % 5 ? tsTrue : tsFalse);
        r->SetElite(tsTrue);
        r->SetHttpPost(tsTrue);
        r->SetHttpsPost(i % 2 ? tsTrue : tsFalse);
        r->SetSpeed(rng.bounded(1000, 500000));
        r->SetPing(rng.bounded(1, 10) / 2.0);
    }
}

struct TTimes {
    double fill = 0;
    double filter = 0;
};

struct TSetting {
    TSetting() {
        LoadMessageStrings(QStringLiteral("english"), ms);
        FillRecords(*config.ProxyList());
        context.ProgramConfig = &config;
        context.ms = &ms;
    }
    TProgramConfig config{9};
    TMessageStrings ms;
    TFormContext context;
};

TTimes RunOurs(TSetting& s) {
    ProxyChackForm::TProxyCheck window(s.context);
    window.SetProxyListVIP(*s.config.ProxyList());
    window.show(); // fills the combos and the rows once, as opening does
    TTimes t;
    t.fill = TimeOf([&] {
        window.BtnRefreshClick();
        window.ProxyList->viewport()->repaint();
    });
    window.cmbcountry->setCurrentIndex(window.cmbcountry->findText("The Western Europe"));
    t.filter = TimeOf([&] {
        window.BtnRefreshClick();
        window.ProxyList->viewport()->repaint();
    });
    return t;
}

// The same texts, pictures and colours as the checker's rows, one item per cell.
void FillPeer(QTableWidget& table, const TProxyRows& rows) {
    table.setRowCount(rows.Count());
    for (int r = 0; r < rows.Count(); ++r) {
        const QBrush background = rows.index(r, 0).data(Qt::BackgroundRole).value<QBrush>();
        for (int c = 0; c < TProxyRows::kColumns; ++c) {
            auto* item = new QTableWidgetItem(rows.Text(r, c));
            const QVariant picture = rows.index(r, c).data(Qt::DecorationRole);
            if (picture.isValid()) item->setIcon(picture.value<QIcon>());
            item->setBackground(background);
            table.setItem(r, c, item);
        }
    }
}

TTimes RunPeer(TSetting& s) {
    // The checker's rows are the source of the texts; building them is not timed.
    ProxyChackForm::TProxyCheck source(s.context);
    source.SetProxyListVIP(*s.config.ProxyList());
    source.FormShow();
    TProxyFilter western;
    western.SetCountry("AD,AT,BE,DK,FI,FR,DE,GI,GR,IS,IT,IE,LI,LU,MT,MC,NO,NL,PT,SM,ES,SE,CH");
    western.SetMaxPing(15);
    QTableWidget table(0, TProxyRows::kColumns);
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table.verticalHeader()->hide();
    table.verticalHeader()->setDefaultSectionSize(22);
    table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table.resize(947, 400);
    table.show();
    TTimes t;
    t.fill = TimeOf([&] {
        FillPeer(table, source.Rows());
        table.viewport()->repaint();
    });
    t.filter = TimeOf([&] {
        for (int r = 0; r < source.Rows().Count(); ++r)
            table.setRowHidden(r, !western.FilterOK(source.Rows().Record(r)));
        table.viewport()->repaint();
    });
    return t;
}

void QuietWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtWarningMsg && type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietWarnings);
    QApplication app(argc, argv);
    InitCountryResources();
    TSetting setting;
    std::vector<double> ourFill, ourFilter, peerFill, peerFilter, ours, peer;
    for (int round = 0; round < kRounds; ++round) {
        // Alternate which side runs first so neither always gets the warm cache.
        TTimes o, p;
        if (round % 2 == 0) {
            o = RunOurs(setting);
            p = RunPeer(setting);
        } else {
            p = RunPeer(setting);
            o = RunOurs(setting);
        }
        ourFill.push_back(o.fill);
        ourFilter.push_back(o.filter);
        peerFill.push_back(p.fill);
        peerFilter.push_back(p.filter);
        ours.push_back(o.fill + o.filter);
        peer.push_back(p.fill + p.filter);
    }
    const double fill = MiddleOf(ourFill), filter = MiddleOf(ourFilter);
    std::printf("windows steps: fill %.1f ms (plain table %.1f), filter %.1f ms (plain table "
                "%.1f), budget %.0f ms each%s\n",
                fill, MiddleOf(peerFill), filter, MiddleOf(peerFilter), kBudgetMs,
                std::max(fill, filter) < kBudgetMs ? "" : " OVER");
    const double ourMs = MiddleOf(ours), peerMs = MiddleOf(peer);
    std::printf("windows: ratio %.2f (goal %.1f) ours %.1f peer %.1f ms\n", peerMs / ourMs, kGoal,
                ourMs, peerMs);
    return 0;
}
