#pragma once
// One master-table listing printed on the common listing header and footer. Its rows are read
// as they are drawn, so the run tests for a first row instead of counting them; a printout the
// user cancels is still shown with the pages drawn so far, one whose read fails is not shown.

#include "reports/listagem_corrida.h"
#include "reports/listagens_tabelas_dados.h"

#include <QSqlDatabase>

#include <optional>

class ListagemTabela final : public Listagem {
public:
    ListagemTabela(QSqlDatabase db, const ListagemTabelaDescricao &d, QString ordem,
                   QString regiao = ListagensTabelas::Todas);

    QString formulario() const override { return m_d.form; }
    QString titulo() const override { return m_d.caption; }
    // Runs the statement and moves to the first row: 1 when there is one, 0 when none.
    qsizetype ler() override;
    // The next row; false at the end. Throws RuntimeError when the read fails.
    bool proxima();
    void titulos(cPrinter &p, double y) const override;
    // Draws the current row at y (i is not used: rows come in order).
    void linha(cPrinter &p, qsizetype i, double &y) override;
    void fecha();

private:
    QSqlDatabase m_db;
    const ListagemTabelaDescricao &m_d;
    QString m_ordem;
    QString m_regiao;
    std::optional<ListagensTabelas::LeitorListagem> m_leitor;
};

// The listing's print run: no first row → the no-records message; a statement or read that
// fails is reported under the listing's caption.
FimListagem correListagemTabela(ListagemTabela &listagem, const SaidaListagem &saida = {});
