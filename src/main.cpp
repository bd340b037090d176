#include "app/verifica_regionais.h"
#include "util/prompter_dialogo.h"

#include <QApplication>
#include <QLabel>
#include <QSettings>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    InterfaceUtilizador interfaceUtilizador; // message dialog and keyboard routine of every screen
    // Part of stored setting and access-right keys: never derive it from the binary's name.
    QCoreApplication::setOrganizationName(QStringLiteral("Zelvani"));
    QCoreApplication::setApplicationName(QStringLiteral("Zelvani"));
    QSettings::setDefaultFormat(QSettings::IniFormat);

    // Before any window: values the conversions cannot handle end the program here.
    Verifica_DefRegionais();

    QLabel nome(QStringLiteral("Zelvani"));
    nome.setWindowTitle(QStringLiteral("Zelvani"));
    nome.setAlignment(Qt::AlignCenter);
    nome.resize(320, 120);
    nome.show();
    return app.exec();
}
