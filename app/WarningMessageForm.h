#pragma once

#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QPushButton;

// True for the links a click may open: web addresses only. A link comes from the service's
// replies, so a local file or another program's scheme is never opened.
bool IsWebLink(const QString& url);

// The one window every message of the program is shown in: a warning sign, the message as
// a link label (a click opens its address in the default browser) and an OK button.
class TWarningMessageForm : public QDialog {
    Q_OBJECT
public:
    // caption: the window's title, fixed for its whole life.
    explicit TWarningMessageForm(const QString& caption, QWidget* owner = nullptr);

    void SetMessage(const QString& message, const QString& url);
    QString Message() const;
    const QString& URL() const { return FURL; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OpenLink();

    QGroupBox* sGroupBox1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* wlMessage = nullptr;
    QPushButton* OKBtn = nullptr;
    QString FURL;
};
