#pragma once
// Where the message dialog puts its parts, in twips, from its texts. Pure: the measures
// of the texts come from a measurer (the dialog's fonts on screen, a fixed table in tests).

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

enum class ElementoAlerta { Titulo, Mensagem, Pergunta, Lista, CheckBox, Explicacao, Link, LinkDescricao };

class MedidorAlerta {
public:
    virtual ~MedidorAlerta() = default;
    // `LarguraTexto`: the widest line of `texto` in the element's font, plus 60.
    virtual int larguraTexto(ElementoAlerta e, const QString &texto) const = 0;
    // `AlturaTexto`: the height of `texto` word-wrapped at `largura`; "" is 0 high.
    virtual int alturaTexto(ElementoAlerta e, const QString &texto, int largura) const = 0;
    // The natural size of a control that is not wrapped (check box, link lines).
    virtual QSize tamanho(ElementoAlerta e, const QString &texto) const = 0;
};

struct EntradaAlerta {
    QString titulo;
    QString mensagem;
    QString pergunta;
    int botoes = 1;             // 1 to 4
    bool icone = true;          // an icon is shown
    bool modoLista = false;
    QStringList lista;
    bool checkBox = false;
    QString checkBoxCaption;
    QString checkBoxLabel;
    QString link;
    QString linkDescricao;
    int larguraLegenda = 0;     // what the window's caption needs of the window's width
};

struct LayoutAlerta {
    QRect titulo;
    QRect mensagem;
    QRect pergunta;
    QRect icone;                // empty when no icon is shown
    QRect lista;                // list mode only
    QRect checkBox;             // when the check box is shown
    QRect explicacao;
    QRect link;                 // when the link text is not empty
    QRect linkDescricao;        // when it and the link are not empty
    QList<QRect> botoes;        // by index, left to right
    QSize cliente;              // the window's inner size
};

namespace AlertaMedidas {
inline constexpr int Espaco = 120;
inline constexpr int TituloEsquerda = 120;
inline constexpr int TituloTopo = 240;
inline constexpr int TituloQuebra = 9345;
inline constexpr int MensagemEsquerda = 1440;
inline constexpr int MensagemLargura = 8055;
inline constexpr int LarguraMaxima = 10395;
inline constexpr int BotaoLargura = 1815;
inline constexpr int BotaoAltura = 855;
inline constexpr int IconeEsquerda = 240;
inline constexpr int IconeLado = 960;
} // namespace AlertaMedidas

// Lays out the dialog (the window's borders and caption are the window system's).
LayoutAlerta DispoeDialogo(const EntradaAlerta &entrada, const MedidorAlerta &medidor);
