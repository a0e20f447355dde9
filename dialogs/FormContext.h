#pragma once

#include <QString>
#include <functional>

class TProgramConfig;
struct TMessageStrings;
class QWidget;

// What the program's windows need of the main window. The main window fills it in, so the
// windows neither include it nor need it to be built or tested.
struct TFormContext {
    TProgramConfig* ProgramConfig = nullptr;
    // The messages in the chosen language (the main window's `ms`).
    const TMessageStrings* ms = nullptr;
    // The address every warning links to.
    QString FaqLink;
    // Shows a warning and returns when it is closed; unset, the model's warning hook is used.
    std::function<void(const QString& message, const QString& link)> ShowWarningMessage;
    // Rebuilds the tray menu after the proxy lists changed.
    std::function<void()> ReBuildProxyMenu;

    void Warn(const QString& message) const;
    void RebuildMenu() const;
};

// Reads a window's texts in one language; each key has the default used when it is missing.
class TFormTexts {
public:
    explicit TFormTexts(QString language) : FLanguage(std::move(language)) {}

    QString Text(const char* key, const QString& def) const;
    // For labels and headers, which show "&" as it is: "&&" becomes one "&".
    QString Plain(const char* key, const QString& def) const;
    // The translated title followed by " - TVN 3.1.0".
    void SetTitle(QWidget& window, const char* key, const QString& def) const;

private:
    QString FLanguage;
};
