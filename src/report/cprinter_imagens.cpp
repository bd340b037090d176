// cPrinter: the picture store, pictures and circles, and dropping everything.
#include "report/cprinter.h"

#include "report/documento_relatorio.h"
#include "util/runtime_error.h"
#include "report/janela_previsao.h"

// The returned index is what PDrawImg takes. After LimpaTudo slot 0 holds a null image, so the
// next picture gets 1.
qint32 cPrinter::PNewImg(const QImage &stdPicture)
{
    m_imagens.push_back(stdPicture);
    return qint32(m_imagens.size()) - 1;
}

void cPrinter::PDrawImg(qint32 &NImg, double y, double x, std::optional<double> Width, std::optional<double> height,
                        qint32, const QVariant &)
{
    // 0 asks for the newest picture, and its index is written back to the caller: with three
    // slots, 0 becomes 2. If slot 0 is the sole one, it stays 0.
    if (NImg == 0)
        NImg = qint32(m_imagens.size()) - 1;
    if (NImg < 0 || NImg >= qint32(m_imagens.size()))
        throw RuntimeError(ErroNumero::IndiceForaDoAlcance, QStringLiteral("Subscript out of range"));
    const QImage &img = m_imagens[size_t(NImg)];
    if (img.isNull())
        return;
    ReportDocument &d = doc();
    const double X = double(ConvertmmTW(x)) + d.margens.esquerda;
    const double Y = double(ConvertmmTW(y)) + d.margens.topo;
    std::optional<double> w;
    std::optional<double> h;
    if (Width)
        w = double(ConvertmmTW(*Width));
    if (height)
        h = double(ConvertmmTW(*height));
    d.imagem(img, X, Y, w, h);
}

void cPrinter::pCircle(double y, double x, double Raio, double Exp)
{
    ReportDocument &d = doc();
    const double X = double(ConvertmmTW(x)) + d.margens.esquerda;
    const double Y = double(ConvertmmTW(y)) + d.margens.topo;
    const double antes = d.caneta.largura;
    d.caneta.largura = ConvertmmTW(Exp / 10);
    // The radius is converted but, unlike the position, not shifted by the margins.
    d.circulo(X, Y, double(ConvertmmTW(Raio)));
    d.caneta.largura = antes;
}

// The signals are cut before m_doc is cleared, because the slots use m_doc without a check.
// Afterwards doc() throws until initPrint runs again, while Show and Wait return at once.
void cPrinter::LimpaTudo()
{
    // The window stays until the surface ends; only the surface lets go of its document.
    for (const auto &c : m_ligacoes)
        disconnect(c);
    m_ligacoes.clear();
    m_doc = nullptr;
    m_imagens.assign(1, QImage());
}
