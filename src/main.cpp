#include "app/ajuda.h"
#include "app/aplicacao_protegida.h"
#include "app/arranque.h"
#include "app/frm_icons.h"
#include "app/prompter_consola.h"
#include "app/recupera_ligacao.h"
#include "app/registo_ecras.h"
#include "backup/ecras_backup.h"
#include "controls/frm_processando.h"
#include "controls/progresso_inventario_janela.h"
#include "controls/selopta.h"
#include "movements/ecras_movements.h"
#include "report/saidas_programa.h"
#include "report/wvs_print.h"
#include "reports/ecras_reports.h"
#include "shell/ecras_shell.h"
#include "shell/frm_login.h"
#include "tables/ecras_tables.h"
#include "transferencia/pasta_execucao.h"
#include "util/ligacoes_ao_sair.h"
#include "util/locale_numerico.h"
#include "util/paginas_grandes.h"
#include "util/prompter_dialogo.h"
#include "util/traducao_qt.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QSettings>

#include <cstdio>
#include <optional>

namespace {

// `--verifica-entrada`: an installation's check, with nobody at the screen. The program starts as
// usual up to its login window, writes what the window proposes ("<authentication>|<server>") and
// ends; a message of the start (a copy already running, regional values refused) is written to
// the standard error instead of shown, and a refusal ends the program with its own status.
const QString VerificaEntrada = QStringLiteral("--verifica-entrada");

int escreveProposta()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (const auto *login = qobject_cast<frmLogin *>(w); login && login->isVisible()) {
            std::printf("%s|%s\n", qUtf8Printable(login->eselTipoAutenticacao()->Texto()),
                        qUtf8Printable(login->txtServidor()->text()));
            return 0;
        }
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    PaginasGrandes::pedeAoAlocador(argv);
    AplicacaoProtegida app(argc, argv); // a handler's failure is told, never the program's end
    FixaLocaleNumerico(); // numbers for files, other programs and the server never follow the locale
    FechaLigacoesAoSair();
    TraducaoQt traducaoQt; // Qt's own dialogs and menus in Portuguese
    // Part of stored setting and access-right keys: never derive it from the binary's name.
    QCoreApplication::setOrganizationName(QStringLiteral("Zelvani"));
    QCoreApplication::setApplicationName(QStringLiteral("Zelvani"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QApplication::setWindowIcon(IconeAplicacao());

    InterfaceUtilizador interfaceUtilizador; // message dialog and keyboard routine of every screen
    FiltroAjuda ajuda;                       // F1 opens the manual
    ProgressoInventarioJanela progresso;     // the rights inventory in the progress window
    JanelaPrevisao::instalarFabrica(&WVSPrint::cria); // reports open their preview window
    // A lost shared connection is opened again, the server awaited in the progress window.
    RecuperaLigacao recuperaLigacao(GanchosRecuperacao{
        .espera =
            [](bool mostra) {
                if (!mostra) {
                    if (frmProcessando::carregada())
                        frmProcessando::instancia().UnloadForm();
                    return;
                }
                frmProcessando &janela = frmProcessando::instancia();
                janela.frame()->setTitle(RecuperaLigacao::TextoEspera);
                janela.ShowForm();
                janela.pgBar()->setRange(0, 0); // no end known: the bar runs to and fro
            },
        .terminar = [](int estado) { TerminaJa(estado); },
        .semRede =
            [](bool semRede) {
                if (frmProcessando::carregada())
                    frmProcessando::instancia().frame()->setTitle(semRede ? RecuperaLigacao::TextoEsperaSemRede
                                                                          : RecuperaLigacao::TextoEspera);
            }});

    // Each screen library hands its screens to the registry here, so that no library links another.
    RegistaEcrasShell(RegistoEcras::programa());
    RegistaEcrasMovements(RegistoEcras::programa());
    RegistaEcrasTables(RegistoEcras::programa());
    RegistaEcrasBackup(RegistoEcras::programa());
    RegistaEcrasReports(RegistoEcras::programa());
    SaidasPrograma::instalar(); // exports, mailing and the address picker of the reports
    // Work folders of copies and restores killed half-way, with their password files.
    PastaExecucao::removeAbandonadas();

    const bool verificaEntrada = app.arguments().contains(VerificaEntrada);
    std::optional<PrompterConsola> consola;
    if (verificaEntrada)
        consola.emplace();
    Arranque arranque(PassosArranque::programa([] { frmLogin::Abrir(true); }));
    if (!arranque.Main())
        return EstadoSaida::FalhaArranque;
    if (verificaEntrada)
        return escreveProposta();
    return app.exec();
}
