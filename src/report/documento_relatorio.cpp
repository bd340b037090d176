/*
 * Builds a report as a list of pages holding drawn items, with coordinates in twips, and lets
 * pages be reopened, viewed and searched. iniciaDocumento has to come before drawing, because
 * items without a target page are dropped. Shapes, images and boxed text go to the coordinates
 * given, while paragrafo and continuaTexto flow text from curY, wrap it through quebraLinha and
 * open new pages when needed. Font, margins, alignment, pen and brush are shared state read at the
 * moment of drawing, so callers set them first. Signals announce the end and start of pages, and
 * their handlers can draw on the page concerned.
 */
#include "report/documento_relatorio.h"

#include "report/catalogo_impressoras.h"

#include <algorithm>
#include <cmath>

using namespace relatorio;

namespace {

// A line as wide as its box fits: both widths come from the same measurement.
constexpr double Folga = 0.01;

struct Papel {
    int codigo;
    double largura;
    double altura;
};
// Portrait sizes in twips. The first entry is also the fallback for unknown codes in
// setCodigoPapel, so its place matters.
constexpr Papel Papeis[] = {
    {9, 11906, 16838}, {1, 12240, 15840}, {8, 16838, 23811}, {11, 8391, 11906},
};

// The pair is replaced before the lone carriage return; in the other order "\r\n" would become two
// line breaks.
QString semQuebrasWindows(const QString &texto)
{
    if (!texto.contains(u'\r'))
        return texto;
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

// Gives 0 for left, 1 for centre, 2 for right and 3 for justified. Codes 0 to 8 are a grid of
// three columns, so 8 is right; codes out of range count as left.
int grupoHorizontal(int codigo)
{
    if (codigo >= 9 && codigo <= 11)
        return 3;
    if (codigo < 0 || codigo > 11)
        return 0;
    return codigo % 3;
}

// Gives 0 for top, 1 for middle and 2 for bottom. The grid row is the quotient, so 8 is bottom;
// among the justified codes 10 is middle.
int grupoVertical(int codigo)
{
    if (codigo >= 9 && codigo <= 11)
        return codigo - 9;
    if (codigo < 0 || codigo > 11)
        return 0;
    return codigo / 3;
}

} // namespace

EspacoLinhas EspacoLinhas::deTexto(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.endsWith(u"mm", Qt::CaseInsensitive)) {
        bool ok = false;
        const double mm = t.chopped(2).trimmed().toDouble(&ok);
        if (ok)
            return {true, double(float(mm) * 56.7f)};
    }
    bool ok = false;
    const double p = t.toDouble(&ok);
    return ok ? EspacoLinhas{false, p} : EspacoLinhas{};
}

ReportDocument::ReportDocument(QObject *parent, std::shared_ptr<const MedidorTexto> medidor)
    : QObject(parent), m_medidor(std::move(medidor))
{
}

ReportDocument::~ReportDocument() = default;

// Takes the paper size from the printer, unless a paper code or page size was set explicitly; that
// choice survives a change of printer.
void ReportDocument::setNomeDispositivo(const QString &nome)
{
    m_nomeDispositivo = nome;
    if (m_papelEscolhido)
        return;
    const QSizeF pontos = PrinterCatalog::actual().defaultPageSize(nome).size(QPageSize::Point);
    // A point is 20 twips.
    m_larguraRetrato = std::nearbyint(pontos.width() * 20);
    m_alturaRetrato = std::nearbyint(pontos.height() * 20);
    m_codigoPapel = 9;
    // Sizes within 30 twips of a known paper snap to its exact figures: 595 by 842 points give
    // 11900 by 16840, which becomes 11906 by 16838. Without a match the printer's size stays,
    // under code 9.
    for (const Papel &p : Papeis)
        if (std::abs(p.largura - m_larguraRetrato) < 30 && std::abs(p.altura - m_alturaRetrato) < 30) {
            m_codigoPapel = p.codigo;
            m_larguraRetrato = p.largura;
            m_alturaRetrato = p.altura;
        }
}

void ReportDocument::setCodigoPapel(int codigo)
{
    m_papelEscolhido = true;
    m_codigoPapel = codigo;
    // Code 256 keeps the current dimensions, which setAlturaPagina and setLarguraPagina can then
    // change.
    if (codigo == 256)
        return;
    Papel escolhido = Papeis[0];
    for (const Papel &p : Papeis)
        if (p.codigo == codigo)
            escolhido = p;
    m_codigoPapel = escolhido.codigo;
    m_larguraRetrato = escolhido.largura;
    m_alturaRetrato = escolhido.altura;
}

// Sizes are stored as portrait, so with m_orientacao 1 the page height goes into the portrait
// width. setLarguraPagina mirrors this.
void ReportDocument::setAlturaPagina(double twips)
{
    m_papelEscolhido = true;
    (m_orientacao == 1 ? m_larguraRetrato : m_alturaRetrato) = twips;
}

void ReportDocument::setLarguraPagina(double twips)
{
    m_papelEscolhido = true;
    (m_orientacao == 1 ? m_alturaRetrato : m_larguraRetrato) = twips;
}

double ReportDocument::alturaLinha() const
{
    // A fixed spacing ignores the font. Otherwise the value is a percentage of the font's line
    // height: 150 on a base of 240 gives 360.
    if (espacoLinhas.fixo)
        return espacoLinhas.valor;
    const double base = m_medidor->alturaLinha(fonte);
    return espacoLinhas.valor == 100 ? base : base * espacoLinhas.valor / 100.0;
}

// --- Drawing ---

PaginaRelatorio *ReportDocument::alvo()
{
    // The target is -1 once the document has ended, and drawing then does nothing. The pointer
    // returned is good until m_paginas changes, as a new page can move the vector's storage.
    if (m_alvo < 0 || m_alvo >= int(m_paginas.size()))
        return nullptr;
    return &m_paginas[size_t(m_alvo)];
}

// Pages grow by moving their items: a throwing move would make the vector copy them instead.
static_assert(std::is_nothrow_move_constructible_v<ItemPagina>);
static_assert(std::is_nothrow_move_constructible_v<PaginaRelatorio>);

void ReportDocument::acrescenta(ItemPagina &&item)
{
    if (PaginaRelatorio *p = alvo())
        p->itens.push_back(std::move(item));
}

void ReportDocument::linha(double x1, double y1, double x2, double y2)
{
    acrescenta(ItemLinha{QPointF(x1, y1), QPointF(x2, y2), caneta});
}

void ReportDocument::rectangulo(double esquerda, double topo, double direita, double fundo, double canto1,
                                double canto2)
{
    // Normalising lets the corners come in either order.
    acrescenta(ItemRectangulo{QRectF(QPointF(esquerda, topo), QPointF(direita, fundo)).normalized(), caneta, pincel,
                              canto1, canto2});
}

void ReportDocument::circulo(double x, double y, double raio)
{
    acrescenta(ItemElipse{QRectF(x - raio, y - raio, 2 * raio, 2 * raio), caneta, pincel});
}

void ReportDocument::imagem(const QImage &img, double x, double y, std::optional<double> largura,
                            std::optional<double> altura)
{
    if (img.isNull())
        return;
    // An image without a resolution counts as 96 dots per inch, so 192 pixels measure 2880 twips.
    const double ppmX = img.dotsPerMeterX() > 0 ? img.dotsPerMeterX() : 96 / 0.0254;
    const double ppmY = img.dotsPerMeterY() > 0 ? img.dotsPerMeterY() : 96 / 0.0254;
    const double propriaL = img.width() / ppmX / 0.0254 * 1440;
    const double propriaA = img.height() / ppmY / 0.0254 * 1440;
    double l = propriaL;
    double a = propriaA;
    // Given one side, the other follows the image's proportions: an image of 2880 by 1440 asked
    // for at width 1440 becomes 720 high. Given both, it is stretched to them.
    if (largura && altura) {
        l = *largura;
        a = *altura;
    } else if (largura) {
        l = *largura;
        a = propriaL > 0 ? propriaA * l / propriaL : 0;
    } else if (altura) {
        a = *altura;
        l = propriaA > 0 ? propriaL * a / propriaA : 0;
    }
    acrescenta(ItemImagem{QRectF(x, y, l, a), img});
}

// Finds how much of the text goes on one line. mostrados counts the characters to draw and
// consumidos those used up, including the spaces at the break: when just "ab" of "ab  cd" fits,
// they are 2 and 4. Both stay 0 when nothing fits beside text already on the line, which happens
// if linhaVazia is false.
ReportDocument::Quebra ReportDocument::quebraLinha(QStringView texto, double disponivel, bool linhaVazia) const
{
    Quebra q;
    if (m_medidor->largura(fonte, texto) <= disponivel + Folga) {
        q.consumidos = q.mostrados = texto.size();
        return q;
    }
    q.quebrou = true;
    // Longest run of whole words that fits.
    qsizetype melhor = -1;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i] != u' ')
            continue;
        // Spaces before the break are left out of the measure, so a word that fits is not pushed
        // down by the spaces after it. Leading spaces alone offer no break.
        qsizetype fim = i;
        while (fim > 0 && texto[fim - 1] == u' ')
            --fim;
        if (fim == 0)
            continue;
        if (m_medidor->largura(fonte, texto.left(fim)) > disponivel + Folga)
            break;
        melhor = i;
    }
    if (melhor >= 0) {
        qsizetype fim = melhor;
        while (fim > 0 && texto[fim - 1] == u' ')
            --fim;
        qsizetype seguinte = melhor;
        while (seguinte < texto.size() && texto[seguinte] == u' ')
            ++seguinte;
        q.mostrados = fim;
        q.consumidos = seguinte;
        return q;
    }
    if (!linhaVazia)
        return q; // nothing fits beside what the line holds: next line
    // A word wider than the line: broken at characters, at least one.
    qsizetype n = 1;
    // The count starts at 1 even if that character is too wide, so callers that loop over the rest
    // still advance.
    while (n < texto.size() && m_medidor->largura(fonte, texto.left(n + 1)) <= disponivel + Folga)
        ++n;
    q.mostrados = q.consumidos = n;
    return q;
}

// The views point into the caller's text, which must outlive them.
QList<QStringView> ReportDocument::linhasQuebradas(QStringView texto, double largura, QList<bool> *quebradas) const
{
    QList<QStringView> linhas;
    for (QStringView duro : texto.split(u'\n')) {
        QStringView resto = duro;
        // The body runs once even for an empty hard line, so blank lines keep their place.
        do {
            const Quebra q = quebraLinha(resto, largura, true);
            linhas.append(resto.left(q.mostrados));
            // A line counts as broken if more of the same hard line follows. Trailing spaces used
            // up at the break leave nothing behind, so such a last line is not justified.
            if (quebradas)
                quebradas->append(q.quebrou && q.consumidos < resto.size());
            resto = resto.mid(q.consumidos);
        } while (!resto.isEmpty());
    }
    return linhas;
}

// Lays the text out inside a box and adds it as one item; curX and curY are left alone. Text
// taller than the box is not cut.
void ReportDocument::textoCaixa(const QString &texto, double esquerda, double topo, double largura, double altura,
                                bool preenche)
{
    if (!alvo())
        return;
    const QString t = semQuebrasWindows(texto);
    ItemTexto item;
    item.caixa = QRectF(esquerda, topo, largura, altura);
    item.fonte = fonte;
    item.cor = corTexto;
    item.alinhamento = alinhamento;
    item.preenche = preenche;
    item.pincel = pincel;
    const double lh = alturaLinha();
    const int h = grupoHorizontal(alinhamento);
    // Top of the first line. Two lines of 240 in a height of 1000 start 520 below the top when
    // aligned to the bottom; if the total exceeds the height, they start above the box.
    const auto topoDoBloco = [&](qsizetype linhas) {
        const double total = lh * double(linhas);
        if (grupoVertical(alinhamento) == 1)
            return topo + (altura - total) / 2;
        if (grupoVertical(alinhamento) == 2)
            return topo + altura - total;
        return topo;
    };
    const auto poeLinha = [&](QString s, double w, bool quebrada, double y) {
        LinhaTexto l{std::move(s), QRectF(esquerda, y, w, lh), false};
        if (h == 1)
            l.rect.moveLeft(esquerda + (largura - w) / 2);
        else if (h == 2)
            l.rect.moveLeft(esquerda + largura - w);
        else if (h == 3 && quebrada && l.texto.contains(u' ')) {
            // A justified line takes the full box width in its rectangle, and the flag marks it as
            // one to be spread.
            l.rect.setWidth(largura);
            l.justificada = true;
        }
        item.linhas.append(std::move(l));
    };
    // Most box texts are one line that fits: measured once.
    if (!t.contains(u'\n')) {
        const double w = m_medidor->largura(fonte, t);
        if (w <= largura + Folga) {
            item.linhas.reserve(1);
            poeLinha(t, w, false, topoDoBloco(1));
            acrescenta(std::move(item));
            return;
        }
    }
    QList<bool> quebradas;
    const QList<QStringView> linhas = linhasQuebradas(t, largura, &quebradas);
    item.linhas.reserve(linhas.size());
    double y = topoDoBloco(linhas.size());
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        QString s = linhas[i].toString();
        const double w = m_medidor->largura(fonte, s);
        poeLinha(std::move(s), w, quebradas[i], y);
        y += lh;
    }
    acrescenta(std::move(item));
}

// --- Flowing text ---

void ReportDocument::paragrafo(const QString &texto)
{
    fluir(texto, false);
}

void ReportDocument::continuaTexto(const QString &texto)
{
    fluir(texto, true);
}

void ReportDocument::abreLinha(bool primeiraDoParagrafo)
{
    curX = margens.esquerda + (primeiraDoParagrafo ? recuo : 0);
    // The signal comes before the line height is read, so a font or spacing set by a handler
    // counts for this line.
    emit novaLinha();
    const double lh = alturaLinha();
    // Text drawn while a page ends stays on it: a break there would end that page again.
    if (curY + lh > alturaPagina() - margens.fundo && m_linhasNestaPagina > 0 && m_emCurso && !m_aTerminarPagina) {
        // The break needs a line already on the page, otherwise a line taller than the page would
        // open new pages without end. curX is set again because abreNovaPagina puts it at the
        // margin without the indent.
        novaPagina();
        curX = margens.esquerda + (primeiraDoParagrafo ? recuo : 0);
    }
    m_linhaAberta = true;
    m_alturaLinhaAberta = lh;
    ++m_linhasNestaPagina;
}

void ReportDocument::fechaLinha()
{
    // Moves down by the tallest piece of the line; with no line open, curY stays.
    if (m_linhaAberta)
        curY += m_alturaLinhaAberta;
    curX = margens.esquerda;
    m_linhaAberta = false;
    m_alturaLinhaAberta = 0;
}

// Common path of paragrafo and continuaTexto. Hard lines are taken in turn, and the inner loop
// places one piece per line until the rest is empty. With continua, "Total: " and then "10" share
// a line as long as curX and curY were not moved in between; otherwise a new line opens at the
// left margin, at the current curY.
void ReportDocument::fluir(const QString &texto, bool continua)
{
    if (!alvo())
        return;
    const QStringList duras = semQuebrasWindows(texto).split(u'\n');
    // A piece continues the line only where the last piece ended.
    if (!continua || curX != m_fimPedaco.x() || curY != m_fimPedaco.y())
        m_linhaAberta = false;
    for (qsizetype p = 0; p < duras.size(); ++p) {
        if (p > 0)
            fechaLinha();
        QStringView resto = duras[p];
        bool primeira = !continua && p == 0;
        // A piece ending in a line break leaves the next line to the next piece, which may
        // place it by its own alignment.
        if (continua && p > 0 && p == duras.size() - 1 && resto.isEmpty())
            break;
        for (;;) {
            bool inicioLinha = false;
            if (!m_linhaAberta) {
                abreLinha(primeira);
                inicioLinha = true;
            }
            // Worked out after abreLinha, so margins changed by its signal handlers are respected.
            const double direita = larguraPagina() - margens.direita;
            // A later piece in a larger font raises the height of the whole open line, so the next
            // line clears it.
            m_alturaLinhaAberta = std::max(m_alturaLinhaAberta, alturaLinha());
            const Quebra q = quebraLinha(resto, direita - curX, inicioLinha);
            // Zero characters used means the open line is full. The next turn starts an empty
            // line, where quebraLinha takes at least one character, so the loop advances.
            if (q.consumidos == 0 && !resto.isEmpty()) {
                fechaLinha(); // nothing more fits on this line
                while (!resto.isEmpty() && resto.front() == u' ')
                    resto = resto.mid(1);
                primeira = false;
                continue;
            }
            const QString s = resto.left(q.mostrados).toString();
            const double w = m_medidor->largura(fonte, s);
            const double lh = alturaLinha();
            double x = curX;
            bool justificada = false;
            // Alignment applies to the piece that starts a line; one that continues it is placed
            // right after the text before it.
            if (inicioLinha) {
                const double espaco = direita - curX;
                const int h = grupoHorizontal(alinhamento);
                if (h == 1)
                    x = curX + (espaco - w) / 2;
                else if (h == 2)
                    x = direita - w;
                else if (h == 3 && q.quebrou && s.contains(u' '))
                    justificada = true;
            }
            // An empty line adds no item but still takes its height when closed.
            if (!s.isEmpty()) {
                ItemTexto item;
                item.fonte = fonte;
                item.cor = corTexto;
                item.alinhamento = alinhamento;
                item.pincel = pincel;
                LinhaTexto l{s, QRectF(x, curY, justificada ? direita - curX : w, lh), justificada};
                item.caixa = l.rect;
                item.linhas.append(l);
                acrescenta(std::move(item));
            }
            curX = justificada ? direita : x + w;
            resto = resto.mid(q.consumidos);
            primeira = false;
            if (resto.isEmpty())
                break;
            fechaLinha();
        }
    }
    // A paragraph closes its last line, so later text starts below it. continuaTexto leaves the
    // line open for the next piece.
    if (!continua)
        fechaLinha();
    // The next continuaTexto compares this point exactly with curX and curY to tell whether it may
    // go on with the line.
    m_fimPedaco = QPointF(curX, curY);
}

// --- Measuring ---

double ReportDocument::larguraTexto(const QString &texto) const
{
    // Widest hard line, without wrapping.
    const QString t = semQuebrasWindows(texto);
    if (!t.contains(u'\n'))
        return m_medidor->largura(fonte, t);
    double maior = 0;
    for (QStringView l : QStringView(t).split(u'\n'))
        maior = std::max(maior, m_medidor->largura(fonte, l));
    return maior;
}

double ReportDocument::alturaTexto(const QString &texto) const
{
    // Counts breaks without building a normalised copy. In "\r\n" just the "\n" counts, so
    // "a\r\nb\rc" has 3 lines, and empty text has one.
    qsizetype linhas = 1;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i] == u'\n')
            ++linhas;
        else if (texto[i] == u'\r' && (i + 1 >= texto.size() || texto[i + 1] != u'\n'))
            ++linhas;
    }
    return alturaLinha() * double(linhas);
}

QSizeF ReportDocument::medeBloco(const QString &texto) const
{
    return QSizeF(larguraTexto(texto), alturaTexto(texto));
}

// Height the text would take once wrapped to the current margins, without drawing or moving the
// cursor. Page breaks are not considered.
double ReportDocument::medeParagrafo(const QString &texto) const
{
    const double direita = larguraPagina() - margens.direita;
    const double inicio = std::max(curX, margens.esquerda);
    const QString t = semQuebrasWindows(texto);
    qsizetype linhas = 0;
    bool primeira = true;
    for (QStringView duro : QStringView(t).split(u'\n')) {
        QStringView resto = duro;
        do {
            // The first line starts at the cursor plus the indent, later ones at the left margin.
            const double x0 = (primeira ? inicio + recuo : margens.esquerda);
            const Quebra q = quebraLinha(resto, direita - x0, true);
            ++linhas;
            resto = resto.mid(std::max<qsizetype>(q.consumidos, 1));
            primeira = false;
        } while (!resto.isEmpty());
    }
    return alturaLinha() * double(linhas);
}

// --- Document ---

void ReportDocument::abreNovaPagina()
{
    // A report's pages hold about as many items as the one before; the slack takes what is
    // drawn over finished pages (their numbers) without moving every item again.
    std::vector<ItemPagina> itens;
    itens.reserve(m_paginas.empty() ? 64 : m_paginas.back().itens.size() + 16);
    // The page keeps the size in force when it opens; later paper changes do not reach it.
    m_paginas.push_back(PaginaRelatorio{QSizeF(larguraPagina(), alturaPagina()), std::move(itens)});
    m_alvo = int(m_paginas.size()) - 1;
    m_ultimaDesenhada = m_alvo;
    m_linhasNestaPagina = 0;
    m_linhaAberta = false;
    curX = margens.esquerda;
    curY = margens.topo;
    // Signals go out after the cursor is reset, so handlers draw on the new page. Where they leave
    // curY is where flowing text resumes.
    emit numeroPaginasMudou();
    emit novaPaginaAberta();
}

void ReportDocument::iniciaDocumento()
{
    m_paginas.clear();
    m_emCurso = true;
    m_paginaEmVista = 1;
    // Listeners see a document without pages here. m_alvo may still hold an old index, but alvo
    // checks it against the empty list.
    emit documentoMudou();
    abreNovaPagina();
    emit paginaEmVistaMudou();
}

void ReportDocument::novaPagina()
{
    if (!m_emCurso)
        return;
    // fimPagina is emitted before the new page exists, so what handlers draw lands on the page
    // that is ending. The flag stops abreLinha from breaking the page again meanwhile.
    m_aTerminarPagina = true;
    emit fimPagina();
    m_aTerminarPagina = false;
    abreNovaPagina();
}

void ReportDocument::terminaDocumento()
{
    if (!m_emCurso)
        return;
    m_aTerminarPagina = true;
    emit fimPagina();
    m_aTerminarPagina = false;
    m_emCurso = false;
    // Cleared before fimDocumento, so a handler that draws on finished pages has to choose one
    // with abrePagina first.
    m_alvo = -1;
    m_linhaAberta = false;
    emit fimDocumento();
    emit documentoMudou();
}

// Page numbers start at 1. The choice redirects drawing without moving curX or curY, and
// fechaPagina undoes it.
bool ReportDocument::abrePagina(int pagina)
{
    if (pagina < 1 || pagina > numeroPaginas())
        return false;
    m_alvo = pagina - 1;
    return true;
}

void ReportDocument::fechaPagina()
{
    // Returns to the newest page while the document is running, and to no page once it has ended.
    m_alvo = m_emCurso ? m_ultimaDesenhada : -1;
}

void ReportDocument::largaDocumento()
{
    m_paginas.clear();
    // clear keeps the vector's capacity; this asks for that memory to be released as well.
    m_paginas.shrink_to_fit();
    m_alvo = m_ultimaDesenhada = -1;
    m_emCurso = false;
    m_paginaEmVista = 0;
    emit documentoMudou();
    emit numeroPaginasMudou();
    emit paginaEmVistaMudou();
}

void ReportDocument::setPaginaEmVista(int pagina)
{
    // Out-of-range numbers go to the nearest page: 9 of 5 becomes 5. With no pages the lower bound
    // drops to 0, since std::clamp needs it not to exceed the upper one.
    pagina = std::clamp(pagina, numeroPaginas() > 0 ? 1 : 0, numeroPaginas());
    if (pagina == m_paginaEmVista)
        return;
    m_paginaEmVista = pagina;
    emit paginaEmVistaMudou();
}

void ReportDocument::setModoZoom(int modo)
{
    if (modo == m_modoZoom)
        return;
    m_modoZoom = modo;
    emit zoomMudou();
}

void ReportDocument::setFactorZoom(double factor)
{
    // Zero and negative factors are ignored, and the zoom mode is left as it is.
    if (factor <= 0 || factor == m_factorZoom)
        return;
    m_factorZoom = factor;
    emit zoomMudou();
}

// --- Find ---

int ReportDocument::procura(const QString &texto, bool diferenciaMaiusculas, int primeira, int ultima,
                            std::optional<QPointF> &posicao)
{
    // Returns the page of the next match, or -1 with posicao and m_encontrado unchanged. Lines are
    // searched one by one, so a phrase split by wrapping is not found.
    if (texto.isEmpty() || primeira > ultima)
        return -1;
    const Qt::CaseSensitivity cs = diferenciaMaiusculas ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // No position, or the point 0,0, means the search starts at the top of the first page.
    const bool doTopo = !posicao || (posicao->x() == 0 && posicao->y() == 0);
    for (int p = std::max(primeira, 1); p <= std::min(ultima, numeroPaginas()); ++p) {
        struct Ocorrencia {
            QRectF rect;
        };
        std::vector<Ocorrencia> achadas;
        for (const ItemPagina &i : m_paginas[size_t(p - 1)].itens) {
            const auto *t = std::get_if<ItemTexto>(&i);
            if (!t)
                continue;
            for (const LinhaTexto &l : t->linhas) {
                // Advancing by one character finds overlapping matches: "aa" occurs twice in
                // "aaa".
                for (qsizetype at = l.texto.indexOf(texto, 0, cs); at >= 0; at = l.texto.indexOf(texto, at + 1, cs)) {
                    const double x = l.rect.left() + m_medidor->largura(t->fonte, QStringView(l.texto).left(at));
                    const double w = m_medidor->largura(t->fonte, QStringView(l.texto).mid(at, texto.size()));
                    achadas.push_back({QRectF(x, l.rect.top(), w, l.rect.height())});
                }
            }
        }
        // Items are stored in drawing order, so matches are sorted from top to bottom and left to
        // right before one is chosen.
        std::stable_sort(achadas.begin(), achadas.end(), [](const Ocorrencia &a, const Ocorrencia &b) {
            if (a.rect.top() != b.rect.top())
                return a.rect.top() < b.rect.top();
            return a.rect.left() < b.rect.left();
        });
        for (const Ocorrencia &o : achadas) {
            if (p == primeira && !doTopo) {
                const double topo = posicao->y();
                const double esq = posicao->x();
                // The match at the given position is skipped too, so passing the last result back
                // moves on: from 300,1000 a match at 450,1000 is next.
                if (o.rect.top() < topo || (o.rect.top() == topo && o.rect.left() <= esq))
                    continue;
            }
            posicao = QPointF(o.rect.left(), o.rect.top());
            m_encontrado = o.rect;
            return p;
        }
    }
    return -1;
}

QString ReportDocument::nomeImpressora(int indice) const
{
    const QStringList nomes = PrinterCatalog::actual().names();
    // An index outside the list gives an empty name.
    return (indice >= 0 && indice < nomes.size()) ? nomes[indice] : QString();
}
