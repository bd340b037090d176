// The trip screen's load and close, the trip list with its search and ticket-state filter.
#include "movements/frm_mov_viagens.h"

#include "app/decora_form.h"
#include "app/frm_icons.h"
#include "app/registo_ecras.h"
#include "lists/grid_view.h"
#include "lists/mervo_listas.h"
#include "movements/frm_mov_viagens_interno.h"
#include "services/mervo.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/ponteiro.h"
#include "util/registo_forms.h"
#include "util/runtime_error.h"
#include "util/sessao.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

using namespace ecra_viagens;

namespace {

// Groups the saved filter settings of this screen. guardaFiltro and Carrega must use the same
// name, or the ticks are not found again.
const QString NomeForm = QStringLiteral("frmMovViagens");
const QString CampoEstado = QStringLiteral("EstadoBilhete");

// Builds the setting's key for one ticket state: code "X" gives "Estado_X". The row for trips
// without a state has an empty code and so uses plain "Estado_".
QString chaveEstado(const QString &codigo)
{
    return QStringLiteral("Estado_") + codigo;
}

} // namespace

// The order of the steps matters: grids get their columns before rows are added, the state rows
// exist before their ticks are restored, and the ticks are in place before CarregaGrelha uses them
// as its filter. Does nothing while CriandoAcessos is set.
void frmMovViagens::Carrega()
{
    if (CriandoAcessos)
        return;
    // Every step's failure is passed over: the next one still runs. A failed read is told (once
    // here: the steps after it mostly fail for the same reason), never left as a list that looks
    // empty. The trip list tells its own.
    bool reportou = false;
    const auto passo = [&reportou](auto &&fn) {
        try {
            fn();
        } catch (const RuntimeError &e) {
            // exchange returns the old value and sets the flag in one go, so the first failure is
            // reported and later ones stay quiet.
            if (!std::exchange(reportou, true))
                reportaErro(e, "Carrega");
        }
    };
    passo([&] {
        setWindowIcon(IconeAplicacao());
        move(0, 0);
    });
    passo([&] {
        // The search panel takes exactly the trip list's place, so showing it covers the list and
        // hiding it uncovers the list again.
        m_ui.fraPesquisa->setGeometry(m_ui.lvwTabela->geometry());
        QPalette p = m_ui.lvwEstadosBilhete->palette();
        p.setColor(QPalette::Base, m_ui.lvwTabela->palette().color(QPalette::Base));
        m_ui.lvwEstadosBilhete->setPalette(p);
    });
    passo([&] {
        MervoListas::Cria_lvwLISTA(m_ui.lvwTabela, Viagens::EspecTabela);
        Viagens::CriaGrelhasViagem(m_ui.lvwViagens, m_ui.lvwCustos, m_ui.lvwCCusto);
        MervoListas::Cria_lvwLISTA(m_ui.lvwEstadosBilhete, Viagens::EspecEstadosBilhete);
        m_ui.lvwEstadosBilhete->setCaixas(true);
    });
    passo([&] { carregaEstados(); });
    passo([&] {
        // The extra row stands for the trips without a ticket state.
        const qint32 n = MervoListas::lvw_AddLinha(m_ui.lvwEstadosBilhete);
        MervoListas::lvw_PutValue(m_ui.lvwEstadosBilhete, n, CampoEstado, QString());
        MervoListas::lvw_PutValue(m_ui.lvwEstadosBilhete, n, QStringLiteral("Designacao"),
                                  QStringLiteral("Sem Estado Defindo"));
    });
    // Restores the ticks that guardaFiltro saved for this user. Each row has its own try, so one
    // unreadable setting does not stop the rows after it.
    passo([&] {
        const QString login = EstadoLogin::actual().UtilizadorActual;
        GridView *g = m_ui.lvwEstadosBilhete;
        for (int n = 1; n <= g->linhas(); ++n) {
            try {
                const QString codigo = MervoListas::lvw_GetValue(g, n, CampoEstado);
                const QVariant v = Mervo::UtilConfig_Div_Retorna_var(login, NomeForm, chaveEstado(codigo), QString());
                bool ok = false;
                const double d = v.toString().trimmed().toDouble(&ok);
                // Only a value that reads as the number 1 ticks the row: "1" and " 1.0 " do, while
                // "0", an empty value or text do not. Grid rows count from 1 and the model's from
                // 0, hence n - 1.
                g->modelo()->setMarcada(n - 1, ok && d == 1.0);
            } catch (const RuntimeError &) {
            }
        }
        if (g->linhas() > 0) {
            qint32 primeira = 1;
            MervoListas::lvw_SelectLinha(g, primeira);
        }
    });
    passo([&] { CarregaGrelha(QString()); });
    passo([&] { Prepara_Form(this); });
}

// Replaces all rows with the states read from the database, so the extra row for trips without a
// state has to be added after this call. Rows are collected first and handed to the model in one
// go. Errors are left to the caller's step.
void frmMovViagens::carregaEstados()
{
    GridView *g = m_ui.lvwEstadosBilhete;
    g->modelo()->limpaLinhas();
    const int cCodigo = MervoListas::ColunaDoCampo(g, CampoEstado);
    const int cDesignacao = MervoListas::ColunaDoCampo(g, QStringLiteral("Designacao"));
    std::vector<LinhaGrelha> linhas;
    for (const EstadoBilheteLista &e : Viagens::EstadosBilhete(ligacao())) {
        LinhaGrelha l;
        l.celulas.resize(g->colunas());
        l.celulas[cCodigo] = e.EstadoBilhete;
        l.celulas[cDesignacao] = e.Designacao;
        linhas.push_back(std::move(l));
    }
    g->modelo()->acrescentaLinhas(std::move(linhas));
}

// Returns the codes of the ticked rows for the trip query. An empty code in the result is the row
// that stands for trips without a ticket state.
QStringList frmMovViagens::estadosMarcados() const
{
    QStringList r;
    GridView *g = m_ui.lvwEstadosBilhete;
    for (int n = 1; n <= g->linhas(); ++n)
        if (g->modelo()->marcada(n - 1))
            r << MervoListas::lvw_GetValue(g, n, CampoEstado);
    return r;
}

// Saves one setting per state row for the current user. Unticked rows are written too, as "0", so
// that a tick saved earlier does not come back.
void frmMovViagens::guardaFiltro()
{
    const QString login = EstadoLogin::actual().UtilizadorActual;
    GridView *g = m_ui.lvwEstadosBilhete;
    for (int n = 1; n <= g->linhas(); ++n) {
        const QString codigo = MervoListas::lvw_GetValue(g, n, CampoEstado);
        Mervo::UtilConfig_Div_Guarda_bln(login, NomeForm, chaveEstado(codigo),
                                         g->modelo()->marcada(n - 1) ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

// Reloads the trip list using the search text and the ticked states, then shows one trip. With
// `processo` given, that trip is selected again if it is still in the result; otherwise the last
// row of the sorted list is chosen.
void frmMovViagens::CarregaGrelha(const QString &processo)
{
    // Blocks search, filter and close clicks for the whole load, because the processEvents calls
    // below can deliver them in the middle of it.
    m_carregandoGrelha = true;
    GridView *g = m_ui.lvwTabela;
    GridModel *m = g->modelo();
    m->limpaLinhas();
    try {
        LimpaCampos();
    } catch (const RuntimeError &) {
    }

    int lembrada = 0;
    try {
        const QList<ViagemListada> viagens =
            Viagens::ListaViagens(ligacao(), m_ui.txtPesquisa->text(), estadosMarcados());
        const int cNum = MervoListas::ColunaDoCampo(g, QStringLiteral("NumRegisto"));
        const int cNome = MervoListas::ColunaDoCampo(g, QStringLiteral("MPassageiroDesignacao"));
        const int cData = MervoListas::ColunaDoCampo(g, QStringLiteral("Data"));
        const int cEstado = MervoListas::ColunaDoCampo(g, QStringLiteral("MEstadoBilhete"));
        const int cDataAmd = MervoListas::ColunaDoCampo(g, QStringLiteral("DATA_Data"));
        // A missing column comes back as a negative number and must not be used as a cell index.
        // Throwing here leads to the catch below, which reports it.
        if (cNum < 0 || cNome < 0 || cData < 0 || cEstado < 0 || cDataAmd < 0)
            throw RuntimeError(ErroNumero::ErroNoComando, QStringLiteral("Grelha de viagens sem colunas."));

        Ponteiro::Ocupado ocupado;
        // Sorting is off while rows are added, so they stand in query order and the position kept
        // in `lembrada` is valid.
        m->desligaOrdenacao();
        g->hide();
        std::vector<LinhaGrelha> linhas;
        linhas.reserve(std::size_t(viagens.size()));
        EDiv &ediv = EDiv::partilhado();
        // Years of trips share a few thousand dates: each is converted once.
        QHash<QString, QString> datas;
        for (const ViagemListada &v : viagens) {
            LinhaGrelha l;
            l.celulas.resize(m->colunas());
            l.celulas[cNum] = QString::number(v.NumRegisto);
            l.celulas[cNome] = v.PassageiroDesignacao;
            auto d = datas.constFind(v.Data);
            if (d == datas.cend())
                d = datas.insert(v.Data, ediv.GData(v.Data));
            l.celulas[cData] = *d;
            l.celulas[cEstado] = v.EstadoDesignacao;
            l.celulas[cDataAmd] = v.Data;
            linhas.push_back(std::move(l));
            // The size after push_back is the row's number counted from 1: a match on the third
            // trip gives 3. 0 therefore means that no trip matched.
            if (!processo.isEmpty() && v.IDProcesso == processo)
                lembrada = int(linhas.size());
        }
        m->acrescentaLinhas(std::move(linhas));
        g->show();
    } catch (const RuntimeError &e) {
        g->show();
        // An empty list would read as "no trips": the failure is told instead.
        reportaErro(e, "CarregaGrelha");
    }

    // A fresh list ends sorted by the state; a column the user chose stays, and so does the order.
    const int colunaOrdem = m->celulaOrdem() == 0 ? MervoListas::ColunaDoCampo(g, QStringLiteral("MEstadoBilhete")) : m->celulaOrdem();
    const ModoOrdem modo = m->celulaOrdem() == 0 ? ModoOrdem::Texto : m->modoOrdem();
    const auto ordena = [&] { m->ordena(colunaOrdem, modo, m->sentidoOrdem()); };
    // With nothing to reselect, sorting comes first so that the chosen row is the last one in the
    // order the user sees.
    if (lembrada == 0) {
        ordena();
        qint32 ultima = g->linhas();
        if (ultima > 0)
            MervoListas::lvw_SelectLinha(g, ultima);
        QCoreApplication::processEvents();
        MostraViagemSeleccionada();
    } else {
        // Selection comes before sorting here, because `lembrada` counts in query order and would
        // point at another trip once the rows have moved.
        g->seleccionaLinha(lembrada);
        QCoreApplication::processEvents();
        MostraViagemSeleccionada();
        ordena();
    }
    // Scrolls last, since sorting may have moved the selected row out of view.
    if (g->linhas() > 0 && g->linhaActual() > 0)
        g->mostraLinha(g->linhaActual());
    m_carregandoGrelha = false;
}

void frmMovViagens::cmdPesquisar_Click()
{
    if (m_carregandoGrelha)
        return;
    QCoreApplication::processEvents();
    m_ui.lvwTabela->setFocus();
    m_ui.chkPesquisa->setChecked(false);
    // setChecked emits no clicked signal, so the handler is called directly to hide the filter
    // panel before the list is reloaded.
    chkPesquisa_Click();
    CarregaGrelha(QString());
    QCoreApplication::processEvents();
    m_ui.lvwTabela->setFocus();
}

// Shows or hides the panel with the ticket states. Changing it does not reload the trips; that
// happens in cmdPesquisar_Click.
void frmMovViagens::chkPesquisa_Click()
{
    if (m_carregandoGrelha)
        return;
    if (m_ui.chkPesquisa->isChecked()) {
        m_ui.fraPesquisa->show();
        // The panel shares the list's rectangle and must be on top of it to be seen and clicked.
        m_ui.fraPesquisa->raise();
        QCoreApplication::processEvents();
        m_ui.lvwEstadosBilhete->setFocus();
    } else {
        m_ui.fraPesquisa->hide();
    }
}

void frmMovViagens::cmdFechar_Click()
{
    if (m_carregandoGrelha)
        return;
    RegistoForms::descarregar(this);
}

// The ticks are saved on closing, not when they change. While CriandoAcessos is set Carrega has
// filled nothing, so there is no filter to save.
void frmMovViagens::closeEvent(QCloseEvent *event)
{
    // Never refused; unsaved edits are dropped.
    if (!CriandoAcessos)
        guardaFiltro();
    event->accept();
}
