#pragma once
// The cells a sheet reader keeps: columns 1 to 26 of each row, each cell a number into one list
// of texts, rows of the same content kept once. A sheet of a million rows alike costs a few
// bytes a row; texts read from the file once are shared by every cell (and every grid cell
// later) that shows them.

#include <QHash>
#include <QString>

#include <array>
#include <unordered_map>
#include <utility>
#include <vector>

class TabelaFolha {
public:
    static constexpr int Colunas = 26;
    using Id = quint32; // 0: no text

    // A text added as it is (the caller knows it is new); 0 for an empty one.
    Id novoTexto(QString texto);
    // The same number for the same text.
    Id textoUnico(const QString &texto);
    // A place for a text read later (defineTexto).
    Id reservaTexto();
    void defineTexto(Id id, QString texto);

    // A cell of columns 1..Colunas, `texto` not 0. Rows may come in any order and more than once;
    // a later cell overwrites an earlier one of the same place.
    void celula(int linha, int coluna, Id texto);
    // A row seen (for the last row), with or without cells kept.
    void marcaLinha(int linha)
    {
        if (linha > m_ultimaLinha)
            m_ultimaLinha = linha;
    }
    // After the last cell.
    void conclui();

    int ultimaLinha() const { return m_ultimaLinha; }
    QString texto(int linha, int coluna) const;

private:
    using Conteudo = std::array<Id, Colunas>;

    void fechaLinha();
    Id conteudoUnico(const Conteudo &c);

    std::vector<QString> m_textos{QString()};
    QHash<QString, Id> m_unicos;
    std::vector<Conteudo> m_conteudos;
    std::unordered_multimap<std::size_t, Id> m_indiceConteudos; // hash of a content -> its numbers
    std::vector<std::pair<int, Id>> m_linhas;                   // row -> content, ascending once concluded
    Conteudo m_actual{};
    int m_linhaActual = 0;
    bool m_actualComCelulas = false;
    bool m_ordenadas = true;
    int m_ultimaLinha = 1;
};
