#pragma once

#include "checker/ProxyTest.h"
#include "dialogs/FormContext.h"
#include "dialogs/ProgramDialog.h"
#include "model/ProxyFilter.h"
#include "model/ProxyList.h"

#include <QSet>
#include <QStringList>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;
class TCountryImages;
class TProxyRows;

// The window's unit: its class shares its name with the engine's worker.
namespace ProxyChackForm {

// The checker window: shows both proxy lists in one table through a filter, checks the
// shown proxies with the engine, ranks them and, on Save, writes the lists and the filter
// back. It works on copies; nothing reaches the settings unless the user saves.
class TProxyCheck : public TProgramDialog {
public:
    explicit TProxyCheck(TFormContext context, QWidget* owner = nullptr);
    ~TProxyCheck() override;

    // Copy a list into the window; called before it is shown.
    void SetProxyListVIP(const TProxyCollection& list) { FProxyListVIP.Assign(list); }
    void SetProxyListUser(const TProxyCollection& list) { FProxyListUser.Assign(list); }

    void FormShow() override;
    // false while a job runs, after telling the user so.
    bool FormCloseQuery();
    void BtnStartClick();
    void BtnStopClick();
    void BtnResetClick();
    void BtnDelDeadClick();
    void BtnSaveClick();
    void BtnCancelClick();
    void BtnRefreshClick();

    const TProxyCollection& ProxyListVIPCopy() const { return FProxyListVIP; }
    const TProxyCollection& ProxyListUserCopy() const { return FProxyListUser; }
    const TProxyFilter& Filter() const { return *ProxyFilter; }
    const QStringList& CountryFilterCodes() const { return FCountryCode; }
    const TCountryImages& CountryList() const { return *FCountryList; }
    TProxyRows& Rows() const { return *FRows; }
    TKSProxyTest& Engine() const { return *KSProxyTest; }

    QGroupBox* gbTests = nullptr;
    QCheckBox* CheckBoxInfo = nullptr;
    QCheckBox* CheckBoxSpeed = nullptr;
    QCheckBox* CheckBoxBotnet = nullptr;
    QCheckBox* CheckBoxHttps = nullptr;
    QPushButton* BtnStart = nullptr;
    QPushButton* BtnStop = nullptr;
    QPushButton* BtnReset = nullptr;
    QGroupBox* sGroupBox2 = nullptr;
    QLabel* lblThreads = nullptr;
    QLabel* lblTimeOutBasic = nullptr;
    QLabel* lblTimeOutSpeed = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QSpinBox* TimeOutBasic = nullptr;
    QSpinBox* TimeOutSpeed = nullptr;
    QGroupBox* sGroupBox1 = nullptr;
    QLabel* lblCountry = nullptr;
    QLabel* lblPort = nullptr;
    QLabel* lblType = nullptr;
    QLabel* lblSSL = nullptr;
    QLabel* lblPost = nullptr;
    QLabel* lblBotNet = nullptr;
    QLabel* lblMiniSpeed = nullptr;
    QLabel* lblMaxPing = nullptr;
    QComboBox* cmbcountry = nullptr;
    QComboBox* cmbPort = nullptr;
    QComboBox* cmbType = nullptr;
    QComboBox* cmbSSL = nullptr;
    QComboBox* cmbPost = nullptr;
    QComboBox* cmbBotNet = nullptr;
    QComboBox* spnMiniSpeed = nullptr;
    QComboBox* spnMaxPing = nullptr;
    QTableView* ProxyList = nullptr;
    QLabel* lblProgress = nullptr;
    QPushButton* BtnDelDead = nullptr;
    QPushButton* BtnSave = nullptr;
    QPushButton* BtnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void FormCreate();
    void CreateControls();
    void LayOut();
    void Translate();
    void ConnectHandlers();
    void FillCombos();
    void AddFilterChoices(const TProxyCollection& list);
    void SetCombosFromFilter();
    void ReadFilterFromCombos();
    void FillRows();
    void AddRows(TProxyCollection& list);
    void QueueShown(TProxyCollection& list);
    TTests ChosenTests() const;
    void SetRunning(bool running);
    void ShowProgress();
    void RankRows();
    void ProxyTest(TProxtData* proxy, TChackAction action);
    void JobEnd();

    TFormContext FContext;
    std::unique_ptr<TProxyFilter> ProxyFilter;
    QStringList FCountryCode;
    std::unique_ptr<TCountryImages> FCountryList;
    TProxyCollection FProxyListVIP;
    TProxyCollection FProxyListUser;
    TProxyRows* FRows = nullptr;
    int FJobTotal = 0;
    QSet<const TProxtData*> FJobChecked;
    // Declared last so it goes first: its workers are ended before the lists they test.
    std::unique_ptr<TKSProxyTest> KSProxyTest;
};

} // namespace ProxyChackForm
