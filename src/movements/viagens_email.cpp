/*
 * Builds the text of the trip e-mails out of a screen snapshot and rows read through the reader
 * passed in. CompoeEmail picks one composer by kind; the composer checks what its mail needs, then
 * returns either a refusal or finished messages. Those messages go one at a time through
 * EnderecoEmail, which turns them into a mailto: address, while AccaoLogEmail gives the text to
 * log. The functions keep no state between calls: what they use comes in as arguments, and the
 * body lines keep the order in which they are appended.
 */
#include "movements/viagens_email.h"

#include "util/ediv.h"
#include "util/moeda.h"
#include "util/numeros.h"

#include <QUrl>

namespace Viagens {

namespace {

// Text made only of blanks counts as missing, so a cell holding spaces is refused or skipped just
// like an empty one.
bool branco(const QString &s)
{
    return EDiv::TrimBrancos(s).isEmpty();
}

// "Origem/Destino, dia Data, pelas Hora" of each dated leg.
QStringList voos(const InstantaneoEmail &v, bool comListaEspera)
{
    QStringList r;
    for (const PernaEmail &p : v.pernas) {
        if (branco(p.Data))
            continue;
        QString l = p.Origem + u'/' + p.Destino + QStringLiteral(", dia ") + p.Data + QStringLiteral(", pelas ") + p.Hora;
        // The cell's text is compared exactly, so only "Sim" marks the leg. The passenger's mail
        // asks for the mark; the insurer's passes false and never shows it.
        if (comListaEspera && p.ListaEspera == QStringLiteral("Sim"))
            l += QStringLiteral("  (Em Lista de Espera)");
        r << l;
    }
    return r;
}

// EnviaEmail recognises a refusal by its non-empty text, so an empty `texto` here would make the
// click end without a word.
ComposicaoEmail recusa(const QString &texto, ComposicaoEmail::Foco foco = ComposicaoEmail::Foco::Nenhum)
{
    ComposicaoEmail c;
    c.recusa = texto;
    c.foco = foco;
    return c;
}

ComposicaoEmail uma(MensagemEmail m)
{
    ComposicaoEmail c;
    c.mensagens.push_back(std::move(m));
    return c;
}

// The checks run in order and the first that fails gives the refusal. A passenger without a row is
// refused aloud here, whereas the passenger, costs and insurer mails return an empty composition.
ComposicaoEmail agencia(const InstantaneoEmail &v, LeitorMestresEmail &leitor, const QStringList &assinatura)
{
    if (branco(v.agencia))
        return recusa(QStringLiteral("Sem Agência definida!"));
    MensagemEmail m;
    m.para = leitor.emailAgencia(v.agencia);
    if (branco(m.para))
        return recusa(QStringLiteral("Agência sem email definido!"));
    const auto p = leitor.passageiro(v.passageiro);
    if (!p)
        return recusa(QStringLiteral("Passageiro não definido!"));
    m.assunto = QStringLiteral("Viagem (") + p->Designacao + u')';
    // An alias of the body inside `m`, so the lines land in the message itself; it must not be
    // used once `m` has been moved out at the end.
    QStringList &c = m.corpo;
    c << QStringLiteral("Solicito horários de voos para o passageiro abaixo mencionado, nos seguintes dias e percursos:");
    for (const PernaEmail &l : v.pernas) {
        if (branco(l.Data))
            continue;
        // `+` binds tighter than `<<`, so each dated leg adds three entries: for Lisboa to Porto,
        // the date line, "Percurso: Lisboa / Porto" and an empty separator.
        c << QStringLiteral("Data: ") + l.Data << QStringLiteral("Percurso: ") + l.Origem + QStringLiteral(" / ") + l.Destino
          << QString();
    }
    c << QStringLiteral("Passageiro: ") + p->Designacao;
    // The pointers refer to fields of the row held in `p`, which outlives the loop below. The
    // table's order is the order of the lines, and a blank value drops its label too.
    const std::pair<const char16_t *, const QString *> opcionais[] = {
        {u"Nº passageiro frequente: ", &p->NumPassageiro}, {u"CC: ", &p->BI},
        {u"Contribuinte: ", &p->Contribuinte},            {u"Freguesia: ", &p->Freguesia},
        {u"Concelho: ", &p->Concelho},                    {u"Contacto: ", &p->Contacto},
    };
    for (const auto &[rotulo, valor] : opcionais)
        if (!branco(*valor))
            c << QString::fromUtf16(rotulo) + *valor;
    c << QString() << QStringLiteral("Aguardo informação,") << QString() << assinatura;
    return uma(std::move(m));
}

// Walks the legs twice: hotels read with group 1 share a single message, then those read with
// group 0 get one message per leg. With legs at A (group), B (not) and C (group), the first
// message lists A and C and the second is for B alone. Legs whose hotel has no matching row or no
// address are passed over, so the result may hold neither message nor refusal.
ComposicaoEmail hoteis(const InstantaneoEmail &v, LeitorMestresEmail &leitor, const QStringList &assinatura)
{
    if (!v.comHotel)
        return recusa(QStringLiteral("Viagem sem Alojamento definido!"), ComposicaoEmail::Foco::ComHotel);
    const bool formacao = leitor.formacao(v.motivoViagem);
    QString assunto = QStringLiteral("Pedido de Reserva (") + v.lblPassageiro + u')';
    if (formacao)
        assunto += QStringLiteral(" - TARIFA FORMAÇÃO");
    // Both kinds of message share this body and differ only in the hotel lines passed in. It
    // captures by reference, so it is valid only while this function runs.
    const auto corpo = [&](const QStringList &linhasHotel) {
        QStringList c;
        c << QStringLiteral("Solicito reserva de um single em nome de ") + v.lblPassageiro + QStringLiteral(", no:")
          << QString() << linhasHotel << QString() << QStringLiteral("Agradeço a atenção e aguardo confirmação pela mesma via.")
          << QString();
        if (formacao)
            c << QStringLiteral("NOTA: Agradeço que tenham em atenção a seguinte reserva como sendo “Formação”, quanto "
                                "à tarifa para alojamento e refeições.")
              << QString();
        return c << assinatura;
    };
    const auto linha = [](const HotelEmail &h, const PernaEmail &p) {
        return h.Designacao + QStringLiteral(", com entrada a ") + p.HotelEntrada + QStringLiteral(" e saída a ")
            + p.HotelSaida + u'.';
    };

    ComposicaoEmail r;
    MensagemEmail grupo;
    QStringList linhasGrupo;
    for (const PernaEmail &p : v.pernas) {
        if (branco(p.Hotel))
            continue;
        const auto h = leitor.hotel(p.Hotel, 1);
        if (!h || branco(h->Email))
            continue;
        // Each group leg overwrites the recipient, so the last one with an address receives the
        // lines of them all. The copy address is replaced only by a non-blank one.
        grupo.para = h->Email;
        if (!branco(h->EmailCC))
            grupo.cc = h->EmailCC;
        linhasGrupo << linha(*h, p);
    }
    if (!linhasGrupo.isEmpty()) {
        // Only a trip with a training reason keeps the group's copy address.
        if (!formacao)
            grupo.cc.clear();
        grupo.assunto = assunto;
        grupo.corpo = corpo(linhasGrupo);
        r.mensagens.push_back(std::move(grupo));
    }
    // Runs after the group message is stored, so that one is opened first. The messages made here
    // carry no copy address, and a hotel used in two legs gets two messages.
    for (const PernaEmail &p : v.pernas) {
        if (branco(p.Hotel))
            continue;
        const auto h = leitor.hotel(p.Hotel, 0);
        if (!h || branco(h->Email))
            continue;
        r.mensagens.push_back(MensagemEmail{h->Email, QString(), assunto, corpo({linha(*h, p)})});
    }
    return r;
}

// The address is read before the passenger's row, so a blank address is refused aloud, while an
// address without a row yields an empty composition and nothing is shown.
ComposicaoEmail passageiro(const InstantaneoEmail &v, LeitorMestresEmail &leitor, const QStringList &assinatura)
{
    MensagemEmail m;
    m.para = leitor.emailPassageiro(v.passageiro);
    if (branco(m.para))
        return recusa(QStringLiteral("Passageiro sem email definido!"));
    const auto p = leitor.passageiro(v.passageiro);
    if (!p)
        return {};
    // The reason's code decides, but its caption is printed: with a code whose caption is
    // "Reunião" the subject is "Reunião (name)", without a code "Viagem (name)".
    m.assunto = branco(v.motivoViagem) ? QStringLiteral("Viagem (") + p->Designacao + u')'
                                       : v.lblMotivoViagem + QStringLiteral(" (") + p->Designacao + u')';
    QStringList &c = m.corpo;
    QString l1 = QStringLiteral("Informo que ") + p->Designacao + QStringLiteral(", ");
    if (!branco(p->NumPassageiro))
        l1 += QStringLiteral("passageiro Frequente nº. ") + p->NumPassageiro + QStringLiteral(", ");
    c << l1 + QStringLiteral("tem reserva nos seguintes voos:") << QString() << voos(v, true);
    if (v.comHotel) {
        QStringList estadas;
        // Stays are taken from every leg with a hotel code, undated ones included, although voos
        // leaves undated legs out. The hotel's name comes from the list cell, so no master row is
        // read.
        for (const PernaEmail &l : v.pernas)
            if (!branco(l.Hotel))
                estadas << l.HotelDesignacao + QStringLiteral(", com entrada a ") + l.HotelEntrada
                               + QStringLiteral(" e saída a ") + l.HotelSaida;
        if (!estadas.isEmpty())
            c << QString() << QStringLiteral("E com estada em: ") << estadas;
    }
    // Both the tick and a code are needed; a code left behind under an unticked box is not
    // printed.
    if (v.comViatura && !branco(v.viatura))
        c << QString() << QStringLiteral("Viatura: ") + v.lblViatura;
    // The parentheses around the choice are needed, since `<<` binds tighter than `?:`. The hotel
    // tick alone decides the sentence, even when no leg named a hotel above.
    c << QString()
      << (v.comHotel ? QStringLiteral("Informo que dentro em breve envio o respetivo bilhete e confirmação de hotel.")
                     : QStringLiteral("Informo que dentro em breve envio o respetivo bilhete."))
      << QString() << QStringLiteral("NOTAS:") << QString()
      << QStringLiteral("   - RELEMBRO, QUE NAS FATURAS DE DESPESAS COM VALORES SUPERIORES A 100 EUROS, AS MESMAS "
                        "DEVERÃO CONTER O NOME DA EMPRESA E NIF, NAS INFERIORES A 100 EUROS APENAS CONTRIBUINTE.")
      << QStringLiteral("   - RELEMBRO, QUE COM AS NOVAS NORMAS DE DESLOCAÇÕES, DEVERÁ GUARDAR APENAS OS TALÕES DE "
                        "EMBARQUE DAS VIAGENS A LISBOA E PORTO.")
      << QString() << QString() << QStringLiteral("Cumprimentos,") << QString() << assinatura;
    return uma(std::move(m));
}

ComposicaoEmail custos(const InstantaneoEmail &v, LeitorMestresEmail &leitor, const QStringList &assinatura)
{
    MensagemEmail m;
    m.para = leitor.emailPassageiro(v.passageiro);
    if (branco(m.para))
        return recusa(QStringLiteral("Passageiro sem email definido!"));
    const auto p = leitor.passageiro(v.passageiro);
    if (!p)
        return {};
    m.assunto = QStringLiteral("Custos da Viagem (") + p->Designacao + u')';
    // Start and end are the dates of the first and last legs in list order, not the earliest and
    // latest. The empty test must stay, because front() and back() on an empty vector are
    // undefined.
    const QString inicio = v.pernas.empty() ? QString() : v.pernas.front().Data;
    const QString fim = v.pernas.empty() ? QString() : v.pernas.back().Data;
    QStringList &c = m.corpo;
    c << QStringLiteral("Informo que a viagem do passageiro ") + p->Designacao + QStringLiteral(", com início a ") + inicio
             + QStringLiteral(" e termo a ") + fim + QStringLiteral(", referente a ") + v.lblMotivoViagem
             + QStringLiteral(", teve um custo de:")
      << QString();
    // Paired by position with custos[0] to custos[6]; custos[7] is the total, printed separately
    // below. A label added or moved here must match the order of the cost rows on the screen.
    static constexpr const char16_t *rotulos[] = {u"Avião: ",       u"Alojamento: ", u"Viatura: ", u"Alimentação: ",
                                                  u"Transporte: ", u"Seguro: ",      u"Outros: "};
    // The cell is converted only for the comparison and printed as the screen shows it. Amounts of
    // zero or below are left out together with their label.
    for (std::size_t i = 0; i < std::size(rotulos); ++i)
        if (TextoParaMoeda(v.custos[i]) > Moeda())
            c << QString::fromUtf16(rotulos[i]) + v.custos[i];
    c << QString();
    if (TextoParaMoeda(v.custos[7]) > Moeda())
        c << QStringLiteral("TOTAL: ") + v.custos[7];
    c << QString() << QString() << QStringLiteral("Cumprimentos,") << QString() << assinatura;
    return uma(std::move(m));
}

// An unticked insurance box is refused with the focus sent to that box; a ticked box with a blank
// code is refused without moving the focus.
ComposicaoEmail seguradora(const InstantaneoEmail &v, LeitorMestresEmail &leitor, const QStringList &assinatura)
{
    if (!v.comSeguro)
        return recusa(QStringLiteral("Viagem sem Seguradora definida!"), ComposicaoEmail::Foco::ComSeguro);
    if (branco(v.seguradora))
        return recusa(QStringLiteral("Sem Seguradora definida!"));
    MensagemEmail m;
    m.para = leitor.emailSeguradora(v.seguradora);
    if (branco(m.para))
        return recusa(QStringLiteral("Seguradora sem email definido!"));
    const auto p = leitor.passageiro(v.passageiro);
    if (!p)
        return {};
    m.assunto = QStringLiteral("Seguro de Viagem (") + p->Designacao + u')';
    // The birth date and card lines are printed even when their values are blank, unlike the
    // optional lines of the agency's mail.
    m.corpo << QStringLiteral("De acordo com o ponto 8 da Instrução de Serviço 02/2009, informo o seguinte itinerário :")
            << QString() << p->Designacao << QString()
            << QStringLiteral("Data Nascimento: ") + EDiv::partilhado().GData(p->DataNascimento) << QString()
            << QStringLiteral("Cartão de Cidadão: ") + p->BI << QString() << QStringLiteral("Percurso:") << QString()
            << voos(v, false) << QString() << QStringLiteral("Sem outro assunto de momento,") << QString() << QString()
            << assinatura;
    return uma(std::move(m));
}

// Letters, digits and "-._~" stay as they are, along with the characters in `manter`; the rest
// become %XX of their UTF-8 bytes, so "ç" gives "%C3%A7" and "&" gives "%26". The result is plain
// ASCII, which is why reading it as Latin-1 loses nothing.
QString codifica(const QString &valor, const QByteArray &manter = {})
{
    return QString::fromLatin1(QUrl::toPercentEncoding(valor, manter));
}

} // namespace

ComposicaoEmail CompoeEmail(EmailViagem qual, const InstantaneoEmail &v, LeitorMestresEmail &leitor,
                            const QStringList &assinatura)
{
    switch (qual) {
    case EmailViagem::Agencia:
        return agencia(v, leitor, assinatura);
    case EmailViagem::Hotel:
        return hoteis(v, leitor, assinatura);
    case EmailViagem::Passageiro:
        return passageiro(v, leitor, assinatura);
    case EmailViagem::PassageiroCustos:
        return custos(v, leitor, assinatura);
    case EmailViagem::Seguradora:
        return seguradora(v, leitor, assinatura);
    }
    // Reached only by a value without a case; the empty composition means nothing is opened.
    return {};
}

QString EnderecoEmail(const MensagemEmail &m)
{
    // Kept unencoded in the address fields, so a field holding several addresses keeps its
    // separators.
    static const QByteArray enderecos("@,;");
    QString r = QStringLiteral("mailto:") + codifica(m.para, enderecos) + u'?';
    // The copy brings its own "&", so the subject can follow directly whether or not there is one:
    // "?subject=" or "?cc=...&subject=".
    if (!branco(m.cc))
        r += QStringLiteral("cc=") + codifica(m.cc, enderecos) + u'&';
    r += QStringLiteral("subject=") + codifica(m.assunto) + QStringLiteral("&body=");
    // The line break is appended already encoded; passed through codifica, its "%" would turn into
    // "%25" and show up as text.
    for (const QString &linha : m.corpo)
        r += codifica(linha) + QStringLiteral("%0D%0A");
    return r;
}

QString AccaoLogEmail(EmailViagem qual)
{
    switch (qual) {
    case EmailViagem::Agencia:
        return QStringLiteral("Enviou Email Agência");
    case EmailViagem::Hotel:
        return QStringLiteral("Enviou Email Hotel");
    case EmailViagem::Passageiro:
        return QStringLiteral("Enviou Email Passageiro");
    case EmailViagem::PassageiroCustos:
        return QStringLiteral("Enviou Email Passageiro-Custos");
    case EmailViagem::Seguradora:
        return QStringLiteral("Enviou Email Seguradora");
    }
    return {};
}

} // namespace Viagens
