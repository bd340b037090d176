#pragma once
// The company's data that the main window reads from `ParamGeral` at its load (and the
// general-parameters screen refreshes after a save): listing headers, backups, the status bar
// and the e-mail sending read it.

#include <QObject>
#include <QString>

struct DadosEmpresa {
    QString EmpresaNome;
    QString EmpresaContribuinte;
    bool EmailSSL = false;
    qint16 EmailPorta = 0;

    static DadosEmpresa &actual();
};

// Told when the session's company data has changed, so that what shows it (the status bar)
// shows it at once.
class AvisoEmpresa final : public QObject {
    Q_OBJECT
public:
    static AvisoEmpresa &actual();

signals:
    void mudou();
};
