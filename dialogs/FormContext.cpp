/*
 * Holds the helpers the dialogs call through the main window's context, plus the texts read for a
 * single language.
 */
#include "dialogs/FormContext.h"

#include "app/Language.h"
#include "model/Warning.h"

#include <QWidget>

void TFormContext::Warn(const QString& message) const {
    // With no hook set, the warning goes to the model's ShowModelWarning with the same link.
    if (ShowWarningMessage)
        ShowWarningMessage(message, FaqLink);
    else
        ShowModelWarning(message, FaqLink);
}

void TFormContext::RebuildMenu() const {
    if (ReBuildProxyMenu) ReBuildProxyMenu();
}

QString TFormTexts::Text(const char* key, const QString& def) const {
    return ReadLanguageText(FLanguage, QLatin1String(key), def);
}

QString TFormTexts::Plain(const char* key, const QString& def) const {
    // For example, "Save && exit" shows as "Save & exit".
    return Text(key, def).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

void TFormTexts::SetTitle(QWidget& window, const char* key, const QString& def) const {
    window.setWindowTitle(Text(key, def) + QStringLiteral(" - TVN 3.1.0"));
}
