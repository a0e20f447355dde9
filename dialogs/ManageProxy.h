#pragma once

#include "dialogs/FormContext.h"
#include "dialogs/ProgramDialog.h"
#include "model/ProxyList.h"

class QFileDialog;
class QPlainTextEdit;
class QPushButton;

// The editor of the user's own proxy list as plain text. The caller fills the text, shows
// the dialog and, when it returns OK, takes ProxyList: the addresses the text held.
class TLoadProxy : public TProgramDialog {
public:
    explicit TLoadProxy(TFormContext context, QWidget* owner = nullptr);
    ~TLoadProxy() override;

    void FormShow() override;
    void LoadGUIStr(const QString& language);
    void BtnBrowseClick();
    void OKBtnClick();

    QPlainTextEdit* ProxyListMemo = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* BtnBrowse = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    TProxyCollection ProxyList;

private:
    void FormCreate();

    TFormContext FContext;
};

// A text file's content: a byte-order mark selects UTF-8 or UTF-16, otherwise UTF-8.
QString LoadTextFile(const QString& fileName);
