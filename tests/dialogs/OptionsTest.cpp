/*
 * Drives the preferences dialog over a fresh settings object and a recording context: the
 * callbacks for warnings, browser set-up, proxy reload and the country download record what they
 * are asked, so tests can check both the widgets and the order of calls into the main window. The
 * country and port lists are shared with the dialog through pointers, so a download the dialog
 * triggers fills them for later showings. Most tests show the dialog with the lists already
 * filled, which skips the download; three let it run and wait for it with Loaded.
 */
#include "app/Language.h"
#include "app/ServeUntil.h"
#include "dialogs/CollapsibleGroup.h"
#include "dialogs/OptionsFormCode.h"
#include "settings/ProgramConfig.h"
#include "support/FileBytes.h"
#include "support/OriginServer.h"
#include "support/ScopedEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

const QStringList kCountries = {"US=United States", "DE=Germany", "any=Any country"};
const QStringList kPorts = {"80=80", "8080=8080", "any=Any port"};

// The dialog over a settings object of its own; every call it makes to the main window is
// recorded.
class Preferences : public ::testing::Test {
protected:
    TProgramConfig config{9};
    TMessageStrings ms;
    QStringList Country, Ports;
    QStringList warnings;
    QStringList calls;
    int downloads = 0;
    // The download callback spins while this is false, letting a test look at the dialog
    // mid-download; it is atomic because the test writes it while the callback reads it.
    std::atomic<bool> release{true};
    // What the download callback returns; false makes the dialog treat the download as failed.
    bool downloadWorks = true;
    std::unique_ptr<TOptions> dialog;

    void SetUp() override { LoadMessageStrings(QStringLiteral("english"), ms); }

    TOptionsContext Context() {
        TOptionsContext c;
        c.ProgramConfig = &config;
        c.ms = &ms;
        c.FaqLink = QStringLiteral("http://127.0.0.1/faq.php");
        c.ShowWarningMessage = [this](const QString& message, const QString&) {
            warnings << message;
        };
        c.Country = &Country;
        c.Ports = &Ports;
        c.RestoreBrowser = [this] {
            // Records the browser stored at the moment of the call, which shows whether the dialog
            // restores before or after writing the new one.
            calls << "RestoreBrowser " + config.Browser();
            return true;
        };
        c.SetupBrowser = [this] {
            // What the settings file would get, since set-up saves it.
            calls << "SetupBrowser " + config.Browser() + " " + config.Language() +
                         (config.Sort() ? " sorted" : " unsorted");
            return 0;
        };
        c.LoadProxyClick = [this](QObject* sender) {
            // Logs 1 when the dialog passes itself as the sender.
            calls << QStringLiteral("LoadProxyClick %1").arg(sender == dialog.get());
        };
        c.DownloadCountryData = [this](QStringList& countries, QStringList& ports) {
            ++downloads;
            while (!release)
                std::this_thread::yield();
            // Both lists are filled even when the call reports failure; the failure test shows
            // that the shared Country list stays empty then.
            countries = kCountries;
            ports = kPorts;
            return downloadWorks;
        };
        return c;
    }

    TOptions& Show() {
        // The dialog is built once per test and reused, so hiding and showing again keeps its
        // widgets, and a test sees only what each new showing reloads.
        if (!dialog) dialog = std::make_unique<TOptions>(Context());
        dialog->show();
        return *dialog;
    }

    TOptions& ShowWithChoices() {
        Country = kCountries;
        Ports = kPorts;
        return Show();
    }

    bool Loaded() {
        // Waits, serving events, until the dialog reports that the country list is no longer
        // loading; tests assert on the result before checking the lists.
        return ServeUntil([&] { return !dialog->CountryListLoading(); });
    }
};

} // namespace

TEST_F(Preferences, FirstShowingWithDefaults) {
    // Holding the download lets the test see the loading state: both lists empty, disabled and
    // showing the placeholder.
    release = false;
    TOptions& d = Show();
    EXPECT_EQ(d.windowTitle(), "Preferences - TVN 3.1.0");
    EXPECT_EQ(d.GroupBoxVIP->height(), 208);
    EXPECT_EQ(d.GroupBoxOther->height(), TCollapsibleGroup::kCollapsedHeight);
    EXPECT_EQ(d.GroupBoxSettings->height(), TCollapsibleGroup::kCollapsedHeight);
    EXPECT_EQ(d.fGroupBoxSettingsSize, 305);
    EXPECT_EQ(d.cmbType->currentText(), "anonymous or elite");
    EXPECT_EQ(d.cmbSSL->currentText(), "any"); // the stored value is empty: no item
    EXPECT_EQ(d.cmbBrowser->currentText(), "all browsers");
    EXPECT_EQ(d.cmbLanguage->currentText(), "english");
    EXPECT_TRUE(d.RatioBtn1->isChecked());
    EXPECT_FALSE(d.EditCustomURL->isEnabled());
    EXPECT_EQ(d.EditCustomURL->text(), "http://");
    EXPECT_EQ(d.spnMiniUptime->value(), 70);
    EXPECT_EQ(d.spnIntaval->value(), 15);
    EXPECT_FALSE(d.spnAutoDownload->isEnabled());
    EXPECT_EQ(d.CmbSort->currentText(), "rating");
    EXPECT_FALSE(d.CmbSort->isEnabled());
    for (QComboBox* list : {d.cmbcountry, d.cmbPort}) {
        EXPECT_FALSE(list->isEnabled());
        EXPECT_EQ(list->count(), 0);
        EXPECT_EQ(list->placeholderText(), "Loading...");
    }
    release = true;
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(Country, kCountries);
    EXPECT_EQ(Ports, kPorts);
    EXPECT_TRUE(d.cmbcountry->isEnabled());
    EXPECT_EQ(d.cmbcountry->itemText(1), "Germany");
    EXPECT_EQ(d.cmbcountry->currentIndex(), -1); // no country stored yet
    EXPECT_TRUE(warnings.isEmpty());
    // Kept by the main window: the next showing downloads nothing.
    d.hide();
    Show();
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(d.cmbPort->count(), 3);
}

TEST_F(Preferences, FailedDownloadWarnsAndTriesAgainNextTime) {
    downloadWorks = false;
    TOptions& d = Show();
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(warnings, QStringList({"Cannot loading data from server"}));
    EXPECT_FALSE(d.cmbcountry->isEnabled());
    EXPECT_TRUE(Country.isEmpty());
    d.hide();
    downloadWorks = true;
    Show();
    ASSERT_TRUE(Loaded());
    // A failed download leaves the shared lists empty, so the next showing downloads again, two
    // downloads in all.
    EXPECT_EQ(downloads, 2);
    EXPECT_EQ(d.cmbcountry->count(), 3);
}

TEST_F(Preferences, StoredChoicesSelectTheirLabels) {
    config.SetCountry("DE");
    config.SetPort("any");
    config.SetSupportSSL("YES");
    config.SetLanguage("Deutsch");
    // Stored codes select the matching labels: "DE" shows Germany, and "Deutsch" matches the item
    // "deutsch" despite the case.
    TOptions& d = ShowWithChoices();
    EXPECT_EQ(d.cmbcountry->currentText(), "Germany");
    EXPECT_EQ(d.cmbPort->currentText(), "Any port");
    EXPECT_EQ(d.cmbSSL->currentText(), "yes");
    EXPECT_EQ(d.cmbLanguage->currentText(), "deutsch");
    EXPECT_EQ(downloads, 0);
}

TEST_F(Preferences, StoredBrowserThatIsNoItem) {
    config.SetBrowser("lynx");
    config.SetCountry("US");
    config.SetPort("80");
    config.SetSort(true);
    TOptions& d = ShowWithChoices();
    // "lynx" is no item, so the list falls back to "all browsers", and saving then stores that as
    // a change of browser.
    EXPECT_EQ(d.cmbBrowser->currentText(), "all browsers");
    d.cmbLanguage->setCurrentText("deutsch");
    d.RatioGroupSort->setChecked(false);
    ASSERT_TRUE(d.ssClick());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(config.Browser(), "all browsers");
    // The language is written before the set-up saves the settings; Sort only after it.
    EXPECT_EQ(calls, QStringList({"RestoreBrowser lynx", "SetupBrowser all browsers deutsch sorted",
                                  "LoadProxyClick 1"}));
    EXPECT_FALSE(config.Sort());
}

TEST_F(Preferences, SaveWithTheServiceStoresFixedPingAndPostGet) {
    config.SetMaxPing(40);
    config.SetSupportPostGet("yes");
    TOptions& d = ShowWithChoices();
    d.cmbcountry->setCurrentIndex(1);
    d.cmbPort->setCurrentIndex(2);
    d.spnMiniSpeed->setValue(33);
    d.cbAutoSwitch->setChecked(true);
    d.spnAutoChange->setValue(12);
    d.CmbSort->setCurrentIndex(1);
    ASSERT_TRUE(d.ssClick());
    // A save through the service overwrites both stored values with fixed ones: a ping of 40
    // becomes 15, and "yes" becomes "any".
    EXPECT_EQ(config.MaxPing(), 15);
    EXPECT_EQ(config.SupportPostGet(), "any");
    EXPECT_EQ(config.Country(), "DE");
    EXPECT_EQ(config.Port(), "any");
    EXPECT_EQ(config.MiniSpeed(), 33);
    EXPECT_TRUE(config.AutoChangeProxy());
    EXPECT_EQ(config.AutoChangeInterval(), 12);
    // Sort item 1 is stored as stPort.
    EXPECT_EQ(config.SortOption(), stPort);
    // Saving with the service button checked sets VIP.
    EXPECT_TRUE(config.VIP());
    // The browser did not change: it is left alone.
    EXPECT_EQ(calls, QStringList({"LoadProxyClick 1"}));
}

TEST_F(Preferences, ServiceNeedsACountryAndAPort) {
    const struct {
        int country, port;
        QString message;
    } cases[] = {
        {-1, -1, "Please select a proxy country\r\nPlease select a proxy port"},
        {0, -1, "\r\nPlease select a proxy port"},
        {-1, 0, "Please select a proxy country"},
    };
    TOptions& d = ShowWithChoices();
    for (const auto& c : cases) {
        warnings.clear();
        d.cmbcountry->setCurrentIndex(c.country);
        d.cmbPort->setCurrentIndex(c.port);
        d.spnMiniSpeed->setValue(77);
        EXPECT_FALSE(d.ssClick());
        // The messages are joined with CR LF after the country one, so with only the port missing
        // the message starts with an empty first line.
        EXPECT_EQ(warnings, QStringList({c.message}));
        // A failed check saves none of the edited values, so the speed set to 77 is not written.
        EXPECT_EQ(config.MiniSpeed(), 10); // nothing saved
    }
    // Neither the browser set-up nor the proxy reload runs when the check fails.
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(Preferences, CustomAddressMustAnswer) {
    // The custom address must answer a request, so the test serves one locally; a Start result of
    // 0 counts as failure.
    fixture::OriginServer origin;
    ASSERT_NE(origin.Start(), 0);
    const QString reachable = QStringLiteral("http://127.0.0.1:%1/list.txt").arg(origin.Port());
    TOptions& d = Show();
    ASSERT_TRUE(Loaded());
    // Choosing the custom source enables the address field and disables the service's type and
    // country choices.
    d.RatioBtn2->setChecked(true);
    EXPECT_FALSE(d.RatioBtn1->isChecked());
    EXPECT_TRUE(d.EditCustomURL->isEnabled());
    EXPECT_FALSE(d.cmbType->isEnabled());
    EXPECT_FALSE(d.cmbcountry->isEnabled());
    EXPECT_EQ(d.EditCustomURL->text(), "http://"); // the default
    EXPECT_FALSE(d.ssClick());
    EXPECT_EQ(warnings, QStringList({"Custom URL is not valid"}));
    EXPECT_TRUE(config.VIP());
    EXPECT_TRUE(calls.isEmpty());

    d.EditCustomURL->setText(reachable);
    EXPECT_TRUE(d.ssClick());
    EXPECT_FALSE(config.VIP());
    EXPECT_EQ(config.CustomURL(), reachable);
    // The check made exactly one request to the address.
    EXPECT_EQ(origin.Requests().size(), 1);
}

TEST_F(Preferences, SourceButtonsAndDependentControls) {
    TOptions& d = ShowWithChoices();
    d.RatioBtn2->click();
    EXPECT_TRUE(d.RatioBtn2->isChecked());
    EXPECT_FALSE(d.RatioBtn1->isChecked());
    // A click on the checked button leaves it checked.
    d.RatioBtn2->click();
    EXPECT_TRUE(d.RatioBtn2->isChecked());
    // Back on the service source, the country list is enabled again.
    d.RatioBtn1->click();
    EXPECT_FALSE(d.RatioBtn2->isChecked());
    EXPECT_TRUE(d.cmbcountry->isEnabled());
    EXPECT_TRUE(d.lblTimeIntaval->isEnabled());
    EXPECT_FALSE(d.sLabelFX23->isEnabled());
    const struct {
        QCheckBox* box;
        QWidget* dependent;
    } pairs[] = {{d.cbAutoDownload, d.spnAutoDownload},
                 {d.cbAutoSwitch, d.spnAutoChange},
                 {d.cbKeepHistory, d.spnHours},
                 {d.cbLocalProxy, d.eLocalProxyServer},
                 {d.RatioGroupSort, d.CmbSort}};
    // Each check box enables its dependent control when checked and disables it when cleared; two
    // clicks return the box to where it started.
    for (const auto& p : pairs) {
        p.box->click();
        EXPECT_EQ(p.dependent->isEnabled(), p.box->isChecked());
        p.box->click();
        EXPECT_EQ(p.dependent->isEnabled(), p.box->isChecked());
    }
    EXPECT_EQ(d.spnAutoDownload->maximum(), 99999999);
    EXPECT_EQ(d.spnHours->maximum(), 720);
    EXPECT_EQ(d.spnMiniUptimeHr->maximum(), 240);
}

TEST_F(Preferences, ClearHistoryHoldsWithoutSave) {
    config.SetBanedProxy({"10.0.0.1", "10.0.0.2"});
    TOptions& d = ShowWithChoices();
    // Clearing the history writes to the settings at once, so cancelling afterwards does not bring
    // the banned list back.
    d.btnClearHistory->click();
    d.reject();
    EXPECT_TRUE(config.BanedProxy()->isEmpty());
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(Preferences, CollapsedGroupStaysCollapsedAfterARestart) {
    QTemporaryDir dir;
    const QString file = dir.filePath("config.cfg");
    {
        TOptions& d = ShowWithChoices();
        const int before = d.layout()->sizeHint().height();
        d.Image3->Click(); // unfolds the general settings
        d.Image1->Click(); // folds the service group
        EXPECT_EQ(d.GroupBoxSettings->height(), 305);
        EXPECT_EQ(d.GroupBoxVIP->height(), TCollapsibleGroup::kCollapsedHeight);
        d.reject(); // the states are stored at each click, not on Save
        // So the layout's preferred height grows by 266 - 169 = 97.
        EXPECT_EQ(d.layout()->sizeHint().height() - before, (305 - 39) - (208 - 39));
        config.SaveToFile(file, 0);
    }
    // A new settings object loaded from the saved file, and a new dialog over it, show the same
    // folded states, with the other group still folded.
    TProgramConfig restarted(9);
    restarted.LoadFromFile(file, 0);
    TOptionsContext c = Context();
    c.ProgramConfig = &restarted;
    TOptions again(c);
    EXPECT_EQ(again.GroupBoxVIP->height(), TCollapsibleGroup::kCollapsedHeight);
    EXPECT_EQ(again.GroupBoxOther->height(), TCollapsibleGroup::kCollapsedHeight);
    EXPECT_EQ(again.GroupBoxSettings->height(), 305);
}

// The check box shows whether the desktop's autostart entry exists and Save makes it so;
// nothing about it goes into the settings.
TEST_F(Preferences, AutostartCheckBoxIsTheDesktopEntry) {
    QTemporaryDir xdg;
    ScopedEnv env("XDG_CONFIG_HOME", xdg.path().toLocal8Bit());
    const QString entry = xdg.filePath("autostart/tollvane.desktop");
    config.SetLanguage("deutsch");
    TOptions& d = ShowWithChoices();
    EXPECT_EQ(d.cbAutostart->text(), "Mit dem Desktop starten");
    EXPECT_FALSE(d.cbAutostart->isChecked());
    d.cmbcountry->setCurrentIndex(0);
    d.cmbPort->setCurrentIndex(0);
    ASSERT_TRUE(d.ssClick());
    QTemporaryDir dir;
    // This file is the baseline: the same settings, saved after autostart is enabled, must match
    // it byte for byte.
    config.SaveToFile(dir.filePath("without.cfg"), 0);

    // Show returns the same dialog, so d and Show() refer to one object.
    Show().cbAutostart->setChecked(true);
    ASSERT_TRUE(d.ssClick());
    ASSERT_TRUE(QFile::exists(entry));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The entry's Exec is the running program's path, quoted.
    EXPECT_TRUE(file.readAll().contains("\nExec=\"" +
                                        QCoreApplication::applicationFilePath().toUtf8() + "\"\n"));
    config.SaveToFile(dir.filePath("with.cfg"), 0);
    EXPECT_EQ(ReadFileBytes(dir.filePath("without.cfg")), ReadFileBytes(dir.filePath("with.cfg")));

    // Cancelling drops the change; the next showing reads the entry again.
    EXPECT_TRUE(Show().cbAutostart->isChecked());
    d.cbAutostart->setChecked(false);
    d.reject();
    EXPECT_TRUE(QFile::exists(entry));
    EXPECT_TRUE(Show().cbAutostart->isChecked());
    d.cbAutostart->setChecked(false);
    ASSERT_TRUE(d.ssClick());
    // Saving with the box cleared removes the entry.
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_TRUE(warnings.isEmpty());
}
