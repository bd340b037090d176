/*
 * Asks the stored schedule whether a backup is due for the current user and, if so, shows the
 * backup screen while the main window is disabled. Failures derived from std::exception end the
 * proposal silently.
 */
#include "shell/proposta_seguranca.h"

#include "app/registo_ecras.h"
#include "app/segurancas_configura_dados.h"
#include "util/empresa.h"
#include "util/relogio.h"
#include "util/sessao.h"

#include <QMetaObject>
#include <QSqlDatabase>
#include <QWidget>

namespace PropostaSeguranca {

void propoe(int entradaSaida, QWidget *janelaPrincipal)
{
    try {
        // The false argument stops Qt from opening the connection if it is closed.
        const auto agenda = SegurancasConfiguraDados::ler(QSqlDatabase::database(LigacaoGeral, false));
        if (!SegurancasConfiguraDados::devida(agenda, EstadoLogin::actual().UtilizadorActual, entradaSaida,
                                              Relogio::actual().agora()))
            return;
        // Checked before the main window is disabled, so an unregistered screen changes nothing.
        const EntradaEcra *ecra = RegistoEcras::programa().entrada(u"frmSegurancas");
        if (!ecra || !ecra->temFabrica())
            return;
        std::unique_ptr<QWidget> janela = ecra->constroi();
        if (janelaPrincipal)
            janelaPrincipal->setEnabled(false);
        // The backup screen's own member, reached through the registry: no screen library links another.
        QMetaObject::invokeMethod(janela.get(), "ShowFormSeg", Q_ARG(QString, DadosEmpresa::actual().EmpresaNome),
                                  Q_ARG(bool, false), Q_ARG(bool, true));
        if (janelaPrincipal)
            janelaPrincipal->setEnabled(true);
    } catch (const std::exception &) {
        // Without this, an exception after the disabling would leave the main window locked.
        if (janelaPrincipal)
            janelaPrincipal->setEnabled(true);
    }
}

} // namespace PropostaSeguranca
