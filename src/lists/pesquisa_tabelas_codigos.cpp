// The nine master-code lookups of PesquisaCodigos: one design, told once, over a table of members.
#include "lists/pesquisa_codigos.h"

#include "lists/par_codigo.h"
#include "lists/wpesquisa_nova_pedido.h"
#include "services/mervo.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/prompter.h"
#include "util/transaccao.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// What distinguishes one lookup from another. The table and column names are joined into the SQL
// as plain text, unlike the values, which are bound, so they must stay constants and never come
// from input.
struct MembroConsulta {
    const char *membro;       // the member's name, for the error report
    const char *tabela;
    const char *colunaCodigo;
    bool preenche;            // codes are padded to five with "0" on the left
    const char *colunas;      // the search window's column layout
    const char *naoEncontrado;
    const char *titulo;
};

// Name and width pairs, each closed by "/", in the order of the three columns that consulta
// selects: code, Designacao, Observacoes.
constexpr char ColunasCodigo[] = "Código,1200/Designação,4000/Observações,4400/";

// With preenche false the typed code is matched as it stands: "12" is searched as "12" here, but
// as "00012" in the lookups that pad.
constexpr MembroConsulta CentrosCustoM{"CentrosCusto", "TabCentroCustos", "CentroCusto", false,
                                       "Centro Custo,1200/Designação,4000/Observações,4400/",
                                       "O Centro de Custo introduzido não foi encontrado.",
                                       "Pesquisa de Centros de Custo"};
constexpr MembroConsulta PassageiroM{"Passageiro", "TabPassageiros", "Passageiro", true, ColunasCodigo,
                                     "O Passageiro introduzido não foi encontrado.", "Pesquisa de Passageiros"};
constexpr MembroConsulta MotivoViagemM{"MotivoViagem", "TabMotivosViagem", "MotivoViagem", true, ColunasCodigo,
                                       "O Motivo da Viagem introduzido não foi encontrado.",
                                       "Pesquisa de Motivos de Viagem"};
constexpr MembroConsulta EstadosBilheteM{"EstadosBilhete", "TabEstadosBilhete", "EstadoBilhete", true,
                                         ColunasCodigo, "O Estado do Bilhete introduzido não foi encontrado.",
                                         "Pesquisa de Estados do Bilhete"};
constexpr MembroConsulta SeguradorasM{"Seguradoras", "TabSeguradoras", "Seguradora", true, ColunasCodigo,
                                      "A Seguradora introduzido não foi encontrado.", "Pesquisa de Seguradoras"};
constexpr MembroConsulta AgenciasM{"Agencias", "TabAgencias", "Agencia", true, ColunasCodigo,
                                   "A Agência introduzido não foi encontrado.", "Pesquisa de Agências"};
constexpr MembroConsulta HoteisM{"Hoteis", "TabHoteis", "Hotel", true, ColunasCodigo,
                                 "O Hotel introduzido não foi encontrado.", "Pesquisa de Hoteis"};
constexpr MembroConsulta ItinerariosM{"Itinerarios", "TabItinerarios", "Itinerario", true, ColunasCodigo,
                                      "O Itinerário introduzido não foi encontrado.", "Pesquisa de Itinerários"};
constexpr MembroConsulta ViaturaM{"Viatura", "TabViaturas", "Viatura", true, ColunasCodigo,
                                  "A Viatura introduzido não foi encontrado.", "Pesquisa de Viaturas"};

// The literals hold accented letters in UTF-8, so they are decoded explicitly before they reach
// captions and messages.
QString s(const char *t) { return QString::fromUtf8(t); }

// Empties the pair after a refused code and gives the box the focus again.
void recusa(ParCodigo &par)
{
    par.setTexto(QString());
    par.setRotulo(QString());
    // Lets the emptied box and label repaint before the focus moves. Other pending events run here
    // too.
    QCoreApplication::processEvents();
    par.foco();
}

// Takes one of three routes: the search window, an empty box, or a typed code checked against the
// table. Every route ends at the default-label test at the bottom. filtro is a copy, so the
// conditions added here do not reach the caller. varRetornoPesquisa is written only by the search
// window, so a typed lookup leaves the values of the last search in place.
void consulta(const MembroConsulta &m, QVariantList &varRetornoPesquisa, ParCodigo &par, bool mostraBrowse,
              const QString &itinerario, FragmentoSql filtro, const QString &rotuloPadrao)
{
    const QString tabela = s(m.tabela);
    const QString codigo = s(m.colunaCodigo);

    QString texto = EDiv::TrimBrancos(par.texto());
    par.setTexto(texto);

    QString campo;
    QString chave;
    // A prefix turns a typed entry into a search even when mostraBrowse came in false. "\Porto"
    // searches Designacao for "Porto", and "/12" searches the code column for "12", which is not
    // padded because it may be only part of a code.
    if (texto.startsWith(u'\\')) {
        chave = texto.mid(1);
        campo = QStringLiteral("Designacao");
        mostraBrowse = true;
    } else if (texto.startsWith(u'/')) {
        chave = texto.mid(1);
        campo = codigo;
        mostraBrowse = true;
    } else if (!mostraBrowse) {
        // An empty box is left unpadded; otherwise it would become a code of zeros and be looked
        // up instead of taking the empty route below.
        if (m.preenche && !texto.isEmpty()) {
            texto = EDiv::Zerar(texto, 5, u'0', true);
            par.setTexto(texto);
            // Shows the padded code before the query starts, since the query holds up the window's
            // own repainting.
            par.redesenha();
        }
        // The exact-code condition belongs to the typed route alone; in the search window it would
        // cut the list down to one code. The value is bound, so quotes in the typed text cannot
        // break the statement.
        filtro += FragmentoSql(QStringLiteral(" And ") + codigo + QStringLiteral("=?"), {texto});
    }
    // No prefix was typed, so the code column serves as both search field and sort order.
    if (campo.isEmpty())
        campo = codigo;

    // Only Hoteis passes an itinerary; the other lookups pass an empty one and skip this block.
    // The place's zone is read first and then narrows whichever route follows, so a typed hotel
    // code from another zone counts as not found. A blank zone adds no condition.
    if (!EDiv::TrimBrancos(itinerario).isEmpty()) {
        Ligacao geral = Ligacao::geral();
        const QString zona = Mervo::SelectRetornaValor(QStringLiteral("TabItinerarios"), QStringLiteral("Zona"),
                                                       QStringLiteral("Itinerario"), itinerario, {}, geral);
        if (!EDiv::TrimBrancos(zona).isEmpty())
            filtro += FragmentoSql(QStringLiteral(" and Zona=?"), {zona});
    }

    if (mostraBrowse) {
        PedidoPesquisa pedido;
        pedido.chavePesquisa = chave;
        pedido.campoPesquisa = campo;
        pedido.especColunas = s(m.colunas);
        pedido.tabelaBase = tabela;
        // Code first and designation second: the results are read back by that position, at
        // indices 1 and 2.
        pedido.select = QStringLiteral("Select ") + codigo + QStringLiteral(",Designacao,Observacoes from ") + tabela;
        pedido.whereBase = filtro;
        // campo is Designacao after "\" and the code column otherwise, so the list is sorted by
        // the field being searched.
        pedido.ordem = QStringLiteral(" Order by ") + campo;
        pedido.campos = {{codigo, QStringLiteral("Código")},
                         {QStringLiteral("Designacao"), QStringLiteral("Designação")},
                         {QStringLiteral("Observacoes"), QStringLiteral("Observações")}};
        JanelaPesquisa::actual().Pesquisa(pedido, varRetornoPesquisa);
        // value() gives an empty QVariant for an index outside the list, which turns into empty
        // text rather than a failure.
        par.setTexto(varRetornoPesquisa.value(1).toString());
        par.setRotulo(varRetornoPesquisa.value(2).toString());
        QCoreApplication::processEvents();
        par.foco();
    } else if (texto.isEmpty()) {
        // An empty box is a valid entry: the old designation goes, with no query and no message.
        par.setRotulo(QString());
    } else {
        const QSqlDatabase db = Ligacao::geral().bd();
        QSqlQuery q(db);
        // The fixed NumRegisto condition supplies the WHERE that the " And ..." pieces of filtro
        // hang on. For Seguradoras with "7" typed and no extra filter, the statement ends in
        // "WHERE NumRegisto>0  And Seguradora=?" with "00007" bound. A caller's extra condition
        // comes before the code, and its values must keep that order.
        const FragmentoSql sql = FragmentoSql(QStringLiteral("SELECT ") + codigo + QStringLiteral(",Designacao FROM ")
                                              + tabela + QStringLiteral(" WHERE NumRegisto>0 "))
                                 + filtro;
        if (!executaIsolado(q, db, sql)) {
            // A read that fails must not leave an unchecked code beside another record's name.
            const ErrorInfo erro = ErroBaseDados(q.lastError());
            Prompter::actual().alertError(s(m.titulo), s(m.membro), 0, erro.number, erro.description, &erro);
            recusa(par);
        } else if (!Consulta::proxima(q)) {
            Prompter::actual().alertInfo(
                s(m.titulo),
                QStringLiteral("Verifique a sua seleção.\r") + s(m.naoEncontrado)
                    + QStringLiteral("\rSe necessário, utilize '\\' + Designação a procurar ou '/' + Código a procurar."),
                2, QStringLiteral("&Ok"));
            recusa(par);
        } else {
            // The box takes the code as the table stores it, which may differ from the typed one
            // where the database compares loosely, in letter case for example.
            par.setTexto(q.value(0).toString());
            par.setRotulo(q.isNull(1) ? QString() : q.value(1).toString());
        }
    }

    // Reached after every route, so the default also appears after a refused code or a search with
    // nothing chosen. A record with a code but a blank designation keeps its blank label.
    if (EDiv::TrimBrancos(par.texto()).isEmpty() && EDiv::TrimBrancos(par.rotulo()).isEmpty())
        par.setRotulo(rotuloPadrao);
}

} // namespace

// Built on the first call. Because all callers share this object, the next search overwrites the
// result array, so RetornoPesquisa must be read before another lookup or picker opens the window.
PesquisaCodigos &PesquisaCodigos::partilhado()
{
    static PesquisaCodigos instancia;
    return instancia;
}

// Like the other eight lookups, adds only its own constants and the shared result array. The
// filter is already this call's own copy, so it is moved on rather than copied again.
void PesquisaCodigos::CentrosCusto(ParCodigo &txtText, bool Mostra_Browse, FragmentoSql strSQL_Adicional,
                                   const QString &strDefault_Label)
{
    consulta(CentrosCustoM, varRetornoPesquisa, txtText, Mostra_Browse, {}, std::move(strSQL_Adicional),
             strDefault_Label);
}

void PesquisaCodigos::Passageiro(ParCodigo &txtText, bool Mostra_Browse, FragmentoSql strSQL_Adicional,
                                 const QString &strDefault_Label)
{
    consulta(PassageiroM, varRetornoPesquisa, txtText, Mostra_Browse, {}, std::move(strSQL_Adicional),
             strDefault_Label);
}

void PesquisaCodigos::MotivoViagem(ParCodigo &txtText, bool Mostra_Browse, FragmentoSql strSQL_Adicional,
                                   const QString &strDefault_Label)
{
    consulta(MotivoViagemM, varRetornoPesquisa, txtText, Mostra_Browse, {}, std::move(strSQL_Adicional),
             strDefault_Label);
}

void PesquisaCodigos::EstadosBilhete(ParCodigo &txtText, bool Mostra_Browse, FragmentoSql strSQL_Adicional,
                                     const QString &strDefault_Label)
{
    consulta(EstadosBilheteM, varRetornoPesquisa, txtText, Mostra_Browse, {}, std::move(strSQL_Adicional),
             strDefault_Label);
}

void PesquisaCodigos::Seguradoras(ParCodigo &txtText, bool Mostra_Browse, FragmentoSql strSQL_Adicional,
                                  const QString &strDefault_Label)
{
    consulta(SeguradorasM, varRetornoPesquisa, txtText, Mostra_Browse, {}, std::move(strSQL_Adicional),
             strDefault_Label);
}

void PesquisaCodigos::Agencias(ParCodigo &txtText, bool Mostra_Browse, FragmentoSql strSQL_Adicional,
                               const QString &strDefault_Label)
{
    consulta(AgenciasM, varRetornoPesquisa, txtText, Mostra_Browse, {}, std::move(strSQL_Adicional),
             strDefault_Label);
}

// The one lookup that passes an itinerary on, which is what switches on the zone condition in
// consulta.
void PesquisaCodigos::Hoteis(ParCodigo &txtText, bool Mostra_Browse, const QString &strItinerario,
                             FragmentoSql strSQL_Adicional, const QString &strDefault_Label)
{
    consulta(HoteisM, varRetornoPesquisa, txtText, Mostra_Browse, strItinerario, std::move(strSQL_Adicional),
             strDefault_Label);
}

void PesquisaCodigos::Itinerarios(ParCodigo &txtText, bool Mostra_Browse, FragmentoSql strSQL_Adicional,
                                  const QString &strDefault_Label)
{
    consulta(ItinerariosM, varRetornoPesquisa, txtText, Mostra_Browse, {}, std::move(strSQL_Adicional),
             strDefault_Label);
}

void PesquisaCodigos::Viatura(ParCodigo &txtText, bool Mostra_Browse, FragmentoSql strSQL_Adicional,
                              const QString &strDefault_Label)
{
    consulta(ViaturaM, varRetornoPesquisa, txtText, Mostra_Browse, {}, std::move(strSQL_Adicional),
             strDefault_Label);
}
