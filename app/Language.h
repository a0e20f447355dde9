#pragma once

#include <QString>

// Every text the user sees comes from the built-in language file: one section per language,
// named as the preferences dialog lists it ("english", "deutsch", ...). Section and key
// names compare without case; a missing section or key gives the caller's default.
QString ReadLanguageText(const QString& language, const QString& key, const QString& def);

// The messages of the program, in the chosen language.
struct TMessageStrings {
    QString sTransparent, sAnonymous, sElite, sAlive, sDead, sYes, sNo, sPending, sChecking, sDone,
        sError, sCheckinNotFinished, sCheckingFinished, sLoading, sInvalidCustomUrl, sSelectCountry,
        sSelectPort, sErrorLoadingData, sErrorLoadingProxyList, sProxyDownloadedTitle,
        sProxyDownloadedMsg, sProxyChangedTitle, sProxyChangedProxy, sProxyChangedCountry,
        sCannotRunTwoCopies, sCannotSetupIE, sCannotSetupFF, sCannotSetupOP, sCannotSetupLocalProxy;
};

// Fills every message of `ms`; the proxy-type words also become the record texts' words.
void LoadMessageStrings(const QString& language, TMessageStrings& ms);

// The English name of a language, as the services want it ("german" for "deutsch"). Only
// A to Z are lower-cased before the comparison, so "Deutsch" matches and "Русский" does not.
void TranslateLangugae(const QString& language, QString& result);

// The sentence that ends the program's own warnings, with the FAQ address of the service.
QString FaqSentence();
