/*
 * Drives the checker window through its button handlers and reads back its rows, its combos and
 * the settings. The fixture writes a site file for the window's checks and loads the English
 * strings. A test adds records to the settings' two lists first, because Open hands the lists to a
 * new window, which then works on copies of them. Save writes the copies, their ranks and the
 * filter back to the settings and rebuilds the menu once, while Cancel leaves the settings alone.
 * Warnings and menu rebuilds reach the test only through the callbacks set in Context.
 */
#include "app/Language.h"
#include "app/ServeUntil.h"
#include "checker/form/CountryImages.h"
#include "checker/form/ProxyChackForm.h"
#include "checker/form/ProxyRows.h"
#include "settings/ProgramConfig.h"
#include "support/FakeProxy.h"
#include "support/OriginServer.h"
#include "support/TlsOrigin.h"
#include "support/TypeScriptServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>
#include <memory>

// The engine has a worker class of the same name at global scope.
using TCheckerWindow = ProxyChackForm::TProxyCheck;
using fixture::FakeKind;

namespace {

// Every item's text of the combo, in index order.
QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

// The window over copies of the settings' two lists, its sites pointed at loopback stand-ins
// through a site file: the type script, an alive-test page, a download and an https page.
class CheckerWindow : public ::testing::Test {
protected:
    fixture::OriginServer origin;
    fixture::TlsOrigin tls{"secure page with tls-word"};
    fixture::TypeScriptServer script;
    std::deque<fixture::FakeProxy> proxies;
    QTemporaryDir dir;
    TProgramConfig config{9};
    TMessageStrings ms;
    // Each message the window passes to ShowWarningMessage, in order.
    QStringList warnings;
    int menuRebuilds = 0;
    std::unique_ptr<TCheckerWindow> window;

    void SetUp() override {
        origin.SetReply([](const QByteArray& head, const QByteArray&) {
            const QByteArray path = head.split(' ').value(1);
            if (path.startsWith("/bytes/"))
                return fixture::OriginServer::Response(QByteArray(path.mid(7).toInt(), 'x'));
            // Every path other than "/bytes/N" is answered with a page holding "alive page", the
            // keyword the site file gives the http page.
            return fixture::OriginServer::Response("<p>alive page</p>");
        });
        ASSERT_NE(origin.Start(), 0);
        ASSERT_NE(tls.Start(), 0);
        ASSERT_NE(script.Start(), 0);
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(origin.Port());
        const QString sites = dir.filePath("sites");
        QFile file(sites);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("type %1\nhttp %2/page alive page\nspeed %2/bytes/65536\n"
                                  "https https://127.0.0.1:%3/ tls-word\n")
                       .arg(script.Url(), base)
                       .arg(tls.Port())
                       .toUtf8());
        file.close();
        // Both variables are in place before any test opens the window.
        qputenv("TOLLVANE_CHECK_SITES", sites.toLocal8Bit());
        qputenv("TOLLVANE_CA_FILE", tls.CaFile());
        LoadMessageStrings(QStringLiteral("english"), ms);
    }

    void TearDown() override {
        // The window goes first, while the variables are still set; the CA variable stays set for
        // later tests.
        window.reset();
        qunsetenv("TOLLVANE_CHECK_SITES");
    }

    TFormContext Context() {
        TFormContext c;
        c.ProgramConfig = &config;
        c.ms = &ms;
        c.FaqLink = QStringLiteral("http://127.0.0.1/faq.php");
        c.ShowWarningMessage = [this](const QString& message, const QString&) {
            warnings << message;
        };
        c.ReBuildProxyMenu = [this] { ++menuRebuilds; };
        return c;
    }

    // As the tray's test command opens it.
    TCheckerWindow& Open() {
        // A new window replaces any earlier one, which is destroyed here.
        window = std::make_unique<TCheckerWindow>(Context());
        // The window works on copies of these lists, which the tests read back through
        // ProxyListVIPCopy and ProxyListUserCopy.
        window->SetProxyListVIP(*config.ProxyList());
        window->SetProxyListUser(*config.ProxyListUser());
        window->show();
        return *window;
    }

    static TProxtData* Add(TProxyCollection* list, int port, const QString& code = "DE",
                           const QString& country = "Germany") {
        return list->Add(country, code, 0, QStringLiteral("10.0.0.1"), port);
    }

    // Results survive the copy into the window only on a record marked as checked.
    static TProxtData* Checked(TProxtData* record) {
        record->SetTested(true);
        return record;
    }

    TProxtData* AddLive(FakeKind kind, TProxyCollection* list) {
        fixture::FakeProxy& proxy = proxies.emplace_back(kind);
        EXPECT_NE(proxy.Start(), 0);
        return list->Add("Germany", "DE", 0, QStringLiteral("127.0.0.1"), proxy.Port());
    }

    // Going by the tests below, column 1 shows the alive state, column 2 "IP:Port", column 3 the
    // type and column 9 the check status.
    QString Cell(int row, int column) const { return window->Rows().Text(row, column); }

    QStringList Shown() const {
        QStringList shown;
        for (int i = 0; i < window->Rows().Count(); ++i)
            shown << Cell(i, 2);
        return shown;
    }

    // The window's own copy of a record of the settings' list.
    static TProxtData* CopyIn(const TProxyCollection& copy, int index) { return copy.Items(index); }

    bool JobEnded() {
        // True once Start is enabled again, which the tests take as the end of the job.
        return ServeUntil([&] { return window->BtnStart->isEnabled(); });
    }

    void Choose(QComboBox* combo, const QString& text) {
        // findText gives -1 for a missing text, which leaves no item selected; the rows follow the
        // combo only after Refresh, which is pressed here.
        combo->setCurrentIndex(combo->findText(text));
        window->BtnRefreshClick();
    }
};

TEST_F(CheckerWindow, OpensWithDesignValuesAndTranslatedTexts) {
    TCheckerWindow& w = Open();
    EXPECT_EQ(w.windowTitle(), "Proxy checker - TVN 3.1.0");
    EXPECT_EQ(w.size(), QSize(947, 651));
    EXPECT_EQ(w.BtnStart->text(), "Start proxy check");
    EXPECT_EQ(w.lblPost->text(), "Support POST&GET"); // "&&" in the file is one "&"
    // Widths of the ten columns, from left to right.
    const int widths[] = {120, 79, 150, 100, 70, 70, 79, 79, 79, 82};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(w.ProxyList->columnWidth(i), widths[i]) << i;
    EXPECT_EQ(w.Rows().headerData(2, Qt::Horizontal, Qt::DisplayRole), "IP:Port");
    EXPECT_EQ(w.Rows().headerData(5, Qt::Horizontal, Qt::DisplayRole), "POST&GET");
    for (QCheckBox* box : {w.CheckBoxInfo, w.CheckBoxSpeed, w.CheckBoxBotnet, w.CheckBoxHttps})
        EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(w.BtnStop->isEnabled());
    // SpinEdit1 is the worker count, as the close test's single worker shows; each spin keeps its
    // design range and value.
    const struct {
        QSpinBox* spin;
        int min, max, value;
    } spins[] = {
        {w.SpinEdit1, 1, 100, 5}, {w.TimeOutBasic, 1, 60, 10}, {w.TimeOutSpeed, 1, 60, 30}};
    for (const auto& s : spins) {
        EXPECT_EQ(s.spin->minimum(), s.min);
        EXPECT_EQ(s.spin->maximum(), s.max);
        EXPECT_EQ(s.spin->value(), s.value);
    }
    EXPECT_EQ(Items(w.cmbcountry).mid(0, 3), QStringList({"any", "Unknown", "USA and Canada"}));
    // Eight built-in country entries, with "US,CA" third; the codes of the listed records follow
    // from index 8.
    EXPECT_EQ(w.CountryFilterCodes().size(), 8);
    EXPECT_EQ(w.CountryFilterCodes()[2], "US,CA");
    // The settings' filter asks for no maximum ping; no such item, so the design selection.
    EXPECT_EQ(w.spnMaxPing->currentText(), "15");
    EXPECT_EQ(w.spnMiniSpeed->currentText(), "0");
    // Four built-in images come before any flag.
    EXPECT_EQ(w.CountryList().CountryCode(), QStringList({"?", "Proxy OK", "Proxy Dead", "NN"}));
}

TEST_F(CheckerWindow, RowsShowBothListsThroughTheFilter) {
    Add(config.ProxyList(), 8080, "DE", "Germany");
    Add(config.ProxyList(), 8081, "XX", "Nowhere");
    Add(config.ProxyListUser(), 3128, "US", "United States");
    Add(config.ProxyListUser(), 3129, "XX", "Nowhere");
    TCheckerWindow& w = Open();
    // Downloaded records first, each list in its order.
    EXPECT_EQ(Shown(),
              QStringList({"10.0.0.1:8080", "10.0.0.1:8081", "10.0.0.1:3128", "10.0.0.1:3129"}));
    // The records' countries follow the built-in entries in first-seen order over both lists, with
    // "Nowhere" only once.
    EXPECT_EQ(Items(w.cmbcountry).mid(8), QStringList({"Germany", "Nowhere", "United States"}));
    EXPECT_EQ(w.CountryFilterCodes().mid(8), QStringList({"DE", "XX", "US"}));
    // Ports in row order, after "any".
    EXPECT_EQ(Items(w.cmbPort), QStringList({"any", "8080", "8081", "3128", "3129"}));
    // A loaded flag is kept; a code without one shows the unknown flag and is not kept.
    EXPECT_EQ(w.CountryList().CountryCode(),
              QStringList({"?", "Proxy OK", "Proxy Dead", "NN", "DE", "US"}));
    // DE's flag was added at index 4, after the four built-in images.
    EXPECT_EQ(w.Rows().FlagImage(0), 4);
    EXPECT_EQ(w.Rows().FlagImage(1), TCountryImages::kUnknownFlag);
    EXPECT_EQ(w.Rows().FlagImage(3), TCountryImages::kUnknownFlag);
    const QModelIndex first = w.Rows().index(0, 0);
    EXPECT_EQ(first.data(Qt::ToolTipRole), "Germany");
    EXPECT_EQ(first.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0xD6D6D6));
    EXPECT_EQ(w.Rows().index(1, 3).data(Qt::BackgroundRole).value<QBrush>().color(),
              QColor(0xE1E1E1));
    EXPECT_FALSE(w.Rows().index(0, 2).data(Qt::DecorationRole).isValid());
    // An unchecked record shows "-" for its alive state and for its status.
    EXPECT_EQ(Cell(0, 1), "-");
    EXPECT_EQ(Cell(0, 9), "-");

    Choose(w.cmbcountry, "USA and Canada");
    EXPECT_EQ(Shown(), QStringList({"10.0.0.1:3128"}));
    // The filter takes the item's code list, not its text.
    EXPECT_EQ(w.Filter().Country(), "US,CA");
    EXPECT_TRUE(w.Filter().Active());
    // Country and port filters combine: of the two "Nowhere" records, only the one at port 8081 is
    // left.
    Choose(w.cmbcountry, "Nowhere");
    Choose(w.cmbPort, "8081");
    EXPECT_EQ(Shown(), QStringList({"10.0.0.1:8081"}));
}

TEST_F(CheckerWindow, StoredFilterSetsTheCombos) {
    Add(config.ProxyList(), 8080, "DE", "Germany");
    TProxyFilter stored;
    stored.SetCountry("de");
    stored.SetPort("8080");
    stored.SetProxyType("elite");
    stored.SetHttpsPost(tsFalse);
    stored.SetBotNetProxy(tsTrue);
    // A minimum speed of 20.7 shows as "20".
    stored.SetMiniSpeed(20.7);
    stored.SetMaxPing(5);
    config.SetProxyFilter(stored);
    TCheckerWindow& w = Open();
    EXPECT_EQ(w.cmbcountry->currentText(), "Germany"); // codes compare without case
    EXPECT_EQ(w.cmbPort->currentText(), "8080");
    EXPECT_EQ(w.cmbType->currentText(), "elite");
    EXPECT_EQ(w.cmbSSL->currentText(), "no");
    // HttpsPost false sets the SSL combo to "no"; nothing is set for plain POST, so that combo
    // stays "any".
    EXPECT_EQ(w.cmbPost->currentText(), "any");
    EXPECT_EQ(w.cmbBotNet->currentText(), "yes");
    EXPECT_EQ(w.spnMiniSpeed->currentText(), "20");
    EXPECT_EQ(w.spnMaxPing->currentText(), "5");
}

TEST_F(CheckerWindow, CheckJobUpdatesRowsAndRanks) {
    TProxtData* elite = AddLive(FakeKind::Elite, config.ProxyList());
    AddLive(FakeKind::Dead, config.ProxyListUser());
    TCheckerWindow& w = Open();
    // Starting disables Start and Save, enables Stop and marks the rows "Pending".
    w.BtnStartClick();
    EXPECT_FALSE(w.BtnStart->isEnabled());
    EXPECT_FALSE(w.BtnSave->isEnabled());
    EXPECT_TRUE(w.BtnStop->isEnabled());
    EXPECT_EQ(Cell(0, 9), "Pending");
    // A filter change during the job rebuilds the rows; later reports find them again.
    Choose(w.cmbPort, "any");
    EXPECT_EQ(Cell(0, 9), "-");
    ASSERT_TRUE(JobEnded());
    EXPECT_FALSE(w.BtnStop->isEnabled());
    EXPECT_EQ(Cell(0, 1), "Alive");
    EXPECT_EQ(Cell(0, 3), "Elite");
    EXPECT_EQ(Cell(0, 5), "Yes");
    EXPECT_EQ(Cell(0, 6), "Yes");
    EXPECT_EQ(Cell(0, 9), "Done");
    // The dead proxy's record comes from the user list, so it is row 1.
    EXPECT_EQ(Cell(1, 1), "Dead");
    EXPECT_EQ(Cell(1, 9), "Done");
    EXPECT_EQ(w.Rows().index(0, 1).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
              w.CountryList().Image(TCountryImages::kWorks).cacheKey());
    // Progress reads checked / total.
    EXPECT_EQ(w.lblProgress->text(), "2 / 2");
    // The end of the job brings exactly one warning, sCheckingFinished.
    EXPECT_EQ(warnings, QStringList({ms.sCheckingFinished}));
    // One complete record: both scales are flat, so only the two bonuses count.
    EXPECT_DOUBLE_EQ(CopyIn(w.ProxyListVIPCopy(), 0)->Rank(), 1.0);
    EXPECT_DOUBLE_EQ(CopyIn(w.ProxyListUserCopy(), 0)->Rank(), 0.0);
    // The settings' records are untouched until Save.
    EXPECT_EQ(elite->Alive(), tsUnknown);
}

TEST_F(CheckerWindow, EmptyListsEndTheJobAtOnce) {
    TCheckerWindow& w = Open();
    EXPECT_EQ(w.Rows().Count(), 0);
    w.BtnStartClick();
    ASSERT_TRUE(JobEnded());
    EXPECT_EQ(warnings, QStringList({ms.sCheckingFinished}));
    // With no rows the progress reads "0 / 0" and the same finishing warning still comes.
    EXPECT_EQ(w.lblProgress->text(), "0 / 0");
}

TEST_F(CheckerWindow, RankingScalesOverCompleteShownRecords) {
    const auto complete = [](TProxtData* r, long double speed, long double ping, bool post) {
        // Marks every tri-state result true except POST, which follows post for plain and https
        // alike.
        for (auto set : {&TProxtData::SetAlive, &TProxtData::SetTranparent,
                         &TProxtData::SetAnonymous, &TProxtData::SetElite, &TProxtData::SetBotnet,
                         &TProxtData::SetHttpGet, &TProxtData::SetHttpsGet})
            (r->*set)(tsTrue);
        r->SetHttpPost(post ? tsTrue : tsFalse);
        r->SetHttpsPost(post ? tsTrue : tsFalse);
        r->SetSpeed(speed);
        r->SetPing(ping);
    };
    complete(Checked(Add(config.ProxyList(), 1)), 2000, 1, true);  // best of both: 50 + 30 + 20
    complete(Checked(Add(config.ProxyList(), 2)), 1000, 2, false); // worst of both
    TProxtData* partial = Checked(Add(config.ProxyList(), 3));     // speed only, not complete
    // Speed 1500 lies halfway between the complete records' 1000 and 2000; its expected 1.25 is a
    // quarter of the best record's 5.0.
    partial->SetSpeed(1500);
    Checked(Add(config.ProxyList(), 4, "US"))->SetSpeed(999999); // hidden: not on the scale
    TCheckerWindow& w = Open();
    Choose(w.cmbcountry, "Germany");
    // Save ranks the records and writes them to the settings, whose records the loop below reads;
    // the hidden record ranks 0.
    w.BtnSaveClick();
    const double expected[] = {5.0, 0.0, 1.25, 0.0};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(config.ProxyList()->Items(i)->Rank(), expected[i]) << i;
}

TEST_F(CheckerWindow, RankingWithoutCompleteRecordsCountsOnlyBonuses) {
    // The third case has the best speed and ping of all yet ranks 0: with no complete record there
    // is no scale, and it has neither bonus.
    const struct {
        TTriState post, https;
        long double speed, ping;
        double rank;
    } cases[] = {{tsTrue, tsTrue, 5000, 1, 1.0},
                 {tsTrue, tsFalse, 10, 3, 0.5},
                 {tsUnknown, tsUnknown, 90000, 0.1, 0.0}};
    int port = 1;
    for (const auto& c : cases) {
        TProxtData* r = Checked(Add(config.ProxyListUser(), port++));
        r->SetAlive(tsTrue);
        r->SetHttpPost(c.post);
        r->SetHttpsPost(c.https);
        r->SetSpeed(c.speed);
        r->SetPing(c.ping);
    }
    Open().BtnSaveClick();
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(config.ProxyListUser()->Items(i)->Rank(), cases[i].rank) << i;
}

TEST_F(CheckerWindow, DeleteDeadRemovesOnlyShownDeadRows) {
    Checked(Add(config.ProxyList(), 1))->SetAlive(tsFalse);
    Checked(Add(config.ProxyList(), 2))->SetAlive(tsTrue);
    Checked(Add(config.ProxyList(), 3, "US", "United States"))->SetAlive(tsFalse); // hidden below
    Checked(Add(config.ProxyListUser(), 4))->SetAlive(tsUnknown);
    Checked(Add(config.ProxyListUser(), 5))->SetAlive(tsFalse);
    TCheckerWindow& w = Open();
    Choose(w.cmbcountry, "Germany");
    // Only shown dead rows go: the hidden US record at port 3 stays in the downloaded copy, and so
    // does the record whose state is unknown.
    w.BtnDelDeadClick();
    EXPECT_EQ(Shown(), QStringList({"10.0.0.1:2", "10.0.0.1:4"}));
    EXPECT_EQ(w.ProxyListVIPCopy().Count(), 2);
    EXPECT_EQ(w.ProxyListVIPCopy().Items(1)->Port(), 3);
    EXPECT_EQ(w.ProxyListUserCopy().Count(), 1);
    // Rows still find their records after the deletions.
    EXPECT_EQ(w.Rows().RowOf(w.ProxyListUserCopy().Items(0)), 1);
}

TEST_F(CheckerWindow, CancelAfterDeleteDeadChangesNothing) {
    Checked(Add(config.ProxyList(), 1))->SetAlive(tsFalse);
    Checked(Add(config.ProxyListUser(), 2))->SetAlive(tsFalse);
    TCheckerWindow& w = Open();
    w.BtnDelDeadClick();
    EXPECT_EQ(w.Rows().Count(), 0);
    // Cancel hides the window, and the settings keep both dead records; the menu is not rebuilt.
    w.BtnCancelClick();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(config.ProxyList()->Count(), 1);
    EXPECT_EQ(config.ProxyListUser()->Count(), 1);
    EXPECT_EQ(menuRebuilds, 0);
}

TEST_F(CheckerWindow, ResetClearsOnlyFilteredRecords) {
    Add(config.ProxyList(), 1)->SetTested(true);
    Add(config.ProxyList(), 2, "US", "United States")->SetTested(true);
    for (int i = 0; i < 2; ++i)
        config.ProxyList()->Items(i)->SetAlive(tsTrue);
    TCheckerWindow& w = Open();
    Choose(w.cmbcountry, "Germany");
    // Reset clears the results of the shown record only; the hidden US record keeps its Tested
    // flag and its Alive state.
    w.BtnResetClick();
    const TProxtData* shown = w.ProxyListVIPCopy().Items(0);
    const TProxtData* hidden = w.ProxyListVIPCopy().Items(1);
    EXPECT_FALSE(shown->Tested());
    EXPECT_EQ(shown->Alive(), tsUnknown);
    EXPECT_TRUE(hidden->Tested());
    EXPECT_EQ(hidden->Alive(), tsTrue);
    EXPECT_EQ(Cell(0, 1), "-");
}

TEST_F(CheckerWindow, SaveWritesListsAndFilterAndRebuildsTheMenu) {
    Checked(Add(config.ProxyList(), 1))->SetAlive(tsFalse);
    Checked(Add(config.ProxyList(), 2, "US", "United States"))->SetAlive(tsTrue);
    Checked(Add(config.ProxyListUser(), 3))->SetAlive(tsTrue);
    TCheckerWindow& w = Open();
    Choose(w.cmbcountry, "Germany");
    // Deleting the shown dead German record at port 1 leaves only the hidden US record at port 2,
    // which is what Save writes.
    w.BtnDelDeadClick();
    w.spnMaxPing->setCurrentIndex(w.spnMaxPing->findText("25")); // no refresh: Save reads it
    w.BtnSaveClick();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(menuRebuilds, 1);
    ASSERT_EQ(config.ProxyList()->Count(), 1);
    EXPECT_EQ(config.ProxyList()->Items(0)->Port(), 2);
    EXPECT_EQ(config.ProxyListUser()->Count(), 1);
    const TProxyFilter& saved = *config.ProxyFilter();
    // The saved filter holds the chosen code "DE" and the ping chosen without a refresh.
    EXPECT_EQ(saved.Country(), "DE");
    EXPECT_EQ(saved.MaxPing(), 25);
    EXPECT_TRUE(saved.Active());
}

TEST_F(CheckerWindow, CloseIsRefusedWhileAJobRuns) {
    AddLive(FakeKind::Silent, config.ProxyList());
    AddLive(FakeKind::Silent, config.ProxyList());
    TCheckerWindow& w = Open();
    // One worker and the shortest basic time-out, so the job is still running while the window is
    // asked to close.
    w.SpinEdit1->setValue(1);
    w.TimeOutBasic->setValue(1);
    w.BtnStartClick();
    EXPECT_EQ(Cell(1, 9), "Pending");
    // Both close and reject are refused while the job runs, each with an sCheckinNotFinished
    // warning.
    EXPECT_FALSE(w.close());
    w.reject();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(warnings, QStringList({ms.sCheckinNotFinished, ms.sCheckinNotFinished}));
    // Stop is pressed only once the first proxy is being checked, so the stop has a taken proxy to
    // wait for.
    ASSERT_TRUE(ServeUntil([&] { return Cell(0, 9) == "Checking"; }));
    w.BtnStopClick();
    ASSERT_TRUE(JobEnded());
    // The one worker stopped after its first proxy: the second was never handed out.
    EXPECT_EQ(Cell(0, 9), "Done");
    EXPECT_EQ(Cell(1, 9), "Pending");
    // Once the job has ended, the window closes.
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
}
