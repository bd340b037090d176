#include "report/exporta_folha_leitura.h"

#include "util/regionais.h"

#include <QFile>
#include <QXmlStreamReader>

#include <cmath>

namespace {

// A regional number ("12,5"; a point is read too) in hundredths, rounded half away from zero.
qint64 centesimos(QStringView t, QStringView separador)
{
    QString s = t.trimmed().toString();
    if (!separador.isEmpty() && separador != u".")
        s.replace(separador.toString(), QStringLiteral("."));
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok ? qint64(std::llround(v * 100.0)) : 0;
}

bool verdade(QStringView t)
{
    return t.compare(u"True", Qt::CaseInsensitive) == 0 || t == u"1" || t == u"-1";
}

} // namespace

std::optional<RegistoFolha> leRegistoFolha(const QString &caminho, QString &erro)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        erro = QStringLiteral("Não foi possível ler o registo da listagem: %1").arg(f.errorString());
        return std::nullopt;
    }
    const QString separador = DefRegionais::actuais().SeparadorDecimal;
    QXmlStreamReader xml(&f);
    if (!xml.readNextStartElement() || xml.name() != u"ExportExcel") {
        erro = QStringLiteral("O ficheiro não é um registo de listagem.");
        return std::nullopt;
    }
    RegistoFolha r;
    r.menorPE100 = 0;
    while (xml.readNextStartElement()) {
        if (xml.name() != u"R") {
            xml.skipCurrentElement();
            continue;
        }
        ItemFolha item;
        int tp = -1;
        qint64 pi = 0;
        qint64 pe = 0;
        while (xml.readNextStartElement()) {
            const QStringView n = xml.name();
            const QString texto = xml.readElementText();
            if (n == u"PosX")
                item.x100 = centesimos(texto, separador);
            else if (n == u"PosY")
                item.y100 = centesimos(texto, separador);
            else if (n == u"datatype")
                item.tipo = texto == u"Currency" ? ItemFolha::Tipo::Moeda
                          : texto == u"Date"     ? ItemFolha::Tipo::Data
                                                 : ItemFolha::Tipo::Texto;
            else if (n == u"value")
                item.valor = texto;
            else if (n == u"FontSize")
                item.tamanho = texto.toInt();
            else if (n == u"FontBold")
                item.negrito = verdade(texto);
            else if (n == u"Alignment")
                item.alinhamento = qint8(qBound(0, texto.toInt(), 3));
            else if (n == u"Tp")
                tp = texto.toInt();
            else if (n == u"PI")
                pi = centesimos(texto, separador);
            else if (n == u"PE")
                pe = centesimos(texto, separador);
            else if (n == u"PNu")
                item.pagina = texto.toInt();
        }
        r.maiorPI100 = qMax(r.maiorPI100, pi);
        if (pe != 0 && (r.menorPE100 == 0 || pe < r.menorPE100))
            r.menorPE100 = pe;
        if (tp == 0 || tp == 1)
            r.itens.push_back(std::move(item));
    }
    if (xml.hasError()) {
        erro = QStringLiteral("O registo da listagem está danificado: %1").arg(xml.errorString());
        return std::nullopt;
    }
    return r;
}
