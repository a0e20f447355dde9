/*
 * Runs a dialog that edits the user's proxy list as plain text. The text can be typed or loaded
 * from a file with the non-native file dialog. On OK the text is parsed into ProxyList and the
 * dialog accepts. LoadTextFile works on its own and reads a whole file, picking its encoding from
 * a byte-order mark.
 */
#include "dialogs/ManageProxy.h"

#include "settings/ProgramConfig.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

TLoadProxy::TLoadProxy(TFormContext context, QWidget* owner)
    : TProgramDialog(owner), FContext(std::move(context)) {
    FormCreate();
}

TLoadProxy::~TLoadProxy() = default;

void TLoadProxy::FormCreate() {
    setWindowTitle(QStringLiteral("Manage proxy servers"));
    // Set before any parse, so every ParseStream call on this collection uses it.
    ProxyList.SetNoDuplicates(true);
    ProxyListMemo = new QPlainTextEdit(this);
    ProxyListMemo->setFixedSize(281, 345);
    ProxyListMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    OKBtn = new QPushButton(QStringLiteral("Save changes"), this);
    BtnBrowse = new QPushButton(QStringLiteral("Browse file"), this);
    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setDefaultSuffix(QStringLiteral("csv"));
    OpenDialog1->setNameFilter(QStringLiteral("Any text file (*)"));
    // The same dialog on every desktop, and one a test can drive.
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnBrowse);
    buttons->addWidget(OKBtn);
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(8, 8, 8, 8);
    form->addWidget(ProxyListMemo);
    form->addLayout(buttons);
    setFixedSize(297, 401);
    connect(BtnBrowse, &QPushButton::clicked, this, [this] { BtnBrowseClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
}

void TLoadProxy::FormShow() {
    // Runs on each showing, so a language changed in the preferences appears the next time this
    // dialog opens.
    LoadGUIStr(FContext.ProgramConfig->Language());
}

void TLoadProxy::LoadGUIStr(const QString& language) {
    const TFormTexts t(language);
    BtnBrowse->setText(t.Text("BrowseBtn", QStringLiteral("Browse")));
    OKBtn->setText(t.Text("SaveBtn", QStringLiteral("OK")));
    t.SetTitle(*this, "sTitleManageProxy", QStringLiteral("Manage proxy servers"));
}

// The text goes even when no file is picked.
void TLoadProxy::BtnBrowseClick() {
    // Both the list and the text are emptied before the file dialog opens, so cancelling leaves an
    // empty editor.
    ProxyList.Clear();
    ProxyListMemo->clear();
    if (OpenDialog1->exec() != QDialog::Accepted) return;
    const QStringList files = OpenDialog1->selectedFiles();
    if (!files.isEmpty()) ProxyListMemo->setPlainText(LoadTextFile(files.first()));
}

void TLoadProxy::OKBtnClick() {
    // The editor's text is encoded as UTF-8 and wrapped in a read-only buffer, so the list parses
    // it as it would parse a file.
    QByteArray text = ProxyListMemo->toPlainText().toUtf8();
    QBuffer stream(&text);
    stream.open(QIODevice::ReadOnly);
    ProxyList.ParseStream(stream, nullptr);
    accept();
}

QString LoadTextFile(const QString& fileName) {
    QFile file(fileName);
    // A file that cannot be opened gives an empty string, not an error.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    const auto encoding = QStringConverter::encodingForData(bytes);
    // With no byte-order mark, encodingForData returns no value and the bytes are decoded as
    // UTF-8.
    QStringDecoder decode(encoding.value_or(QStringConverter::Utf8));
    return decode(bytes);
}
