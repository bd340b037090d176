/*
 * Reads, searches, saves and deletes the cards in movcartoes, with each statement built as an SQL
 * fragment and its bound values. A read fills a CartaoRegisto by column position and a save turns
 * the same struct back into values in the same order, so one shared column list ties both
 * directions together. A save runs under a lock watch and inside one transaction: it inserts or
 * updates the card, marks its documents, compares the row with the values kept beforehand and
 * writes the log entry before confirming.
 */
#include "movements/cartoes_dados.h"

#include "app/loggeral.h"
#include "app/texto_alteracoes.h"
#include "movements/coluna_movimento.h"
#include "movements/padrao_pesquisa.h"
#include "util/registo_alterado.h"
#include "movements/viagens_dados.h"
#include "services/bloqueios.h"
#include "services/ligacao.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/numeros.h"
#include "util/runtime_error.h"
#include "util/sessao.h"
#include "util/transaccao.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace Cartoes {

namespace {

// Table name given to both halves of the change comparison, before the write and after it.
const QString Tabela = QStringLiteral("MovCartoes");

using ColunaMovimento::moeda;
using ColunaMovimento::naoNulo;
using PadraoPesquisa::semBrancosFinais;

// A Null mark reads as 0, the same as a cleared one.
qint16 marca(const QVariant &v)
{
    return v.isNull() ? qint16(0) : qint16(v.toInt());
}

// Eighteen columns whose order is shared by valores, insere, the update and Le, so a change here
// must be made in all of them. The separator must stay a comma and one blank, because the update
// rewrites exactly that text.
const char *const Colunas = "cartao, codigoencomenda, cartaovalor, datacarregamento, motivo, email, dataentrega, "
                            "entregara, centrocusto, concluido, facturado, fatura, pagamento, faturadata, "
                            "faturanumero, pagamentodata, pagamentoalertdata, pagamentoalertexecutado";

// Values in the order of Colunas. Two texts swapped here would be stored in each other's column
// without any error. The amount goes as text with a decimal point, whatever the regional format.
QVariantList valores(const CartaoRegisto &c)
{
    return {naoNulo(c.Cartao), naoNulo(c.CodigoEncomenda), c.CartaoValor.textoPonto(), naoNulo(c.DataCarregamento),
            naoNulo(c.Motivo), naoNulo(c.Email), naoNulo(c.DataEntrega), naoNulo(c.EntregarA),
            naoNulo(c.CentroCusto), int(c.Concluido), int(c.Facturado), int(c.Fatura), int(c.Pagamento),
            naoNulo(c.FaturaData), naoNulo(c.FaturaNumero), naoNulo(c.PagamentoData), naoNulo(c.PagamentoAlertData),
            int(c.PagamentoAlertExecutado)};
}

void insere(const QSqlDatabase &db, const QString &processo, const CartaoRegisto &c)
{
    // The process number leads, followed by the eighteen values: nineteen in all, matching the
    // nineteen placeholders written out below.
    QVariantList v{processo};
    v += valores(c);
    Consulta::executa(db, FragmentoSql(QStringLiteral("INSERT INTO movcartoes (idprocesso, %1) VALUES "
                                                      "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                           .arg(QLatin1String(Colunas)),
                                       v));
}

// Starts with " and", so it can only continue a condition that already exists.
FragmentoSql filtroProcesso(const QString &processo)
{
    return FragmentoSql(QStringLiteral(" and IdProcesso = ?"), {processo});
}

// A new card: drawn and inserted in a savepoint, drawn again when a card committed meanwhile
// took the number (the insert waits for that commit, then fails). Workstations drawing at once
// take turns on the lock until their commit, or the one that lost would keep drawing the number
// the other is about to take.
QString insereNovo(const QSqlDatabase &db, const CartaoRegisto &c, const FonteNumero &fonte)
{
    Bloqueios::tomaDoPrograma(db, Esquema::BloqueioCartoes);
    for (int tentativa = 1;; ++tentativa) {
        // An empty fonte, the default in Grava, falls back to the draw in Viagens.
        const QString processo = fonte ? fonte(db) : Viagens::ProximoProcessoCartao(db);
        // After a failed statement PostgreSQL refuses further work in the transaction until it
        // goes back to a savepoint, so each attempt opens its own. It ends with the loop round,
        // before the next number is drawn.
        Salvaguarda passo(db);
        try {
            // Done for the number about to be used and before the insert, because
            // gravaNaTransaccao compares under this same number afterwards.
            GuardaValoresAnteriores(Tabela, filtroProcesso(processo), Ligacao(db));
            insere(db, processo, c);
            passo.concluir();
            return processo;
        } catch (const RuntimeError &e) {
            // With TentativasNumero at 5, a duplicate on attempts 1 to 4 draws again and the fifth
            // is passed on to the caller. Other errors leave at once.
            if (e.number() != ErroNumero::ChavesDuplicadas || tentativa >= TentativasNumero)
                throw;
        }
    }
}

} // namespace

QList<CartaoGrelha> CarregaGrelha(const QSqlDatabase &db, const FiltroCartoes &filtro)
{
    // The condition on numregisto is there in every search, so each further filter can simply
    // begin with AND.
    FragmentoSql sql(QStringLiteral("SELECT numregisto, cartao, motivo, cartaovalor FROM movcartoes "
                                    "WHERE numregisto > 0"));
    if (!EDiv::TrimBrancos(filtro.pesquisa).isEmpty()) {
        Moeda valor;
        try {
            valor = TextoParaMoeda(filtro.pesquisa);
        } catch (const RuntimeError &) {
            // Too large for an amount: no card has that value.
        }
        // One pattern serves the five text columns and is bound five times; the sixth value is the
        // amount. The parentheses keep the OR group whole when the AND filters are added after it.
        const QString p = PadraoPesquisa::contem(filtro.pesquisa);
        sql += FragmentoSql(QStringLiteral(" AND (cartao ILIKE ? OR motivo ILIKE ? OR centrocusto ILIKE ? OR "
                                           "entregara ILIKE ? OR codigoencomenda ILIKE ? OR cartaovalor = ?)"),
                            {p, p, p, p, p, valor.textoPonto()});
    }
    // Rows whose mark is Null are neither invoiced nor concluded.
    if (filtro.semFacturados)
        sql += FragmentoSql(QStringLiteral(" AND COALESCE(facturado, 0) <> 1"));
    if (filtro.semConcluidos)
        sql += FragmentoSql(QStringLiteral(" AND COALESCE(concluido, 0) <> 1"));
    sql += FragmentoSql(QStringLiteral(" ORDER BY cartao"));

    QList<CartaoGrelha> r;
    QSqlQuery q = Consulta::executa(db, sql);
    while (Consulta::proxima(q)) {
        CartaoGrelha l;
        l.NumRegisto = q.value(0).toLongLong();
        l.Cartao = q.value(1).toString();
        l.Motivo = q.value(2).toString();
        // Null shows as 0. An amount that Moeda cannot hold raises here, so the whole list fails
        // rather than showing a wrong figure.
        l.CartaoValor = moeda(q.value(3));
        r << l;
    }
    return r;
}

// Reads one card by position: 0 and 1 are the identity, 2 to 19 the eighteen Colunas, 20 the row
// version. A position is the place in Colunas, counted from zero, plus 2: cartaovalor has place 2
// there and is read at 4.
std::optional<CartaoLido> Le(const QSqlDatabase &db, qint64 numRegisto)
{
    const auto linha = Consulta::primeiraLinha(
        db, FragmentoSql(QStringLiteral("SELECT numregisto, idprocesso, %1, xmin::text FROM movcartoes WHERE numregisto = ?")
                             .arg(QLatin1String(Colunas)),
                         {numRegisto}));
    if (!linha)
        return std::nullopt;
    const QSqlRecord &l = *linha;
    CartaoLido r;
    r.NumRegisto = l.value(0).toLongLong();
    r.IDProcesso = l.value(1).toString();
    CartaoRegisto &c = r.campos;
    c.Cartao = l.value(2).toString();
    c.CodigoEncomenda = l.value(3).toString();
    c.CartaoValor = moeda(l.value(4));
    c.DataCarregamento = l.value(5).toString();
    c.Motivo = l.value(6).toString();
    c.Email = l.value(7).toString();
    c.DataEntrega = l.value(8).toString();
    c.EntregarA = l.value(9).toString();
    c.CentroCusto = l.value(10).toString();
    c.Concluido = marca(l.value(11));
    c.Facturado = marca(l.value(12));
    c.Fatura = marca(l.value(13));
    c.Pagamento = marca(l.value(14));
    c.FaturaData = l.value(15).toString();
    c.FaturaNumero = l.value(16).toString();
    c.PagamentoData = l.value(17).toString();
    c.PagamentoAlertData = l.value(18).toString();
    c.PagamentoAlertExecutado = marca(l.value(19));
    // PostgreSQL gives a row a new xmin when another transaction updates it, so this text tells a
    // later save whether the card is still the one read.
    r.Versao = l.value(20).toString();
    return r;
}

qint64 NumRegistoDoProcesso(const QSqlDatabase &db, const QString &processo)
{
    // Without a row the value is invalid and converts to 0.
    return Consulta::primeiroValor(db, FragmentoSql(QStringLiteral("SELECT numregisto FROM movcartoes WHERE idprocesso = ?"),
                                                    {semBrancosFinais(processo)}))
        .toLongLong();
}

namespace {

QString gravaNaTransaccao(const QSqlDatabase &db, const QString &opcao, const QString &processo,
                          const CartaoRegisto &cartao, const FonteNumero &fonte, const QString &versao);

} // namespace

// Only names the locks worth reporting; the transaction is opened and ended in gravaNaTransaccao,
// within the watch.
QString Grava(const QSqlDatabase &db, const QString &opcao, const QString &processo, const CartaoRegisto &cartao,
              const FonteNumero &fonte, const QString &versao)
{
    // Past the bound: who holds what the save waited for, seen while it waited, and who holds the
    // numbering lock of new cards or the card's own row.
    const QString id = semBrancosFinais(processo);
    // A new card has no row yet, so only the numbering lock counts. For a known one the row's xmax
    // is added, the transaction that has locked or is replacing it.
    FragmentoSql bloqueios = Bloqueios::bloqueioDoPrograma(Esquema::BloqueioCartoes);
    if (!id.isEmpty())
        bloqueios += FragmentoSql(" OR ")
                     + Bloqueios::linhasBloqueadas(
                         FragmentoSql(QStringLiteral("SELECT xmax FROM movcartoes WHERE idprocesso = ?"), {id}));
    return Bloqueios::vigiada(db, [&] { return gravaNaTransaccao(db, opcao, processo, cartao, fonte, versao); },
                                   bloqueios);
}

namespace {

QString gravaNaTransaccao(const QSqlDatabase &db, const QString &opcao, const QString &processo,
                          const CartaoRegisto &cartao, const FonteNumero &fonte, const QString &versao)
{
    Transaccao t(db);
    // A session that keeps the numbering or the card locked makes the save give up, not hang.
    Bloqueios::limitaEspera(db);
    QString id = semBrancosFinais(processo);
    QString accao = QStringLiteral("Adicionou");
    if (id.isEmpty()) {
        id = insereNovo(db, cartao, fonte);
    } else {
        // Must come before the update, or the old values would be gone when the change text is
        // made.
        GuardaValoresAnteriores(Tabela, filtroProcesso(id), Ligacao(db));
        QVariantList v = valores(cartao);
        v << id;
        // "cartao, codigoencomenda" becomes "cartao = ?, codigoencomenda"; the last column has no
        // separator after it and gets its " = ?" from the statement below.
        QString sets = QString::fromLatin1(Colunas).replace(QStringLiteral(", "), QStringLiteral(" = ?, "));
        QString sql = QStringLiteral("UPDATE movcartoes SET %1 = ? WHERE idprocesso = ?").arg(sets);
        // Only the version the screen read is overwritten. The update itself checks it: one that
        // waits for another workstation's save sees that save's version once it goes on.
        if (!versao.isEmpty()) {
            sql += QStringLiteral(" AND xmin = ?::xid");
            v << versao;
        }
        QSqlQuery q = Consulta::executa(db, FragmentoSql(sql, v));
        // No row changed has two meanings: the card exists with another version, which raises
        // before confirmar so nothing is kept, or it has gone and is inserted again, logged as
        // added.
        if (q.numRowsAffected() > 0)
            accao = QStringLiteral("Alterou");
        else if (!versao.isEmpty()
                 && Consulta::primeiroValor(db, FragmentoSql(QStringLiteral("SELECT 1 FROM movcartoes WHERE idprocesso = ?"),
                                                             {id}))
                        .isValid())
            throw RegistoAlterado();
        else
            // Deleted meanwhile on another workstation: written again under the same number.
            insere(db, id, cartao);
    }
    // Runs once the number is final, since a new card's document key depends on the number drawn.
    Consulta::executa(db, FragmentoSql(QStringLiteral("UPDATE movdocumentos SET gravado = 'S' WHERE idprocesso = ? "
                                                      "AND gravado = 'N'"),
                                       {ChaveDocumentos(id)}));
    // Made after the write and before the commit, so the card and its log entry are kept or
    // dropped together.
    const QString detalhe = ComparaValoresAlterados(Tabela, filtroProcesso(id), Ligacao(db));
    Grava_LogGeral(Ligacao(db), opcao, accao, Descricao(id, cartao.Cartao), detalhe);
    t.confirmar();
    return id;
}

} // namespace

void Elimina(const QSqlDatabase &db, const QString &opcao, qint64 numRegisto, const QString &processo,
             const QString &cartao)
{
    const QString chave = ChaveDocumentos(processo);
    // The three deletes and the log entry share this transaction; an exception on the way skips
    // confirmar and undoes them all.
    Transaccao t(db);
    Consulta::executa(db, FragmentoSql(QStringLiteral("DELETE FROM movcartoes WHERE numregisto = ? AND idprocesso = ?"),
                                       {numRegisto, processo}));
    Consulta::executa(db, FragmentoSql(QStringLiteral("DELETE FROM movdocumentos WHERE idprocesso = ?"), {chave}));
    Consulta::executa(db, FragmentoSql(QStringLiteral("DELETE FROM movdocumentosbin WHERE idprocesso = ?"), {chave}));
    Grava_LogGeral(Ligacao(db), opcao, QStringLiteral("Eliminou"), Descricao(processo, cartao));
    t.confirmar();
}

QString ChaveDocumentos(const QString &processo)
{
    // Process 0000000123 gives Cartao_0000000123. Stored documents are marked, shown and deleted
    // by this key, so the prefix must not change.
    return QStringLiteral("Cartao_") + processo;
}

QString Descricao(const QString &processo, const QString &cartao)
{
    return QStringLiteral("Processo: ") + processo + QStringLiteral("  Nº Cartão: ") + cartao;
}

// A text of 8 characters gets 4 blanks in front. The blank sorts before the digits, which lets a
// shorter amount come first.
QString TextoValorGrelha(Moeda valor)
{
    const QString t = EDiv::TrimBrancos(EDiv::FDNum(valor, DecimaisMoeda));
    // Filled only: a longer amount is shown whole rather than cut.
    return t.size() >= 12 ? t : QString(12 - t.size(), u' ') + t;
}

} // namespace Cartoes
