/*
 * Builds the warning dialog: a warning icon beside a word-wrapped plain-text label in a group box,
 * and an OK button that accepts. SetMessage sets the text and the stored address, refits the
 * window and centres it. A mouse release on the label calls OpenLink, which opens the address only
 * if IsWebLink passes it.
 */
#include "app/WarningMessageForm.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {
constexpr int kMargin = 8;
constexpr int kMessageLeft = 62;
const QString kMessageStyle = QStringLiteral(
    "QLabel { color: rgb(29, 88, 116); } QLabel:hover { color: palette(window-text); }");
} // namespace

bool IsWebLink(const QString& url) {
    const QUrl link(url);
    const QString scheme = link.scheme();
    return link.isValid() && (scheme == u"http" || scheme == u"https") && !link.host().isEmpty();
}

TWarningMessageForm::TWarningMessageForm(const QString& caption, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(caption);
    setModal(true);
    sGroupBox1 = new QGroupBox(this);
    Image1 = new QLabel(sGroupBox1);
    Image1->setFixedSize(48, 40);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(40, 40));
    wlMessage = new QLabel(sGroupBox1);
    wlMessage->setTextFormat(Qt::PlainText);
    wlMessage->setWordWrap(true);
    wlMessage->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    wlMessage->setCursor(Qt::PointingHandCursor);
    wlMessage->setStyleSheet(kMessageStyle);
    // 505 - 16 - 62 - 8 = 419. Adding back the two outer margins, the 62 before the message and
    // its right margin gives a window at least about 505 wide.
    wlMessage->setMinimumWidth(505 - 2 * kMargin - kMessageLeft - kMargin);
    wlMessage->installEventFilter(this);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setFixedSize(161, 33);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    auto* group = new QHBoxLayout(sGroupBox1);
    // The left margin is 62 - 48 - 8 = 6. With the 48-wide icon and the 8 of spacing, the message
    // starts 62 in.
    group->setContentsMargins(kMessageLeft - 48 - kMargin, kMargin, kMargin, kMargin);
    group->addWidget(Image1, 0, Qt::AlignVCenter);
    group->addSpacing(kMargin);
    group->addWidget(wlMessage, 1);
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    form->addWidget(sGroupBox1, 1);
    form->addWidget(OKBtn, 0, Qt::AlignHCenter);
    // The window follows its contents: a long message makes it taller, never cut.
    form->setSizeConstraint(QLayout::SetFixedSize);
}

void TWarningMessageForm::SetMessage(const QString& message, const QString& url) {
    wlMessage->setText(message);
    // Only the first 255 characters are kept, and the tooltip shows what a click would try to
    // open.
    FURL = url.left(255);
    wlMessage->setToolTip(FURL);
    // The resize comes first so that rect() has the new size when centring. With no screen, the
    // window keeps its place.
    adjustSize();
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

QString TWarningMessageForm::Message() const {
    return wlMessage->text();
}

bool TWarningMessageForm::eventFilter(QObject* watched, QEvent* event) {
    // Any mouse release on the label tries the link, and the event is then left to the base
    // filter.
    if (watched == wlMessage && event->type() == QEvent::MouseButtonRelease) OpenLink();
    return QDialog::eventFilter(watched, event);
}

void TWarningMessageForm::OpenLink() {
    if (IsWebLink(FURL)) QDesktopServices::openUrl(QUrl(FURL));
}
