/*
 * Turns down what a loaded page asks of its host, in two ways: the constructor connects engine
 * signals to lambdas that answer at once, and the overridden virtual functions return the refusing
 * value where the base class would open a dialog. No state is kept, so an answer never depends on
 * earlier ones.
 */
#include "viewers/quietwebpage.h"

#include <QAuthenticator>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>

QuietWebPage::QuietWebPage(QObject *parent)
    : QWebEnginePage(parent)
{
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl &origin, Feature feature) {
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
    // An authenticator left untouched cancels the request.
    connect(this, &QWebEnginePage::authenticationRequired, this,
            [](const QUrl &, QAuthenticator *authenticator) { *authenticator = QAuthenticator(); });
    // A null authenticator counts as cancelling here too, so no proxy password dialog follows.
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [](const QUrl &, QAuthenticator *authenticator, const QString &) {
                *authenticator = QAuthenticator();
            });
    connect(this, &QWebEnginePage::quotaRequested, this,
            [](QWebEngineQuotaRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
}

void QuietWebPage::javaScriptAlert(const QUrl &, const QString &) {}

bool QuietWebPage::javaScriptConfirm(const QUrl &, const QString &)
{
    return false;
}

// False reads as a cancelled prompt, so the result pointer can stay unwritten.
bool QuietWebPage::javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *)
{
    return false;
}

QStringList QuietWebPage::chooseFiles(FileSelectionMode, const QStringList &, const QStringList &)
{
    return {};
}

// False rejects the certificate, so the page does not load.
bool QuietWebPage::certificateError(const QWebEngineCertificateError &)
{
    return false;
}
