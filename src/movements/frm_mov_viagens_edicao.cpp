// The trip screen's record buttons: save, new, duplicate, delete, the leg, cost and centre
// buttons and the attached documents.
#include "movements/frm_mov_viagens.h"

#include "controls/edatas.h"
#include "lists/grid_view.h"
#include "lists/historico_documentos.h"
#include "lists/historico_documentos_entrada.h"
#include "lists/mervo_listas.h"
#include "services/espera_excedida.h"
#include "movements/frm_mov_viagens_interno.h"
#include "util/registo_alterado.h"
#include "movements/viagens_limite.h"
#include "services/mervo.h"
#include "services/pesquisa_tabelas.h"
#include "util/ediv.h"
#include "util/espera_visivel.h"
#include "util/numeros.h"
#include "util/prompter.h"
#include "util/runtime_error.h"
#include "util/sessao.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace ecra_viagens;

namespace {

void aviso(const QString &texto)
{
    Prompter::actual().alertInfo(QString(), texto, 0, QStringLiteral("&Ok"));
}

// A disabled control is passed over, so the focus stays where it was.
void foco(QWidget *w)
{
    if (w->isEnabled())
        w->setFocus();
}

// The dialogs and the document history report their own failures; one that still escapes is
// reported here rather than ending the program from inside a button's handler.
template <typename F>
void protegido(const char *opcao, F &&fn)
{
    try {
        fn();
    } catch (const RuntimeError &e) {
        reportaErro(e, opcao);
    }
}

qint16 marca(const QCheckBox *c)
{
    return c->isChecked() ? 1 : 0;
}

} // namespace

// Gathers the whole trip from the screen for cmdGravar_Click: header, costs, legs and cost
// centres. The result is empty when a leg holds a date or hour that cannot be read; that leg is
// then selected and the caller stops before writing anything.
std::optional<ViagemDados> frmMovViagens::recolheViagem()
{
    const Controlos &u = m_ui;
    ViagemDados d;
    ViagemCabecalho &c = d.cabecalho;
    c.ComViatura = marca(u.chkComViatura);
    c.ComSeguro = marca(u.chkComSeguro);
    c.ComDespesas = marca(u.chkComDespesas);
    c.ComHotel = marca(u.chkComHotel);
    c.ComAdiantamento = marca(u.chkComAdiantamento);
    c.Passageiro = u.txtPassageiro->text();
    c.PassageiroNome = u.lblPassageiro->text();
    c.MotivoViagem = u.txtMotivoViagem->text();
    c.EstadoBilhete = u.txtEstadoBilhete->text();
    c.Seguradora = u.txtSeguradora->text();
    c.Viatura = u.txtViatura->text();
    c.Agencia = u.txtAgencia->text();
    c.ReservaEfectuadaPor = u.txtReservaEfectuadaPor->text();
    c.NumeroBilhete = u.txtNumeroBilhete->text();
    c.Alert_Data = u.edatAlert_Data->ConteudoAMD();
    c.Alert_Executado = marca(u.chkAlert_Executado);
    // The days, the advance mode and the version come from members and not from a box. The days
    // are worked out again by CalculaDiasViagem_Local after the legs change, and the mode is
    // handed to the cost dialog.
    c.DiasViagem = m_diasViagem;
    // The costs are read back from the grid, so what counts is what the cost dialog last wrote
    // there.
    const Viagens::CustosViagem custos = Viagens::LeCustos(u.lvwCustos);
    c.Custo_Aviao = custos.Aviao;
    c.Custo_Hotel = custos.Hotel;
    c.Custo_Viatura = custos.Viatura;
    c.Custo_Alimentacao = custos.Alimentacao;
    c.Custo_Transportes = custos.Transportes;
    c.Custo_Seguros = custos.Seguros;
    c.Custo_Outros = custos.Outros;
    c.Custo_Total = custos.Total;
    c.Adiantamento = custos.Adiantamento;
    c.Custo_Saldo = custos.Saldo;
    c.Observacoes = u.txtObservacoes->toPlainText();
    c.AdiantamentoModo = m_adiantamentoModo;
    // The version travels with the data; after a successful save cmdGravar_Click replaces m_versao
    // with the one handed back, ready for the next save.
    d.versao = m_versao;

    // Every cell is read before the transaction: a message shown inside it would hold every
    // other workstation's save behind the Locker row.
    EDiv &ediv = EDiv::partilhado();
    GridView *g = u.lvwViagens;
    for (int n = 1; n <= g->linhas(); ++n) {
        const auto celula = [&](const char *campo) { return MervoListas::lvw_GetValue(g, n, QLatin1String(campo)); };
        // Shared by the conversions of this leg: once false, the remaining date and hour fields
        // are skipped, so a leg is given up at its first bad field.
        bool legivel = true;
        // A blank cell is a valid missing date and gives an empty string. Text that is not blank
        // but converts to nothing marks the leg as unreadable.
        const auto data = [&](const char *campo) {
            const QString t = celula(campo);
            if (t.trimmed().isEmpty())
                return QString();
            const QString amd = ediv.PData(t, false, true);
            legivel = legivel && !amd.isEmpty();
            return amd;
        };
        ViagemLinha l;
        l.NumRegisto = static_cast<qint32>(numeroCelula(celula("NumRegisto")));
        l.Data = data("Data");
        const QString hora = celula("Hora");
        if (legivel && !hora.trimmed().isEmpty()) {
            l.Hora = ediv.PHora(hora, false, true);
            legivel = !l.Hora.isEmpty();
        }
        if (legivel)
            l.HotelEntrada = data("HotelEntrada");
        if (legivel)
            l.HotelSaida = data("HotelSaida");
        // Selects the offending leg (rows count from 1) and gives up the whole trip: with three
        // legs and a bad date in the second, the third is not looked at.
        if (!legivel) {
            qint32 linha = n;
            MervoListas::lvw_SelectLinha(g, linha);
            return std::nullopt;
        }
        l.ItinerarioOrigem = celula("ItinerarioOrigem");
        l.ItinerarioDestino = celula("ItinerarioDestino");
        l.ListaEspera = static_cast<qint16>(Mervo::SimNao_Ret_int(celula("ListaEspera")));
        l.Hotel = celula("Hotel");
        d.linhas.append(l);
    }
    for (int n = 1; n <= u.lvwCCusto->linhas(); ++n) {
        ViagemCCusto cc;
        cc.CentroCusto = MervoListas::lvw_GetValue(u.lvwCCusto, n, QStringLiteral("CentroCusto"));
        cc.Peso = TextoParaMoeda(MervoListas::lvw_GetValue(u.lvwCCusto, n, QStringLiteral("Peso")));
        cc.Valor = TextoParaMoeda(MervoListas::lvw_GetValue(u.lvwCCusto, n, QStringLiteral("Valor")));
        d.centros.append(cc);
    }
    return d;
}

// Saves in two stages. The first checks, gathers and writes, and each of its failures ends the
// method; the second runs once the trip is stored and brings the screen in line, so an error there
// is reported but does not undo the save. A press while m_carregandoGrelha is set is dropped
// without a message.
void frmMovViagens::cmdGravar_Click()
{
    if (m_carregandoGrelha)
        return;
    Controlos &u = m_ui;
    // Reached by its mnemonic the button must take the focus first, so that the box being left
    // runs its lookup before the checks.
    if (!u.cmdGravar->hasFocus() && u.cmdGravar->isEnabled())
        u.cmdGravar->setFocus(Qt::ShortcutFocusReason);

    // Holds the trip's number or the NovoRegisto marker set by the add and duplicate buttons. The
    // copy is also what a reload uses after a conflicting save.
    const QString rotulo = u.lblIdProcesso->text();
    if (rotulo.trimmed().isEmpty()) {
        aviso(QStringLiteral("Registo sem ID de processo!"));
        return;
    }
    const struct {
        QLineEdit *caixa;
        const char *texto;
    } obrigatorios[] = {{u.txtPassageiro, "Não definiu o Passageiro!"},
                        {u.txtMotivoViagem, "Não definiu o Motivo da Viagem!"},
                        {u.txtEstadoBilhete, "Não definiu o Estado do Bilhete!"}};
    // The boxes are checked in the order listed and the first empty one stops the save and takes
    // the focus. A box holding just spaces counts as empty.
    for (const auto &o : obrigatorios) {
        if (o.caixa->text().trimmed().isEmpty()) {
            aviso(QString::fromUtf8(o.texto));
            foco(o.caixa);
            return;
        }
    }
    // Cost centres need at least one leg; legs without cost centres pass this check.
    if (u.lvwViagens->linhas() == 0 && u.lvwCCusto->linhas() > 0) {
        aviso(QStringLiteral("Como já definiu os Centros de Custo, tem que definir os Itinerários!"));
        foco(u.cmdAdicionarItinerario);
        return;
    }

    QString processo, versao;
    try {
        const std::optional<ViagemDados> dados = recolheViagem();
        if (!dados)
            return;
        // Created after the cells have been read and destroyed when the try block is left, so it
        // is gone before a handler below shows its message.
        const EsperaVisivel espera;
        processo = Viagens::GravaViagemCompleta(ligacao(), Opcao, EstadoLogin::actual().UtilizadorActual, rotulo,
                                                *dados, m_observador, &versao);
    } catch (const RegistoAlterado &e) {
        // Nothing written: what the user entered gives way to the trip as now stored.
        e.avisa();
        protegido("Gravar", [&] {
            CarregaGrelha(rotulo);
            QCoreApplication::processEvents();
            u.lvwTabela->setFocus();
        });
        return;
    } catch (const EsperaExcedida &e) {
        // Rolled back after a bounded wait: the screen keeps what the user entered.
        e.avisa();
        return;
    } catch (const RuntimeError &e) {
        // Rolled back: the database is as before and the screen keeps what the user entered.
        reportaErro(e, "Gravar");
        return;
    }
    try {
        // Saved: a second press must update this trip, as saved here, never make another.
        u.lblIdProcesso->setText(processo);
        // Number and version are stored before the limit check and the reload, as either may
        // raise. Set afterwards, a failed reload would leave the next press working with the old
        // version.
        m_versao = versao;
        Viagens::VerificaMaxViagens(ligacao(), processo, u.txtPassageiro->text());
        CarregaGrelha(processo);
        QCoreApplication::processEvents();
        u.lvwTabela->setFocus();
    } catch (const RuntimeError &e) {
        reportaErro(e, "Gravar");
    }
}

// Turns the screen into an empty new trip without touching the database. A failure while clearing
// is passed over, so the new-record marker is set in any case and a later save cannot land on the
// trip shown before.
void frmMovViagens::cmdAdicionar_Click()
{
    if (m_carregandoGrelha)
        return;
    try {
        LimpaCampos();
    } catch (const RuntimeError &) {
    }
    m_ui.lblIdProcesso->setText(Viagens::NovoRegisto);
    mostraBotoesViagem(false);
    // Pending events are handled first, so that one of them does not take the focus away again
    // after it is set.
    QCoreApplication::processEvents();
    m_ui.txtPassageiro->setFocus();
}

// Duplicates by relabelling the loaded trip as a new one. Passenger, costs, legs and cost centres
// stay on the screen as they are, and no database call is made until the user presses save.
void frmMovViagens::cmdDesmultiplicar_Click()
{
    if (m_carregandoGrelha || m_ui.lvwTabela->linhas() == 0)
        return;
    if (Prompter::actual().alertYesNo(QStringLiteral("Duplicar Registo"), QString(),
                                      QStringLiteral("Confirma a duplicação do registo seleccionado?"), 1,
                                      QStringLiteral("&Sim"), QStringLiteral("&Não"), 1)
        != 1)
        return;
    m_ui.lblIdProcesso->setText(Viagens::NovoRegisto);
    // The copied rows must drop the record numbers of the original trip's rows; recolheViagem
    // would otherwise hand those numbers on with the new trip's legs.
    for (GridView *g : {m_ui.lvwViagens, m_ui.lvwCCusto})
        for (int n = 1; n <= g->linhas(); ++n)
            MervoListas::lvw_PutValue(g, n, QStringLiteral("NumRegisto"), QStringLiteral("0"));
    // The ticket number is the one box emptied, so the copy does not start with the ticket of the
    // original.
    m_ui.txtNumeroBilhete->clear();
    QCoreApplication::processEvents();
    m_ui.txtPassageiro->setFocus();
}

// Deletes the selected trip after a question. A trip still being added has nothing stored, so it
// is refused with a message; the other unsuitable states just return.
void frmMovViagens::cmdEliminar_Click()
{
    if (m_carregandoGrelha)
        return;
    Controlos &u = m_ui;
    const QString processo = u.lblIdProcesso->text();
    if (processo == Viagens::NovoRegisto) {
        aviso(QStringLiteral("Está em modo de Adição!\r\nNão pode Eliminar"));
        foco(u.txtPassageiro);
        return;
    }
    // Stays 0 when the cell cannot be read, and the test below takes that as no trip to delete.
    qint64 n = 0;
    try {
        n = numeroCelula(MervoListas::lvw_GetValue(u.lvwTabela, 0, QStringLiteral("NumRegisto")));
    } catch (const RuntimeError &) {
    }
    // The trip goes by the number shown, the one whose children and documents go with it.
    if (n <= 0 || m_eliminando || processo.trimmed().isEmpty())
        return;
    // Turns away a second call that arrives while the question or the delete is still in progress.
    // It is cleared below for either answer and also after the failures caught here.
    m_eliminando = true;
    // Enter and Esc answer "&Não": a delete is never confirmed by a stray key.
    if (Prompter::actual().alertYesNo(QStringLiteral("Eliminação de Registos"), QString(),
                                      QStringLiteral("Confirma a Eliminação do Registo Seleccionado?"), 1,
                                      QStringLiteral("&Sim"), QStringLiteral("&Não"), 2, 2)
        == 1) {
        try {
            {
                // The inner block ends the wait before the grid is reloaded.
                const EsperaVisivel espera;
                Viagens::EliminaViagem(ligacao(), Opcao, processo, u.lblPassageiro->text());
            }
            // The trip just deleted cannot be found again, so no number is given to the reload.
            CarregaGrelha(QString());
        } catch (const EsperaExcedida &e) {
            // Nothing deleted: who holds the trip, as a save tells it.
            e.avisa();
        } catch (const RuntimeError &e) {
            reportaErro(e, "Eliminar");
        }
    }
    m_eliminando = false;
    QCoreApplication::processEvents();
    u.lvwTabela->setFocus();
}

void frmMovViagens::cmdFicheiros_Click()
{
    if (m_carregandoGrelha)
        return;
    const QString processo = m_ui.lblIdProcesso->text();
    // Documents are filed under the trip's number, for example "Viagem_125" for trip 125, so a
    // trip without a stored number has no key to open them with.
    if (processo.trimmed().isEmpty() || processo == Viagens::NovoRegisto)
        return;
    protegido("Doc. Anexos", [&] {
        frmHistDocBin::ShowDocumentos(QStringLiteral("Viagem_") + processo,
                                      QStringLiteral("Histórico de Documentos de Viagens"), QStringLiteral("Assunto..."));
    });
}

void frmMovViagens::cmdAdicionarItinerario_Click()
{
    if (m_carregandoGrelha)
        return;
    protegido("Adicionar Itinerário", [&] {
        m_dialogos->AbrirLinhas(QStringLiteral("N"), m_ui.lvwViagens);
        // Runs whether or not the dialog changed a leg, but is skipped when the dialog raises an
        // error. The days feed both the saved header and the insurance estimate.
        CalculaDiasViagem_Local();
    });
}

void frmMovViagens::cmdAlterarItinerario_Click()
{
    if (m_carregandoGrelha || m_ui.lvwViagens->linhas() == 0)
        return;
    protegido("Alterar Itinerário", [&] {
        m_dialogos->AbrirLinhas(QStringLiteral("A"), m_ui.lvwViagens);
        CalculaDiasViagem_Local();
    });
}

// Removes the current leg from the grid only; there is no database call here. Afterwards a
// remaining row is selected and the days are worked out again.
void frmMovViagens::cmdEliminarItinerario_Click()
{
    GridView *g = m_ui.lvwViagens;
    if (m_carregandoGrelha || g->linhas() == 0)
        return;
    // Enter and Esc answer "&Não".
    if (Prompter::actual().alertYesNo(QStringLiteral("Eliminação"), QString(),
                                      QStringLiteral("Confirma a eliminação da Viagem?"), 1, QStringLiteral("&Sim"),
                                      QStringLiteral("&Não"), 2, 2)
        != 1)
        return;
    // The grid counts rows from 1 and the model from 0, so current row 3 is model row 2. A value
    // of 0 or less means that there is no current row and nothing is removed.
    if (const int actual = g->linhaActual(); actual > 0)
        g->modelo()->removeLinha(actual - 1);
    if (g->linhas() > 0) {
        // Falls back to the first row when the removal left no current one.
        qint32 linha = std::max(g->linhaActual(), 1);
        MervoListas::lvw_SelectLinha(g, linha);
    }
    QCoreApplication::processEvents();
    g->setFocus();
    // The days follow the legs left, as after adding or changing one.
    CalculaDiasViagem_Local();
}

void frmMovViagens::cmdDefinirCustos_Click()
{
    if (m_carregandoGrelha)
        return;
    protegido("Definir Custos", [&] {
        // Days and insurer are passed for the insurance estimate, which stays empty while the days
        // are 0. The grid and the advance mode are what recolheViagem reads later, so the dialog's
        // result reaches the database with the next save.
        m_dialogos->AbrirDespesas(m_ui.lvwCustos, m_diasViagem, m_ui.txtSeguradora->text(), m_adiantamentoModo);
        CalculaCustosLocais();
    });
}

void frmMovViagens::cmdDefinirCCustos_Click()
{
    if (m_carregandoGrelha)
        return;
    protegido("Definir C.Custos", [&] {
        // Works on the cost centre grid, from which recolheViagem later takes centre, weight and
        // value.
        m_dialogos->AbrirCentroCustos(m_ui.lblIdProcesso->text(), m_ui.lvwCCusto);
        CalculaCustosLocais();
    });
}
