#include "movements/viagens_dados.h"

#include "app/loggeral.h"
#include "services/ligacao.h"
#include "services/mervo.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/runtime_error.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>
#include <utility>
#include <vector>

namespace Viagens {

namespace {

const QString Adicionou = QStringLiteral("Adicionou");
const QString Alterou = QStringLiteral("Alterou");
const QString Eliminou = QStringLiteral("Eliminou");

// A null QString would reach the column as NULL; readers compare with ''.
QVariant txt(const QString &s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

QVariant num(Moeda m)
{
    return m.textoPonto();
}

// Codes compared with "=" on citext: trailing blanks would not match as they did.
QVariant chave(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return txt(s.left(n));
}

Moeda moeda(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (const auto m = Moeda::deTextoExacto(v.toString()))
        return *m;
    throw RuntimeError(ErroNumero::Overflow, QStringLiteral("Valor monetário ilegível: ") + v.toString());
}

int afectadas(QSqlQuery &q)
{
    return q.numRowsAffected();
}

void regista(const QSqlDatabase &db, const QString &opcao, const QString &accao, const QString &descricao)
{
    Grava_LogGeral(Ligacao(db), opcao, accao, descricao);
}

QString proximoProcesso(const QSqlDatabase &db, const QString &tabela)
{
    const QString n = Mervo::GetProximoCodigo(Ligacao(db), tabela, QStringLiteral("IDProcesso"));
    // Cutting an eleventh digit would hand out a number already taken.
    if (n.size() > 10)
        throw RuntimeError(ErroNumero::Overflow,
                           QStringLiteral("O número de processo seguinte (%1) excede 10 dígitos.").arg(n));
    return EDiv::Zerar(n, 10, u'0', true);
}

const char *const ColunasCabecalho =
    "comviatura, comseguro, comdespesas, comhotel, comadiantamento, passageiro, motivoviagem, estadobilhete, "
    "seguradora, viatura, agencia, reservaefectuadapor, numerobilhete, alert_data, alert_executado, sata_id, "
    "sata_milhas, diasviagem, custo_aviao, custo_hotel, custo_viatura, custo_seguros, custo_alimentacao, "
    "custo_transportes, custo_outros, custo_total, adiantamento, adiantamentomodo, custo_saldo, observacoes";

// In the order of ColunasCabecalho (insurance before meals, unlike the arguments' order).
QVariantList valoresCabecalho(const ViagemCabecalho &c)
{
    return {int(c.ComViatura), int(c.ComSeguro), int(c.ComDespesas), int(c.ComHotel), int(c.ComAdiantamento),
            txt(c.Passageiro), txt(c.MotivoViagem), txt(c.EstadoBilhete), txt(c.Seguradora), txt(c.Viatura),
            txt(c.Agencia), txt(c.ReservaEfectuadaPor), txt(c.NumeroBilhete), txt(c.Alert_Data),
            int(c.Alert_Executado), txt(c.Sata_ID), num(c.Sata_Milhas), int(c.DiasViagem), num(c.Custo_Aviao),
            num(c.Custo_Hotel), num(c.Custo_Viatura), num(c.Custo_Seguros), num(c.Custo_Alimentacao),
            num(c.Custo_Transportes), num(c.Custo_Outros), num(c.Custo_Total), num(c.Adiantamento),
            txt(primeirosCaracteres(c.AdiantamentoModo, 20)), num(c.Custo_Saldo), txt(c.Observacoes)};
}

void insereCabecalho(const QSqlDatabase &db, const QString &processo, const ViagemCabecalho &c)
{
    QVariantList v = valoresCabecalho(c);
    v << txt(processo);
    Consulta::executa(db, FragmentoSql(QStringLiteral("INSERT INTO movviagens (") + QLatin1String(ColunasCabecalho)
                                           + QStringLiteral(", idprocesso, data) VALUES (")
                                           + QStringLiteral("?, ").repeated(31) + QStringLiteral("'')"),
                                       v));
}

} // namespace

QString DescricaoCabecalho(const QString &processo, const QString &nomePassageiro)
{
    return QStringLiteral("Processo: ") + processo + QStringLiteral("  Passageiro: ") + nomePassageiro;
}

QString DescricaoLinha(const QString &processo, const QString &data, const QString &hora, const QString &origem,
                       const QString &destino)
{
    return QStringLiteral("Processo: ") + processo + QStringLiteral("  Data/Hora: ") + data + u'/' + hora
           + QStringLiteral("  Viagem: ") + origem + u'/' + destino;
}

QString DescricaoCCusto(const QString &processo, const QString &centro)
{
    return QStringLiteral("Processo: ") + processo + QStringLiteral("  Centro Custo: ") + centro;
}

QString GravaViagem(const QSqlDatabase &db, const QString &opcao, const QString &processo,
                    const ViagemCabecalho &cabecalho)
{
    QString p = processo;
    // A blank number would store a trip no one can find again.
    if (EDiv::TrimBrancos(p).isEmpty())
        throw RuntimeError(ErroNumero::ArgumentoInvalido, QStringLiteral("Registo sem ID de processo!"));
    QString accao = Adicionou;
    if (p == NovoRegisto) {
        p = ProximoProcessoViagem(db);
        insereCabecalho(db, p, cabecalho);
    } else {
        QString sql = QStringLiteral("UPDATE movviagens SET ");
        sql += QString::fromLatin1(ColunasCabecalho).replace(QStringLiteral(", "), QStringLiteral("=?, "));
        sql += QStringLiteral("=? WHERE idprocesso = ?");
        QVariantList v = valoresCabecalho(cabecalho);
        v << chave(p);
        QSqlQuery q = Consulta::executa(db, FragmentoSql(sql, v));
        if (afectadas(q) > 0)
            accao = Alterou;
        else
            // Deleted meanwhile on another workstation: written again under the same number.
            insereCabecalho(db, p, cabecalho);
    }
    regista(db, opcao, accao, DescricaoCabecalho(p, cabecalho.PassageiroNome));
    return p;
}

void GravaViagemLinha(const QSqlDatabase &db, const QString &opcao, const QString &processo, const ViagemLinha &l)
{
    const QVariantList v = {txt(processo), txt(l.Data), txt(l.Hora), txt(l.ItinerarioOrigem),
                            txt(l.ItinerarioDestino), int(l.ListaEspera), txt(l.Hotel), txt(l.HotelEntrada),
                            txt(l.HotelSaida)};
    QString accao = Adicionou;
    bool escrita = false;
    if (l.NumRegisto > 0) {
        QVariantList vu = v;
        vu << l.NumRegisto;
        QSqlQuery q = Consulta::executa(
            db, FragmentoSql(QStringLiteral("UPDATE movviagens_linhas SET idprocesso=?, data=?, hora=?, "
                                            "itinerarioorigem=?, itinerariodestino=?, listaespera=?, hotel=?, "
                                            "hotelentrada=?, hotelsaida=?, eliminar='N' WHERE numregisto = ?"),
                             vu));
        escrita = afectadas(q) > 0;
        if (escrita)
            accao = Alterou;
    }
    if (!escrita)
        Consulta::executa(db, FragmentoSql(QStringLiteral("INSERT INTO movviagens_linhas (idprocesso, data, hora, "
                                                          "itinerarioorigem, itinerariodestino, listaespera, hotel, "
                                                          "hotelentrada, hotelsaida, eliminar) "
                                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'N')"),
                                           v));
    regista(db, opcao, accao,
            DescricaoLinha(processo, l.Data, l.Hora, l.ItinerarioOrigem, l.ItinerarioDestino));
}

void GravaViagemCCusto(const QSqlDatabase &db, const QString &opcao, const QString &processo, const ViagemCCusto &c)
{
    // Undated legs do not set the month the costs count to.
    const QString primeira =
        Consulta::primeiroValor(db, FragmentoSql(QStringLiteral("SELECT data FROM movviagens_linhas WHERE "
                                                                "idprocesso = ? AND data <> '' ORDER BY data LIMIT 1"),
                                                 {chave(processo)}))
            .toString();
    const QString ano = primeira.left(4);
    const QString mes = primeira.mid(5, 2);

    const QVariant numRegisto = Consulta::primeiroValor(
        db, FragmentoSql(QStringLiteral("SELECT numregisto FROM movviagens_ccustos WHERE idprocesso = ? "
                                        "AND centrocusto = ? ORDER BY numregisto LIMIT 1"),
                         {chave(processo), chave(c.CentroCusto)}));
    QString accao = Adicionou;
    if (numRegisto.isValid() && !numRegisto.isNull()) {
        Consulta::executa(db, FragmentoSql(QStringLiteral("UPDATE movviagens_ccustos SET ano=?, mes=?, peso=?, valor=?, "
                                                          "eliminar='N' WHERE numregisto = ?"),
                                           {txt(ano), txt(mes), num(c.Peso), num(c.Valor), numRegisto.toLongLong()}));
        accao = Alterou;
    } else {
        Consulta::executa(db, FragmentoSql(QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, "
                                                          "ano, mes, peso, valor, eliminar) "
                                                          "VALUES (?, ?, ?, ?, ?, ?, 'N')"),
                                           {txt(processo), txt(c.CentroCusto), txt(ano), txt(mes), num(c.Peso),
                                            num(c.Valor)}));
    }
    regista(db, opcao, accao, DescricaoCCusto(processo, c.CentroCusto));
}

void EliminaRegistosMarcados(const QSqlDatabase &db, const QString &opcao, const QString &processo)
{
    // The marks are this transaction's own writes: deleted and read back on its own connection.
    std::vector<std::pair<qint64, QString>> eliminados;
    {
        QSqlQuery q = Consulta::executa(
            db, FragmentoSql(QStringLiteral("DELETE FROM movviagens_linhas WHERE idprocesso = ? AND eliminar = 'S' "
                                            "RETURNING numregisto, data, hora, itinerarioorigem, itinerariodestino"),
                             {chave(processo)}));
        while (q.next())
            eliminados.emplace_back(q.value(0).toLongLong(),
                                    DescricaoLinha(processo, q.value(1).toString(), q.value(2).toString(),
                                                   q.value(3).toString(), q.value(4).toString()));
    }
    std::sort(eliminados.begin(), eliminados.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &e : eliminados)
        regista(db, opcao, Eliminou, e.second);

    eliminados.clear();
    {
        QSqlQuery q = Consulta::executa(
            db, FragmentoSql(QStringLiteral("DELETE FROM movviagens_ccustos WHERE idprocesso = ? AND eliminar = 'S' "
                                            "RETURNING numregisto, centrocusto"),
                             {chave(processo)}));
        while (q.next())
            eliminados.emplace_back(q.value(0).toLongLong(), DescricaoCCusto(processo, q.value(1).toString()));
    }
    std::sort(eliminados.begin(), eliminados.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &e : eliminados)
        regista(db, opcao, Eliminou, e.second);
}

int ActualizaDataDiasViagem(const QSqlDatabase &db, const QString &processo)
{
    const auto r = Consulta::primeiraLinha(
        db, FragmentoSql(QStringLiteral("SELECT min(data) FILTER (WHERE data <> ''), max(data) FILTER (WHERE data <> ''), "
                                        "count(*) FROM movviagens_linhas WHERE idprocesso = ?"),
                         {chave(processo)}));
    const QString primeira = r ? r->value(0).toString() : QString();
    const QString ultima = r ? r->value(1).toString() : QString();
    const qint64 pernas = r ? r->value(2).toLongLong() : 0;

    const QString formato = QStringLiteral("yyyy-MM-dd");
    const QDate d1 = QDate::fromString(primeira, formato);
    const QDate d2 = QDate::fromString(ultima, formato);
    qint64 dias = (d1.isValid() && d2.isValid()) ? d1.daysTo(d2) + 1 : 0;
    if (dias <= 0)
        dias = pernas > 0 ? 1 : 0;

    Consulta::executa(db, FragmentoSql(QStringLiteral("UPDATE movviagens SET diasviagem = ?, data = ? WHERE idprocesso = ?"),
                                       {dias, txt(primeira.isNull() ? QStringLiteral("") : primeira), chave(processo)}));
    return int(dias);
}

QString ProximoProcessoViagem(const QSqlDatabase &db)
{
    return proximoProcesso(db, QStringLiteral("MovViagens"));
}

QString ProximoProcessoCartao(const QSqlDatabase &db)
{
    return proximoProcesso(db, QStringLiteral("MovCartoes"));
}

QList<ViagemCCustoLista> CarregaCCustosViagem(const QSqlDatabase &db, const QString &processo, bool todos)
{
    // Without the flag the trip's own rows, also of a centre since removed from the master table
    // (an inner join would hide them and the next save would purge them).
    const FragmentoSql sql =
        todos ? FragmentoSql(QStringLiteral("SELECT c.centrocusto, c.designacao, COALESCE(v.numregisto, 0), "
                                            "COALESCE(v.peso, 0), COALESCE(v.valor, 0) FROM tabcentrocustos c "
                                            "LEFT JOIN movviagens_ccustos v ON v.idprocesso = ? "
                                            "AND v.centrocusto = c.centrocusto ORDER BY c.centrocusto, v.numregisto"),
                             {chave(processo)})
              : FragmentoSql(QStringLiteral("SELECT v.centrocusto, COALESCE(c.designacao, ''), v.numregisto, "
                                            "COALESCE(v.peso, 0), COALESCE(v.valor, 0) FROM movviagens_ccustos v "
                                            "LEFT JOIN tabcentrocustos c ON c.centrocusto = v.centrocusto "
                                            "WHERE v.idprocesso = ? ORDER BY v.centrocusto, v.numregisto"),
                             {chave(processo)});
    QList<ViagemCCustoLista> r;
    QSqlQuery q = Consulta::executa(db, sql);
    while (q.next()) {
        ViagemCCustoLista l;
        l.CentroCusto = q.value(0).toString();
        l.CentroCustoDesignacao = q.value(1).toString();
        l.NumRegisto = q.value(2).toLongLong();
        l.Peso = moeda(q.value(3));
        l.Valor = moeda(q.value(4));
        r << l;
    }
    return r;
}

} // namespace Viagens
