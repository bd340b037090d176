/*
 * Tells a workbook's format from its leading bytes, hands it to the matching reader and turns cell
 * values into regional texts. The constructor stores the bare file name first, because the
 * refusals raised in le quote it, then le checks the path, picks the reader and closes the table.
 * The converters are static and hold no state: textoSerial splits a serial into day and time for
 * textoDataHora, or falls back to textoNumero when it is out of range.
 */
#include "movements/leitor_folha.h"

#include "util/ediv.h"
#include "util/ficheiro_normal.h"
#include "util/regionais.h"
#include "util/runtime_error.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <charconv>
#include <cmath>

namespace {

const QByteArray AssinaturaZip("PK\x03\x04", 4);
const QByteArray AssinaturaOle("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

} // namespace

LeitorFolha::LeitorFolha(const QString &caminho, const LimitesLeitorXls &limites)
    : m_ficheiro(QFileInfo(caminho).fileName())
{
    // Danificado carries only the detail, so the file name is added here; any other RuntimeError
    // passes through unchanged.
    try {
        le(caminho, limites);
    } catch (const Danificado &d) {
        throw RuntimeError(ErroNumero::ArgumentoInvalido, erroDanificado(m_ficheiro, d.info().description));
    }
}

void LeitorFolha::le(const QString &caminho, const LimitesLeitorXls &limites)
{
    const QFileInfo info(caminho);
    if (!info.exists())
        throw RuntimeError(ErroNumero::FicheiroNaoEncontrado, erroAbrir(m_ficheiro));
    if (!info.isFile())
        throw RuntimeError(ErroNumero::ArgumentoInvalido, erroNaoRegular(m_ficheiro));
    QByteArray inicio;
    {
        // The block closes this handle before a reader is given the path.
        QFile f(caminho);
        if (!f.open(QIODevice::ReadOnly))
            throw RuntimeError(ErroNumero::FicheiroNaoEncontrado, erroAbrir(m_ficheiro));
        if (f.size() == 0)
            throw RuntimeError(ErroNumero::ArgumentoInvalido, erroVazio(m_ficheiro));
        // A file shorter than eight bytes gives fewer here, so it can't equal the eight-byte
        // signature and is refused unless it starts with the four-byte one.
        inicio = f.read(8);
    }
    if (inicio.startsWith(AssinaturaZip))
        leXlsx(caminho);
    else if (inicio == AssinaturaOle)
        leXls(caminho, limites);
    else
        throw RuntimeError(ErroNumero::ArgumentoInvalido, erroNaoLivro(m_ficheiro));
    m_tabela.conclui();
}

QString LeitorFolha::textoNumero(double valor)
{
    if (!std::isfinite(valor))
        return QString();
    // Also catches negative zero, which would otherwise come out as "-0".
    if (valor == 0)
        return QStringLiteral("0");
    // 15 significant digits as mantissa and exponent ("%.14e" with a point, whatever the
    // locale), then written out without the exponent.
    char buf[40];
    // One digit before the point and 14 after make the 15; the longest result, about 22
    // characters, fits the buffer.
    const auto fim = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::scientific, 14).ptr;
    const QByteArray t(buf, fim - buf);
    const qsizetype e = t.indexOf('e');
    const bool negativo = t.startsWith('-');
    QByteArray digitos = t.mid(negativo ? 1 : 0, e - (negativo ? 1 : 0));
    digitos.remove(1, 1); // the point
    const int expoente = t.mid(e + 1).toInt();
    // Zeros dropped here from a whole number are put back below: 1200000 leaves "12" with 7
    // integer digits, so five zeros are appended.
    while (digitos.size() > 1 && digitos.endsWith('0'))
        digitos.chop(1);
    // How many digits stand before the separator. 1234.5 has digits "12345" and exponent 3, so 4:
    // "1234", separator, "5". 0.05 has "5" and exponent -2, so -1: "0", separator, one zero, "5".
    const int inteiros = expoente + 1;
    QString r;
    if (inteiros <= 0)
        r = QStringLiteral("0") + DefRegionais::actuais().SeparadorDecimal + QString(-inteiros, u'0')
            + QString::fromLatin1(digitos);
    else if (inteiros >= digitos.size())
        r = QString::fromLatin1(digitos) + QString(inteiros - digitos.size(), u'0');
    else
        r = QString::fromLatin1(digitos.left(inteiros)) + DefRegionais::actuais().SeparadorDecimal
            + QString::fromLatin1(digitos.mid(inteiros));
    return negativo ? u'-' + r : r;
}

QString LeitorFolha::textoDataHora(const QDate &data, const QTime &hora)
{
    EDiv &e = EDiv::partilhado();
    const QString d = data.isValid() ? e.GData(data.toString(QStringLiteral("yyyy-MM-dd"))) : QString();
    // Midnight is left out only beside a valid date; on its own it is still written.
    const QString h = hora.isValid() && (!data.isValid() || hora != QTime(0, 0)) ? e.GHora(hora, true, false)
                                                                                   : QString();
    if (d.isEmpty())
        return h;
    return h.isEmpty() ? d : d + u' ' + h;
}

QString LeitorFolha::textoSerial(double serial, bool sistema1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466) // past 9999-12-31
        return textoNumero(serial);
    double dias = std::floor(serial);
    // Rounding to whole seconds can reach a full day: 61.999999 gives 86400, which must carry to
    // day 62 at 00:00:00, since QTime would wrap to midnight of day 61.
    qint64 segundos = std::llround((serial - dias) * 86400.0);
    if (segundos >= 86400) {
        dias += 1;
        segundos -= 86400;
    }
    const QTime hora = QTime(0, 0).addSecs(int(segundos));
    const qint64 n = qint64(dias);
    QDate data;
    if (sistema1904)
        data = QDate(1904, 1, 1).addDays(n);
    else if (n >= 60)
        data = QDate(1899, 12, 30).addDays(n);
    else if (n >= 1)
        data = QDate(1899, 12, 31).addDays(n);
    // Day 0 of the 1900 system is a time alone.
    return textoDataHora(data, hora);
}

QString LeitorFolha::erroAbrir(const QString &ficheiro)
{
    return QStringLiteral("Não foi possível abrir o ficheiro %1.").arg(ficheiro);
}

QString LeitorFolha::erroNaoRegular(const QString &ficheiro)
{
    return FicheiroNormal::texto(ficheiro);
}

QString LeitorFolha::erroNaoLivro(const QString &ficheiro)
{
    return QStringLiteral("O ficheiro %1 não é um livro .xls ou .xlsx válido.").arg(ficheiro);
}

QString LeitorFolha::erroDanificado(const QString &ficheiro, const QString &detalhe)
{
    return QStringLiteral("O ficheiro %1 está danificado: ").arg(ficheiro) + detalhe;
}

QString LeitorFolha::erroVazio(const QString &ficheiro)
{
    return QStringLiteral("O ficheiro %1 está vazio.").arg(ficheiro);
}

QString LeitorFolha::erroProtegido(const QString &ficheiro)
{
    return QStringLiteral("O ficheiro %1 está protegido por palavra-passe e não pode ser lido.").arg(ficheiro);
}

QString LeitorFolha::erroInvalida(const QString &ficheiro, const QString &detalhe)
{
    // Both values go in with a single arg call, so a "%2" inside a file name is not taken for the
    // detail's place.
    return QStringLiteral("O ficheiro %1 não é uma folha de cálculo válida: %2").arg(ficheiro, detalhe);
}

QString LeitorFolha::erroLinhas(const QString &ficheiro)
{
    return erroInvalida(ficheiro, QStringLiteral("a folha tem mais de 1.048.576 linhas."));
}

QString LeitorFolha::erroColunas(const QString &ficheiro, int linha)
{
    if (linha < 1)
        return erroInvalida(ficheiro, QStringLiteral("a folha tem mais de 16.384 colunas."));
    return erroInvalida(ficheiro, QStringLiteral("a linha %1 tem mais de 16.384 colunas.").arg(linha));
}

QString LeitorFolha::erroTextoCelula(const QString &ficheiro, int linha, int coluna)
{
    return erroInvalida(ficheiro,
                        QStringLiteral("a célula da linha %1, coluna %2 tem mais de 32.767 caracteres.").arg(linha).arg(coluna));
}
