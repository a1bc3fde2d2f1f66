// Writes a generated document for trying the program by hand:
// write_generated_document PLANES FILE
#include "generateddocument.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    // QCoreApplication is enough here, as no window is opened; it also has to exist before
    // arguments() can be asked for the list.
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool isNumber = false;
    // value(1) gives an empty string when the argument is absent, so toInt clears isNumber; at(2)
    // is read only after the size is checked.
    const int planes = arguments.value(1).toInt(&isNumber);
    if (arguments.size() != 3 || !isNumber || planes < 1) {
        std::fputs("usage: write_generated_document PLANES FILE\n", stderr);
        return 2;
    }
    DataCenter data;
    loadGeneratedPlanes(data, planes, false);
    QFile file(arguments.at(2));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || !data.writeDocument(&file))
        return 1;
    return 0;
}
