#pragma once

#include <QWebEnginePage>

// A page that opens nothing of its own: script dialogs, file choosers and
// permission requests are refused without asking the user.
class QuietWebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit QuietWebPage(QObject *parent = nullptr);

protected:
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg,
                          const QString &defaultValue, QString *result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;
    bool certificateError(const QWebEngineCertificateError &error) override;
};
