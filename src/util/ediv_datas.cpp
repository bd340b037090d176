// Stored dates ("yyyy-MM-dd") and the regional date order.
#include "util/conversao_regional.h"
#include "util/ediv.h"
#include "util/prompter.h"
#include "util/regionais.h"
#include "util/relogio.h"
#include "util/runtime_error.h"

#include <QVarLengthArray>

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

QStringView aparaBrancos(QStringView t)
{
    qsizetype i = 0, n = t.size();
    while (i < n && t[i] == u' ')
        ++i;
    while (n > i && t[n - 1] == u' ')
        --n;
    return t.sliced(i, n - i);
}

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

// The date built from parts has exactly those parts (no carry happened).
bool temPartes(QDate data, int ano, int mes, int dia)
{
    int a = 0, m = 0, d = 0;
    data.getDate(&a, &m, &d);
    return data.isValid() && a == ano && m == mes && d == dia;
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

namespace {

// The regional order as CreateStrPos gives it: the pattern cut at the blank-trimmed
// separator into blank-trimmed pieces (as StripString cuts it), joined, runs of one
// character collapsed, upper-cased.
QString ordemRegional(const DefRegionais &r, const QString *anterior = nullptr)
{
    const QStringView padrao(r.FormatoDataCurta);
    const QStringView sep = aparaBrancos(r.SeparadorData);
    QVarLengthArray<char16_t, 32> ordem;
    bool soAscii = true;
    const auto juntar = [&](QStringView peca) {
        for (const QChar c : aparaBrancos(peca)) {
            if (!ordem.isEmpty() && ordem.back() == c.unicode())
                continue;
            ordem.append(c.unicode());
            soAscii = soAscii && c.unicode() < 0x80;
        }
    };
    if (sep.isEmpty() || !padrao.contains(sep)) {
        juntar(padrao);
    } else {
        qsizetype inicio = 0;
        for (qsizetype i; (i = padrao.indexOf(sep, inicio)) >= 0; inicio = i + sep.size())
            juntar(padrao.sliced(inicio, i - inicio));
        juntar(padrao.sliced(inicio));
    }
    if (!soAscii)
        return QString::fromUtf16(ordem.constData(), ordem.size()).toUpper();
    for (char16_t &c : ordem)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
    const QStringView resultado(ordem.constData(), ordem.size());
    // The same order as last time: share it rather than build another text.
    if (anterior && *anterior == resultado)
        return *anterior;
    return resultado.toString();
}

} // namespace

QString EDiv::CreateStrPos() { return ordemRegional(DefRegionais::actuais()); }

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
    if (aparaBrancos(texto).isEmpty())
        return QString();

    // 3.
    m_ordemRegional = ordemRegional(r, &m_ordemRegional);

    // 4. Day, month and year at fixed places; checked against the calendar like any other.
    if (EntrouDiaMesAno) {
        const int ano = numero(direita(texto, 4));
        const int mes = numero(meio(texto, 4, 2));
        const int dia = numero(QStringView(texto).left(2));
        const QDate data = CR::dataDePartes(ano, mes, dia);
        if (!temPartes(data, ano, mes, dia)) {
            if (ShowMsg)
                mensagemDataInvalida();
            return QString();
        }
        m_ultimoResultado = CR::dataAMD(data);
        return m_ultimoResultado;
    }

    // 5. A stored date with unpadded or overlong parts ("2024-3-015") comes back normalised.
    // (Fewer than three pieces can build no date: skip the call.)
    const bool tresPecas = texto.contains(u'-') ? texto.count(u'-') >= 2
                                                : !r.SeparadorData.isEmpty() && texto.count(r.SeparadorData) >= 2;
    if (const QDate data = tresPecas ? ConvertToDate(texto, true, false) : QDate(); data.isValid()) {
        if (temPartes(data, numero(QStringView(texto).left(4)), numero(meio(texto, 6, 2)), numero(direita(texto, 2))))
            return CR::dataAMD(data);
    }

    // 6. Three parts: at the regional separator, or by position in the regional order.
    const auto foraDeFormato = [&]() {
        if (ShowMsg)
            mensagemForaDeFormato(r);
        return QString();
    };
    QStringView partes[3];
    QStringList pecas; // keeps the pieces the views look into
    const QString &sep = r.SeparadorData;
    if (!sep.isEmpty() && texto.contains(sep)) {
        FastStripString(texto, sep, pecas);
        if (pecas.size() == 1) {
            if (aparaBrancos(pecas.first()).isEmpty())
                return QString();
            return foraDeFormato();
        }
        // A fourth part is typed junk, not something to drop silently.
        if (pecas.size() > 3)
            return foraDeFormato();
        for (qsizetype k = 0; k < pecas.size(); ++k)
            partes[k] = aparaBrancos(pecas[k]);
    } else {
        const QStringView t = aparaBrancos(texto);
        // Digits beyond the eight of a full date would be dropped unseen.
        if (t.size() > 8)
            return foraDeFormato();
        // Four characters where the year stands, two for day and month; other orders none.
        const QStringView o(m_ordemRegional);
        const auto letra = [&o](int k) { return o[k] == u'A' ? u'Y' : o[k].unicode(); };
        int tamanhos[3] = {0, 0, 0};
        if (o.size() == 3 && letra(0) != letra(1) && letra(0) != letra(2) && letra(1) != letra(2)) {
            for (int k = 0; k < 3; ++k) {
                const char16_t l = letra(k);
                tamanhos[k] = l == u'Y' ? 4 : (l == u'D' || l == u'M') ? 2 : 0;
            }
            if (!tamanhos[0] || !tamanhos[1] || !tamanhos[2])
                tamanhos[0] = tamanhos[1] = tamanhos[2] = 0;
        }
        qsizetype inicio = 0;
        for (int k = 0; k < 3; ++k) {
            const qsizetype i = qMin<qsizetype>(inicio, t.size());
            partes[k] = aparaBrancos(t.sliced(i, qMin<qsizetype>(tamanhos[k], t.size() - i)));
            inicio += tamanhos[k];
        }
    }

    // 7. Missing parts from today; day and month of two digits, the year of four.
    int letras[3] = {0, 0, 0};
    for (qsizetype k = 0; k < 3 && k < m_ordemRegional.size(); ++k)
        letras[k] = m_ordemRegional[k] == u'A' ? u'Y' : m_ordemRegional[k].unicode();
    if (m_ordemRegional.size() != 3 || letras[0] == letras[1] || letras[0] == letras[2] || letras[1] == letras[2])
        return foraDeFormato();
    QDate hoje; // read only when a part is missing: the clock is not free
    int valores[3] = {0, 0, 0};
    int ano = 0, mes = 0, dia = 0;
    for (int k = 0; k < 3; ++k) {
        const int letra = letras[k];
        if (letra != u'D' && letra != u'M' && letra != u'Y')
            return foraDeFormato();
        const QStringView parte = partes[k];
        if (parte.isEmpty()) {
            if (!hoje.isValid())
                hoje = Relogio::actual().hoje();
            valores[k] = letra == u'D' ? hoje.day() : letra == u'M' ? hoje.month() : hoje.year();
        } else {
            // A part with anything but digits, or more digits than its place holds, was mistyped
            // (the classic reading kept "1a" as 1 and "150" as 15).
            if (!soDigitos(parte) || parte.size() > (letra == u'Y' ? 4 : 2))
                return foraDeFormato();
            valores[k] = numero(parte);
        }
        m_letrasPosicao[k] = QChar(letra);
        (letra == u'D' ? dia : letra == u'M' ? mes : ano) = valores[k];
    }

    // 8. Range check, positions in order.
    for (int k = 0; k < 3; ++k) {
        const int letra = letras[k];
        const int v = valores[k];
        if ((letra == u'D' && (v < 1 || v > 31)) || (letra == u'M' && (v < 1 || v > 12)) || (letra == u'Y' && v == 0))
            return foraDeFormato();
    }

    // 9-10. The calendar check; a two-digit year never passes it.
    const QDate data = CR::dataDePartes(ano, mes, dia);
    if (!temPartes(data, ano, mes, dia)) {
        if (ShowMsg)
            mensagemDataInvalida();
        return QString();
    }

    // 11. Always the well-formed stored text of the date built.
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
        return temPartes(data, ano, mes, dia);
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
    if (sep.isEmpty() || texto.count(sep) < 2)
        return QDate(); // fewer than three pieces
    const QStringList pecas = texto.split(sep, Qt::KeepEmptyParts);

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
