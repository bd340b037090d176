// Any bytes as an .xls through the .xls reading process's own reader (src/xls/), run here so
// that libFuzzer follows its coverage: the compound file, the workbook's globals, the first
// sheet. Whatever the input, it is refused (FalhaXls) or read with the dimensions first, every
// cell within them and every text valid UTF-8, and the file is closed either way.
//
// Input: the file; the compound-file signature is put in front when it is missing.
#include "apoio_fuzz.h"
#include "xls/contentor_ole.h"
#include "xls/falha_xls.h"
#include "xls/livro_biff.h"

#include <QByteArrayView>

#include <unistd.h>

namespace {

class Verifica : public xls::DestinoFolha {
public:
    void dimensoes(std::uint32_t linhas, std::uint32_t colunas) override
    {
        fuzz::exige(!m_dimensoes);
        m_dimensoes = true;
        m_linhas = linhas;
        m_colunas = colunas;
    }
    void numero(std::uint32_t l, std::uint16_t c, double) override { dentro(l, c); }
    void texto(std::uint32_t l, std::uint16_t c, std::string_view t) override { textoEm(l, c, t); }
    void data(std::uint32_t l, std::uint16_t c, std::string_view t) override
    {
        textoEm(l, c, t);
        fuzz::exige(t.size() >= 8);
    }
    void partilhado(std::uint32_t l, std::uint16_t c, std::uint32_t, std::string_view t) override { textoEm(l, c, t); }

    bool m_dimensoes = false;

private:
    void dentro(std::uint32_t l, std::uint16_t c) const { fuzz::exige(m_dimensoes && l < m_linhas && c < m_colunas); }
    void textoEm(std::uint32_t l, std::uint16_t c, std::string_view t) const
    {
        dentro(l, c);
        fuzz::exige(!t.empty() && QByteArrayView(t.data(), qsizetype(t.size())).isValidUtf8());
    }

    std::uint32_t m_linhas = 0;
    std::uint32_t m_colunas = 0;
};

// The lowest descriptor free now.
int descritorLivre()
{
    const int fd = ::dup(0);
    fuzz::exige(fd >= 0);
    ::close(fd);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho)
{
    static const QByteArray assinatura = QByteArray::fromHex("d0cf11e0a1b11ae1");
    QByteArray livro = fuzz::bytes(dados, tamanho);
    if (!livro.startsWith(assinatura))
        livro.prepend(assinatura);
    const QByteArray caminho = QFile::encodeName(fuzz::escreve(QStringLiteral("livro.xls"), livro));
    const int livre = descritorLivre();
    try {
        const xls::ContentorOle contentor(caminho.constData());
        const xls::FluxoOle fluxo = contentor.fluxo({"Workbook", "Book"});
        xls::LivroBiff biff(fluxo);
        Verifica v;
        biff.lePrimeiraFolha(v);
        fuzz::exige(v.m_dimensoes);
        fuzz::alcancou("LivroBiff::lePrimeiraFolha");
    } catch (const xls::FalhaXls &e) {
        fuzz::exige(e.tipo >= ProtocoloLeitorXls::NaoAbre && e.tipo <= ProtocoloLeitorXls::Outra);
    }
    // Read or refused, the file is closed: a descriptor left open would be the first free one.
    fuzz::exige(descritorLivre() == livre);
    return 0;
}
