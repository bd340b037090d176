/*
 * Keeps the items a report prints and writes them as an XML log, at once or on a background
 * thread. RegistoItens gathers items in a shared list; FicheiroRegisto owns the file's path and
 * the one thread that writes it; escreveXml turns the list into elements. The list is shared with
 * the writer instead of copied, so a later addition first makes its own copy. A new write, a
 * deletion or the destructor must stop the running thread first, which para() does. Texts and
 * types follow the regional settings of DefRegionais.
 */
#include "report/registo_itens.h"

#include "util/cls_msxml.h"
#include "util/ediv.h"
#include "util/regionais.h"
#include "util/relogio.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSqlField>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>

using namespace Qt::StringLiterals;

// Fills one block before opening the next, so a long log grows without moving the items already
// stored in full blocks.
void ItensRegisto::push_back(ItemRegisto item)
{
    // The first block grows as usual, so a short document takes little; the next ones are
    // taken whole.
    if (m_blocos.empty() || m_blocos.back().size() == PorBloco) {
        m_blocos.emplace_back();
        if (m_blocos.size() > 1)
            m_blocos.back().reserve(PorBloco);
    }
    m_blocos.back().push_back(std::move(item));
    ++m_tamanho;
}

FicheiroRegisto::FicheiroRegisto(const QString &nome)
    : m_caminho(m_pasta.isValid() ? m_pasta.filePath(nome) : QString())
{
}

FicheiroRegisto::~FicheiroRegisto()
{
    // The thread uses this object's members, and destroying a std::thread still joinable ends the
    // program.
    para();
}

// Asks the running write to stop and waits for it. The flag is looked at between blocks of about 1
// MiB, so the wait is short, but a write past its last look still finishes and commits its file.
void FicheiroRegisto::para()
{
    if (!m_escritor.joinable())
        return;
    m_parar.store(true, std::memory_order_release);
    m_escritor.join();
    // Put back, or the next write would stop at its first look.
    m_parar.store(false, std::memory_order_release);
}

bool FicheiroRegisto::grava(const ItensRegisto &itens)
{
    para();
    if (m_caminho.isEmpty())
        return false;
    // QSaveFile writes beside the target and replaces it at commit(), so a failed write leaves the
    // earlier file as it was.
    QSaveFile f(m_caminho);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return RegistoItens::escreveXml(itens, f) && f.commit();
}

void FicheiroRegisto::gravaEmFundo(std::shared_ptr<const ItensRegisto> itens)
{
    para();
    if (m_caminho.isEmpty())
        return;
    {
        QFile vazio(m_caminho);
        if (!vazio.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
    }
    m_ok = false;
    m_acabou.store(false, std::memory_order_release);
    // Holds its own share of the list, which keeps the items alive and makes
    // RegistoItens::adiciona() copy before it adds.
    const auto escreve = [this, itens = std::move(itens)] {
        bool ok = false;
        // Whatever stops the write (memory above all) leaves the log incomplete, which espera()
        // tells; nothing escapes the thread.
        try {
            QSaveFile f(m_caminho);
            ok = f.open(QIODevice::WriteOnly) && RegistoItens::escreveXml(*itens, f, &m_parar);
            if (ok)
                ok = f.commit();
            else
                f.cancelWriting();
        } catch (...) {
            ok = false;
        }
        if (!ok) // no half file for a reader
            QFile::remove(m_caminho);
        // Set before m_acabou is stored with release order, so whoever sees m_acabou true with an
        // acquire load also sees this result.
        m_ok = ok;
        m_acabou.store(true, std::memory_order_release);
    };
    try {
        // The thread receives a copy of escreve, so the items are still there for the direct call
        // if none can start.
        m_escritor = std::thread(escreve);
    } catch (const std::system_error &) {
        escreve(); // no thread to be had: written now
    }
}

// Waits for the write to finish, without asking it to stop as para() does, and tells whether it
// succeeded.
bool FicheiroRegisto::espera()
{
    if (m_escritor.joinable())
        m_escritor.join();
    return m_ok;
}

void FicheiroRegisto::apaga()
{
    // Stopped first, or the writer could commit the file again after its removal.
    para();
    m_ok = false;
    if (!m_caminho.isEmpty() && QFile::exists(m_caminho))
        QFile::remove(m_caminho);
}

// The list exists from the start, so the other methods use it without a check.
RegistoItens::RegistoItens() : m_itens(std::make_shared<ItensRegisto>()) {}
RegistoItens::~RegistoItens() = default;

// The numbers carry no leading zeros, and minute and second run together: "app" at 9:05:07 gives
// app9_57.xml.
QString RegistoItens::nomeFicheiro(const QString &executavel, const QTime &hora)
{
    return executavel + QString::number(hora.hour()) + u'_' + QString::number(hora.minute())
           + QString::number(hora.second()) + QStringLiteral(".xml");
}

void RegistoItens::inicia()
{
    // The old list is let go, not emptied, since a background write may still read it.
    m_itens = std::make_shared<ItensRegisto>();
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    m_pasta = std::make_shared<FicheiroRegisto>(nomeFicheiro(exe, Relogio::actual().agora().time()));
    m_ficheiro = m_pasta->caminho();
}

void RegistoItens::adiciona(ItemRegisto item)
{
    // A background write reads the items it was given: later ones go to a copy.
    if (m_itens.use_count() > 1)
        m_itens = std::make_shared<ItensRegisto>(*m_itens);
    m_itens->push_back(std::move(item));
}

void RegistoItens::limpa()
{
    m_itens = std::make_shared<ItensRegisto>();
}

void RegistoItens::apagaFicheiro() const
{
    if (m_pasta)
        m_pasta->apaga();
}

// Hands the file over to the caller: from then on the writes and apagaFicheiro() do nothing until
// inicia() makes another.
std::shared_ptr<FicheiroRegisto> RegistoItens::tomaPasta()
{
    return std::move(m_pasta);
}

bool RegistoItens::grava() const
{
    return m_pasta && m_pasta->grava(*m_itens);
}

void RegistoItens::gravaEmFundo()
{
    if (m_pasta)
        m_pasta->gravaEmFundo(m_itens);
}

QString RegistoItens::textoSimples(float valor)
{
    const DefRegionais &r = DefRegionais::actuais();
    // Seven significant digits, about what a float holds: with a comma as the decimal sign 1234.5
    // gives 1234,5, and 1e10 gives 1E+10.
    QString t = QString::number(double(valor), 'g', 7);
    t.replace(QStringLiteral("e+"), QStringLiteral("E+")).replace(QStringLiteral("e-"), QStringLiteral("E-"));
    if (t.startsWith(u'-'))
        t = r.SinalNegativo + t.mid(1);
    return t.replace(u'.', r.SeparadorDecimal);
}

QString RegistoItens::chaveOrdem(float valor)
{
    const DefRegionais &r = DefRegionais::actuais();
    const Moeda m = Moeda::deBruto(std::llround(double(valor) * double(Moeda::Escala)));
    return EDiv::Zerar(EDiv::FDNum(m, 2, QStringLiteral("SSM"), r.SeparadorDecimal, r.SinalNegativo), 7, u'0', true);
}

bool RegistoItens::pareceData(const QString &texto)
{
    if (!EDiv::partilhado().PData_IsDate(texto, false))
        return false;
    if (texto.count(u'-') != 2)
        return false;
    // Positions count from 1; a text shorter than pos answers false and is not read past its end.
    auto em = [&](int pos) { return texto.size() >= pos && texto.at(pos - 1) == u'-'; };
    return (em(3) || em(6)) && (em(5) || em(8));
}

namespace {

QVariant valorDe(const QVariant &v)
{
    if (v.typeId() == qMetaTypeId<QSqlField>())
        return v.value<QSqlField>().value();
    return v;
}

// Accepts a regional number. With comma for decimals and point for thousands, "1.234,5" passes;
// "1,234.5" fails at the point, as no thousands separator may follow the decimal one. Group
// lengths are not checked, so "1.2" passes too, and a text without digits fails.
bool textoNumerico(const QString &bruto)
{
    const DefRegionais &r = DefRegionais::actuais();
    const QString t = bruto.trimmed();
    qsizetype i = 0;
    if (!r.SinalNegativo.isEmpty() && t.startsWith(r.SinalNegativo))
        i = r.SinalNegativo.size();
    else if (t.startsWith(u'+'))
        i = 1;
    bool digitos = false;
    bool decimal = false;
    bool aposDigito = false; // a thousands separator stands only between digits
    while (i < t.size()) {
        if (t.at(i).isDigit() && t.at(i).unicode() < 128) {
            digitos = true;
            aposDigito = true;
            ++i;
        } else if (!decimal && !r.SeparadorDecimal.isEmpty() && QStringView(t).mid(i).startsWith(r.SeparadorDecimal)) {
            decimal = true;
            aposDigito = false;
            i += r.SeparadorDecimal.size();
        } else if (!decimal && aposDigito && !r.SeparadorMilhares.isEmpty()
                   && QStringView(t).mid(i).startsWith(r.SeparadorMilhares)) {
            i += r.SeparadorMilhares.size();
            if (i >= t.size() || !t.at(i).isDigit())
                return false;
            aposDigito = false;
        } else {
            return false;
        }
    }
    return digitos;
}

QString nomeTipo(const QVariant &original)
{
    if (original.typeId() == qMetaTypeId<QSqlField>())
        return QStringLiteral("Field");
    // Tested before isNull(), which is true for an invalid variant too.
    if (!original.isValid())
        return QStringLiteral("Empty");
    if (original.isNull())
        return QStringLiteral("Null");
    switch (original.typeId()) {
    case QMetaType::QString: return QStringLiteral("String");
    case QMetaType::Bool: return QStringLiteral("Boolean");
    case QMetaType::Short: return QStringLiteral("Integer");
    case QMetaType::Int: return QStringLiteral("Long");
    case QMetaType::LongLong: return QStringLiteral("LongLong");
    case QMetaType::UChar: return QStringLiteral("Byte");
    case QMetaType::Float: return QStringLiteral("Single");
    case QMetaType::Double: return QStringLiteral("Double");
    case QMetaType::QDate:
    case QMetaType::QDateTime: return QStringLiteral("Date");
    default: return QString::fromLatin1(original.typeName());
    }
}

QString textoValor(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    return clsMSXML::textoDeValor(v);
}

} // namespace

// An invalid variant counts as numeric and a null one does not; tipoDeTexto() builds on this
// difference.
bool RegistoItens::numerico(const QVariant &valor)
{
    const QVariant v = valorDe(valor);
    if (!v.isValid())
        return true;
    if (v.isNull())
        return false;
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    case QMetaType::QString:
        return textoNumerico(v.toString());
    default:
        return false;
    }
}

namespace {

// The data type of `valor` whose text is `texto` (textoValor of it).
QString tipoDeTexto(const QVariant &valor, const QString &texto, int a)
{
    const QString sep = DefRegionais::actuais().SeparadorData;
    const bool num = RegistoItens::numerico(valor);
    const bool data = RegistoItens::pareceData(texto);
    const bool temSep = !sep.isEmpty() && texto.contains(sep);
    const bool comprimentoData = texto.size() == 8 + 2 * sep.size();
    // Alignment 2 makes a plain number Currency, another alignment makes it String: 12.5 gives
    // Currency with 2 and String with 0.
    if (a == 2) {
        if (!num)
            return QStringLiteral("String");
        if (!data || !temSep)
            return QStringLiteral("Currency");
        return comprimentoData ? QStringLiteral("Date") : QStringLiteral("String");
    }
    if (num)
        return QStringLiteral("String");
    if (!data)
        return nomeTipo(valor);
    return (temSep && comprimentoData) ? QStringLiteral("Date") : QStringLiteral("String");
}

} // namespace

namespace {

// Characters that the cleaning of texts turns into blanks (see clsMSXML::textoAceite).
bool precisaLimpeza(QStringView s)
{
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c >= 0x20 && c < 0xD800)
            continue;
        if (c < 0x20) {
            if (c != 0x09 && c != 0x0A && c != 0x0D)
                return true;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1].unicode())) {
            ++i;
        } else if (QChar::isSurrogate(c) || c > 0xFFFD) {
            return true;
        }
    }
    return false;
}

// Writes at most 6 bytes and returns the place after them; elemento() sizes its buffer by that
// limit.
char *escapa(char *p, char c)
{
    switch (c) {
    case '<': return std::copy_n("&lt;", 4, p);
    case '>': return std::copy_n("&gt;", 4, p);
    case '&': return std::copy_n("&amp;", 5, p);
    case '"': return std::copy_n("&quot;", 6, p);
    default: *p = c; return p + 1;
    }
}

// <nome>texto</nome>, the text in UTF-8 with the four characters an XML writer escapes in text.
void elemento(QByteArray &saida, QLatin1StringView nome, QStringView texto)
{
    if (precisaLimpeza(texto)) {
        elemento(saida, nome, clsMSXML::textoAceite(texto.toString()));
        return;
    }
    // Room for the worst case: both tags take 2n + 5 bytes and a character up to 6. For the name
    // Tp with the text 2 that is 9 + 6 = 15 bytes, of which 10 are used; the last resize cuts the
    // rest.
    const qsizetype antes = saida.size();
    const qsizetype n = nome.size();
    // Written in place: appending piece by piece costs more than the text itself.
    saida.resize(antes + 2 * n + 5 + texto.size() * 6);
    char *p = saida.data() + antes;
    *p++ = '<';
    p = std::copy_n(nome.data(), n, p);
    *p++ = '>';
    char *const inicio = p;
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            // The four are ASCII and never part of a multi-byte sequence.
            const QByteArray utf8 = texto.toUtf8();
            // Kept as an offset because resize() may move the buffer and leave p and inicio
            // pointing at the old one.
            const qsizetype pos = inicio - saida.data();
            saida.resize(pos + utf8.size() * 6 + n + 3);
            p = saida.data() + pos;
            for (const char b : utf8)
                p = escapa(p, b);
            break;
        }
        p = escapa(p, char(u));
    }
    *p++ = '<';
    *p++ = '/';
    p = std::copy_n(nome.data(), n, p);
    *p++ = '>';
    saida.resize(p - saida.data());
}

// Texts made of a float, remembered for the positions that repeat down a long report.
class TextosDeReais {
public:
    explicit TextosDeReais(QString (*funcao)(float)) : m_funcao(funcao) {}
    // The reference holds until the next call, which may clear or regrow the table.
    const QString &operator()(float v)
    {
        quint32 chave;
        // The bit pattern is the key, so 0.0 and -0.0 stay apart and a NaN finds its own entry.
        std::memcpy(&chave, &v, sizeof chave);
        auto it = m_textos.constFind(chave);
        if (it == m_textos.cend()) {
            if (m_textos.size() > 65536)
                m_textos.clear();
            it = m_textos.insert(chave, m_funcao(v));
        }
        return *it;
    }

private:
    QString (*m_funcao)(float);
    QHash<quint32, QString> m_textos;
};

bool tipoNumerico(const QString &tipo)
{
    for (const char *n : {"currency", "integer", "long", "single", "double"})
        if (tipo.compare(QLatin1StringView(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QString RegistoItens::tipoDados(const QVariant &valor, int a)
{
    return tipoDeTexto(valor, textoValor(valorDe(valor)), a);
}

bool RegistoItens::escreveXml(const ItensRegisto &itens, QIODevice &destino, const std::atomic<bool> *parar)
{
    if (itens.empty())
        return destino.write("<ExportExcel/>", 14) == 14;
    constexpr qsizetype Bloco = qsizetype(1) << 20;
    QByteArray saida;
    saida.reserve(Bloco + 4096);
    auto despeja = [&] {
        if (destino.write(saida) != saida.size())
            return false;
        // resize(0) keeps the reserved memory, which clear() would free.
        saida.resize(0);
        return true;
    };
    auto verdade = [](bool b) -> QStringView { return b ? u"True" : u"False"; };
    // Made for this call alone, so writes on two threads share no table.
    TextosDeReais simples(&RegistoItens::textoSimples);
    TextosDeReais ordem(&RegistoItens::chaveOrdem);
    int paginaPrefixo = -1;
    QString prefixo;
    saida.append("<ExportExcel>");
    std::size_t idx = 0;
    for (const ItemRegisto &i : itens) {
        if (saida.size() >= Bloco) {
            // A stop or a failed write ends here with the document incomplete; callers must
            // discard it.
            if ((parar && parar->load(std::memory_order_acquire)) || !despeja())
                return false;
        }
        QString valor = textoValor(valorDe(i.valor));
        const QString tipo = tipoDeTexto(i.valor, valor, i.alinhamento);
        // An invalid variant with alignment 2 has type Currency and is written as 0; with
        // alignment 0 it is String and stays empty.
        if (valor.isEmpty() && tipoNumerico(tipo))
            valor = QStringLiteral("0");
        if (i.pagina != paginaPrefixo) {
            paginaPrefixo = i.pagina;
            prefixo = EDiv::Zerar(QString::number(i.pagina), 4, u'0', true);
        }
        saida.append("<R>");
        elemento(saida, "PosX"_L1, simples(i.posX));
        elemento(saida, "PosY"_L1, simples(i.posY));
        elemento(saida, "datatype"_L1, tipo);
        elemento(saida, "value"_L1, valor);
        elemento(saida, "FontName"_L1, i.fonteNome);
        elemento(saida, "FontSize"_L1, QString::number(i.fonteTamanho));
        elemento(saida, "FontUnderline"_L1, verdade(i.sublinhado));
        elemento(saida, "FontBold"_L1, verdade(i.negrito));
        elemento(saida, "FontItalic"_L1, verdade(i.italico));
        elemento(saida, "Final_Line"_L1, u"0");
        elemento(saida, "Final_Column"_L1, u"0");
        elemento(saida, "Alignment"_L1, QString::number(i.alinhamento));
        elemento(saida, "SortC"_L1, ordem(i.posX));
        elemento(saida, "SortL"_L1, prefixo + ordem(i.posY));
        elemento(saida, "Tp"_L1, QString::number(i.tp));
        if (i.tp == 2) {
            elemento(saida, "X2"_L1, simples(i.x2));
            elemento(saida, "Y2"_L1, simples(i.y2));
        }
        elemento(saida, "PI"_L1, simples(i.pi));
        elemento(saida, "PE"_L1, simples(i.pe));
        elemento(saida, "PNu"_L1, QString::number(i.pagina));
        // Counts from 0 over the whole log, so it keeps the original order after a sort.
        elemento(saida, "Idx"_L1, QString::number(idx++));
        saida.append("</R>", 4);
    }
    saida.append("</ExportExcel>");
    // The last block is written without looking at parar, so a log under 1 MiB is not stopped
    // halfway.
    return despeja();
}

QByteArray RegistoItens::xml() const
{
    QByteArray saida;
    QBuffer b(&saida);
    b.open(QIODevice::WriteOnly);
    escreveXml(*m_itens, b);
    return saida;
}
