// Any bytes as an .xlsx through the whole sheet reader. The reader refuses (RuntimeError) or
// gives a sheet within the format's limits, and the same parts stored or deflated read alike.
//
// Input: an archive as it is when it starts with "PK"; otherwise parts cut at lines "~~"
// that become, in order, the workbook, its relations, the first sheet, the shared texts,
// the styles and the content types.
#include "verifica_folha.h"
#include "util/runtime_error.h"

namespace {

struct Resultado {
    bool lida = false;
    QString erro;
    QList<QString> celulas;
};

Resultado le(const QByteArray &conteudo)
{
    Resultado r;
    try {
        const LeitorFolha folha(fuzz::escreve(QStringLiteral("livro.xlsx"), conteudo));
        fuzz::verificaFolha(folha);
        r.lida = true;
        r.celulas << QString::number(folha.ultimaLinha());
        for (int linha = 1; linha <= std::min(folha.ultimaLinha(), 200); ++linha)
            for (int coluna = 1; coluna <= LeitorFolha::Colunas; ++coluna)
                r.celulas << folha.texto(linha, coluna);
    } catch (const RuntimeError &e) {
        r.erro = e.info().description;
        fuzz::exige(!r.erro.isEmpty());
    }
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho)
{
    const QByteArray entrada = fuzz::bytes(dados, tamanho);
    if (entrada.startsWith("PK")) {
        (void)le(entrada);
        return 0;
    }
    static const QString nomes[] = {
        QStringLiteral("xl/workbook.xml"),     QStringLiteral("xl/_rels/workbook.xml.rels"),
        QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("xl/sharedStrings.xml"),
        QStringLiteral("xl/styles.xml"),       QStringLiteral("[Content_Types].xml"),
    };
    QList<std::pair<QString, QByteArray>> membros;
    const QList<QByteArray> partes = fuzz::pedacos(entrada);
    for (qsizetype i = 0; i < partes.size() && i < qsizetype(std::size(nomes)); ++i)
        membros.emplace_back(nomes[i], partes[i]);
    const Resultado guardado = le(fuzz::arquivo(membros, false));
    const Resultado comprimido = le(fuzz::arquivo(membros, true));
    fuzz::exige(guardado.lida == comprimido.lida && guardado.erro == comprimido.erro &&
                guardado.celulas == comprimido.celulas);
    return 0;
}
