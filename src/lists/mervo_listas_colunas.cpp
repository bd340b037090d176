// Lists built from a column specification: the columns, the header sort and the load from SQL.
#include "lists/mervo_listas.h"

#include "lists/apoio_listas.h"
#include "lists/carga_sql.h"
#include "lists/grid_view.h"
#include "services/mervo.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/numeros.h"
#include "util/ponteiro.h"
#include "util/prompter.h"
#include "util/regionais.h"
#include "util/relatorio_erro.h"
#include "util/sessao.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

// Both prefixes end in the underscore that also joins type and caption in a column key. Because of
// that, the key "DATA_Emissao" equals, case ignored, the text of its hidden sort column, and the
// sort and the loads find the hidden column by that match.
const QString PrefixoData = QStringLiteral("DATA_");
const QString PrefixoValor = QStringLiteral("VALOR_");
// Keeps the hidden column's key apart from its visible partner's: "DATA_Emissao_Especial_Order"
// beside "DATA_Emissao". The SQL load recognises hidden columns by this ending.
const QString SufixoOrdem = QStringLiteral("_Especial_Order");
constexpr int MaximoColunasOrdem = 40;

// A hidden sort column noted while the specification is read and added only once the visible
// columns are in, so that it does not shift their positions.
struct ColunaOrdemPendente {
    QString texto;
    // The prefix plus the field name, for instance "DATA_emissao", so a lookup by the plain field
    // name still lands on the visible column.
    QString etiqueta;
};

void acrescentaColuna(GridView *lista, const QString &chave, const QString &texto, int largura, int alinhamento,
                      const QString &etiqueta)
{
    if (lista->modelo()->colunaPorChave(chave) >= 0)
        throw RuntimeError(35602, QStringLiteral("Key is not unique in collection"));
    lista->acrescentaColuna(ColunaGrelha{texto, alinhamento, chave, etiqueta}, largura);
}

// "D" or "1" gives 1, "C" or "2" gives 2, in either case of letter; anything else, an empty field
// included, gives 0.
int alinhamentoDe(const QString &campo)
{
    const QString a = campo.toUpper();
    if (a == u"D" || a == u"1")
        return 1;
    if (a == u"C" || a == u"2")
        return 2;
    return 0;
}

// The amount's sort text in the hidden column: sign, whole part, the regional separator and
// four decimals, left-filled with "0" (or cut) to 12 characters. The sort reads it back as a
// number, so its cut never misplaces a row.
QString chaveValor(Moeda valor)
{
    // Sign and magnitude are written separately, so the minus is kept even when the whole part is
    // zero. With a comma as separator, 1234.5 becomes "1234,5000" and is filled to "0001234,5000".
    const quint64 m = valor.magnitude();
    const quint64 inteiro = m / Moeda::Escala;
    QString t = valor.bruto() < 0 ? QStringLiteral("-") : QString();
    // A zero whole part writes no digit, and the left fill supplies it: zero starts as ",0000" and
    // ends as "0000000,0000".
    if (inteiro > 0)
        t += QString::number(inteiro);
    t += DefRegionais::actuais().SeparadorDecimal;
    t += QStringLiteral("%1").arg(m % Moeda::Escala, 4, 10, QLatin1Char('0'));
    return EDiv::Zerar(t, 12, u'0', true);
}

// The first column whose text equals `texto` (case ignored), from `desde` on; -1 when none.
int colunaComTexto(const GridModel *m, const QString &texto, int desde = 0)
{
    for (int c = std::max(desde, 0); c < m->colunas(); ++c)
        if (m->coluna(c).texto.compare(texto, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// Callers reach this from a catch block while their busy-pointer object is still alive, so the
// pointer is set back here before the alert waits for the user.
void reportaErro(const QString &opcao, const QString &procedimento, const ErrorInfo &erro)
{
    Ponteiro::normal();
    Prompter::actual().alertError(opcao, procedimento, 0, erro.number, erro.description, &erro);
}

} // namespace

MervoListas &MervoListas::partilhado()
{
    // Built on the first call and kept until the program ends. The sort direction is a member, so
    // lists sorted through this instance share it.
    static MervoListas instancia;
    return instancia;
}

// --- Set-up ---

void MervoListas::Cria_lvwLISTA(GridView *lvwLisTTview, const QString &strNome_Comp_Alinha_KEY_BARRAdireita)
{
    if (!lvwLisTTview)
        return;
    Ponteiro::Ocupado ocupado;
    GridView *lista = lvwLisTTview;
    GridModel *m = lista->modelo();
    try {
        // A sort refers to its column by index, so it is switched off before the columns it may
        // point to are removed.
        m->desligaOrdenacao();
        m->limpaLinhas();
        m->limpaColunas();
        lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
        lista->setSelectionBehavior(QAbstractItemView::SelectRows);

        // Checked after the list has been emptied: a specification above 32767 characters leaves a
        // list without rows or columns, and the error is reported by the handler below.
        if (strNome_Comp_Alinha_KEY_BARRAdireita.size() > 32767)
            throw RuntimeError(ErroNumero::Overflow, QStringLiteral("Overflow"));
        QString espec = strNome_Comp_Alinha_KEY_BARRAdireita;
        // A column is added only when its slash is met, so the last one needs a closing slash too.
        // An empty specification becomes "/" and yields one column with a blank caption.
        if (!espec.endsWith(u'/'))
            espec += u'/';

        QList<ColunaOrdemPendente> pendentes;
        // Caption, width, alignment, type and field name, in that order.
        // "Emissao,1200,D,DATA,emissao/" gives the caption "Emissao", width 1200, alignment 1, key
        // "DATA_Emissao" and tag "emissao", and leaves a hidden column with text "DATA_Emissao"
        // and tag "DATA_emissao" pending.
        QString campos[5];
        int campo = 0;
        for (const QChar ch : std::as_const(espec)) {
            // Slash and comma act as separators wherever they stand, with no escape, so a caption
            // can contain neither.
            if (ch == u'/') {
                const QString &caption = campos[0];
                const QString &tipo = campos[3];
                const QString nomeCampo = EDiv::TrimBrancos(campos[4]);
                QString chave;
                // Without a type the key stays empty, and the SQL load then fills the column as
                // plain text with no sort partner.
                if (!EDiv::TrimBrancos(tipo).isEmpty()) {
                    const QString tipoMaiusculas = tipo.toUpper();
                    if (tipoMaiusculas == u"DATA" || tipoMaiusculas == u"VALOR") {
                        // The 41st date or amount column of one specification raises the error;
                        // the visible columns added before it stay in the list.
                        if (pendentes.size() >= MaximoColunasOrdem)
                            throw RuntimeError(ErroNumero::IndiceForaDoAlcance, QStringLiteral("Subscript out of range"));
                        const QString &prefixo = tipoMaiusculas == u"DATA" ? PrefixoData : PrefixoValor;
                        pendentes << ColunaOrdemPendente{prefixo + caption, prefixo + nomeCampo};
                    }
                    // The type keeps the case it was written in, which is why later tests on the
                    // key upper-case it or compare without regard to case.
                    chave = tipo + u'_' + caption;
                }
                // A negative width is raised to 0 before the column is added.
                const double largura = ApoioListas::numeroInicial(campos[1]);
                acrescentaColuna(lista, chave, caption, static_cast<int>(std::max(0.0, largura)),
                                 alinhamentoDe(campos[2]), nomeCampo);
                // Characters are appended to these fields, so they must be empty before the next
                // column. The caption and type above are references into the array, hence the
                // clearing comes after their last use.
                for (QString &c : campos)
                    c.clear();
                campo = 0;
            } else if (ch == u',') {
                // A sixth or later field is counted but not stored, because the last branch
                // accepts only indexes 0 to 4.
                ++campo;
            } else if (campo == 2) {
                campos[2] = ch; // only the last character counts
            } else if (campo < 5) {
                campos[campo] += ch;
            }
        }
        // Width 0 keeps the sort columns out of sight. Coming last, they leave visible column n of
        // the specification at index n - 1.
        for (const ColunaOrdemPendente &p : std::as_const(pendentes))
            acrescentaColuna(lista, p.texto + SufixoOrdem, p.texto, 0, 0, p.etiqueta);
    } catch (const RuntimeError &e) {
        // The error goes no further than this report, so the caller gets a normal return and the
        // list keeps the columns added before the failure.
        reportaErro(QStringLiteral("ListView"), QStringLiteral("Cria_lvwLista"), e.info());
    } catch (const std::exception &e) {
        reportaErro(QStringLiteral("ListView"), QStringLiteral("Cria_lvwLista"), ErroDeExcepcao(e));
    }
}

// --- Header sort ---

void MervoListas::OrdenaLista(GridView *lvwLisTTview, int intColumnHeader_Index_CLICK)
{
    // Flips between 0 and 1 on each call, even for a null list. The direction belongs neither to a
    // column nor to a list: a click on another header also reverses the previous one.
    m_sentidoOrdem = 1 - m_sentidoOrdem;
    const bool descendente = m_sentidoOrdem == 1;
    const QString marca = descendente ? QStringLiteral("(Des.)") : QStringLiteral("(Asc.)");
    if (!lvwLisTTview)
        return;
    GridView *lista = lvwLisTTview;
    GridModel *m = lista->modelo();
    {
        Ponteiro::Ocupado ocupado;
        // The old mark has to go before the lookup below, since the hidden column is found by
        // prefix plus bare caption. Both marks are six characters long, which is what gets cut.
        for (int c = 0; c < m->colunas(); ++c) {
            const QString t = m->coluna(c).texto;
            if (t.endsWith(u"(Asc.)") || t.endsWith(u"(Des.)"))
                m->setTextoColuna(c, EDiv::TrimBrancos(t.chopped(6)));
        }
        // The header index arrives 1-based. One outside the columns removes the old mark but
        // starts no new sort.
        const int clicada = intColumnHeader_Index_CLICK - 1;
        if (clicada >= 0 && clicada < m->colunas()) {
            const QString texto = m->coluna(clicada).texto;
            const QString chave = m->coluna(clicada).chave.toUpper();
            int ordem = clicada;
            ModoOrdem modo = ModoOrdem::Texto;
            // For the key "VALOR_Total" the sort moves to the column whose text is "VALOR_Total"
            // and compares its cells as regional numbers; a date column compares its sort cells
            // exactly. If there is no such column, the clicked one is sorted by its shown text.
            for (const QString &prefixo : {PrefixoData, PrefixoValor}) {
                if (!chave.startsWith(prefixo))
                    continue;
                if (const int c = colunaComTexto(m, prefixo + texto); c >= 0) {
                    ordem = c;
                    modo = prefixo == PrefixoData ? ModoOrdem::Exacto : ModoOrdem::ValorRegional;
                }
            }
            m->ordena(ordem, modo, descendente ? Qt::DescendingOrder : Qt::AscendingOrder);
            // Uses the caption saved before the sort, already free of a mark, and marks the
            // clicked column rather than the hidden one that was sorted.
            m->setTextoColuna(clicada, texto + u' ' + marca);
        }
    }
    QCoreApplication::processEvents();
    lista->setFocus();
}

// --- Load from SQL ---

namespace {

// Vazio blanks the cell on each load, whereas Manter does not touch it: a new row's cell stays
// empty and a rewritten row's keeps its content, unless a date or amount column writes its sort
// value there.
enum class Preenche { Vazio, Texto, Valor, Data, Manter };

// What to do with one column, worked out once before the rows are read, so that names and keys are
// not searched again for each row.
struct PlanoColuna {
    Preenche preenche = Preenche::Manter;
    QString nome;
    CargaSql::Campo campo;
    // Index of the hidden column that receives the sort value, or -1 when the list has none.
    int colunaOrdem = -1;
};

// A field absent from the query matters only when a row needs it, so a query that returns no rows
// passes even if a column's field is missing.
const CargaSql::Campo &exige(const PlanoColuna &p)
{
    if (!p.campo.existe())
        CargaSql::campoInexistente(p.nome);
    return p.campo;
}

} // namespace

void MervoListas::CarregaLVW_GERAL(GridView *lvwListaView, const FragmentoSql &strSQLGeral, const QString &strAcciones,
                                   bool blnCheckBox)
{
    // Handed over empty, so the overload below puts the general connection in its place.
    Ligacao conn;
    CarregaLVW_GERAL(lvwListaView, strSQLGeral, strAcciones, blnCheckBox, conn);
}

void MervoListas::CarregaLVW_GERAL(GridView *lvwListaView, const FragmentoSql &strSQLGeral, const QString &strAcciones,
                                   bool blnCheckBox, Ligacao &Connetti)
{
    // The general connection must be registered even when the caller brings its own; otherwise the
    // call returns with the list untouched, old rows included.
    if (!lvwListaView || strSQLGeral.emBranco() || !QSqlDatabase::contains(LigacaoGeral))
        return;
    // The parameter is a reference, so a caller that passed an empty connection gets the general
    // one back in it.
    if (Connetti.vazia())
        Connetti = Ligacao::geral();
    GridView *lista = lvwListaView;
    GridModel *m = lista->modelo();
    // An empty action replaces the rows, "A" rewrites the selected row, "N" appends rows and
    // selects each as it arrives, and any other text just appends.
    const QString modo = strAcciones.toUpper();
    const bool reescreve = modo == u"A";
    const bool selecciona = modo == u"N";

    Ponteiro::Ocupado ocupado;
    if (strAcciones.isEmpty())
        m->limpaLinhas();
    try {
        QSqlQuery q = Consulta::executa(Connetti.bd(), strSQLGeral);

        const int n = m->colunas();
        // The first column is read as text through its tag whatever its key says, so it is kept
        // apart from the plans of the others.
        PlanoColuna primeira;
        if (n > 0) {
            primeira.nome = m->coluna(0).etiqueta;
            primeira.campo = CargaSql::campo(q, primeira.nome);
        }
        // Sized so that a plan has the same index as its column; entry 0 is not used.
        std::vector<PlanoColuna> planos(std::max(n, 1));
        for (int c = 1; c < n; ++c) {
            const ColunaGrelha &col = m->coluna(c);
            PlanoColuna &p = planos[c];
            p.nome = col.etiqueta;
            if (EDiv::TrimBrancos(col.etiqueta).isEmpty()) {
                p.preenche = Preenche::Vazio;
                continue;
            }
            p.campo = CargaSql::campo(q, col.etiqueta);
            if (col.chave.isEmpty()) {
                p.preenche = Preenche::Texto;
                continue;
            }
            // A hidden column's key also begins with VALOR or DATA. Without this test it would be
            // read from the query as a field of its own; instead its visible partner fills it.
            const bool especial = col.chave.endsWith(u"Especial_Order");
            if (!especial && EDiv::TrimBrancos(col.chave.left(5)).toUpper() == u"VALOR")
                p.preenche = Preenche::Valor;
            else if (!especial && EDiv::TrimBrancos(col.chave.left(4)).toUpper() == u"DATA")
                p.preenche = Preenche::Data;
            else
                continue;
            // The visible column's key is the hidden column's text, so "VALOR_Total" leads
            // straight to its sort cell.
            p.colunaOrdem = colunaComTexto(m, col.chave);
        }

        CargaSql::Lotes lotes(lista);
        EDiv &ediv = EDiv::partilhado();
        while (Consulta::proxima(q)) {
            int r = -1;
            LinhaGrelha linha;
            if (reescreve) {
                // The selected row is 1-based, with 0 for none, so a missing selection shows up as
                // -1. Should the query return several rows, each overwrites the selected one and
                // the last remains.
                r = lista->linhaActual() - 1;
                if (r < 0)
                    throw RuntimeError(ErroNumero::ObjectoNaoDefinido,
                                       QStringLiteral("Object variable or With block variable not set"));
                // Work is done on a copy of the present row, so the first cell, the cells marked
                // Manter and the tick survive the rewrite.
                linha = m->linha(r);
                // A row may hold fewer cells than there are columns, and the loop below indexes up
                // to n - 1.
                if (linha.celulas.size() < n)
                    linha.celulas.resize(n);
            } else {
                linha.celulas.resize(std::max(n, 1));
                linha.celulas[0] = CargaSql::texto(q, exige(primeira));
            }
            for (int c = 1; c < n; ++c) {
                const PlanoColuna &p = planos[c];
                switch (p.preenche) {
                case Preenche::Vazio:
                    linha.celulas[c].clear();
                    break;
                case Preenche::Texto:
                    linha.celulas[c] = CargaSql::texto(q, exige(p));
                    break;
                // A null amount is shown blank, but its sort cell gets the key of zero, so it
                // sorts together with the zeros.
                case Preenche::Valor: {
                    const CargaSql::Campo &campo = exige(p);
                    const bool nulo = CargaSql::nulo(q, campo);
                    const Moeda valor = nulo ? Moeda() : CargaSql::valor(q, campo);
                    linha.celulas[c] = nulo ? QString() : EDiv::TrimBrancos(EDiv::FDNum(valor, DecimaisMoeda));
                    if (p.colunaOrdem >= 0)
                        linha.celulas[p.colunaOrdem] = chaveValor(valor);
                    break;
                }
                // The sort cell takes the stored text unchanged and the visible cell its formatted
                // form; an empty date leaves both empty.
                case Preenche::Data: {
                    const QString amd = CargaSql::textoGuardado(q, exige(p));
                    linha.celulas[c] = amd.isEmpty() ? QString() : ediv.GData(amd);
                    if (p.colunaOrdem >= 0)
                        linha.celulas[p.colunaOrdem] = amd;
                    break;
                }
                case Preenche::Manter:
                    break;
                }
            }
            // The flag only sets ticks. Without it, a rewritten row keeps the tick it had.
            if (blnCheckBox)
                linha.marcada = true;
            if (reescreve) {
                m->substituiLinha(r, std::move(linha));
            } else if (selecciona) {
                lotes.descarrega(false);
                // Rows are added one at a time here because selecting needs the index of the new
                // row, turned into a 1-based number on the next line.
                r = m->acrescentaLinha(std::move(linha));
                lista->seleccionaLinha(r + 1);
            } else {
                lotes.acrescenta(std::move(linha));
            }
        }
        lotes.descarrega();
    } catch (const std::exception &e) {
        // A list filled afresh shows the failure, not the rows read before it as if they were all.
        if (strAcciones.isEmpty())
            m->limpaLinhas();
        reportaErro(QStringLiteral("CarregaLvw_Geral"), QString(), ErroDeExcepcao(e));
    }
    // Added rows have to be put into the current order, also after a failure. A rewritten row
    // stays where it is, even if its sort value changed.
    if (!reescreve)
        m->reordena();
}

// --- Sort cells from the shown cells ---

void MervoListas::Carrega_Lista_CamposESPCIAL(GridView *lvwLisTTview, qint32 lngRegisto_LVW)
{
    if (!lvwLisTTview)
        throw RuntimeError(ErroNumero::ObjectoNaoDefinido, QStringLiteral("Object variable or With block variable not set"));
    GridView *lista = lvwLisTTview;
    GridModel *m = lista->modelo();
    // A list without date or amount keys has no sort cells to work out, so it leaves before the
    // sorting or the progress display is touched.
    bool temChaves = false;
    for (int c = 0; c < m->colunas() && !temChaves; ++c) {
        const QString chave = m->coluna(c).chave.toUpper();
        temChaves = chave.startsWith(u"VALOR") || chave.startsWith(u"DATA");
    }
    if (!temChaves)
        return;

    // With the sort off, rows keep their index while their sort cells are being rewritten; the
    // order is restored once at the end.
    const bool estavaOrdenada = m->ordenada();
    m->desligaOrdenacao();
    // 0 asks for the whole list; any other number is a 1-based row and must exist.
    const bool todas = lngRegisto_LVW == 0;
    if (!todas && (lngRegisto_LVW < 1 || lngRegisto_LVW > m->linhas()))
        throw RuntimeError(35600, QStringLiteral("Index out of bounds"));
    if (todas)
        Mervo::prgMenu(true, m->linhas());
    {
        Ponteiro::Ocupado ocupado;
        QList<int> chaves;
        // Only columns with a key can have a sort partner, and at most the first 100 of them are
        // taken.
        for (int c = 0; c < m->colunas() && chaves.size() < 100; ++c)
            if (!m->coluna(c).chave.isEmpty())
                chaves << c;
        const int primeira = todas ? 0 : lngRegisto_LVW - 1;
        const int ultima = todas ? m->linhas() - 1 : lngRegisto_LVW - 1;
        EDiv &ediv = EDiv::partilhado();
        for (int r = primeira; r <= ultima; ++r) {
            for (const int c : std::as_const(chaves)) {
                const QString chave = m->coluna(c).chave;
                const QString visivel = m->celula(r, c);
                // Starts at the column itself, since sort columns stand to the right of the
                // visible ones. A hidden column's own key, with its suffix, matches no such
                // caption and is passed over.
                const int destino = colunaComTexto(m, chave, c);
                if (destino < 0)
                    continue;
                const QString chaveMaiusculas = chave.toUpper();
                if (chaveMaiusculas.startsWith(PrefixoData)) {
                    // The shown text is a regional date: read as such, "" when it is none.
                    m->setCelula(r, destino, ediv.PData(visivel, false, false));
                } else if (chaveMaiusculas.startsWith(PrefixoValor)) {
                    // With a comma as separator, "1234,5" becomes "1234,500000" and then
                    // "0000000001234,500000". The SQL load writes 12 characters with four decimals
                    // instead; the two agree because amounts are sorted as numbers.
                    QString texto = TextoParaMoeda(visivel).textoSimples();
                    AcertaDecimais(texto);
                    m->setCelula(r, destino, EDiv::Zerar(texto, 20, u'0', true));
                }
            }
            if (todas)
                Mervo::prgMenu_Value();
        }
    }
    if (estavaOrdenada)
        m->reordena();
    if (todas)
        Mervo::prgMenu(false, 0);
}

// Changes the argument itself and returns a copy of the result.
QString MervoListas::AcertaDecimais(QString &strValor)
{
    // The last character that is not a digit is taken as the decimal separator, whichever it is.
    // "12,5" has one decimal and gets five zeros, giving "12,500000"; six or more decimals stay as
    // they are.
    qsizetype separador = -1;
    for (qsizetype i = strValor.size() - 1; i >= 0; --i) {
        if (!strValor[i].isDigit()) {
            separador = i;
            break;
        }
    }
    // Digits alone, or an empty text, get the regional separator and six zeros: "12" becomes
    // "12,000000" where that separator is a comma.
    if (separador < 0) {
        strValor += DefRegionais::actuais().SeparadorDecimal + QStringLiteral("000000");
        return strValor;
    }
    const qsizetype decimais = strValor.size() - separador - 1;
    if (decimais < 6)
        strValor += QString(6 - decimais, u'0');
    return strValor;
}
