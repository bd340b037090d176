#pragma once
// What one master-table screen is made of: its table, code, grid, search and the fields between
// the designation and the notes, with their places in twips. One screen class reads these; the
// screens that do more (insurers, passengers, users) add their parts on top.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

enum class TipoCampo {
    Texto,   // line edit
    Marca,   // check box, stored 0/1
    Inteiro, // whole-number field, stored as smallint
    Valor,   // amount field, stored exactly
    Data,    // date field, stored "yyyy-MM-dd" ("" when empty)
    Lista,   // editable combo filled with the column's stored values
    Rotulo,  // a heading or separator label only, no column
};

struct CampoMestre {
    QString coluna;          // canonical spelling; empty for Rotulo
    QString controlo;        // object name of the control
    QString rotulo;          // caption of its label ("" for none)
    TipoCampo tipo = TipoCampo::Texto;
    int y = 0;               // twips
    int comprimento = 0;     // Texto/Lista: most characters; Valor: characters typed
    int minimo = 0;          // Inteiro limits, set at load
    int maximo = 0;
    bool marcadaAoLimpar = false; // Marca: the cleared state
    int x = 0;               // 0: the screen's box column
    int largura = 5895;
    int altura = 285;
    int xRotulo = 0;         // 0: the screen's label column
    int larguraRotulo = 1575;
    QString dicaRotulo;
    QString dica;            // tool tip of the control itself
    bool seleccionaAoEntrar = true; // whole text selected on focus (text boxes)
};

// How a typed code becomes the stored one.
enum class FormaCodigo {
    Zerado, // padded with "0" on the left to five characters (a longer one is cut)
    Livre,  // trailing blanks dropped
    Login,  // blanks dropped at both ends
};

struct GeometriaMestre {
    int larguraGrelha = 4215;
    int alturaGrelha = 6615;
    int xRotulo = 4560;
    int xCaixa = 6120;
    int larguraCodigo = 975;
    int xFimLinha = 12000;
    int alturaObservacoes = 1125;
    int yPesquisa = 6840;
    int larguraRotuloPesquisa = 1575;
    int larguraPesquisa = 2535;
    int xPesquisar = 2760;
    int xAdicionar = 4440;
    int xEliminar = 6120;
    int xFechar = 10560;
    int larguraFechar = 1575;
};

struct DescricaoMestre {
    QString form;
    QString caption;
    QString tabela;
    QString colunaCodigo;
    QString caixaCodigo = QStringLiteral("txtCodigo");
    int maxCodigo = 5;
    FormaCodigo forma = FormaCodigo::Zerado;
    bool proximoCodigo = true;   // "&X" proposes the next numeric code
    bool temDesignacao = true;   // designation and notes boxes
    QString especColunas;        // the grid's column specification
    QStringList colunasPesquisa; // searched with ILIKE, in this order
    QString dicaPesquisa = QStringLiteral("Pesquisa por Código / Designação");
    int largura = 0;             // window, twips
    int altura = 0;
    int yObservacoes = 0;
    int yLinha = 0;
    int yGravar = 0;
    GeometriaMestre geometria;
    QList<CampoMestre> campos;   // between the designation and the notes
    // The server function (its arguments the row's NumRegisto and code) that deletes a row of a table
    // the program's group may not delete from; empty for a plain DELETE.
    QString funcaoEliminar;

    // The code as it is stored and compared.
    QString normalizaCodigo(const QString &typed) const;
};

namespace DescricoesMestres {

const DescricaoMestre &agencias();
const DescricaoMestre &viaturas();
const DescricaoMestre &seguradoras();
const DescricaoMestre &hoteis();
const DescricaoMestre &passageiros();
const DescricaoMestre &motivosViagem();
const DescricaoMestre &centroCustos();
const DescricaoMestre &estadosBilhete();
const DescricaoMestre &itinerarios();
const DescricaoMestre &utilizadores();

// All ten, in menu order.
QList<const DescricaoMestre *> todas();

} // namespace DescricoesMestres
