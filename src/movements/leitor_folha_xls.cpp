// The .xls side of the sheet reader, through FreeXL. FreeXL does not evaluate formulas: their
// cells read as empty.
#include "movements/leitor_folha.h"

#include "util/runtime_error.h"

#include <QDate>
#include <QFile>
#include <QTime>

#include <freexl.h>

#include <algorithm>

namespace {

struct Livro {
    const void *h = nullptr;
    ~Livro()
    {
        if (h)
            freexl_close(h);
    }
};

// An encrypted workbook of the newer format travels in the same container as an .xls: its
// directory names the stream "EncryptedPackage".
bool contentorCifrado(const QString &caminho)
{
    static const QByteArray nome = QByteArray::fromRawData("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray anterior;
    while (!f.atEnd()) {
        const QByteArray bloco = f.read(1 << 20);
        if (bloco.isEmpty())
            break;
        if ((anterior.right(nome.size()) + bloco).contains(nome))
            return true;
        anterior = bloco;
    }
    return false;
}

QString detalhe(int codigo)
{
    switch (codigo) {
    case FREEXL_INSUFFICIENT_MEMORY: return QStringLiteral("memória insuficiente.");
    case FREEXL_CRAFTED_FILE: return QStringLiteral("estrutura interna inconsistente.");
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET: return QStringLiteral("texto numa codificação que não é possível ler.");
    default: return QStringLiteral("erro %1 ao ler o livro.").arg(codigo);
    }
}

[[noreturn]] void falha(const QString &caminho, int codigo)
{
    switch (codigo) {
    case FREEXL_FILE_NOT_FOUND: throw RuntimeError(ErroNumero::FicheiroNaoEncontrado, LeitorFolha::erroAbrir());
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        if (contentorCifrado(caminho))
            throw RuntimeError(ErroNumero::ArgumentoInvalido, LeitorFolha::erroProtegido());
        throw RuntimeError(ErroNumero::ArgumentoInvalido, LeitorFolha::erroNaoLivro());
    default: throw RuntimeError(ErroNumero::ArgumentoInvalido, LeitorFolha::erroDanificado(detalhe(codigo)));
    }
}

QString textoIso(const char *t)
{
    const QString s = QString::fromUtf8(t);
    const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime h = QTime::fromString(s.right(8), QStringLiteral("HH:mm:ss"));
    if (s.size() > 10)
        return LeitorFolha::textoDataHora(d, h.isValid() ? h : QTime(0, 0));
    if (d.isValid())
        return LeitorFolha::textoDataHora(d, QTime(0, 0));
    return h.isValid() ? LeitorFolha::textoDataHora(QDate(), h) : s;
}

} // namespace

void LeitorFolha::leXls(const QString &caminho)
{
    Livro l;
    const int aberto = freexl_open(QFile::encodeName(caminho).constData(), &l.h);
    if (aberto != FREEXL_OK)
        falha(caminho, aberto);
    unsigned int protegido = 0;
    if (freexl_get_info(l.h, FREEXL_BIFF_PASSWORD, &protegido) == FREEXL_OK && protegido == FREEXL_BIFF_OBFUSCATED)
        throw RuntimeError(ErroNumero::ArgumentoInvalido, erroProtegido());
    if (const int r = freexl_select_active_worksheet(l.h, 0); r != FREEXL_OK)
        falha(caminho, r);
    unsigned int linhas = 0;
    unsigned short colunas = 0;
    if (const int r = freexl_worksheet_dimensions(l.h, &linhas, &colunas); r != FREEXL_OK)
        falha(caminho, r);
    if (linhas > unsigned(MaximoLinhas))
        throw RuntimeError(ErroNumero::ArgumentoInvalido, erroLinhas(m_ficheiro));
    if (colunas > MaximoColunas)
        throw RuntimeError(ErroNumero::ArgumentoInvalido, erroColunas(m_ficheiro, 0));

    const unsigned short ate = std::min<unsigned short>(colunas, Colunas);
    for (unsigned int r = 0; r < linhas; ++r) {
        m_tabela.marcaLinha(int(r + 1));
        for (unsigned short c = 0; c < ate; ++c) {
            FreeXL_CellValue v;
            if (const int e = freexl_get_cell_value(l.h, r, c, &v); e != FREEXL_OK)
                falha(caminho, e);
            QString t;
            switch (v.type) {
            case FREEXL_CELL_INT: t = textoNumero(v.value.int_value); break;
            case FREEXL_CELL_DOUBLE: t = textoNumero(v.value.double_value); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT: t = QString::fromUtf8(v.value.text_value); break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: t = textoIso(v.value.text_value); break;
            default: break;
            }
            if (t.size() > MaximoCaracteres)
                throw RuntimeError(ErroNumero::ArgumentoInvalido, erroTextoCelula(m_ficheiro, int(r + 1), c + 1));
            if (const TabelaFolha::Id id = m_tabela.textoUnico(t))
                m_tabela.celula(int(r + 1), c + 1, id);
        }
    }
}
