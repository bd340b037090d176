// The trip screen's record area: clearing it, showing the selected trip, the cost rows, the
// days and the centre amounts.
#include "movements/frm_mov_viagens.h"

#include "controls/edatas.h"
#include "lists/grid_view.h"
#include "lists/mervo_listas.h"
#include "movements/frm_mov_viagens_interno.h"
#include "movements/viagens_ccustos_lista.h"
#include "services/mervo.h"
#include "util/ediv.h"
#include "util/runtime_error.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <utility>

using namespace ecra_viagens;

namespace {

// Sets a flag for a scope.
class Bandeira {
public:
    // The flag goes back to false on every way out of the scope, early returns and exceptions
    // included. It is not restored to its earlier value, so scopes on the same flag must not be
    // nested, and the flag has to outlive the object.
    explicit Bandeira(bool &b) : m_b(b) { m_b = true; }
    ~Bandeira() { m_b = false; }
    Bandeira(const Bandeira &) = delete;
    Bandeira &operator=(const Bandeira &) = delete;

private:
    bool &m_b;
};

// Every step of showing a trip runs with its failure passed over.
template <typename F>
void passo(F &&fn)
{
    try {
        fn();
    } catch (const RuntimeError &) {
    }
}

} // namespace

// Empties the record area, including the stored version and the advance mode, so nothing of the
// previous trip remains if the next one can't be read. The three grids lose their rows but keep
// their columns.
void frmMovViagens::LimpaCampos()
{
    Controlos &u = m_ui;
    u.lblIdProcesso->clear();
    m_versao.clear();
    // Blank boxes: their lookups would only empty the labels.
    for (CodigoMestre &c : m_codigos) {
        c.caixa->clear();
        c.rotulo->clear();
    }
    u.txtReservaEfectuadaPor->clear();
    u.txtNumeroBilhete->clear();
    u.edatAlert_Data->setConteudoAMD(QString());
    u.chkAlert_Executado->setChecked(false);
    u.txtObservacoes->clear();
    for (QCheckBox *c : {u.chkComViatura, u.chkComSeguro, u.chkComDespesas, u.chkComHotel, u.chkComAdiantamento})
        c->setChecked(false);
    m_adiantamentoModo.clear();
    for (GridView *g : {u.lvwViagens, u.lvwCustos, u.lvwCCusto})
        g->modelo()->limpaLinhas();
    u.lblDiasViagem->clear();
}

// Clears the record area and fills it from the database for the selected trip. Does nothing when
// the list is empty, a key is held down or a trip is already being shown; the last case stops a
// second run from starting inside the first.
void frmMovViagens::MostraViagemSeleccionada()
{
    Controlos &u = m_ui;
    if (u.lvwTabela->linhas() == 0 || m_teclaPremida || m_carregandoViagem)
        return;
    const Bandeira carregando(m_carregandoViagem);
    passo([&] { LimpaCampos(); });

    const QSqlDatabase db = ligacao();
    std::optional<ViagemGuardada> viagem;
    passo([&] {
        // Rows count from 1, so 0 names no particular row but stands for the selected one.
        const qint64 n = numeroCelula(MervoListas::lvw_GetValue(u.lvwTabela, 0, QStringLiteral("NumRegisto")));
        viagem = Viagens::LeViagem(db, n);
    });
    // If the read failed or found nothing, the area stays cleared, and the empty process id keeps
    // the leg and centre grids empty too.
    if (viagem) {
        const ViagemCabecalho &c = viagem->cabecalho;
        u.lblIdProcesso->setText(viagem->IDProcesso);
        m_versao = viagem->Versao;
        u.chkComViatura->setChecked(c.ComViatura == 1);
        u.chkComSeguro->setChecked(c.ComSeguro == 1);
        u.chkComDespesas->setChecked(c.ComDespesas == 1);
        u.chkComHotel->setChecked(c.ComHotel == 1);
        u.chkComAdiantamento->setChecked(c.ComAdiantamento == 1);
        // These codes are matched to m_codigos by position. A box added or moved there needs the
        // same change here, or codes end up in the wrong boxes; more boxes than codes would read
        // past the array.
        const QString codigos[] = {c.Passageiro, c.MotivoViagem, c.EstadoBilhete, c.Seguradora, c.Viatura, c.Agencia};
        for (std::size_t i = 0; i < m_codigos.size(); ++i) {
            CodigoMestre &cm = m_codigos[i];
            // The stored code stays in its box, found or not: a quiet read fills the name.
            cm.caixa->setText(codigos[i]);
            // Each name is read in its own step, so a failed lookup leaves just that label blank
            // and the other codes are still shown.
            passo([&] { cm.rotulo->setText(Viagens::DesignacaoMestre(db, cm.mestre, codigos[i])); });
        }
        u.txtReservaEfectuadaPor->setText(c.ReservaEfectuadaPor);
        u.txtNumeroBilhete->setText(c.NumeroBilhete);
        passo([&] { u.edatAlert_Data->setConteudoAMD(c.Alert_Data); });
        u.chkAlert_Executado->setChecked(c.Alert_Executado == 1);
        u.txtObservacoes->setPlainText(c.Observacoes);
        u.lblDiasViagem->setText(Viagens::TextoDiasViagem(c.DiasViagem));
        m_diasViagem = c.DiasViagem;
        passo([&] {
            CarregaCustos({c.Custo_Aviao, c.Custo_Hotel, c.Custo_Viatura, c.Custo_Alimentacao, c.Custo_Transportes,
                           c.Custo_Seguros, c.Custo_Outros, c.Custo_Total, c.Adiantamento, c.Custo_Saldo});
        });
        m_adiantamentoModo = c.AdiantamentoModo;
        mostraBotoesViagem(true);
    }

    // The id is taken from the label, which LimpaCampos has emptied and only a successful read
    // fills again.
    const QString processo = u.lblIdProcesso->text();
    passo([&] {
        GridModel *m = u.lvwViagens->modelo();
        m->limpaLinhas();
        // Leaves just this step; the centre amounts below still get their turn.
        if (processo.isEmpty())
            return;
        const QList<PernaGuardada> pernas = Viagens::LePernasViagem(db, processo);
        EDiv &ediv = EDiv::partilhado();
        std::vector<LinhaGrelha> linhas;
        for (const PernaGuardada &p : pernas) {
            LinhaGrelha l;
            l.celulas.resize(m->colunas());
            // Writes a cell by field name and skips fields the grid has no column for, so dropping
            // a column from the grid does not break the loading.
            const auto poe = [&](const char *campo, const QString &texto) {
                const int c = MervoListas::ColunaDoCampo(u.lvwViagens, QLatin1String(campo));
                if (c >= 0)
                    l.celulas[c] = texto;
            };
            poe("NumRegisto", QString::number(p.linha.NumRegisto));
            poe("Data", ediv.GData(p.linha.Data));
            // An unreadable stored time shows empty, without a message per trip shown.
            poe("Hora", ediv.GHora(p.linha.Hora, false, false));
            poe("ItinerarioOrigem", p.linha.ItinerarioOrigem);
            poe("Origem", p.Origem);
            poe("ItinerarioDestino", p.linha.ItinerarioDestino);
            poe("Destino", p.Destino);
            poe("ListaEspera", Mervo::SimNao_Ret_str(p.linha.ListaEspera));
            poe("Hotel", p.linha.Hotel);
            poe("HotelDesignacao", p.HotelDesignacao);
            poe("HotelEntrada", ediv.GData(p.linha.HotelEntrada));
            poe("HotelSaida", ediv.GData(p.linha.HotelSaida));
            linhas.push_back(std::move(l));
        }
        m->acrescentaLinhas(std::move(linhas));
    });
    passo([&] {
        if (!processo.isEmpty())
            Viagens::CarregaCCustosViagem(u.lvwCCusto, db, processo, false);
    });
}

void frmMovViagens::CarregaCustos(const Viagens::CustosViagem &custos)
{
    Viagens::CarregaCustos(m_ui.lvwCustos, custos);
}

// Recounts the days from the legs now in the grid, so edits not yet saved are included. The result
// replaces the value loaded with the trip, in both the member and the label.
void frmMovViagens::CalculaDiasViagem_Local()
{
    m_diasViagem = Viagens::CalculaDiasViagem_Local(m_ui.lvwViagens);
    m_ui.lblDiasViagem->setText(Viagens::TextoDiasViagem(m_diasViagem));
}

// Works on the two grids as they stand on screen, without reading the trip again.
void frmMovViagens::CalculaCustosLocais()
{
    Viagens::CalculaCustosLocais(m_ui.lvwCustos, m_ui.lvwCCusto);
}
