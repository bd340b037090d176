// Table data files of the table-level copy. Read as the binary restore reads them, any bytes
// give a header the restore's check refuses (RuntimeError), or one it takes into columns of the
// table, each once, and then rows of exactly the header's columns or a RuntimeError. Written
// from values and read back, texts (valid UTF-8, as the server gives them), bytes, small
// integers and NULLs come back as they went.
//
// Input: first byte even, the file itself, checked against the table its bits 1-7 choose
// (tabela_viva.h). Odd: bits 1-2 the number of columns less one, the next byte two bits per
// column for its kind, then the values cut at lines "~~" (one starting with 0xFF is a NULL),
// the rows filled in order.
#include "apoio_fuzz.h"
#include "backup/ficheiro_tabela_cabecalho.h"
#include "tabela_viva.h"
#include "transferencia/ficheiro_tabela_dat.h"
#include "util/runtime_error.h"

#include <QSet>

namespace D = FicheiroTabelaDat;

namespace {

// The header first, checked as the restore checks it before any statement; the rows only
// when it passes.
void comoAReposicao(std::uint8_t modo, const QByteArray &ficheiro)
{
    const TabelaEsquema &te = fuzz::tabelaDoModo(modo);
    const TransferenciaDados::TabelaBd viva = fuzz::tabelaViva(te, modo);
    const QString nome = te.nome + QStringLiteral(".dat");
    try {
        D::Leitor l(fuzz::escreve(nome, ficheiro));
        const FicheiroTabelaCabecalho::Plano plano = FicheiroTabelaCabecalho::daReposicao(nome, l.colunas(), te, viva);
        fuzz::exige(plano.colunas.size() == l.colunas().size());
        QSet<QString> vistas;
        for (const QString &c : plano.colunas) {
            const ColunaEsquema *ce = te.coluna(c);
            fuzz::exige(ce && ce->nome == c && ce->tipo != TipoColuna::Identidade && !vistas.contains(c));
            vistas.insert(c);
        }
        for (const TransferenciaDados::MudancaEstrutura::Acrescimo &a : plano.estrutura.acrescentar) {
            fuzz::exige(vistas.contains(a.coluna));
            for (const TransferenciaDados::ColunaBd &c : viva.colunas)
                fuzz::exige(c.nomePg != a.coluna.toLower());
        }
        for (const TransferenciaDados::MudancaEstrutura::Alargamento &a : plano.estrutura.alargar)
            fuzz::exige(vistas.contains(a.coluna) && a.tamanho > 0 && a.tamanho <= 8000);

        QList<D::Valor> valores;
        for (int n = 0; n < 100000 && l.linha(valores); ++n) {
            fuzz::exige(valores.size() == l.colunas().size());
            for (qsizetype i = 0; i < l.colunas().size(); ++i)
                (void)l.nomeBruto(i);
            if (n == 0)
                fuzz::alcancou("FicheiroTabelaCabecalho::daReposicao");
        }
    } catch (const RuntimeError &e) {
        fuzz::exige(!e.info().description.isEmpty());
    }
}

QVariant esperado(const D::Coluna &c, const QByteArray &v)
{
    switch (c.genero) {
    case D::Genero::Imagem: return v;
    case D::Genero::Smallint: return QString::number(v.toInt());
    default: return QString::fromUtf8(v);
    }
}

void idaEVolta(std::uint8_t modo, const std::uint8_t *dados, std::size_t tamanho)
{
    if (tamanho < 1)
        return;
    static const D::Genero generos[] = {D::Genero::Varchar, D::Genero::Texto, D::Genero::Smallint, D::Genero::Imagem};
    QList<D::Coluna> colunas;
    const int n = ((modo >> 1) & 3) + 1;
    for (int i = 0; i < n; ++i)
        colunas << D::Coluna::de(QStringLiteral("c%1").arg(i), generos[(dados[0] >> (2 * i)) & 3], 50);
    const QList<QByteArray> pedacos = fuzz::pedacos(fuzz::bytes(dados + 1, tamanho - 1));
    const qsizetype linhas = pedacos.size() / n;

    const QString caminho = fuzz::ficheiro(QStringLiteral("escrito.dat"));
    QList<QVariant> escritos;
    try {
        D::Escritor e(caminho);
        e.cabecalho(colunas);
        for (qsizetype i = 0; i < linhas * n; ++i) {
            const D::Coluna &c = colunas[i % n];
            const bool nulo = pedacos[i].startsWith('\xff');
            // Texts come from the server, always valid UTF-8.
            const QByteArray v = c.genero == D::Genero::Imagem ? pedacos[i] : QString::fromUtf8(pedacos[i]).toUtf8();
            e.valor(c, v, nulo);
            escritos << (nulo ? QVariant() : esperado(c, v));
        }
        e.fecha();
    } catch (const RuntimeError &) {
        return; // a value its column cannot hold
    }

    D::Leitor l(caminho);
    fuzz::exige(l.colunas().size() == n);
    for (int i = 0; i < n; ++i)
        fuzz::exige(l.colunas()[i].nome == colunas[i].nome && l.colunas()[i].tipo == colunas[i].tipo);
    QList<D::Valor> valores;
    qsizetype k = 0;
    while (l.linha(valores)) {
        fuzz::exige(valores.size() == n);
        for (int i = 0; i < n; ++i, ++k) {
            fuzz::exige(k < escritos.size());
            fuzz::exige(valores[i].coluna == colunas[i].nome && valores[i].ado == colunas[i].ado);
            fuzz::exige(valores[i].valor.isNull() == escritos[k].isNull());
            if (!escritos[k].isNull())
                fuzz::exige(valores[i].valor == escritos[k]);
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
