#include "util/alerta_layout.h"

#include <algorithm>

using namespace AlertaMedidas;

LayoutAlerta DispoeDialogo(const EntradaAlerta &e, const MedidorAlerta &m)
{
    const int s = Espaco;
    LayoutAlerta r;

    // A longer title wraps at 9345; an empty one keeps one line's height.
    const int larguraTitulo = std::min(m.larguraTexto(ElementoAlerta::Titulo, e.titulo), TituloQuebra);
    const int alturaTitulo = m.alturaTexto(ElementoAlerta::Titulo,
                                           e.titulo.isEmpty() ? QStringLiteral("O") : e.titulo, larguraTitulo);
    r.titulo = QRect(TituloEsquerda, TituloTopo, larguraTitulo, alturaTitulo);

    const int topoMensagem = TituloTopo + alturaTitulo + s;
    int larguraMensagem = MensagemLargura;
    int larguraPergunta = e.pergunta.isEmpty() ? 100 : larguraMensagem;

    // Short texts narrow their labels to the widest line.
    int w = m.larguraTexto(ElementoAlerta::Mensagem, e.mensagem);
    if (w > 0 && w < larguraMensagem)
        larguraMensagem = w;
    w = m.larguraTexto(ElementoAlerta::Pergunta, e.pergunta);
    if (w > 0 && w < larguraPergunta)
        larguraPergunta = w;

    int x = TituloEsquerda + larguraTitulo;
    x = std::max(x, (BotaoLargura + s) * e.botoes);
    x = std::max({x, larguraMensagem, larguraPergunta});

    int alturaLista = 0;
    if (e.modoLista) {
        for (const QString &entrada : e.lista)
            x = std::max(x, m.larguraTexto(ElementoAlerta::Lista, entrada) + s);
        alturaLista = m.alturaTexto(ElementoAlerta::Lista, QStringLiteral("TESTES"), 1 << 20)
                      * (static_cast<int>(e.lista.size()) + 1);
        x += 60; // the list is 60 wider than its widest entry, and the content with it
    }

    x = std::min(x, LarguraMaxima);
    larguraMensagem = x;
    larguraPergunta = x;
    int larguraJanela = MensagemEsquerda + larguraMensagem + 2 * s;

    // A narrow window would cut its caption in the title bar: the content widens to it.
    const int larguraLegenda = std::min(e.larguraLegenda, MensagemEsquerda + LarguraMaxima + 2 * s);
    if (larguraLegenda > larguraJanela) {
        x += larguraLegenda - larguraJanela;
        larguraMensagem = larguraPergunta = x;
        larguraJanela = larguraLegenda;
    }

    // A link line wider than the window widens it, and the message with it.
    const bool mostraLink = !e.link.isEmpty();
    const bool mostraDescricao = mostraLink && !e.linkDescricao.isEmpty();
    const QSize tamLink = mostraLink ? m.tamanho(ElementoAlerta::Link, e.link) : QSize();
    const QSize tamDescricao = mostraDescricao ? m.tamanho(ElementoAlerta::LinkDescricao, e.linkDescricao) : QSize();
    for (const int largura : {tamLink.width(), tamDescricao.width()}) {
        if (largura > 0 && MensagemEsquerda + largura > larguraJanela) {
            larguraJanela = MensagemEsquerda + largura + 2 * s;
            larguraMensagem = largura;
        }
    }

    const int alturaMensagem = m.alturaTexto(ElementoAlerta::Mensagem, e.mensagem, larguraMensagem);
    const int alturaPergunta = m.alturaTexto(ElementoAlerta::Pergunta, e.pergunta, larguraPergunta);
    r.mensagem = QRect(MensagemEsquerda, topoMensagem, larguraMensagem, alturaMensagem);
    const int topoPergunta = topoMensagem + alturaMensagem + s;
    r.pergunta = QRect(MensagemEsquerda, topoPergunta, larguraPergunta, alturaPergunta);
    int y = topoPergunta + alturaPergunta + s;
    if (e.modoLista) {
        r.lista = QRect(MensagemEsquerda, y, x, alturaLista);
        y += alturaLista + s;
    }

    int xb = MensagemEsquerda + larguraMensagem - BotaoLargura;

    // Texts shorter than the icon: the buttons start below it.
    if (e.icone) {
        r.icone = QRect(IconeEsquerda, topoMensagem, IconeLado, IconeLado);
        y = std::max(y, topoMensagem + IconeLado);
    }

    if (e.checkBox) {
        r.checkBox = QRect(QPoint(MensagemEsquerda, y), m.tamanho(ElementoAlerta::CheckBox, e.checkBoxCaption));
        y += r.checkBox.height() + s / 2;
        r.explicacao = QRect(MensagemEsquerda, y, larguraMensagem,
                             m.alturaTexto(ElementoAlerta::Explicacao, e.checkBoxLabel, larguraMensagem));
        y += r.explicacao.height() + 2 * s;
    }

    if (mostraLink) {
        r.link = QRect(QPoint(MensagemEsquerda, y), tamLink);
        y += tamLink.height() + s;
        if (mostraDescricao) {
            r.linkDescricao = QRect(QPoint(MensagemEsquerda, y), tamDescricao);
            y += tamDescricao.height() + s;
        }
    }

    // One row, right-aligned with the message, in index order from left to right.
    for (int i = 0; i < e.botoes; ++i)
        r.botoes << QRect();
    for (int i = e.botoes - 1; i >= 0; --i) {
        r.botoes[i] = QRect(xb, y, BotaoLargura, BotaoAltura);
        xb -= BotaoLargura + s;
    }

    r.cliente = QSize(larguraJanela, y + BotaoAltura + 2 * s);
    return r;
}
