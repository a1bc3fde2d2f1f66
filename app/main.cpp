#include "app/fontsubstitutes.h"
#include "app/mainwindow.h"
#include "viewers/myweb.h"

#include <QApplication>
#include <QFont>

int main(int argc, char *argv[])
{
    MyWeb::prepareWebEngine();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Telvora"));
    QCoreApplication::setApplicationName(QStringLiteral("Strelk"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0"));
    registerCjkFontSubstitutes();
    QApplication::setFont(QFont(QStringLiteral("Microsoft YaHei UI"), 9));

    MainWindow window;
    window.show();
    return app.exec();
}
