#pragma once
// `frmAvisos`, "Controlo de Avisos": the notices of the day (trips and cards whose alert date
// has come, budgets that reached their alert). Checks when "&Verificar" is pressed (the main
// window's load presses it) and on every tenth counted tick of its one-minute timer. A check
// reads on a worker thread through a connection of its own; the list is filled when it answers,
// so the interface never waits for the database.

#include "lists/grid_model.h"
#include "shell/avisos.h"

#include <QFutureWatcher>
#include <QSqlError>
#include <QTimer>
#include <QWidget>

#include <vector>

class GridView;
class QPushButton;

class frmAvisos final : public QWidget {
    Q_OBJECT
public:
    static constexpr int IntervaloTimer = 60000;

    // Builds the screen without reading anything.
    explicit frmAvisos(QWidget *parent = nullptr);

    // The load: position and the timer (nothing in inventory mode). Runs no check.
    void Carrega();

    // Starts one check: the list is cleared now and rebuilt when the reads answer
    // (`verificacaoTerminada`). A check asked for while one runs is ignored.
    void VerificaAvisos();
    // Appends one row: the kind under "Opção", the details under "Processo".
    void LancaLista(const QString &descricao, const QString &aviso);

    // One tick of the timer (tests call it directly).
    void tick();

    GridView *lvwAvisos() const { return m_lista; }
    QTimer &tmrTimer() { return m_timer; }
    const ContadorAvisos &contador() const { return m_contador; }
    bool verificando() const { return m_verificando; }

Q_SIGNALS:
    // A check has ended and its rows are in the list.
    void verificacaoTerminada();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // What the worker hands back: the rows ready for the list.
    struct Resposta {
        bool ligou = false;
        QSqlError erro;
        std::vector<LinhaGrelha> linhas;
        QSqlError erroLeitura;
    };
    void termina(Resposta resposta);

    GridView *m_lista = nullptr;
    QPushButton *m_verificar = nullptr;
    QPushButton *m_fechar = nullptr;
    QTimer m_timer;
    ContadorAvisos m_contador;
    bool m_verificando = false;
    QFutureWatcher<Resposta> m_resposta;
};
