// Stored dates ("yyyy-MM-dd") and the regional date order.
#include "util/conversao_regional.h"
#include "util/ediv.h"
#include "util/prompter.h"
#include "util/regionais.h"
#include "util/relogio.h"
#include "util/runtime_error.h"

namespace CR = ConversaoRegional;

namespace {

int numero(QStringView texto) { return CR::valorNumerico(texto).value_or(0); }

// Characters `inicio` (1-based) to `inicio + n - 1` of the text, as the classic Mid reads them.
QStringView meio(const QString &texto, qsizetype inicio, qsizetype n)
{
    const qsizetype i = qMin(inicio - 1, texto.size());
    return QStringView(texto).sliced(i, qMin(n, texto.size() - i));
}

QStringView direita(const QString &texto, qsizetype n) { return QStringView(texto).right(n); }

bool soDigitos(QStringView t)
{
    for (const QChar c : t)
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    return true;
}

QDate dataDe(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return v.toDateTime().date(); // the naive date as stored, never shifted to another zone
}

bool ehValorData(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

void mensagemForaDeFormato(const DefRegionais &r)
{
    Prompter::actual().messageBox(
        QStringLiteral("Data Inválida de Acordo com o formato de data existente no  Painel de Control (")
            + r.FormatoDataCurta + QStringLiteral(")"),
        IconeCaixa::Critico);
}

void mensagemDataInvalida()
{
    Prompter::actual().messageBox(QStringLiteral("Data Invalida\r-"), IconeCaixa::Critico);
}

} // namespace

QString EDiv::CreateStrPos()
{
    const DefRegionais &r = DefRegionais::actuais();
    QStringList pecas;
    StripString(r.FormatoDataCurta, r.SeparadorData, pecas);
    const QString junto = pecas.join(QString());
    QString ordem;
    for (const QChar c : junto)
        if (ordem.isEmpty() || ordem.back() != c)
            ordem.append(c);
    return ordem.toUpper();
}

QString EDiv::PData(const QVariant &Data, bool EntrouDiaMesAno, bool ShowMsg)
{
    const DefRegionais &r = DefRegionais::actuais();

    // 1. A date value, or a text that reads as a date or a date-time. A time alone is no date.
    if (ehValorData(Data))
        return CR::dataAMD(dataDe(Data));
    if (Data.isNull())
        return QString();
    const QString texto = Data.toString();
    if (const CR::Leitura l = CR::ler(texto, r); l.temData())
        return CR::dataAMD(l.data);

    // 2. Nothing typed.
    if (TrimBrancos(texto).isEmpty())
        return QString();

    // 3.
    m_ordemRegional = CreateStrPos();

    // 4. Day, month and year at fixed places; checked against the calendar like any other.
    if (EntrouDiaMesAno) {
        const int ano = numero(direita(texto, 4));
        const int mes = numero(meio(texto, 4, 2));
        const int dia = numero(QStringView(texto).left(2));
        const QDate data = CR::dataDePartes(ano, mes, dia);
        if (!data.isValid() || data.year() != ano || data.month() != mes || data.day() != dia) {
            if (ShowMsg)
                mensagemDataInvalida();
            return QString();
        }
        m_ultimoResultado = CR::dataAMD(data);
        return m_ultimoResultado;
    }

    // 5. A stored date with unpadded or overlong parts ("2024-3-015") comes back normalised.
    if (const QDate data = ConvertToDate(texto, true, false); data.isValid()) {
        if (data.day() == numero(direita(texto, 2)) && data.month() == numero(meio(texto, 6, 2))
            && data.year() == numero(QStringView(texto).left(4)))
            return CR::dataAMD(data);
    }

    // 6. Three parts: at the regional separator, or by position in the regional order.
    const auto foraDeFormato = [&]() {
        if (ShowMsg)
            mensagemForaDeFormato(r);
        return QString();
    };
    QString partes[3];
    const QString &sep = r.SeparadorData;
    if (!sep.isEmpty() && texto.contains(sep)) {
        QStringList pecas;
        FastStripString(texto, sep, pecas);
        if (pecas.size() == 1) {
            if (TrimBrancos(pecas.first()).isEmpty())
                return QString();
            return foraDeFormato();
        }
        // A fourth part is typed junk, not something to drop silently.
        if (pecas.size() > 3)
            return foraDeFormato();
        for (qsizetype k = 0; k < pecas.size(); ++k)
            partes[k] = TrimBrancos(pecas[k]);
    } else {
        const QString t = TrimBrancos(texto);
        // Digits beyond the eight of a full date would be dropped unseen.
        if (t.size() > 8)
            return foraDeFormato();
        qsizetype inicio[3] = {0, 0, 0}, tamanho[3] = {0, 0, 0};
        if (m_ordemRegional == u"YMD" || m_ordemRegional == u"YDM" || m_ordemRegional == u"AMD"
            || m_ordemRegional == u"ADM") {
            inicio[0] = 1, tamanho[0] = 4, inicio[1] = 5, tamanho[1] = 2, inicio[2] = 7, tamanho[2] = 2;
        } else if (m_ordemRegional == u"DYM" || m_ordemRegional == u"MYD" || m_ordemRegional == u"DAM"
                   || m_ordemRegional == u"MAD") {
            inicio[0] = 1, tamanho[0] = 2, inicio[1] = 3, tamanho[1] = 4, inicio[2] = 7, tamanho[2] = 2;
        } else if (m_ordemRegional == u"DMY" || m_ordemRegional == u"MDY" || m_ordemRegional == u"DMA"
                   || m_ordemRegional == u"MDA") {
            inicio[0] = 1, tamanho[0] = 2, inicio[1] = 3, tamanho[1] = 2, inicio[2] = 5, tamanho[2] = 4;
        }
        for (int k = 0; k < 3; ++k)
            if (tamanho[k] > 0)
                partes[k] = TrimBrancos(meio(t, inicio[k], tamanho[k]).toString());
    }
    m_partesData = QStringList{partes[0], partes[1], partes[2]};

    // 7. Missing parts from today; day and month of two digits, the year of four.
    QString ordem = m_ordemRegional;
    ordem.replace(u'A', u'Y');
    if (ordem.size() != 3 || !ordem.contains(u'D') || !ordem.contains(u'M') || !ordem.contains(u'Y'))
        return foraDeFormato();
    const QDate hoje = Relogio::actual().hoje();
    int valores[3] = {0, 0, 0};
    int ano = 0, mes = 0, dia = 0;
    for (int k = 0; k < 3; ++k) {
        const QChar letra = ordem[k];
        const int largura = letra == u'Y' ? 4 : 2;
        QString &parte = partes[k];
        if (parte.isEmpty())
            parte = QString::number(letra == u'D' ? hoje.day() : letra == u'M' ? hoje.month() : hoje.year());
        // A part with anything but digits, or more digits than its place holds, was mistyped.
        if (!soDigitos(parte) || parte.size() > largura)
            return foraDeFormato();
        parte = Zerar(parte, largura);
        m_letrasPosicao[k] = QString(letra);
        valores[k] = numero(parte);
        (letra == u'D' ? dia : letra == u'M' ? mes : ano) = valores[k];
    }

    // 8. Range check, positions in order.
    for (int k = 0; k < 3; ++k) {
        const QChar letra = ordem[k];
        const int v = valores[k];
        if ((letra == u'D' && (v < 1 || v > 31)) || (letra == u'M' && (v < 1 || v > 12)) || (letra == u'Y' && v == 0))
            return foraDeFormato();
    }

    // 9-10. The calendar check; a two-digit year never passes it.
    const QDate data = CR::dataDePartes(ano, mes, dia);
    if (!data.isValid() || data.year() != ano || data.month() != mes || data.day() != dia) {
        if (ShowMsg)
            mensagemDataInvalida();
        return QString();
    }

    // 11.
    m_ultimoResultado = CR::dataAMD(data);
    return m_ultimoResultado;
}

QString EDiv::GData(const QString &strData)
{
    const DefRegionais &r = DefRegionais::actuais();
    if (const CR::Leitura l = CR::ler(strData, r); l.temData())
        return CR::formatarData(l.data, r);
    if (TrimBrancos(strData).isEmpty())
        return QString();
    const QString texto = PDataToFuncVB(strData);
    if (const CR::Leitura l = CR::ler(texto, r); l.temData())
        return CR::formatarData(l.data, r);
    // Not a date: shown as it stands, with the regional separator.
    return texto;
}

QString EDiv::PDataToFuncVB(const QString &Data)
{
    QString texto = Data;
    return texto.replace(u'-', DefRegionais::actuais().SeparadorData);
}

int EDiv::PData_Year(const QString &Data) { return numero(QStringView(Data).left(4)); }

int EDiv::PData_Month(const QString &Data) { return numero(meio(Data, 6, 2)); }

int EDiv::PData_Day(const QString &Data) { return numero(direita(Data, 2)); }

bool EDiv::PData_IsDate(const QString &Data, bool /*Msg*/)
{
    const qsizetype n = Data.size();
    if (n == 10) {
        const QStringView a = meio(Data, 1, 4), m = meio(Data, 6, 2), d = meio(Data, 9, 2);
        if (!soDigitos(a) || !soDigitos(m) || !soDigitos(d))
            return false;
        const int ano = numero(a), mes = numero(m), dia = numero(d);
        const QDate data = CR::dataDePartes(ano, mes, dia);
        return data.isValid() && data.year() == ano && data.month() == mes && data.day() == dia;
    }
    if (n == 9)
        return false;
    if (n < 9) {
        const QString hora = GHora(Data, n > 5, false);
        return CR::ler(hora).tipo == CR::Tipo::Hora;
    }
    const QDateTime valor = DataHoraToDate(Data.left(10), Data.mid(11));
    if (!valor.isValid())
        return false;
    const QDate data = valor.date();
    return Data.contains(QString::number(data.day())) && Data.contains(QString::number(data.month()))
        && Data.contains(QString::number(data.year()));
}

QDate EDiv::ConvertToDate(const QVariant &Conteudo, bool EntrouAMD, bool ShowMsg)
{
    if (ehValorData(Conteudo))
        return dataDe(Conteudo);

    const auto falha = [ShowMsg]() {
        if (ShowMsg)
            Prompter::actual().alertError(QStringLiteral("EDIV"), QStringLiteral("ConvertToDate"), 0, -153,
                                          QStringLiteral("Data Inválida!"));
        return QDate();
    };
    if (Conteudo.isNull())
        return falha();

    const QString texto = Conteudo.toString();
    const DefRegionais &r = DefRegionais::actuais();
    const QString sep = texto.contains(u'-') ? QStringLiteral("-") : r.SeparadorData;
    const QStringList pecas = sep.isEmpty() ? QStringList{texto} : texto.split(sep, Qt::KeepEmptyParts);
    if (pecas.size() < 3)
        return QDate();

    std::optional<int> ano = 0, mes = 0, dia = 0;
    if (EntrouAMD) {
        ano = CR::valorNumerico(pecas[0]);
        mes = CR::valorNumerico(pecas[1]);
        dia = CR::valorNumerico(pecas[2]);
    } else {
        m_ordemRegional = CreateStrPos();
        for (qsizetype k = 0; k < m_ordemRegional.size(); ++k) {
            const QChar letra = m_ordemRegional[k].toLower();
            if (letra != u'y' && letra != u'm' && letra != u'd')
                continue;
            if (k >= pecas.size())
                return falha();
            (letra == u'y' ? ano : letra == u'm' ? mes : dia) = CR::valorNumerico(pecas[k]);
        }
    }
    if (!ano || !mes || !dia)
        return falha();
    const QDate data = CR::dataDePartes(*ano, *mes, *dia);
    if (!data.isValid())
        return falha();
    return data;
}

QDateTime EDiv::DataHoraToDate(const QString &Data, const QString &Hora, bool /*ShowMsg*/)
{
    const QString amd = PData(Data, false, false);
    if (amd.isEmpty())
        return QDateTime();
    const QDate data = CR::ler(amd).data;
    QTime hora(0, 0);
    // A time that was given but cannot be read spoils the value rather than turning into midnight.
    if (!TrimBrancos(Hora).isEmpty()) {
        const QString hms = PHora(Hora, Hora.size() > 5, false);
        if (hms.isEmpty())
            return QDateTime();
        hora = CR::ler(hms).hora;
    }
    return QDateTime(data, hora, Qt::UTC);
}

QString EDiv::Meses(int Index, bool Completo)
{
    static const char16_t *const completos[] = {u"Janeiro", u"Fevereiro", u"Março",    u"Abril",
                                                u"Maio",    u"Junho",     u"Julho",    u"Agosto",
                                                u"Setembro", u"Outubro",  u"Novembro", u"Dezembro"};
    static const char16_t *const curtos[] = {u"Jan", u"Fev", u"Mar", u"Abr", u"Mai", u"Jun",
                                             u"Jul", u"Ago", u"Set", u"Out", u"Nov", u"Dez"};
    if (Index < 1 || Index > 12)
        return QString::number(Index) + QStringLiteral(" - Não Defenido");
    return QString::fromUtf16(Completo ? completos[Index - 1] : curtos[Index - 1]);
}

QString EDiv::Dias(int Index, bool Completo)
{
    static const char16_t *const completos[] = {u"Domingo",      u"Segunda Feira", u"Terça Feira", u"Quarta Feira",
                                                u"Quinta Feira", u"Sexta Feira",   u"Sábado"};
    static const char16_t *const curtos[] = {u"Dom", u"Seg", u"Ter", u"Qua", u"Qui", u"Sex", u"Sáb"};
    if (Index < 1 || Index > 7)
        return QString::number(Index) + QStringLiteral(" - Não Defenido");
    return QString::fromUtf16(Completo ? completos[Index - 1] : curtos[Index - 1]);
}

QString EDiv::MesesStr(int Mes) const
{
    if (Mes < 1 || Mes > m_nomesMeses.size())
        return QString();
    return m_nomesMeses[Mes - 1];
}

int EDiv::DataToMinutes(const QVariant &mdata)
{
    QTime hora;
    switch (mdata.typeId()) {
    case QMetaType::QDateTime: hora = mdata.toDateTime().time(); break;
    case QMetaType::QTime: hora = mdata.toTime(); break;
    case QMetaType::QDate: hora = mdata.toDate().isValid() ? QTime(0, 0) : QTime(); break;
    default:
        if (!mdata.isNull()) {
            const CR::Leitura l = CR::ler(mdata.toString());
            hora = l.temHora() ? l.hora : l.temData() ? QTime(0, 0) : QTime();
        }
        break;
    }
    if (!hora.isValid())
        throw RuntimeError(ErroNumero::TiposIncompativeis, QStringLiteral("Type mismatch"));
    return hora.hour() * 60 + hora.minute();
}
