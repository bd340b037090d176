#pragma once
// `frmAvisos`, "Controlo de Avisos": the notices of the day (trips and cards whose alert date
// has come, budgets that reached their alert). Checks when "&Verificar" is pressed (the main
// window's load presses it) and on every tenth counted tick of its one-minute timer.

#include "shell/avisos.h"

#include <QTimer>
#include <QWidget>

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

    // One check: the list rebuilt from the database. A check asked for while one runs is
    // ignored.
    void VerificaAvisos();
    // Appends one row: the kind under "Opção", the details under "Processo".
    void LancaLista(const QString &descricao, const QString &aviso);

    // One tick of the timer (tests call it directly).
    void tick();

    GridView *lvwAvisos() const { return m_lista; }
    QTimer &tmrTimer() { return m_timer; }
    const ContadorAvisos &contador() const { return m_contador; }
    bool verificando() const { return m_verificando; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    GridView *m_lista = nullptr;
    QPushButton *m_verificar = nullptr;
    QPushButton *m_fechar = nullptr;
    QTimer m_timer;
    ContadorAvisos m_contador;
    bool m_verificando = false;
};
