// Table XML files of the table-level copy. Read as the XML restore reads them, any bytes give
// a schema the restore's check refuses (RuntimeError, a DTD among them), or one it takes into
// columns the table holds, each once, and then rows of exactly the schema's columns or a
// RuntimeError. Written from values and read back, texts, bytes and NULLs come back as they
// went, or the writer refuses.
//
// Input: first byte even, the file itself, checked against the table its bits 1-7 choose
// (tabela_viva.h). Odd: bits 1-2 the number of columns less one, the next byte one bit per
// column for text or bytes, then the values cut at lines "~~" (one starting with 0xFF is a
// NULL), the rows filled in order.
#include "apoio_fuzz.h"
#include "tabela_viva.h"
#include "backup/ficheiro_tabela_cabecalho.h"
#include "backup/ficheiro_tabela_xml.h"
#include "util/runtime_error.h"

#include <QSet>

namespace X = FicheiroTabelaXml;
using FicheiroTabelaDat::Genero;

namespace {

// The schema first, checked as the restore checks it before any statement; the rows only
// when it passes, each value taken from the file's position the check gives.
void comoAReposicao(std::uint8_t modo, const QByteArray &ficheiro)
{
    const TabelaEsquema &te = fuzz::tabelaDoModo(modo);
    const TransferenciaDados::TabelaBd viva = fuzz::tabelaViva(te, modo);
    const QString nome = te.nome + QStringLiteral(".xml");
    try {
        X::Leitor l(fuzz::escreve(nome, ficheiro), FicheiroTabelaCabecalho::limitesXml(viva));
        const FicheiroTabelaCabecalho::PlanoXml plano =
            FicheiroTabelaCabecalho::daReposicaoXml(nome, l.colunas(), te, viva);
        fuzz::exige(plano.colunas.size() == plano.indices.size());
        QSet<QString> vistas;
        for (qsizetype j = 0; j < plano.colunas.size(); ++j) {
            const ColunaEsquema *ce = te.coluna(plano.colunas[j]);
            fuzz::exige(ce && ce->nome == plano.colunas[j] && ce->nomePg() != viva.identidade);
            fuzz::exige(!vistas.contains(ce->nome) && plano.indices[j] >= 0 && plano.indices[j] < l.colunas().size());
            fuzz::exige(te.coluna(l.colunas()[plano.indices[j]]) == ce);
            vistas.insert(ce->nome);
        }
        if (plano.colunas.isEmpty())
            return; // only the numbering column: the restore reads no row
        QList<QVariant> valores;
        QList<QVariant> linha(plano.indices.size());
        for (int n = 0; n < 100000 && l.linha(valores); ++n) {
            fuzz::exige(valores.size() == l.colunas().size());
            for (qsizetype j = 0; j < plano.indices.size(); ++j)
                linha[j] = valores[plano.indices[j]];
            if (n == 0)
                fuzz::alcancou("FicheiroTabelaCabecalho::daReposicaoXml");
        }
    } catch (const RuntimeError &e) {
        fuzz::exige(!e.info().description.isEmpty());
    }
}

void idaEVolta(std::uint8_t modo, const std::uint8_t *dados, std::size_t tamanho)
{
    if (tamanho < 1)
        return;
    QList<X::Coluna> colunas;
    const int n = ((modo >> 1) & 3) + 1;
    for (int i = 0; i < n; ++i)
        colunas << X::Coluna{QStringLiteral("c%1").arg(i), (dados[0] >> i) & 1 ? Genero::Imagem : Genero::Texto, 0};
    const QList<QByteArray> pedacos = fuzz::pedacos(fuzz::bytes(dados + 1, tamanho - 1));
    const qsizetype linhas = pedacos.size() / n;

    const QString caminho = fuzz::ficheiro(QStringLiteral("escrito.xml"));
    QList<QVariant> escritos;
    try {
        X::Escritor e(caminho, colunas);
        for (qsizetype r = 0; r < linhas; ++r) {
            QList<QByteArray> valores;
            QList<bool> nulos;
            for (int i = 0; i < n; ++i) {
                const QByteArray &v = pedacos[r * n + i];
                valores << v;
                nulos << v.startsWith('\xff');
                escritos << (nulos.back() ? QVariant()
                                          : colunas[i].genero == Genero::Imagem ? QVariant(v) : QVariant(QString::fromUtf8(v)));
            }
            e.linha(valores, nulos);
        }
        e.fecha();
    } catch (const RuntimeError &) {
        return;
    }

    X::Leitor l(caminho);
    fuzz::exige(l.colunas().size() == n);
    QList<QVariant> valores;
    qsizetype k = 0;
    while (l.linha(valores)) {
        fuzz::exige(valores.size() == n);
        for (int i = 0; i < n; ++i, ++k) {
            fuzz::exige(k < escritos.size());
            fuzz::exige(valores[i].isNull() == escritos[k].isNull());
            if (!escritos[k].isNull())
                fuzz::exige(valores[i] == escritos[k]);
        }
    }
    fuzz::exige(k == escritos.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho)
{
    if (tamanho < 1)
        return 0;
    if (dados[0] & 1)
        idaEVolta(dados[0], dados + 1, tamanho - 1);
    else
        comoAReposicao(dados[0], fuzz::bytes(dados + 1, tamanho - 1));
    return 0;
}
