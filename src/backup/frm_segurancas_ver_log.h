#pragma once
// frmSegurancas_VerLog: the backup log, newest first, narrowed by dates, action and user. It
// only reads, on a connection of its own per search.

#include "backup/log_segurancas_dados.h"
#include "report/saida_listagem.h"

#include <QDialog>

#include <memory>

class CListViewManager;
class Edatas;
class GridView;
class QLineEdit;
class QPushButton;
class SelOpta;

class frmSegurancas_VerLog : public QDialog {
    Q_OBJECT
public:
    static inline const QString Caption =
        QStringLiteral("Consulta do Registo de Cópias de  Segurança / Reposições Efectuadas");

    explicit frmSegurancas_VerLog(QWidget *parent = nullptr);
    ~frmSegurancas_VerLog() override;

    // Dates today - 30 and today, every action, then one search.
    void Carrega();
    // The filters as they stand.
    LogSegurancas::Filtro filtro() const;

    CListViewManager *clsLista() const { return m_lista.get(); }
    GridView *lvwLog() const { return m_lvwLog; }
    Edatas *edatDataInicial() const { return m_dataInicial; }
    Edatas *edatDataFinal() const { return m_dataFinal; }
    SelOpta *eselAccao() const { return m_accao; }
    QLineEdit *txtUtilizador() const { return m_utilizador; }
    QPushButton *cmdImprimir() const { return m_cmdImprimir; }
    // Where the printout goes (the program's own output by default).
    void setSaida(SaidaListagem saida) { m_saida = std::move(saida); }

public Q_SLOTS:
    void cmdProcurar_Click();
    // Prints the grid's rows under the filters as they stand.
    void cmdImprimir_Click();
    void cmdFechar_Click();

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    Edatas *m_dataInicial;
    Edatas *m_dataFinal;
    SelOpta *m_accao;
    QLineEdit *m_utilizador;
    GridView *m_lvwLog;
    QPushButton *m_cmdProcurar;
    QPushButton *m_cmdImprimir;
    QPushButton *m_cmdFechar;
    std::unique_ptr<CListViewManager> m_lista;
    SaidaListagem m_saida;
};
