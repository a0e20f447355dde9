// Showing a submenu of 10,000 proxies with flags and rating bars (build the items, lay out,
// compose and paint the first frame, offscreen) against a plain QMenu holding the same
// 10,000 actions with the same flag icons. Goal: no slower than Qt's own menu. Also reports
// the work of one page scroll (the page request and the slowest animation frame), which
// has to stay under one 20 ms frame.

#include "bench/Timing.h"
#include "country/CountryDatabase.h"
#include "menu/CustomPopupForm.h"
#include "menu/MenuItemEx.h"
#include "menu/MenuSkin.h"
#include "menu/PngImageList.h"
#include "menu/PopupMenuEx.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kProxies = 10000;
constexpr int kRounds = 7;
constexpr double kGoal = 1.0;
constexpr double kFrameBudgetMs = 20.0;

const char* const kCodes[] = {"DE", "US", "FR", "NL", "GB", "BR", "JP", "CA",
                              "SE", "PL", "IN", "KR", "IT", "ES", "CH", "AU"};
constexpr int kCodeCount = int(std::size(kCodes));

struct TProxyRow {
    QString caption;
    int flag;
    int rating;
};

std::vector<TProxyRow> MakeRows() {
    QRandomGenerator rng(7);
    std::vector<TProxyRow> rows;
    rows.reserve(kProxies);
    for (int i = 0; i < kProxies; ++i) {
        rows.push_back({QStringLiteral("%1.%2.%3.%4:%5")
                            .arg(rng.bounded(1, 224))
                            .arg(rng.bounded(256))
                            .arg(rng.bounded(256))
                            .arg(rng.bounded(1, 255))
                            .arg(rng.bounded(1, 65536)),
                        rng.bounded(kCodeCount), rng.bounded(11)});
    }
    return rows;
}

// The menu's look and pictures, loaded once as the program does at start-up.
struct TLook {
    TLook() {
        InitCountryResources();
        LoadRatingBars(ratings);
        for (const char* code : kCodes) {
            flags.AddFile(QStringLiteral(":/FLAG_") + QLatin1String(code));
            icons.append(QIcon(QPixmap(QStringLiteral(":/FLAG_") + QLatin1String(code))));
        }
    }
    TPngImageList flags{20, 20};
    TPngImageList ratings{100, 18};
    QList<QIcon> icons;
};

struct TOurMenu {
    TOurMenu(const TLook& look, const std::vector<TProxyRow>& rows) {
        ApplyTraySkin(menu);
        menu.SetImageList(const_cast<TPngImageList*>(&look.flags));
        menu.SetImageList2(const_cast<TPngImageList*>(&look.ratings));
        for (const TProxyRow& row : rows) {
            auto* item = new TMenuItemEx(&owner);
            item->Caption = row.caption;
            item->SetHeight(25);
            item->ImageIndex = row.flag;
            item->SetImageIndex2(row.rating);
            item->OnClick = [](TMenuItemEx*) {};
            menu.Add(item);
        }
    }
    QObject owner;
    TPopupMenuEx menu;
};

double ShowOurs(const TLook& look, const std::vector<TProxyRow>& rows) {
    std::unique_ptr<TOurMenu> ours;
    const double ms = TimeOf([&] {
        ours = std::make_unique<TOurMenu>(look, rows);
        ours->menu.Show(400, 0);
        ours->menu.PopupForm()->repaint();
    });
    ours->menu.PopupForm()->hide();
    return ms;
}

double ShowPeer(const TLook& look, const std::vector<TProxyRow>& rows) {
    std::unique_ptr<QMenu> peer;
    const double ms = TimeOf([&] {
        peer = std::make_unique<QMenu>();
        for (const TProxyRow& row : rows)
            peer->addAction(look.icons.at(row.flag), row.caption);
        peer->popup(QPoint(400, 0));
        peer->repaint();
    });
    peer->hide();
    return ms;
}

// The page request and the slowest of its animation frames, in ms.
std::pair<double, double> ScrollPage(const TLook& look, const std::vector<TProxyRow>& rows) {
    TOurMenu ours(look, rows);
    ours.menu.Show(400, 0);
    TCustomPopupForm* form = ours.menu.PopupForm();
    const double request = TimeOf([&] { form->PageDown(); });
    double slowest = 0;
    while (form->Animating())
        slowest = std::max(slowest, TimeOf([&] { form->ATimerTimer(); }));
    return {request, slowest};
}

} // namespace

// The offscreen platform warns about every raise and window mask; only the result matters.
void QuietWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtWarningMsg && type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietWarnings);
    QApplication app(argc, argv);
    const TLook look;
    const std::vector<TProxyRow> rows = MakeRows();
    std::vector<double> ours, peer;
    for (int round = 0; round < kRounds; ++round) {
        // Alternate which side runs first so neither always gets the warm cache.
        if (round % 2 == 0) {
            ours.push_back(ShowOurs(look, rows));
            peer.push_back(ShowPeer(look, rows));
        } else {
            peer.push_back(ShowPeer(look, rows));
            ours.push_back(ShowOurs(look, rows));
        }
    }
    std::vector<double> requests, frames;
    for (int round = 0; round < kRounds; ++round) {
        const auto [request, frame] = ScrollPage(look, rows);
        requests.push_back(request);
        frames.push_back(frame);
    }
    const double ourMs = MiddleOf(ours);
    const double peerMs = MiddleOf(peer);
    std::printf("menu scroll: page request %.2f ms, slowest frame %.2f ms (budget %.0f ms)%s\n",
                MiddleOf(requests), MiddleOf(frames), kFrameBudgetMs,
                std::max(MiddleOf(requests), MiddleOf(frames)) < kFrameBudgetMs ? "" : " OVER");
    std::printf("menu: ratio %.2f (goal %.1f) ours %.1f peer %.1f ms\n", peerMs / ourMs, kGoal,
                ourMs, peerMs);
    return 0;
}
