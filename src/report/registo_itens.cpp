#include "report/registo_itens.h"

#include "util/cls_msxml.h"
#include "util/ediv.h"
#include "util/regionais.h"
#include "util/relogio.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlField>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <cmath>

RegistoItens::RegistoItens() = default;
RegistoItens::~RegistoItens() = default;

QString RegistoItens::nomeFicheiro(const QString &executavel, const QTime &hora)
{
    return executavel + QString::number(hora.hour()) + u'_' + QString::number(hora.minute())
           + QString::number(hora.second()) + QStringLiteral(".xml");
}

void RegistoItens::inicia()
{
    m_itens.clear();
    m_pasta = std::make_unique<QTemporaryDir>();
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    m_ficheiro = m_pasta->isValid() ? m_pasta->filePath(nomeFicheiro(exe, Relogio::actual().agora().time()))
                                    : QString();
}

void RegistoItens::adiciona(ItemRegisto item)
{
    m_itens.push_back(std::move(item));
}

void RegistoItens::limpa()
{
    m_itens.clear();
    m_itens.shrink_to_fit();
}

void RegistoItens::apagaFicheiro() const
{
    if (!m_ficheiro.isEmpty() && QFile::exists(m_ficheiro))
        QFile::remove(m_ficheiro);
}

std::unique_ptr<QTemporaryDir> RegistoItens::tomaPasta()
{
    return std::move(m_pasta);
}

QString RegistoItens::textoSimples(float valor)
{
    const DefRegionais &r = DefRegionais::actuais();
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

QString RegistoItens::tipoDados(const QVariant &valor, int a)
{
    const QString sep = DefRegionais::actuais().SeparadorData;
    const QString texto = textoValor(valorDe(valor));
    const bool num = numerico(valor);
    const bool data = pareceData(texto);
    const bool temSep = !sep.isEmpty() && texto.contains(sep);
    const bool comprimentoData = texto.size() == 8 + 2 * sep.size();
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

QByteArray RegistoItens::xml() const
{
    QByteArray saida;
    QXmlStreamWriter w(&saida);
    w.setAutoFormatting(false);
    auto el = [&w](QLatin1StringView nome, const QString &texto) {
        w.writeTextElement(nome, clsMSXML::textoAceite(texto));
    };
    auto verdade = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    w.writeStartElement(QLatin1StringView("ExportExcel"));
    int idx = 0;
    for (const ItemRegisto &i : m_itens) {
        const QString tipo = tipoDados(i.valor, i.alinhamento);
        QString valor = textoValor(valorDe(i.valor));
        static const QStringList numeros = {QStringLiteral("currency"), QStringLiteral("integer"),
                                            QStringLiteral("long"), QStringLiteral("single"),
                                            QStringLiteral("double")};
        if (valor.isEmpty() && numeros.contains(tipo.toLower()))
            valor = QStringLiteral("0");
        w.writeStartElement(QLatin1StringView("R"));
        el(QLatin1StringView("PosX"), textoSimples(i.posX));
        el(QLatin1StringView("PosY"), textoSimples(i.posY));
        el(QLatin1StringView("datatype"), tipo);
        el(QLatin1StringView("value"), valor);
        el(QLatin1StringView("FontName"), i.fonteNome);
        el(QLatin1StringView("FontSize"), QString::number(i.fonteTamanho));
        el(QLatin1StringView("FontUnderline"), verdade(i.sublinhado));
        el(QLatin1StringView("FontBold"), verdade(i.negrito));
        el(QLatin1StringView("FontItalic"), verdade(i.italico));
        el(QLatin1StringView("Final_Line"), QStringLiteral("0"));
        el(QLatin1StringView("Final_Column"), QStringLiteral("0"));
        el(QLatin1StringView("Alignment"), QString::number(i.alinhamento));
        el(QLatin1StringView("SortC"), chaveOrdem(i.posX));
        el(QLatin1StringView("SortL"), EDiv::Zerar(QString::number(i.pagina), 4, u'0', true) + chaveOrdem(i.posY));
        el(QLatin1StringView("Tp"), QString::number(i.tp));
        if (i.tp == 2) {
            el(QLatin1StringView("X2"), textoSimples(i.x2));
            el(QLatin1StringView("Y2"), textoSimples(i.y2));
        }
        el(QLatin1StringView("PI"), textoSimples(i.pi));
        el(QLatin1StringView("PE"), textoSimples(i.pe));
        el(QLatin1StringView("PNu"), QString::number(i.pagina));
        el(QLatin1StringView("Idx"), QString::number(idx++));
        w.writeEndElement();
    }
    w.writeEndElement();
    return saida;
}

bool RegistoItens::grava() const
{
    if (m_ficheiro.isEmpty())
        return false;
    QSaveFile f(m_ficheiro);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(xml());
    return f.commit();
}
