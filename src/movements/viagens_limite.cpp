/*
 * Counts a passenger's controlled trips in the yearly period around one trip and shows a message
 * when the count is close to the limit or past it. VerificaMaxViagens reads the trip, the flag of
 * its motive and the passenger's limit, in that order, and returns silently as soon as one of them
 * rules the control out. PeriodoMaxViagens and VeredictoMaxViagens are plain calculations called
 * between the reads. Dates travel as texts, compared as such here and in the SQL.
 */
#include "movements/viagens_limite.h"

#include "services/ligacao.h"
#include "services/mervo.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/prompter.h"

#include <QDate>
#include <QVariant>

namespace Viagens {

namespace {

// Year first and zero-padded, so the order of the texts is the order of the dates.
const QString Formato = QStringLiteral("yyyy-MM-dd");

// The control date's day and month in `ano`; 29 February is the 28th in a common year.
QDate aniversario(int ano, int mes, int dia)
{
    if (mes == 2 && dia == 29 && !QDate::isLeapYear(ano))
        dia = 28;
    return QDate(ano, mes, dia);
}

// A code compared with "=": trailing blanks would not match.
QString semBrancosDireita(const QString &s)
{
    // A null text becomes an empty one, since a null QString is bound as NULL and "= NULL" matches
    // no row.
    return EDiv::RTrimBrancos(s.isNull() ? QStringLiteral("") : s);
}

} // namespace

std::optional<PeriodoControlo> PeriodoMaxViagens(const QString &dataViagem, const QString &dataControlo)
{
    // Also stops an empty trip date, which sorts before any control date. A trip on the control
    // date itself has no period.
    if (dataViagem <= dataControlo)
        return std::nullopt;
    const QDate viagem = QDate::fromString(dataViagem, Formato);
    const QDate controlo = QDate::fromString(dataControlo, Formato);
    if (!viagem.isValid() || !controlo.isValid())
        return std::nullopt;
    // Trip 2024-03-10 with control date 2020-05-15: the anniversary 2024-05-15 is after the trip,
    // so the period starts on 2023-05-15 and ends on 2024-05-14.
    QDate inicio = aniversario(viagem.year(), controlo.month(), controlo.day());
    if (viagem < inicio)
        inicio = aniversario(viagem.year() - 1, controlo.month(), controlo.day());
    // Taken from the control date's own day, not from `inicio`, which may have been moved to the
    // 28th. Control date 2020-02-29 and start 2023-02-28 give an end of 2024-02-28; a year counted
    // from `inicio` would end on the 27th and leave the 28th in no period.
    const QDate fim = aniversario(inicio.year() + 1, controlo.month(), controlo.day()).addDays(-1);
    return PeriodoControlo{inicio.toString(Formato), fim.toString(Formato)};
}

QString VeredictoMaxViagens(int utilizadas, int limite)
{
    // Comes first so that a limit of 1 with no trips made does not give the "one trip left"
    // message.
    if (utilizadas <= 0)
        return {};
    // With a limit of 5, 3 trips give no message, 4 give this one, 5 the next and 6 the last.
    if (utilizadas == limite - 1)
        return QStringLiteral("O passageiro apenas tem uma Viagem disponível!");
    if (utilizadas == limite)
        return QStringLiteral("O passageiro já atingiu o limite de viagens!");
    if (utilizadas > limite)
        return QStringLiteral("O passageiro já ultrapassou o limite de viagens.");
    return {};
}

void VerificaMaxViagens(const QSqlDatabase &db, const QString &processo, const QString &passageiro)
{
    const auto viagem = Consulta::primeiraLinha(
        db, FragmentoSql(QStringLiteral("SELECT data, motivoviagem FROM movviagens WHERE idprocesso = ?"),
                         {semBrancosDireita(processo)}));
    // When the trip is not found both texts stay null, and PeriodoMaxViagens gives no period for a
    // null date.
    const QString data = viagem ? viagem->value(0).toString() : QString();
    const QString motivo = viagem ? viagem->value(1).toString() : QString();

    Ligacao conn(db);
    bool ok = false;
    const double controla = Mervo::SelectRetornaValor(QStringLiteral("TabMotivosViagem"),
                                                       QStringLiteral("ControlaMaxViagens"),
                                                       QStringLiteral("MotivoViagem"), motivo, FragmentoSql(), conn)
                                .trimmed()
                                .toDouble(&ok);
    // The flag arrives as text: an empty or non-numeric one fails the conversion and counts as not
    // controlled.
    if (!ok || controla == 0)
        return;

    const QString codigo = semBrancosDireita(passageiro);
    // The conditions drop records without a positive limit or a control date, so finding no row
    // means there is nothing to control. Should several match, the lowest numregisto decides.
    const auto pass = Consulta::primeiraLinha(
        db, FragmentoSql(QStringLiteral("SELECT maxviagens, maxviagensdatacontrolo FROM tabpassageiros "
                                        "WHERE passageiro = ? AND maxviagens > 0 AND maxviagensdatacontrolo <> '' "
                                        "ORDER BY numregisto LIMIT 1"),
                         {codigo}));
    if (!pass)
        return;
    const int limite = pass->value(0).toInt();
    const auto periodo = PeriodoMaxViagens(data, pass->value(1).toString());
    if (!periodo)
        return;

    // Both ends are included, as in PeriodoControlo. The trip being checked is in the same table
    // and counts too when it meets these conditions.
    const int utilizadas =
        Consulta::primeiroValor(db, FragmentoSql(QStringLiteral("SELECT count(*) FROM movviagens v JOIN tabmotivosviagem m "
                                                                "ON m.motivoviagem = v.motivoviagem WHERE v.passageiro = ? "
                                                                "AND v.data >= ? AND v.data <= ? "
                                                                "AND m.controlamaxviagens = 1"),
                                                 {codigo, periodo->inicio, periodo->fim}))
            .toInt();
    const QString veredicto = VeredictoMaxViagens(utilizadas, limite);
    if (veredicto.isEmpty())
        return;

    EDiv &ediv = EDiv::partilhado();
    const QString crlf = QStringLiteral("\r\n");
    const QString texto = veredicto + crlf + crlf + QStringLiteral("Data de Controlo: ") + ediv.GData(periodo->inicio)
                          + QStringLiteral(" / ") + ediv.GData(periodo->fim) + crlf + QStringLiteral("Limite Máximo: ")
                          + QString::number(limite) + crlf + QStringLiteral("Utilizadas: ") + QString::number(utilizadas);
    Prompter::actual().alertInfo(QStringLiteral("CONTROLO DE VIAGENS DO PASSAGEIRO"), texto, 0, QStringLiteral("&Ok"));
}

} // namespace Viagens
