// Checks made before a record or document of the invoicing, stock, cash or bank data is used,
// deleted, given another VAT code or numbered.
#include "services/mervo.h"

#include "services/leituras_outros.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/prompter.h"
#include "util/sessao.h"

namespace {

using namespace LeiturasOutros;

const QString CR = QStringLiteral("\r");
const QString Ok = QStringLiteral("&Ok");

// The caption completes the title of the alert in Situacao_bln. A table outside this list gives an
// empty caption, which leaves the title without a suffix but does not affect the check.
QString legendaSituacao(const QString &tabela)
{
    const QString t = tabela.toUpper();
    if (t == u"TABIVA")
        return QStringLiteral("Tabela de IVA");
    if (t == u"TABTIPOMOV")
        return QStringLiteral("Tabela de Tipos de Movimento");
    if (t == u"FORNECE")
        return QStringLiteral("Fichas de Fornecedores");
    if (t == u"CLIENTES")
        return QStringLiteral("Fichas de Clientes");
    if (t == u"PRODUTOS")
        return QStringLiteral("Fichas de Produtos");
    return QString();
}

// The module that owns a movement type ("" when the type has no row or cannot be read).
QString moduloDoTipo(const QString &tipo)
{
    Ligacao geral;
    return Mervo::SelectRetornaValor(QStringLiteral("TabTipoMov"), QStringLiteral("Modulo"), QStringLiteral("Codigo"),
                                     codigo(tipo), FragmentoSql(), geral);
}

// The documents table of a module code (any case); an unknown code raises RuntimeError 5.
QString tabelaDoModulo(const QString &modulo)
{
    // The result is joined into SQL text as a table name, so it comes from this fixed list and not
    // from the argument.
    const QString m = modulo.toUpper();
    if (m == u"CL" || m == u"FC")
        return QStringLiteral("MovCliente");
    if (m == u"CA" || m == u"CX")
        return QStringLiteral("MovCaixa");
    if (m == u"FO" || m == u"FF")
        return QStringLiteral("MovFornece");
    if (m == u"BA" || m == u"BC")
        return QStringLiteral("MovBanco");
    if (m == u"ST")
        return QStringLiteral("MovProduto");
    throw RuntimeError(ErroNumero::ArgumentoInvalido, QStringLiteral("Módulo desconhecido: \"%1\".").arg(modulo));
}

} // namespace

// Returns true when the record may be used. The record gives a situation code, the code leads to a
// row of TabSituacao, and a Movimenta of "0" in that row refuses. A missing record or a code
// without a row does not block. strCampoSit is also an output: the caller gets it back trimmed, or
// as "Situacao" if it was blank.
bool Mervo::Situacao_bln(const QString &strTabela, QString &strCampoSit, const FragmentoSql &strAnd_SQL,
                         bool blnMostraMensagens, const QString &)
{
    if (EDiv::TrimBrancos(strCampoSit).isEmpty())
        strCampoSit = QStringLiteral("Situacao");
    strCampoSit = EDiv::TrimBrancos(strCampoSit);
    // Table and column names cannot be bound as query parameters, so both are checked before they
    // are joined into the SELECT.
    verificaIdentificador(strTabela);
    verificaIdentificador(strCampoSit);

    const QString titulo = QStringLiteral("Controlo de Situações ") + legendaSituacao(strTabela);
    // The refusals below all end here, so the result is false whether or not the user is shown the
    // alert.
    const auto recusa = [&](const QString &texto) {
        if (blnMostraMensagens)
            Prompter::actual().alertInfo(titulo, texto, 2, Ok);
        return false;
    };

    const QSqlDatabase db = Ligacao::geral().bd();
    QString situacao;
    try {
        // strAnd_SQL continues an open WHERE clause, so a condition in it must begin with AND. If
        // several records match, the first one returned decides, as no order is set here.
        QSqlQuery registo = le(db, FragmentoSql(QStringLiteral("SELECT ") + strCampoSit + QStringLiteral(" FROM ")
                                                    + strTabela + QStringLiteral(" WHERE NumRegisto > 0 "))
                                       + strAnd_SQL);
        if (!Consulta::proxima(registo))
            return true;
        situacao = texto(registo.record(), strCampoSit);
    } catch (const RuntimeError &) {
        // A record that cannot be read must not pass as one without a situation.
        return recusa(QString());
    }

    QSqlRecord linha;
    try {
        QSqlQuery q = le(db, FragmentoSql(QStringLiteral("SELECT * FROM TabSituacao WHERE codigo = ?"),
                                          {codigo(situacao)}));
        if (!Consulta::proxima(q))
            return true;
        linha = q.record();
    } catch (const RuntimeError &) {
        // A failed lookup of the situation refuses too, since it cannot be told whether the code
        // blocks. The alert then has a title but no text.
        return recusa(QString());
    }
    // The comparison is with the text "0", so any other content of Movimenta lets the record
    // through.
    if (texto(linha, QStringLiteral("Movimenta")) != u"0")
        return true;

    QString mensagem = QStringLiteral("Situação: ") + situacao + QStringLiteral(" - ")
                       + texto(linha, QStringLiteral("Descricao"));
    // The blocking note is optional and gets its own line; a blank one would otherwise leave an
    // empty line at the end of the message.
    const QString nota = texto(linha, QStringLiteral("NotaBloqueio"));
    if (!EDiv::TrimBrancos(nota).isEmpty())
        mensagem += CR + nota;
    return recusa(mensagem);
}

// Returns true when no row of LinRec refers to the document. Read errors are not caught here, so a
// RuntimeError goes to the caller instead of passing as permission to delete. There is no flag to
// silence the alert on refusal.
bool Mervo::Eliminar_Doc_Ver_LINREC(const QString &strTipo, const QString &strNumero, const QString &strAno,
                                    bool blnProc_Atribuicao)
{
    const QSqlDatabase db = Ligacao::geral().bd();
    const QVariantList chave{codigo(strTipo), codigo(strNumero), codigo(strAno)};
    bool integrado = Consulta::proxima(le(
        db, FragmentoSql(QStringLiteral("SELECT 1 FROM LinRec WHERE Tipo = ? AND Num = ? AND Ano = ? LIMIT 1"), chave)));
    // The second search looks for the same document in the receipt columns and is skipped when the
    // first has already found it. The key fits both queries because type, number and year are
    // bound in the same order.
    if (!integrado && blnProc_Atribuicao)
        integrado = Consulta::proxima(le(
            db, FragmentoSql(QStringLiteral("SELECT 1 FROM LinRec WHERE TipoRec = ? AND NumRec = ? AND AnoRec = ? LIMIT 1"),
                             chave)));
    if (!integrado)
        return true;
    Prompter::actual().alertInfo(QStringLiteral("Eliminação de documentos"),
                                 QStringLiteral("Não pode eliminar o documento ") + strTipo + QStringLiteral(" com o Número ")
                                     + strNumero + QStringLiteral(" de ") + strAno + QStringLiteral("!") + CR
                                     + QStringLiteral("Documento Integrado no Processamento Automático de Recibos"),
                                 2, Ok);
    return false;
}

// Returns false when the user may not delete reflected movements of the given module and the
// document is one. Cash and bank decide this differently: cash by the module of the document's own
// type, bank by the type stored as its origin.
bool Mervo::Pode_Eliminar_Documento_Refletido_bln(const QString &strModulo_CA_BA, const QString &strUtilizador,
                                                  const QString &strTipo, const QString &strNumero,
                                                  const QString &strAno, qint64 lngNumRegisto, bool ShowMsg,
                                                  QString &ByRefMsg)
{
    // Cleared first, so that after a normal return the message has text only if deletion was
    // refused.
    ByRefMsg.clear();
    const QSqlDatabase db = Ligacao::geral().bd();
    QSqlQuery conf = le(db, FragmentoSql(QStringLiteral("SELECT PermiteEliminarMovBancoReflectidos, "
                                                        "PermiteEliminarMovCaixaReflectidos FROM UtilConfGeral "
                                                        "WHERE Utilizador = ?"),
                                         {codigo(strUtilizador)}));
    // A user without a configuration row has no restriction.
    if (!Consulta::proxima(conf))
        return true;
    // Just the value "0" forbids. The two permissions are independent, and each is applied only to
    // its own module below.
    const bool bancoProibido = texto(conf.record(), QStringLiteral("PermiteEliminarMovBancoReflectidos")) == u"0";
    const bool caixaProibida = texto(conf.record(), QStringLiteral("PermiteEliminarMovCaixaReflectidos")) == u"0";
    if (!bancoProibido && !caixaProibida)
        return true;

    bool reflexao = false;
    // A type whose module cannot be found yields "", which differs from "CA", so the document
    // counts as a reflection and is kept.
    if (caixaProibida && strModulo_CA_BA == u"CA")
        reflexao = moduloDoTipo(strTipo) != u"CA";
    if (bancoProibido && strModulo_CA_BA == u"BA") {
        FragmentoSql sql(QStringLiteral("SELECT TipoOrigem FROM MovBanco WHERE tipo = ? AND Numero = ? AND Ano = ?"),
                         {codigo(strTipo), codigo(strNumero), codigo(strAno)});
        // A record number of 1 or more narrows the search to that row. With 0 or less, the first
        // row found for type, number and year decides.
        if (lngNumRegisto >= 1)
            sql += FragmentoSql(QStringLiteral(" AND NumRegisto = ?"), {lngNumRegisto});
        QSqlQuery banco = le(db, sql);
        if (Consulta::proxima(banco)) {
            const QString origem = texto(banco.record(), QStringLiteral("TipoOrigem"));
            // A blank origin means the movement was entered directly and may be deleted. An origin
            // type without a known module is treated as foreign to the bank and blocks.
            if (!EDiv::TrimBrancos(origem).isEmpty() && moduloDoTipo(origem) != u"BA")
                reflexao = true;
        }
    }
    if (!reflexao)
        return true;
    ByRefMsg = QStringLiteral("Não pode eliminar o documento ") + strTipo + QStringLiteral(" com o Número ") + strNumero
               + QStringLiteral(" de ") + strAno + QStringLiteral(" por ser uma reflexão de outro documento!");
    // The message is handed back in ByRefMsg even when no alert is shown, so the caller can
    // present it itself.
    if (ShowMsg)
        Prompter::actual().alertInfo(QStringLiteral("Eliminação de documentos refletidos"), ByRefMsg, 2, Ok);
    return false;
}

// Keeps a document to four different VAT codes. With A, B, C and D already in use, B is accepted
// and E is refused; with three in use, any code is accepted. strTabIva is changed to upper case
// for the caller as well.
bool Mervo::Ver_4_Ivas_MovProduto_bln(QString &strTabIva, const QString &strTipo, const QString &strNumero,
                                      const QString &strAno, const QString &strTerceiro, const QString &strCliFor,
                                      const QString &strUtilizador, Ligacao &connLiga)
{
    acertaLigacao(connLiga);
    strTabIva = strTabIva.toUpper();
    QSqlQuery q = le(connLiga.bd(),
                     FragmentoSql(QStringLiteral("SELECT DISTINCT IvaTabela FROM MovProduto WHERE Tipo = ? AND Numero = ? "
                                                 "AND Ano = ? AND Terceiro = ? AND CliFor = ? AND utilizador = ?"),
                                  {codigo(strTipo), codigo(strNumero), codigo(strAno), codigo(strTerceiro),
                                   codigo(strCliFor.left(1)), codigo(strUtilizador)}));
    QStringList codigos;
    while (Consulta::proxima(q)) {
        // A line without a VAT code raises an error instead of being counted as one of the four.
        if (q.isNull(0))
            throw RuntimeError(ErroNumero::UsoInvalidoDeNulo, QStringLiteral("Uso inválido de Nulo"));
        // Being here with four codes collected means a fifth distinct one exists, so the answer is
        // false whatever strTabIva holds.
        if (codigos.size() == 4)
            return false;
        codigos << q.value(0).toString().toUpper();
    }
    // With a blank strTabIva there is no new code to test, and a document that already has four
    // passes.
    if (!EDiv::TrimBrancos(strTabIva).isEmpty() && codigos.size() == 4)
        return codigos.contains(strTabIva);
    return true;
}

// Returns false when the lines of the document use VAT codes from more than one zone. The check
// runs only while ControlaIVA_FAF in ParamGeral is "1"; any other value accepts the document
// without reading its lines.
bool Mervo::Ver_Zonas_IVA_MovProduto_bln(const QString &strTipo, const QString &strNumero, const QString &strAno,
                                         const QString &strTerceiro, const QString &strCliFor, const QString &,
                                         Ligacao &connLiga)
{
    acertaLigacao(connLiga);
    Ligacao geral;
    if (SelectRetornaValor(QStringLiteral("ParamGeral"), QStringLiteral("ControlaIVA_FAF"), QString(), QString(),
                           FragmentoSql(), geral)
        != u"1")
        return true;
    // The inner join leaves out lines whose VAT code has no row in TabIva, so they cannot cause a
    // conflict.
    QSqlQuery q = le(connLiga.bd(),
                     FragmentoSql(QStringLiteral("SELECT DISTINCT TabIva.Zona FROM MovProduto INNER JOIN TabIva ON "
                                                 "TabIva.Codigo = MovProduto.IvaTabela WHERE MovProduto.Tipo = ? AND "
                                                 "MovProduto.Numero = ? AND MovProduto.Ano = ? AND MovProduto.Terceiro = ? "
                                                 "AND MovProduto.CliFor = ? ORDER BY TabIva.Zona"),
                                  {codigo(strTipo), codigo(strNumero), codigo(strAno), codigo(strTerceiro),
                                   codigo(strCliFor)}));
    // Holds the first zone that is not blank, against which the later ones are compared. For the
    // zones "", "C" and "M", the empty one is passed over, "C" is remembered and "M" ends the
    // check with false.
    QString lembrada;
    while (Consulta::proxima(q)) {
        if (q.isNull(0))
            continue;
        const QString zona = q.value(0).toString();
        if (zona == lembrada)
            continue;
        // A blank remembered zone is replaced, not compared, so lines without a zone can stand
        // beside any single zone.
        if (EDiv::TrimBrancos(lembrada).isEmpty()) {
            lembrada = zona;
            continue;
        }
        Prompter::actual().alertInfo(QStringLiteral("Controlo de Zonas de IVA"),
                                     QStringLiteral("Estão a ser integrados Ivas de zonas diferentes!") + CR
                                         + QStringLiteral("Não é possível continuar."),
                                     2, Ok);
        return false;
    }
    return true;
}

// Returns false when a document of the same type and year has a later date but a lower number. For
// number 120 dated 10 March, an existing 118 dated 12 March refuses; one dated 10 March does not,
// as the date must be strictly later. The check applies to users whose MensagemCompara_Numero_Data
// is "1".
bool Mervo::Ver_Compara_Numero_Data_bln(const QString &strModulo, const QString &strTipo, const QString &strNumero,
                                        const QString &strPData, bool blnShowMensagem, QString &strByRefMensagem)
{
    Ligacao geral;
    if (SelectRetornaValor(QStringLiteral("UtilConfGeral"), QStringLiteral("MensagemCompara_Numero_Data"),
                           QStringLiteral("Utilizador"), codigo(EstadoLogin::actual().UtilizadorActual),
                           FragmentoSql(), geral)
        != u"1")
        return true;
    // Looked up after the setting, so an unknown module raises its error only for users who have
    // the check turned on.
    const QString tabela = tabelaDoModulo(strModulo);
    bool inteiro = false;
    // Converted to an integer so that the query does not compare digits as text, where "9" would
    // come after "10".
    const qint64 numero = EDiv::TrimBrancos(strNumero).toLongLong(&inteiro);
    if (!inteiro)
        throw RuntimeError(ErroNumero::TiposIncompativeis,
                           QStringLiteral("O número do documento não é um número inteiro: \"%1\".").arg(strNumero));

    // Any later-dated document with a lower number, compared as numbers.
    QSqlQuery q = le(Ligacao::geral().bd(),
                     FragmentoSql(QStringLiteral("SELECT Tipo, Numero, Data FROM ") + tabela
                                      + QStringLiteral(" WHERE Tipo = ? AND Ano = ? AND Data > ? AND Numero < ? "
                                                       "ORDER BY Data DESC, Numero DESC LIMIT 1"),
                                  {codigo(strTipo), strPData.left(4), strPData, numero}));
    // The year bound above is the first four characters of strPData, so the date must start with
    // its year. Of several conflicting documents, the one with the latest date, then the highest
    // number, is reported.
    if (!Consulta::proxima(q))
        return true;
    const QSqlRecord linha = q.record();
    // Written only on refusal; on success the argument keeps what it held, so the caller must go
    // by the return value and not by the text.
    strByRefMensagem = QStringLiteral("Já Existem Documentos com Data Superior e Numeração Inferior!") + CR
                       + QStringLiteral("Data  [ ") + EDiv::partilhado().GData(texto(linha, QStringLiteral("Data")))
                       + QStringLiteral(" ]    Tipo  [ ") + texto(linha, QStringLiteral("Tipo"))
                       + QStringLiteral(" ]     Nº  [ ") + texto(linha, QStringLiteral("Numero")) + QStringLiteral(" ]");
    if (blnShowMensagem)
        Prompter::actual().alertInfo(QStringLiteral("Controlo de Númeração de Documentos / Datas"), strByRefMensagem, 2,
                                     Ok);
    return false;
}
