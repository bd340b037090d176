#include "movements/viagens_escrita.h"

#include "util/registo_alterado.h"
#include "movements/viagens_valores.h"
#include "services/bloqueios.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/ligacao_pq.h"
#include "util/runtime_error.h"
#include "util/sessao.h"
#include "util/transaccao.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <libpq-fe.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace Viagens::escrita {

using namespace valores;

namespace {

const QString Adicionou = QStringLiteral("Adicionou");
const QString Alterou = QStringLiteral("Alterou");
const QString Eliminou = QStringLiteral("Eliminou");

const char *const ColunasCabecalho =
    "comviatura, comseguro, comdespesas, comhotel, comadiantamento, passageiro, motivoviagem, estadobilhete, "
    "seguradora, viatura, agencia, reservaefectuadapor, numerobilhete, alert_data, alert_executado, sata_id, "
    "sata_milhas, diasviagem, custo_aviao, custo_hotel, custo_viatura, custo_seguros, custo_alimentacao, "
    "custo_transportes, custo_outros, custo_total, adiantamento, adiantamentomodo, custo_saldo, observacoes";

// In the order of ColunasCabecalho (insurance before meals, unlike the arguments' order).
QVariantList valoresCabecalho(const ViagemCabecalho &c, const DataDias *dd)
{
    return {int(c.ComViatura), int(c.ComSeguro), int(c.ComDespesas), int(c.ComHotel), int(c.ComAdiantamento),
            txt(c.Passageiro), txt(c.MotivoViagem), txt(c.EstadoBilhete), txt(c.Seguradora), txt(c.Viatura),
            txt(c.Agencia), txt(c.ReservaEfectuadaPor), txt(c.NumeroBilhete), txt(c.Alert_Data),
            int(c.Alert_Executado), txt(c.Sata_ID), num(c.Sata_Milhas), dd ? dd->dias : int(c.DiasViagem),
            num(c.Custo_Aviao), num(c.Custo_Hotel), num(c.Custo_Viatura), num(c.Custo_Seguros),
            num(c.Custo_Alimentacao), num(c.Custo_Transportes), num(c.Custo_Outros), num(c.Custo_Total),
            num(c.Adiantamento), txt(primeirosCaracteres(c.AdiantamentoModo, 20)), num(c.Custo_Saldo),
            txt(c.Observacoes)};
}

// Returns the new row's version.
QString insereCabecalho(const QSqlDatabase &db, const QString &processo, const ViagemCabecalho &c, const DataDias *dd)
{
    QVariantList v = valoresCabecalho(c, dd);
    v << txt(processo) << txt(dd ? dd->data : QString());
    QSqlQuery q = Consulta::executa(
        db, FragmentoSql(QStringLiteral("INSERT INTO movviagens (") + QLatin1String(ColunasCabecalho)
                             + QStringLiteral(", idprocesso, data) VALUES (") + QStringLiteral("?, ").repeated(31)
                             + QStringLiteral("?) RETURNING xmin::text"),
                         v));
    return Consulta::proxima(q) ? q.value(0).toString() : QString();
}

// Whether the numbering's guard (zelvani_numeracao_guarda) lets a stored trip's number, its
// trip deleted, be written again in the savers' turn: a number not all digits, or ten digits at
// most the highest stored plus one.
bool numeroDadoDeNovo(const QSqlDatabase &db, const QString &processo)
{
    static const QRegularExpression algarismos(QStringLiteral("^[0-9]+$"));
    const QString p = aparado(processo);
    if (!algarismos.match(p).hasMatch())
        return true;
    if (p.size() != 10)
        return false;
    return Consulta::primeiroValor(
               db, FragmentoSql(QStringLiteral("SELECT ?::numeric <= coalesce((SELECT v.idprocesso::numeric FROM "
                                               "movviagens v WHERE v.idprocesso ~ '^[0-9]+$' ORDER BY "
                                               "v.idprocesso::numeric DESC LIMIT 1), 0) + 1"),
                                {p}))
        .toBool();
}

// Rows travel to the server as one bound JSON array of arrays, read back by position.
QString json(const QJsonArray &linhas)
{
    return QString::fromUtf8(QJsonDocument(linhas).toJson(QJsonDocument::Compact));
}

QString listaNumeros(const QList<qint64> &numeros)
{
    QStringList s;
    s.reserve(numeros.size());
    for (qint64 n : numeros)
        s << QString::number(n);
    return u'{' + s.join(u',') + u'}';
}

bool textoIgual(const QVariant &guardado, const QString &novo)
{
    // A NULL stored where '' goes is a change too.
    return !guardado.isNull() && guardado.toString() == (novo.isNull() ? QStringLiteral("") : novo);
}

// A leg's stored values as the writer would set them.
struct ValoresPerna {
    QVariantList textos; // idprocesso, data, hora, origem, destino, hotel, entrada, saída
    QVariant listaEspera;
    QVariant eliminar;
};

ValoresPerna valoresPerna(const QString &processo, const ViagemLinha &l)
{
    return {{txt(processo), txt(l.Data), txt(l.Hora), txt(l.ItinerarioOrigem), txt(l.ItinerarioDestino), txt(l.Hotel),
             txt(l.HotelEntrada), txt(l.HotelSaida)},
            int(l.ListaEspera),
            QStringLiteral("N")};
}

bool pernaIgual(const ValoresPerna &guardada, const ValoresPerna &nova)
{
    for (qsizetype i = 0; i < nova.textos.size(); ++i)
        if (!textoIgual(guardada.textos.at(i), nova.textos.at(i).toString()))
            return false;
    return !guardada.listaEspera.isNull() && guardada.listaEspera.toInt() == nova.listaEspera.toInt()
           && textoIgual(guardada.eliminar, QStringLiteral("N"));
}

QJsonArray jsonPerna(const ValoresPerna &v, qint64 numRegisto)
{
    QJsonArray a;
    if (numRegisto > 0)
        a << QString::number(numRegisto);
    for (const QVariant &t : v.textos)
        a << t.toString();
    a << QString::number(v.listaEspera.toInt());
    return a;
}

// Inserts the rows (`insercao` selecting from the elements e) in the order given, so that they
// are numbered as one by one, and adds their numbers to `numeros`.
void insere(const QSqlDatabase &db, const QString &insercao, const QJsonArray &linhas, QList<qint64> &numeros)
{
    if (linhas.isEmpty())
        return;
    QSqlQuery q = Consulta::executa(
        db, FragmentoSql(insercao + QStringLiteral(" FROM json_array_elements(?::json) WITH ORDINALITY AS t(e, n) "
                                                   "ORDER BY n RETURNING numregisto"),
                         {json(linhas)}));
    while (Consulta::proxima(q))
        numeros << q.value(0).toLongLong();
}

// One "Eliminou" entry per deleted row, by NumRegisto.
QList<EntradaLogGeral> eliminadas(std::vector<std::pair<qint64, QString>> linhas)
{
    std::sort(linhas.begin(), linhas.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<EntradaLogGeral> r;
    for (const auto &l : linhas)
        r << EntradaLogGeral{Eliminou, l.second};
    return r;
}

const QString InserePernas = QStringLiteral(
    "INSERT INTO movviagens_linhas (idprocesso, data, hora, itinerarioorigem, itinerariodestino, hotel, hotelentrada, "
    "hotelsaida, listaespera, eliminar) SELECT e->>0, e->>1, e->>2, e->>3, e->>4, e->>5, e->>6, e->>7, "
    "(e->>8)::smallint, 'N'");

const QString InsereCentros = QStringLiteral(
    "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) "
    "SELECT e->>0, e->>1, e->>2, e->>3, (e->>4)::numeric, (e->>5)::numeric, 'N'");

bool codigoAscii(const QString &s)
{
    return std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

QJsonArray jsonCentro(const QString &processo, const QString &centro, const QString &ano, const QString &mes,
                      Moeda peso, Moeda valor)
{
    return {txt(processo).toString(), txt(centro).toString(), txt(ano).toString(), txt(mes).toString(),
            peso.textoPonto(), valor.textoPonto()};
}

// How each leg of the list is written.
enum class Accao { Mantida, Alterada, Nova };

} // namespace

DataDias dataDias(const QString &primeira, const QString &ultima, qint64 pernas)
{
    const QString formato = QStringLiteral("yyyy-MM-dd");
    const QDate d1 = QDate::fromString(primeira, formato);
    const QDate d2 = QDate::fromString(ultima, formato);
    qint64 dias = (d1.isValid() && d2.isValid()) ? d1.daysTo(d2) + 1 : 0;
    if (dias <= 0)
        dias = pernas > 0 ? 1 : 0;
    return {primeira.isNull() ? QStringLiteral("") : primeira, int(dias)};
}

DataDias dataDiasGuardados(const QSqlDatabase &db, const QString &processo)
{
    const auto r = Consulta::primeiraLinha(
        db, FragmentoSql(QStringLiteral("SELECT min(data) FILTER (WHERE data <> ''), max(data) FILTER (WHERE data <> ''), "
                                        "count(*) FROM movviagens_linhas WHERE idprocesso = ?"),
                         {chave(processo)}));
    return dataDias(r ? r->value(0).toString() : QString(), r ? r->value(1).toString() : QString(),
                    r ? r->value(2).toLongLong() : 0);
}

DataDias dataDiasPrevistos(const QList<ViagemLinha> &linhas)
{
    QString primeira, ultima;
    for (const ViagemLinha &l : linhas) {
        if (l.Data.isEmpty())
            continue;
        if (primeira.isNull() || l.Data < primeira)
            primeira = l.Data;
        if (ultima.isNull() || l.Data > ultima)
            ultima = l.Data;
    }
    return dataDias(primeira, ultima, linhas.size());
}

CabecalhoEscrito escreveCabecalho(const QSqlDatabase &db, const QString &processo, const ViagemCabecalho &c,
                                  const DataDias *dd, const QString &versao,
                                  const std::function<void()> &antesDeInserir)
{
    QString p = processo;
    // A blank number would store a trip no one can find again.
    if (EDiv::TrimBrancos(p).isEmpty())
        throw RuntimeError(ErroNumero::ArgumentoInvalido, QStringLiteral("Registo sem ID de processo!"));
    if (p == NovoRegisto) {
        // The trip tables before the turn, as every trip writer takes them.
        tomaTabelasViagem(db);
        p = proximoNumero(db);
        return {p, false, insereCabecalho(db, p, c, dd)};
    }
    QString sql = QStringLiteral("UPDATE movviagens SET ");
    sql += QString::fromLatin1(ColunasCabecalho).replace(QStringLiteral(", "), QStringLiteral("=?, "));
    sql += dd ? QStringLiteral("=?, data=? WHERE idprocesso = ?") : QStringLiteral("=? WHERE idprocesso = ?");
    QVariantList v = valoresCabecalho(c, dd);
    if (dd)
        v << txt(dd->data);
    v << chave(p);
    // Every writer of the trip's rows writes its header too, so a new version of the header row
    // is a change of any of them. Checked by the update itself: a save that waited for another
    // one's commit sees that one's version.
    if (!versao.isEmpty()) {
        sql += QStringLiteral(" AND xmin = ?::xid");
        v << versao;
    }
    sql += QStringLiteral(" RETURNING xmin::text");
    // The stored header updated; nothing when there is none.
    const auto actualiza = [&]() -> std::optional<CabecalhoEscrito> {
        QSqlQuery q = Consulta::executa(db, FragmentoSql(sql, v));
        if (Consulta::proxima(q))
            return CabecalhoEscrito{p, true, q.value(0).toString()};
        q.finish();
        if (!versao.isEmpty()
            && Consulta::primeiroValor(db, FragmentoSql(QStringLiteral("SELECT 1 FROM movviagens WHERE idprocesso = ?"),
                                                        {chave(p)}))
                   .isValid())
            throw RegistoAlterado();
        return std::nullopt;
    };
    if (auto e = actualiza())
        return *e;
    // Deleted meanwhile on another workstation: written again under the same number, once it is
    // held (a new trip might be given it meanwhile).
    if (antesDeInserir) {
        antesDeInserir();
        if (auto e = actualiza())
            return *e;
        // A number past the highest stored plus one (the trips after it gone too, as when the
        // tables were restored from an older copy) the numbering's guard refuses to give again:
        // the trip is told gone, not the guard's refusal.
        if (!numeroDadoDeNovo(db, p))
            throw RegistoApagado();
    }
    return {p, false, insereCabecalho(db, p, c, dd)};
}

Escritas escrevePernas(const QSqlDatabase &db, const QString &processo, const QList<ViagemLinha> &linhas)
{
    // The trip's rows as they stand, by number; a row the writes below change is kept up to date.
    QHash<qint64, ValoresPerna> guardadas;
    {
        QSqlQuery q = Consulta::executa(
            db, FragmentoSql(QStringLiteral("SELECT numregisto, idprocesso, data, hora, itinerarioorigem, "
                                            "itinerariodestino, hotel, hotelentrada, hotelsaida, listaespera, eliminar "
                                            "FROM movviagens_linhas WHERE idprocesso = ?"),
                             {chave(processo)}));
        while (Consulta::proxima(q))
            guardadas.insert(q.value(0).toLongLong(),
                             {{q.value(1), q.value(2), q.value(3), q.value(4), q.value(5), q.value(6), q.value(7),
                               q.value(8)},
                              q.value(9),
                              q.value(10)});
    }

    // Each leg left as it is, rewritten by its number, or new; the last values of a number win.
    std::vector<std::pair<Accao, qint64>> accoes;
    accoes.reserve(std::size_t(linhas.size()));
    QHash<qint64, ValoresPerna> alteradas;
    std::vector<qint64> ordemAlteradas;
    for (const ViagemLinha &l : linhas) {
        const ValoresPerna v = valoresPerna(processo, l);
        if (l.NumRegisto <= 0) {
            accoes.emplace_back(Accao::Nova, 0);
            continue;
        }
        const auto g = guardadas.constFind(l.NumRegisto);
        if (g != guardadas.cend() && pernaIgual(*g, v) && !alteradas.contains(l.NumRegisto)) {
            accoes.emplace_back(Accao::Mantida, l.NumRegisto);
            continue;
        }
        if (!alteradas.contains(l.NumRegisto))
            ordemAlteradas.push_back(l.NumRegisto);
        alteradas.insert(l.NumRegisto, v);
        accoes.emplace_back(Accao::Alterada, l.NumRegisto);
    }

    // A number no row has any more: that leg is inserted, as the one-by-one update found nothing.
    QSet<qint64> existentes;
    if (!ordemAlteradas.empty()) {
        QJsonArray a;
        for (qint64 n : ordemAlteradas)
            a << jsonPerna(alteradas.value(n), n);
        QSqlQuery q = Consulta::executa(
            db, FragmentoSql(QStringLiteral("UPDATE movviagens_linhas l SET idprocesso = e->>1, data = e->>2, "
                                            "hora = e->>3, itinerarioorigem = e->>4, itinerariodestino = e->>5, "
                                            "hotel = e->>6, hotelentrada = e->>7, hotelsaida = e->>8, "
                                            "listaespera = (e->>9)::smallint, eliminar = 'N' "
                                            "FROM json_array_elements(?::json) AS t(e) "
                                            "WHERE l.numregisto = (e->>0)::bigint "
                                            "AND l.idprocesso = CAST(e->>1 AS citext) RETURNING l.numregisto"),
                             {json(a)}));
        while (Consulta::proxima(q))
            existentes.insert(q.value(0).toLongLong());
    }

    Escritas r;
    QJsonArray novas;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const ViagemLinha &l = linhas.at(i);
        auto &[accao, numero] = accoes[std::size_t(i)];
        if (accao == Accao::Alterada && !existentes.contains(numero))
            accao = Accao::Nova;
        if (accao == Accao::Nova)
            novas << jsonPerna(valoresPerna(processo, l), 0);
        else
            r.mantidas << numero;
        r.log << EntradaLogGeral{accao == Accao::Nova ? Adicionou : Alterou,
                                 DescricaoLinha(processo, l.Data, l.Hora, l.ItinerarioOrigem, l.ItinerarioDestino)};
    }
    insere(db, InserePernas, novas, r.mantidas);
    return r;
}

std::optional<Escritas> escreveCentros(const QSqlDatabase &db, const QString &processo,
                                       const QList<ViagemCCusto> &centros, const QString &ano, const QString &mes)
{
    struct Linha {
        qint64 numRegisto = 0; // 0: new
        QString centro;
        QVariant ano, mes, eliminar;
        std::optional<Moeda> peso, valor;
        bool nula = false; // a NULL centre, which no code finds
        bool alterada = false;
    };
    std::vector<Linha> linhas;
    {
        QSqlQuery q = Consulta::executa(
            db, FragmentoSql(QStringLiteral("SELECT numregisto, centrocusto, ano, mes, peso, valor, eliminar "
                                            "FROM movviagens_ccustos WHERE idprocesso = ? ORDER BY numregisto"),
                             {chave(processo)}));
        while (Consulta::proxima(q)) {
            Linha l;
            l.numRegisto = q.value(0).toLongLong();
            l.centro = q.value(1).toString();
            l.nula = q.isNull(1);
            if (!codigoAscii(l.centro))
                return std::nullopt;
            l.ano = q.value(2);
            l.mes = q.value(3);
            if (!q.isNull(4))
                l.peso = moeda(q.value(4));
            if (!q.isNull(5))
                l.valor = moeda(q.value(5));
            l.eliminar = q.value(6);
            linhas.push_back(std::move(l));
        }
    }
    for (const ViagemCCusto &c : centros)
        if (!codigoAscii(c.CentroCusto))
            return std::nullopt;

    // citext's equality on ASCII: case ignored, trailing blanks not (the code typed is trimmed).
    QHash<QString, std::size_t> primeira;
    for (std::size_t i = linhas.size(); i-- > 0;)
        if (!linhas[i].nula)
            primeira.insert(linhas[i].centro.toLower(), i);

    Escritas r;
    std::vector<std::size_t> novas;
    for (const ViagemCCusto &c : centros) {
        const QString k = aparado(c.CentroCusto).toLower();
        auto f = primeira.constFind(k);
        if (f == primeira.cend()) {
            Linha l;
            l.centro = c.CentroCusto;
            linhas.push_back(std::move(l));
            // Found again by its code as inserted, trailing blanks and all.
            f = primeira.insert(c.CentroCusto.toLower(), linhas.size() - 1);
            novas.push_back(linhas.size() - 1);
            r.log << EntradaLogGeral{Adicionou, DescricaoCCusto(processo, c.CentroCusto)};
        } else {
            r.log << EntradaLogGeral{Alterou, DescricaoCCusto(processo, c.CentroCusto)};
        }
        Linha &l = linhas[*f];
        if (!textoIgual(l.ano, ano) || !textoIgual(l.mes, mes) || l.peso != c.Peso || l.valor != c.Valor
            || !textoIgual(l.eliminar, QStringLiteral("N")))
            l.alterada = true;
        l.ano = txt(ano);
        l.mes = txt(mes);
        l.peso = c.Peso;
        l.valor = c.Valor;
        l.eliminar = QStringLiteral("N");
        if (l.numRegisto > 0)
            r.mantidas << l.numRegisto;
    }

    QJsonArray alteradas, inseridas;
    for (const Linha &l : linhas)
        if (l.numRegisto > 0 && l.alterada)
            alteradas << QJsonArray{QString::number(l.numRegisto), l.ano.toString(), l.mes.toString(),
                                    l.peso->textoPonto(), l.valor->textoPonto()};
    for (std::size_t i : novas) {
        const Linha &l = linhas[i];
        inseridas << jsonCentro(processo, l.centro, l.ano.toString(), l.mes.toString(), *l.peso, *l.valor);
    }
    if (!alteradas.isEmpty())
        Consulta::executa(db, FragmentoSql(QStringLiteral("UPDATE movviagens_ccustos c SET ano = e->>1, mes = e->>2, "
                                                          "peso = (e->>3)::numeric, valor = (e->>4)::numeric, "
                                                          "eliminar = 'N' FROM json_array_elements(?::json) AS t(e) "
                                                          "WHERE c.numregisto = (e->>0)::bigint AND c.idprocesso = ?"),
                                           {json(alteradas), chave(processo)}));
    insere(db, InsereCentros, inseridas, r.mantidas);
    return r;
}

bool escreveSeNova(const ViagemDados &v)
{
    return std::all_of(v.linhas.cbegin(), v.linhas.cend(), [](const ViagemLinha &l) { return l.NumRegisto <= 0; })
           && v.centros.size() <= 1
           && std::all_of(v.centros.cbegin(), v.centros.cend(),
                          [](const ViagemCCusto &c) { return codigoAscii(c.CentroCusto); });
}

QSet<QString> numerosOcupados(const QSqlDatabase &db, const QStringList &processos)
{
    QSet<QString> r;
    if (processos.isEmpty())
        return r;
    QJsonArray a;
    for (const QString &p : processos)
        a << chave(p).toString();
    QSqlQuery q = Consulta::executa(
        db, FragmentoSql(QStringLiteral("SELECT n FROM json_array_elements_text(?::json) AS t(n) WHERE "
                                        "EXISTS (SELECT 1 FROM movviagens v WHERE v.idprocesso = t.n::citext) OR "
                                        "EXISTS (SELECT 1 FROM movviagens_ccustos c WHERE c.idprocesso = t.n::citext)"),
                         {json(a)}));
    while (Consulta::proxima(q))
        r.insert(q.value(0).toString());
    return r;
}

QList<EntradaLogGeral> escreveNovas(const QSqlDatabase &db, const QList<ViagemNova> &viagens)
{
    static const QStringList colunas = QString::fromLatin1(ColunasCabecalho).split(QStringLiteral(", "));
    QList<EntradaLogGeral> log;
    QJsonArray cabecalhos, pernas, centros;
    for (const ViagemNova &n : viagens) {
        const ViagemDados &v = *n.dados;
        if (EDiv::TrimBrancos(n.processo).isEmpty())
            throw RuntimeError(ErroNumero::ArgumentoInvalido, QStringLiteral("Registo sem ID de processo!"));
        const QVariantList valores = valoresCabecalho(v.cabecalho, &n.dataDias);
        QJsonObject c;
        for (qsizetype i = 0; i < colunas.size(); ++i)
            c.insert(colunas.at(i), QJsonValue::fromVariant(valores.at(i)));
        c.insert(QStringLiteral("idprocesso"), txt(n.processo).toString());
        c.insert(QStringLiteral("data"), txt(n.dataDias.data).toString());
        cabecalhos << c;
        log << EntradaLogGeral{Adicionou, DescricaoCabecalho(n.processo, v.cabecalho.PassageiroNome)};
        for (const ViagemLinha &l : v.linhas) {
            pernas << jsonPerna(valoresPerna(n.processo, l), 0);
            log << EntradaLogGeral{Adicionou,
                                   DescricaoLinha(n.processo, l.Data, l.Hora, l.ItinerarioOrigem, l.ItinerarioDestino)};
        }
        for (const ViagemCCusto &cc : v.centros) {
            centros << jsonCentro(n.processo, cc.CentroCusto, n.dataDias.data.left(4), n.dataDias.data.mid(5, 2),
                                  cc.Peso, cc.Valor);
            log << EntradaLogGeral{Adicionou, DescricaoCCusto(n.processo, cc.CentroCusto)};
        }
    }
    if (!cabecalhos.isEmpty())
        Consulta::executa(
            db, FragmentoSql(QStringLiteral("INSERT INTO movviagens (") + QLatin1String(ColunasCabecalho)
                                 + QStringLiteral(", idprocesso, data) SELECT ") + QLatin1String(ColunasCabecalho)
                                 + QStringLiteral(", idprocesso, data FROM json_populate_recordset(NULL::movviagens, "
                                                  "?::json) WITH ORDINALITY AS t ORDER BY t.ordinality"),
                             {json(cabecalhos)}));
    QList<qint64> numeros;
    insere(db, InserePernas, pernas, numeros);
    insere(db, InsereCentros, centros, numeros);
    return log;
}

bool escreveInteira(const ViagemDados &v)
{
    if (!std::all_of(v.linhas.cbegin(), v.linhas.cend(), [](const ViagemLinha &l) { return l.NumRegisto <= 0; }))
        return false;
    // As escreveCentros finds each code among the rows inserted before it.
    QSet<QString> inseridos;
    for (const ViagemCCusto &c : v.centros) {
        if (!codigoAscii(c.CentroCusto) || inseridos.contains(aparado(c.CentroCusto).toLower()))
            return false;
        inseridos.insert(c.CentroCusto.toLower());
    }
    return true;
}

std::optional<NovaEscrita> escreveNova(const QSqlDatabase &db, const QString &processo, const ViagemDados &dados,
                                       const DataDias &dataDias)
{
    static const QStringList colunas = QString::fromLatin1(ColunasCabecalho).split(QStringLiteral(", "));
    if (EDiv::TrimBrancos(processo).isEmpty())
        throw RuntimeError(ErroNumero::ArgumentoInvalido, QStringLiteral("Registo sem ID de processo!"));
    NovaEscrita r;
    const QVariantList valores = valoresCabecalho(dados.cabecalho, &dataDias);
    QJsonObject cabecalho;
    for (qsizetype i = 0; i < colunas.size(); ++i)
        cabecalho.insert(colunas.at(i), QJsonValue::fromVariant(valores.at(i)));
    cabecalho.insert(QStringLiteral("idprocesso"), txt(processo).toString());
    cabecalho.insert(QStringLiteral("data"), txt(dataDias.data).toString());
    r.log << EntradaLogGeral{Adicionou, DescricaoCabecalho(processo, dados.cabecalho.PassageiroNome)};
    QJsonArray pernas, centros;
    for (const ViagemLinha &l : dados.linhas) {
        pernas << jsonPerna(valoresPerna(processo, l), 0);
        r.log << EntradaLogGeral{Adicionou,
                                 DescricaoLinha(processo, l.Data, l.Hora, l.ItinerarioOrigem, l.ItinerarioDestino)};
    }
    const QString ano = dataDias.data.left(4), mes = dataDias.data.mid(5, 2);
    for (const ViagemCCusto &c : dados.centros) {
        // Written under the key right before the turn (their budget moves need no number), and
        // moved to the number in it.
        centros << QJsonArray{txt(c.CentroCusto).toString(), txt(ano).toString(), txt(mes).toString(),
                              c.Peso.textoPonto(), c.Valor.textoPonto()};
        r.log << EntradaLogGeral{Adicionou, DescricaoCCusto(processo, c.CentroCusto)};
    }
    r.centros = json(centros);
    // The legs are written with the number, in the turn, in the order given (so numbered as one
    // by one). Its documents are taken in with the number
    // (MovDocumentos comes after the turn: docs/desenvolvimento.md). The header is written only
    // when no leg or centre row holds the key yet; the legs' table is taken before the turn, as
    // every trip writer takes it.
    r.pernas = json(pernas);
    tomaTabelasViagem(db);
    QSqlQuery q = Consulta::executa(
        db, FragmentoSql(
                QStringLiteral(
                    "WITH livre AS (SELECT NOT EXISTS (SELECT 1 FROM movviagens_linhas WHERE idprocesso = ?) "
                    "AND NOT EXISTS (SELECT 1 FROM movviagens_ccustos WHERE idprocesso = ?) AS sim), "
                    "cabecalho AS (INSERT INTO movviagens (")
                    + QLatin1String(ColunasCabecalho) + QStringLiteral(", idprocesso, data) SELECT ")
                    + QLatin1String(ColunasCabecalho)
                    + QStringLiteral(
                        ", idprocesso, data FROM json_populate_record(NULL::movviagens, ?::json) WHERE (SELECT sim "
                        "FROM livre) RETURNING xmin::text AS versao) "
                        "SELECT versao FROM cabecalho"),
                {chave(processo), chave(processo),
                 QString::fromUtf8(QJsonDocument(cabecalho).toJson(QJsonDocument::Compact))}));
    // A row back: the header was written (its version is read once it has its number).
    if (!Consulta::proxima(q))
        return std::nullopt;
    return r;
}

namespace {

// The rows of `tabela` under `processos` other than `mantidas`, deleted; each with its key as the
// caller gave it (for its log description) and the columns `colunas` after the key.
std::vector<std::pair<qint64, QStringList>> purga(const QSqlDatabase &db, const char *tabela, const char *colunas,
                                                  const QStringList &processos, const QList<qint64> &mantidas)
{
    std::vector<std::pair<qint64, QStringList>> linhas;
    if (processos.isEmpty())
        return linhas;
    QHash<QString, QString> dados;
    QJsonArray chaves;
    for (const QString &p : processos) {
        chaves << chave(p).toString();
        dados.insert(chave(p).toString().toLower(), p);
    }
    QSqlQuery q = Consulta::executa(
        db, FragmentoSql(QStringLiteral("DELETE FROM %1 WHERE idprocesso IN (SELECT CAST(k AS citext) FROM "
                                        "json_array_elements_text(?::json) AS t(k)) "
                                        "AND numregisto <> ALL (?::bigint[]) RETURNING numregisto, idprocesso, %2")
                             .arg(QLatin1String(tabela), QLatin1String(colunas)),
                         {json(chaves), listaNumeros(mantidas)}));
    while (Consulta::proxima(q)) {
        const QString guardado = q.value(1).toString();
        QStringList valores{dados.value(guardado.toLower(), guardado)};
        for (int i = 2; i < q.record().count(); ++i)
            valores << q.value(i).toString();
        linhas.emplace_back(q.value(0).toLongLong(), std::move(valores));
    }
    return linhas;
}

} // namespace

QList<EntradaLogGeral> purgaPernas(const QSqlDatabase &db, const QStringList &processos, const QList<qint64> &mantidas)
{
    std::vector<std::pair<qint64, QString>> linhas;
    for (const auto &[numero, v] : purga(db, "movviagens_linhas", "data, hora, itinerarioorigem, itinerariodestino",
                                         processos, mantidas))
        linhas.emplace_back(numero, DescricaoLinha(v.at(0), v.at(1), v.at(2), v.at(3), v.at(4)));
    return eliminadas(std::move(linhas));
}

QList<EntradaLogGeral> purgaCentros(const QSqlDatabase &db, const QStringList &processos, const QList<qint64> &mantidas)
{
    std::vector<std::pair<qint64, QString>> linhas;
    for (const auto &[numero, v] : purga(db, "movviagens_ccustos", "centrocusto", processos, mantidas))
        linhas.emplace_back(numero, DescricaoCCusto(v.at(0), v.at(1)));
    return eliminadas(std::move(linhas));
}

QList<EntradaLogGeral> purgaPernas(const QSqlDatabase &db, const QString &processo, const QList<qint64> &mantidas)
{
    return purgaPernas(db, QStringList{processo}, mantidas);
}

QList<EntradaLogGeral> purgaCentros(const QSqlDatabase &db, const QString &processo, const QList<qint64> &mantidas)
{
    return purgaCentros(db, QStringList{processo}, mantidas);
}

QString instrucaoLocker(const QSqlDatabase &db, const QString &descricao)
{
    QSqlField campo(QStringLiteral("descricao"), QMetaType(QMetaType::QString));
    campo.setValue(descricao);
    return QStringLiteral("SELECT zelvani_prende_numeracao(%1)").arg(db.driver()->formatValue(campo));
}

void prendeLocker(const QSqlDatabase &db, const QString &descricao)
{
    // Every save waits here for the one before it to commit: one round trip, not prepared, run
    // and released in three.
    const int linhas = Consulta::primeiroValor(db, FragmentoSql(instrucaoLocker(db, descricao))).toInt();
    if (linhas != 1)
        throw RuntimeError(ErroNumero::ErroNoComando,
                           QStringLiteral("A tabela Locker deve ter exactamente um registo (tem %1).").arg(linhas));
}

QString chaveProvisoria(const QSqlDatabase &db)
{
    // Made by the server at random for this transaction: no other session can plant a row under it.
    return Consulta::primeiroValor(db, FragmentoSql(QStringLiteral("SELECT zelvani_chave_provisoria()"))).toString();
}

RuntimeError numeracaoEsgotada(const QSqlDatabase &db, qint64 seguinte)
{
    // The server names the trip that holds the last number, and who stored it.
    QString texto;
    try {
        texto = Consulta::primeiroValor(
                    db, FragmentoSql(QStringLiteral("SELECT zelvani_numeracao_esgotada(CAST(? AS numeric))"),
                                     {QString::number(seguinte)}))
                    .toString();
    } catch (const RuntimeError &) {
    }
    if (texto.isEmpty())
        texto = QStringLiteral("O número de processo seguinte (%1) excede 10 dígitos.").arg(seguinte);
    return RuntimeError(ErroNumero::Overflow, texto);
}

RuntimeError chaveDuplicada(const RuntimeError &e)
{
    // The index is the one name the server's text holds in quotes, whatever its language.
    static const QRegularExpression aspas(QStringLiteral("\"([a-z0-9_]+)\""));
    for (const QRegularExpressionMatch &m : aspas.globalMatch(e.info().detalheServidor))
        for (const TabelaEsquema &t : Esquema::tabelas())
            for (const IndiceEsquema &i : t.indices)
                if (i.nomePg == m.captured(1))
                    return RuntimeError(ErroNumero::ChavesDuplicadas,
                                        QStringLiteral("A gravação foi recusada e nada foi gravado: a tabela %1 já tem um "
                                                       "registo com a mesma chave (%2: %3).")
                                            .arg(t.nome, i.nome, i.colunas.join(QStringLiteral(", "))));
    return RuntimeError(ErroNumero::ChavesDuplicadas,
                        QStringLiteral("A gravação foi recusada e nada foi gravado: uma tabela já tem um registo com a "
                                       "mesma chave."));
}

RuntimeError semMoldura(const RuntimeError &e)
{
    static const QRegularExpression moldura(QStringLiteral("^\\s*[A-Z]+:\\s+([^\\n]*?)\\s*(\\n|$)"));
    const QRegularExpressionMatch m = moldura.match(e.info().description);
    return m.hasMatch() ? RuntimeError(e.number(), m.captured(1)) : e;
}

QString proximoNumero(const QSqlDatabase &db, int quantos)
{
    // The server refuses a number past 10 digits itself (ZV001), naming the trip that fills them.
    QString n;
    try {
        n = Consulta::primeiroValor(
                db, quantos == 1
                        ? FragmentoSql(QStringLiteral("SELECT zelvani_proximo_processo()::text"))
                        : FragmentoSql(QStringLiteral("SELECT zelvani_proximos_processos(?)::text"), {quantos}))
                .toString();
    } catch (const RuntimeError &e) {
        if (e.number() == ErroNumero::Overflow)
            throw semMoldura(e);
        throw;
    }
    // Cutting an eleventh digit would hand out a number already taken.
    if (n.size() > 10)
        throw numeracaoEsgotada(db, n.toLongLong());
    return EDiv::Zerar(n, 10, u'0', true);
}

namespace {

QString valorSql(const QSqlDatabase &db, const QString &texto)
{
    QSqlField campo(QStringLiteral("v"), QMetaType(QMetaType::QString));
    campo.setValue(texto.isNull() ? QStringLiteral("") : texto);
    return db.driver()->formatValue(campo);
}

} // namespace

QString instrucaoNumeracao(const QSqlDatabase &db, const QString &descricao, const QString &opcao,
                           const NovaEscrita &nova)
{
    // As Grava_LogGeral sends them; the server cuts each description once it names the number.
    QJsonArray entradas;
    for (const EntradaLogGeral &e : nova.log)
        entradas.append(QJsonArray{primeirosCaracteres(e.accao, 30), e.descricao});
    const EstadoLogin &login = EstadoLogin::actual();
    return QStringLiteral("SELECT numero, registado::text, versao FROM zelvani_numera_viagem(%1, %2, %3, %4, %5::json, "
                          "%6::json, %7::json)")
        .arg(valorSql(db, descricao), valorSql(db, login.UtilizadorActual), valorSql(db, login.NomeMaquina),
             valorSql(db, primeirosCaracteres(opcao, 100)), valorSql(db, json(entradas)), valorSql(db, nova.centros),
             valorSql(db, nova.pernas));
}

Numeracao numeracao(const QStringList &linha)
{
    if (linha.size() != 3 || linha.constFirst().isEmpty())
        throw RuntimeError(ErroNumero::ErroNoComando, QStringLiteral("A viagem não recebeu número de processo."));
    return {linha.at(0), linha.at(1) == u"true", linha.at(2)};
}

void largaFila(const QSqlDatabase &db)
{
    // Done once the server has read pg_locks and let go what it showed; a late cancel (the lock
    // watcher's, a colleague's) ending a try leaves the queue held, so it is tried again.
    for (int tentativa = 0; tentativa < 5; ++tentativa) {
        try {
            Consulta::executa(db, FragmentoSql("SELECT zelvani_larga_fila()"));
            return;
        } catch (const RuntimeError &) {
            // A connection gone has let go of everything with its session.
            if (pg_conn *c = ligacaoPq(db); !c || PQstatus(c) != CONNECTION_OK || transaccaoAberta(db))
                return;
        }
    }
}

Numeracao numera(const QSqlDatabase &db, const QString &descricao, const QString &opcao, const NovaEscrita &nova)
{
    QStringList linha;
    if (const std::optional<QSqlRecord> r =
            Consulta::primeiraLinha(db, FragmentoSql(instrucaoNumeracao(db, descricao, opcao, nova))))
        for (int i = 0; i < r->count(); ++i)
            linha << r->value(i).toString();
    return numeracao(linha);
}

void tomaTabelasViagem(const QSqlDatabase &db)
{
    Consulta::executa(db, FragmentoSql("LOCK TABLE movviagens, movviagens_linhas IN ROW EXCLUSIVE MODE"));
}

void tomaNumeracao(const QSqlDatabase &db)
{
    Bloqueios::tomaDoPrograma(db, Esquema::BloqueioNumeracao);
}

void bloqueiaCentros(const QSqlDatabase &db)
{
    Bloqueios::tomaDoPrograma(db, Esquema::BloqueioCentrosViagens);
}

} // namespace Viagens::escrita
