// The .xls side of the sheet reader. The file's decoding is not trusted in this process: a
// process of its own reads the file (zelvani_leitor_xls) and hands back the cells, which are
// checked here as any file's content is, counts and numbers included. Formulas are not
// evaluated: a formula cell reads the value last calculated, as the file keeps it.
#include "movements/leitor_folha.h"
#include "movements/leitor_xls_processo.h"
#include "movements/leitor_xls_programa.h"

#include "util/runtime_error.h"
#include "xls/protocolo_leitor_xls.h"

#include <QDate>
#include <QFile>
#include <QTime>
#include <QtEndian>

#include <vector>

namespace {

namespace P = ProtocoloLeitorXls;

// An encrypted workbook of the newer format travels in the same container as an .xls: its
// directory names the stream "EncryptedPackage".
bool contentorCifrado(const QString &caminho)
{
    // The name in UTF-16LE, 16 characters of two bytes; the explicit length is needed because the
    // literal contains zero bytes.
    static const QByteArray nome = QByteArray::fromRawData("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray anterior;
    while (!f.atEnd()) {
        const QByteArray bloco = f.read(1 << 20);
        if (bloco.isEmpty())
            break;
        // The last 32 bytes of the previous block go in front, so a name split between two 1 MiB
        // blocks is still found.
        if ((anterior.right(nome.size()) + bloco).contains(nome))
            return true;
        anterior = bloco;
    }
    return false;
}

// Takes the date from the first ten characters and the time from the last eight, so the separator
// between them is not looked at. "2024-03-05T10:20:30" gives both; "2024-03-05" gives midnight of
// that day, "10:20:30" a time without a date, and other text of up to ten characters comes back as
// it is.
QString textoIso(const QString &s)
{
    const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime h = QTime::fromString(s.right(8), QStringLiteral("HH:mm:ss"));
    if (s.size() > 10)
        return LeitorFolha::textoDataHora(d, h.isValid() ? h : QTime(0, 0));
    if (d.isValid())
        return LeitorFolha::textoDataHora(d, QTime(0, 0));
    return h.isValid() ? LeitorFolha::textoDataHora(QDate(), h) : s;
}

// A BIFF string holds at most 65,535 characters: 3 UTF-8 bytes each, and some room.
constexpr quint32 CargaMaxima = 256 * 1024;

// The reading process's records, as they arrive, into the table.
class Resposta {
public:
    Resposta(TabelaFolha &tabela, const QString &caminho, const QString &ficheiro)
        : m_tabela(tabela)
        , m_caminho(caminho)
        , m_ficheiro(ficheiro)
    {
    }

    // Takes the whole records at the start of `dados` and removes them.
    void consome(QByteArray &dados)
    {
        // A record is a type byte, a little-endian 32-bit length and the payload. Records are
        // handled in order while whole ones remain; an incomplete tail stays in `dados` for the
        // next call.
        qsizetype pos = 0;
        while (dados.size() - pos >= P::Cabecalho) {
            const char tipo = dados.at(pos);
            const quint32 tamanho = qFromLittleEndian<quint32>(dados.constData() + pos + 1);
            // Checked before waiting for the payload, so an oversized length fails at once instead
            // of making the buffer grow. A further record after the end record is refused too.
            if (m_acabou || tamanho > CargaMaxima)
                invalida();
            if (dados.size() - pos - P::Cabecalho < qsizetype(tamanho))
                break;
            registo(tipo, QByteArrayView(dados.constData() + pos + P::Cabecalho, tamanho));
            pos += P::Cabecalho + qsizetype(tamanho);
        }
        dados.remove(0, pos);
    }

    bool acabou() const { return m_acabou; }

    [[noreturn]] void invalida() const { recusa(QStringLiteral("o leitor devolveu uma resposta inválida.")); }
    [[noreturn]] void recusa(const QString &motivo) const
    {
        throw RuntimeError(ErroNumero::ArgumentoInvalido, LeitorFolha::erroInvalida(m_ficheiro, motivo));
    }

private:
    // Marks a value too long for a cell. It is kept in m_valores in place of a table number and
    // never reaches the table.
    static constexpr TabelaFolha::Id Excedido = ~TabelaFolha::Id(0);

    void registo(char tipo, QByteArrayView carga)
    {
        // A failure may come before the dimensions, so it is handled ahead of the order check;
        // falha always throws.
        if (tipo == P::Falha)
            falha(carga);
        if (tipo == P::Dimensoes) {
            dimensoes(carga);
            return;
        }
        // Values and cells are checked against the dimensions, which therefore have to come first.
        if (!m_dimensoes)
            invalida();
        switch (tipo) {
        case P::Texto: valor(QString::fromUtf8(carga)); break;
        case P::DataHora: valor(textoIso(QString::fromUtf8(carga))); break;
        case P::Numero: {
            // The size is checked before eight bytes are read from the payload.
            if (carga.size() != 8)
                invalida();
            valor(LeitorFolha::textoNumero(qFromLittleEndian<double>(carga.data())));
            break;
        }
        case P::Celula: celula(carga); break;
        case P::Fim:
            if (!carga.isEmpty())
                invalida();
            m_acabou = true;
            break;
        default: invalida();
        }
    }

    void dimensoes(QByteArrayView carga)
    {
        // Accepted once only; a second record would change the limits that earlier values and
        // cells were checked against.
        if (m_dimensoes || carga.size() != 8)
            invalida();
        m_dimensoes = true;
        const quint32 linhas = qFromLittleEndian<quint32>(carga.data());
        const quint32 colunas = qFromLittleEndian<quint32>(carga.data() + 4);
        // Both limits are compared as unsigned numbers before the conversion to int further down.
        if (linhas > quint32(LeitorFolha::MaximoLinhas))
            throw RuntimeError(ErroNumero::ArgumentoInvalido, LeitorFolha::erroLinhas(m_ficheiro));
        if (colunas > quint32(LeitorFolha::MaximoColunas))
            throw RuntimeError(ErroNumero::ArgumentoInvalido, LeitorFolha::erroColunas(m_ficheiro, 0));
        m_linhas = linhas;
        // Wider sheets are accepted, but celula then refuses a cell beyond the columns kept here.
        m_colunas = std::min<quint32>(colunas, P::Colunas);
        // Marks the last row even when its cells are empty; with zero rows the table keeps its
        // initial last row of 1.
        if (linhas > 0)
            m_tabela.marcaLinha(int(linhas));
    }

    // Appends one value to the list that cells refer to by position. With 3 rows and 2 columns six
    // values are accepted and a seventh is refused; the product is taken in 64 bits so that it
    // cannot wrap.
    void valor(const QString &texto)
    {
        // No more values than cells that can show them.
        if (m_valores.size() >= quint64(m_linhas) * m_colunas)
            invalida();
        // An overlong text is not refused yet, because only the cell that shows it can supply the
        // row and column for the message. An empty text is stored as 0 but still takes a position,
        // which keeps the numbering aligned.
        m_valores.push_back(texto.size() > LeitorFolha::MaximoCaracteres ? Excedido : m_tabela.textoUnico(texto));
    }

    // The nine bytes are row (4), column (1) and value number (4). Row and column count from 0,
    // the value from 1, and the value must already have arrived. Row 0, column 2, value 1 puts
    // m_valores[0] into row 1, column 3 of the table.
    void celula(QByteArrayView carga)
    {
        if (carga.size() != 9)
            invalida();
        const quint32 linha = qFromLittleEndian<quint32>(carga.data());
        // Goes through quint8 because char may be signed, and a byte above 127 would otherwise
        // become a huge column.
        const auto coluna = quint32(quint8(carga.at(4)));
        const quint32 valor = qFromLittleEndian<quint32>(carga.data() + 5);
        if (linha >= m_linhas || coluna >= m_colunas || valor == 0 || valor > m_valores.size())
            invalida();
        const TabelaFolha::Id id = m_valores[valor - 1];
        if (id == Excedido)
            throw RuntimeError(ErroNumero::ArgumentoInvalido,
                               LeitorFolha::erroTextoCelula(m_ficheiro, int(linha + 1), int(coluna + 1)));
        // The table takes no cell with number 0; the row itself is already covered by the
        // dimensions.
        if (id)
            m_tabela.celula(int(linha + 1), int(coluna + 1), id);
    }

    // Turns the failure record, a kind and a signed code of four bytes each, into the matching
    // error. No case returns, so none falls into the next; the code is shown only for P::Outra.
    [[noreturn]] void falha(QByteArrayView carga) const
    {
        if (carga.size() != 8)
            invalida();
        const quint32 tipo = qFromLittleEndian<quint32>(carga.data());
        const auto codigo = qint32(qFromLittleEndian<quint32>(carga.data() + 4));
        switch (tipo) {
        case P::NaoAbre: throw RuntimeError(ErroNumero::FicheiroNaoEncontrado, LeitorFolha::erroAbrir(m_ficheiro));
        case P::NaoLivro:
            // Only here is the file itself searched, to tell an encrypted workbook from something
            // that is no workbook.
            throw RuntimeError(ErroNumero::ArgumentoInvalido, contentorCifrado(m_caminho)
                                                                  ? LeitorFolha::erroProtegido(m_ficheiro)
                                                                  : LeitorFolha::erroNaoLivro(m_ficheiro));
        case P::Protegido: throw RuntimeError(ErroNumero::ArgumentoInvalido, LeitorFolha::erroProtegido(m_ficheiro));
        case P::Memoria: recusa(QStringLiteral("a folha precisa de mais memória do que a leitura permite."));
        case P::Estrutura: recusa(QStringLiteral("estrutura interna inconsistente."));
        case P::Codificacao: recusa(QStringLiteral("texto numa codificação que não é possível ler."));
        case P::Outra: recusa(QStringLiteral("erro %1 ao ler o livro.").arg(codigo));
        default: invalida();
        }
    }

    // These three are references, so the table and both strings must outlive this object.
    TabelaFolha &m_tabela;
    const QString &m_caminho;
    const QString &m_ficheiro;
    bool m_dimensoes = false;
    bool m_acabou = false;
    quint32 m_linhas = 0;
    quint32 m_colunas = 0;
    // Position n - 1 holds the table number of value n, 0 for an empty text, or Excedido.
    std::vector<TabelaFolha::Id> m_valores;
};

} // namespace

// Feeds the process's output to Resposta as it arrives, then judges how the process ended. Cells
// go into m_tabela along the way, so a refusal can leave it partly filled; conclui is not called
// here.
void LeitorFolha::leXls(const QString &caminho, const LimitesLeitorXls &limites)
{
    Resposta resposta(m_tabela, caminho, m_ficheiro);
    ProcessoLeitorXls processo(programaLeitorXls(), caminho, limites);
    QByteArray dados;
    while (processo.le(dados))
        resposta.consome(dados);
    int codigo = 0;
    // The way the process ended is examined before the completeness of its answer, so that a time
    // limit is reported as such and not as an invalid response. recusa does not return, hence no
    // breaks.
    switch (processo.termina(codigo)) {
    case ProcessoLeitorXls::Termino::TempoCpu:
        resposta.recusa(QStringLiteral("o leitor excedeu o tempo de processamento permitido."));
    case ProcessoLeitorXls::Termino::TempoEsgotado: resposta.recusa(QStringLiteral("o leitor não terminou a tempo."));
    case ProcessoLeitorXls::Termino::SaidaExcessiva: resposta.recusa(QStringLiteral("o leitor devolveu dados a mais."));
    case ProcessoLeitorXls::Termino::Sinal: resposta.recusa(QStringLiteral("o leitor terminou sem resposta."));
    case ProcessoLeitorXls::Termino::Normal: break;
    }
    // No end record and no bytes left over counts as no answer, even if whole records came before.
    if (!resposta.acabou() && dados.isEmpty())
        resposta.recusa(QStringLiteral("o leitor terminou sem resposta."));
    // Success needs all three: the end record, exit code 0 and no bytes left. The last also
    // catches a tail shorter than a header, which consome leaves unread.
    if (!resposta.acabou() || codigo != 0 || !dados.isEmpty())
        resposta.invalida();
}
