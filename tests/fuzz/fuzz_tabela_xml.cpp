// Table XML files of the table-level copy. Read as they come, any bytes give rows of exactly
// the schema's columns or a RuntimeError (a DTD among them). Written from values and read
// back, texts, bytes and NULLs come back as they went, or the writer refuses.
//
// Input: first byte even, the file itself. Odd: bits 1-2 the number of columns less one, the
// next byte one bit per column for text or bytes, then the values cut at lines "~~" (one
// starting with 0xFF is a NULL), the rows filled in order.
#include "apoio_fuzz.h"
#include "backup/ficheiro_tabela_xml.h"
#include "util/runtime_error.h"

namespace X = FicheiroTabelaXml;
using FicheiroTabelaDat::Genero;

namespace {

void leComoVem(const QByteArray &ficheiro)
{
    try {
        X::Leitor l(fuzz::escreve(QStringLiteral("t.xml"), ficheiro));
        QList<QVariant> valores;
        for (int n = 0; n < 100000 && l.linha(valores); ++n)
            fuzz::exige(valores.size() == l.colunas().size());
    } catch (const RuntimeError &) {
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
        leComoVem(fuzz::bytes(dados + 1, tamanho - 1));
    return 0;
}
