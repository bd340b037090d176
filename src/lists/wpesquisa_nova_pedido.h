#pragma once
// What a caller hands the record search window (`WPesquisaNOVA`), the rules the window applies
// to it that need no window (its statement, its row count, its initial field), and the one way
// callers open it, behind an interface so that tests answer it from a script.

#include "services/ligacao.h"
#include "util/fragmento_sql.h"

#include <QList>
#include <QString>
#include <QVariantList>

// One entry of the field list: the field's name as SQL writes it (may be "table.field") and its
// caption in the field choice (a blank caption is not offered).
struct CampoPesquisa {
    QString nome;
    QString caption;
};

struct PedidoPesquisa {
    QString chavePesquisa;  // initial key
    QString campoPesquisa;  // field chosen at first
    QString especColunas;   // the grid's columns (an `EspecColunas` text)
    // Base table: its identity column limits the rows and its rows are counted. Blank: `select`
    // is a complete statement, listed as it comes (no identity condition, no count).
    QString tabelaBase;
    QString select;         // "Select <fields> from <table>", without limit or condition
    FragmentoSql whereBase; // further conditions, each beginning with " and "
    QString ordem;          // " Order by <field>", or ""
    // Entries 1..n of the field list, kept here from index 0: entry k fills grid column k, and
    // position p of the field choice stands for entry p + 1.
    QList<CampoPesquisa> campos;
    Ligacao ligacao;        // empty: `LigacaoGeral`
    QString caption;        // empty: "Pesquisa de Registos"
    bool multiSeleccao = false;
    bool hideSeleccionar = false;
};

namespace RegrasPesquisa {

// The row count shown at first when nothing set it yet.
inline constexpr qint32 RegistosIniciais = 500;

// The count box's text after the user leaves it: a whole number of zero or more (blanks around
// allowed) as its value, 399999999 or more as "999999999"; anything else (signs, decimals,
// letters) becomes `registosPesquisa`.
QString normalizaContagem(const QString &texto, qint32 registosPesquisa);
// The row limit the box's text stands for (the same rule).
qint64 limite(const QString &texto, qint32 registosPesquisa);

// The entry (index into `campos`) chosen at opening, or -1: the last offered entry whose name
// equals the field asked for, case ignored, also when one of them is qualified with the base
// table and ".".
int escolhaInicial(const QList<CampoPesquisa> &campos, const QString &campoPesquisa, const QString &tabelaBase);

// The result column an entry is read from: its name after the last ".".
QString colunaResultado(const QString &nome);

// The statement of one load: the select, the identity condition of the base table (".Record>0"
// for PDOCUMENTOS), the base filter, then, with a field and a non-blank key, the field's text
// starting with the key (case ignored; "*" and "%" any run, "_" any one character, "\" itself),
// the order and the limit. A blank base table wraps the select whole.
FragmentoSql instrucao(const PedidoPesquisa &pedido, const QString &campo, const QString &chave, qint64 limite);

} // namespace RegrasPesquisa

// Opens the search window and hands the chosen row back in `varRetorno` (elements 1 up to its
// last index are emptied first; element 0 is never touched).
class JanelaPesquisa {
public:
    virtual ~JanelaPesquisa() = default;
    virtual void Pesquisa(const PedidoPesquisa &pedido, QVariantList &varRetorno) = 0;

    // The process-wide one: the real window unless another is installed.
    static JanelaPesquisa &actual();
    // Installs `j` (not owned) and returns the one it replaces; nullptr restores the window.
    static JanelaPesquisa *instalar(JanelaPesquisa *j);
};
