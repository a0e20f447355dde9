#pragma once

#include "dialogs/FormContext.h"
#include "dialogs/ProgramDialog.h"

#include <QStringList>
#include <cstdint>
#include <functional>
#include <thread>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TClickArea;
class TCollapsibleGroup;

// What the preferences dialog needs of the main window besides the common context.
struct TOptionsContext : TFormContext {
    // The main window's country and port choices: "key=label" lines, kept for the whole run.
    QStringList* Country = nullptr;
    QStringList* Ports = nullptr;
    // Gives the browsers their own settings back, and hands the chosen ones to the relay.
    std::function<bool()> RestoreBrowser;
    std::function<int()> SetupBrowser;
    // Downloads the proxy list as the settings now say.
    std::function<void(QObject* sender)> LoadProxyClick;
    // Downloads the country and port choices ("key=label" lines); false when it failed.
    // Runs on a thread of its own.
    std::function<bool(QStringList& countries, QStringList& ports)> DownloadCountryData;
};

// The preferences dialog: edits the settings that are not edited elsewhere and writes them
// only on Save, which then starts a list download. Created once, shown many times; every
// showing reloads the controls from the settings.
class TOptions : public TProgramDialog {
public:
    explicit TOptions(TOptionsContext context, QWidget* owner = nullptr);
    // Waits for a country and port download still running.
    ~TOptions() override;

    void FormShow() override;
    void Image1Click();
    void Image2Click();
    void Image3Click();
    void RatioBtn1Click();
    void RatioBtn2Click();
    void cbAutoDownloadClick();
    void cbAutoSwitchClick();
    void cbKeepHistoryClick();
    void cbLocalProxyClick();
    void RatioGroupSortClick();
    void btnClearHistoryClick();
    // Save: checks the source, writes the settings and downloads; false when a check failed.
    bool ssClick();
    void CountryListLoaded(bool ok, const QStringList& countries, const QStringList& ports);
    // A country and port download is under way.
    bool CountryListLoading() const { return FLoading; }

    TCollapsibleGroup* GroupBoxVIP = nullptr;
    TCollapsibleGroup* GroupBoxOther = nullptr;
    TCollapsibleGroup* GroupBoxSettings = nullptr;
    QRadioButton* RatioBtn1 = nullptr;
    QRadioButton* RatioBtn2 = nullptr;
    TClickArea* Image1 = nullptr;
    TClickArea* Image2 = nullptr;
    TClickArea* Image3 = nullptr;
    QLabel* lblCountry = nullptr;
    QLabel* lblPort = nullptr;
    QLabel* lblType = nullptr;
    QLabel* lblSSL = nullptr;
    QLabel* lblMiniSpeed = nullptr;
    QLabel* lblMiniUptime = nullptr;
    QLabel* lblMiniUpTimeHr = nullptr;
    QLabel* lblTimeIntaval = nullptr;
    QComboBox* cmbcountry = nullptr;
    QComboBox* cmbPort = nullptr;
    QComboBox* cmbType = nullptr;
    QComboBox* cmbSSL = nullptr;
    QSpinBox* spnMiniSpeed = nullptr;
    QSpinBox* spnMiniUptime = nullptr;
    QSpinBox* spnMiniUptimeHr = nullptr;
    QSpinBox* spnIntaval = nullptr;
    QLabel* sLabelFX23 = nullptr;
    QLineEdit* EditCustomURL = nullptr;
    QCheckBox* cbAutoDownload = nullptr;
    QSpinBox* spnAutoDownload = nullptr;
    QCheckBox* cbAutoSwitch = nullptr;
    QSpinBox* spnAutoChange = nullptr;
    QCheckBox* RatioGroupSort = nullptr;
    QComboBox* CmbSort = nullptr;
    QCheckBox* cbKeepHistory = nullptr;
    QSpinBox* spnHours = nullptr;
    QCheckBox* cbRemoveProxy = nullptr;
    QCheckBox* cbLocalProxy = nullptr;
    QLineEdit* eLocalProxyServer = nullptr;
    QLabel* lblBrowser = nullptr;
    QComboBox* cmbBrowser = nullptr;
    QLabel* lblLanguage = nullptr;
    QComboBox* cmbLanguage = nullptr;
    // Checked while the desktop's autostart entry exists; Save adds or removes the entry.
    QCheckBox* cbAutostart = nullptr;
    QWidget* sPanel1 = nullptr;
    QPushButton* btnClearHistory = nullptr;
    QPushButton* OKBtn = nullptr;

    std::int32_t fGroupBoxVIPSize = 0;
    std::int32_t fGroupBoxFreeSize = 0;
    std::int32_t fGroupBoxSettingsSize = 0;

private:
    void FormCreate();
    void CreateVIPGroup();
    void CreateOtherGroup();
    void CreateSettingsGroup();
    void CreateButtons();
    void ConnectHandlers();
    void Translate();
    void LoadCountryChoices();
    void StartCountryDownload();
    void FillCountryCombos();
    void SetVIPControlsEnabled(bool enabled);
    void LoadControls();
    bool SourceChecked();
    bool CustomUrlReachable() const;
    void WriteSettings();
    void ChangeBrowser();
    void ApplyAutostart();
    void Toggle(TCollapsibleGroup& group, bool state, void (TProgramConfig::*store)(bool));

    TOptionsContext FContext;
    bool FLoading = false;
    std::thread FDownload;
};
