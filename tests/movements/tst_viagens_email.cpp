// The trip e-mails as composed from a trip snapshot and a master-row double: every recipient,
// copy, subject and body line as the address text decodes to, the refusals, and the encoding
// that keeps any character of a value inside its field.
#include "movements/viagens_email.h"
#include "support/main_teste.h"

#include "support/regionais_guard.h"

#include <QMap>
#include <QtTest>

using namespace Viagens;

namespace {

// Stands in for the master tables, answering each lookup from maps that a test row can edit before
// composing. An unknown code gives an empty address or no row. Passenger addresses and passenger
// rows sit in separate maps, so a test can remove one and keep the other.
class LeitorDuplo final : public LeitorMestresEmail {
public:
    // The keys are the codes that viagem() puts in the trip, so the unedited trip finds an agency,
    // an insurer and a passenger address.
    QMap<QString, QString> agencias{{"AG1", "reservas@agencia.pt"}}, seguradoras{{"SG1", "apolices@segura.pt"}},
        emailsPassageiros{{"P1", "rui@empresa.pt"}};
    QMap<QString, PassageiroEmail> passageiros{
        {"P1", {"Rui Sá", "F123", "12345678", "", "Sé", "Porto", "", "rui@empresa.pt", "1980-05-17"}}};
    QStringList motivosFormacao;
    // code -> (HotelGrupo, row); codes absent stand for a Null HotelGrupo.
    QMap<QString, std::pair<int, HotelEmail>> hoteis{
        {"H1", {0, {"Hotel Sol", "sol@hotel.pt", "copia@sol.pt"}}},
        {"G1", {1, {"Mar Azul", "mar@grupo.pt", "central@grupo.pt"}}},
        {"G2", {1, {"Serra Alta", "serra@grupo.pt", " "}}},
        {"GB", {1, {"Sem Email", "  ", "nunca@grupo.pt"}}},
    };

    QString emailAgencia(const QString &c) override { return agencias.value(c); }
    QString emailPassageiro(const QString &c) override { return emailsPassageiros.value(c); }
    QString emailSeguradora(const QString &c) override { return seguradoras.value(c); }
    std::optional<PassageiroEmail> passageiro(const QString &c) override
    {
        if (!passageiros.contains(c))
            return std::nullopt;
        return passageiros.value(c);
    }
    bool formacao(const QString &m) override { return motivosFormacao.contains(m); }
    // A hotel is returned only when the group asked for matches its own: H1 is found with grupo 0
    // and gives nothing with grupo 1. N1, used by the last leg of the trip, is in no group.
    std::optional<HotelEmail> hotel(const QString &c, int grupo) override
    {
        const auto i = hoteis.constFind(c);
        if (i == hoteis.cend() || i->first != grupo)
            return std::nullopt;
        return i->second;
    }
};

// Builds the base trip that every row of compoe_data starts from. It has lodging and insurance
// ticked but no vehicle flag, although the vehicle label is already filled, so the label alone
// must not bring the vehicle line into a message.
InstantaneoEmail viagem()
{
    InstantaneoEmail v;
    v.passageiro = "P1";
    v.agencia = "AG1";
    v.motivoViagem = "REU";
    v.seguradora = "SG1";
    v.lblPassageiro = "Rui Sá";
    v.lblMotivoViagem = "Reunião";
    v.lblViatura = "Renault Clio";
    v.comHotel = v.comSeguro = true;
    // Each leg carries a case of its own: the first is on the waiting list, the second has no date
    // or time, the fifth stays at a hotel with a blank address and the sixth at a hotel with no
    // row. H1 appears on two legs to show that its bookings are not merged.
    v.pernas = {
        {"30-03-2024", "08:15", "Porto", "Lisboa", "Sim", "H1", "Sol", "30-03-2024", "31-03-2024"},
        {"", "", "Lisboa", "Faro", "Não", "G1", "Mar", "31-03-2024", "01-04-2024"},
        {"01-04-2024", "10:00", "Faro", "Lisboa", "Não", "G2", "Serra", "01-04-2024", "02-04-2024"},
        {"02-04-2024", "18:00", "Lisboa", "Porto", "Não", "H1", "Sol", "02-04-2024", "03-04-2024"},
        {"03-04-2024", "20:00", "Porto", "Braga", "Não", "GB", "Nada", "03-04-2024", "04-04-2024"},
        {"04-04-2024", "09:00", "Braga", "Porto", "Não", "N1", "Nulo", "04-04-2024", "05-04-2024"},
    };
    // Amounts are texts with a decimal comma, the total last: 500,00 + 30,50 + 10,00 = 540,50. The
    // zeros and the empty text are there to be left out of the costs message.
    v.custos = {"500,00", "0,00", "", "30,50", "0,00", "10,00", "0,00", "540,50"};
    return v;
}

const QStringList Assinatura{"Ana Reis", "Gabinete de Viagens"};

// The address text decoded: "para: ", "cc: ", "assunto: " and the body lines of each message.
QStringList decodifica(const QString &endereco)
{
    // Only unreserved characters, escapes and the delimiters may stand in the text.
    static const QRegularExpression permitido(QStringLiteral("^[A-Za-z0-9\\-._~%:?&=@,;]*$"));
    // A failed check returns a one-line list with the reason, which then shows up as the
    // difference in the caller's comparison instead of needing an assertion here.
    if (!permitido.match(endereco).hasMatch())
        return {"raw character in: " + endereco};
    const auto dec = [](const QString &s) { return QUrl::fromPercentEncoding(s.toLatin1()); };
    if (!endereco.startsWith("mailto:"))
        return {"no mailto"};
    // The recipient lies between the 7 characters of "mailto:" and the first question mark.
    // Without a question mark the whole text is taken as one field, and the check on field names
    // below turns it down.
    const qsizetype q = endereco.indexOf(u'?');
    QStringList r{"para: " + dec(endereco.mid(7, q - 7))};
    QString cc, assunto, corpo;
    QStringList campos;
    // Splitting comes before decoding, so an escaped ampersand stays inside its value. Decoding
    // first would cut a name such as "Rui & Sá" into two fields.
    for (const QString &parte : endereco.mid(q + 1).split(u'&')) {
        const QString chave = parte.section(u'=', 0, 0);
        campos << chave;
        // Takes everything after the first equals sign.
        const QString valor = dec(parte.section(u'=', 1));
        (chave == u"cc" ? cc : chave == u"subject" ? assunto : corpo) = valor;
    }
    // Pins the names, their order and their number: cc may be missing, but a repeated or unknown
    // field fails. This also covers the assignment above, which puts any value that is neither cc
    // nor subject into the body.
    if (campos != QStringList{"cc", "subject", "body"} && campos != QStringList{"subject", "body"})
        return {"fields: " + campos.join(u',')};
    if (!corpo.endsWith("\r\n"))
        return {"body without a final line end"};
    // Dropping the final CRLF first keeps split from adding an empty last line, so "A", CRLF,
    // CRLF, "B", CRLF gives A, an empty line and B.
    r << "cc: " + cc << "assunto: " + assunto << corpo.chopped(2).split("\r\n");
    return r;
}

} // namespace

// Checks the composing of messages and the encoding of addresses as two table-driven tests. compoe
// edits a base trip by named variants, composes it and decodes the resulting addresses, so its
// expected values stay readable text. codificacao compares the encoded text itself, which the
// decoded comparison could not pin down.
class TstViagensEmail : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a slot with its table by the _data suffix, so the names must change together.
    void compoe_data();
    void compoe();
    void codificacao_data();
    void codificacao();
};

void TstViagensEmail::compoe_data()
{
    QTest::addColumn<int>("qual");
    // Names of edits that compoe applies to the base trip and the reader, in the order listed.
    QTest::addColumn<QStringList>("variantes");
    QTest::addColumn<QString>("recusa");
    QTest::addColumn<int>("foco");
    // All messages of a row run on in one flat list, each starting at its "para: " line, so the
    // comparison covers their number and order as well as their text.
    QTest::addColumn<QStringList>("mensagens");

    const int agencia = int(EmailViagem::Agencia), hotel = int(EmailViagem::Hotel),
              passag = int(EmailViagem::Passageiro), custos = int(EmailViagem::PassageiroCustos),
              segur = int(EmailViagem::Seguradora);
    const int semFoco = int(ComposicaoEmail::Foco::Nenhum);
    const QStringList nada;

    // The second leg has no date and is left out, so five of the six legs are listed. The
    // passenger's contact is empty and gets no line.
    QTest::newRow("agency") << agencia << nada << "" << semFoco
                            << QStringList{"para: reservas@agencia.pt", "cc: ", "assunto: Viagem (Rui Sá)",
                                           "Solicito horários de voos para o passageiro abaixo mencionado, nos seguintes dias e percursos:",
                                           "Data: 30-03-2024", "Percurso: Porto / Lisboa", "",
                                           "Data: 01-04-2024", "Percurso: Faro / Lisboa", "",
                                           "Data: 02-04-2024", "Percurso: Lisboa / Porto", "",
                                           "Data: 03-04-2024", "Percurso: Porto / Braga", "",
                                           "Data: 04-04-2024", "Percurso: Braga / Porto", "",
                                           "Passageiro: Rui Sá", "Nº passageiro frequente: F123", "CC: 12345678",
                                           "Freguesia: Sé", "Concelho: Porto", "", "Aguardo informação,", "",
                                           "Ana Reis", "Gabinete de Viagens"};
    // The edited name is only in the passenger row, while the trip's label still says Rui Sá, so
    // this row also shows that the agency message takes the name from the row. With all dates
    // blank no leg is listed.
    QTest::newRow("agency: no dates, optional columns blank, no signature, '&' in the name")
        << agencia << QStringList{"semDatas", "opcionaisBrancos", "semAssinatura", "nomeComE"} << "" << semFoco
        << QStringList{"para: reservas@agencia.pt", "cc: ", "assunto: Viagem (Rui & Sá #1?)",
                       "Solicito horários de voos para o passageiro abaixo mencionado, nos seguintes dias e percursos:",
                       "Passageiro: Rui & Sá #1?", "", "Aguardo informação,", ""};
    QTest::newRow("agency code blank") << agencia << QStringList{"agenciaBranca"} << "Sem Agência definida!" << semFoco
                                       << nada;
    // The address is two spaces here: blank text counts as no address, just like an empty one.
    QTest::newRow("agency without address") << agencia << QStringList{"agenciaSemEmail"}
                                            << "Agência sem email definido!" << semFoco << nada;
    QTest::newRow("agency, no passenger row") << agencia << QStringList{"semPassageiro"} << "Passageiro não definido!"
                                              << semFoco << nada;

    // Closing lines common to the hotel messages; the training note and the signature are added
    // after them where they apply.
    const QStringList fimHotel{"", "Agradeço a atenção e aguardo confirmação pela mesma via.", ""};
    const QString nota = "NOTA: Agradeço que tenham em atenção a seguinte reserva como sendo “Formação”, quanto à "
                         "tarifa para alojamento e refeições.";
    const QString pedido = "Solicito reserva de um single em nome de Rui Sá, no:";
    // G1 and G2 share one message, sent to the address of G2, the later leg, with the copy address
    // of G1 because that of G2 is blank. GB has a blank address, so neither its stay nor its copy
    // address may appear. H1 gets one message for each of its two legs, without its copy address
    // even on a training trip.
    QTest::newRow("hotels of a training trip: group mail with copy, then one per single leg")
        << hotel << QStringList{"formacao"} << "" << semFoco
        << (QStringList{"para: serra@grupo.pt", "cc: central@grupo.pt", "assunto: Pedido de Reserva (Rui Sá) - TARIFA FORMAÇÃO",
                        pedido, "", "Mar Azul, com entrada a 31-03-2024 e saída a 01-04-2024.",
                        "Serra Alta, com entrada a 01-04-2024 e saída a 02-04-2024."}
            + fimHotel + QStringList{nota, ""} + Assinatura
            + QStringList{"para: sol@hotel.pt", "cc: ", "assunto: Pedido de Reserva (Rui Sá) - TARIFA FORMAÇÃO", pedido, "",
                          "Hotel Sol, com entrada a 30-03-2024 e saída a 31-03-2024."}
            + fimHotel + QStringList{nota, ""} + Assinatura
            + QStringList{"para: sol@hotel.pt", "cc: ", "assunto: Pedido de Reserva (Rui Sá) - TARIFA FORMAÇÃO", pedido, "",
                          "Hotel Sol, com entrada a 02-04-2024 e saída a 03-04-2024."}
            + fimHotel + QStringList{nota, ""} + Assinatura);
    QTest::newRow("hotels of another trip: no copy, no note; single hotels only")
        << hotel << QStringList{"soSingles"} << "" << semFoco
        << (QStringList{"para: sol@hotel.pt", "cc: ", "assunto: Pedido de Reserva (Rui Sá)", pedido, "",
                        "Hotel Sol, com entrada a 30-03-2024 e saída a 31-03-2024."}
            + fimHotel + Assinatura
            + QStringList{"para: sol@hotel.pt", "cc: ", "assunto: Pedido de Reserva (Rui Sá)", pedido, "",
                          "Hotel Sol, com entrada a 02-04-2024 e saída a 03-04-2024."}
            + fimHotel + Assinatura);
    // G1 still has a copy address, but the cc stays empty because the trip's reason is not marked
    // as training.
    QTest::newRow("hotels: no group copy outside training")
        << hotel << QStringList{"soGrupo"} << "" << semFoco
        << (QStringList{"para: serra@grupo.pt", "cc: ", "assunto: Pedido de Reserva (Rui Sá)", pedido, "",
                        "Mar Azul, com entrada a 31-03-2024 e saída a 01-04-2024.",
                        "Serra Alta, com entrada a 01-04-2024 e saída a 02-04-2024."}
            + fimHotel + Assinatura);
    // Only GB is left, and its address is blank. The result is no message and also no refusal.
    QTest::newRow("hotels: none qualifies") << hotel << QStringList{"semHoteisValidos"} << "" << semFoco << nada;
    // Besides the text, this refusal names the field to focus; a refusal over a blank code or a
    // missing address leaves the focus at Nenhum.
    QTest::newRow("hotels: lodging not ticked") << hotel << QStringList{"semAlojamento"}
                                                << "Viagem sem Alojamento definido!"
                                                << int(ComposicaoEmail::Foco::ComHotel) << nada;

    // Shared ending of both passenger messages, up to the signature.
    const QStringList notas{"", "NOTAS:", "",
                            "   - RELEMBRO, QUE NAS FATURAS DE DESPESAS COM VALORES SUPERIORES A 100 EUROS, AS MESMAS "
                            "DEVERÃO CONTER O NOME DA EMPRESA E NIF, NAS INFERIORES A 100 EUROS APENAS CONTRIBUINTE.",
                            "   - RELEMBRO, QUE COM AS NOVAS NORMAS DE DESLOCAÇÕES, DEVERÁ GUARDAR APENAS OS TALÕES DE "
                            "EMBARQUE DAS VIAGENS A LISBOA E PORTO.",
                            "", "", "Cumprimentos,", ""};
    // The undated second leg is missing from the flights, yet its stay at Mar is listed: stays do
    // not depend on the flight date. Hotel names come from the leg, hence Sol and not the reader's
    // Hotel Sol, so the hotels without an address or a row are listed too.
    QTest::newRow("passenger with stays and vehicle")
        << passag << QStringList{"comViatura"} << "" << semFoco
        << (QStringList{"para: rui@empresa.pt", "cc: ", "assunto: Reunião (Rui Sá)",
                        "Informo que Rui Sá, passageiro Frequente nº. F123, tem reserva nos seguintes voos:", "",
                        "Porto/Lisboa, dia 30-03-2024, pelas 08:15  (Em Lista de Espera)",
                        "Faro/Lisboa, dia 01-04-2024, pelas 10:00", "Lisboa/Porto, dia 02-04-2024, pelas 18:00",
                        "Porto/Braga, dia 03-04-2024, pelas 20:00", "Braga/Porto, dia 04-04-2024, pelas 09:00", "",
                        "E com estada em: ", "Sol, com entrada a 30-03-2024 e saída a 31-03-2024",
                        "Mar, com entrada a 31-03-2024 e saída a 01-04-2024",
                        "Serra, com entrada a 01-04-2024 e saída a 02-04-2024",
                        "Sol, com entrada a 02-04-2024 e saída a 03-04-2024",
                        "Nada, com entrada a 03-04-2024 e saída a 04-04-2024",
                        "Nulo, com entrada a 04-04-2024 e saída a 05-04-2024", "", "Viatura: Renault Clio", "",
                        "Informo que dentro em breve envio o respetivo bilhete e confirmação de hotel."}
            + notas + Assinatura);
    // The reason's label is still filled, but its code is blank, so the subject falls back to
    // Viagem. Without lodging the stays disappear and the closing sentence promises only the
    // ticket.
    QTest::newRow("passenger: no reason, no lodging, no frequent-flyer number, no dates")
        << passag << QStringList{"semMotivo", "semAlojamento", "opcionaisBrancos", "semDatas"} << "" << semFoco
        << (QStringList{"para: rui@empresa.pt", "cc: ", "assunto: Viagem (Rui Sá)",
                        "Informo que Rui Sá, tem reserva nos seguintes voos:", "", "",
                        "Informo que dentro em breve envio o respetivo bilhete."}
            + notas + Assinatura);
    QTest::newRow("passenger without address") << passag << QStringList{"passageiroSemEmail"}
                                               << "Passageiro sem email definido!" << semFoco << nada;
    // Unlike the agency message, which refuses with a text when the passenger row is missing, this
    // one gives neither a refusal nor a message.
    QTest::newRow("passenger row missing: nothing said") << passag << QStringList{"semPassageiro"} << "" << semFoco
                                                         << nada;

    const QStringList fimCustos{"", "", "Cumprimentos,", ""};
    // The period runs from the date of the first leg to the date of the last. Of the eight amounts
    // only the non-zero ones get a line.
    QTest::newRow("costs") << custos << nada << "" << semFoco
                           << (QStringList{"para: rui@empresa.pt", "cc: ", "assunto: Custos da Viagem (Rui Sá)",
                                           "Informo que a viagem do passageiro Rui Sá, com início a 30-03-2024 e termo a "
                                           "04-04-2024, referente a Reunião, teve um custo de:",
                                           "", "Avião: 500,00", "Alimentação: 30,50", "Seguro: 10,00", "",
                                           "TOTAL: 540,50"}
                               + fimCustos + Assinatura);
    // Start and end follow the position of the legs, not their dates, so reversed legs give a
    // period that starts on 04-04-2024 and ends on 30-03-2024. A total of zero is left out like
    // any other amount.
    QTest::newRow("costs all at zero, legs out of date order")
        << custos << QStringList{"custosZero", "pernasInvertidas"} << "" << semFoco
        << (QStringList{"para: rui@empresa.pt", "cc: ", "assunto: Custos da Viagem (Rui Sá)",
                        "Informo que a viagem do passageiro Rui Sá, com início a 04-04-2024 e termo a 30-03-2024, "
                        "referente a Reunião, teve um custo de:",
                        "", ""}
            + fimCustos + Assinatura);
    // With no legs both dates are empty texts and the sentence around them stays as it is, which
    // explains the double space and the space before the comma.
    QTest::newRow("costs without legs") << custos << QStringList{"semPernas", "custosZero"} << "" << semFoco
                                        << (QStringList{"para: rui@empresa.pt", "cc: ", "assunto: Custos da Viagem (Rui Sá)",
                                                        "Informo que a viagem do passageiro Rui Sá, com início a  e termo "
                                                        "a , referente a Reunião, teve um custo de:",
                                                        "", ""}
                                            + fimCustos + Assinatura);
    QTest::newRow("costs: passenger without address") << custos << QStringList{"passageiroSemEmail"}
                                                      << "Passageiro sem email definido!" << semFoco << nada;

    // The birth date is stored as 1980-05-17 and written as 17-05-1980. The first leg is on the
    // waiting list, but the insurer is not told so, as the passenger is.
    QTest::newRow("insurer") << segur << nada << "" << semFoco
                             << (QStringList{"para: apolices@segura.pt", "cc: ", "assunto: Seguro de Viagem (Rui Sá)",
                                             "De acordo com o ponto 8 da Instrução de Serviço 02/2009, informo o seguinte itinerário :",
                                             "", "Rui Sá", "", "Data Nascimento: 17-05-1980", "", "Cartão de Cidadão: 12345678",
                                             "", "Percurso:", "", "Porto/Lisboa, dia 30-03-2024, pelas 08:15",
                                             "Faro/Lisboa, dia 01-04-2024, pelas 10:00", "Lisboa/Porto, dia 02-04-2024, pelas 18:00",
                                             "Porto/Braga, dia 03-04-2024, pelas 20:00", "Braga/Porto, dia 04-04-2024, pelas 09:00",
                                             "", "Sem outro assunto de momento,", "", ""}
                                 + Assinatura);
    // Missing personal data leaves the headings in place with nothing after them, where the agency
    // message drops such lines altogether.
    QTest::newRow("insurer: no birth date, no legs")
        << segur << QStringList{"semPernas", "opcionaisBrancos"} << "" << semFoco
        << (QStringList{"para: apolices@segura.pt", "cc: ", "assunto: Seguro de Viagem (Rui Sá)",
                        "De acordo com o ponto 8 da Instrução de Serviço 02/2009, informo o seguinte itinerário :", "",
                        "Rui Sá", "", "Data Nascimento: ", "", "Cartão de Cidadão: ", "", "Percurso:", "", "",
                        "Sem outro assunto de momento,", "", ""}
            + Assinatura);
    // The insurer code is blank as well, so this row fixes the order of the checks: the unticked
    // insurance is reported first, with its own text and focus.
    QTest::newRow("insurance not ticked") << segur << QStringList{"semSeguro", "seguradoraBranca"}
                                          << "Viagem sem Seguradora definida!"
                                          << int(ComposicaoEmail::Foco::ComSeguro) << nada;
    QTest::newRow("insurer code blank") << segur << QStringList{"seguradoraBranca"} << "Sem Seguradora definida!"
                                        << semFoco << nada;
    QTest::newRow("insurer without address") << segur << QStringList{"seguradoraSemEmail"}
                                             << "Seguradora sem email definido!" << semFoco << nada;
    // As in the passenger message, a missing row ends in silence, even though the insurer has an
    // address.
    QTest::newRow("insurer, passenger row missing") << segur << QStringList{"semPassageiro"} << "" << semFoco << nada;
}

void TstViagensEmail::compoe()
{
    QFETCH(int, qual);
    QFETCH(QStringList, variantes);
    QFETCH(QString, recusa);
    QFETCH(int, foco);
    QFETCH(QStringList, mensagens);
    // Set before anything is composed, since the expected texts hold dates in day-month-year
    // order.
    const RegionaisGuard regionais(RegionaisGuard::diaMesAno());

    // Trip, reader and signature are built anew for each row, so the edits of one row cannot leak
    // into the next.
    InstantaneoEmail v = viagem();
    LeitorDuplo leitor;
    QStringList assinatura = Assinatura;
    // This refers to the entry inside the reader's map, so edits through it reach the composer. A
    // variant that uses it must come before semPassageiro in a row's list, because that one
    // empties the map.
    PassageiroEmail &p = leitor.passageiros["P1"];
    for (const QString &x : variantes) {
        if (x == u"semDatas")
            for (PernaEmail &l : v.pernas)
                l.Data = "  ";
        else if (x == u"opcionaisBrancos")
            {
            // These fields become a space and the next two a null string, so one variant covers
            // both kinds of blank.
            p.NumPassageiro = p.Freguesia = p.Concelho = p.Contacto = QString(" ");
            p.BI = p.DataNascimento = QString();
        }
        else if (x == u"semAssinatura")
            assinatura.clear();
        else if (x == u"nomeComE")
            p.Designacao = "Rui & Sá #1?";
        else if (x == u"agenciaBranca")
            v.agencia = " ";
        else if (x == u"agenciaSemEmail")
            leitor.agencias["AG1"] = "  ";
        else if (x == u"semPassageiro")
            leitor.passageiros.clear();
        else if (x == u"formacao")
            leitor.motivosFormacao << "REU";
        else if (x == u"soSingles")
            leitor.hoteis.removeIf([](auto i) { return i.value().first == 1; });
        else if (x == u"soGrupo")
            leitor.hoteis.remove("H1");
        else if (x == u"semHoteisValidos")
            leitor.hoteis = {{"GB", leitor.hoteis["GB"]}};
        else if (x == u"semAlojamento")
            v.comHotel = false;
        else if (x == u"comViatura") {
            // The flag is what brings in the vehicle line; its text is the label that viagem()
            // already filled.
            v.comViatura = true;
            v.viatura = "V1";
        } else if (x == u"semMotivo")
            v.motivoViagem = " ";
        else if (x == u"passageiroSemEmail")
            leitor.emailsPassageiros.clear();
        else if (x == u"custosZero")
            v.custos = {"0,00", "0,00", "", "0,00", "0,00", "0,00", "0,00", "0,00"};
        else if (x == u"pernasInvertidas")
            std::reverse(v.pernas.begin(), v.pernas.end());
        else if (x == u"semPernas")
            v.pernas.clear();
        else if (x == u"semSeguro")
            v.comSeguro = false;
        else if (x == u"seguradoraBranca")
            v.seguradora = "";
        else if (x == u"seguradoraSemEmail")
            leitor.seguradoras["SG1"] = "";
        else
            QFAIL(qPrintable("unknown variant " + x));
    }

    const ComposicaoEmail c = CompoeEmail(EmailViagem(qual), v, leitor, assinatura);
    // Compared before the messages, so a row that is wrongly refused fails with the refusal text
    // instead of a list of missing lines.
    QCOMPARE(c.recusa, recusa);
    QCOMPARE(int(c.foco), foco);
    // Each message goes through the real encoder and back, so an escaping mistake also shows up as
    // a difference in the text.
    QStringList obtidas;
    for (const MensagemEmail &m : c.mensagens)
        obtidas << decodifica(EnderecoEmail(m));
    QCOMPARE(obtidas, mensagens);
}

void TstViagensEmail::codificacao_data()
{
    QTest::addColumn<QString>("para");
    QTest::addColumn<QString>("cc");
    QTest::addColumn<QString>("assunto");
    QTest::addColumn<QStringList>("corpo");
    QTest::addColumn<QString>("endereco");

    // An empty cc drops the whole field. Each body line ends in %0D%0A, the last one too, so the
    // empty line in the middle shows as two in a row. Parentheses are escaped, while dot, hyphen,
    // underscore and tilde are not.
    QTest::newRow("plain") << "a.b-c_d~e@x.pt" << "" << "Viagem (Ana)" << QStringList{"Linha 1", "", "Fim"}
                           << "mailto:a.b-c_d~e@x.pt?subject=Viagem%20%28Ana%29&body=Linha%201%0D%0A%0D%0AFim%0D%0A";
    // In the address fields the at sign, comma and semicolon stay as they are, so several copies
    // can be listed, but an ampersand or equals sign is escaped and cannot open a new field. A
    // percent sign in a value becomes %25, so 50% is not read as the start of an escape.
    QTest::newRow("delimiters inside values") << "a&cc=b@x.pt" << "c@x.pt,d@x.pt;e@x.pt" << "A&B=C?#%"
                                              << QStringList{"x&body=y", "50%"}
                                              << "mailto:a%26cc%3Db@x.pt?cc=c@x.pt,d@x.pt;e@x.pt&subject=A%26B%3DC%3F%23%25"
                                                 "&body=x%26body%3Dy%0D%0A50%25%0D%0A";
    // A cc of one space counts as blank and is dropped. Each character is escaped byte by byte:
    // the euro sign is three bytes in UTF-8 and gives %E2%82%AC.
    QTest::newRow("accents and curly quotes as UTF-8") << "sá@x.pt" << " " << "Formação “X”" << QStringList{"€"}
                                                       << "mailto:s%C3%A1@x.pt?subject=Forma%C3%A7%C3%A3o%20%E2%80%9CX%E2%80%9D"
                                                          "&body=%E2%82%AC%0D%0A";
    // The line end is escaped, so the text after it stays part of the subject. The at sign, left
    // alone in addresses, becomes %40 here. An empty body keeps its field name, with nothing after
    // the equals sign.
    QTest::newRow("line ends inside a value") << "a@x.pt" << "" << "A\r\nBcc: z@x.pt" << QStringList{}
                                              << "mailto:a@x.pt?subject=A%0D%0ABcc%3A%20z%40x.pt&body=";
}

void TstViagensEmail::codificacao()
{
    QFETCH(QString, para);
    QFETCH(QString, cc);
    QFETCH(QString, assunto);
    QFETCH(QStringList, corpo);
    QFETCH(QString, endereco);
    const QString obtido = EnderecoEmail(MensagemEmail{para, cc, assunto, corpo});
    QCOMPARE(obtido, endereco);
    // The desktop gets it unchanged.
    const QUrl url = QUrl::fromEncoded(obtido.toLatin1(), QUrl::StrictMode);
    // Strict parsing corrects nothing, so a malformed escape would make the URL invalid here.
    QVERIFY(url.isValid());
    // QUrl may normalise what it parses; equal bytes show that it neither decoded nor added an
    // escape.
    QCOMPARE(url.toEncoded(), obtido.toLatin1());
}

ZELVANI_TEST_GUILESS_MAIN(TstViagensEmail)
#include "tst_viagens_email.moc"
